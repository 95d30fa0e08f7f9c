// The colour settings sheet: rule texts made from a page's fields and read
// back, colour texts, what OK carries to other types; the sheet driven
// through its widgets (live preview, Cancel, OK, rule lists, pages never
// opened, "編集(&V)").

#include "settings/colornames.h"
#include "settings/colorrules.h"
#include "settings/colorsheet.h"
#include "settings/typesettings.h"
#include "settings/ui/colorsheetdlg.h"
#include "store_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Creates the application object once per process and never deletes it. The arguments are static
// because QApplication keeps references to argc and argv for its whole lifetime, so locals would
// dangle after the return.
void app()
{
    static int argc = 1;
    static char arg0[] = "settings_test_colorsheet";
    static char *argv[] = {arg0, nullptr};
    // The fixture calls this before each of its tests, and Qt allows one application object at a
    // time, so a later call must find the first one and do nothing.
    if (!qApp)
        new QApplication(argc, argv);
}

// Sets just the colour, text and contexts. The column, the flags and the end text keep the
// defaults of SColorRuleFields, and the cases below set them where they matter.
SColorRuleFields rule(uint32_t color, const QString &text, uint8_t contexts = 0)
{
    SColorRuleFields f;
    f.color = color;
    f.text = text;
    f.contexts = contexts;
    return f;
}

// Every file under a folder with its bytes.
std::map<QString, QByteArray> filesUnder(const QString &dir)
{
    std::map<QString, QByteArray> out;
    // Hidden files and subfolders are included, so that two snapshots compared with each other
    // also differ by a stray file the program left there.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A file that cannot be opened gets no entry in the map, so a comparison of two snapshots
        // says nothing about it.
        if (f.open(QIODevice::ReadOnly))
            out[path] = f.readAll();
    }
    return out;
}

}  // namespace

// Colours are stored as 0x00BBGGRR while the text is written red first: 0x123456 has blue 12,
// green 34 and red 56, which gives "#563412". A name from the table is preferred to the hex form,
// and a system colour without a name is written as its raw value.
TEST(ColorRuleText, ColourTexts)
{
    struct Case {
        uint32_t value;
        const char *text;
    } cases[] = {
        {0x0000FF, "red"},           // a name of the table (its first one)
        {0x01000008, "sysColor8"},   // a system colour the table names
        {0x01000020, "0x01000020"},  // one it does not
        {0x123456, "#563412"},       // red, green, blue of 0x00BBGGRR
        {0x000001, "#010000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ruleColorText(c.value).toStdString(), c.text) << std::hex << c.value;
    // A name's value read back gives the same name.
    uint32_t v = 0;
    ASSERT_TRUE(colorFromName(QStringLiteral("red"), v));
    EXPECT_EQ(v, 0x0000FFu);
}

// Each case makes a text from the fields, compares it letter by letter, reads it back into fields
// and then gives it to the type's own rule class. Contexts have their own expected value because
// they do not survive the trip unchanged: none at all reads back as CTX_NORMAL, and letters a page
// does not offer are dropped.
TEST(ColorRuleText, FromFieldsAndBackThroughTheRuleParser)
{
    struct Case {
        int page;
        SColorRuleFields fields;
        const char *text;
        uint8_t contextsBack;  // the contexts read back
    };
    // Shows the order of the letters. Column 12 comes first, then i, r and b for ignore case,
    // regex and bold, then n, s, ? and % for the four contexts, which gives "12irbns?%".
    SColorRuleFields lineAll = rule(0x0000FF, QStringLiteral("//"), CTX_NORMAL | CTX_SCRIPT | CTX_PHP | CTX_ASP);
    lineAll.column = 12;
    lineAll.ignoreCase = lineAll.regex = lineAll.bold = true;
    SColorRuleFields block = rule(0x123456, QStringLiteral("/*"), CTX_NORMAL);
    block.endText = QStringLiteral("*/");
    // The begin text holds both characters that need escaping. The comma becomes "\," and the
    // backslash is doubled, so ",a\" is written "\,a\\". The end text is the last field and takes
    // the rest of the line, so the comma in "b,c" stays as it is.
    SColorRuleFields blockComma = rule(0x0000FF, QStringLiteral(",a\\"), CTX_SCRIPT);
    blockComma.endText = QStringLiteral("b,c");
    blockComma.ignoreCase = true;
    // A highlight rule that is not a regular expression starts its letters with f, even with
    // nothing else set. A regular expression starts with r instead, as the next rule shows.
    SColorRuleFields keywords = rule(0x0000FF, QStringLiteral("keyword/cpp.kwd"), CTX_NORMAL | CTX_QUOTE);
    keywords.bold = true;
    SColorRuleFields regex = rule(0x01000020, QStringLiteral("\\bTODO\\b"), 0xFF);
    regex.regex = regex.ignoreCase = true;
    // The quote, tag and comment letters are not offered on the comment pages.
    SColorRuleFields lineExtra = rule(0x0000FF, QStringLiteral("#"), CTX_QUOTE | CTX_TAG | CTX_SCRIPT);
    const Case cases[] = {
        // Column 0 and no checks: no letters; read back as ordinary text.
        {ColorPageLineComment, rule(0x0000FF, QStringLiteral("//")), "red,0,//", CTX_NORMAL},
        {ColorPageLineComment, lineAll, "red,12irbns?%,//", CTX_NORMAL | CTX_SCRIPT | CTX_PHP | CTX_ASP},
        {ColorPageLineComment, lineExtra, "red,0s,#", CTX_SCRIPT},
        {ColorPageBlockComment, block, "#563412,n,/*,*/", CTX_NORMAL},
        {ColorPageBlockComment, blockComma, "red,is,\\,a\\\\,b,c", CTX_SCRIPT},
        {ColorPageHighlight, keywords, "red,fbnq,keyword/cpp.kwd", CTX_NORMAL | CTX_QUOTE},
        {ColorPageHighlight, regex, "0x01000020,rinqts?%lc,\\bTODO\\b", 0xFF},
        {ColorPageHighlight, rule(0x0000FF, QStringLiteral("x")), "red,f,x", CTX_NORMAL},
    };
    for (const Case &c : cases) {
        const QString text = ruleTextFromFields(c.page, c.fields);
        EXPECT_EQ(text.toStdString(), c.text);
        const SColorRuleFields back = fieldsFromRuleText(c.page, text);
        EXPECT_EQ(back.color, c.fields.color) << c.text;
        EXPECT_EQ(back.text, c.fields.text) << c.text;
        EXPECT_EQ(back.endText, c.fields.endText) << c.text;
        EXPECT_EQ(back.column, c.fields.column) << c.text;
        EXPECT_EQ(back.ignoreCase, c.fields.ignoreCase) << c.text;
        EXPECT_EQ(back.bold, c.fields.bold) << c.text;
        if (c.page != ColorPageBlockComment) {
            EXPECT_EQ(back.regex, c.fields.regex) << c.text;
        }
        EXPECT_EQ(back.contexts, c.contextsBack) << c.text;
        // The type's own rule classes read the same rule.
        auto item = makeStgItem(ruleKindOfPage(c.page), text);
        // The item is dereferenced next, so a null one has to end the test here.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->color, c.fields.color) << c.text;
    }
    // The block comment rule with escapes keeps its texts in the type's parser.
    CStgBlockComment b;
    // The sheet and the type's parser must agree on the escapes. If one side changed alone, a
    // begin text with a comma would be split at the wrong place.
    b.parse(ruleTextFromFields(ColorPageBlockComment, blockComma));
    EXPECT_EQ(b.beginText, QStringLiteral(",a\\"));
    EXPECT_EQ(b.endText, QStringLiteral("b,c"));
}

// The result holds a value for every colour button, but r.changes records which settings the user
// really touched, and the other types receive just those. Rule lists stay with the edited type.
// The other type is given values of its own beforehand, so that an unwanted copy would show.
TEST(ColorChanges, OnlyPickedColoursAndClickedTogglesGoToOtherTypes)
{
    StoreFixture store;
    CGlobalSettings global;
    CTypeSettings edited(QStringLiteral("CPP"), &global), other(QStringLiteral("TEXT"), &global);
    edited.setBuiltinDefaults();
    other.setBuiltinDefaults();
    other.ints[TI::colorChar] = 0x111111;
    other.ints[TI::colorTab] = 0x222222;
    other.bools[TB::viewTab] = 0;
    other.bools[TB::viewRet] = 1;
    other.setItemList(1, {QStringLiteral("red,0,#")});
    SColorSheetResult r;
    for (int i = 0; i < kColorButtonCount; ++i)
        r.colors[size_t(i)] = uint32_t(edited.ints[colorButtonTable[i].setting]);
    // Colours are addressed by their row in colorButtonTable, changes by the setting itself. Row 2
    // has to be the row of colorBG for these two lines to mean the same colour.
    r.colors[2] = 0x00FF00;  // background, picked
    r.changes.colorPicked(TI::colorBG);
    r.toggles[1] = true;  // tab, clicked
    r.changes.toggleClicked(TB::viewTab);
    r.toggles[0] = false;  // newline: changed without a click is not carried
    // The rule texts count from 0 and the item lists of a type from 1, so entry 0 here ends up in
    // list 1.
    r.ruleTexts[0] = QStringList{QStringLiteral("blue,0,//")};
    r.scope = ColorScopeAllTypes;
    // The edited type is itself among the types passed in, yet one entry comes back for the two.
    const auto changed = applyColorSheetResult(edited, r, {&edited, &other}, false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(edited.ints[TI::colorBG], 0x00FF00);
    EXPECT_EQ(edited.itemTexts(1), QStringList{QStringLiteral("blue,0,//")});
    EXPECT_EQ(other.ints[TI::colorBG], 0x00FF00);
    EXPECT_EQ(other.bools[TB::viewTab], 1);
    EXPECT_EQ(other.ints[TI::colorChar], 0x111111);
    EXPECT_EQ(other.ints[TI::colorTab], 0x222222);
    EXPECT_EQ(other.bools[TB::viewRet], 1);
    EXPECT_EQ(other.itemTexts(1), QStringList{QStringLiteral("red,0,#")});
    // The edited type only: nothing else changes.
    other.ints[TI::colorBG] = 5;
    // The first call left 0x00FF00 in the other type's background, so the same value copied again
    // would go unnoticed. The 5 set just before makes such a copy visible.
    r.scope = ColorScopeType;
    EXPECT_TRUE(applyColorSheetResult(edited, r, {&other}, false).empty());
    EXPECT_EQ(other.ints[TI::colorBG], 5);
}

// A relative keyword file is resolved against the store folder, so the fixture has to exist before
// the calls. An absolute path passes unchanged. The path stays one list element, which is why the
// blank in the name needs no quotes.
TEST(ColorChanges, KeywordEditorArguments)
{
    StoreFixture store;
    EXPECT_TRUE(keywordEditArguments(QString()).isEmpty());
    const QStringList args = keywordEditArguments(QStringLiteral("keyword/a b.kwd"));
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("-mi"));
    EXPECT_EQ(args[1], QStringLiteral("-notray"));
    EXPECT_EQ(args[2], QDir(store.dir.path()).absoluteFilePath(QStringLiteral("keyword/a b.kwd")));
    EXPECT_EQ(keywordEditArguments(QStringLiteral("/x/y.kwd"))[2], QStringLiteral("/x/y.kwd"));
    EXPECT_EQ(colorPageHelpTopic(3), QStringLiteral("_RESOURCE/color.html#syntaxHighlight"));
}

// ---------------------------------------------------------------- the sheet

namespace {

// Opens a sheet on a saved type with one line comment rule and one block comment rule. Members are
// destroyed in reverse order, so the declaration order matters: the sheet works on the type, and
// the type was given a pointer to the global settings.
struct Sheet : ::testing::Test {
    StoreFixture store;
    CGlobalSettings global;
    std::unique_ptr<CTypeSettings> type;
    std::unique_ptr<CColorPropertySheet> sheet;
    // Counts the calls of the sheet's reapply callback, which open() installs.
    int reapplied = 0;
    // The colour the next pick delivers. A test changes it before clicking a colour button.
    uint32_t nextColor = 0x00FF00;
    QList<int> pickModes;

    // The application must exist before the first widget. The type is saved before the sheet
    // opens, so the files hold a known state that Cancel can be measured against.
    void SetUp() override
    {
        app();
        global.resetToDefaults();
        type = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &global);
        type->setBuiltinDefaults();
        type->setItemList(1, {QStringLiteral("red,0,//")});
        type->setItemList(2, {QStringLiteral("red,n,/*,*/")});
        type->save();
        // The last page outlives a sheet and so also a test. Without the reset, a test that ended
        // on another page would make the next one open there and create that page.
        CColorPropertySheet::lastPage() = 0;
        // Takes the place of the colour dialog, which would otherwise wait for a user. It records
        // the mode asked for and answers with nextColor.
        setColorPickHook([this](QWidget *, int mode, uint32_t &c) {
            pickModes.append(mode);
            c = nextColor;
            return true;
        });
        open();
    }
    // The hooks are cleared because they hold references to this fixture or to locals of the test
    // body, and both are gone before the next test runs.
    void TearDown() override
    {
        sheet.reset();
        setColorPickHook(nullptr);
        setStartProgramHook(nullptr);
    }
    void open()
    {
        // The new sheet is built before the assignment destroys the old one, so both exist for a
        // moment. The callback is set after construction, so nothing done in the constructor is
        // counted.
        sheet = std::make_unique<CColorPropertySheet>(*type);
        sheet->reapply = [this] { ++reapplied; };
    }
    // Showing a tab is what creates its page; rulePage() gives null for one never shown. A test
    // that must not create a page asks the sheet directly instead.
    CColorRulePage *page(int n)
    {
        sheet->tabs()->setCurrentIndex(n);
        return sheet->rulePage(n);
    }
};

}  // namespace

// The preview writes straight into the type's settings, so Cancel has to put back the colour and
// the rule list it changed, and nothing may have reached the disk meanwhile.
TEST_F(Sheet, BackgroundPickedShowsAtOnceCancelRestoresAndKeepsFilesIdentical)
{
    const auto before = filesUnder(store.dir.path());
    const int32_t bg = type->ints[TI::colorBG];
    // With equal colours the pick would change nothing and the checks below would pass without
    // proving it.
    ASSERT_NE(uint32_t(bg), nextColor);
    sheet->page1()->buttonFor(TI::colorBG)->click();
    EXPECT_EQ(uint32_t(type->ints[TI::colorBG]), nextColor);  // live preview
    EXPECT_GT(reapplied, 0);
    // Rule edits preview as well.
    CColorRulePage *p = page(ColorPageLineComment);
    p->textEdit()->setText(QStringLiteral("#"));
    p->doAdd();
    EXPECT_EQ(type->itemTexts(1).size(), 2);
    sheet->page1()->toggleFor(TB::viewTab)->click();
    sheet->reject();
    EXPECT_EQ(type->ints[TI::colorBG], bg);
    EXPECT_EQ(type->itemTexts(1), QStringList{QStringLiteral("red,0,//")});
    // The maps hold names and bytes, so a file added, removed or rewritten fails here.
    EXPECT_EQ(filesUnder(store.dir.path()), before);
}

// Follows the whole way of an OK: accept the sheet, apply its result to the type, save, then load
// a second object from the store. Reading through a fresh object shows that the values came from
// the files and not from memory.
TEST_F(Sheet, OkKeepsThePickedBackgroundForAFreshReading)
{
    sheet->page1()->dialogRadio()->setChecked(true);
    sheet->page1()->buttonFor(TI::colorBG)->click();
    EXPECT_EQ(pickModes, QList<int>{1});
    sheet->page1()->toggleFor(TB::viewTab)->click();
    // The state is read after the click rather than assumed, so the test does not depend on the
    // default of this toggle.
    const bool tab = sheet->page1()->toggleFor(TB::viewTab)->isChecked();
    sheet->accept();
    // What the opening routine does after OK.
    applyColorSheetResult(*type, sheet->result(), {}, true);
    type->save();
    CTypeSettings fresh(QStringLiteral("CPP"), &global);
    fresh.load();
    EXPECT_EQ(uint32_t(fresh.ints[TI::colorBG]), nextColor);
    EXPECT_EQ(fresh.bools[TB::viewTab] != 0, tab);
    EXPECT_EQ(fresh.itemTexts(1), QStringList{QStringLiteral("red,0,//")});
}

// The rule texts of the result are optional per page. A page that was never shown has none, which
// is different from an empty list and tells the caller to leave the type's rules alone.
TEST_F(Sheet, PagesNeverOpenedLeaveTheirListsAlone)
{
    page(ColorPageHighlight)->textEdit()->setText(QStringLiteral("keyword/x.kwd"));
    page(ColorPageHighlight)->doAdd();
    EXPECT_EQ(sheet->rulePage(ColorPageLineComment), nullptr);
    EXPECT_EQ(sheet->rulePage(ColorPageBlockComment), nullptr);
    sheet->accept();
    EXPECT_EQ(CColorPropertySheet::lastPage(), int(ColorPageHighlight));
    const SColorSheetResult r = sheet->result();
    EXPECT_FALSE(r.ruleTexts[0]);
    EXPECT_FALSE(r.ruleTexts[1]);
    ASSERT_TRUE(r.ruleTexts[2]);
    // An untouched page adds in black with the normal context checked, hence "fn". The new row
    // comes after any built-in ones, so the last is compared.
    EXPECT_EQ(r.ruleTexts[2]->last(), QStringLiteral("black,fn,keyword/x.kwd"));
    // The next sheet opens on the page last shown.
    open();
    EXPECT_EQ(sheet->activePage(), int(ColorPageHighlight));
    EXPECT_NE(sheet->rulePage(ColorPageHighlight), nullptr);
}

// The steps build on each other, and the row numbers follow from the ones before: the list starts
// with "red,0,//" alone, the add makes it row 1, and the move later swaps the two.
TEST_F(Sheet, RuleListButtonsAndLiveEditing)
{
    CColorRulePage *p = page(ColorPageLineComment);
    // Nothing selected: the row buttons are off.
    EXPECT_FALSE(p->button(CColorRulePage::Delete)->isEnabled());
    EXPECT_FALSE(p->button(CColorRulePage::Up)->isEnabled());
    // Unchecking every context check writes no context letter.
    p->contextCheck(CTX_NORMAL)->setChecked(false);
    p->textEdit()->setText(QStringLiteral("'"));
    p->doAdd();
    EXPECT_EQ(p->ruleList()->item(1)->text(), QStringLiteral("black,0,'"));
    EXPECT_TRUE(p->button(CColorRulePage::Delete)->isEnabled());
    // Edit↑ on the first row: the fields take it, and every field change
    // rewrites that row and the type's list.
    p->ruleList()->setCurrentRow(0);
    p->doEdit();
    EXPECT_EQ(p->textEdit()->text(), QStringLiteral("//"));
    // A rule without context letters is shown as the normal context. The first change then writes
    // that out, so typing one "/" turns "red,0,//" into "red,0n,///".
    EXPECT_TRUE(p->contextCheck(CTX_NORMAL)->isChecked());
    QTest::keyClicks(p->textEdit(), QStringLiteral("/"));
    EXPECT_EQ(p->ruleList()->item(0)->text(), QStringLiteral("red,0n,///"));
    nextColor = 0x01000020;
    p->colorButton()->click();
    EXPECT_EQ(p->ruleList()->item(0)->text(), QStringLiteral("0x01000020,0n,///"));
    p->ignoreCaseCheck()->click();
    EXPECT_EQ(type->itemTexts(1).first(), QStringLiteral("0x01000020,0in,///"));
    // Down keeps the row selected; selecting another row ends the editing.
    p->doMove(1);
    EXPECT_EQ(p->ruleList()->currentRow(), 1);
    EXPECT_EQ(type->itemTexts(1).last(), QStringLiteral("0x01000020,0in,///"));
    p->ruleList()->setCurrentRow(0);
    // The field still accepts typing, but as editing has ended the "x" must not reach the row now
    // selected.
    QTest::keyClicks(p->textEdit(), QStringLiteral("x"));
    EXPECT_EQ(p->ruleList()->item(0)->text(), QStringLiteral("black,0,'"));
    p->doDelete();
    EXPECT_EQ(type->itemTexts(1).size(), 1);
    // On the highlight page typing an expression switches to it.
    CColorRulePage *h = page(ColorPageHighlight);
    QTest::keyClicks(h->secondEdit(), QStringLiteral("a+"));
    EXPECT_TRUE(h->regexRadio()->isChecked());
    h->doAdd();
    EXPECT_EQ(h->ruleList()->item(h->ruleList()->count() - 1)->text(), QStringLiteral("black,rn,a+"));
}

// The sheet keeps one embedded state for its pages, so both pages are created first and a click on
// one must show on the other. The second half catches the program start in a hook instead of
// launching the editor.
TEST_F(Sheet, EmbeddedCheckIsSharedAndEditorStartsWithAnArgumentList)
{
    CColorRulePage *a = page(ColorPageLineComment);
    CColorRulePage *b = page(ColorPageHighlight);
    const bool was = sheet->embedded();
    a->embeddedCheck()->click();
    EXPECT_EQ(b->embeddedCheck()->isChecked(), !was);
    EXPECT_EQ(sheet->result().embededTag, !was);

    QString program;
    QStringList args;
    // The lambda refers to locals of this test, which is fine as long as it is called before the
    // body returns.
    setStartProgramHook([&](const QString &p, const QStringList &a2) {
        program = p;
        args = a2;
        return true;
    });
    b->doEditor();  // empty field: nothing starts
    EXPECT_TRUE(program.isEmpty());
    // Quotes and a blank in the name would break a command line put together as one string. As an
    // element of a list the name arrives unchanged.
    b->textEdit()->setText(QStringLiteral("keyword/c \"q\".kwd"));
    b->editorButton()->click();
    // The keyword editor is this same executable started again with other arguments.
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(args, (QStringList{"-mi", "-notray", QDir(store.dir.path()).absoluteFilePath("keyword/c \"q\".kwd")}));
}
