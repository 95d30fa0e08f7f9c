// Keyboard macros, the command history and word-edit prediction in the
// running application: recording with Ctrl+F2 (typed and input-method
// text), playing with F2, "REC" in the status bar, the history dialog's
// rows and actions, the script conversion, the Tab block indent's code and
// the prediction popup.

#include "apptestutil.h"
#include "edit/cmdhistory.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "outline/ui/popupwnd.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_script.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/globalsettings_store.h"
#include <QDir>
#include "settings/ui/settingsdlg.h"
#include "textwin/ui/childframe.h"
#include "script/ui/cmdhistdlg.h"
#include "shell/ui/mainframe.h"
#include "textwin/ui/viewvihost.h"
#include "frame/ui/zstatusbar.h"
#include "outline/tagjump.h"
#include "outline/ui/tagjumper.h"
#include "outline/ui/viewwordpredict.h"
#include "document/wordedit.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "view/viewlinemgr.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QMdiArea>
#include <QTreeWidget>

namespace {

CZnApp *app()
{
    return testApp("shell_test_macro_app", 900, 600);
}

// The inherited doc, view and path follow the document opened last, so a test that works with two
// documents has to keep its own copies before it calls open again. State on the application, such
// as the macro, the history and the jump stack, is not tied to a document.
class MacroApp : public CAppDocTest {
protected:
    // The raised serial gives each call its own file name, m1.txt, m2.txt and so on, also when one
    // test opens several documents. app() is called for its effect alone, before a document is
    // opened.
    void open(const QByteArray &bytes)
    {
        app();
        openDoc(QStringLiteral("m%1.txt").arg(++serial), bytes);
    }
    // The flag is reset first: a test that ends while a recording is running would otherwise leave
    // the application recording when the next one starts.
    void TearDown() override
    {
        app()->macroRecording = false;
        CAppDocTest::TearDown();
    }
    QString text() const { return doc->engine()->text(); }
    // The event has an empty preedit text and only a commit string, as when an input method
    // finishes a conversion. sendEvent delivers it synchronously, so the view has handled it when
    // this returns.
    void commit(const QString &s)
    {
        QInputMethodEvent e(QString(), {});
        e.setCommitString(s);
        QApplication::sendEvent(view, &e);
    }
    // Takes a logical position, with lines counted from 1 and offsets from 0, and converts it
    // because the cursor moves in layout positions. The selection is dropped first, and
    // cursorMoved is emitted by hand so that whatever listens to it learns of the move. In "foo x
    // foo y foo", (1, 6) is the start of the second foo.
    void caretTo(int line, int offset)
    {
        const SLayoutPos p = view->lineMgr()->toLayout(STextPos(line, offset));
        view->viewCore().cancelSelection();
        view->viewCore().cursor->moveTo(p.line, p.offset);
        Q_EMIT view->cursorMoved();
    }
};

}  // namespace

// Ctrl+F2, typed ASCII and Japanese committed by the input method, Ctrl+F2,
// then F2 three times: the text four times.
TEST_F(MacroApp, RecordTypedAndInputMethodTextThenPlay)
{
    open("\n");
    CZStatusBar *sb = app()->mainFrame()->zStatusBar();
    run(ID_MACRO_RECORD);
    ASSERT_TRUE(app()->macroRecording);
    // The panes are refreshed by a direct call, so the check does not depend on when the window
    // would next do it.
    app()->mainFrame()->updateModePanes();
    EXPECT_EQ(sb->paneText(ZnPane::MacroRec), QStringLiteral("REC"));
    QTest::keyClicks(view, QStringLiteral("ab "));
    commit(QStringLiteral("日本語"));
    run(ID_MACRO_RECORD);
    EXPECT_FALSE(app()->macroRecording);
    // Three blanks, as many characters as "REC", rather than an empty string.
    EXPECT_EQ(sb->paneText(ZnPane::MacroRec), QStringLiteral("   "));
    const QString once = QStringLiteral("ab 日本語");
    EXPECT_EQ(text(), once + u'\n');
    // Recording itself leaves one copy in the text and the three plays add one each, which makes
    // the four expected below.
    for (int i = 0; i < 3; ++i)
        run(32895);
    EXPECT_EQ(text(), once.repeated(4) + u'\n');
    // The codes are UTF-16 values in hex. The single commit of three characters is recorded as
    // three inserts, and neither press of the record toggle is part of the macro.
    EXPECT_EQ(dumpCommandCodes(app()->keyboardMacro.codes, false),
              QStringLiteral(" INSERT 61 'a'\n INSERT 62 'b'\n INSERT 20 ' '\n INSERT 65e5 '日'\n INSERT 672c '本'\n"
                             " INSERT 8a9e '語'\n"));
    // Saved, the file holds the text four times in the document's code.
    run(ID_FILE_SAVE);
    // The bytes are read back from disk and decoded with the document's own character code, so the
    // comparison holds whichever code the document was saved in.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(decodeText(f.readAll(), doc->engine()->charCode()).text, once.repeated(4) + u'\n');

    // The record toggle is refused in overwrite mode, allowed in insert mode.
    const auto recordState = [] {
        // Each query starts from a fresh state, so an enabled flag left by the previous one cannot
        // leak into the result.
        SCmdUIState st;
        st.id = ID_MACRO_RECORD;
        EXPECT_TRUE(app()->updateCommandUI(ID_MACRO_RECORD, st));
        return st;
    };
    EXPECT_TRUE(recordState().enabled);
    EXPECT_EQ(recordState().check, 0);
    run(ID_TOGGLE_OVERWRITE);
    EXPECT_FALSE(recordState().enabled);
    // The second toggle also brings insert mode back for whatever runs next.
    run(ID_TOGGLE_OVERWRITE);
    EXPECT_TRUE(recordState().enabled);
}

// Modeless, the cursor and selection keys of a recording replay as their
// commands through the text window's handlers: "x, Down, Home" recorded on
// the first line and played twice marks the next two lines; Shift+End,
// Ctrl+A, Ctrl+End and Ctrl+Home come back the same way.
TEST_F(MacroApp, CursorAndSelectionKeysReplayInTheTextView)
{
    const struct {
        const char *name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        // Plays after the recording. The keys have already acted on the text once while they were
        // recorded.
        int plays;
        // The last case shows both moves: the replayed Ctrl+End must bring the caret back from the
        // top, or the second q would land before aaa instead of beside the first.
        const char *text;
    } cases[] = {
        {"x Down Home", {{Qt::Key_X, {}}, {Qt::Key_Down, {}}, {Qt::Key_Home, {}}}, 2, "xaaa\nxbbb\nxccc\nddd\n"},
        {"Shift+End replaces",
         {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Y, {}}, {Qt::Key_Down, {}}, {Qt::Key_Home, {}}},
         1,
         "y\ny\nccc\nddd\n"},
        {"select all", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Z, {}}}, 1, "z"},
        {"Ctrl+End and Ctrl+Home",
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Q, {}}, {Qt::Key_Home, Qt::ControlModifier}},
         1,
         "aaa\nbbb\nccc\nddd\nqq"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open("aaa\nbbb\nccc\nddd\n");
        run(ID_MACRO_RECORD);
        ASSERT_TRUE(app()->macroRecording);
        for (const auto &[key, mods] : c.keys)
            QTest::keyClick(view, key, mods);
        run(ID_MACRO_RECORD);
        for (int i = 0; i < c.plays; ++i)
            run(32895);
        EXPECT_EQ(text(), QString::fromUtf8(c.text));
        // Ends the round by hand so that the next case starts with its own document. The test
        // framework calls TearDown once more after the last round, so it has to bear being run
        // twice in a row.
        TearDown();
    }
}

// Tab and Shift+Tab over a selection of lines go into the history as the
// block indent and unindent commands, and the dialog names both.
TEST_F(MacroApp, HistoryDialogNamesTheBlockIndentAndUnindent)
{
    open("a\nb\nc\n");
    run(ID_SELECT_ALL);
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    std::vector<uint32_t> recent;
    app()->cmdHistory.copyRecent(recent, 100);
    // The command that opens the dialog is put at the front of the copied codes, as if it had just
    // been run. The last command rows are still those of the two key presses.
    recent.insert(recent.begin(), CCmdHistory::commandCode(ID_COMMAND_HISTORY));
    CCmdHistDlg dlg(recent);
    QTreeWidget *list = dlg.list();
    QStringList rows;
    // Only command rows are collected, and the checks below count from the end, because the
    // history can hold entries made before this test.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == u"CMD")
            rows << list->topLevelItem(i)->text(1) + u'|' + list->topLevelItem(i)->text(2);
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[rows.size() - 2], QStringLiteral("33365|選択範囲をインデント"));
    EXPECT_EQ(rows.back(), QStringLiteral("33367|選択範囲を逆インデント"));
}

TEST_F(MacroApp, HistoryDialogRowsAndActions)
{
    open("x\n");
    QTest::keyClicks(view, QStringLiteral("ab"));
    run(ID_SELECT_ALL);
    // Typing the same two keys on both sides of the select-all command creates the repetition that
    // selectDynamicMacro looks for further down.
    QTest::keyClicks(view, QStringLiteral("ab"));
    // This code is recorded after the last b, yet row(0) below is still b: the dialog gives it no
    // row.
    app()->recordHistory(0x30000201u);
    std::vector<uint32_t> recent;
    app()->cmdHistory.copyRecent(recent, 100);
    recent.insert(recent.begin(), CCmdHistory::commandCode(ID_COMMAND_HISTORY));
    CCmdHistDlg dlg(recent);
    QStringList messages;
    // The texts are collected in a list that the second dialog at the end shares, so its check
    // looks at the last entry only.
    dlg.messageHook = [&](const QString &t) { messages << t; };
    QTreeWidget *list = dlg.list();
    ASSERT_GE(list->topLevelItemCount(), 5);
    const int n = list->topLevelItemCount();
    // Counts from the bottom, where the latest entry stands: row(0) is the second b, row(1) the a
    // before it, row(2) the select-all command.
    const auto row = [&](int fromBottom) {
        QTreeWidgetItem *i = list->topLevelItem(n - 1 - fromBottom);
        return QStringList{i->text(0), i->text(1), i->text(2)}.join(u'|');
    };
    EXPECT_EQ(row(0), QStringLiteral("key|0x62|b"));
    EXPECT_EQ(row(1), QStringLiteral("key|0x61|a"));
    EXPECT_EQ(row(2), QStringLiteral("CMD|%1|すべて選択").arg(ID_SELECT_ALL));
    // Nothing selected: the dialog stays with its message.
    dlg.chooseAction(CCmdHistDlg::ToKeyboardMacro);
    EXPECT_EQ(messages, QStringList{QStringLiteral("キーボードマクロ化するコマンド列が選択されていません。")});
    // A refused choice must leave the action at None, so that a caller reading it afterwards does
    // not convert an empty selection.
    EXPECT_EQ(dlg.action(), CCmdHistDlg::None);
    // "&DynMcr選択": a b, select all, a b reads X Y X; Y is selected.
    dlg.selectDynamicMacro();
    QStringList selected;
    for (QTreeWidgetItem *i : list->selectedItems())
        selected << i->text(2);
    EXPECT_EQ(selected, QStringList{QStringLiteral("すべて選択")});
    dlg.chooseAction(CCmdHistDlg::ToScript);
    EXPECT_EQ(dlg.action(), CCmdHistDlg::ToScript);
    EXPECT_EQ(dlg.selectedCodes(), std::vector<uint32_t>{CCmdHistory::commandCode(ID_SELECT_ALL)});
    // Rows chosen by hand, top to bottom.
    list->clearSelection();
    // The last row is selected before the one above it, yet the codes are expected as a, b: they
    // come in the order of the list, not of the selection.
    list->topLevelItem(n - 1)->setSelected(true);
    list->topLevelItem(n - 2)->setSelected(true);
    dlg.chooseAction(CCmdHistDlg::ToKeyboardMacro);
    EXPECT_EQ(dlg.selectedCodes(),
              (std::vector<uint32_t>{CCmdHistory::keyCode(0, u'a'), CCmdHistory::keyCode(0, u'b')}));

    // Apart from the opening command there is a single key, so no sequence occurs twice and the
    // search ends with its message.
    CCmdHistDlg none({CCmdHistory::commandCode(ID_COMMAND_HISTORY), CCmdHistory::keyCode(0, u'q')});
    none.messageHook = [&](const QString &t) { messages << t; };
    none.selectDynamicMacro();
    EXPECT_EQ(messages.back(), QStringLiteral("ダイナミックマクロコマンド列は発見できませんでした。"));
}

TEST_F(MacroApp, MacroToScriptOpensANewDocument)
{
    open("\n");
    // Four codes give three script lines: the key 0x1B leaves no trace, the quote is escaped with
    // a backslash inside its string literal, and the command becomes a doCommand call with its
    // number.
    app()->keyboardMacro.setFromCodes({CCmdHistory::keyCode(0, u'a'),
                                       CCmdHistory::keyCode(0, 0x1B),
                                       CCmdHistory::keyCode(0, u'\''),
                                       CCmdHistory::commandCode(32999)},
                                      view);
    // The count is compared with the one taken just before, since other documents may be open. The
    // new one is then expected at the end of the list.
    const int before = int(CDocManager::instance()->documents().size());
    run(33319);
    ASSERT_EQ(int(CDocManager::instance()->documents().size()), before + 1);
    CZnDoc *script = CDocManager::instance()->documents().back();
    EXPECT_EQ(script->engine()->text(),
              QStringLiteral("\tthisView.insertText('a');\n\tthisView.insertText('\\'');\n"
                             "\tthisView.doCommand(32999, 0);\n"));
    // The fixture's doc still points to the document opened above, so the modified flag of the
    // generated script is cleared separately.
    script->setModifiedFlag(false);
}

TEST_F(MacroApp, TabBlockIndentIsRecordedAsItsCommand)
{
    open("one\ntwo\nthree\n");
    view->viewCore().selectAll();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_NE(text(), QStringLiteral("one\ntwo\nthree\n"));
    std::vector<uint32_t> recent;
    app()->cmdHistory.copyRecent(recent, 1);
    // One command code is expected for the Tab press, not the code of a tab character. A replay
    // can then indent a block again instead of typing over the selection.
    EXPECT_EQ(recent, std::vector<uint32_t>{CCmdHistory::commandCode(33365)});
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    // The same vector is passed again and must come back with one entry, so copyRecent replaces
    // the contents and does not append. The unindent also needs the selection to have survived the
    // indent.
    app()->cmdHistory.copyRecent(recent, 1);
    EXPECT_EQ(recent, std::vector<uint32_t>{CCmdHistory::commandCode(33367)});
    EXPECT_EQ(text(), QStringLiteral("one\ntwo\nthree\n"));
}

// The unindent that Shift+Tab records is a command a replay can run; the
// drawing benchmark's commands paint and report their duration; the command
// without an action changes nothing.
TEST_F(MacroApp, RecordedUnindentAndTheDrawingBenchmarkRun)
{
    open("\tone\n\ttwo\nthree\n");
    view->viewCore().selectAll();
    // The code goes straight to the macro host, as in a playback, without a key press. One tab is
    // removed from each of the first two lines; "three" has none and stays as it is.
    replayCode(CCmdHistory::commandCode(ID_UNINDENT_SELECTION), app()->macroHost());
    EXPECT_EQ(text(), QStringLiteral("one\ntwo\nthree\n"));

    QStringList status;
    // Takes the place of the view's application host and collects each status text. The members it
    // does not override keep their base behaviour. The lines pointer has no initial value and must
    // be set before the first status arrives.
    struct SStatusCapture : IZnViewAppHost {
        QStringList *lines;
        void showStatus(const QString &t) override { *lines << t; }
    } capture;
    capture.lines = &status;
    // The host is set for the class, not for one view, and capture is a local object. The previous
    // host is therefore kept here and put back at the end, or the views would hold a pointer to a
    // dead object.
    IZnViewAppHost *const appHost = CZnView::appHost();
    CZnView::setAppHost(&capture);
    EXPECT_GE(view->drawBenchmark(30), 0.0);
    // Thirty draws report at 10, 20 and 30, and the duration follows as the fourth line.
    ASSERT_EQ(status.size(), 4);
    EXPECT_EQ(status.mid(0, 3), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^所要時間 = \\d+\\.\\d\\d 秒$")).match(status.back()).hasMatch())
        << status.back().toStdString();
    status.clear();
    run(ID_DRAW_BENCHMARK_1000_B);
    // A thousand draws with a report after every tenth give 100 lines, plus the duration. Index 99
    // is thus the last progress line, "1000".
    EXPECT_EQ(status.size(), 101);
    EXPECT_EQ(status.value(99), QStringLiteral("1000"));
    status.clear();
    run(ID_NO_ACTION);
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(text(), QStringLiteral("one\ntwo\nthree\n"));
    CZnView::setAppHost(appHost);
}

// The settings dialog from a text view opens on the view's type and
// document; the font size commands and Ctrl+wheel change the type's size and
// save it.
TEST_F(MacroApp, ViewSettingsDialogAndFontSize)
{
    // Per-type files go into the test's own folder.
    app();
    // The program folder has to be set before typeSettingsDir is asked for, because that path is
    // meant to lie in the test's folder. mkpath then creates it, so the saves below have a place
    // to go.
    CSettingsStore::instance().setProgramDir(testAppDir()->path());
    QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
    open("x\n");
    CTypeSettings *ts = doc->typeSettings();
    ASSERT_NE(ts, nullptr);
    // The first function opens the dialog and the second gets it while it is open. Rejecting it
    // lets the command return without accepting any settings.
    withDialog<CSettingsDlg>([&] { run(ID_SETTINGS_DIALOG); },
                             [&](CSettingsDlg &d) {
                                 EXPECT_EQ(d.type, ts);
                                 d.reject();
                             });
    const int size = int(ts->ints[TI::fontSize]);
    // Loads the type into a new object of the same name, so the number comes from what was saved
    // and not from the live settings that ts points to.
    const auto stored = [ts] {
        CTypeSettings back(ts->name, globalSettingsInstance());
        back.load();
        return int(back.ints[TI::fontSize]);
    };
    run(ID_FONT_LARGER);
    EXPECT_EQ(int(ts->ints[TI::fontSize]), size + 1);
    EXPECT_EQ(stored(), size + 1);
    const QPointF at(50, 50);
    // An angle delta of -120 is one wheel notch down. With Ctrl held it takes back the one step
    // that ID_FONT_LARGER added, so the size goes from size + 1 to size.
    QWheelEvent wheel(at,
                      view->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::ControlModifier,
                      Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(int(ts->ints[TI::fontSize]), size);
    EXPECT_EQ(stored(), size);
}

// Back from a jump to the recorded caret of another document, a record of
// another instance that is gone, and stepping through a tag's definitions.
TEST_F(MacroApp, JumpBackAndDefinitionStepping)
{
    open("a\nbb\nccc\n");
    // Kept now, because the second open below redirects doc and path to the other document.
    CZnDoc *first = doc;
    const QString firstPath = path;
    caretTo(2, 1);
    // The stack belongs to the application. An entry left from earlier would remain after the jump
    // and break the check that the stack is empty.
    app()->jumpBackStack.clear();
    app()->pushJumpPosition(view, view->viewCore().getCursorPos().line, view->viewCore().getCursorPos().offset);
    open("x\nint foo;\ny\nint foo;\n");
    CZnDoc *second = doc;
    const QString secondPath = path;
    // Gives the active document with its caret as a logical position. Without a text view the
    // position is (0, 0), which no real caret can have since lines start at 1.
    const auto active = []() -> std::pair<CZnDoc *, STextPos> {
        CZnDoc *d = CDocManager::instance()->activeDocument();
        CZnView *v = activeTextViewOf(app()->mainFrame()->getActiveView());
        if (!d || !v)
            return {d, STextPos(0, 0)};
        return {d, v->lineMgr()->toLogical(v->viewCore().getCursorPos())};
    };
    ASSERT_EQ(active().first, second);
    run(ID_TAG_JUMP_BACK);
    EXPECT_EQ(active(), std::make_pair(first, STextPos(2, 1)));
    EXPECT_TRUE(app()->jumpBackStack.empty());

    // A record whose untitled document is gone stays on the stack.
    CZnApp::SJumpBackEntry untitled;
    // Our own process number marks the record as belonging to this instance. hasPath is left
    // unset, so path is a title to be searched among the open documents, and none has it.
    untitled.process = quint32(QCoreApplication::applicationPid());
    untitled.path = QStringLiteral("no such title");
    app()->pushJumpBack(untitled);
    run(ID_TAG_JUMP_BACK);
    EXPECT_EQ(app()->jumpBackStack.size(), 1u);
    EXPECT_EQ(active().first, first);
    app()->jumpBackStack.clear();

    CZnApp::SJumpBackEntry gone;
    // A number far above our own stands for an instance that is not running. Unlike the untitled
    // record before it, this one is removed from the stack, and the status bar tells why nothing
    // was jumped to.
    gone.process = quint32(QCoreApplication::applicationPid()) + 100000u;
    gone.view = 7;
    gone.hasPath = true;
    gone.path = secondPath;
    gone.line = 3;
    app()->pushJumpBack(gone);
    run(ID_TAG_JUMP_BACK);
    EXPECT_TRUE(app()->jumpBackStack.empty());
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message),
              QStringLiteral("戻り先の Zuno が見つかりません。"));
    EXPECT_EQ(active().first, first);

    // Three definitions of foo; the first was jumped to.
    app()->tagJumps().tagList.name = QStringLiteral("foo");
    app()->tagJumps().tagList.matches = {{QStringLiteral("foo"), secondPath, QStringLiteral("2")},
                                         {QStringLiteral("foo"), secondPath, QStringLiteral("/^int foo;$/")},
                                         {QStringLiteral("foo"), firstPath, QStringLiteral("3")}};
    // The index counts from 0 while the status text counts from 1: from 0 the next step shows
    // "#2/3", and there is no previous one.
    app()->tagJumps().tagList.current = 0;
    const auto enabled = [](int id) {
        SCmdUIState st;
        st.id = id;
        app()->updateCommandUI(id, st);
        return st.enabled;
    };
    EXPECT_FALSE(enabled(ID_PREV_DEFINITION));
    EXPECT_TRUE(enabled(ID_NEXT_DEFINITION));
    // The index runs 0, 1, 2, 1, 0, crossing into the first document and back. Matches one and two
    // share a line, so only the status text tells those two steps apart.
    const struct {
        int id;
        const char *status;
        CZnDoc *doc;
        int line;
    } steps[] = {
        {ID_NEXT_DEFINITION, "#2/3 foo", second, 2},
        {ID_NEXT_DEFINITION, "#3/3 foo", first, 3},
        {ID_PREV_DEFINITION, "#2/3 foo", second, 2},
        {ID_PREV_DEFINITION, "#1/3 foo", second, 2},
    };
    for (const auto &st : steps) {
        run(st.id);
        EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message), QString::fromUtf8(st.status));
        EXPECT_EQ(active().first, st.doc) << st.status;
        EXPECT_EQ(active().second.line, st.line) << st.status;
    }
    EXPECT_FALSE(enabled(ID_PREV_DEFINITION));
    // At the first definition a step back does nothing.
    app()->mainFrame()->setStatusText(QString());
    // The message pane was emptied just before, so any text set by this refused step would show
    // up.
    run(ID_PREV_DEFINITION);
    EXPECT_EQ(app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message), QString());
    app()->tagJumps().tagList = {};
    app()->jumpBackStack.clear();
}

// After replacing foo by bar, the command on another foo lists the
// replacement first; a letter applies nothing, a blank applies it; a
// search row selects the next match.
TEST_F(MacroApp, WordEditPredictionPopup)
{
    open("foo x foo y foo\n");
    wordEditHistory().clear();
    // With an empty history there is nothing to predict, and the call must report that instead of
    // showing a popup.
    EXPECT_FALSE(showWordEditPrediction(pane->viHost()));
    caretTo(1, 0);
    doc->noteCursorWords(STextPos(1, 0));
    STextPos end;
    // "bar" is as long as "foo", so the later offsets keep their values: the second foo stays at 6
    // and the third at 12.
    ASSERT_TRUE(doc->engine()->replaceText(STextPos(1, 0), STextPos(1, 3), QStringLiteral("bar"), end));
    ASSERT_EQ(wordEditHistory().entries().size(), 1u);

    caretTo(1, 6);
    ASSERT_TRUE(showWordEditPrediction(pane->viHost()));
    EXPECT_EQ(wordEditPredictionRows(),
              (QStringList{QStringLiteral("置換 'foo'→'bar'"), QStringLiteral("検索 'foo'")}));
    CPopupWnd *popup = CPopupWnd::instance();
    ASSERT_TRUE(popup && popup->isShown());
    applyWordEditPrediction(pane->viHost(), u'q');
    EXPECT_TRUE(popup->isShown());
    EXPECT_EQ(text(), QStringLiteral("bar x foo y foo\n"));
    applyWordEditPrediction(pane->viHost(), u' ');
    EXPECT_FALSE(popup->isShown());
    EXPECT_FALSE(wordEditHistory().popupActive);
    EXPECT_EQ(text(), QStringLiteral("bar x bar y foo\n"));

    caretTo(1, 0);
    ASSERT_TRUE(showWordEditPrediction(pane->viHost()));
    // Moves from the first row to the search row, and the carriage return below applies it. The
    // second foo has become bar by now, so the only match left is the one at offset 12.
    popup->selectNext();
    applyWordEditPrediction(pane->viHost(), u'\r');
    QString selected;
    view->viewCore().getSelectionText(selected);
    EXPECT_EQ(selected, QStringLiteral("foo"));
    // The selection start is a layout position and has to be converted before it is compared with
    // a logical one.
    EXPECT_EQ(view->lineMgr()->toLogical(view->viewCore().getSelStart()), STextPos(1, 12));
}

// The word-edit tip: once the caret has rested, a word next to it that was
// edited before shows the mark; Escape closes it and it is not offered
// again.
TEST_F(MacroApp, WordEditTipOnTheTick)
{
    open("foo x foo\n");
    wordEditHistory().clear();
    caretTo(1, 0);
    STextPos end;
    ASSERT_TRUE(doc->engine()->replaceText(STextPos(1, 0), STextPos(1, 3), QStringLiteral("bar"), end));
    caretTo(1, 1);
    wordEditHistory().latestBefore.clear();
    caretTo(1, 6);
    // The tick is called directly instead of waiting for a timer, right after the move, when no
    // rest time has passed.
    view->wordTipTick();
    EXPECT_FALSE(view->wordTipShown()) << "the caret has not rested yet";
    // Dating the last move 600 ticks back makes the caret count as rested without a real wait.
    view->lastMoveTick = CZnView::tickCount() - 600;
    view->wordTipTick();
    EXPECT_TRUE(view->wordTipShown());
    EXPECT_TRUE(view->paintState.wordPrediction);
    EXPECT_EQ(wordEditHistory().offeredWord, QStringLiteral("foo"));
    run(ID_ESCAPE);
    EXPECT_FALSE(view->wordTipShown());
    EXPECT_EQ(wordEditHistory().suppressedWord, QStringLiteral("foo"));
    // Offset 7 is still inside the same foo, and the rest is faked again. Only the suppressed word
    // can keep the tip away now.
    caretTo(1, 7);
    view->lastMoveTick = CZnView::tickCount() - 600;
    view->wordTipTick();
    EXPECT_FALSE(view->wordTipShown());
    wordEditHistory().clear();
}

// The tags jump from the caret: what is looked up, with the analysis faked.
TEST(TagsJumpAtCaret, PlanFromSelectionWordAndAnalysis)
{
    QStringList asked;
    STagsAnalysis analysis;
    // The fakes note each question in asked before answering, so the cases can check which lookups
    // were made and in what order. This one knows only the object p; its refusal for any other
    // name sends the plan on to the local declarations.
    analysis.memberType = [&](const QString &object, int line, QString &type) {
        asked << QStringLiteral("member %1@%2").arg(object).arg(line);
        if (object != QLatin1String("p"))
            return false;
        type = QStringLiteral("Shape");
        return true;
    };
    analysis.localDeclarations =
        [&](const QString &name, int line, std::vector<QString> &positions, QString &classContext) {
            asked << QStringLiteral("locals %1@%2").arg(name).arg(line);
            positions.push_back(QStringLiteral("3|4"));
            classContext = QStringLiteral("Widget");
            return true;
        };
    // For "unknown object" the member lookup of q fails, then the locals of size supply the scope
    // Widget and the position 3|4. For "plain name" the "=" is no member operator, so only the
    // locals are asked. "9x" starts with a digit and is passed on without any lookup.
    const struct {
        const char *what;
        // The values are, in order: whether there is a selection, its text, the word, the operator
        // before it, the object, the type name, the line, the declarations-only flag and the
        // all-types flag.
        STagsAtCaret in;
        // An empty scope leaves two blanks in a row, and "-" stands for no local positions.
        const char *call;  // "name scope positions declOnly", or "none"
        // An empty string is a check too: the plan must then be made without asking the analysis
        // at all.
        const char *asked;
    } cases[] = {
        {"member of p", {false, {}, "size", "->", "p", "CPP", 7, false, false}, "size Shape - 0", "member p@7"},
        {"all types", {false, {}, "size", "->", "p", "CPP", 7, false, true}, "size  - 0", ""},
        {"selection", {true, "a.b", "x", "->", "p", "CPP", 7, false, false}, "a.b  - 0", ""},
        {"empty selection", {true, "", "x", "", "", "CPP", 7, false, false}, "none", ""},
        {"no word", {false, {}, "", "", "", "CPP", 7, false, false}, "none", ""},
        {"other type", {false, {}, "size", "->", "p", "TEXT", 7, true, false}, "size  - 1", ""},
        {"unknown object",
         {false, {}, "size", ".", "q", "CPP", 2, true, false},
         "size Widget 3|4 1",
         "member q@2|locals size@2"},
        {"plain name", {false, {}, "count", "=", "x", "CPP", 5, false, false}, "count Widget 3|4 0", "locals count@5"},
        {"not an identifier", {false, {}, "9x", "", "", "CPP", 5, false, false}, "9x  - 0", ""},
    };
    for (const auto &c : cases) {
        // Both fakes write to this one list by reference, so it has to be emptied before each
        // case.
        asked.clear();
        const auto call = planTagsJumpAtCaret(c.in, analysis);
        QString got = QStringLiteral("none");
        if (call)
            got = QStringLiteral("%1 %2 %3 %4")
                      .arg(call->name,
                           call->scope,
                           call->localPositions.empty() ? QStringLiteral("-") : call->localPositions.front())
                      .arg(call->declOnly ? 1 : 0);
        EXPECT_EQ(got.toStdString(), std::string(c.call)) << c.what;
        EXPECT_EQ(asked.join(u'|').toStdString(), std::string(c.asked)) << c.what;
    }
}
