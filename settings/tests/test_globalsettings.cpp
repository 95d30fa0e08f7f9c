// Global settings: tables, access by index and by name, aliases, derived
// values and storage in the profile (native and ini) and in settings files.

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/globaltables.h"
#include "settings/linktags.h"
#include "settings/stgfile.h"
#include "store_fixture.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives every setting a value different from its default.
void changeEverything(CGlobalSettings &g)
{
    // Writes the arrays directly and not through the setters, so values derived from the strings
    // are not refreshed here. The tests check those after a load or a reset.
    for (int i = 0; i < GB::COUNT; ++i)
        g.bools[i] = !globalBoolTable[i].def;
    // The added offset is at least 3, so no value equals its default, and it grows with the index
    // (3, 10, 17 and so on), which helps to show two entries stored under each other's names.
    for (int i = 0; i < GI::COUNT; ++i)
        g.ints[i] = globalIntTable[i].def + 7 * i + 3;
    g.ints[GI::binViewBgColorSel] = int(0xFF00FF00u);  // above 0x7FFFFFFF
    // A negative number has to survive the text formats too, sign included.
    g.ints[GI::fillColumn] = -5;
    // The text packs in what a text format can damage: a tab, commas, a backslash, quotes,
    // Japanese, '=' and ';', and a space at the end that careless trimming would drop. The index
    // in front keeps every string distinct.
    for (int i = 0; i < GS::COUNT; ++i)
        g.strings[i] = QStringLiteral("v%1 \t,x\\y \"q\" 日本, a=b;c ").arg(i);
    // Takes the last value of the enumeration, or 0 if the default is already the last. With four
    // values, default 1 gives 3 and default 3 gives 0.
    for (int i = 0; i < GE::COUNT; ++i)
        g.enums[i] = uint8_t(globalEnumTable[i].count - 1 == globalEnumTable[i].def ? 0 : globalEnumTable[i].count - 1);
    g.dirAlias.clear();
    g.setDirAlias("src", "/home/u/src");
    g.setDirAlias("doc", "/home/u/ドキュメント");
}

// Compares the stored arrays and the aliases, with the setting's name in the message. EXPECT
// instead of ASSERT lets one run list every setting that differs. Derived values such as
// seqNumPrefixList are not compared, so a test that cares about them must check them itself.
void expectSame(const CGlobalSettings &a, const CGlobalSettings &b)
{
    for (int i = 0; i < GB::COUNT; ++i)
        EXPECT_EQ(a.bools[i], b.bools[i]) << globalBoolTable[i].name;
    for (int i = 0; i < GI::COUNT; ++i)
        EXPECT_EQ(a.ints[i], b.ints[i]) << globalIntTable[i].name;
    for (int i = 0; i < GS::COUNT; ++i)
        EXPECT_EQ(a.strings[i], b.strings[i]) << globalStringTable[i].name;
    for (int i = 0; i < GE::COUNT; ++i)
        EXPECT_EQ(a.enums[i], b.enums[i]) << globalEnumTable[i].name;
    EXPECT_EQ(a.dirAlias, b.dirAlias);
}

// Skips forward to the section header and lets readSettingsSection go on from the line after it.
// The search is needed because writeSection puts an empty line before the header. Without a header
// the loop runs to the end of the text and nothing is left to read.
QMap<QString, QString> sectionOf(const QString &text)
{
    StdioFile f(text);
    QString line;
    while (f.readString(line)) {
        if (line == "[GlobalSettings]")
            break;
    }
    return readSettingsSection(f);
}

}  // namespace

TEST(GlobalSettings, TablesMatchTheIndexNames)
{
    // Adding or removing a setting changes these counts, so they have to be updated together with
    // the tables.
    EXPECT_EQ(GB::COUNT, 128);
    EXPECT_EQ(GI::COUNT, 57);
    EXPECT_EQ(GS::COUNT, 54);
    EXPECT_EQ(GE::COUNT, 28);
    // Each row compares the index constant with the index found by looking the name up in the
    // table, so a table row inserted at another place than its constant shows up. Some rows give
    // the position as a plain number. The last two pin that names are case-sensitive and that an
    // unknown name gives -1.
    struct Case {
        const char *name;
        int expected;
        int got;
    } cases[] = {
        {"vi", GB::vi, CGlobalSettings::boolIndex("vi")},
        {"MDITabs", GB::MDITabs, CGlobalSettings::boolIndex("MDITabs")},
        {"scripyAllowCommaDigit", GB::scripyAllowCommaDigit, CGlobalSettings::boolIndex("scripyAllowCommaDigit")},
        {"searchPrjDirTags", GB::searchPrjDirTags, CGlobalSettings::boolIndex("searchPrjDirTags")},
        {"visualizeHCppGroup", GB::visualizeHCppGroup, CGlobalSettings::boolIndex("visualizeHCppGroup")},
        {"dirViewTextColor", GI::dirViewTextColor, CGlobalSettings::intIndex("dirViewTextColor")},
        {"checkReleaseFreq", GI::checkReleaseFreq, CGlobalSettings::intIndex("checkReleaseFreq")},
        {"lexEditTipShowDuration", GI::lexEditTipShowDuration, CGlobalSettings::intIndex("lexEditTipShowDuration")},
        {"zunoScriptDir", GS::zunoScriptDir, CGlobalSettings::stringIndex("zunoScriptDir")},
        {"scriptFileName10", GS::scriptFileName10, CGlobalSettings::stringIndex("scriptFileName10")},
        {"startupScript", 43, CGlobalSettings::stringIndex("startupScript")},
        {"shellLinkTag", 46, CGlobalSettings::stringIndex("shellLinkTag")},
        {"romajiSearchDic", GS::romajiSearchDic, CGlobalSettings::stringIndex("romajiSearchDic")},
        {"wrapScan2", GE::wrapScan2, CGlobalSettings::enumIndex("wrapScan2")},
        {"defaultCharCode", GE::defaultCharCode, CGlobalSettings::enumIndex("defaultCharCode")},
        {"MDITabsPos", 1, CGlobalSettings::enumIndex("MDITabsPos")},
        {"MDITabsPos2", 24, CGlobalSettings::enumIndex("MDITabsPos2")},
        {"Vi", -1, CGlobalSettings::boolIndex("Vi")},
        {"nothing", -1, CGlobalSettings::intIndex("nothing")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(GlobalSettings, DefaultsAndDerivedValues)
{
    CGlobalSettings g;
    // Constructing the object is enough to make it the one the global accessor returns; nothing
    // has been loaded yet.
    EXPECT_EQ(globalSettingsInstance(), &g);
    EXPECT_FALSE(g.bools[GB::vi]);
    EXPECT_TRUE(g.bools[GB::MDITabsMultiRows]);
    EXPECT_EQ(g.ints[GI::fillColumn], 70);
    EXPECT_EQ(g.ints[GI::MDITabsBgColor], 0xF8F8F8);
    EXPECT_EQ(uint32_t(g.ints[GI::binViewBgColorSel]), 0x01000008u);
    EXPECT_EQ(g.getStringByIndex(GS::tags), "tags, ../tags, ../../tags");
    EXPECT_EQ(g.getStringByIndex(GS::seqNumPostfix), "部,章,節,）,),】,］,]");
    EXPECT_EQ(g.getEnumValueNameByName("diffViewPosition"), "srcRight");
    EXPECT_EQ(g.getEnum(GE::joinSpace), 3);
    EXPECT_EQ(g.getEnum(GE::MDITabsPos2), 0);
    // The lists are already split from their comma-separated strings after construction: the
    // postfix string checked above ends in ",]", so its last element is "]".
    EXPECT_EQ(g.seqNumPrefixList.size(), 14);
    EXPECT_EQ(g.seqNumPrefixList.first(), "第");
    EXPECT_EQ(g.seqNumPostfixList.last(), "]");
    // The link tags are globals and not members of g, so they are shared by all settings objects
    // in the process.
    EXPECT_EQ(wikiLinkOpenTag, "[[");
    EXPECT_EQ(wikiLinkCloseTag, "]]");
    EXPECT_EQ(shellLinkOpenTag, "{{");
    EXPECT_EQ(shellLinkCloseTag, "}}");
    QStringList values;
    g.enumValueNames(GE::grepCharCode, values);
    EXPECT_EQ(values, QStringList({"Auto", "SJIS", "EUC", "JIS", "UTF-16 LE", "UTF-16 BE", "UTF-8"}));
    values.clear();
    // 28 equals GE::COUNT, one past the last valid index. The list was cleared before, so its
    // being empty is the result of this call.
    g.enumValueNames(28, values);
    EXPECT_TRUE(values.isEmpty());

    // Extensions match without regard to case, but only as whole entries: "ex" is refused although
    // "EXE" is accepted.
    EXPECT_TRUE(g.isBinaryExt("EXE"));
    EXPECT_TRUE(g.isBinaryExt("zip"));
    EXPECT_FALSE(g.isBinaryExt("ex"));
    EXPECT_TRUE(g.isProjectType("prj"));
    EXPECT_FALSE(g.isProjectType("prjx"));
    EXPECT_EQ(g.kinsokuClassOf(u'。'), 0);
}

TEST(GlobalSettings, AccessByName)
{
    CGlobalSettings g;
    // The setters for flags and numbers return the index they changed, or -1 for an unknown name.
    EXPECT_EQ(g.setBoolByName("vi", true), GB::vi);
    EXPECT_TRUE(g.getBoolByName("vi"));
    // An unknown name reads as false, just like a flag that is off; the getter alone can't tell
    // the two apart.
    EXPECT_FALSE(g.getBoolByName("Vi"));
    EXPECT_EQ(g.setBoolByName("Vi", false), -1);
    // Still true: the failed call with "Vi" did not touch the setting whose name differs only in
    // case.
    EXPECT_TRUE(g.bools[GB::vi]);
    EXPECT_EQ(g.setIntByName("fillColumn", 80), GI::fillColumn);
    EXPECT_EQ(g.getIntByName("fillColumn"), 80);
    EXPECT_EQ(g.getIntByName("fillcolumn"), 0);
    EXPECT_EQ(g.setIntByName("none", 1), -1);
    g.setStringByName("quoteStr", "| ");
    EXPECT_EQ(g.getStringByIndex(GS::quoteStr), "| ");
    // Setting an unknown string is silently ignored, and reading it back gives an empty string.
    g.setStringByName("noSuch", "x");
    EXPECT_EQ(g.getStringByName("noSuch"), "");
    g.setEnumByName("insUndoUnit", "line");
    EXPECT_EQ(g.getEnum(GE::insUndoUnit), 1);
    EXPECT_EQ(g.getEnumValueNameByName("insUndoUnit"), "line");
    EXPECT_EQ(g.getEnumValueNameByName("nothing"), "");
    g.setEnumByName("nothing", "x");

    // Selecting an enumerated value by (a prefix of) its name, ignoring case.
    struct Case {
        int setting;
        const char *text;
        int expected;
    } cases[] = {
        {GE::cursorScroll, "", 0},
        {GE::cursorScroll, "STAY", 1},
        {GE::cursorScroll, "rel", 2},
        {GE::cursorScroll, "nothing", 0},
        {GE::diffLogDir, "s", 1},
        {GE::diffLogDir, "sp", 2},
        {GE::diffLogDir, "spcdirX", 1},
        {GE::grepCharCode, "utf-16 be", 5},
        {GE::MDITabsStyle, "9", 2},
    };
    for (const Case &c : cases) {
        // Every case starts from 0, so a result of 1 for "spcdirX" shows that unmatched text
        // selects a fallback value of that setting and doesn't keep the old one. The name of value
        // 2 begins with "sp", yet "s" alone gives 1; the longer prefix is needed to reach 2.
        g.setEnum(c.setting, 0);
        g.setEnumByValueName(c.setting, QLatin1String(c.text));
        EXPECT_EQ(g.getEnum(c.setting), c.expected) << globalEnumTable[c.setting].name << " " << c.text;
    }

    // The first "MDITabsPos" is the four-way one; the second has its own name.
    g.setEnumByName("MDITabsPos", "bottom");
    // The same word stands for different numbers in the two enumerations: "bottom" is 3 in the
    // four-way one and 1 in the second.
    EXPECT_EQ(g.getEnum(GE::MDITabsPos), 3);
    EXPECT_EQ(g.getEnum(GE::MDITabsPos2), 0);
    g.setEnumByName("MDITabsPos2", "bottom");
    EXPECT_EQ(g.getEnum(GE::MDITabsPos2), 1);
}

TEST(GlobalSettings, DirectoryAliases)
{
    CGlobalSettings g;
    struct Case {
        const char *text;
        std::map<QString, QString> expected;
    } cases[] = {
        {"a=\"/x\",b=\"/y\"", {{"a", "/x"}, {"b", "/y"}}},
        {"a=\"/x\" b=\"/y\"", {{"a", "/x"}}},
        {"a =\"/x y\",bad", {{"a", "/x y"}}},
        {"a=\"/x", {}},
        {"", {}},
        {"noequals", {}},
    };
    // The same object parses all rows, and each expects only its own entries, so parsing replaces
    // the old aliases instead of adding to them. A missing comma ends the parsing after the first
    // pair, a blank before '=' is dropped, and an item without '=' or without its closing quote
    // gives no alias.
    for (const Case &c : cases) {
        g.parseDirAliases(QLatin1String(c.text));
        EXPECT_EQ(g.dirAlias, c.expected) << c.text;
    }
    g.dirAlias.clear();
    // The blanks around the folder are trimmed when the alias is set, which the text formatted
    // below shows.
    g.setDirAlias("src", "  /home/u/src ");
    g.setDirAlias("doc", "/home/u/doc");
    QString text;
    g.formatDirAliases(text);
    // The output is ordered by alias name, since the map is sorted, and not by the order of the
    // calls: "src" was set first but comes last.
    EXPECT_EQ(text, "doc=\"/home/u/doc\",src=\"/home/u/src\"");
    g.parseDirAliases(text);
    QString out;
    ASSERT_TRUE(g.lookupDirAlias("src", out));
    EXPECT_EQ(out, "/home/u/src");
    // An empty folder removes the alias.
    g.setDirAlias("src", "");
    EXPECT_FALSE(g.lookupDirAlias("src", out));

    g.dirAlias.clear();
    g.setStringByIndex(GS::zunoScriptDir, "/opt/zuno/script");
    g.setDirAlias("zoo", "/zoo");
    // matchDirAlias returns how many aliases begin with the text. The script folder counts as one
    // although it is not in dirAlias: "z" finds it and "zoo", while "zn" finds it alone. Once its
    // setting is empty it no longer counts, and "z" drops to 1.
    EXPECT_EQ(g.matchDirAlias("z", out), 2);
    EXPECT_EQ(out, "/zoo");
    EXPECT_EQ(g.matchDirAlias("zn", out), 1);
    EXPECT_EQ(out, "/opt/zuno/script");
    g.setStringByIndex(GS::zunoScriptDir, "");
    EXPECT_EQ(g.matchDirAlias("z", out), 1);
    EXPECT_EQ(out, "/zoo");
    EXPECT_EQ(g.matchDirAlias("q", out), 0);
}

TEST(GlobalSettings, SearchHelpers)
{
    CGlobalSettings g;
    // With iclower on, a pattern that isn't empty decides by itself: it needs a lower-case letter
    // and no upper-case one, so "123" is case-sensitive even with ignorecase on. The empty pattern
    // and the rows with iclower off follow ignorecase.
    struct Case {
        bool ignorecase, iclower;
        const char *pattern;
        bool expected;
    } cases[] = {
        {false, true, "abc", true},
        {false, true, "aBc", false},
        {false, true, "123", false},
        {true, true, "123", false},
        {true, true, "", true},
        {true, false, "ABC", true},
        {false, false, "abc", false},
        {false, true, "日本a", true},
    };
    for (const Case &c : cases) {
        g.bools[GB::ignorecase] = c.ignorecase;
        g.bools[GB::iclower] = c.iclower;
        EXPECT_EQ(g.ignoreCaseFor(QString::fromUtf8(c.pattern)), c.expected) << c.pattern;
    }

    QTemporaryDir dir;
    const QString prj = dir.path() + "/prj/";
    QStringList list;
    g.tagsFileList(list, prj);
    // Entries are split at commas and trimmed, relative ones stay relative, and the project's own
    // tags file is added at the end.
    EXPECT_EQ(list, QStringList({"tags", "../tags", "../../tags", prj + "tags"}));
    list.clear();
    g.setStringByIndex(GS::tags, "tags, " + prj + "tags");
    g.tagsFileList(list, prj);
    // The project's file is already named in the setting, so it is not added a second time.
    EXPECT_EQ(list, QStringList({"tags", prj + "tags"}));
    list.clear();
    // With this switch off only the files named in the setting remain.
    g.bools[GB::searchPrjDirTags] = 0;
    g.setStringByIndex(GS::tags, "tags");
    g.tagsFileList(list, prj);
    EXPECT_EQ(list, QStringList({"tags"}));
}

class GlobalStore : public ::testing::TestWithParam<EMode> {};

TEST_P(GlobalStore, EverySettingSurvivesSaveAndLoad)
{
    // The store is set up before any settings object reads or writes, and being declared first it
    // is also destroyed last.
    StoreFixture store(GetParam(), false);
    CGlobalSettings a;
    changeEverything(a);
    a.saveToRegistry();
    CGlobalSettings b;
    int asked = 0;
    b.setFirstStartQuestion([&](const QString &) {
        ++asked;
        return EYesNoCancel::Yes;
    });
    b.loadFromRegistry();
    // A profile that has been saved is not a first start, so the question must not come up.
    EXPECT_EQ(asked, 0);
    expectSame(a, b);
    // expectSame doesn't cover this derived list, which the load has to rebuild. The string "v15
    // \t,x\y "q" 日本, a=b;c " is split at its two commas; the blank at the start of a piece is
    // dropped, while the one at the end stays.
    EXPECT_EQ(b.seqNumPrefixList,
              QStringList({QStringLiteral("v15 \t"), QStringLiteral("x\\y \"q\" 日本"), QStringLiteral("a=b;c ")}));
}

TEST_P(GlobalStore, FirstStartQuestion)
{
    struct Case {
        // Cancel counts as No: vi stays off in both cases.
        EYesNoCancel answer;
        bool vi;
    } cases[] = {{EYesNoCancel::Yes, true}, {EYesNoCancel::No, false}, {EYesNoCancel::Cancel, false}};
    for (const Case &c : cases) {
        // A fresh store for each answer; with the profile of the previous round the question would
        // not be asked again.
        StoreFixture store(GetParam(), false);
        int asked = 0;
        CGlobalSettings g;
        g.setFirstStartQuestion([&](const QString &q) {
            ++asked;
            EXPECT_EQ(q, "viコマンドを使用しますか？");
            return c.answer;
        });
        g.loadFromRegistry();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(g.bools[GB::vi] != 0, c.vi);
        // A second reading before any save neither asks again nor loses
        // the answer.
        CGlobalSettings again;
        again.setFirstStartQuestion([&](const QString &) {
            ++asked;
            return EYesNoCancel::Cancel;
        });
        // g has not been saved yet, so the answer can only come from what the first load itself
        // left in the profile. If this object did ask, it would get Cancel, and both the count and
        // the Yes case would fail.
        again.loadFromRegistry();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(again.bools[GB::vi] != 0, c.vi);
        g.saveToRegistry();
        g.loadFromRegistry();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(g.bools[GB::vi] != 0, c.vi);
    }
}

TEST_P(GlobalStore, LoadingFallbacks)
{
    StoreFixture store(GetParam(), false);
    CGlobalSettings g;
    // No question handler is set here; loading has to work without one.
    g.loadFromRegistry();
    EXPECT_EQ(g.getStringByIndex(GS::zunoScriptDir), CSettingsStore::instance().programDir() + "script");
    EXPECT_EQ(g.getStringByIndex(GS::zunoScriptIncludeDir), CSettingsStore::instance().programDir() + "script");
    EXPECT_EQ(g.getStringByIndex(GS::tags), "tags, ../tags, ../../tags");

    writeProfileString("Settings", "homeDir", "/home/u");
    // With homeDir set, an empty script folder takes homeDir, whereas the load from the new
    // profile above gave the "script" folder under the program folder. The include folder has a
    // value of its own and keeps it.
    writeProfileString("Settings", "zunoScriptDir", "");
    writeProfileString("Settings", "zunoScriptIncludeDir", "/inc");
    writeProfileString("Settings", "cursorScroll", "nonsense");
    writeProfileString("Settings", "dirAlias", "a=\"/x\",b=\"/y\"");
    g.loadFromRegistry();
    EXPECT_EQ(g.getStringByIndex(GS::zunoScriptDir), "/home/u");
    EXPECT_EQ(g.getStringByIndex(GS::zunoScriptIncludeDir), "/inc");
    EXPECT_EQ(g.getEnum(GE::cursorScroll), 0);
    EXPECT_EQ(g.dirAlias.size(), 2u);
}

TEST_P(GlobalStore, SecondTabPositionHasItsOwnNameAndMigrates)
{
    StoreFixture store(GetParam(), false);
    {
        CGlobalSettings g;
        // The two positions get different numbers, 0 and 1, so a shared key in the profile would
        // make one overwrite the other.
        g.setEnumByName("MDITabsPos", "left");
        g.setEnum(GE::MDITabsPos2, 1);
        g.saveToRegistry();
        CGlobalSettings h;
        h.loadFromRegistry();
        EXPECT_EQ(h.getEnum(GE::MDITabsPos), 0);
        EXPECT_EQ(h.getEnum(GE::MDITabsPos2), 1);
    }
    // A profile written before the split holds the second value under the shared name.
    QSettings &p = CProfileStore::instance().profile();
    // Without its own key the second position is read from the shared one. The word is looked up
    // in each enumeration separately, so "bottom" gives 1 for the second and 3 for the first.
    p.remove("Settings/MDITabsPos2");
    p.setValue("Settings/MDITabsPos", "bottom");
    CGlobalSettings old;
    old.loadFromRegistry();
    EXPECT_EQ(old.getEnum(GE::MDITabsPos2), 1);
    EXPECT_EQ(old.getEnum(GE::MDITabsPos), 3);
}

// Runs every TEST_P above once per storage mode; a further mode has to be listed here to be
// covered.
INSTANTIATE_TEST_SUITE_P(BothModes, GlobalStore, ::testing::Values(EMode::Native, EMode::Ini));

TEST(GlobalSettingsSection, RoundTripAndEscapes)
{
    CGlobalSettings a;
    changeEverything(a);
    QString text;
    a.writeSection(text);
    // changeEverything has inverted the flags, so vi, off by default, is written as 1, and ruler
    // as 0.
    EXPECT_TRUE(text.startsWith("\n[GlobalSettings]\nvi = 1\nruler = 0\n"));
    // Only the tab and the backslash are escaped, as \x09 and a doubled backslash. Quotes, commas
    // and Japanese stay as they are, and so does the space before the line end.
    EXPECT_TRUE(text.contains(QStringLiteral("\nhomeDir = v0 \\x09,x\\\\y \"q\" 日本, a=b;c \n")));
    EXPECT_TRUE(text.contains("\nMDITabsPos2 = "));
    EXPECT_TRUE(text.contains("\ndirAlias = doc=\"/home/u/ドキュメント\",src=\"/home/u/src\"\n"));
    CGlobalSettings b;
    b.loadFromSection(sectionOf(text));
    expectSame(a, b);

    // An out-of-range value writes no line; no alias writes no alias line.
    CGlobalSettings c;
    // An enumeration is written by the name of its value, and 9 has none in repStr.
    c.enums[GE::repStr] = 9;
    QString t2;
    c.writeSection(t2);
    EXPECT_FALSE(t2.contains("\nrepStr = "));
    EXPECT_FALSE(t2.contains("dirAlias"));
}

TEST(GlobalSettingsSection, PartialSectionResetsTheRest)
{
    CGlobalSettings g;
    // Starting from changed values makes any setting that the load fails to reset stand out.
    changeEverything(g);
    g.ints[GI::dirViewTextColor] = 0x123456;
    QMap<QString, QString> map;
    map.insert("ruler", "0");
    // The number is read from the leading digits, and the rest of the text is ignored.
    map.insert("fillColumn", "72abc");
    map.insert("MDITabsPos", "bottom");  // an older file: both tab positions from one line
    // The map holds the escaped form, a backslash followed by x09, which loading turns back into a
    // tab.
    map.insert("quoteStr", "\\x09>");
    g.loadFromSection(map);
    EXPECT_FALSE(g.bools[GB::ruler]);
    EXPECT_EQ(g.ints[GI::fillColumn], 72);
    EXPECT_EQ(g.getStringByIndex(GS::quoteStr), "\t>");
    EXPECT_EQ(g.getEnum(GE::MDITabsPos), 3);
    EXPECT_EQ(g.getEnum(GE::MDITabsPos2), 1);
    for (int i = 0; i < GB::COUNT; ++i) {
        if (i != GB::ruler) {
            EXPECT_EQ(g.bools[i], globalBoolTable[i].def) << globalBoolTable[i].name;
        }
    }
    for (int i = 0; i < GI::COUNT; ++i) {
        if (i != GI::fillColumn) {
            EXPECT_EQ(g.ints[i], globalIntTable[i].def) << globalIntTable[i].name;
        }
    }
    EXPECT_EQ(g.ints[GI::dirViewTextColor], 0);
    // The script folder is included here and returns to its table default, unlike with
    // resetToDefaults, which keeps it.
    for (int i = 0; i < GS::COUNT; ++i) {
        if (i != GS::quoteStr) {
            EXPECT_EQ(g.strings[i], QString::fromUtf16(globalStringTable[i].def)) << globalStringTable[i].name;
        }
    }
    EXPECT_TRUE(g.dirAlias.empty());
    // The derived list is rebuilt from the default string as well, although the section has no
    // line for it.
    EXPECT_EQ(g.seqNumPrefixList.first(), "第");
}

TEST(GlobalSettings, ResetToDefaultsKeepsScriptFolder)
{
    CGlobalSettings g;
    changeEverything(g);
    g.setStringByIndex(GS::zunoScriptDir, "/my/scripts");
    g.resetToDefaults();
    // The script folder is the exception to the reset; the checks below show other settings back
    // at their defaults.
    EXPECT_EQ(g.getStringByIndex(GS::zunoScriptDir), "/my/scripts");
    EXPECT_EQ(g.getStringByIndex(GS::tags), "tags, ../tags, ../../tags");
    EXPECT_EQ(g.ints[GI::fillColumn], 70);
    EXPECT_EQ(g.getEnum(GE::diffViewPosition), 2);
    EXPECT_EQ(wikiLinkOpenTag, "[[");
}

TEST(GlobalSettings, AbbreviationTable)
{
    CGlobalSettings g;
    g.setAbbreviation("teh", "the");
    g.setAbbreviation("adn", "and");
    QString out;
    EXPECT_TRUE(g.lookupAbbreviation("teh", out));
    EXPECT_EQ(out, "the");
    EXPECT_EQ(g.abbreviationCount(), 2);
    EXPECT_TRUE(g.removeAbbreviation("teh"));
    // The second removal finds nothing and reports false, so the result tells whether an entry was
    // there.
    EXPECT_FALSE(g.removeAbbreviation("teh"));
    EXPECT_FALSE(g.lookupAbbreviation("teh", out));
}

TEST(GlobalSettings, DiffLogPaths)
{
    QTemporaryDir dir;
    CGlobalSettings g;
    const QString doc = dir.path() + "/a_b%.txt";
    g.setEnum(GE::diffLogDir, 0);
    EXPECT_EQ(g.diffLogPathOf(doc), dir.path() + "/a_b%.txt.difflog");
    g.setEnum(GE::diffLogDir, 1);
    EXPECT_EQ(g.diffLogPathOf(doc), dir.path() + "/difflog/a_b%.txt.difflog");
    // Asking for the path also creates the subfolder; the document itself does not have to exist.
    EXPECT_TRUE(QFileInfo(dir.path() + "/difflog").isDir());
    g.setEnum(GE::diffLogDir, 2);
    g.setStringByIndex(GS::diffLogSpcdir, dir.path() + "/logs");
    QString enc = dir.path() + "/a_b%.txt";
    // The order matters: the slash becomes "_." last, or its underscore would be doubled as well.
    // For example "/t/a_b%.txt" gives "_.t_.a__b%%.txt".
    enc.replace("_", "__").replace("%", "%%").replace("/", "_.");
    EXPECT_EQ(g.diffLogPathOf(doc), dir.path() + "/logs/" + enc + ".difflog");
    // ':' and '%' have escapes of their own: these two never share a log.
    const QString colons = QFileInfo(g.diffLogPathOf(dir.path() + "/a::")).fileName();
    // "a::" becomes "a%_%_" and "a%" becomes "a%%", so the names stay apart.
    const QString percent = QFileInfo(g.diffLogPathOf(dir.path() + "/a%")).fileName();
    EXPECT_NE(colons, percent);
    EXPECT_TRUE(colons.endsWith("a%_%_.difflog"));
    // Names over 255 bytes keep their end behind a hash of the whole path.
    const QString longA = dir.path() + "/" + QString(200, QChar(0x3042)) + "a.txt";
    const QString longB = dir.path() + "/" + QString(201, QChar(0x3042)) + "a.txt";
    // The character takes three bytes in UTF-8, so the names have over 600 bytes and must be
    // shortened. Both paths end alike and differ only by one more character in the middle, so the
    // names can differ only through the hash.
    const QString na = QFileInfo(g.diffLogPathOf(longA)).fileName();
    const QString nb = QFileInfo(g.diffLogPathOf(longB)).fileName();
    // The limit is counted in UTF-8 bytes and not in QString units.
    EXPECT_LE(na.toUtf8().size(), 255);
    EXPECT_LE(nb.toUtf8().size(), 255);
    EXPECT_NE(na, nb);
    EXPECT_TRUE(na.endsWith("a.txt.difflog"));
    // Without a special folder the subfolder applies.
    g.setStringByIndex(GS::diffLogSpcdir, "");
    // diffLogDir is still 2 here, but with an empty folder the result is the same as for 1.
    EXPECT_EQ(g.diffLogPathOf(doc), dir.path() + "/difflog/a_b%.txt.difflog");
}
