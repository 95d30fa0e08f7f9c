// Type settings: tables, built-in defaults per type, storage in both modes,
// clipboard form, heading rules, layout helpers, fonts and help data.

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/profile.h"
#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/stgfile.h"
#include "settings/typecolorrecord.h"
#include "settings/typesettings.h"
#include "settings/typename.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives the string's own buffer as char16_t. The pointer is good only while the string lives
// unchanged, so callers pass named strings. Repeated calls on such a string give the same address,
// which the pointer comparisons below rely on.
const char16_t *u(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

// Writes raw bytes, so a test decides on encoding and line ends itself. Missing folders are
// created and an existing file is replaced. A failed ASSERT_TRUE leaves only this helper, not the
// calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Fonts need a QGuiApplication. The static pointer creates it at the first call, and the static
// arguments stay valid as long as the object, which is not deleted.
QGuiApplication *guiApp()
{
    static int argc = 1;
    static char arg0[] = "test_typesettings";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return app;
}

// Moves the settings away from their defaults, so that a value lost in saving or copying shows up
// as a difference. Expects loaded or default settings, since the flags are inverted from what they
// hold.
void changeEverything(CTypeSettings &t)
{
    for (int i = 0; i < TB::COUNT; ++i)
        t.bools[i] = !t.bools[i];
    // The value differs from the default for each index, and the growing step helps to expose
    // swapped entries: index 0 gets def + 1, index 2 gets def + 11.
    for (int i = 0; i < TI::COUNT; ++i)
        t.ints[i] = typeIntTable[i].def + 5 * i + 1;
    // All 32 bits set, which is -1 as an int: storing and reading must bring back the same bits.
    t.ints[TI::colorBGSel] = int(0xFFFFFFFFu);
    // The text holds characters that a line-based format could trip over: tab, carriage return,
    // comma, backslash, Japanese and the " = " that separates name and value. The number in front
    // tells which string is which.
    for (int i = 0; i < TS::COUNT; ++i)
        t.strings[i] = QStringLiteral("s%1 \t\r,x\\y 日本 = q").arg(i);
    // This string is parsed into tab stops, so it needs real numbers instead of the filler text.
    t.strings[TS::tabPos] = "9,17";
    // The last value of each enum: with three values, index 2.
    for (int i = 0; i < TE::COUNT; ++i)
        t.enums[i] = uint8_t(typeEnumTable[i].count - 1);
    // List 0 holds highlight rules, list 1 line comments and list 2 block comments.
    t.setItemList(0, {"red,b,[0-9]+", "blue,,x"});
    t.setItemList(1, {"#008000,2,%"});
    t.setItemList(2, {"#008000,n, {-,-}"});
    t.outlineHeadings.clear();
    // The arguments are level, kind, pattern, template and icon. Kind 1 is plain text and kind 3 a
    // regular expression.
    t.outlineHeadings.emplace_back(2, 1, "★", "", 3);
    t.outlineHeadings.emplace_back(1, 3, "^==(.*)==", "\\1", 1);
    // The regular expression must be compiled before the headings can be matched, as the list was
    // filled directly.
    t.compileOutlineHeadings();
}

// Compares the stored values in both objects. Rules and headings are compared in text form,
// because each object has its own rule objects. Derived data such as tab stops is left to the
// callers.
void expectSame(const CTypeSettings &a, const CTypeSettings &b)
{
    for (int i = 0; i < TB::COUNT; ++i)
        EXPECT_EQ(a.bools[i], b.bools[i]) << typeBoolTable[i].name;
    for (int i = 0; i < TI::COUNT; ++i)
        EXPECT_EQ(a.ints[i], b.ints[i]) << typeIntTable[i].name;
    for (int i = 0; i < TS::COUNT; ++i)
        EXPECT_EQ(a.strings[i], b.strings[i]) << typeStringNames[i];
    for (int i = 0; i < TE::COUNT; ++i)
        EXPECT_EQ(a.enums[i], b.enums[i]) << typeEnumTable[i].name;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.itemTexts(k), b.itemTexts(k)) << k;
    // Must stop here on a difference, or the loop would index past the end of the shorter list.
    ASSERT_EQ(a.outlineHeadings.size(), b.outlineHeadings.size());
    for (size_t i = 0; i < a.outlineHeadings.size(); ++i)
        EXPECT_EQ(a.outlineHeadings[i].toText(), b.outlineHeadings[i].toText());
}

}  // namespace

// Pins the table sizes and some positions as plain numbers, so that inserting or moving a table
// entry without its index name is noticed.
TEST(TypeSettings, TablesMatchTheIndexNames)
{
    EXPECT_EQ(TB::COUNT, 79);
    EXPECT_EQ(TI::COUNT, 68);
    EXPECT_EQ(TS::COUNT, 63);
    EXPECT_EQ(TE::COUNT, 6);
    // Each row looks a name up in its table and compares the index. The last row shows that lookup
    // respects case: "XSV" is 5 while "xsv" gives -1.
    struct Case {
        const char *name;
        int expected;
        int got;
    } cases[] = {
        {"CSVHeaderCenter", 68, CTypeSettings::boolIndex("CSVHeaderCenter")},
        {"ViewCSVMode", 69, CTypeSettings::boolIndex("ViewCSVMode")},
        {"dispImage", 74, CTypeSettings::boolIndex("dispImage")},
        {"CSVDigitsAlgnRight", 76, CTypeSettings::boolIndex("CSVDigitsAlgnRight")},
        {"viewVertKeisen", TB::viewVertKeisen, CTypeSettings::boolIndex("viewVertKeisen")},
        {"colorBGSel", TI::colorBGSel, CTypeSettings::intIndex("colorBGSel")},
        {"colorViewVertKeisen", TI::colorViewVertKeisen, CTypeSettings::intIndex("colorViewVertKeisen")},
        {"ignoreTagList", 49, CTypeSettings::stringIndex("ignoreTagList")},
        {"openScript", 51, CTypeSettings::stringIndex("openScript")},
        {"DSVChar", 60, CTypeSettings::stringIndex("DSVChar")},
        {"CSVHeaderStartChar", 61, CTypeSettings::stringIndex("CSVHeaderStartChar")},
        {"scriptTitle1", 28, CTypeSettings::stringIndex("scriptTitle1")},
        {"shortTextSel10", 26, CTypeSettings::stringIndex("shortTextSel10")},
        {"layout", 3, CTypeSettings::enumIndex("layout")},
        {"XSV", 5, CTypeSettings::enumIndex("XSV")},
        {"xsv", -1, CTypeSettings::enumIndex("xsv")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(TypeSettings, BuiltinDefaultsPerType)
{
    // One row per type. The two flag lists name only the flags worth checking, not all that are
    // set. The field xsv is an enum index (0 CSV, 1 TSV, 2 DSV), and the size fields count rules
    // in lists 0, 1 and 2 and the outline headings.
    struct Case {
        const char *type;
        std::vector<int> boolsOn;   // exceptions switched on
        std::vector<int> boolsOff;  // exceptions switched off
        const char *outlineDLL;
        const char *indentWords;
        int xsv;
        size_t highlight, lineComment, blockComment;
        size_t headings;
    } cases[] = {
        {"CPP",
         {TB::useOutlineParser,
          TB::outlineAnalizeAtOpen,
          TB::autoIndentCase,
          TB::autoIndentLabel,
          TB::autoIndentSharp,
          TB::ifCmntoutColor,
          TB::outlineSortNoCase},
         {TB::htmlTag, TB::kinsoku},
         "parseCpp.dll",
         "do,else,for,if,switch,while",
         0,
         1,
         1,
         1,
         9},
        {"java",
         {TB::useOutlineParser, TB::swapParenEffective},
         {TB::autoIndentLabel},
         "parseJava.dll",
         "do,else,for,if,switch,while",
         0,
         1,
         1,
         1,
         9},
        {"ZNS", {TB::autoIndentCase, TB::outlineSortItems}, {TB::useOutlineParser}, "parseZNS.dll", "", 0, 0, 0, 0, 9},
        {"RUBY",
         {},
         {TB::autoIndentCase},
         "parseRuby.dll",
         "case,def,else,elseif,for,if,loop,switch,unless,until,while",
         0,
         1,
         1,
         1,
         11},
        {"HTML",
         {TB::htmlTag, TB::openBrowser, TB::embededTag, TB::dollarPrefixWord, TB::HTMZenCoding},
         {TB::autoEndTag},
         "parsePHP.dll",
         "",
         0,
         1,
         1,
         2,
         12},
        {"XML",
         {TB::htmlTag, TB::autoEndTag, TB::followEncoding, TB::dabbrevFileNameInDQ, TB::startTagAutoIndent},
         {},
         "parseXML.dll",
         "",
         0,
         0,
         0,
         1,
         9},
        {"JS", {}, {TB::htmlTag}, "parsePHP.dll", "", 0, 0, 0, 0, 9},
        {"CSS", {}, {TB::htmlTag}, "parsePHP.dll", "", 0, 0, 0, 0, 9},
        {"TXT", {TB::kinsoku}, {}, "", "", 0, 0, 1, 0, 9},
        {"CSV", {}, {TB::kinsoku}, "", "", 0, 0, 0, 0, 9},
        {"TSV", {}, {}, "", "", 1, 0, 0, 0, 9},
        {"DSV", {}, {}, "", "", 2, 0, 0, 0, 9},
        {"OUTPUT", {}, {TB::number}, "", "", 0, 0, 0, 0, 9},
        {"Default", {TB::number, TB::autoIndent}, {TB::useOutlineParser}, "", "", 0, 0, 0, 0, 9},
    };
    CGlobalSettings g;
    for (const Case &c : cases) {
        CTypeSettings t(QLatin1String(c.type), &g);
        t.setBuiltinDefaults();
        for (int b : c.boolsOn)
            EXPECT_TRUE(t.bools[b]) << c.type << " " << typeBoolTable[b].name;
        for (int b : c.boolsOff)
            EXPECT_FALSE(t.bools[b]) << c.type << " " << typeBoolTable[b].name;
        // Integer settings have no exceptions per type: each of these types starts with the
        // table's defaults.
        for (int i = 0; i < TI::COUNT; ++i)
            EXPECT_EQ(t.ints[i], typeIntTable[i].def) << c.type << " " << typeIntTable[i].name;
        EXPECT_EQ(t.getStringByName("outlineDLL"), QLatin1String(c.outlineDLL)) << c.type;
        EXPECT_EQ(t.strings[TS::indentWords], QLatin1String(c.indentWords)) << c.type;
        EXPECT_EQ(t.strings[TS::printHeader], "&f &rpage &p (&d &t)");
        EXPECT_EQ(t.strings[TS::printEFontFace], "Courier New");
        EXPECT_FALSE(t.strings[TS::fontFace].isEmpty());
        EXPECT_EQ(t.getEnum(TE::XSV), c.xsv) << c.type;
        EXPECT_EQ(t.getEnum(TE::diffLogUpdate), 1);
        EXPECT_EQ(t.ruleLists[0].size(), c.highlight) << c.type;
        EXPECT_EQ(t.ruleLists[1].size(), c.lineComment) << c.type;
        EXPECT_EQ(t.ruleLists[2].size(), c.blockComment) << c.type;
        EXPECT_EQ(t.outlineHeadings.size(), c.headings) << c.type;
    }

    CTypeSettings cpp("CPP", &g);
    cpp.setBuiltinDefaults();
    // The short text slots are addressed by offset from the first one, so + 8 is the ninth.
    EXPECT_EQ(cpp.strings[TS::shortTextSel1 + 8], "#if 0\r,#endif\r");
    EXPECT_EQ(cpp.strings[TS::shortTextSel10], "/*,*/");
    EXPECT_EQ(cpp.strings[TS::funcArgsFile], "arg/C.txt");
    EXPECT_EQ(cpp.strings[TS::fnameCmpExt], "h");
    EXPECT_EQ(cpp.itemTexts(0), QStringList{"#0000ff,f,keyword/cpp.txt"});
    EXPECT_EQ(cpp.itemTexts(1), QStringList{"#008000,,//"});
    EXPECT_TRUE(cpp.isIndentWord("while"));
    // The whole word must match; being the beginning of "while" is not enough.
    EXPECT_FALSE(cpp.isIndentWord("whil"));
    CTypeSettings html("HTML", &g);
    html.setBuiltinDefaults();
    // HTML has two block comment rules, one for script and style text and one for markup. Their
    // order in the list is part of the expectation.
    EXPECT_EQ(html.itemTexts(2), QStringList({"#008000,?, /*,*/", "#008000,n, <!--,-->"}));
    EXPECT_EQ(html.strings[TS::tagHelpFile], "arg/HTML.txt");
    EXPECT_EQ(html.strings[TS::ignoreTagList], "br,hr");
    CTypeSettings txt("TXT", &g);
    txt.setBuiltinDefaults();
    EXPECT_EQ(txt.strings[TS::keywordList], "日曜;月曜;火曜;水曜;木曜;金曜;土曜");
    EXPECT_EQ(txt.strings[TS::CSVHeaderStartChar], "#");
    EXPECT_EQ(cpp.strings[TS::CSVHeaderStartChar], "");
    // A type name with no row above gets the general defaults, here the same header mark as TXT,
    // while CPP has none.
    CTypeSettings other("FOO", &g);
    other.setBuiltinDefaults();
    EXPECT_EQ(other.strings[TS::CSVHeaderStartChar], "#");
}

TEST(TypeSettings, EnumsAndNames)
{
    CGlobalSettings g;
    CTypeSettings t("TSV", &g);
    t.setBuiltinDefaults();
    EXPECT_EQ(t.getEnumValueNameByName("XSV"), "TSV");
    // An unknown enum name gives an empty string rather than an error.
    EXPECT_EQ(t.getEnumValueNameByName("none"), "");
    t.setEnumByName("layout", "layoutF");
    EXPECT_EQ(t.getEnum(TE::layout), 2);
    t.setEnumByName("openCharCode", "utf16b");
    EXPECT_EQ(t.getEnum(TE::openCharCode), 5);
    // A value name the enum does not have leaves the setting at index 0.
    t.setEnumByName("printOri", "nothing");
    EXPECT_EQ(t.getEnum(TE::printOri), 0);
    QStringList values;
    t.enumValueNames(TE::XSV, values);
    EXPECT_EQ(values, QStringList({"CSV", "TSV", "DSV"}));
    values.clear();
    // Index 6 equals TE::COUNT, one past the last enum, and must add nothing to the list.
    t.enumValueNames(6, values);
    EXPECT_TRUE(values.isEmpty());
    // The setters by name return the index they wrote to.
    EXPECT_EQ(t.setIntByName("tabWidth", 8), TI::tabWidth);
    EXPECT_EQ(t.getIntByName("tabWidth"), 8);
    // Returns -1, as no flag has this name; the integer setting is "tabWidth", with a small t.
    EXPECT_EQ(t.setBoolByName("TabWidth", true), -1);
    // Setting the list by name must also reach isIndentWord(), which is asked right after.
    t.setStringByName("indentWords", "begin,loop");
    EXPECT_TRUE(t.isIndentWord("loop"));
    EXPECT_EQ(t.globalDiffLogExt(), "difflog");
}

// Runs the storage tests once per mode: with the registry (Native) and with text files (Ini).
class TypeStore : public ::testing::TestWithParam<EMode> {};

// The second object shares nothing with the first but the global settings and the store, so equal
// values must have travelled through save() and load().
TEST_P(TypeStore, EverySettingSurvivesSaveAndLoad)
{
    StoreFixture store(GetParam());
    CGlobalSettings g;
    CTypeSettings a("CPP", &g);
    a.load();
    changeEverything(a);
    a.save();
    CTypeSettings b("CPP", &g);
    b.load();
    expectSame(a, b);
    // Tab stops are derived from the string "9,17", so load() has to parse it again.
    EXPECT_EQ(b.tabStops, (std::vector<int>{9, 17}));
    // The compiled expression is not part of the stored text; load() must compile the pattern of
    // kind 3 anew.
    EXPECT_TRUE(b.outlineHeadings[1].compiled);
}

// Follows a type without stored settings through its first load. It takes Default's values, is
// saved under its own name at once, and from then on is independent of Default.
TEST_P(TypeStore, NewTypeStartsFromDefaultAndKeepsItsBuiltinEnum)
{
    StoreFixture store(GetParam());
    CGlobalSettings g;
    CTypeSettings def("Default", &g);
    def.load();
    // Differs from the built-in 4, so the value shows whether a type started from Default or from
    // its own table.
    def.ints[TI::tabWidth] = 3;
    def.save();
    CTypeSettings fresh("NEWTYPE", &g);
    if (GetParam() == EMode::Native) {
        // Preset to the opposite of the expected result here and in the block below, so
        // openRegistryKey() has to write it. Opening the key first must not make load() take the
        // type for a stored one: the tab width 3 is still expected from Default.
        bool created = false;
        fresh.openRegistryKey(&created);
        EXPECT_TRUE(created);
    }
    fresh.load();
    if (GetParam() == EMode::Native) {
        bool created = true;
        EXPECT_TRUE(fresh.openRegistryKey(&created).isOpen());
        EXPECT_FALSE(created);
    }
    EXPECT_EQ(fresh.ints[TI::tabWidth], 3);
    // Saved under its own name at once: a later change of Default does not reach it.
    def.ints[TI::tabWidth] = 6;
    def.save();
    // A new object reads the stored copy: 3 from the first load, not the 6 Default has by now.
    CTypeSettings again("NEWTYPE", &g);
    again.load();
    EXPECT_EQ(again.ints[TI::tabWidth], 3);
    // Built-in types never start from Default.
    CTypeSettings cpp("CPP", &g);
    // CPP is loaded for the first time while Default holds 6, and still gets its built-in 4.
    cpp.load();
    EXPECT_EQ(cpp.ints[TI::tabWidth], 4);
    // A stored type without an "XSV" value keeps its built-in one.
    CTypeSettings tsv("TSV", &g);
    // The first load also writes the type to the store, which provides the entry or file the next
    // step edits.
    tsv.load();
    if (GetParam() == EMode::Native) {
        QSettings &reg = CProfileStore::instance().registry();
        // Removes just this one value; the rest of the type stays, so it still counts as stored.
        reg.remove(CTypeSettings::registryGroup("TSV") + "/XSV");
    } else {
        QString text;
        ASSERT_TRUE(readTextFileAutoCode(tsv.typeFilePath(), text));
        // Same edit in the text form. The file is read and written back whole, with only this line
        // taken out.
        text.remove("XSV = TSV\n");
        writeTextFileUtf8Bom(tsv.typeFilePath(), text);
    }
    CTypeSettings tsv2("TSV", &g);
    tsv2.load();
    // A fallback to index 0 would read "CSV" here.
    EXPECT_EQ(tsv2.getEnumValueNameByName("XSV"), "TSV");
}

INSTANTIATE_TEST_SUITE_P(BothModes, TypeStore, ::testing::Values(EMode::Native, EMode::Ini));

// The two readers treat list sizes differently. From the registry, a size that is zero or absent
// empties the list. From a text section, size zero leaves the built-in rules alone.
TEST(TypeSettingsStore, RegistrySizeZeroEmptiesButSectionSizeZeroKeeps)
{
    StoreFixture store(EMode::Native);
    CGlobalSettings g;
    CTypeSettings cpp("CPP", &g);
    cpp.load();
    QSettings &reg = CProfileStore::instance().registry();
    // Line comments get an explicit zero, while the two other lists lose their size value
    // altogether.
    reg.setValue(CTypeSettings::registryGroup("CPP") + "/lineComment_size", 0);
    reg.remove(CTypeSettings::registryGroup("CPP") + "/highlight_size");
    reg.remove(CTypeSettings::registryGroup("CPP") + "/blockComment_size");
    CTypeSettings again("CPP", &g);
    again.load();
    EXPECT_TRUE(again.ruleLists[0].empty());
    EXPECT_TRUE(again.ruleLists[1].empty());
    EXPECT_TRUE(again.ruleLists[2].empty());

    QMap<QString, QString> map;
    map.insert("lineComment_size", "0");
    CTypeSettings sec("CPP", &g);
    // No load() came before, so the rule counts below are the built-in ones of CPP: one line
    // comment and one highlight rule.
    sec.loadFromSection(map);
    EXPECT_EQ(sec.ruleLists[1].size(), 1u);
    EXPECT_EQ(sec.ruleLists[0].size(), 1u);

    // A list with a size empties all three and fills its slots; missing slots stay empty.
    map.clear();
    map.insert("blockComment_size", "3");
    // Slots count from 0, so this fills the last of three and leaves slots 0 and 1 null.
    map.insert("blockComment[2]", "#008000,/+,+/");
    sec.loadFromSection(map);
    EXPECT_TRUE(sec.ruleLists[0].empty());
    ASSERT_EQ(sec.ruleLists[2].size(), 3u);
    // Code that walks a rule list must therefore be ready for null entries. itemTexts() leaves
    // them out and returns a single text for the three slots.
    EXPECT_FALSE(sec.ruleLists[2][0]);
    EXPECT_EQ(sec.itemTexts(2), QStringList{"#008000,/+,+/"});
    const QString text = QStringLiteral("/+ x +/");
    int len = 0;
    uint32_t color = 0;
    // The result is the slot number of the matching rule, not its place among the filled ones. It
    // is passed on to findBlockCommentEnd() so that the closing mark of the same rule is searched.
    EXPECT_EQ(sec.matchBlockCommentBegin(u(text), u(text) + text.size(), len, color, 0), 2);
    // Points at the start of the closing mark: in "/+ x +/" the "+/" begins at index 5.
    EXPECT_EQ(sec.findBlockCommentEnd(u(text) + 2, u(text) + text.size(), 2), u(text) + 5);
}

// Checks the bytes on disk, as reading back alone would not show the encoding. New files start
// with a UTF-8 byte order mark, a blank line and the section header, and use plain line feeds.
TEST(TypeSettingsStore, IniTypeFilesAreUtf8AndLegacyFilesStillRead)
{
    StoreFixture store(EMode::Ini);
    CGlobalSettings g;
    CTypeSettings txt("TXT", &g);
    txt.load();
    txt.strings[TS::printFooter] = "頁 &p";
    txt.save();
    QFile f(txt.typeFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\n[TypeSettings TXT]\n"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("printFooter = 頁 &p\n").toUtf8()));
    f.close();

    // A file written in the ANSI code page by an older version.
    QString legacy = "\r\n[TypeSettings CSS]\r\nprintFooter = 頁\r\ntabWidth = 2\r\n";
    // Written before the first load of CSS, so the type counts as stored. The bytes are Shift-JIS
    // without a byte order mark, and the reader has to work out the encoding from the content.
    writeBytes(CSettingsStore::instance().typeSettingsDir() + "CSS.txt", encodeText(legacy, CharCodeSjis).bytes);
    CTypeSettings css("CSS", &g);
    css.load();
    EXPECT_EQ(css.strings[TS::printFooter], "頁");
    EXPECT_EQ(css.ints[TI::tabWidth], 2);
}

// The text form serves as clipboard content. Values that can start code need a confirmation before
// loadFromText() accepts them, and a refusal rejects the text as a whole.
TEST(TypeSettings, ClipboardFormAndPrivilegedValues)
{
    StoreFixture store(EMode::Ini);
    CGlobalSettings g;
    CTypeSettings a("JAVA", &g);
    a.load();
    changeEverything(a);
    QString text;
    a.toText(text);
    // The flags come first, in table order, and "number" is on by default, so the inverted value
    // is 0.
    EXPECT_TRUE(text.startsWith("number = 0\n"));
    // The headings come last and are numbered from 1. Their fields are level, colon, pattern, tab,
    // template, tab, icon.
    EXPECT_TRUE(text.endsWith("olhdng_2 = 1:^==(.*)==\t\\1\t1\n"));

    // Pasting settings that would run scripts or load a library asks first.
    QStringList shown;
    bool answer = false;
    // Captures by reference, so changing the answer below affects the installed handler. It refers
    // to locals and must be unset before the test ends.
    setPrivilegedConfirm([&](const QString &type, const QStringList &entries) {
        EXPECT_EQ(type, "JAVA");
        shown = entries;
        return answer;
    });
    CTypeSettings b("JAVA", &g);
    b.load();
    const int before = b.ints[TI::tabWidth];
    EXPECT_FALSE(b.loadFromText(text));
    // The number in the text is the index of the string: 53 for outlineDLL and 51 for openScript.
    // The entries are shown as "name = value" with their control characters unchanged.
    EXPECT_TRUE(shown.contains(QStringLiteral("outlineDLL = s53 \t\r,x\\y 日本 = q")));
    EXPECT_TRUE(shown.contains(QStringLiteral("openScript = s51 \t\r,x\\y 日本 = q")));
    // The tab width comes from the same text but is not privileged. That it is unchanged shows the
    // question is settled before anything is applied.
    EXPECT_EQ(b.ints[TI::tabWidth], before);
    answer = true;
    EXPECT_TRUE(b.loadFromText(text));
    expectSame(a, b);

    // Text without privileged changes needs no question.
    shown.clear();
    setPrivilegedConfirm(nullptr);
    CTypeSettings c("JAVA", &g);
    c.load();
    // Blank lines and lines starting with # are skipped, and the next section header ends the
    // reading, so the 9 after it is not taken.
    EXPECT_TRUE(c.loadFromText("tabWidth = 7\n\n# comment\n[next]\ntabWidth = 9\n"));
    EXPECT_EQ(c.ints[TI::tabWidth], 7);
    // With no handler set, a change to a privileged value is refused, and the built-in parser name
    // stays.
    EXPECT_FALSE(c.loadFromText("outlineDLL = evil.so\n"));
    EXPECT_EQ(c.strings[TS::outlineDLL], "parseJava.dll");
}

TEST(TypeSettings, HeadingTexts)
{
    // A heading text is level, colon, pattern, tab, template, tab, icon. The kind is not stored
    // but follows from the pattern: a leading ^ makes it 3, as in "^<h3>(.+)</h3>", a form such as
    // "*1.1*" makes it 2, and plain text is 1. A missing icon becomes 1. The four rejected rows
    // have no tab, an empty pattern, a level that is not a number, and no colon.
    struct Case {
        QString text;
        bool ok;
        int level, kind;
        QString pattern, tmpl;
        int icon;
    } cases[] = {
        {"1:■\t\t1", true, 1, 1, "■", "", 1},
        {"2:*1.1*\t", true, 2, 2, "*1.1*", "", 1},
        {"3:^<h3>(.+)</h3>\t\\1\t4", true, 3, 3, "^<h3>(.+)</h3>", "\\1", 4},
        {"1:●\t\t7", true, 1, 1, "●", "", 7},
        {"4:x\tTemplate", true, 4, 1, "x", "Template", 1},
        {"1:■", false, 0, 0, "", "", 0},
        {"1:\tx\t1", false, 0, 0, "", "", 0},
        {"x:■\t\t1", false, 0, 0, "", "", 0},
        {"1■\t\t1", false, 0, 0, "", "", 0},
    };
    for (const Case &c : cases) {
        SOutlineHeading h;
        EXPECT_EQ(SOutlineHeading::parse(c.text, h), c.ok) << c.text.toStdString();
        // After a failed parse the heading's fields are not meant to be read.
        if (!c.ok)
            continue;
        EXPECT_EQ(h.level, c.level);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.pattern, c.pattern);
        EXPECT_EQ(h.headingTemplate, c.tmpl);
        EXPECT_EQ(h.icon, c.icon);
    }
    // Duplicates are taken once; values that do not parse are dropped.
    QMap<QString, QString> map;
    // Of the four entries, the second repeats the first and the third has no tab. That leaves
    // numbers 1 and 4, which end up at indexes 0 and 1.
    map.insert("outlineHeadingCount", "4");
    map.insert("olhdng_1", "1:■\t\t1");
    map.insert("olhdng_2", "1:■\t\t1");
    map.insert("olhdng_3", "2:bad");
    map.insert("olhdng_4", "2:●\t\t1");
    CGlobalSettings g;
    StoreFixture store(EMode::Ini);
    CTypeSettings t("TXT", &g);
    t.loadFromSection(map);
    ASSERT_EQ(t.outlineHeadings.size(), 2u);
    EXPECT_EQ(t.outlineHeadings[1].pattern, "●");
}

TEST(TypeSettings, MatchingHeadings)
{
    CGlobalSettings g;
    // Level 0 with an empty heading means the line is no heading. Plain and numbered rules allow
    // blanks before the mark and accept full-width digits, and blanks around the heading are cut
    // off. The HTML rules are anchored with ^, so one leading blank prevents the match. For RUBY
    // the heading keeps the keyword: "def run(x)".
    struct Case {
        const char *type;
        QString line;
        int level;
        QString heading;
    } cases[] = {
        {"TXT", "■ はじめに", 1, "はじめに"},
        {"TXT", "  ● 概要  ", 2, "概要"},
        {"TXT", "1. Intro", 1, "Intro"},
        {"TXT", "第1章 総則", 1, "総則"},
        {"TXT", "１. 全角", 1, "全角"},
        {"TXT", "1.2 Sub", 2, "Sub"},
        {"TXT", "1.2節 Sub", 2, "Sub"},
        {"TXT", "1.2.3 Deep", 3, "Deep"},
        {"TXT", "1.2.3.4 Deeper", 4, "Deeper"},
        {"TXT", "・ item", 5, "item"},
        {"TXT", "plain text", 0, ""},
        {"TXT", "12", 0, ""},
        {"HTML", "<h1>Title</h1>", 1, "Title"},
        {"HTML", " <h2>Not at start</h2>", 0, ""},
        {"TXT", "<h1>Title</h1>", 0, ""},
        {"RUBY", "  def run(x)", 3, "def run(x)"},
        {"RUBY", "class Foo < Bar", 2, "class Foo < Bar"},
    };
    for (const Case &c : cases) {
        CTypeSettings t(QLatin1String(c.type), &g);
        t.setBuiltinDefaults();
        QString marker, heading;
        EXPECT_EQ(t.parseOutlineHeading(u(c.line), u(c.line) + c.line.size(), marker, heading), c.level)
            << c.line.toStdString();
        EXPECT_EQ(heading, c.heading) << c.line.toStdString();
        // The short form must agree on the level with the one that also extracts the text.
        EXPECT_EQ(t.outlineHeadingLevel(u(c.line), u(c.line) + c.line.size()), c.level);
    }
    CTypeSettings t("TXT", &g);
    t.setBuiltinDefaults();
    // The positions are 第 at 0, the digits at 1 and 2, 章 at 3, a blank at 4 and X at 5. The end
    // pointers are exclusive: the number is 1 to 3, the whole mark ends at 4, and the heading text
    // starts at 5.
    const QString line = QStringLiteral("第12章 X");
    SOutlineMatch m;
    ASSERT_TRUE(t.matchOutlineHeading(u(line), u(line) + line.size(), m, 0));
    EXPECT_EQ(m.numberStart, u(line) + 1);
    EXPECT_EQ(m.numberEnd, u(line) + 3);
    EXPECT_EQ(m.matchEnd, u(line) + 4);
    EXPECT_EQ(m.afterBlanks, u(line) + 5);
    EXPECT_EQ(m.ruleIndex, 1);  // "*1+" (the prefix and a postfix)
}

TEST(TypeSettings, LayoutHelpers)
{
    CGlobalSettings g;
    CTypeSettings t("TXT", &g);
    t.setBuiltinDefaults();
    // Columns count from 1, so width 4 puts the stops at 5, 9, 13. From column 5 the next stop is
    // 9. An explicit stop at 10 replaces that 9, and past the last explicit stop the regular grid
    // applies again: from 10 to 13. Width 0 acts like 1, so a tab always advances. The list "3, 1,
    // 20" need not be sorted.
    struct Case {
        int tabWidth;
        const char *tabPos;
        int column, expected;
    } cases[] = {
        {4, "", 5, 9},
        {4, "", 1, 5},
        {4, "", 4, 5},
        {4, "10", 5, 10},
        {4, "10", 10, 13},
        {8, "", 2, 9},
        {0, "", 3, 4},
        {4, "3, 1, 20", 2, 3},
    };
    for (const Case &c : cases) {
        t.ints[TI::tabWidth] = c.tabWidth;
        t.strings[TS::tabPos] = QLatin1String(c.tabPos);
        // nextTabStop() works with the parsed list, so the string has to be parsed after each
        // change.
        t.parseTabPositions();
        EXPECT_EQ(t.nextTabStop(c.column), c.expected) << c.tabWidth << " " << c.tabPos << " " << c.column;
    }
    t.ints[TI::tabWidth] = 4;
    t.strings[TS::tabPos].clear();
    t.parseTabPositions();
    // With tab width 4, "a" is at column 1, the tab runs from 2 to 4, 日 covers 5 and 6, and b is
    // at 7.
    const QString text = QStringLiteral("a\t日b");
    // The index says how many characters lie before the wanted column: 0 gives 1, 2 gives 5 behind
    // the tab, and 4 gives 8 behind b.
    EXPECT_EQ(t.columnAfter(u(text), 0, 0), 1);
    EXPECT_EQ(t.columnAfter(u(text), 2, 0), 5);
    EXPECT_EQ(t.columnAfter(u(text), 4, 0), 8);
    // Goes in as the wanted column and comes back as the column where the found character starts,
    // so it must be set again before the next call.
    int column = 6;
    EXPECT_EQ(t.indexAtColumn(u(text), u(text) + text.size(), column, 0), 2);
    EXPECT_EQ(column, 5);  // the wide character spans 5-6 and ends after the wanted column
    column = 7;
    EXPECT_EQ(t.indexAtColumn(u(text), u(text) + text.size(), column, 0), 3);
    EXPECT_EQ(column, 7);

    // CSV and TSV yield a comma and a tab, while DSV uses the character in DSVChar, such as "|".
    // The result 0 means there is no usable separator, as with U+0082.
    struct Sep {
        const char *type;
        const char16_t *dsv;
        char16_t expected;
    } seps[] = {{"CSV", u"", u','}, {"TSV", u"", u'\t'}, {"DSV", u"|", u'|'}, {"DSV", u"", 0}, {"DSV", u"\u0082", 0}};
    for (const Sep &s : seps) {
        CTypeSettings x(QLatin1String(s.type), &g);
        x.setBuiltinDefaults();
        x.strings[TS::DSVChar] = QString::fromUtf16(s.dsv);
        EXPECT_EQ(x.cellSeparator(), s.expected) << s.type;
    }
    CTypeSettings o("CSV", &g);
    o.setBuiltinDefaults();
    // The override wins over the separator that follows from the type, here the comma of CSV.
    o.cellSeparatorOverride = u';';
    EXPECT_EQ(o.cellSeparator(), u';');

    t.strings[TS::viewVertKeisenCols] = "80, 0, 40";
    t.parseVertKeisenCols();
    // Zero is dropped and the columns come out in ascending order, whatever their order in the
    // string.
    EXPECT_EQ(t.vertKeisenCols, (std::vector<int>{40, 80}));
}

TEST(TypeSettings, FontMetrics)
{
    guiApp();
    CGlobalSettings g;
    CTypeSettings t("TXT", &g);
    t.setBuiltinDefaults();
    // The height is fontSize * dpi / 72, rounded down: 10 * 100 / 72 = 13.9 gives 13. The line
    // height adds lineSpace percent: 13 * 1.1 = 14.3 gives 14, and 12 with 50 percent gives 18. A
    // size of 0 ends at the minimum height of 2.
    struct Case {
        int fontSize, lineSpace, dpi, fontHeight, lineHeight;
    } cases[] = {{10, 10, 100, 13, 14}, {10, 10, 96, 13, 14}, {12, 50, 72, 12, 18}, {0, 0, 100, 2, 2}};
    for (const Case &c : cases) {
        t.ints[TI::fontSize] = c.fontSize;
        t.ints[TI::lineSpace] = c.lineSpace;
        // Comes after the two values above, because it computes the font and line height from
        // them.
        t.setDpi(c.dpi);
        EXPECT_EQ(t.fontHeight, c.fontHeight);
        EXPECT_EQ(t.lineHeight, c.lineHeight);
        EXPECT_GT(t.charWidth, 0);
        EXPECT_EQ(t.font.pixelSize, c.fontHeight);
    }
    // The clone already has the font and its measurements, with no setDpi() call of its own. The
    // caller owns the returned object.
    std::unique_ptr<CTypeSettings> copy(CTypeSettings::cloneAs(t, "現文書"));
    EXPECT_EQ(copy->name, "現文書");
    EXPECT_EQ(copy->fontHeight, t.fontHeight);
    EXPECT_EQ(copy->font.family, t.font.family);
    copy->save();  // the pseudo type is never saved
}

// A clone carries the stored values and also the derived data, namely tab stops and compiled
// headings, so it can be used without load(). Its rules are separate objects.
TEST(TypeSettings, CloneCopiesValuesRulesAndHeadings)
{
    CGlobalSettings g;
    CTypeSettings a("HTML", &g);
    a.setBuiltinDefaults();
    a.ints[TI::tabWidth] = 2;
    a.strings[TS::tabPos] = "5";
    a.parseTabPositions();
    std::unique_ptr<CTypeSettings> b(CTypeSettings::cloneAs(a, "COPY"));
    expectSame(a, *b);
    EXPECT_EQ(b->tabStops, std::vector<int>{5});
    // Each type owns its rules. Different addresses show that they were copied and not shared.
    EXPECT_NE(b->ruleLists[2][0].get(), a.ruleLists[2][0].get());
    const QString line = QStringLiteral("<h1>T</h1>");
    // Needs the regular expression of the heading to be compiled in the clone too.
    EXPECT_EQ(b->outlineHeadingLevel(u(line), u(line) + line.size()), 1);

    // Colors and rules travel between types in a record. It is filled from one type, edited, and
    // applied to another, as an editing dialog could do.
    STypeColorRecord rec;
    a.copyColorsTo(rec);
    rec.ints[TI::colorChar] = 0x112233;
    // Replaces the line comment list; the clone must then match with the new rule instead of the
    // built-in one.
    rec.ruleTexts[1] = QStringList{"red,,--"};
    b->takeColorsFrom(rec);
    EXPECT_EQ(b->ints[TI::colorChar], 0x112233);
    const QString cmt = QStringLiteral("x -- y");
    uint32_t color = 0;
    int len = 0;
    // The second pointer is the position being tested, where the "--" starts.
    EXPECT_TRUE(b->matchLineComment(u(cmt), u(cmt) + 2, u(cmt) + cmt.size(), 3, color, len, 0));
    // Red is in the low byte of a color value, so the name "red" becomes 0x0000FF.
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(len, 2);
}

TEST(TypeSettings, SourceTokens)
{
    CGlobalSettings g;
    CTypeSettings t("CPP", &g);
    t.setBuiltinDefaults();
    // Comments give no token, and one that is not closed swallows the rest of the line. A quoted
    // text is a single token with its quotes, and a backslash keeps an inner quote from ending it.
    // "::" stays together, and the minus after "=" belongs to the number. A line of blanks gives
    // no tokens.
    struct Case {
        QString line;
        QStringList tokens;
    } cases[] = {
        {"int x = -12;", {"int", "x", "=", "-12", ";"}},
        {"a::b(c) // tail", {"a", "::", "b", "(", "c", ")"}},
        {"f(\"a\\\"b\", 'c')", {"f", "(", "\"a\\\"b\"", ",", "'c'", ")"}},
        {"/* c */ y /* open", {"y"}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        // Read and advanced by each call, so the loop needs no step of its own. It ends when
        // nextCodeToken() returns false.
        const char16_t *pos = u(c.line);
        QStringList got;
        QString tok;
        while (t.nextCodeToken(tok, pos, u(c.line), u(c.line) + c.line.size()))
            got << tok;
        EXPECT_EQ(got, c.tokens) << c.line.toStdString();
        // The index form gives the same tokens.
        int index = 0;
        got.clear();
        while (t.nextCodeToken(c.line, index, tok))
            got << tok;
        EXPECT_EQ(got, c.tokens) << c.line.toStdString();
    }
}

// Covers the four help files and the tags file. The file names in the settings are relative to the
// program folder, so the test points that folder to a temporary one and writes the files before
// loadHelpFiles() reads them.
TEST(TypeSettings, HelpFiles)
{
    QTemporaryDir dir;
    CSettingsStore::instance().setProgramDir(dir.path());
    writeBytes(dir.path() + "/arg/f.txt",
               QStringLiteral("printf(const char *fmt, ...);\nstd::string::substr(size_t pos);\n"
                              "printf2 (x);\n# not a function\n")
                   .toUtf8());
    writeBytes(dir.path() + "/arg/tags.txt", QStringLiteral("A href=URL\na name=X\n  skipped\n").toUtf8());
    // Shift-JIS here and UTF-8 in the others, as both encodings are accepted. "border-width"
    // stands before "border" so that a search by prefix alone would find the wrong line.
    writeBytes(dir.path() + "/arg/css.txt",
               encodeText(QStringLiteral("border-width: 1px\nborder: 1px solid\ncolor: red\n"), CharCodeSjis).bytes);
    writeBytes(dir.path() + "/ab.txt", QStringLiteral("teh the\n indented x\nadn  and\nteh then\n").toUtf8());
    CGlobalSettings g;
    g.setStringByIndex(GS::tags, "");
    CTypeSettings t("CPP", &g);
    t.setBuiltinDefaults();
    t.strings[TS::funcArgsFile] = "arg/f.txt";
    t.strings[TS::tagHelpFile] = "arg/tags.txt";
    t.strings[TS::cssHelpFile] = "arg/css.txt";
    t.strings[TS::abFile] = "ab.txt";
    t.loadHelpFiles();
    QString out;
    EXPECT_TRUE(t.lookupFuncArgs("printf", out));
    EXPECT_EQ(out, "printf(const char *fmt, ...);");
    // A qualified signature is found by its last name part: "substr" for std::string::substr.
    EXPECT_TRUE(t.lookupFuncArgs("substr", out));
    // "printf2 (x);" has a blank before the parenthesis and is not taken as a signature.
    EXPECT_FALSE(t.lookupFuncArgs("printf2", out));
    EXPECT_TRUE(t.lookupTagHelp("A", out));
    // The lines "A href=URL" and "a name=X" are joined under one tag regardless of case. The
    // indented line is left out.
    EXPECT_EQ(out, " href=URL\n name=X");
    EXPECT_TRUE(t.lookupCssHelp("border-width", u':', out));
    EXPECT_EQ(out, "border-width: 1px");
    EXPECT_TRUE(t.lookupCssHelp("border", u':', out));
    EXPECT_EQ(out, "border: 1px solid");
    EXPECT_FALSE(t.lookupCssHelp("margin", u':', out));
    EXPECT_TRUE(t.lookupAbbreviation("teh", out));
    // For a repeated abbreviation the later line wins. "the" came first and is replaced.
    EXPECT_EQ(out, "then");
    EXPECT_TRUE(t.lookupAbbreviation("adn", out));
    EXPECT_EQ(out, "and");
    // Lines that begin with a blank are not entries.
    EXPECT_FALSE(t.lookupAbbreviation("indented", out));

    // Signatures from a tags file.
    writeBytes(dir.path() + "/tags",
               QByteArray("abc\tx.h\t/^int abc;$/;\"\tv\n"
                          "run\ta.cpp\t/^void Job::run(int n) {$/;\"\tf\n"
                          "run\tb.cpp\t/^static int run(void)$/;\"\tf\n"));
    g.setStringByIndex(GS::tags, dir.path() + "/tags");
    // No second loadHelpFiles() is needed: the lookup picks up the new tags path from the global
    // settings.
    EXPECT_TRUE(t.lookupFuncArgs("run", out));
    // Both entries named "run" are given, one per line, as name and arguments, a colon, and then
    // what stood before the name. "Job::" stays with the name, while "static int" moves behind the
    // colon.
    EXPECT_EQ(out, "Job::run(int n) : void \nrun(void) : static int \n");
    // The tags database holds the file and reads it again once it changed,
    // in whatever order its pseudo-tag declares.
    writeBytes(dir.path() + "/tags",
               QByteArray("!_TAG_FILE_SORTED\t0\t/0=unsorted/\n"
                          "run\tc.cpp\t/^int run(char *s)$/;\"\tf\n"
                          "abc\tx.h\t/^int abc;$/;\"\tv\n"));
    EXPECT_TRUE(t.lookupFuncArgs("run", out));
    // The old entries from a.cpp and b.cpp must be gone, although no reload was asked for.
    EXPECT_EQ(out, "run(char *s) : int \n");
}

TEST(TypeSettings, NamesThatCannotLeaveTheSettingsFolder)
{
    // Two dots in a row are refused anywhere in the name, even in "x..y", while the single dot in
    // "a.b" is fine. Slashes and backslashes are refused as path separators. A "]" would end the
    // section header early, and control characters are refused as well. The longest accepted name
    // has 64 characters.
    struct Case {
        QString name;
        bool ok;
    } cases[] = {
        {"CPP", true},
        {"My Type", true},
        {"日本語", true},
        {"a.b", true},
        {"", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"x..y", false},
        {".", false},
        {QString(65, u'A'), false},
        {QString(64, u'A'), true},
        {"a]b", false},
        {"tab\there", false},
    };
    for (const Case &c : cases) {
        QString msg;
        EXPECT_EQ(isSafeTypeName(c.name, &msg), c.ok) << c.name.toStdString();
        if (!c.ok) {
            // A refusal must come with a message for the user that speaks of the file type name.
            EXPECT_TRUE(msg.contains("ファイルタイプ名")) << msg.toStdString();
        }
    }
    StoreFixture store(EMode::Ini);
    CGlobalSettings g;
    CTypeSettings bad("../evil", &g);
    // With a refused name neither load() nor save() may create a file. Both are called, because
    // the first load of a type also saves it.
    bad.load();
    bad.save();
    EXPECT_FALSE(QFile::exists(CSettingsStore::instance().typeSettingsDir() + "../EVIL.txt"));
    EXPECT_FALSE(QFile::exists(store.dir.path() + "/EVIL.txt"));
}

// The parser name is a setting and may come from pasted text, so bindOutlineParser() looks only in
// the plugins folder below the program folder. When nothing can be bound the result is null.
TEST(TypeSettings, OutlineParserLoadsOnlyFromThePluginFolder)
{
    QTemporaryDir dir;
    CSettingsStore::instance().setProgramDir(dir.path());
    CGlobalSettings g;
    CTypeSettings t("CPP", &g);
    t.setBuiltinDefaults();
    EXPECT_EQ(outlinePluginDir(), CSettingsStore::instance().programDir() + "plugins/");
    EXPECT_EQ(t.bindOutlineParser(), nullptr);  // no such plugin
    // An absolute path to a library outside the plugin folder has to give null even on a system
    // where that file exists.
    t.strings[TS::outlineDLL] = "/usr/lib/x86_64-linux-gnu/libc.so.6";
    EXPECT_EQ(t.bindOutlineParser(), nullptr);
    // A relative path that climbs out of the plugin folder is turned down in the same way.
    t.strings[TS::outlineDLL] = "../../lib/evil";
    EXPECT_EQ(t.bindOutlineParser(), nullptr);
    t.strings[TS::outlineDLL].clear();
    EXPECT_EQ(t.bindOutlineParser(), nullptr);
}
