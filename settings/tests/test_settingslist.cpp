// The settings catalogue and the property list's rules without a window:
// sections and their order, kinds, ranges, listing by level, value texts,
// edits and their range checks, search and writing back.

#include "settings/globalsettings.h"
#include "settings/settingscatalog.h"
#include "settings/settingslist.h"
#include "settings/typesettings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Default settings for one test or one case. The type is built with a pointer to global, so global
// is declared first and destroyed last. Tests change values here, build a model from them, edit
// the model, and see results in these objects only after applyValues().
struct Settings {
    CGlobalSettings global;
    std::unique_ptr<CTypeSettings> type;
    Settings()
    {
        global.resetToDefaults();
        type = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &global);
        type->setBuiltinDefaults();
    }
};

// The settings of one section, in catalogue order.
QStringList sectionNames(const QString &heading, bool typePart)
{
    // Walks the flat catalogue with two flags: inPart tells whether the walk is in the wanted
    // part, in whether it is below the wanted heading. Both are needed since a label can occur in
    // each part: "世代バックアップ" gives four names in the global part and one in the type part. An
    // unknown heading gives an empty list.
    const auto &c = settingsCatalogue();
    QStringList names;
    bool inPart = !typePart, in = false;
    for (const SSettingsItem &it : c) {
        // A level 0 heading switches the part and must be tested before the section headings,
        // which share its source.
        if (it.source == SrcHeading && it.level == 0)
            inPart = (it.kind == HeadingType) == typePart;
        else if (it.source == SrcHeading)
            in = inPart && it.label == heading;
        else if (in && it.source != SrcEnd)
            names.append(it.name);
    }
    return names;
}

}  // namespace

TEST(SettingsCatalogue, CountsOfRecordsAndKinds)
{
    const auto &c = settingsCatalogue();
    ASSERT_FALSE(c.empty());
    // The last record only marks the end, so the loop below leaves it out and the count is size()
    // - 1.
    EXPECT_EQ(c.back().source, SrcEnd);
    std::map<int, int> bySource, byKind;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        ++bySource[c[i].source];
        // A heading uses kind to name its part, so counting it here would mix part numbers into
        // the setting kinds.
        if (c[i].source != SrcHeading)
            ++byKind[c[i].kind];
        EXPECT_FALSE(c[i].label.isEmpty()) << i;
        EXPECT_FALSE(c[i].description.isEmpty()) << c[i].name.toStdString();
        // A setting's name is no label.
        if (!c[i].name.isEmpty()) {
            EXPECT_NE(c[i].label, c[i].name);
        }
    }
    // 30 headings, 232 global settings, 165 type settings and the one combined choice make 428. A
    // new setting changes this sum, the count of its source and that of its kind.
    EXPECT_EQ(c.size() - 1, 428u);
    EXPECT_EQ(bySource[SrcHeading], 30);
    EXPECT_EQ(bySource[SrcGlobal], 232);
    EXPECT_EQ(bySource[SrcType], 165);
    EXPECT_EQ(bySource[SrcSpecial], 1);
    // The kinds of the 398 settings. The combined case choice is an
    // enumeration over two booleans: it counts once, as an enumeration.
    EXPECT_EQ(byKind[KindBool], 171);
    EXPECT_EQ(byKind[KindInt], 38);
    EXPECT_EQ(byKind[KindText], 67);
    EXPECT_EQ(byKind[KindFile], 36);
    EXPECT_EQ(byKind[KindFolder], 6);
    EXPECT_EQ(byKind[KindFont], 3);
    EXPECT_EQ(byKind[KindEnum], 33);
    EXPECT_EQ(byKind[KindColor], 44);
    int total = 0;
    for (const auto &k : byKind)
        total += k.second;
    // The 428 records less the 30 headings. The sum would also show a kind that none of the checks
    // above names.
    EXPECT_EQ(total, 398);
}

// Section numbers are what a caller passes to open the dialog at a section, so inserting or moving
// a heading changes their meaning.
TEST(SettingsCatalogue, HeadingsNumberedAndInOrder)
{
    const auto &c = settingsCatalogue();
    QStringList global, type;
    for (const SSettingsItem &it : c) {
        if (it.source != SrcHeading || it.level != 1)
            continue;
        (it.kind == HeadingType ? type : global).append(it.label);
        // The label has just been appended, so the size is already the section's number, counted
        // from 1. Type sections add 100: "View", the first of them, is 101, and "起動" is 1.
        const int expected = it.kind == HeadingType ? 100 + int(type.size()) : int(global.size());
        EXPECT_EQ(it.index, expected) << it.label.toStdString();
    }
    EXPECT_EQ(global.join(u','),
              QStringLiteral("起動,終了,ファイル,ウィンドウ,MDIタブ,編集,検索・grep,diff,vi,カーソル,"
                             "世代バックアップ,アウトライン,アウトプット,ディレクトリビュー,"
                             "プロジェクトビュー,バイナリビュー,スクリプト,その他"));
    EXPECT_EQ(type.join(u','),
              QStringLiteral("View,全体イメージ,入力・編集,短文,CSVモード,世代バックアップ,アウトライン,"
                             "印刷,スクリプト,その他"));
    EXPECT_EQ(c[0].label, QStringLiteral("Global Settings"));
    EXPECT_EQ(c[size_t(typeSettingsHeadingIndex())].label, QStringLiteral("Type Settings"));
}

// Checks the order as well as the names, since the list shows settings in catalogue order and a
// section's extent is given only by where the next heading stands.
TEST(SettingsCatalogue, SectionsHoldTheirSettingsInOrder)
{
    struct Case {
        const char *heading;
        bool type;
        const char *names;
    } cases[] = {
        {"起動",
         false,
         "systemTray,openOpenedDocs,multiInstance,cmdArgSpcSep,homeDir,autoOpenHomeDir,outlineBarOpen,outputBarOpen,"
         "checkReleaseFreq"},
        {"終了", false, "exitAtQCmd,exitQcmdIgnDirView"},
        {"diff",
         false,
         "diffIgnoreCase,diffIgnHTSpc,diffIgnSpc,diffIgnSpcChg,diffOutput,editAtDiff,diffViewPosition,diffSplitRatio,"
         "diffBlockAutoDiff"},
        {"カーソル", false, "cusorInd,cusorRep,cusorCmd,blinkCursor,lineCursor,cursorScroll"},
        {"世代バックアップ", false, "diffLogDir,diffLogSpcdir,difflogSubDir,diffLogExt"},
        {"世代バックアップ", true, "diffLogUpdate"},
        {"アウトライン", true, "outlineSortItems,outlineSortNoCase,selOlItemAtCursor,outlineAnalizeAtOpen,outlineDLL"},
        {"その他",
         true,
         "openCharCode,followEncoding,EOFatOpen,openBrowser,delTailSpaces,dollarPrefixWord,autoUpdateTags"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sectionNames(QString::fromUtf8(c.heading), c.type).join(u','), QLatin1String(c.names)) << c.heading;
    // The search section holds the combined case choice right after viSearchOpt.
    const QStringList search = sectionNames(QStringLiteral("検索・grep"), false);
    // An assertion that stops the test, because the next lines index into the list.
    ASSERT_GE(search.size(), 3);
    EXPECT_EQ(search[0], QStringLiteral("viSearchOpt"));
    EXPECT_EQ(search[1], QStringLiteral("ignorecase"));
    EXPECT_EQ(search[2], QStringLiteral("wrapScan2"));
    // The level test below relies on this count too: with only "View" open it expects 30 + 22
    // rows.
    EXPECT_EQ(sectionNames(QStringLiteral("View"), true).size(), 22);
    EXPECT_EQ(sectionNames(QStringLiteral("印刷"), true).size(), 30);
    EXPECT_EQ(sectionNames(QStringLiteral("スクリプト"), false).size(), 25);
}

TEST(SettingsCatalogue, RangesLabelsAndFilledTexts)
{
    const auto &c = settingsCatalogue();
    // Returns a record by reference, so it cannot use ASSERT_GE, which needs a function returning
    // void. After a failed lookup it falls back to record 0, which keeps the index -1 away from
    // the vector.
    auto at = [&](int source, const char *name) -> const SSettingsItem & {
        const int i = catalogueIndexOf(source, QLatin1String(name));
        EXPECT_GE(i, 0) << name;
        return c[size_t(std::max(i, 0))];
    };
    EXPECT_TRUE(at(SrcType, "tabWidth").hasRange);
    EXPECT_EQ(at(SrcType, "tabWidth").minimum, 2);
    EXPECT_EQ(at(SrcType, "tabWidth").maximum, 100);
    EXPECT_EQ(at(SrcGlobal, "visualizeConstReflection").maximum, 1000000);
    // No range of its own does not mean no check: the edit test below shows that such a number
    // must still fit 32 bits.
    EXPECT_FALSE(at(SrcType, "fontSize").hasRange);
    EXPECT_FALSE(at(SrcGlobal, "fillColumn").hasRange);
    int ranged = 0;
    // hasRange adds 1 when true and 0 when false.
    for (const SSettingsItem &it : c)
        ranged += it.hasRange;
    EXPECT_EQ(ranged, 20);
    EXPECT_EQ(at(SrcGlobal, "exitAtQCmd").values, QStringLiteral("Zuno 終了しない,Zuno 終了"));
    EXPECT_EQ(at(SrcGlobal, "cusorRep").values, cursorShapeLabels);
    EXPECT_EQ(at(SrcType, "XSV").values, cellSeparatorLabels);
    EXPECT_EQ(at(SrcType, "shortText3").description, shortTextDescription);
    EXPECT_EQ(at(SrcType, "shortTextSel10").description, shortTextSelDescription);
    // Character codes take the names of the settings model.
    EXPECT_TRUE(at(SrcGlobal, "defaultCharCode").values.isEmpty());
    EXPECT_TRUE(at(SrcType, "openCharCode").values.isEmpty());
    EXPECT_EQ(at(SrcGlobal, "dirViewExecExt").kind, KindText);
    EXPECT_EQ(at(SrcType, "fontFace").kind, KindFont);
    EXPECT_EQ(at(SrcGlobal, "MDITabsBgColor").kind, KindColor);
    EXPECT_EQ(at(SrcGlobal, "homeDir").kind, KindFolder);
    EXPECT_EQ(at(SrcGlobal, "tagsexe").kind, KindFile);
}

TEST(SettingsList, ValueTextsOfEachKind)
{
    Settings s;
    // A nonzero top byte marks a value that is no plain RGB colour, so it must appear as
    // hexadecimal and not as #rrggbb.
    s.global.ints[GI::MDITabsBgColor] = 0x01000008;
    s.global.bools[GB::exitAtQCmd] = 1;
    s.global.bools[GB::ruler] = 0;
    s.global.setEnum(GE::wrapScan2, 1);
    s.type->ints[TI::tabWidth] = 4;
    // Blue FF, green 80 and red 40 from the high byte down, so the text reads #4080ff.
    s.type->ints[TI::colorViewVertKeisen] = 0x00FF8040;
    CSettingsListModel m;
    // The model takes its values here, so the settings above have to be in place first.
    m.build(&s.global, s.type.get());
    auto text = [&](int source, const char *name) {
        return m.valueText(catalogueIndexOf(source, QLatin1String(name)));
    };
    // A boolean may have two labels of its own, false first and true second; ruler below shows the
    // plain OFF.
    EXPECT_EQ(text(SrcGlobal, "exitAtQCmd"), QStringLiteral("Zuno 終了"));
    EXPECT_EQ(text(SrcGlobal, "ruler"), QStringLiteral("OFF"));
    EXPECT_EQ(text(SrcGlobal, "wrapScan2"), QStringLiteral("確認"));
    EXPECT_EQ(text(SrcType, "tabWidth"), QStringLiteral("4"));
    EXPECT_EQ(text(SrcGlobal, "MDITabsBgColor"), QStringLiteral("0x01000008"));
    EXPECT_EQ(text(SrcType, "colorViewVertKeisen"), QStringLiteral("#4080ff"));
    EXPECT_EQ(text(SrcGlobal, "defaultCharCode"), s.global.enumValueName(GE::defaultCharCode));
}

// A heading's kind and index name its part and section; they are no value
// to read, whatever lies in the settings beside the value arrays.
TEST(SettingsList, HeadingsReadNoValue)
{
    Settings s;
    // With -1 in every integer, a heading that read a value by its index would show something
    // other than 0.
    std::fill(std::begin(s.type->ints), std::end(s.type->ints), -1);
    std::fill(std::begin(s.global.ints), std::end(s.global.ints), -1);
    CSettingsListModel m;
    m.build(&s.global, s.type.get());
    int headings = 0;
    for (int r = 0; r < m.recordCount(); ++r) {
        if (!m.isHeading(r))
            continue;
        ++headings;
        EXPECT_EQ(m.value(r).boolValue, 0) << m.labelText(r).toStdString();
        EXPECT_EQ(m.value(r).intValue, 0) << m.labelText(r).toStdString();
        EXPECT_TRUE(m.value(r).valueLabels.isEmpty()) << m.labelText(r).toStdString();
    }
    // Makes sure the loop really met headings; without any, its checks would pass untested.
    EXPECT_GT(headings, 20);
}

TEST(SettingsList, CaseChoiceCombinesTwoBooleans)
{
    // ignorecase decides first: when it is set, iclower makes no difference and the value is 0.
    // Only with ignorecase off does iclower choose between 1 and 2.
    struct Case {
        bool ignorecase, iclower;
        int value;
        const char *label;
    } cases[] = {
        {true, false, 0, "同一視"},
        {true, true, 0, "同一視"},
        {false, true, 1, "小文字列検索時同一視"},
        {false, false, 2, "区別"},
    };
    const int special = catalogueIndexOf(SrcSpecial, QStringLiteral("ignorecase"));
    ASSERT_GE(special, 0);
    for (const Case &c : cases) {
        Settings s;
        s.global.bools[GB::ignorecase] = c.ignorecase;
        s.global.bools[GB::iclower] = c.iclower;
        CSettingsListModel m;
        // Without a type the model holds the global part only, which is enough since this choice
        // writes two global booleans.
        m.build(&s.global, nullptr);
        EXPECT_EQ(m.value(special).intValue, c.value);
        EXPECT_EQ(m.valueText(special), QString::fromUtf8(c.label));
    }
    // The way back: 0 sets only ignorecase, 1 only iclower, 2 neither. Both set is read as 0 but
    // is not written by a choice.
    for (int v = 0; v < 3; ++v) {
        Settings s;
        CSettingsListModel m;
        m.build(&s.global, nullptr);
        m.chooseLabel(special, v);
        m.applyValues(&s.global, nullptr, true);
        EXPECT_EQ(bool(s.global.bools[GB::ignorecase]), v == 0);
        EXPECT_EQ(bool(s.global.bools[GB::iclower]), v == 1);
    }
}

TEST(SettingsList, GlobalOnlyListAndTypeHeading)
{
    Settings s;
    CSettingsListModel global;
    global.build(&s.global, nullptr);
    // The type heading is the first record left out, so its index equals the number of records
    // that remain.
    EXPECT_EQ(global.recordCount(), typeSettingsHeadingIndex());
    global.setDisplayLevel(3, true);
    EXPECT_EQ(int(global.rows().size()), global.recordCount());

    CSettingsListModel typed;
    typed.build(&s.global, s.type.get());
    EXPECT_EQ(typed.recordCount(), 428);
    EXPECT_EQ(typed.labelText(typeSettingsHeadingIndex()), QStringLiteral("Type Settings (CPP)"));
    // A copy of the type under the reserved document name. The heading must then show a readable
    // text in place of that name.
    auto noName = std::unique_ptr<CTypeSettings>(CTypeSettings::cloneAs(*s.type, currentDocTypeName));
    CSettingsListModel doc;
    doc.build(&s.global, noName.get());
    EXPECT_EQ(doc.labelText(typeSettingsHeadingIndex()), QStringLiteral("Type Settings (現文書)"));
    const int tab = catalogueIndexOf(SrcType, QStringLiteral("tabWidth"));
    // The path joins part, section and label in brackets and ends with the value, so the type name
    // from the heading shows up here too.
    EXPECT_EQ(typed.itemPathText(tab),
              QStringLiteral("[Type Settings (CPP)]-[View]-[タブ幅] : %1").arg(s.type->ints[TI::tabWidth]));
}

// Rows are positions in the current listing, records are fixed positions in the catalogue. The
// test goes from one to the other with recordAt(), because each change of level or heading builds
// a new list of rows.
TEST(SettingsList, DisplayLevelsAndHeadings)
{
    Settings s;
    CSettingsListModel m;
    m.build(&s.global, s.type.get());
    // Returns whether the listing changed, which is why the second call with the same level must
    // give false.
    ASSERT_TRUE(m.setDisplayLevel(1, false));
    EXPECT_EQ(m.rows(), (std::vector<int>{0, typeSettingsHeadingIndex()}));
    EXPECT_FALSE(m.setDisplayLevel(1, false));  // same level: nothing
    ASSERT_TRUE(m.setDisplayLevel(2, false));
    ASSERT_EQ(m.rows().size(), 30u);  // every heading, sections collapsed
    for (int r : m.rows())
        EXPECT_TRUE(m.isHeading(r));
    m.setDisplayLevel(3, false);
    EXPECT_EQ(m.rows().size(), 428u);
    // Collapsing a section hides its rows; expanding shows them again.
    const int files = m.recordAt(3 + 9);  // "ファイル" after 起動's nine and 終了's two
    ASSERT_EQ(m.item(m.recordAt(1)).label, QStringLiteral("起動"));
    // Kept as a record, not a row, so it stays right while the listing changes below.
    const int startHeading = m.recordAt(1);
    m.setExpanded(startHeading, false);
    // 起動 has nine settings, so 419 rows remain; its heading stays visible.
    EXPECT_EQ(m.rows().size(), 428u - 9);
    // With one section closed and the others open, no level describes the list, and 0 stands for
    // that.
    EXPECT_EQ(m.displayLevel(), 0);
    m.setExpanded(startHeading, true);
    EXPECT_EQ(m.rows().size(), 428u);
    (void)files;
    // A named section opens with its rows, everything else collapsed.
    const int select = m.listRows(2, 101);  // "View"
    ASSERT_GE(select, 0);
    EXPECT_EQ(m.item(m.recordAt(select)).label, QStringLiteral("View"));
    EXPECT_EQ(m.item(m.recordAt(select + 1)).name, QStringLiteral("fontFace"));
    EXPECT_EQ(m.rows().size(), 30u + 22);
    // Remembered flags come back.
    const std::vector<bool> flags = m.expandedFlags();
    CSettingsListModel again;
    again.build(&s.global, s.type.get());
    // Flags first, then listRows(0): the rows are made from the flags, so the order matters. Level
    // 0 asks for no level of its own and leaves the flags as set.
    again.setExpandedFlags(flags);
    again.listRows(0);
    EXPECT_EQ(again.rows(), m.rows());
}

// Storing a text does not check it. inRange() tells whether the stored value is acceptable and
// fills in the bounds, rangeMessage() turns these into the message, and clampToRange() moves the
// value to the nearer bound: 101 becomes 100 and 1 becomes 2.
TEST(SettingsList, EditsAndRangeChecks)
{
    Settings s;
    CSettingsListModel m;
    m.build(&s.global, s.type.get());
    const int tab = catalogueIndexOf(SrcType, QStringLiteral("tabWidth"));
    const int color = catalogueIndexOf(SrcType, QStringLiteral("colorViewVertKeisen"));
    const int fill = catalogueIndexOf(SrcGlobal, QStringLiteral("fillColumn"));
    int lo, hi;

    m.storeEditText(tab, QStringLiteral("101"));
    EXPECT_FALSE(m.inRange(tab, lo, hi));
    EXPECT_EQ(CSettingsListModel::rangeMessage(lo, hi), QStringLiteral("2 ～ 100 の範囲の数値を入力してください。"));
    m.clampToRange(tab);
    EXPECT_EQ(m.value(tab).intValue, 100);
    m.storeEditText(tab, QStringLiteral("1"));
    m.clampToRange(tab);
    EXPECT_EQ(m.value(tab).intValue, 2);
    EXPECT_TRUE(m.isChanged(tab));

    // Beyond 32 bits counts as out of range, even without a range of its own.
    struct Case {
        // All rows go through the same record in turn, so a text that fits must also clear the
        // overflow of the one before: "72abc" is accepted as 72 right after a number that was too
        // small.
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 2147483647},
        {"99999999999999999999", false, 2147483647},
        {"-99999999999", false, -2147483647 - 1},
        {"72abc", true, 72},
        {"", true, 0},
    };
    for (const Case &c : cases) {
        m.storeEditText(fill, QLatin1String(c.text));
        // Checked before clamping, which replaces the value that did not fit.
        EXPECT_EQ(m.inRange(fill, lo, hi), c.ok) << c.text;
        m.clampToRange(fill);
        EXPECT_EQ(m.value(fill).intValue, c.value) << c.text;
    }

    m.storeEditText(color, QStringLiteral("#ff0000"));
    // The text has red first, the stored number has red in the low byte, and valueText() turns it
    // round again.
    EXPECT_EQ(uint32_t(m.value(color).intValue), 0x0000FFu);
    EXPECT_EQ(m.valueText(color), QStringLiteral("#ff0000"));
    // The leading # may be left out when typing; the shown text has it.
    m.storeEditText(color, QStringLiteral("12ab34"));
    EXPECT_EQ(m.valueText(color), QStringLiteral("#12ab34"));

    // Spins stay in the range; unranged ones do not stop.
    const int mru = catalogueIndexOf(SrcGlobal, QStringLiteral("nMRUFile"));
    // 10 is the lower bound and 100 the upper one, so neither step may change the value.
    m.value(mru).intValue = 10;
    m.spin(mru, false);
    EXPECT_EQ(m.value(mru).intValue, 10);
    m.value(mru).intValue = 100;
    m.spin(mru, true);
    EXPECT_EQ(m.value(mru).intValue, 100);
    const int font = catalogueIndexOf(SrcType, QStringLiteral("fontSize"));
    // fontSize has no range, so the step from 99 reaches 100.
    m.value(font).intValue = 99;
    m.spin(font, true);
    EXPECT_EQ(m.value(font).intValue, 100);
}

// What a step does depends on the kind: labels and booleans change at once, while a colour or a
// number returns an action that tells the caller to open the picker or the editor.
TEST(SettingsList, StepsThroughValues)
{
    Settings s;
    CSettingsListModel m;
    // The third argument is the list of font faces. Giving two fixed names keeps the label count
    // below independent of the fonts installed.
    m.build(&s.global, s.type.get(), {QStringLiteral("A Mono"), QStringLiteral("B Gothic")});
    const int wrap = catalogueIndexOf(SrcGlobal, QStringLiteral("wrapScan2"));
    m.value(wrap).intValue = 2;
    // The enumeration has three labels, so forward from 2 gives 0, and the step back from 0 gives
    // 2.
    EXPECT_EQ(m.step(wrap, true), EStepAction::Changed);
    EXPECT_EQ(m.value(wrap).intValue, 0);  // wraps around
    EXPECT_EQ(m.step(wrap, false), EStepAction::Changed);
    EXPECT_EQ(m.value(wrap).intValue, 2);
    const int ruler = catalogueIndexOf(SrcGlobal, QStringLiteral("ruler"));
    const bool before = m.value(ruler).boolValue;
    EXPECT_EQ(m.step(ruler, true), EStepAction::Changed);
    EXPECT_NE(bool(m.value(ruler).boolValue), before);
    EXPECT_EQ(m.step(catalogueIndexOf(SrcType, QStringLiteral("colorViewVertKeisen")), true), EStepAction::PickColor);
    EXPECT_EQ(m.step(catalogueIndexOf(SrcType, QStringLiteral("tabWidth")), true), EStepAction::StartEdit);
    // A face the system does not list stays first and selected.
    const int face = catalogueIndexOf(SrcType, QStringLiteral("fontFace"));
    // The default face is not fixed by this test. The checks run only when there is one that
    // differs from "A Mono".
    if (!s.type->strings[TS::fontFace].isEmpty() && s.type->strings[TS::fontFace] != QStringLiteral("A Mono")) {
        EXPECT_EQ(m.valueText(face), s.type->strings[TS::fontFace]);
        // The type's own face comes before the two faces given to build().
        EXPECT_EQ(m.labelsOf(face).size(), 3);
    }
    // Choosing the current label of a boolean is no change.
    CSettingsListModel fresh;
    // A new model, so that no earlier step has marked a row as changed.
    fresh.build(&s.global, s.type.get());
    const int exitQ = catalogueIndexOf(SrcGlobal, QStringLiteral("exitAtQCmd"));
    fresh.chooseLabel(exitQ, fresh.value(exitQ).boolValue ? 1 : 0);
    EXPECT_FALSE(fresh.isChanged(exitQ));
    fresh.chooseLabel(exitQ, fresh.value(exitQ).boolValue ? 0 : 1);
    EXPECT_TRUE(fresh.isChanged(exitQ));
}

// Letters match across case and across half and full width, so "tab" finds "TABキー" and "ｔａｂ幅" but
// neither "幅" nor "tag".
TEST(SettingsList, FindIgnoresCaseAndWidth)
{
    // A small catalogue shows the search rules.
    auto rec = [](uint8_t level, uint8_t source, const char *label) {
        // Only the fields a search needs are filled in; the rest keep their defaults.
        SSettingsItem it;
        it.level = level;
        it.source = source;
        it.kind = source == SrcHeading ? uint8_t(HeadingGlobal) : uint8_t(KindText);
        it.label = QString::fromUtf8(label);
        return it;
    };
    const std::vector<SSettingsItem> cat = {
        rec(0, SrcHeading, "Global Settings"),
        rec(2, SrcGlobal, "TABキー"),
        rec(2, SrcGlobal, "幅"),
        rec(2, SrcGlobal, "ｔａｂ幅"),
        rec(2, SrcGlobal, "tag"),
        SSettingsItem(),
    };
    Settings s;
    CSettingsListModel m(&cat);
    m.build(&s.global, nullptr);
    // The search begins beside the given record, not on it: from 0 it finds 1, from 1 it goes on
    // to 3. This lets a repeated search move along instead of staying on its match.
    EXPECT_EQ(m.findRecord(QStringLiteral("tab"), 0, true), 1);
    EXPECT_EQ(m.findRecord(QStringLiteral("tab"), 1, true), 3);
    EXPECT_EQ(m.findRecord(QStringLiteral("tab"), 3, true), 1);   // wraps to the start
    EXPECT_EQ(m.findRecord(QStringLiteral("tab"), 1, false), 3);  // backwards wraps to the end
    EXPECT_EQ(m.findRecord(QStringLiteral("tab"), 3, false), 1);
    EXPECT_EQ(m.findRecord(QStringLiteral("xyz"), 0, true), -1);
    // An empty text finds nothing, though every label contains it.
    EXPECT_EQ(m.findRecord(QString(), 0, true), -1);
}

// The flag of applyValues() decides what is written: true writes only the rows edited in the list,
// false writes every row. A null pointer leaves out that part.
TEST(SettingsList, ApplyWritesAllOrOnlyChangedRows)
{
    Settings s;
    s.type->ints[TI::tabWidth] = 4;
    s.type->ints[TI::lineSpace] = 1;
    s.global.bools[GB::ruler] = 1;
    CSettingsListModel m;
    m.build(&s.global, s.type.get());
    const int tab = catalogueIndexOf(SrcType, QStringLiteral("tabWidth"));
    m.storeEditText(tab, QStringLiteral("8"));
    // Another type gets only the changed row.
    CTypeSettings other(QStringLiteral("TEXT"), &s.global);
    other.setBuiltinDefaults();
    // Differs from the 1 in the list on purpose: if an unedited row were written, this 7 would be
    // lost.
    other.ints[TI::lineSpace] = 7;
    other.ints[TI::tabWidth] = 3;
    CTypeSettings expected(QStringLiteral("TEXT"), &s.global);
    // Built the same way as other, apart from the edited 8, so equal texts show that no other
    // written setting was touched.
    expected.setBuiltinDefaults();
    expected.ints[TI::lineSpace] = 7;
    expected.ints[TI::tabWidth] = 8;
    m.applyValues(nullptr, &other, true);
    QString a, b;
    other.toText(a);
    expected.toText(b);
    EXPECT_EQ(a, b);
    // All values: the edited type takes the whole list, unchanged values too.
    s.type->ints[TI::lineSpace] = 5;
    // Changed after build(), so the settings and the list now disagree. Writing all rows must
    // bring back the list's values: lineSpace from 5 to 1 and ruler from 0 to 1.
    s.global.bools[GB::ruler] = 0;
    m.applyValues(&s.global, s.type.get(), false);
    EXPECT_EQ(s.type->ints[TI::tabWidth], 8);
    EXPECT_EQ(s.type->ints[TI::lineSpace], 1);
    EXPECT_EQ(s.global.bools[GB::ruler], 1);
}
