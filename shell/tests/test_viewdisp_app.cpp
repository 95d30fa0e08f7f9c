// The text view's display, fold and word-search commands in the running
// application: each display command changes its setting, stores it (the
// line-number toggle does not) and shows its check mark; the fold menu
// entries fold by heading level; Ctrl+F3, F3 and Ctrl+E edit and search as
// a user sees it.

#include "apptestutil.h"
#include "settings/globalsettings_store.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "frame/ui/zstatusbar.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QMdiArea>
#include <QSignalSpy>

#include <functional>

namespace {

CZnApp *app()
{
    return testApp("shell_test_viewdisp_app", 900, 600);
}

class ViewDisplayApp : public CAppDocTest {
protected:
    void open(const QByteArray &bytes, const char *ext = "txt")
    {
        app();
        openDoc(QStringLiteral("d%1.%2").arg(++serial).arg(QLatin1String(ext)), bytes);
    }
    SCmdUIState state(int id)
    {
        SCmdUIState st;
        st.id = id;
        pane->updateCommandUI(id, st);
        return st;
    }
    QString visible()
    {
        CViewLineMgr *m = view->lineMgr();
        QStringList out;
        for (int n = 1; n <= m->lineCount(); ++n)
            out << QString::number(m->isLayoutMode() ? m->logicalLineOf(n) : n);
        return out.join(u' ');
    }
};

}  // namespace

TEST_F(ViewDisplayApp, DisplayCommandsChangeStoreAndCheckTheirSetting)
{
    open("a,b\n1,2\nsome longer line of text that wraps somewhere\n", "csv");
    CTypeSettings *ts = doc->typeSettings();
    ASSERT_NE(ts, nullptr);
    // The test profile keeps its type files beside it.
    CSettingsStore::instance().setProgramDir(testAppDir()->path());
    QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
    const auto stored = [ts](const std::function<int(const CTypeSettings &)> &get) {
        CTypeSettings s(ts->name, globalSettingsInstance());
        s.load();
        return get(s);
    };
    struct SCase {
        int id;
        std::function<int(const CTypeSettings &)> get;
        int expected;
        bool saved;
    };
    auto csv = [](const CTypeSettings &s) { return int(s.bools[TB::ViewCSVMode]); };
    auto xsv = [](const CTypeSettings &s) { return int(s.enums[TE::XSV]); };
    auto layout = [](const CTypeSettings &s) { return int(s.enums[TE::layout]); };
    auto number = [](const CTypeSettings &s) { return int(s.bools[TB::number]); };
    auto overview = [](const CTypeSettings &s) { return int(s.bools[TB::outlineImage]); };
    const int csvBefore = csv(*ts), numberBefore = number(*ts), overviewBefore = overview(*ts);
    const SCase cases[] = {
        {ID_VIEW_CSV_MODE, csv, !csvBefore, true},
        {ID_VIEW_CSV_MODE, csv, csvBefore, true},
        {ID_CSV_SEPARATOR_TAB, xsv, 1, true},
        {ID_CSV_SEPARATOR_USER, xsv, 2, true},
        {ID_CSV_SEPARATOR_COMMA, xsv, 0, true},
        {ID_WRAP_AT_COLUMN, layout, 1, true},
        {ID_WRAP_AT_WINDOW, layout, 2, true},
        {ID_WRAP_NONE, layout, 0, true},
        {ID_VIEW_LINE_NUMBERS, number, !numberBefore, false},
        {ID_VIEW_LINE_NUMBERS, number, numberBefore, false},
        {ID_VIEW_OVERVIEW, overview, !overviewBefore, true},
        {ID_VIEW_OVERVIEW, overview, overviewBefore, true},
    };
    for (const SCase &c : cases) {
        const int storedBefore = stored(c.get);
        run(c.id);

        EXPECT_EQ(c.get(*ts), c.expected) << c.id;
        EXPECT_EQ(stored(c.get), c.saved ? c.expected : storedBefore) << c.id;
        const SCmdUIState st = state(c.id);
        EXPECT_TRUE(st.enabled) << c.id;
        // A switch shows its state; an enum's row is checked while the
        // setting holds the row's value (as it does right after the command).
        const bool enumRow =
            (c.id == ID_CSV_SEPARATOR_TAB || c.id == ID_CSV_SEPARATOR_USER || c.id == ID_CSV_SEPARATOR_COMMA
             || c.id == ID_WRAP_NONE || c.id == ID_WRAP_AT_COLUMN || c.id == ID_WRAP_AT_WINDOW);
        EXPECT_EQ(st.check, enumRow ? 1 : c.expected) << c.id;
    }
    // The wrap commands lay the view out for their width.
    ts->ints[TI::lineLength] = 20;
    run(ID_WRAP_AT_COLUMN);
    EXPECT_EQ(view->lineMgr()->getWrapWidth(), 20);
    run(ID_WRAP_AT_WINDOW);
    EXPECT_EQ(view->lineMgr()->getWrapWidth(), view->viewCore().visibleColumns);
    run(ID_WRAP_NONE);
    EXPECT_FALSE(view->lineMgr()->isLayoutMode());
    run(ID_PRESENTATION_MODE);
    EXPECT_TRUE(view->presentationMode());
    EXPECT_EQ(state(ID_PRESENTATION_MODE).check, 1);
    run(ID_PRESENTATION_MODE);
    EXPECT_FALSE(view->presentationMode());
}

TEST_F(ViewDisplayApp, OverviewColumnFollowsTheTypeSwitchInEveryFrameOfTheType)
{
    app();
    CSettingsStore::instance().setProgramDir(testAppDir()->path());
    QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
    open("first\n", "ov");
    CChildFrame *first = CDocManager::instance()->framesOf(doc).front();
    CTypeSettings *ts = doc->typeSettings();
    ASSERT_NE(ts, nullptr);
    ts->bools[TB::outlineImage] = 1;
    ts->save();
    // A new frame shows the column at once when its type has the picture.
    CZnDoc *other = CDocManager::instance()->openPath(writeTestAppFile(QStringLiteral("second.ov"), "second\n"));
    ASSERT_NE(other, nullptr);
    CChildFrame *second = CDocManager::instance()->framesOf(other).front();
    QApplication::processEvents();
    EXPECT_TRUE(second->overviewShown());
    EXPECT_GT(second->overviewPane()->width(), 0);
    // The switch in one frame hides the column of both; again shows both.
    pane = second->activeView();
    for (const bool on : {false, true}) {
        run(ID_VIEW_OVERVIEW);
        EXPECT_EQ(bool(other->typeSettings()->bools[TB::outlineImage]), on);
        EXPECT_EQ(second->overviewShown(), on);
        EXPECT_EQ(first->overviewShown(), on);
    }
    other->setModifiedFlag(false);
}

TEST_F(ViewDisplayApp, ScrollingRepaintsTheOverviewPane)
{
    QByteArray text;
    for (int i = 1; i <= 400; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    open(text);
    // The pane's frame marks the part the view shows: every way the view
    // scrolls asks the pane to repaint.
    QSignalSpy spy(view, &CZnView::overviewPaneInvalidated);
    view->viewCore().setTopLine(120);
    EXPECT_EQ(spy.count(), 1);
    view->viewCore().onVScroll(CScrollPos::SB_PAGEDOWN, 0);
    EXPECT_EQ(spy.count(), 2);
    view->viewCore().onVScroll(CScrollPos::SB_TOP, 0);
    EXPECT_EQ(view->viewCore().topLine(), 0);
    EXPECT_EQ(spy.count(), 3);
}

// A vi mark is set, moved and cleared without an edit: after each command
// the picture the overview pane shows is the one a whole build draws.
TEST_F(ViewDisplayApp, AViMarkReachesTheOverviewPicture)
{
    app();
    QByteArray text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    openDoc(QStringLiteral("d%1.txt").arg(++serial), text, true);
    CChildFrame *frame = CDocManager::instance()->framesOf(doc).front();
    CTypeSettings *ts = doc->typeSettings();
    const int keep = ts->bools[TB::outlineImage];
    ts->bools[TB::outlineImage] = 1;
    frame->syncOverviewColumn();
    frame->overviewPane()->repaint();
    QApplication::processEvents();
    ASSERT_TRUE(frame->overviewShown());
    ASSERT_FALSE(view->overviewBitmap().isNull());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the command mode
    for (const char *keys : {"ma", "jjjmb", "jjma", "m ", "kkkmC"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(keys));
        QTest::qWait(30);  // the pane repaints after the window's paint
        const QImage shown = view->overviewBitmap().copy();
        view->invalidateOverviewImage();
        view->buildOverviewBitmap();
        EXPECT_EQ(shown, view->overviewBitmap()) << keys;
    }
    EXPECT_EQ(doc->engine()->markCharAtLine(3, true), QLatin1Char('C'));
    CGlobalMarkTable::instance().clearAll();
    ts->bools[TB::outlineImage] = keep;
    frame->syncOverviewColumn();
}

TEST_F(ViewDisplayApp, FoldMenuEntriesAndTheirEnablingRules)
{
    open(QStringLiteral("■A\ntext\n●a1\ntext\n■B\ntext\n").toUtf8());
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    EXPECT_TRUE(state(ID_FOLD).enabled);  // a heading is a fold start
    EXPECT_FALSE(state(ID_UNFOLD).enabled);
    run(ID_FOLD_LEVEL_1);
    EXPECT_EQ(visible().toStdString(), "1 5");
    EXPECT_TRUE(state(ID_UNFOLD).enabled);
    EXPECT_FALSE(state(ID_FOLD).enabled);  // the caret's line is folded
    run(ID_UNFOLD_ALL);
    EXPECT_EQ(visible().toStdString(), "1 2 3 4 5 6");
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    run(ID_FOLD);
    EXPECT_EQ(visible().toStdString(), "1 5 6");
    run(ID_UNFOLD);
    EXPECT_EQ(visible().toStdString(), "1 2 3 4 5 6");
}

TEST_F(ViewDisplayApp, WordSearchFindNextAndTheCharacterAbove)
{
    open("alpha beta\nbeta gamma\nx\nbeta\n");
    view->viewCore().setCursorPos(SLayoutPos(1, 7));
    run(ID_FIND_WORD);  // Ctrl+F3 on "beta"
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(2, 0));
    EXPECT_EQ(view->viewCore().getSelEnd(), SLayoutPos(2, 4));
    run(ID_FIND_NEXT);  // F3
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(4, 0));
    run(ID_FIND_WORD_PREV);
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(2, 0));
    // Ctrl+E under a shorter line: a line break.
    view->viewCore().cancelSelection();
    view->viewCore().setCursorPos(SLayoutPos(4, 3));
    run(ID_COPY_CHAR_FROM_LINE_ABOVE);
    EXPECT_EQ(doc->engine()->text().toStdString(), "alpha beta\nbeta gamma\nx\nbet\na\n");
    // F3 without a search text does nothing.
    app()->lastSearchText.clear();
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    run(ID_FIND_NEXT);
    EXPECT_EQ(view->viewCore().getCursorPos(), SLayoutPos(1, 0));
    EXPECT_EQ(view->viewCore().selectionKind, SelectionNone);
}

// The line and column pane shows the caret a command left, also a command
// that moves it without telling anyone (the character from the line above).
TEST_F(ViewDisplayApp, LineColumnPaneFollowsTheCaretOfEveryCommand)
{
    open("line4\nline5\n");
    CZStatusBar *bar = app()->mainFrame()->zStatusBar();
    view->moveCursorTo(SLayoutPos(2, 0));
    QApplication::processEvents();
    ASSERT_EQ(bar->paneText(ZnPane::LineColumn), QString::asprintf("%8d, %4d", 2, 1));
    run(ID_COPY_CHAR_FROM_LINE_ABOVE);
    run(ID_COPY_CHAR_FROM_LINE_ABOVE);
    ASSERT_EQ(doc->engine()->text(), QStringLiteral("line4\nliline5\n"));
    EXPECT_EQ(bar->paneText(ZnPane::LineColumn), QString::asprintf("%8d, %4d", 2, 3));
}

TEST_F(ViewDisplayApp, MatchBandOffUntilTheNextSearch)
{
    open("one two\ntwo three\ntwo\n");
    view->viewCore().setCursorPos(SLayoutPos(1, 5));
    run(ID_FIND_WORD);
    ASSERT_NE(view->shownMatchPattern(), nullptr);
    run(ID_CLEAR_MATCH_HIGHLIGHT);  // Alt+F3
    EXPECT_FALSE(app()->searchHighlight);
    EXPECT_EQ(view->shownMatchPattern(), nullptr);
    run(ID_FIND_NEXT);  // F3 finds and shows the band again
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(3, 0));
    EXPECT_NE(view->shownMatchPattern(), nullptr);
    run(ID_CLEAR_MATCH_HIGHLIGHT);
    run(ID_HIGHLIGHT_WORD);  // the word highlight is a search too
    EXPECT_NE(view->shownMatchPattern(), nullptr);
}

TEST_F(ViewDisplayApp, CaretInformationNamesTheLineAndTheTables)
{
    struct {
        const char *ext;
        QByteArray text;
        SLayoutPos at;
        const char *status;  // after the title
    } cases[] = {
        {"txt", "a\nb\nc\nd\n", {2, 0}, "line 2 of 5 --40%-- #CSVT = 0"},
        {"csv", "#id,name\n1,x\n2,y\n\nplain\n", {1, 0}, "line 1 of 6 --16%-- #CSVT = 1 H 1-3"},
        {"csv", "1,x\n2,y\n", {2, 0}, "line 2 of 3 --66%-- #CSVT = 1 - 1-2"},
    };
    for (const auto &c : cases) {
        open(c.text, c.ext);
        const bool cells = QByteArray(c.ext) == "csv";
        if (cells)
            run(ID_VIEW_CSV_MODE);  // the table blocks are measured in the cell view
        view->viewCore().setCursorPos(c.at);
        run(ID_SHOW_CURSOR_INFO);
        if (cells)
            run(ID_VIEW_CSV_MODE);
        const QString status = app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message);
        EXPECT_EQ(status.toStdString(),
                  QStringLiteral("\"%1\" %2").arg(doc->title(), QLatin1String(c.status)).toStdString())
            << c.ext;
        TearDown();
    }
}

TEST_F(ViewDisplayApp, SectionMovesAndTheSearchesOfTheWordOrTheSelection)
{
    open(QStringLiteral("■A\ntext\n●a\ntext\n■B\nword x word\n").toUtf8());
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    run(ID_NEXT_SECTION);  // a heading: the next one of its level
    EXPECT_EQ(view->viewCore().getCursorPos(), SLayoutPos(5, 0));
    view->viewCore().setCursorPos(SLayoutPos(4, 2));
    run(ID_PREV_SECTION);  // elsewhere: the nearest heading above
    EXPECT_EQ(view->viewCore().getCursorPos(), SLayoutPos(3, 0));

    view->viewCore().setCursorPos(SLayoutPos(6, 1));
    EXPECT_TRUE(state(ID_FIND_WORD_AT_CURSOR).enabled);
    EXPECT_FALSE(state(ID_FIND_SELECTED_TEXT).enabled);
    run(ID_FIND_WORD_AT_CURSOR);
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(6, 7));
    EXPECT_FALSE(state(ID_FIND_WORD_AT_CURSOR).enabled);
    // The selected "text" of line 2, searched forward.
    view->viewCore().selectRange(SLayoutPos(2, 0), SLayoutPos(2, 4), true, false);
    EXPECT_TRUE(state(ID_FIND_SELECTED_TEXT).enabled);
    run(ID_FIND_SELECTED_TEXT);
    EXPECT_EQ(view->viewCore().getSelStart(), SLayoutPos(4, 0));
    EXPECT_EQ(app()->lastSearchText.toStdString(), "text");
}
