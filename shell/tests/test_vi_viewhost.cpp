// The vi engine's requests to a text view in the running application: Esc
// in command mode closes the argument-list window, and h at a line start
// folds the region the margin shows for that line; global marks reach other
// documents through the application.
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "settings/cmdids_script.h"
#include "settings/globalsettings.h"
#include "textwin/cmdlinehost.h"
#include "textwin/ui/childframe.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/wordedit.h"
#include "document/zndoc.h"
#include "outline/ui/viewwordpredict.h"
#include "view/ui/znview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QTest>

namespace {

CZnApp *app()
{
    return testApp("shell_test_vi_viewhost", 900, 600);
}

class ViViewHostTest : public CAppDocTest {
protected:
    void open(const QByteArray &text)
    {
        app();
        openDoc(QStringLiteral("v%1.c").arg(++serial), text, true);
        app()->commandLineHost()->setMode(CViEngine::ModeCommand);
    }
};

}  // namespace

TEST_F(ViViewHostTest, EscInCommandModeClosesTheArgumentList)
{
    open("int f(int a);\nf(\n");
    view->showArgListWindow(SLayoutPos(2, 2), QStringLiteral("int f(int a)\n"));
    ASSERT_TRUE(view->argListShown());
    app()->viEngine()->sendKeys(QString(QChar(0x1B)));
    EXPECT_FALSE(view->argListShown());
    EXPECT_EQ(app()->viEngine()->mode, CViEngine::ModeCommand);
}

// Every vi command tells the view where the caret went, as the cursor keys
// do: the document measures the next edit against the words there (cw after
// a motion records the word it changed), and hint windows close.
TEST_F(ViViewHostTest, ViCommandsNoteTheCaretMove)
{
    open("foo x\nfoo y\nfoo z\n");
    wordEditHistory().clear();
    CViEngine *vi = app()->viEngine();
    vi->sendKeys(QStringLiteral("jcwbar") + QChar(0x1B));
    ASSERT_EQ(doc->engine()->lineString(2), QStringLiteral("bar y\n"));
    ASSERT_EQ(wordEditHistory().entries().size(), 1u);
    const SWordEdit &e = wordEditHistory().entries().back();
    EXPECT_EQ(e.start, STextPos(2, 0));
    EXPECT_EQ(e.before, QStringLiteral("foo"));
    EXPECT_EQ(e.after, QStringLiteral("bar"));
    vi->sendKeys(QStringLiteral("j0"));
    ASSERT_TRUE(showWordEditPrediction(pane->viHost()));
    EXPECT_EQ(wordEditPredictionRows().value(0), QStringLiteral("置換 'foo'→'bar'"));
    vi->sendKeys(QString(QChar(0x1B)));

    view->showArgListWindow(SLayoutPos(1, 2), QStringLiteral("int f(int a)\n"));
    ASSERT_TRUE(view->argListShown());
    vi->sendKeys(QStringLiteral("l"));
    EXPECT_FALSE(view->argListShown());
}

// The incremental search moves the caret while the search line is open;
// the edit after the line closed is measured against the words where the
// caret was left: at the match after Enter, back where it was after Esc.
TEST_F(ViViewHostTest, EditAfterASearchLineRecordsTheWordWhereTheCaretWasLeft)
{
    app();
    CGlobalSettings *gs = globalSettingsInstance();
    const int incSearch = gs->bools[GB::incSearch];
    gs->bools[GB::incSearch] = 1;
    struct {
        const char *keys;
        int line;  // of the word changed from foo to bar
    } cases[] = {
        {"/foo\rcwbar\x1b", 2},
        {"G?foo\rcwbar\x1b", 2},
        {"j/z\x1b"
         "cwbar\x1b",
         2},
        {"/foo\x1b"
         "cwbar\x1b",
         1},
        {"jj?x\x1b"
         "cwbar\x1b",
         3},
    };
    for (const auto &c : cases) {
        open("foo x\nfoo y\nfoo z\n");
        wordEditHistory().clear();
        app()->viEngine()->sendKeys(QString::fromLatin1(c.keys));
        ASSERT_EQ(doc->engine()->lineString(c.line).left(3), QStringLiteral("bar")) << c.keys;
        ASSERT_EQ(wordEditHistory().entries().size(), 1u) << c.keys;
        const SWordEdit &e = wordEditHistory().entries().back();
        EXPECT_EQ(e.start, STextPos(c.line, 0)) << c.keys;
        EXPECT_EQ(e.before, QStringLiteral("foo")) << c.keys;
        EXPECT_EQ(e.after, QStringLiteral("bar")) << c.keys;
        doc->setModifiedFlag(false);
    }
    gs->bools[GB::incSearch] = incSearch;
}

// The words an edit is measured against are those where the last move left
// the caret, read from the text as it stood before the edit, whatever key
// comes at once after the move: a typed character, a paste, an undo, a
// keyboard macro's replay.
TEST_F(ViViewHostTest, AnEditRightAfterAMoveIsMeasuredAgainstTheWordsThere)
{
    // In the keys, \x01 toggles the keyboard macro's recording and \x02
    // plays it.
    struct {
        const char *keys;
        const char *line;     // the first line afterwards
        const char *entries;  // start offset, before > after; on line 1
    } cases[] = {
        {"lix\x1b", " xfoo bar baz", "1 foo>xfoo"},
        {"lixy\x1b", " xyfoo bar baz", "1 foo>xyfoo"},
        {"lllix\x1b", " foxo bar baz", "1 foo>foxo"},
        {"wwhix\x1b", " foox bar baz", "1 foo>foox"},
        {"wyewP", " foo foobar baz", "5 bar>foobar"},
        {"lix\x1blu" "iy\x1b", " yfoo bar baz", "1 foo>xfoo|1 foo>yfoo"},
        {"wwiq\x1bhuix\x1b", " foo xbar baz", "5 bar>qbar|5 bar>xbar"},
        {"li\x01z\x01\x1bwi\x02\x1b", " zfoo zbar baz", "1 foo>zfoo|6 bar>zbar"},
        {"wwi\x01y\x01\x1b" "0i\x02\x1b", "y foo ybar baz", "5 bar>ybar|0 >y"},
    };
    for (const auto &c : cases) {
        open(" foo bar baz\n");
        wordEditHistory().clear();
        for (const char *k = c.keys; *k; ++k) {
            if (*k == '\x01' || *k == '\x02')
                run(*k == '\x01' ? ID_MACRO_RECORD : ID_MACRO_PLAY);
            else
                app()->viEngine()->sendKeys(QString(QLatin1Char(*k)));
        }
        EXPECT_EQ(doc->engine()->lineString(1).toStdString(), std::string(c.line) + '\n') << c.keys;
        QStringList got;
        for (const SWordEdit &e : wordEditHistory().entries())
            got << (e.start.line == 1 ? QStringLiteral("%1 %2>%3").arg(e.start.offset).arg(e.before, e.after)
                                      : QStringLiteral("line %1").arg(e.start.line));
        EXPECT_EQ(got.join(u'|').toStdString(), c.entries) << c.keys;
        doc->setModifiedFlag(false);
    }
    wordEditHistory().clear();
}

TEST_F(ViViewHostTest, HFoldsTheBlockStartingAtTheLine)
{
    open("int f()\n{\n    a();\n    b();\n}\nint x;\n");
    app()->viEngine()->sendKeys(QStringLiteral("jh"));
    CViewLineMgr *m = view->lineMgr();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isFoldedAt(2));
    app()->viEngine()->sendKeys(QStringLiteral("j"));
    int line = 0, column = 0;
    view->cursorLineColumn(line, column);
    EXPECT_EQ(line, 6);
}

// Global marks in the running application: a mark in another file activates
// it, a closed file is opened again from its path, an untitled document is
// found by its title and "Output" is the output view.
TEST_F(ViViewHostTest, GlobalMarksReachOtherDocuments)
{
    CViEngine *vi = app()->viEngine();
    CDocManager *mgr = CDocManager::instance();
    open("first\n  second\nthird\n");
    CZnDoc *first = doc;
    const QString firstPath = first->pathName();
    vi->sendKeys(QStringLiteral("jmA"));
    open("other\n");
    CZnDoc *second = doc;
    vi->sendKeys(QStringLiteral("'A"));
    QApplication::processEvents();
    EXPECT_EQ(mgr->activeDocument(), first);
    int line = 0, column = 0;
    CZnView *firstView = mgr->framesOf(first).front()->activeView()->textView();
    firstView->cursorLineColumn(line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);

    // The marked file is closed: the jump opens it again at the mark's line.
    ASSERT_TRUE(mgr->closeDocument(first, false));
    QApplication::processEvents();
    ASSERT_EQ(mgr->findOpenDocument(firstPath), nullptr);
    mgr->activate(second);
    QApplication::processEvents();
    vi->sendKeys(QStringLiteral("'A"));
    QApplication::processEvents();
    CZnDoc *reopened = mgr->findOpenDocument(firstPath);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(mgr->activeDocument(), reopened);
    mgr->framesOf(reopened).front()->activeView()->textView()->cursorLineColumn(line, column);
    EXPECT_EQ(line, 2);

    // An untitled document is reached by its title while it is open.
    CZnDoc *untitled = mgr->newDocument();
    ASSERT_NE(untitled, nullptr);
    ASSERT_TRUE(untitled->title().startsWith(QLatin1String("Zuno")));
    setGlobalMark(1, STextPos(1, 0), untitled->title(), nullptr);
    mgr->activate(second);
    QApplication::processEvents();
    vi->sendKeys(QStringLiteral("'B"));
    QApplication::processEvents();
    EXPECT_EQ(mgr->activeDocument(), untitled);

    // "Output": the output view is opened and activated.
    globalSettingsInstance()->bools[GB::outputViewOrBar] = 0;
    mgr->activate(second);
    QApplication::processEvents();
    setGlobalMark(2, STextPos(1, 0), QStringLiteral("Output"), nullptr);
    vi->sendKeys(QStringLiteral("'C"));
    QApplication::processEvents();
    ASSERT_NE(app()->outputView.data(), nullptr);
    EXPECT_EQ(mgr->activeDocument(),
              dynamic_cast<CZnDoc *>(qobject_cast<CZnView *>(app()->outputView.data())->document()));
    getGlobalMarkTable().clearAll();
}

// In the running window a cursor key or a click during an insert ends what
// '.' repeats there: only the text typed after the move is inserted again.
TEST_F(ViViewHostTest, CursorKeysAndClicksInInsertModeRestartTheDotRecord)
{
    const struct {
        const char *name;
        std::function<void(CZnView *)> move;
    } moves[] = {
        {"Left key", [](CZnView *v) { QTest::keyClick(v, Qt::Key_Left); }},
        {"click",
         [](CZnView *v) {
             QTest::mouseClick(v->viewport(),
                               Qt::LeftButton,
                               Qt::NoModifier,
                               QPoint(v->columnToX(1) + 1, v->lineToY(1) + v->lineHeight() / 2));
         }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.name);
        open("abcdef\n");
        CViEngine *vi = app()->viEngine();
        QTest::keyClicks(view, QStringLiteral("ixy"));
        ASSERT_EQ(vi->mode, CViEngine::ModeInsert);
        m.move(view);
        QTest::keyClicks(view, QStringLiteral("z"));
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_EQ(vi->dotRecord, QStringLiteral("i"));
        EXPECT_EQ(vi->insertedText, QStringLiteral("z"));
        QApplication::processEvents();
        view->setFocus();
        QTest::keyClicks(view, QStringLiteral("$."));
        const QString line = doc->engine()->lineString(1);
        EXPECT_TRUE(line.contains(QStringLiteral("ezf"))) << line.toStdString();
        EXPECT_EQ(line.count(QLatin1Char('z')), 2) << line.toStdString();
        EXPECT_EQ(line.count(QLatin1Char('x')), 1) << line.toStdString();
        TearDown();
    }
}
