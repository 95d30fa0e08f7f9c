// The output in the running application: output and grep documents, the
// output bar and its pane, the application's view services.
#include "engine/tests/eventually.h"
#include "edit/viengine.h"
#include "edit/vientry.h"
#include "engine/editengine.h"
#include "engine/lockedstring.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_select.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "textwin/cmdlinehost.h"
#include "script/scriptconsole.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiArea>
#include <QTest>

namespace {

// Runs the real application and checks where output text ends up: appendOutput writes to a
// numbered document's view or to the output bar's pane, as GB::outputViewOrBar says, and its last
// argument sends the text to a grep view instead. The tests read the result back through viewText
// or the pane's getText, then try commands, keys and mouse on it. One application, one document
// manager and one set of global settings serve all tests, so the fixture resets the settings it
// relies on, closes the documents and empties the bar around each test. Focus changes and closed
// views settle only in the event loop, hence processEvents before many checks.
CZnApp *app()
{
    return testApp("shell_test_output", 900, 600);
}
CDocManager &mgr()
{
    return *CDocManager::instance();
}

QString viewText(QWidget *w)
{
    auto *v = qobject_cast<CZnView *>(w);
    QString out;
    if (v && v->lineMgr())
        v->lineMgr()->getText(SLayoutPos(1, 0), v->lineMgr()->endPos(), out, nullptr, false, false);
    return out;
}

// Null for a null widget or one that is not a text view. Callers that use the result directly need
// the view to exist first.
CZnDoc *docOf(QWidget *w)
{
    auto *v = qobject_cast<CZnView *>(w);
    return v ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
}

// Writes the file of the test folder and opens it; its first text view,
// focused.
CZnView *openFileWith(const QString &name, const QByteArray &bytes, QString *path = nullptr)
{
    const QString p = testAppDir()->filePath(name);
    QFile f(p);
    // A plain return, because gtest's ASSERT macros work only in functions returning void; callers
    // assert on the view instead.
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    f.write(bytes);
    // Closing flushes QFile's buffer, so openPath below finds the whole text on disk.
    f.close();
    if (path)
        *path = p;
    CZnView *v = mgr().firstTextView(mgr().openPath(p));
    if (v)
        v->setFocus();
    // Lets the focus change and the rest of the opening take effect before keys or commands
    // follow.
    QApplication::processEvents();
    return v;
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        gs()->bools[GB::outputViewOrBar] = false;
        // Off, so that closeAll in TearDown leaves no document behind; with it on, closing the
        // last one makes a new one.
        gs()->bools[GB::newdocAllclosed] = false;
        gs()->bools[GB::vi] = true;
    }
    void TearDown() override
    {
        // No document may count as modified when closeAll runs, whatever the test did to it.
        for (CZnDoc *d : mgr().documents())
            d->setModifiedFlag(false);
        mgr().closeAll(false);
        QApplication::processEvents();
        // The bar outlives the documents, so its text would otherwise run on into the next test.
        app()->outputBar()->clear();
        app()->outputBar()->hide();
        gs()->bools[GB::outputViewOrBar] = false;
    }
    static CGlobalSettings *gs() { return globalSettingsInstance(); }
};

// A fake script that owns the console.
struct SFakeScript : IScriptConsole {
    // Zero stands for "no script": the hook in PaneKeysAndTheScriptConsole hands out null while it
    // is 0.
    int state = 0;
    QList<int> requests;
    // Counts wake-ups over the whole test and is not reset between steps, so each later
    // expectation includes the earlier ones.
    int resumed = 0;
    int consoleState() const override { return state; }
    void request(int code) override { requests << code; }
    void resume() override { ++resumed; }
};

}  // namespace

TEST_F(OutputTest, OutputDocumentsAreNumberedApartFromUntitledOnes)
{
    CZnDoc *untitled = mgr().newDocument();
    ASSERT_TRUE(untitled);
    // Kept to work out the next untitled number, since earlier tests in the same process have
    // already used some.
    const QString firstTitle = untitled->title();
    app()->appendOutput("one\n", false, false);
    ASSERT_TRUE(app()->outputView);
    CZnDoc *out1 = docOf(app()->outputView);
    ASSERT_TRUE(out1);
    EXPECT_EQ(out1->title(), "Output1");
    EXPECT_TRUE(out1->isConsole);
    EXPECT_FALSE(out1->isModified());
    // Output is given with "\n" but reads back from the view with "\r\n".
    EXPECT_EQ(viewText(app()->outputView), "one\r\n");
    EXPECT_EQ(app()->lastOutputView, app()->outputView);
    // More output goes to the same document.
    app()->appendOutput("two", false, false);
    // The line end arrives in a call of its own and completes "two", so a call does not start a
    // new line by itself.
    app()->appendOutput("\n", false, false);
    EXPECT_EQ(viewText(app()->outputView), "one\r\ntwo\r\n");

    // Closed, the next output makes "Output2"; untitled numbers go on.
    app()->hideOutput();
    // The pointer to the view becomes null only once the closing has gone through the event loop.
    QApplication::processEvents();
    EXPECT_FALSE(app()->outputView);
    app()->appendOutput("three\n", false, false);
    ASSERT_TRUE(app()->outputView);
    EXPECT_EQ(docOf(app()->outputView)->title(), "Output2");
    CZnDoc *untitled2 = mgr().newDocument();
    // mid(4) drops "Zuno" and leaves the number: after "Zuno3" the next must be "Zuno4", although
    // Output1 and Output2 were made in between.
    EXPECT_EQ(untitled2->title(), QStringLiteral("Zuno%1").arg(firstTitle.mid(4).toInt() + 1));

    // Grep views: one until it is closed; the title of the last one stays.
    const int before = app()->grepCounter;
    // Each round closes its grep view, so the next output has to make a new one: with a counter of
    // 2 before the loop the titles are Grep3, Grep4 and Grep5.
    for (int i = 0; i < 3; ++i) {
        app()->appendOutput("hit\n", false, true);
        ASSERT_TRUE(app()->grepView);
        EXPECT_EQ(docOf(app()->grepView)->title(), QStringLiteral("Grep%1").arg(before + i + 1));
        mgr().closeDocument(docOf(app()->grepView), false);
        QApplication::processEvents();
    }
    // The last grep view is closed by now, so the title cannot come from an open document.
    EXPECT_EQ(app()->lastGrepTitle(), QStringLiteral("Grep%1").arg(before + 3));
}

TEST_F(OutputTest, GrepOutputKeepsTheActiveFrameAndOrdinaryOutputComesForward)
{
    app()->appendOutput("out\n", false, false);
    app()->appendOutput("grep\n", false, true);
    QWidget *grepFrame = app()->mainFrame()->getActiveView();
    // Ordinary output brings the output view forward.
    app()->appendOutput("again\n", false, false);
    QWidget *outFrame = app()->mainFrame()->getActiveView();
    EXPECT_NE(outFrame, grepFrame);
    // getActiveView gives the frame around the view, not the view itself, hence the ancestor
    // check.
    EXPECT_TRUE(outFrame->isAncestorOf(app()->outputView));
    // Grep output to an existing grep view does not change the active frame.
    app()->appendOutput("more\n", false, true);
    EXPECT_EQ(app()->mainFrame()->getActiveView(), outFrame);
    EXPECT_EQ(viewText(app()->grepView), "grep\r\nmore\r\n");
    // Line access, the cursor and one undo step per block.
    EXPECT_EQ(app()->getOutputLine(2), "again");
    app()->setOutputCursor(3, 2);
    auto *v = qobject_cast<CZnView *>(app()->outputView.data());
    EXPECT_EQ(v->viewCore().getCursorPos(), SLayoutPos(2, 2));
    app()->beginOutputBlock();
    app()->appendOutput("a\nb\n", false, false);
    app()->endOutputBlock();
    EXPECT_EQ(viewText(v), "out\r\nagain\r\na\r\nb\r\n");
    // One undo must take back both lines, "a" and "b", and leave what was there before the block.
    v->viewCore().undo();
    EXPECT_EQ(viewText(v), "out\r\nagain\r\n");
    app()->clearOutput(false);
    EXPECT_EQ(viewText(v), "");
    EXPECT_FALSE(docOf(v)->isModified());
}

TEST_F(OutputTest, BarModeShowsTheBarAndItsPaneKeepsTheText)
{
    gs()->bools[GB::outputViewOrBar] = true;
    COutputBar *bar = app()->outputBar();
    ASSERT_TRUE(bar);
    // Hidden first, so that its being visible afterwards can only come from the output.
    bar->hide();
    app()->appendOutput("bar line\nsecond", true, false);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->pane()->getText(), "bar line\r\nsecond");
    EXPECT_FALSE(app()->outputView);
    // A line is returned without its line end.
    EXPECT_EQ(app()->getOutputLine(1), "bar line");
    // Script console text goes to the bar in view mode when asked.
    gs()->bools[GB::outputViewOrBar] = false;
    gs()->bools[GB::outputbarForScript] = true;
    scriptOutputQueue.appendString("script\n");
    // Script text waits in a queue; draining it here by hand delivers it at once, without waiting
    // for the application to do so.
    app()->mainFrame()->drainOutputQueues();
    // "second" had no line end, so the script's text continues on the same line.
    EXPECT_EQ(bar->pane()->getText(), "bar line\r\nsecondscript\r\n");
    EXPECT_FALSE(app()->outputView);
    gs()->bools[GB::outputbarForScript] = false;
    bar->clear();
    EXPECT_EQ(bar->pane()->getText(), "");
}

// :tonew and the output bar's "新規文書にｺﾋﾟｰ" put the whole output, line
// ends included, into a new untitled document, from the output view and
// from the bar alike.
TEST_F(OutputTest, ToNewCopiesTheWholeOutputIntoANewDocument)
{
    const struct {
        const char *name;
        bool bar;
        bool fromBarCommand;
    } cases[] = {
        {"view, :tonew", false, false},
        {"bar, :tonew", true, false},
        {"bar, its own command", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gs()->bools[GB::outputViewOrBar] = c.bar;
        app()->appendOutput("first line\nsecond line\n", true, false);
        // Taken after the output was written, so that in view mode the output document, which has
        // no path either, is not mistaken for the new one.
        const std::vector<CZnDoc *> before = mgr().documents();
        if (c.fromBarCommand)
            app()->outputBar()->pane()->commandMap().dispatch(ID_OUTPUT_COPY_TO_NEW_DOCUMENT);
        else
            viExecuteExCommand(*app()->viEngine(), QStringLiteral("tonew"));
        QApplication::processEvents();
        CZnDoc *made = nullptr;
        // The new document is the one missing from the earlier list and without a path.
        for (CZnDoc *d : mgr().documents())
            if (std::find(before.begin(), before.end(), d) == before.end() && d->pathName().isEmpty())
                made = d;
        ASSERT_TRUE(made);
        const QString text = viewText(mgr().firstTextView(made));
        EXPECT_TRUE(text.startsWith(QStringLiteral("first line\r\nsecond line\r\n"))
                    || text.startsWith(QStringLiteral("first line\nsecond line\n")))
            << text.toStdString();
        // The rows share one application, so each ends with the fixture's own reset: bar emptied,
        // documents closed. SetUp then restores the settings for the next row, and after the last
        // row gtest's own TearDown simply runs again.
        TearDown();
        SetUp();
    }
}

// A filter through a shell command writes the command line to the output
// view and then brings the filtered document back to the front.
TEST_F(OutputTest, FilterLeavesItsDocumentInFront)
{
    CZnView *v = openFileWith("filter.txt", "b\na\nc\n");
    ASSERT_TRUE(v);
    CZnDoc *doc = docOf(v);
    viExecuteExCommand(*app()->viEngine(), QStringLiteral("1,2!LC_ALL=C sort"));
    QApplication::processEvents();
    EXPECT_EQ(doc->engine()->text(), "a\nb\nc\n");
    ASSERT_TRUE(app()->outputView);
    // Only the beginning is compared: the command line comes first, whatever follows it.
    EXPECT_TRUE(viewText(app()->outputView).startsWith("LC_ALL=C sort"));
    // The active window is the document's, not the output's.
    QWidget *active = app()->getActiveView();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->isAncestorOf(v));
}

TEST_F(OutputTest, ColumnCountOfThePane)
{
    // Called on the class with fixed numbers, so the bar need not be shown or sized: ten more in
    // the first argument give two more columns.
    EXPECT_EQ(COutputBar::columnCountFor(500, 17), 79);
    EXPECT_EQ(COutputBar::columnCountFor(510, 17), 81);
}

TEST_F(OutputTest, PaneKeysAndTheScriptConsole)
{
    gs()->bools[GB::outputViewOrBar] = true;
    COutputBar *bar = app()->outputBar();
    bar->show();
    COutputEditCtrl *pane = bar->pane();
    pane->setFocus();
    // The focus event has to arrive before outputPaneFocused can be true.
    QApplication::processEvents();
    EXPECT_TRUE(app()->outputPaneFocused);
    SFakeScript script;
    // The pane reaches its script through this hook, so changing script.state below switches
    // between no script, line input and character input without touching the pane.
    pane->scriptConsole = [&]() -> IScriptConsole * { return script.state ? &script : nullptr; };
    // The queue is global; text left in it would turn up in the takeAll checks below.
    scriptInputQueue.clear();

    // No script: typing does nothing to the text; ':' opens the ex line.
    QTest::keyClicks(pane, "ab");
    EXPECT_EQ(pane->getText(), "");
    QTest::keyClick(pane, ':');
    EXPECT_EQ(app()->commandLineHost()->mode(), CViEngine::ModeCommandLine);
    QTest::keyClick(pane, Qt::Key_Escape);
    app()->commandLineHost()->setMode(CViEngine::ModeInsert);

    // Waiting for a line: characters echo and collect, Backspace takes one
    // back, Enter ends the line and wakes the script.
    script.state = IScriptConsole::WaitLine;
    // The prompt is output, not typed, so it shows in the pane but must not be part of the line
    // the script receives.
    bar->appendText("? ");
    QTest::keyClicks(pane, "xyz");
    // Removes "z" from the pane and from the collected line alike.
    QTest::keyClick(pane, Qt::Key_Backspace);
    EXPECT_EQ(pane->getText(), "? xy");
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->getText(), "? xy\r\n");
    // The script gets a bare "\n" where the pane shows "\r\n".
    EXPECT_EQ(scriptInputQueue.takeAll(), "xy\n");
    // One wake-up for the whole line, not one for each key.
    EXPECT_EQ(script.resumed, 1);

    // Waiting for a character: each key wakes the script, nothing echoes.
    script.state = IScriptConsole::WaitChar;
    QTest::keyClick(pane, 'q');
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_EQ(scriptInputQueue.takeAll(), "q\x1b");
    // One from the line above plus one for each of the two keys.
    EXPECT_EQ(script.resumed, 3);
    EXPECT_EQ(pane->getText(), "? xy\r\n");

    // Ctrl+C stops, Ctrl+B breaks.
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_B, Qt::ControlModifier);
    // The list keeps the order of the calls, so this also proves that neither key was taken for
    // the other.
    EXPECT_EQ(script.requests, (QList<int>{IScriptConsole::RequestStop, IScriptConsole::RequestBreak}));

    // Paste echoes to the pane and feeds a waiting script.
    QApplication::clipboard()->setText("pasted");
    bar->paste();
    EXPECT_EQ(scriptInputQueue.takeAll(), "pasted");
    // The whole pasted text wakes the script once, from 3 to 4, and not once per character.
    EXPECT_EQ(script.resumed, 4);
    // The script still waits for a character here; typed keys do not echo in that state, but
    // pasted text does.
    EXPECT_TRUE(pane->getText().endsWith("pasted"));
    script.state = 0;
}

TEST_F(OutputTest, DragInThePaneSelectsAndCopyTakesTheSelection)
{
    gs()->bools[GB::outputViewOrBar] = true;
    // The pane shows no ruler, also when text views do: its first row is line 1.
    const bool keepRuler = gs()->bools[GB::ruler];
    // Switched on only for reloadSettings to read, then put back at once, as the setting is shared
    // with the text views.
    gs()->bools[GB::ruler] = true;
    COutputBar *bar = app()->outputBar();
    bar->show();
    bar->resize(600, 200);
    bar->reloadSettings();
    gs()->bools[GB::ruler] = keepRuler;
    app()->appendOutput("alpha beta\ngamma\n", false, false);
    COutputEditCtrl *pane = bar->pane();
    QApplication::processEvents();
    EXPECT_FALSE(pane->viewCore().options().ruler);
    const int cw = pane->charWidth();
    const int y = pane->lineHeight() / 2;
    QWidget *vp = pane->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(pane->columnToX(1) + 1, y));
    // Built by hand so that the event carries the held left button: a move has NoButton as its own
    // button, and the drag shows only in the set of pressed buttons.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(pane->columnToX(6) + cw / 2, y),
                     vp->mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // Column 6 is the space after "alpha". The selection ends before it, so columns 1 to 5 are
    // copied.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(pane->columnToX(6) + cw / 2, y));
    EXPECT_TRUE(pane->hasSelection());
    // The copy below goes through the main frame, which must know that the pane has the focus to
    // send the command there.
    ASSERT_TRUE(app()->outputPaneFocused);
    ASSERT_TRUE(app()->mainFrame()->runCommand(ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    // Esc ends the selection.
    app()->mainFrame()->runCommand(ID_ESCAPE);
    EXPECT_FALSE(pane->hasSelection());
}

// The pane's "copy to a new document" puts its whole text into a new
// untitled document, as one edit that undo takes back.
TEST_F(OutputTest, CopyToNewDocumentTakesTheWholePane)
{
    gs()->bools[GB::outputViewOrBar] = true;
    COutputBar *bar = app()->outputBar();
    bar->show();
    app()->appendOutput("alpha\nbeta\n", false, false);
    COutputEditCtrl *pane = bar->pane();
    QApplication::processEvents();
    // A real click gives the pane the focus, so that the main frame's command reaches it.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(pane->columnToX(1) + 1, pane->lineHeight() / 2));
    ASSERT_TRUE(app()->outputPaneFocused);
    const size_t before = mgr().documents().size();
    ASSERT_TRUE(app()->mainFrame()->runCommand(ID_OUTPUT_COPY_TO_NEW_DOCUMENT));
    ASSERT_EQ(mgr().documents().size(), before + 1);
    CZnDoc *doc = mgr().documents().back();
    EXPECT_TRUE(doc->pathName().isEmpty());
    EXPECT_EQ(viewText(mgr().firstTextView(doc)), "alpha\r\nbeta\r\n");
    // It is a copy, so the pane's own text must be unchanged.
    EXPECT_EQ(pane->getText(), "alpha\r\nbeta\r\n");
}

TEST_F(OutputTest, ActivateViewFromTokenFindsOnlyOpenViews)
{
    const QString path = testAppDir()->filePath("token.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("l1\nl2\nline three\n");
    f.close();
    CZnDoc *doc = mgr().openPath(path);
    ASSERT_TRUE(doc);
    CZnView *v = mgr().firstTextView(doc);
    const quint32 id = CZnApp::viewId(v);
    ASSERT_NE(id, 0u);
    // Brings another document to the front, so that the token has a view to bring back.
    mgr().newDocument();
    // The token is the view's id as eight hex digits padded with zeros, then line and column: id
    // 0x2a gives "0000002a 3 5", which puts the cursor before the "t" of "three".
    EXPECT_TRUE(app()->activateViewFromToken(QStringLiteral("%1 3 5").arg(id, 8, 16, QLatin1Char('0'))));
    EXPECT_EQ(v->viewCore().getCursorPos(), SLayoutPos(3, 5));
    // Id 0 belongs to no view; the next token's id is not a hex number at all.
    EXPECT_FALSE(app()->activateViewFromToken("00000000 1 0"));
    EXPECT_FALSE(app()->activateViewFromToken("zz 1 0"));
    mgr().closeDocument(doc, false);
    QApplication::processEvents();
    // The same id that worked above must fail once its view is closed.
    EXPECT_FALSE(app()->activateViewFromToken(QStringLiteral("%1 1 0").arg(id, 8, 16, QLatin1Char('0'))));
}

TEST_F(OutputTest, LastDocumentClosed)
{
    for (bool newDoc : {true, false}) {
        gs()->bools[GB::newdocAllclosed] = newDoc;
        CZnDoc *doc = mgr().newDocument();
        ASSERT_TRUE(doc);
        // Set to insert mode so that finding command mode below proves that closing the last
        // document changed it.
        app()->commandLineHost()->setMode(CViEngine::ModeInsert);
        mgr().closeAll(false);
        QApplication::processEvents();
        if (newDoc) {
            ASSERT_EQ(mgr().documents().size(), 1u);
            EXPECT_TRUE(mgr().documents().front()->isEmpty());
        } else {
            EXPECT_TRUE(mgr().documents().empty());
            EXPECT_EQ(app()->commandLineHost()->mode(), CViEngine::ModeCommand);
        }
        // Switched off before closing again, or closeAll would bring up yet another new document.
        gs()->bools[GB::newdocAllclosed] = false;
        mgr().closeAll(false);
        QApplication::processEvents();
    }
}

TEST_F(OutputTest, ZQuestionMarkNamesThePreviousViewInTheOutput)
{
    QString path;
    CZnView *v1 = openFileWith("prev.txt", "x\n", &path);
    ASSERT_TRUE(v1);
    CZnDoc *second = mgr().newDocument();
    CZnView *v2 = mgr().firstTextView(second);
    // v1 had the focus from openFileWith; moving it to v2 makes v1 the previous view that "z?" is
    // to name.
    v2->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(v2->hasFocus());
    // The keys are a command only in command mode; in insert mode they would be typed into the
    // text.
    app()->commandLineHost()->setMode(CViEngine::ModeCommand);
    QTest::keyClicks(v2, "z?");
    ASSERT_TRUE(app()->outputView);
    EXPECT_TRUE(viewText(app()->outputView).contains(QStringLiteral("prevActFileName='%1'\r\n").arg(path)))
        << viewText(app()->outputView).toStdString();
}

// With the application's services a large file shows its first lines while
// the rest is still read, and a type's save-time rules apply.
TEST_F(OutputTest, RealServicesReadLargeFilesInTheBackgroundAndApplySaveRules)
{
    const QString big = testAppDir()->filePath("big.txt");
    // 10,485,760 / 100 rounds down to 104,857 lines of 100 bytes, line end included: just under 10
    // MB and well over the threshold checked below.
    constexpr int kLines = 10 * 1024 * 1024 / 100;
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray line(99, 'x');
        line += '\n';
        QByteArray all;
        all.reserve(qsizetype(kLines) * 100);
        for (int i = 0; i < kLines; ++i)
            all += line;
        f.write(all);
    }
    // A 10 MB file over the default threshold of 5 MB; the type sends the
    // cursor to the end once the whole text is there.
    ASSERT_EQ(gs()->ints[GI::delayedReadSize], 5);
    CTypeSettings *txt = app()->getTypeSettingsMgr()->typeSettingsForExt("txt");
    ASSERT_TRUE(txt);
    // The type's settings are shared by every .txt document, so the old value is kept and put back
    // after the check.
    const bool keepEof = txt->bools[TB::EOFatOpen];
    txt->bools[TB::EOFatOpen] = true;
    CZnDoc *doc = mgr().openPath(big);
    ASSERT_TRUE(doc);
    CEditEngine *e = doc->engine();
    QString first;
    e->getLineString(1, first);
    EXPECT_TRUE(first.startsWith("xxxx"));
    // Checked right after opening: either the read is still running or not all lines are there
    // yet. One of the two is enough, as the read goes on meanwhile.
    EXPECT_TRUE(e->isDelayedReadRunning() || e->lineCount() < kLines) << e->lineCount();
    ZN_EXPECT_EVENTUALLY(!e->isDelayedReadRunning(), 30000);
    EXPECT_EQ(e->lineCount(), kLines);
    // The move to the end follows the end of the read, so the event loop runs once more before the
    // cursor is checked.
    QApplication::processEvents();
    CZnView *bigView = mgr().firstTextView(doc);
    ASSERT_TRUE(bigView);
    EXPECT_EQ(bigView->lineMgr()->toLogical(bigView->viewCore().getCursorPos()).line, kLines + 1);
    txt->bools[TB::EOFatOpen] = keepEof;
    mgr().closeDocument(doc, false);
    QFile::remove(big);

    CTypeSettings *ts = txt;
    const bool keep = ts->bools[TB::delTailSpaces];
    ts->bools[TB::delTailSpaces] = true;
    const QString path = testAppDir()->filePath("tail.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a  \nb\t \nc\n");
    }
    doc = mgr().openPath(path);
    ASSERT_TRUE(doc);
    // Nothing was edited, so the flag is set by hand to make the document count as changed for the
    // save.
    doc->setModifiedFlag(true);
    EXPECT_TRUE(doc->doFileSave());
    ts->bools[TB::delTailSpaces] = keep;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Spaces and tabs before each line end are gone, and the line ends themselves are as they
    // were. The file is read from disk, so this checks what was saved and not what the document
    // holds.
    EXPECT_EQ(f.readAll(), QByteArray("a\nb\nc\n"));
}

TEST_F(OutputTest, OutputCountsAsAnEditOnlyWhenAsked)
{
    for (const bool setModified : {false, true}) {
        // Set before the output is written, since the text's arrival is what marks the document or
        // leaves it unmarked.
        gs()->bools[GB::outputSetModflag] = setModified;
        app()->appendOutput("line\n", false, false);
        QApplication::processEvents();
        CZnDoc *out = docOf(app()->outputView);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->isModified(), setModified);
        // Cleared before closing for the same reason as in TearDown.
        out->setModifiedFlag(false);
        mgr().closeAll(false);
    }
    gs()->bools[GB::outputSetModflag] = false;
}
