// Scripts in the running application: a document run as a script, the
// debugger's step commands, a stop during input(), view requests into a
// CR LF document, a closed document's value and stopping runs for exit.

#include "engine/tests/eventually.h"
#include "scriptapptestutil.h"
#include "engine/editengine.h"
#include "engine/lockedstring.h"
#include "script/scriptrunner.h"
#include "settings/cmdids_script.h"
#include "settings/cmdids_select.h"
#include "settings/globalsettings.h"
#include "engine/historylist.h"
#include "script/ui/execdlg.h"
#include "script/ui/regscriptdlg.h"
#include "script/ui/scriptrun.h"
#include "edit/viengine.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSoundEffect>
#include <QTimer>

namespace {

// Runs small scripts in the application, either as the active document through menu commands or
// from disk through runScriptFile. Script output and messages collect in the string given to
// scriptApp. The tests follow a run by polling the runner's state or current line while the event
// loop turns, and they act only once the run has reached the expected wait or pause. Output may
// arrive after a run has ended, so it is awaited separately from idleness. Tests that change
// settings put them back at their end.
CZnApp *scriptApp(QString *output)
{
    return scriptTestApp("shell_test_scriptapp", output);
}

// Writes the bytes unchanged, so a CR LF in the argument reaches the file as it is. The document
// is activated because the run commands and the script's thisView act on the active one. A failed
// open is recorded by EXPECT, and the function still returns the pointer.
CZnDoc *openText(QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    EXPECT_NE(doc, nullptr);
    CDocManager::instance()->activate(doc);
    QApplication::processEvents();
    return doc;
}

// Joins the lines as the engine stores them, line ends included, so tests can compare CR LF
// exactly. Lines count from 1, and the length comes back through n.
QString docText(CZnDoc *doc)
{
    QString text;
    CEditEngine *e = doc->engine();
    for (int line = 1; line <= e->lineCount(); ++line) {
        int n = 0;
        const QChar *p = e->getLineText(line, n);
        text += QString(p, n);
    }
    return text;
}

bool waitIdle()
{
    return waitScriptIdle(500);
}

// The line of a pause at another line than previous (-1 after 5 s).
int pausedLine(int previous = 0)
{
    // 500 polls of 10 ms make the 5 s. Passing the line of the last pause keeps a poll made right
    // after a step command from returning that old pause. A step that pauses on the same line
    // again would therefore run into the -1. The default 0 accepts the first pause found, as lines
    // start at 1.
    for (int k = 0; k < 500; ++k) {
        if (CScriptRunner *r = findPausedScript(); r && r->currentLine.load() != previous)
            return r->currentLine.load();
        QTest::qWait(10);
    }
    return -1;
}

// Handles one round of pending events after the command, so work it queued gets a chance to run
// before the caller looks.
void runCmd(CZnApp *a, int id)
{
    a->mainFrame()->runCommand(id);
    QApplication::processEvents();
}
}  // namespace

TEST(ScriptApp, DocumentRunAndStepCommands)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    openText(
        dir,
        "steps.zns",
        "function f(a) {\n  var b = a + 1;\n  return b;\n}\nvar x = 1;\nx = f(x);\nx = f(x);\nwriteln('x=', x);\n");
    // 33178 without a run starts the document paused at its first line.
    runCmd(a, ID_SCRIPT_STEP);
    EXPECT_EQ(pausedLine(), 5);
    runCmd(a, ID_SCRIPT_STEP);
    EXPECT_EQ(pausedLine(5), 6);
    runCmd(a, ID_SCRIPT_STEP_IN);
    EXPECT_EQ(pausedLine(6), 2);
    runCmd(a, ID_SCRIPT_STEP_OUT);
    EXPECT_EQ(pausedLine(2), 7);
    runCmd(a, ID_SCRIPT_RUN_DOCUMENT);  // continues the paused run
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("x=3")), 5000);
}

TEST(ScriptApp, StopDuringInputAndStopForExit)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    CZnDoc *script = openText(dir, "input.zns", "var s = input();\nwriteln('got ', s);\n");
    runCmd(a, ID_SCRIPT_RUN_DOCUMENT);
    // The stop must meet the run inside input(), so the test waits for that state first. Run and
    // runner can both still be null shortly after the start, hence the checks before state is
    // read.
    ZN_EXPECT_EVENTUALLY(currentScriptRun() && currentScriptRun()->runner()
                             && currentScriptRun()->runner()->state.load() == SST_WAIT_LINE,
                         5000);
    runCmd(a, ID_SCRIPT_STOP);
    EXPECT_TRUE(waitIdle());
    // The stopped input() does not return to the script, so its writeln is not reached.
    EXPECT_FALSE(out.contains(QStringLiteral("got")));
    // A run waiting for input when the editor closes ends without a deadlock
    // (the script's window in front again: the run's output came to the front).
    CDocManager::instance()->activate(script);
    QApplication::processEvents();
    runCmd(a, ID_SCRIPT_RUN_DOCUMENT);
    ZN_EXPECT_EVENTUALLY(currentScriptRun() && currentScriptRun()->runner()
                             && currentScriptRun()->runner()->state.load() == SST_WAIT_LINE,
                         5000);
    // Called while the run still waits for a line; the run has to end without one being typed.
    stopAllScriptsForExit();
    EXPECT_TRUE(waitIdle());
}

TEST(ScriptApp, InsertTextTakesTheDocumentsNewlineAndClosedDocumentsFail)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    CZnDoc *target = openText(dir, "crlf.txt", "x\r\ny\r\n");
    const QString script = dir.filePath(QStringLiteral("ins.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("thisView.insertText(\"a\\nb\");\nvar d = thisDocument;\nstop;\nwriteln('[', d.getTitle(), ']');\n");
    f.close();
    // Run from disk without opening the script, so crlf.txt stays the active document and becomes
    // thisView and thisDocument. The script's "stop;" statement then pauses the run.
    runScriptFile(script, false);
    EXPECT_GT(pausedLine(), 0);
    // The script inserted "a\nb" at the start; its line feed became CR LF, the line end this
    // document uses.
    EXPECT_EQ(docText(target), QStringLiteral("a\r\nbx\r\ny\r\n"));
    // The document closes while the script holds its value.
    target->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(target, false);
    QApplication::processEvents();
    runCmd(a, ID_SCRIPT_RUN_DOCUMENT);  // continue
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("ZunoScript: 無効なドキュメントのメソッドをコールしています。")),
                         5000);
    // The failed getTitle() does not end the script: it yields an empty string, and writeln still
    // prints the brackets.
    EXPECT_TRUE(out.contains(QStringLiteral("[]")));
}

TEST(ScriptApp, RegisteredItemsAndViewMethodsInTheFrame)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    // The .cpp name selects the type that the script later reports as CPP.
    CZnDoc *doc = openText(dir, "lines.cpp", "one\ntwo\nthree\n");
    CGlobalSettings *gs = a->getGlobalSettings();
    // The tenth item shows "&0 " and the command when the title is empty;
    // control characters show as ^X; an empty item is disabled.
    gs->strings[GS::scriptTitle1 + 9].clear();
    gs->strings[GS::scriptFileName1 + 9] = QStringLiteral("#dd");
    // A tab is character 9, shown as ^I, the ninth letter.
    gs->strings[GS::scriptTitle1 + 1] = QStringLiteral("a\tb");
    gs->strings[GS::scriptTitle1 + 2].clear();
    gs->strings[GS::scriptFileName1 + 2].clear();
    SCmdUIState tenth, second, third;
    tenth.id = ID_SCRIPT_10;
    second.id = ID_SCRIPT_2;
    third.id = ID_SCRIPT_3;
    ASSERT_TRUE(a->commandMap().update(ID_SCRIPT_10, tenth));
    a->commandMap().update(ID_SCRIPT_2, second);
    a->commandMap().update(ID_SCRIPT_3, third);
    EXPECT_TRUE(tenth.text.startsWith(QStringLiteral("&0 #dd"))) << tenth.text.toStdString();
    EXPECT_TRUE(second.text.startsWith(QStringLiteral("&2 a^Ib"))) << second.text.toStdString();
    EXPECT_TRUE(tenth.enabled);
    EXPECT_FALSE(third.enabled);
    // "#" runs the rest as vi command keys: dd deletes the cursor line.
    runCmd(a, ID_SCRIPT_10);
    ZN_EXPECT_EQ_EVENTUALLY(docText(doc), QStringLiteral("two\nthree\n"), 3000);
    // View methods against the real view (the cursor may stand on the empty
    // line after the last newline).
    const QString script = dir.filePath(QStringLiteral("view.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("var v = thisView;\nv.setCursorPos(100000, 0);\nvar p = v.getCursorPos();\n"
            "writeln('pos=', p.line, ',', p.offset, ' sel=', v.getSelectedRange().getCount(), ' type=', "
            "v.getTypeSettings().getTypeName(), ' layout=', v.layoutedToLogical(2), ' lines=', v.getLineCount(), "
            "' l2=', v.getLineText(2));\nv.curUp(2);\nwriteln('up=', v.getCursorPos().line);\n");
    f.close();
    out.clear();
    runScriptFile(script, false);
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("up=")), 5000);
    EXPECT_TRUE(out.contains(QStringLiteral("pos=3,0 sel=0 type=CPP layout=2 lines=2 l2=three"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("up=1"))) << out.toStdString();
}

TEST(ScriptApp, HttpOverLoopback)
{
    QString out;
    scriptApp(&out);
    // With "allow" the requests go through without a question. The key is removed again at the end
    // of the test.
    QSettings().setValue(QStringLiteral("Settings/scriptAllowNetwork"), QStringLiteral("allow"));
    // A server that answers /ok with two lines and anything else with 404.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QStringList paths;
    // The server lives on the test's thread, so it answers only while one of the waits below runs
    // the event loop.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &paths] {
            const QByteArray request = s->readAll();
            // The request line reads like "GET /ok HTTP/1.1", so the second blank-separated word
            // is the path. value(1) gives an empty array instead of failing when there is no such
            // word.
            const QByteArray path = request.split(' ').value(1);
            paths.append(QString::fromLatin1(path));
            const QByteArray body = path == "/ok" ? QByteArray("one\r\ntwo") : QByteArray("missing");
            const QByteArray status = path == "/ok" ? QByteArray("200 OK") : QByteArray("404 Not Found");
            s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body);
            // The socket closes after the pending bytes are written, so the reply is not cut off.
            s->disconnectFromHost();
        });
    });
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("http.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("var p = '127.0.0.1:%1';\n"
                           "writeln('A[', httpGet(p + '/ok'), ']B[', httpGet('http://' + p + '/none'), ']C[', "
                           "httpGet(p), ']D[', httpGet('no-such-host.invalid/x'), ']E');\n")
                .arg(server.serverPort())
                .toUtf8());
    f.close();
    out.clear();
    runScriptFile(script, false);
    // The last call has to fail a host name lookup first, so this wait is longer than the others.
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("]E")), 20000);
    EXPECT_TRUE(waitIdle());
    // A: the CR LF becomes a line feed, and the last line gets one too. B and C: a 404 reply gives
    // an empty string, not the body "missing". D: a host that cannot be found gives the message
    // about a bad URL as the result, and the script goes on.
    EXPECT_TRUE(out.contains(QStringLiteral("A[one\ntwo\n]B[]C[]D[ZunoScript: 不正なURLです。\n]E")))
        << out.toStdString();
    // An address without a path asks for "/".
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/ok"), QStringLiteral("/none"), QStringLiteral("/")}));
    QSettings().remove(QStringLiteral("Settings/scriptAllowNetwork"));
}

TEST(ScriptApp, RunToCursorAndRedoCommand)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    // Opened first, so that the script opened after it is the active document when the step
    // command starts it.
    CZnDoc *other = openText(dir, "other.txt", "x\n");
    CZnDoc *doc =
        openText(dir,
                 "tocursor.zns",
                 "var a = 1;\na = a + 1;\na = a + 1;\na = a + 1;\nsetRedoCommand('dd');\nwriteln('a=', a);\n");
    runCmd(a, ID_SCRIPT_STEP);
    ASSERT_EQ(pausedLine(), 1);
    QTest::qWait(200);  // the pause shows its position
    CDocManager *mgr = CDocManager::instance();
    CZnView *view = mgr->firstTextView(doc);
    ASSERT_NE(view, nullptr);
    view->viewCore().setCursorPos(SLayoutPos(4, 0));
    // Enabled only in a view of the paused script's document.
    SCmdUIState st;
    st.id = ID_SCRIPT_RUN_TO_CURSOR;
    a->commandMap().update(ID_SCRIPT_RUN_TO_CURSOR, st);
    EXPECT_TRUE(st.enabled);
    // The same paused run, but now a view of another document is in front, so the command must
    // turn off.
    mgr->activate(other);
    QTest::qWait(100);
    a->commandMap().update(ID_SCRIPT_RUN_TO_CURSOR, st);
    EXPECT_FALSE(st.enabled);
    mgr->activate(doc);
    QTest::qWait(100);
    runCmd(a, ID_SCRIPT_RUN_TO_CURSOR);
    EXPECT_EQ(pausedLine(1), 4);
    runCmd(a, ID_SCRIPT_RUN_DOCUMENT);
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("a=4")), 5000);
    ASSERT_NE(a->viEngine(), nullptr);
    // setRedoCommand stores its keys as the record that the vi command '.' repeats.
    EXPECT_EQ(a->viEngine()->dotRecord, QStringLiteral("dd"));
}

TEST(ScriptApp, ConsoleViewFeedsInputAndKeys)
{
    QString out;
    scriptApp(&out);
    QTemporaryDir dir;
    CZnDoc *console = openText(dir, "console.txt", "");
    // Marks the document as a console: keys typed in its view then go to the waiting script
    // instead of into the text.
    console->isConsole = true;
    CZnView *view = CDocManager::instance()->firstTextView(console);
    ASSERT_NE(view, nullptr);
    const QString script = dir.filePath(QStringLiteral("in.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("var s = input();\nvar c = getch();\nwriteln('[', s, '][', c, ']');\n");
    f.close();
    out.clear();
    runScriptFile(script, false);
    // Polls for up to 5 s until the run reaches the given state. Keys sent before the script waits
    // for them would not test input() or getch(), so each group of keys below is preceded by this
    // wait.
    auto waitState = [](int state) {
        for (int k = 0; k < 500; ++k) {
            CScriptRun *run = currentScriptRun();
            if (run && run->runner() && run->runner()->state.load() == state)
                return true;
            QTest::qWait(10);
        }
        return false;
    };
    ASSERT_TRUE(waitState(SST_WAIT_LINE));
    view->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view);
    // Typed characters echo in the console; BackSpace takes the last one back.
    QTest::keyClicks(view, QStringLiteral("abx"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitState(SST_WAIT_KEY));
    view->setFocus();
    // getch() takes one character, so c is "z" and the "q" is not part of the result.
    QTest::keyClicks(view, QStringLiteral("zq"));
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("[ab][z]")), 5000);
    // The output is a log of what was echoed: the "x" was printed before BackSpace took it out of
    // the input, so it still shows here.
    EXPECT_TRUE(out.contains(QStringLiteral("abx"))) << out.toStdString();
    // Ctrl+C in a text view stops a waiting run.
    runScriptFile(script, false);
    ASSERT_TRUE(waitState(SST_WAIT_LINE));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(waitIdle());
}

TEST(ScriptApp, ScriptFileDialog)
{
    scriptApp(nullptr);
    CHistoryList history(20);
    history.add(QStringLiteral("older.zns"));
    history.add(QStringLiteral("newer.zns a b"));
    const struct {
        bool scriptMode;
        bool checkStep;
        const char *typed;
        const char *title;
        // The expected step value. The second row ticks the box too but expects 0, because outside
        // script mode the tick is ignored.
        int step;
    } cases[] = {
        {true, true, "run.zns x", "ｽｸﾘﾌﾟﾄﾌｧｲﾙ実行", 1},
        {false, true, "ls -l", "外部ｺﾏﾝﾄﾞ実行", 0},  // the step box only in script mode
    };
    for (const auto &c : cases) {
        CExecDlg dlg;
        dlg.scriptMode = c.scriptMode;
        // Both rows share this list. The second row still finds two entries with "newer.zns a b"
        // first, so accepting the dialog does not itself add the typed command.
        dlg.history = &history;
        QString shownText, title;
        int items = 0;
        // exec() blocks, so the entries are read and the dialog is accepted from a timer that
        // fires inside its event loop. The shown text must be copied before it is overwritten.
        QTimer::singleShot(0, &dlg, [&] {
            shownText = dlg.commandBox()->currentText();
            items = dlg.commandBox()->count();
            title = dlg.windowTitle();
            dlg.commandBox()->setEditText(QString::fromUtf8(c.typed));
            dlg.stepBox()->setChecked(c.checkStep);
            dlg.accept();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(shownText, QStringLiteral("newer.zns a b"));  // the newest entry
        EXPECT_EQ(items, 2);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(dlg.commandText, QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.step, c.step);
    }
    // A path with a blank is quoted so that it stays one word in a command line; one without is
    // passed through unchanged.
    EXPECT_EQ(CExecDlg::pathForCommand(QStringLiteral("/a b/c.zns")), QStringLiteral("\"/a b/c.zns\""));
    EXPECT_EQ(CExecDlg::pathForCommand(QStringLiteral("/a/c.zns")), QStringLiteral("/a/c.zns"));
}

// The registration dialog: in a command entry Shift+Escape and Shift+Enter
// type an ESC and a line feed (plain Enter still presses OK); what OK
// stores comes back from the saved settings. Its captions and hint.
TEST(ScriptApp, RegistrationDialogTypesEnterAndEscapeIntoCommands)
{
    CZnApp *a = scriptApp(nullptr);
    CGlobalSettings *gs = a->getGlobalSettings();
    // Kept to be put back at the end, since OK overwrites the first entry both in memory and in
    // the store.
    const QString keepTitle = gs->strings[GS::scriptTitle1], keepCommand = gs->strings[GS::scriptFileName1];
    gs->strings[GS::scriptTitle1].clear();
    gs->strings[GS::scriptFileName1].clear();
    QString title;
    QStringList labels;
    bool seen = false;
    // The command creates the dialog itself and blocks until it closes, so the timer has to find
    // it as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CRegScriptDlg *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test. The seen flag, set after it,
        // tells the test below whether the dialog was really found.
        ASSERT_TRUE(dlg);
        seen = true;
        title = dlg->windowTitle();
        for (const QLabel *l : dlg->findChildren<QLabel *>())
            labels << l->text();
        QLineEdit *entry = dlg->commandEdit(0);
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("#Ahi"));
        QTest::keyClick(entry, Qt::Key_Escape, Qt::ShiftModifier);
        QTest::keyClicks(entry, QStringLiteral("X"));
        QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
        // Shift+Enter must have gone into the entry: had it pressed OK, the dialog would be closed
        // by now.
        ASSERT_TRUE(dlg->isVisible());
        QTest::keyClick(entry, Qt::Key_Return);
        // If Enter did not close the dialog, reject it, or the command that opened it would never
        // return.
        if (dlg->isVisible())
            dlg->reject();
    });
    runCmd(a, ID_SCRIPT_REGISTER);
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, QStringLiteral("スクリプト登録"));
    for (const char *text : {"タイトル：",
                             "{ファイル名 | #<vi command>}：",
                             "(Enter は Shit + Enter で、Esc は Shift + Esc で入力)",
                             "Script&1:",
                             "Script&9:",
                             "Script1&0:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    // The escape \x1b ends before the X because X is no hexadecimal digit; a letter from A to F
    // there would be read as part of the number.
    const QString typed = QStringLiteral("#Ahi\x1bX\n");
    EXPECT_EQ(gs->strings[GS::scriptFileName1], typed);
    // A second settings object loaded from the store shows that OK saved the text and did not
    // merely change the one in use.
    CGlobalSettings stored;
    stored.loadFromRegistry();
    EXPECT_EQ(stored.strings[GS::scriptFileName1], typed);
    gs->strings[GS::scriptTitle1] = keepTitle;
    gs->strings[GS::scriptFileName1] = keepCommand;
    // Saves the restored title and command, so the test's command does not stay registered in the
    // store.
    gs->saveToRegistry();
}

TEST(ScriptApp, IsMatchedFollowsTheViSearchAndPlaySoundUsesThePlayer)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    openText(dir, "search.txt", "one\ntwo\nthree\n");
    CViEngine *vi = a->viEngine();
    ASSERT_NE(vi, nullptr);
    CGlobalSettings *gs = a->getGlobalSettings();
    const int viWas = gs->bools[GB::vi];
    gs->bools[GB::vi] = 1;
    // The search keys below are vi commands, so the engine must not be in insert mode.
    vi->setMode(CViEngine::ModeCommand);
    const QString script = dir.filePath(QStringLiteral("matched.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("writeln('matched=', thisView.isMatched());\n");
    f.close();
    const struct {
        const char *keys;
        const char *expected;
    } rows[] = {
        {"/two\r", "matched=1"},
        {"/nowhere\r", "matched=0"},
        {"/thr\r", "matched=1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keys);
        vi->sendKeys(QString::fromLatin1(row.keys), false);
        // The last character of the expected text gives the result: "matched=1" means the search
        // must have succeeded. The engine's flag is checked first, then the value the script reads
        // through isMatched().
        EXPECT_EQ(vi->lastSearchSucceeded, QByteArray(row.expected).endsWith('1'));
        out.clear();
        runScriptFile(script, false);
        EXPECT_TRUE(waitIdle());
        ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("matched=")), 5000);
        EXPECT_TRUE(out.contains(QString::fromLatin1(row.expected))) << out.toStdString();
    }
    gs->bools[GB::vi] = viWas;
    vi->setMode(CViEngine::ModeInsert);
    // playSound hands a wave file to the application's player; a file that
    // does not exist or is no wave file (or no sound device) is no error
    // for the script and never reaches the player.
    const QString sound = dir.filePath(QStringLiteral("tick.wav"));
    {
        // 8 kHz, 8-bit mono PCM, eight samples.
        QByteArray wav("RIFF");
        auto le32 = [&](quint32 v) {
            for (int i = 0; i < 4; ++i)
                wav.append(char((v >> (8 * i)) & 0xFF));
        };
        auto le16 = [&](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
        // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format
        // chunk, 8 for the data header, which makes 36, plus the 8 sample bytes.
        le32(36 + 8);
        wav.append("WAVEfmt ");
        // The 16 bytes of the format chunk: format 1 (PCM), one channel, 8000 samples a second,
        // 8000 bytes a second, 1 byte per sample frame, 8 bits per sample.
        le32(16), le16(1), le16(1), le32(8000), le32(8000), le16(1), le16(8);
        wav.append("data");
        le32(8);
        // 8-bit PCM samples are unsigned, so 0x80 is the middle level, which is silence.
        wav.append(8, char(0x80));
        // Closed by its destructor at the end of this block, so the bytes are on disk before the
        // script plays the file.
        QFile w(sound);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(wav);
    }
    // The order matters: the player must still be null after the missing file and after the script
    // file, which is no wave file. The real sound comes last because it creates the player.
    for (const QString &file : {dir.filePath(QStringLiteral("missing.wav")), script, sound}) {
        QFile g(script);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QStringLiteral("playSound('%1');\nwriteln('played');\n").arg(file).toUtf8());
        g.close();
        out.clear();
        runScriptFile(script, false);
        EXPECT_TRUE(waitIdle());
        ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("played")), 5000);
        EXPECT_FALSE(out.contains(QStringLiteral("ZunoScript:"))) << out.toStdString();
        if (file != sound) {
            EXPECT_EQ(a->soundPlayer(), nullptr) << file.toStdString();
        }
    }
    ASSERT_NE(a->soundPlayer(), nullptr);
    ASSERT_NE(qobject_cast<QSoundEffect *>(a->soundPlayer()), nullptr);
    // The source is the last file of the loop, so the path given to the script is the one that
    // reached the player.
    EXPECT_EQ(qobject_cast<QSoundEffect *>(a->soundPlayer())->source(), QUrl::fromLocalFile(sound));
}

// Text pasted into the console or committed there by an input method goes
// to input() (echoed to the output), not into the console's document.
TEST(ScriptApp, ConsolePasteAndInputMethodTextFeedInput)
{
    QString out;
    CZnApp *a = scriptApp(&out);
    QTemporaryDir dir;
    CZnDoc *console = openText(dir, "console2.txt", "");
    console->isConsole = true;
    CZnView *view = CDocManager::instance()->firstTextView(console);
    ASSERT_NE(view, nullptr);
    const QString script = dir.filePath(QStringLiteral("paste.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("var s = input();\nvar t = input();\nwriteln('[', s, '][', t, ']');\n");
    f.close();
    out.clear();
    runScriptFile(script, false);
    // input() first gives the run's own output window the focus; the test's
    // console takes it back only after that has settled.
    auto waitLine = [] {
        for (int k = 0; k < 500; ++k) {
            CScriptRun *run = currentScriptRun();
            if (run && run->runner() && run->runner()->state.load() == SST_WAIT_LINE) {
                // The state alone is not enough: the output window may still be taking the focus,
                // and it would win over the console's if the test went on at once.
                QTest::qWait(100);
                return true;
            }
            QTest::qWait(10);
        }
        return false;
    };
    ASSERT_TRUE(waitLine());
    CDocManager::instance()->activate(console);
    view->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    // No line end in this text, so the paste alone does not complete the first input(); the input
    // method's text is appended to it, and Return ends the line.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    runCmd(a, ID_EDIT_PASTE);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(view, &commit);
    QTest::keyClick(view, Qt::Key_Return);
    // A pasted line end completes the second line.
    ASSERT_TRUE(waitLine());
    // The CR LF ends the line without a key press and is not part of the value, so t is "two".
    QApplication::clipboard()->setText(QStringLiteral("two\r\n"));
    CDocManager::instance()->activate(console);
    view->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view);
    runCmd(a, ID_EDIT_PASTE);
    EXPECT_TRUE(waitIdle());
    ZN_EXPECT_EVENTUALLY(out.contains(QStringLiteral("[pasted日本語][two]")), 5000);
    EXPECT_TRUE(out.contains(QStringLiteral("pasted日本語"))) << out.toStdString();
    // The pasted and committed text went to the script, so the console's document must still be
    // empty.
    EXPECT_EQ(docText(console), QString());
}

// The e flag of a substitution: each match's value comes from the script
// expression, which sees the match, the text around it and the groups.
TEST(ScriptApp, SubstitutionExpressionsSeeTheMatch)
{
    CViEngine *vi = scriptApp(nullptr)->viEngine();
    QTemporaryDir dir;
    CZnDoc *doc = openText(dir, "subst.txt", "");
    // All rows work on "n7 n12 x3y". In the first, $& counts as a number: 7, 12 and 3 become 14,
    // 24 and 6. In the second, the group takes one digit, so "n12" becomes "<1>" and the 2 stays.
    // In the third, x is replaced by the text before it, a bar and the text after it; the latter
    // includes the line's newline, which splits the result into two lines.
    const struct {
        const char *command, *line;
    } cases[] = {
        {"s/[0-9]+/$&*2/ge", "n14 n24 x6y\n"},
        {"s/n([0-9])/\"<\"+$1+\">\"/ge", "<7> <1>2 x3y\n"},
        {"s/x/$`+\"|\"+$'/e", "n7 n12 n7 n12 |3y\n3y\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        STextPos end;
        // The whole text is replaced before each command, so a row does not see the result of the
        // one before.
        doc->engine()->replaceText(STextPos(1, 0), doc->engine()->endPosition(), QStringLiteral("n7 n12 x3y\n"), end);
        vi->executeExCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(docText(doc), QString::fromUtf8(c.line));
    }
    doc->setModifiedFlag(false);
}
