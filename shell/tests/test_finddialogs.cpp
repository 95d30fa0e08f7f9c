// The find and replace dialogs over real text views: replace all in the
// file, a selection and every open document, the three ways of building the
// replacement, the dialogs' buttons, and what they leave in the settings.
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "search/programpattern.h"
#include "search/ui/finddlg.h"
#include "settings/globalsettings.h"
#include "edit/ui/finddialogs.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "frame/ui/zstatusbar.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

CZnApp *app()
{
    return testApp("shell_test_finddialogs", 900, 600);
}
CDocManager &mgr()
{
    return *CDocManager::instance();
}
CGlobalSettings *gs()
{
    return app()->getGlobalSettings();
}
QString statusText()
{
    // Reads the text as shown in the message pane, so the checks cover what the user gets to see.
    return app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message);
}

// Lines count from 1 and columns from 0, so (1, 0) is the start of the text. It is read from the
// engine, unaffected by any wrapping in the view.
QString textOf(CZnView *v)
{
    QString out;
    v->lineMgr()->getEngine()->getText(STextPos(1, 0), v->lineMgr()->getEngine()->endPosition(), out);
    return out;
}

CZnView *newView(const QString &text)
{
    CZnDoc *doc = mgr().newDocument();
    CZnView *v = mgr().firstTextView(doc);
    EXPECT_TRUE(v);
    SLayoutPos at(1, 0);
    v->lineMgr()->insertText(at, text);
    // The caret is put back to the start, since searches and selections in the tests count on a
    // known position.
    v->viewCore().setCursorPos(SLayoutPos(1, 0));
    return v;
}

// Runs the body against the dialog that the action opens (modally).
class FindDialogs : public ::testing::Test {
protected:
    // The dialogs write their options back to the global settings, so whatever changes matching is
    // reset before each test. Without this, a result could depend on the order of the tests.
    void SetUp() override
    {
        app();
        gs()->bools[GB::ignorecase] = false;
        gs()->bools[GB::iclower] = false;
        gs()->bools[GB::findRegexp] = false;
        gs()->bools[GB::wordSearch] = false;
        gs()->bools[GB::ingZenHan] = false;
        gs()->bools[GB::matchYoCenter] = false;
        gs()->setEnum(GE::wrapScan2, 0);
    }
    void TearDown() override { mgr().closeAll(false); }
};

// One replace all run on a fresh document. The mode picks how the replacement is built: 0 takes it
// as typed, 1 expands it as a template; mode 2, an expression, has its own test. count is the
// number of replacements expected.
struct SReplaceCase {
    const char *name;
    const char16_t *text;
    STextPos selFrom, selTo;  // line 0: no selection (the whole file)
    const char16_t *pattern;
    bool regex;
    int mode;
    const char16_t *replacement;
    const char16_t *expected;
    int count;
};

// The dialog object is never shown here; its fields alone drive replaceAllFromDialog().
TEST_F(FindDialogs, ReplaceAllInTheFileAndInASelection)
{
    const SReplaceCase cases[] = {
        {"caret in a selection: once per line",
         u"a\nb\nc\nd\n",
         {2, 0},
         {4, 0},
         u"^",
         true,
         0,
         u"> ",
         u"a\n> b\n> c\nd\n",
         2},
        {"caret from the middle of a line", u"ab\ncd\nef\n", {1, 1}, {3, 1}, u"^", true, 0, u"#", u"ab\n#cd\n#ef\n", 2},
        {"empty matches end, each place once", u"abc\n", {0, 0}, {0, 0}, u"x*", true, 0, u"-", u"-a-b-c\n", 3},
        {"empty matches in a selection",
         u"ab\ncd\nef\n",
         {1, 0},
         {2, 2},
         u"x*",
         true,
         0,
         u"-",
         u"-a-b-\n-c-d-\nef\n",
         6},
        {"whole lines leave the next alone", u"a1\na2\na3\n", {1, 0}, {3, 0}, u"a", false, 0, u"b", u"b1\nb2\na3\n", 2},
        {"mode 0 takes & and \\1 as typed", u"abc\n", {0, 0}, {0, 0}, u"(b)", true, 0, u"[&\\1]", u"a[&\\1]c\n", 1},
        {"mode 1 expands the template",
         u"abc abc\n",
         {0, 0},
         {0, 0},
         u"(b)",
         true,
         1,
         u"<\\1&\\U&>",
         u"a<bbB>c a<bbB>c\n",
         2},
        {"replacement holding the pattern", u"aa\n", {1, 0}, {1, 2}, u"a", false, 0, u"aa", u"aaaa\n", 2},
        {"end follows growing lines", u"x\nx\nx\n", {1, 0}, {2, 1}, u"x", false, 0, u"y\nz", u"y\nz\ny\nz\nx\n", 2},
        {"nothing found", u"abc\n", {0, 0}, {0, 0}, u"q", false, 0, u"z", u"abc\n", 0},
    };
    for (const SReplaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        CZnView *v = newView(QString::fromUtf16(c.text));
        CReplaceDlg dlg;
        dlg.pattern = QString::fromUtf16(c.pattern);
        dlg.replacement = QString::fromUtf16(c.replacement);
        dlg.regex = c.regex;
        dlg.replaceMode = c.mode;
        dlg.range = c.selFrom.line ? 1 : 0;
        if (c.selFrom.line)
            v->selectLogicalRange(c.selFrom, c.selTo);
        CZnView *target = v;
        EXPECT_EQ(replaceAllFromDialog(dlg, target), c.count);
        EXPECT_EQ(textOf(v), QString::fromUtf16(c.expected));
        // The count is reported for zero replacements too.
        EXPECT_EQ(statusText(), QStringLiteral("%1 個所を置換しました。").arg(c.count));
        EXPECT_EQ(v->lineMgr()->getEngine()->marks()[MarkInternal].line, 0);
        EXPECT_EQ(gs()->getEnum(GE::wrapScan2), 0);
        // one undo step brings the text back
        if (c.count) {
            v->viewCore().undo();
            EXPECT_EQ(textOf(v), QString::fromUtf16(c.text));
        }
        mgr().closeAll(false);
    }
}

TEST_F(FindDialogs, ReplaceAllKeepsTheWrapRuleAndRefusesExpressionsWithoutTheScriptLayer)
{
    CZnView *v = newView("abc\n");
    // A value other than the one from SetUp, so the checks below notice if the run changes the
    // rule and fails to put it back, also when it ends early.
    gs()->setEnum(GE::wrapScan2, 1);
    CReplaceDlg dlg;
    // The group is never closed, so the expression is invalid. The run must end with 0 and an
    // untouched text.
    dlg.pattern = "(b";
    dlg.regex = true;
    dlg.replacement = "x";
    CZnView *target = v;
    EXPECT_EQ(replaceAllFromDialog(dlg, target), 0);
    EXPECT_EQ(textOf(v), "abc\n");
    EXPECT_EQ(gs()->getEnum(GE::wrapScan2), 1);

    dlg.pattern = "b";
    dlg.regex = false;
    // Mode 2 needs an evaluator, and none is set yet. The run is refused with a message of its own
    // instead of the usual count.
    dlg.replaceMode = 2;
    dlg.replacement = "1+1";
    EXPECT_EQ(replaceAllFromDialog(dlg, target), 0);
    EXPECT_EQ(textOf(v), "abc\n");
    EXPECT_EQ(statusText(), QStringLiteral("置換文字列の式評価は使用できません。"));
    EXPECT_EQ(gs()->getEnum(GE::wrapScan2), 1);
    // the histories took both texts
    EXPECT_EQ(app()->findHistory.getAt(0), "b");
    // The texts enter the histories even though the run was refused.
    EXPECT_EQ(app()->viEngine()->replaceHistory.getAt(0), "1+1");

    // with the script layer's evaluator each match gets the expression's value
    CViEngine::expressionEvaluator = [](const CSearchPattern &pattern, QString &out, const QString &expression) {
        // Gives the expression, an equals sign and the whole match. With the expression "e" and
        // the match "b" that is "e=b", which turns abc into ae=bc.
        out = expression + QLatin1Char('=') + pattern.groupText(0);
        return true;
    };
    dlg.pattern = "(b)";
    dlg.regex = true;
    dlg.replacement = "e";
    EXPECT_EQ(replaceAllFromDialog(dlg, target), 1);
    EXPECT_EQ(textOf(v), "ae=bc\n");
    // The evaluator is static and would stay set for later tests.
    CViEngine::expressionEvaluator = nullptr;
}

TEST_F(FindDialogs, ReplaceAllInEveryOpenDocumentSkipsOutput)
{
    CZnView *first = newView("one cat\n");
    CZnView *second = newView("two cat cat\n");
    // The output view holds a match as well, so the total below shows whether it was skipped: one
    // in the first document and two in the second make 3.
    app()->appendOutput("cat in the output\n", true, false);
    CReplaceDlg dlg;
    dlg.pattern = "cat";
    dlg.replacement = "dog";
    // Range 2 stands for all open documents; the view passed along is the one that must be active
    // again afterwards.
    dlg.range = 2;
    CZnView *target = first;
    EXPECT_EQ(replaceAllFromDialog(dlg, target), 3);
    EXPECT_EQ(textOf(first), "one dog\n");
    EXPECT_EQ(textOf(second), "two dog dog\n");
    auto *out = qobject_cast<CZnView *>(app()->outputView.data());
    ASSERT_TRUE(out);
    EXPECT_TRUE(textOf(out).contains("cat in the output"));
    EXPECT_TRUE(dynamic_cast<CZnDoc *>(second->document())->isModified());
    // the dialog's view is active again
    EXPECT_TRUE(app()->mainFrame()->getActiveView()->isAncestorOf(first));

    // only the file: the other document stays
    dlg.pattern = "dog";
    dlg.replacement = "cow";
    dlg.range = 0;
    // Only the single "dog" in the first document counts now, although the second still holds two.
    EXPECT_EQ(replaceAllFromDialog(dlg, target), 1);
    EXPECT_EQ(textOf(second), "two dog dog\n");
}

TEST_F(FindDialogs, FindDialogFindsHighlightsAndStoresItsOptions)
{
    CZnView *v = newView("foo bar\nbar foo\n");
    // "次を検索" selects the next match and keeps the dialog open
    withDialog<CFindDlg>([v] { runFindDialog(v); },
                         [v](CFindDlg &d) {
                             d.patternBox()->setEditText("bar");
                             d.button(1003)->click();
                             EXPECT_TRUE(d.isVisible());
                             STextPos a, b;
                             EXPECT_TRUE(v->selectionRange(a, b));
                             EXPECT_EQ(a, STextPos(1, 4));
                             EXPECT_EQ(b, STextPos(1, 7));
                             d.button(1003)->click();
                             EXPECT_TRUE(v->selectionRange(a, b));
                             EXPECT_EQ(a, STextPos(2, 0));
                         });
    EXPECT_EQ(app()->findHistory.getAt(0), "bar");
    // Searching for the next match does not switch on the highlighting of all matches.
    EXPECT_FALSE(app()->highlightAllMatches);

    // "ﾏｯﾁ強調" sets the pattern and the highlight and leaves the caret
    v->viewCore().cancelSelection();
    // The caret is put inside a word, away from the start of any match, so a move by the highlight
    // button would be noticed.
    v->viewCore().setCursorPos(SLayoutPos(1, 1));
    withDialog<CFindDlg>([v] { runFindDialog(v); },
                         [](CFindDlg &d) {
                             d.patternBox()->setEditText("foo");
                             // Button numbers belong to their dialog: 1005 highlights and closes
                             // here, while in the replace dialog it replaces one match.
                             d.button(1005)->click();
                             EXPECT_FALSE(d.isVisible());
                         });
    EXPECT_EQ(v->viewCore().getCursorPos(), SLayoutPos(1, 1));
    EXPECT_TRUE(app()->highlightAllMatches);
    EXPECT_EQ(programSearchPattern().patternText(), "foo");
    EXPECT_EQ(app()->lastSearchText, "foo");

    // the options go back to the settings when the dialog closes; an empty
    // pattern does nothing
    withDialog<CFindDlg>([v] { runFindDialog(v); },
                         [](CFindDlg &d) {
                             d.patternBox()->setEditText("");
                             d.button(1004)->click();
                             EXPECT_TRUE(d.isVisible());
                             // These two buttons are looked up by caption. The wrap rule must
                             // change while the dialog is still open, whereas the centring option
                             // is checked only once it has closed.
                             for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
                                 if (b->text() == QStringLiteral("終了(&Q)")
                                     || b->text() == QStringLiteral("検索マッチ位置を中央に(&C)"))
                                     b->click();
                             EXPECT_EQ(gs()->getEnum(GE::wrapScan2), 2);  // stored at once
                         });
    EXPECT_TRUE(gs()->bools[GB::matchYoCenter]);
    EXPECT_EQ(gs()->getEnum(GE::wrapScan2), 2);
    gs()->bools[GB::matchYoCenter] = false;
}

TEST_F(FindDialogs, ReplaceDialogReplacesOneAtATimeAndPresetsFromTheSelection)
{
    CZnView *v = newView("a1 a2 a3\nx\n");
    // The single selected letter is picked up as the pattern when the dialog opens, and it is also
    // the first match to be replaced.
    v->selectLogicalRange(STextPos(1, 0), STextPos(1, 1));
    withDialog<CReplaceDlg>([v] { runReplaceDialog(v); },
                            [v](CReplaceDlg &d) {
                                EXPECT_EQ(d.patternBox()->currentText(), "a");
                                d.replacementBox()->setEditText("b");
                                // Each click replaces the selected match and selects the next one.
                                // After the second click the selection is on the a of a3, at
                                // column 6.
                                d.button(1005)->click();
                                EXPECT_EQ(textOf(v), "b1 a2 a3\nx\n");
                                d.button(1005)->click();
                                EXPECT_EQ(textOf(v), "b1 b2 a3\nx\n");
                                STextPos a, b;
                                EXPECT_TRUE(v->selectionRange(a, b));
                                EXPECT_EQ(a, STextPos(1, 6));
                                // Each single replacement is its own undo step, so this takes back
                                // only the second one.
                                d.button(1015)->click();  // undo
                                EXPECT_EQ(textOf(v), "b1 a2 a3\nx\n");
                                d.button(1016)->click();  // redo
                                EXPECT_EQ(textOf(v), "b1 b2 a3\nx\n");
                                // a selection over lines presets the range
                            });
    EXPECT_EQ(app()->viEngine()->replaceHistory.getAt(0), "b");
    v->selectLogicalRange(STextPos(1, 0), STextPos(2, 1));
    // Makes sure the caret is at the end of the selection, so that finding it at the start below
    // proves the dialog moved it.
    ASSERT_EQ(v->viewCore().getCursorPos(), SLayoutPos(2, 1));
    withDialog<CReplaceDlg>([v] { runReplaceDialog(v); },
                            [v](CReplaceDlg &d) {
                                // Nothing is clicked in this dialog; range 1 and the caret's new
                                // place come from opening it on a selection over two lines.
                                EXPECT_EQ(d.range, 1);
                                // the caret went to the selection's start, the selection stayed
                                EXPECT_EQ(v->viewCore().getCursorPos(), SLayoutPos(1, 0));
                                STextPos a, b;
                                EXPECT_TRUE(v->selectionRange(a, b));
                                EXPECT_EQ(a, STextPos(1, 0));
                                EXPECT_EQ(b, STextPos(2, 1));
                            });
}

TEST_F(FindDialogs, GrepFromAViewPushesItsCaretForTheJumpBack)
{
    CZnView *v = newView("alpha beta\ngamma delta\n");
    // Column 6 of the second line is the d of "delta", the word that should reach the grep dialog.
    v->viewCore().setCursorPos(SLayoutPos(2, 6));
    QStringList asked;
    // Stands in for the real dialog and notes the text passed to it. It refers to a local list, so
    // it must be removed before the test ends.
    app()->openGrepDialog = [&](const QString &p) { asked << p; };
    // Emptied first, so the size of 1 checked below counts only the entry pushed by this call.
    app()->jumpBackStack.clear();
    grepFromView(v);
    app()->openGrepDialog = nullptr;
    EXPECT_EQ(asked, QStringList{"delta"});
    ASSERT_EQ(app()->jumpBackStack.size(), 1u);
    const CZnApp::SJumpBackEntry &e = app()->jumpBackStack.back();
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 6);
    // An untitled document is remembered by its title.
    EXPECT_FALSE(e.hasPath);
    // The path field holds the title here, and hasPath tells the two apart. The title must come
    // without a trailing " *".
    EXPECT_FALSE(e.path.isEmpty());
    EXPECT_FALSE(e.path.endsWith(" *"));
}

}  // namespace
