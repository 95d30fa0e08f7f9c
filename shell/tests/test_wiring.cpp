// The text view in the running application: a file opened through the
// document layer shows in a text view whose typed keys reach the vi engine,
// and the save command writes what was typed.
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/profile.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_tools.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "frame/cmddispatcher.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "frame/ui/zstatusbar.h"
#include "engine/ui/clipboard.h"
#include "view/readinghistory.h"
#include "view/ui/znview.h"

#include "apptestutil.h"
#include "heldwrites.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDockWidget>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

CZnApp *app()
{
    return testApp("shell_test_wiring", 900, 600);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 1;
        path = testAppDir()->filePath(QStringLiteral("t%1.txt").arg(++serial));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\nsecond\nthird 三行目\n");
        f.close();
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        pane = frames.front()->activeView();
        ASSERT_NE(pane, nullptr);
        view = pane->textView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        // Start every case in insert mode at the top of the text.
        app()->commandLineHost()->setMode(CViEngine::ModeInsert);
    }
    void TearDown() override
    {
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    void save() { ASSERT_TRUE(app()->mainFrame()->dispatcher().dispatch(ID_FILE_SAVE)); }
    // Opens another file with the given text in its own view, which takes
    // the focus; the engine starts in command mode.
    void openText(const QByteArray &text, const QString &name)
    {
        const QString p = testAppDir()->filePath(name);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        path = p;
        doc = CDocManager::instance()->openPath(p);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        pane = frames.front()->activeView();
        view = pane->textView();
        view->setFocus();
        QApplication::processEvents();
        app()->commandLineHost()->setMode(CViEngine::ModeCommand);
    }
    // Types keys into the view (Escape and Return as \x1b and \r), while
    // `watched` lives.
    void typeKeys(const QString &keys, const QPointer<CZnDoc> &watched)
    {
        for (const QChar ch : keys) {
            if (!watched)
                break;
            if (ch == QChar(u'\x1b'))
                QTest::keyClick(view, Qt::Key_Escape);
            else if (ch == QChar(u'\r'))
                QTest::keyClick(view, Qt::Key_Return);
            else
                QTest::keyClicks(view, QString(ch));
        }
    }
    int caretLine() const
    {
        int line = 0, column = 0;
        view->cursorLineColumn(line, column);
        return line;
    }

    static inline int serial = 0;
    QString path;
    CZnDoc *doc = nullptr;
    CViewPane *pane = nullptr;
    CZnView *view = nullptr;
};

TEST_F(WiringTest, FileShowsInATextViewBoundToTheDocument)
{
    EXPECT_EQ(view->getEditEngine(), doc->engine());
    ASSERT_NE(pane->viHost(), nullptr);
    EXPECT_EQ(app()->viEngine()->targetView(), pane->viHost());
    EXPECT_TRUE(view->hasFocus());
    int line = 0, column = 0;
    view->cursorLineColumn(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
}

TEST_F(WiringTest, TypedTextAndInputMethodTextAreSaved)
{
    QTest::keyClicks(view, QStringLiteral("ab"));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(view, &ime);
    QTest::keyClicks(view, QStringLiteral("c"));
    EXPECT_TRUE(doc->isModified());
    save();
    EXPECT_EQ(readBytes(path), QByteArray("ab日本語cfirst\nsecond\nthird 三行目\n"));
    EXPECT_FALSE(doc->isModified());
}

TEST_F(WiringTest, ReadingKeysPutEarlierReadingsBackSelected)
{
    // Two compositions: the kana shown before each conversion are kept.
    for (const auto &[reading, result] : {std::pair{u"かんじ", u"漢字"}, std::pair{u"へんかん", u"変換"}}) {
        QInputMethodEvent preedit(QString::fromUtf16(reading), {});
        QApplication::sendEvent(view, &preedit);
        QInputMethodEvent converted(QString::fromUtf16(result), {});
        QApplication::sendEvent(view, &converted);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf16(result));
        QApplication::sendEvent(view, &commit);
    }
    CCommandDispatcher &d = app()->mainFrame()->dispatcher();
    EXPECT_TRUE(d.update(ID_READING_INPUT_BEFORE).enabled);
    // F12 puts the newest reading in, selected; again, the older one
    // replaces it; Shift+F12 goes back.
    const struct {
        int id;
        const char16_t *text;
    } steps[] = {
        {ID_READING_INPUT_BEFORE, u"漢字変換へんかんfirst\n"},
        {ID_READING_INPUT_BEFORE, u"漢字変換かんじfirst\n"},
        {ID_READING_INPUT_AFTER, u"漢字変換へんかんfirst\n"},
    };
    for (const auto &st : steps) {
        ASSERT_TRUE(d.dispatch(st.id));
        EXPECT_EQ(doc->engine()->lineString(1), QString::fromUtf16(st.text)) << st.id;
        QString selected;
        EXPECT_TRUE(view->viewCore().getSelectionText(selected));
        EXPECT_TRUE(CReadingHistory::isReadingText(selected)) << selected.toStdString();
    }
}

TEST_F(WiringTest, EscapeEntersCommandModeAndDdDeletesTheLine)
{
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommand);
    EXPECT_EQ(view->viMode(), EViMode::Command);
    EXPECT_EQ(app()->mainFrame()->keyModeIndex(), ZnKeyMode::Vicmd);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Mode), QStringLiteral(" vi "));
    QTest::keyClicks(view, QStringLiteral("dd"));
    // In command mode an input-method commit is ignored unless a command
    // waits for its character; "i" typed as a key enters insert mode again.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("i"));
    QApplication::sendEvent(view, &ime);
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommand);
    QTest::keyClicks(view, QStringLiteral("i"));
    EXPECT_EQ(app()->viMode(), CViEngine::ModeInsert);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Mode), QStringLiteral("挿入"));
    QInputMethodEvent kana;
    kana.setCommitString(QStringLiteral("かな"));
    QApplication::sendEvent(view, &kana);
    save();
    EXPECT_EQ(readBytes(path), QByteArray("first\nかなthird 三行目\n"));
}

TEST_F(WiringTest, CtrlSThroughTheKeyTableSaves)
{
    QTest::keyClicks(view, QStringLiteral("z"));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(path), QByteArray("zfirst\nsecond\nthird 三行目\n"));
}

TEST_F(WiringTest, ExCommandLineShowsInTheStatusBarAndRuns)
{
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral(":3"));
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommandLine);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message), QStringLiteral(":3"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommand);
    EXPECT_EQ(caretLine(), 3);
    QTest::keyClicks(view, QStringLiteral("x:w"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(waitForBackgroundSave(doc));
    EXPECT_EQ(readBytes(path), QByteArray("first\nsecond\nhird 三行目\n"));
    EXPECT_FALSE(doc->isModified());
    // An unknown command says so in the status bar.
    QTest::keyClicks(view, QStringLiteral(":zzz"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message),
              QStringLiteral("不正なコマンドです。（: Ctrl+L でコマンド一覧表示）"));
}

// ":w" writes the file in the background; what the user does before the
// write has ended runs at once. Keys typed ahead edit the text (the
// document stays modified, the file holds what was saved), a second ":w"
// saves what was typed meanwhile, ":q" closes the document with its file
// written. "…行保存しました。" shows only once the file is in place.
TEST_F(WiringTest, WhatComesDuringABackgroundWriteRunsAtOnce)
{
    struct Row {
        const char *next;  // typed right after ":w<CR>", before the write has reported
        const char *file;
        bool modified, closed;
        const char *status;
    };
    const Row rows[] = {
        {"AY\x1b", "firstX\nsecond\n", true, false, nullptr},
        {"AY\x1b:w\r", "firstXY\nsecond\n", false, false, "2 行保存しました。"},
        {":w\r", "firstX\nsecond\n", false, false, "2 行保存しました。"},
        {"dd", "firstX\nsecond\n", true, false, nullptr},
        {":q\r", "firstX\nsecond\n", false, true, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.next);
        // A second document keeps ":q" from ending the application.
        openText("other\n", QStringLiteral("bg-other%1.txt").arg(++serial));
        CZnDoc *other = doc;
        openText("first\nsecond\n", QStringLiteral("bg%1.txt").arg(serial));
        QTest::keyClicks(view, QStringLiteral("AX"));
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::keyClicks(view, QStringLiteral(":w"));
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(doc->backgroundSaveRunning());
        EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message), QStringLiteral("保存しています..."));
        QPointer<CZnDoc> watched(doc);
        typeKeys(QString::fromUtf8(row.next), watched);
        if (watched) {
            EXPECT_TRUE(waitForBackgroundSave(doc));
        }
        QApplication::processEvents();
        EXPECT_EQ(readBytes(path).toStdString(), std::string(row.file));
        EXPECT_EQ(!watched, row.closed);
        if (watched) {
            EXPECT_EQ(doc->isModified(), row.modified);
            if (row.status) {
                EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message), QString::fromUtf8(row.status));
            }
            doc->setModifiedFlag(false);
        }
        other->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        doc = nullptr;
    }
}

// Keys and clicks during a save in the background are handled while the
// save still writes (its writing held until the case has looked, or for
// 10 s at most): a cursor key, a search and a click move the caret at
// once; an edit goes on at once as well, the file still gets the text of
// ":w", and undo back to that text leaves the document unmodified.
TEST_F(WiringTest, KeysDuringABackgroundSaveRunBeforeItEnds)
{
    struct Row {
        const char *name;
        const char *keys;  // typed while the save is held; empty: a click on line 3
        int line;          // the caret's line right after them
        const char *text;  // the text right after them
        bool modified;     // once the save has reported
    };
    const Row rows[] = {
        {"cursor key", "j", 2, "firstX\nsecond\nthird 三行目\n", false},
        {"search", "/thi\r", 3, "firstX\nsecond\nthird 三行目\n", false},
        {"click", "", 3, "firstX\nsecond\nthird 三行目\n", false},
        {"edit", "jx", 2, "firstX\necond\nthird 三行目\n", true},
        {"edit and undo", "jxu", 2, "firstX\nsecond\nthird 三行目\n", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        openText("first\nsecond\nthird 三行目\n", QStringLiteral("held%1.txt").arg(++serial));
        typeKeys(QStringLiteral("AX\x1b"
                                "0"),
                 doc);
        ASSERT_TRUE(doc->isModified());
        {
            SHeldWrites held;
            typeKeys(QStringLiteral(":w\r"), doc);
            ASSERT_TRUE(doc->backgroundSaveRunning());
            for (int waited = 0; !held.gate->isReached() && waited < 10000; waited += 5)
                QTest::qWait(5);
            ASSERT_TRUE(held.gate->isReached());
            if (*row.keys) {
                typeKeys(QString::fromUtf8(row.keys), doc);
            } else {
                const QPoint at(view->columnToX(1) + 1, view->lineToY(3) + view->lineHeight() / 2);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            }
            // Handled, and the save still writing.
            EXPECT_FALSE(held.gate->isPassed());
            EXPECT_TRUE(doc->backgroundSaveRunning());
            EXPECT_EQ(caretLine(), row.line);
            EXPECT_EQ(doc->engine()->text(), QString::fromUtf8(row.text));
            held.gate->release();
            EXPECT_TRUE(waitForBackgroundSave(doc));
        }
        QApplication::processEvents();
        EXPECT_EQ(readBytes(path), QByteArray("firstX\nsecond\nthird 三行目\n"));
        EXPECT_EQ(doc->isModified(), row.modified);
        doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        doc = nullptr;
    }
}

TEST_F(WiringTest, ExEditOpensAFile)
{
    const QString other = testAppDir()->filePath(QStringLiteral("other%1.txt").arg(serial));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("other\n");
    f.close();
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral(":e ") + other);
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    bool found = false;
    for (CZnDoc *d : CDocManager::instance()->documents())
        found = found || QFileInfo(d->filePath()) == QFileInfo(other);
    EXPECT_TRUE(found);
}

TEST_F(WiringTest, InputMethodTextOfAnInsertIsRepeatedByDot)
{
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("i"));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("漢字"));
    QApplication::sendEvent(view, &ime);
    view->processChar(27, 1);  // Esc as the view's character
    QTest::keyClicks(view, QStringLiteral("j0."));
    // f waits for a character: only the first of the committed text counts.
    QTest::keyClicks(view, QStringLiteral("jf"));
    QInputMethodEvent target;
    target.setCommitString(QStringLiteral("rd"));
    QApplication::sendEvent(view, &target);
    QTest::keyClicks(view, QStringLiteral("x"));
    save();
    EXPECT_EQ(readBytes(path), QByteArray("漢字first\n漢字second\nthid 三行目\n"));
}

TEST_F(WiringTest, YanksAndPutsGoThroughTheClipboard)
{
    globalSettingsInstance()->bools[GB::commonCbYb] = 1;
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("yy"));
    QString text;
    bool lineFormat = false;
    ASSERT_TRUE(getClipboardText(text, app()->clipboardFormats[0], &lineFormat));
    EXPECT_EQ(text, QStringLiteral("first\n"));
    EXPECT_TRUE(lineFormat);
    // Line-wise from this program: below the line.
    QTest::keyClicks(view, QStringLiteral("p"));
    // Another program's text has no line format: into the line.
    ASSERT_TRUE(setClipboardText(QStringLiteral("XY")));
    QTest::keyClicks(view, QStringLiteral("p"));
    globalSettingsInstance()->bools[GB::commonCbYb] = 0;
    save();
    EXPECT_EQ(readBytes(path), QByteArray("first\nfXYirst\nsecond\nthird 三行目\n"));
}

TEST_F(WiringTest, QShowsTheOutlineBar)
{
    QDockWidget *bar = app()->mainFrame()->outlineBar();
    ASSERT_NE(bar, nullptr);
    bar->hide();
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClicks(view, QStringLiteral("q"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(app()->viMode(), CViEngine::ModeCommand);
}

TEST_F(WiringTest, UndoAndRedoCommandsOfTheView)
{
    QTest::keyClicks(view, QStringLiteral("ab"));
    QTest::keyClick(view, Qt::Key_Escape);
    CCommandDispatcher &d = app()->mainFrame()->dispatcher();
    EXPECT_TRUE(d.update(ID_EDIT_UNDO).enabled);
    EXPECT_TRUE(d.dispatch(ID_EDIT_UNDO));
    EXPECT_FALSE(doc->isModified());
    EXPECT_TRUE(d.update(ID_EDIT_REDO).enabled);
    EXPECT_TRUE(d.dispatch(ID_EDIT_REDO));
    save();
    EXPECT_EQ(readBytes(path), QByteArray("abfirst\nsecond\nthird 三行目\n"));
}

TEST_F(WiringTest, HeadingFoldsFromTheTypeSettings)
{
    openText("■ one\ntext\n● sub\nmore\n■ two\nend\n", QStringLiteral("headings%1.txt").arg(serial));
    CViewViHost *h = pane->viHost();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->headingLevel(1), 1);
    EXPECT_EQ(h->headingLevel(2), 0);
    EXPECT_EQ(h->headingLevel(3), 2);
    QTest::keyClicks(view, QStringLiteral("z1j"));
    EXPECT_EQ(caretLine(), 5);
    // Level 2 leaves the headings of levels 1 and 2.
    QTest::keyClicks(view, QStringLiteral("zEggz2j"));
    EXPECT_EQ(caretLine(), 3);
    QTest::keyClicks(view, QStringLiteral("j"));
    EXPECT_EQ(caretLine(), 5);
}

TEST_F(WiringTest, FoldToTheBracketFromItsCloseKeepsTheCaretShown)
{
    openText("f() {\n  a;\n}\nx\n", QStringLiteral("brackets%1.cpp").arg(serial));
    QTest::keyClicks(view, QStringLiteral("jjz%"));
    EXPECT_EQ(caretLine(), 1);
    EXPECT_EQ(view->viewCore().getCursorPos().line, 1);
    // The closing line stays shown under the fold.
    QTest::keyClicks(view, QStringLiteral("jx"));
    save();
    EXPECT_EQ(readBytes(path), QByteArray("f() {\n  a;\n\nx\n"));
}

}  // namespace
