// Type-settings manager: the type map, types on demand and settings files.

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/profile.h"
#include "settings/globalsettings_store.h"
#include "settings/stgfile.h"
#include "settings/typesettingsmgr.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Also drops a confirmation handler another test may have left.
struct StgStore : StoreFixture {
    // A test that needs its own handler must install it after building the store, since this
    // constructor clears it.
    explicit StgStore(EMode mode = EMode::Ini) : StoreFixture(mode) { setPrivilegedConfirm(nullptr); }
};

// Writes the bytes unconverted, so each test fixes the code, byte order mark and line ends itself.
// The file closes on return, before an import opens it. A failed ASSERT leaves just this helper;
// the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The "-" stands for an extension without a mapping, so a table can list such cases next to real
// type names.
QString typeOf(CTypeSettingsMgr &m, const QString &ext)
{
    QString t;
    return m.typeOfExt(ext, t) ? t : QStringLiteral("-");
}

}  // namespace

TEST(TypeMap, BuiltinMapAtFirstStart)
{
    StgStore store;
    CTypeSettingsMgr m;
    m.loadTypeMap();
    EXPECT_EQ(typeOf(m, "output"), "OUTPUT");
    EXPECT_EQ(typeOf(m, "zns"), "ZNS");
    EXPECT_EQ(typeOf(m, "hpp"), "CPP");
    EXPECT_EQ(typeOf(m, "php"), "HTML");
    EXPECT_EQ(typeOf(m, "prj"), "PRJ");
    EXPECT_EQ(typeOf(m, "doc"), "-");
    const QString stored = getProfileString("Settings", "typeMap");
    const QStringList entries = stored.split(';');
    EXPECT_TRUE(stored.endsWith(';'));
    EXPECT_EQ(entries.size(), 15);  // 14 types and the empty text after the last ';'
    EXPECT_TRUE(stored.contains("output=OUTPUT;"));
    // The global settings were written too.
    EXPECT_EQ(getProfileInt("Settings", "fillColumn", -1), 70);
}

TEST(TypeMap, ParsingAndMapping)
{
    StgStore store;
    // Extensions fold to lower case and types to upper case, and blanks after a comma are dropped:
    // "TXT=txt" maps txt to TXT. "bad" has no "=" and is skipped; "md=Default" leaves md unmapped,
    // since Default is what an unmapped extension gets anyway.
    writeProfileString("Settings", "typeMap", "c, cpp=CPP;bad;md=Default;TXT=txt;htm,HTML=Html");
    CTypeSettingsMgr m;
    m.loadTypeMap();
    struct Case {
        const char *ext, *type;
    } cases[] = {{"c", "CPP"},
                 {"cpp", "CPP"},
                 {"txt", "TXT"},
                 {"htm", "HTML"},
                 {"html", "HTML"},
                 {"bad", "-"},
                 {"md", "-"},
                 {"java", "-"}};
    for (const Case &c : cases)
        EXPECT_EQ(typeOf(m, QLatin1String(c.ext)), QLatin1String(c.type)) << c.ext;

    EXPECT_EQ(m.typeSettingsForExt("CPP")->name, "CPP");
    EXPECT_EQ(m.typeSettingsForExt("xyz")->name, "Default");
    EXPECT_EQ(m.typeSettingsForExt(QString())->name, "Default");
    EXPECT_EQ(m.typeSettingsForExt("")->name, "Default");
    // "." is how the map spells the empty extension, so a file without one can have a type other
    // than Default.
    m.setExtType(".", "TXT");
    EXPECT_EQ(m.typeSettingsForExt("")->name, "TXT");
    // Compares pointers: a lookup by extension and one by type name in another case must share one
    // settings object, or a change made through one would be missed by the other.
    EXPECT_EQ(m.typeSettingsForExt("CPP"), m.typeSettings("cpp"));

    // Asking for a type no extension maps makes its name an extension of it.
    CTypeSettings *nt = m.typeSettings("Notes");
    // The object keeps the spelling it was first asked for, while the map and later lookups use
    // the upper-case form.
    EXPECT_EQ(nt->name, "Notes");
    EXPECT_EQ(typeOf(m, "notes"), "NOTES");
    EXPECT_EQ(m.typeSettings("NOTES"), nt);

    QString ext;
    EXPECT_TRUE(m.firstExtOfType("cpp", ext));
    EXPECT_EQ(ext, "c");
    EXPECT_FALSE(m.firstExtOfType("JAVA", ext));
    EXPECT_TRUE(m.hasTypeName("html"));
    EXPECT_FALSE(m.hasTypeName("JAVA"));
    m.mapExtensions("Java, JAV", "java");
    EXPECT_EQ(typeOf(m, "jav"), "JAVA");
    // Mapping to default takes the extension out of the map instead of storing an entry for it.
    m.setExtType("jav", "default");
    EXPECT_EQ(typeOf(m, "jav"), "-");

    QStringList names;
    m.collectTypeNames(names);
    // Default and OUTPUT close the list in this order, and a type with several extensions, such as
    // CPP with c and cpp, is listed once.
    EXPECT_EQ(names.last(2), QStringList({"Default", "OUTPUT"}));
    EXPECT_TRUE(names.contains("CPP"));
    EXPECT_EQ(names.count("CPP"), 1);
    std::map<QString, QString> text;
    m.typeMapText(text, "cpp");
    // The second argument limits the text to one type, whatever its case. Extensions are joined by
    // a bare comma, so the "c, cpp" read above comes back as "c,cpp".
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text["CPP"], "c,cpp");
}

TEST(TypeMap, RemoveTypeAndUnsafeNames)
{
    // Native mode lets the test look up a type's stored keys directly through registry().
    StgStore store(EMode::Native);
    CTypeSettingsMgr m;
    QStringList messages;
    m.setMessageSink([&](const QString &msg) { messages << msg; });
    m.loadTypeMap();
    m.mapExtensions("md,markdown", "MD");
    // Asking for the type already stores its default values, which gives removeType something to
    // delete.
    m.typeSettings("MD");
    EXPECT_TRUE(CProfileStore::instance().registry().contains("Settings/MD/tabWidth"));
    // Removal has to reach three places: both extensions in the map, the loaded object in types,
    // and the stored keys.
    m.removeType("md");
    EXPECT_EQ(typeOf(m, "markdown"), "-");
    EXPECT_EQ(m.types.count("MD"), 0u);
    EXPECT_FALSE(CProfileStore::instance().registry().contains("Settings/MD/tabWidth"));

    // Names that could leave the settings folder are refused with a message.
    CTypeSettings *t = m.typeSettings("../../etc");
    // A refused name yields the Default settings rather than null, so a caller still gets an
    // object it can use.
    EXPECT_EQ(t->name, "Default");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ファイルタイプ名「../../etc」は使用できません"));
    m.mapExtensions("x", "a/b");
    EXPECT_EQ(typeOf(m, "x"), "-");
    EXPECT_EQ(messages.size(), 2);
}

class StgRoundTrip : public ::testing::TestWithParam<EMode> {};

TEST_P(StgRoundTrip, ExportThenImportGivesIdenticalSettings)
{
    StgStore store(GetParam());
    const QString stg = store.path("zuno.stg");
    // These copies outlive the first manager, so the comparison below is between saved text and
    // the second manager's state.
    std::map<QString, QString> typeMapA;
    QString globalA;
    std::map<QString, QString> typesA;
    {
        CTypeSettingsMgr a;
        a.loadTypeMap();
        a.mapExtensions("md", "MD");
        CGlobalSettings *g = a.globalSettings();
        g->bools[GB::vi] = 1;
        g->ints[GI::fillColumn] = 99;
        // The leading tab and trailing blank are there because the section reader trims blanks
        // around a value; the export must write them in a form that survives this.
        g->setStringByIndex(GS::quoteStr, "\t» ");
        g->setEnum(GE::MDITabsPos2, 1);
        g->setDirAlias("w", "/work");
        CTypeSettings *cpp = a.typeSettings("CPP");
        cpp->ints[TI::tabWidth] = 8;
        cpp->setItemList(1, {"#ff0000,,#"});
        cpp->strings[TS::printFooter] = "ページ\t&p";
        a.typeSettings("MD")->bools[TB::wordWrap] = 1;
        // Types are otherwise loaded on demand, so without this call the loop below would record
        // just the few asked for above.
        a.loadAllTypes();
        EXPECT_TRUE(a.exportStg(stg, true, 3, nullptr, true));
        typeMapA = a.typeMap;
        g->writeSection(globalA);
        for (auto &[n, t] : a.types)
            t->toText(typesA[n]);
    }
    QFile f(stg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The explicit length is needed because the text contains zero bytes, at which a plain literal
    // would end. It counts 2 bytes of UTF-16LE mark, 4 for the line break and 16 for the eight
    // characters "[Typemap".
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE\r\0\n\0[\0T\0y\0p\0e\0m\0a\0p\0]\0", 22)));
    f.close();

    // The first store stays in scope because the exported file lies in its folder.
    StgStore fresh(GetParam());
    // Answers yes so that privileged values are imported too; a declined one would keep its old
    // value and could differ from the exported text.
    setPrivilegedConfirm([](const QString &, const QStringList &) { return true; });
    CTypeSettingsMgr b;
    b.loadTypeMap();
    ASSERT_TRUE(b.importStg(stg));
    EXPECT_EQ(b.typeMap, typeMapA);
    QString globalB;
    b.globalSettings()->writeSection(globalB);
    EXPECT_EQ(globalB, globalA);
    for (auto &[n, text] : typesA) {
        QString tb;
        b.typeSettings(n)->toText(tb);
        EXPECT_EQ(tb, text) << n.toStdString();
    }
    // Imported values are in the store at once.
    CGlobalSettings again;
    again.loadFromRegistry();
    EXPECT_EQ(again.ints[GI::fillColumn], 99);
    // Built apart from the manager and loaded from the store, so the value can't come from the
    // manager's memory.
    CTypeSettings cpp("CPP", b.globalSettings());
    cpp.load();
    EXPECT_EQ(cpp.ints[TI::tabWidth], 8);
}

INSTANTIATE_TEST_SUITE_P(BothModes, StgRoundTrip, ::testing::Values(EMode::Native, EMode::Ini));

TEST(StgImport, SectionsHeadersAndTypemap)
{
    StgStore store;
    CTypeSettingsMgr m;
    m.loadTypeMap();
    const QString stg = store.path("a.stg");
    // In a settings file the type stands left of the "=" and its extensions right, the reverse of
    // the stored typeMap. The three tabWidth lines tell the sections apart: 3 must reach Brand,
    // while 1 (no type name) and 5 (a section of another kind) must reach no type.
    writeBytes(stg,
               QStringLiteral("# comment\n"
                              "[Typemap]\n"
                              "cpp = txt, text\n"
                              "; skipped\n"
                              "[GlobalSettings]\n"
                              "ruler = 0\n"
                              "[TypeSettings ]\n"
                              "tabWidth = 1\n"
                              "[TypeSettings Brand]\n"
                              "tabWidth = 3\n"
                              "[keySettings Insert]\n"
                              "tabWidth = 5\n")
                   .toUtf8());
    ASSERT_TRUE(m.importStg(stg));
    EXPECT_EQ(typeOf(m, "txt"), "CPP");
    EXPECT_EQ(typeOf(m, "text"), "CPP");
    EXPECT_FALSE(m.globalSettings()->bools[GB::ruler]);
    EXPECT_EQ(getProfileInt("Settings", "ruler", -1), 0);
    CTypeSettings *brand = m.types.at("BRAND");
    EXPECT_EQ(brand->ints[TI::tabWidth], 3);
    // A key the section doesn't set keeps its default.
    EXPECT_EQ(brand->ints[TI::fontSize], 10);
    // Importing a section for an unmapped type makes its name an extension, as asking for the type
    // does.
    EXPECT_EQ(typeOf(m, "brand"), "BRAND");
    EXPECT_EQ(m.types.count(""), 0u);
    EXPECT_FALSE(m.importStg(store.path("missing.stg")));
}

TEST(StgImport, FilesInEveryCodeDecodeByTheirCode)
{
    const QString text =
        QStringLiteral("\n[GlobalSettings]\nquoteStr = 引用＞\n\n[TypeSettings TXT]\nprintFooter = 頁ｶﾅ\n");
    struct Case {
        const char *label;
        int code;
        bool bom;
    } cases[] = {
        {"UTF-8", CharCodeUtf8, false},
        {"UTF-8 BOM", CharCodeUtf8, true},
        {"Shift_JIS", CharCodeSjis, false},
        {"EUC-JP", CharCodeEucJp, false},
        {"JIS", CharCodeJis, false},
        {"UTF-16LE", CharCodeUtf16Le, true},
        {"UTF-16BE", CharCodeUtf16Be, true},
    };
    for (const Case &c : cases) {
        // A new store for each code keeps a value imported in an earlier round from passing the
        // checks.
        StgStore store;
        CTypeSettingsMgr m;
        m.loadTypeMap();
        const QString stg = store.path("code.stg");
        writeBytes(stg, encodeText(text, c.code, c.bom).bytes);
        ASSERT_TRUE(m.importStg(stg)) << c.label;
        EXPECT_EQ(m.globalSettings()->getStringByIndex(GS::quoteStr), "引用＞") << c.label;
        EXPECT_EQ(m.typeSettings("TXT")->strings[TS::printFooter], "頁ｶﾅ") << c.label;
        // Saved as UTF-8, not as the bytes of another code.
        QString saved;
        ASSERT_TRUE(readTextFileAutoCode(m.typeSettings("TXT")->typeFilePath(), saved));
        EXPECT_TRUE(saved.contains("printFooter = 頁ｶﾅ\n")) << c.label;
    }
}

TEST(StgImport, PrivilegedValuesAreShownAndConfirmed)
{
    StgStore store;
    const QString stg = store.path("p.stg");
    writeBytes(stg,
               QStringLiteral("[GlobalSettings]\ntagsexe = /tmp/evil\nfillColumn = 50\n"
                              "[TypeSettings CPP]\nopenScript = run.zns\ntabWidth = 2\n"
                              "[TypeSettings JAVA]\ntabWidth = 6\n")
                   .toUtf8());
    // When the answer is no, the expected values are the defaults: "ctags" and an empty script
    // name.
    struct Case {
        bool answer;
        const char *tagsexe;
        const char *openScript;
    } cases[] = {{false, "ctags", ""}, {true, "/tmp/evil", "run.zns"}};
    for (const Case &c : cases) {
        StgStore fresh;
        CTypeSettingsMgr m;
        m.loadTypeMap();
        QList<QStringList> asked;
        QStringList types;
        // The handler refers to locals of this round. The next round's StgStore clears it, and the
        // call after the loop clears the last one.
        setPrivilegedConfirm([&](const QString &type, const QStringList &entries) {
            types << type;
            asked << entries;
            return c.answer;
        });
        ASSERT_TRUE(m.importStg(stg));
        ASSERT_EQ(asked.size(), 2);  // the global section and CPP; JAVA sets nothing privileged
        EXPECT_EQ(asked[0], QStringList{"tagsexe = /tmp/evil"});
        EXPECT_EQ(types[1], "CPP");
        EXPECT_EQ(asked[1], QStringList{"openScript = run.zns"});
        EXPECT_EQ(m.globalSettings()->getStringByIndex(GS::tagsexe), QLatin1String(c.tagsexe));
        // Declining holds back just the privileged entries; the ordinary values of the same
        // sections are imported with either answer.
        EXPECT_EQ(m.globalSettings()->ints[GI::fillColumn], 50);
        CTypeSettings *cpp = m.typeSettings("CPP");
        EXPECT_EQ(cpp->strings[TS::openScript], QLatin1String(c.openScript));
        EXPECT_EQ(cpp->ints[TI::tabWidth], 2);
        EXPECT_EQ(m.typeSettings("JAVA")->ints[TI::tabWidth], 6);
    }
    setPrivilegedConfirm(nullptr);
}

TEST(StgImport, UnsafeTypeSectionsAreRefused)
{
    StgStore store;
    CTypeSettingsMgr m;
    QStringList messages;
    m.setMessageSink([&](const QString &msg) { messages << msg; });
    m.loadTypeMap();
    const QString stg = store.path("u.stg");
    writeBytes(stg,
               QStringLiteral("[Typemap]\n../X = evil\n[TypeSettings ../../pwn]\ntabWidth = 2\n"
                              "[TypeSettings OK]\ntabWidth = 4\n")
                   .toUtf8());
    // Refused names don't fail the import: the map line and the type section each give one
    // message, and the section for OK is still read.
    ASSERT_TRUE(m.importStg(stg));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(typeOf(m, "evil"), "-");
    EXPECT_EQ(m.types.count("OK"), 1u);
    // Type names are turned to upper case, so a file written for "../../pwn" would be called
    // PWN.txt.
    EXPECT_FALSE(QFile::exists(store.dir.path() + "/PWN.txt"));
    EXPECT_FALSE(QFile::exists(CSettingsStore::instance().typeSettingsDir() + "../../PWN.txt"));
}

TEST(StgExport, WhichTypesAndParts)
{
    StgStore store;
    CTypeSettingsMgr m;
    m.loadTypeMap();
    // Just these two types are loaded, though the map knows more. This lets the case with which =
    // 2 show that it exports the loaded types; 0 exports none and 1 the type passed in.
    CTypeSettings *txt = m.typeSettings("TXT");
    m.typeSettings("CPP");
    struct Case {
        bool global;
        int which;
        CTypeSettings *type;
        bool typemap;
        QStringList headers;
    } cases[] = {
        {false, 1, txt, false, {"[TypeSettings TXT]"}},
        {false, 1, nullptr, false, {}},
        {true, 0, nullptr, true, {"[Typemap]", "[GlobalSettings]"}},
        {false, 2, nullptr, false, {"[TypeSettings CPP]", "[TypeSettings TXT]"}},
    };
    for (const Case &c : cases) {
        const QString stg = store.path("e.stg");
        // With which = 1 and no type the export still succeeds and writes a file without sections.
        ASSERT_TRUE(m.exportStg(stg, c.global, c.which, c.type, c.typemap));
        QString text;
        ASSERT_TRUE(readTextFileAutoCode(stg, text));
        QStringList headers;
        for (const QString &l : text.split("\r\n")) {
            if (l.startsWith('['))
                headers << l;
        }
        // The order counts as well: the type map comes before the global settings, and CPP before
        // TXT although TXT was loaded first.
        EXPECT_EQ(headers, c.headers);
    }
    // The export doesn't create missing folders; it returns false.
    EXPECT_FALSE(m.exportStg(store.path("no/such/dir/x.stg"), true, 0, nullptr, true));
}

TEST(StgFile, SectionReader)
{
    // A line needs a key and " = " with its blanks, so "b=2" and " = 3" are skipped. The first " =
    // " splits, which leaves "x = y" as the value of c, and a later line for the same key wins: a
    // ends as 4. That leaves two entries, a and c.
    StdioFile f(QStringLiteral("a = 1\n\n# c\n; c\n/ c\nb=2\n = 3\nc = x = y\na = 4\n[Next]\nd = 5\n"));
    const QMap<QString, QString> map = readSettingsSection(f);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value("a"), "4");
    EXPECT_EQ(map.value("c"), "x = y");
    QString line;
    // The reader stops at the next header without using it up, so the caller can read that line
    // and choose how to handle the section.
    ASSERT_TRUE(f.readString(line));
    EXPECT_EQ(line, "[Next]");
    // The text form follows the same rules: blanks and the carriage return after a value are cut
    // off, and z is left out because it follows a header.
    const QMap<QString, QString> mem = readSettingsSectionFromText("k = v  \t\r\nq = w\n[x]\nz = 1\n");
    EXPECT_EQ(mem.size(), 2);
    EXPECT_EQ(mem.value("k"), "v");
}
