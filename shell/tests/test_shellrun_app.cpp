// Shell commands in the running application: the expanded line then the
// output, filters that replace a range as one undo step, refusals while a
// command runs or when nothing may change, Esc ending a command, and no
// temporary folder left behind.

#include "apptestutil.h"
#include "engine/editengine.h"
#include "settings/cmdids_tools.h"
#include "settings/globalsettings.h"
#include "script/shellmacros.h"
#include "textwin/ui/childframe.h"
#include "script/ui/cmdexecdlg.h"
#include "textwin/ui/viewvihost.h"
#include "document/zndoc.h"
#include "edit/viengine.h"
#include "edit/vistate.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "views/dirpane.h"
#include "views/projectdoc.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>

namespace {

QString g_output;

CZnApp *app()
{
    CZnApp *a = testApp("shell_test_shellrun_app", 900, 600);
    static bool wired = false;
    if (!wired) {
        wired = true;
        a->outputSink = [](const QString &text, bool, bool) { g_output += text; };
        a->mainFrame()->startOutputDrain();
        // A temporary folder of this program's own, so that other test
        // programs running at the same time leave nothing in it.
        const QString tmp = testAppDir()->filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    return a;
}

QStringList shellTempDirs()
{
    app();
    return QDir::temp().entryList({QStringLiteral("zunoShell-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Waits until the reader thread is done and the frame drained its queue.
void waitForOutput()
{
    QElapsedTimer t;
    t.start();
    while (app()->shellCommandRunning() && t.elapsed() < 10000)
        QTest::qWait(10);
    QTest::qWait(60);
}

class ShellRunApp : public ::testing::Test {
protected:
    void open(const QByteArray &bytes, const QString &name = QString())
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 1;
        path = testAppDir()->filePath(name.isEmpty() ? QStringLiteral("s%1.txt").arg(++serial) : name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        pane = frames.front()->activeView();
        ASSERT_TRUE(pane && pane->viHost());
        host = pane->viHost();
        pane->textView()->setFocus();
        QApplication::processEvents();
        g_output.clear();
    }
    void TearDown() override
    {
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    QString text() const { return doc->engine()->text(); }
    bool run(const QString &command, bool pipe, bool replace, SLayoutPos from, SLayoutPos to, QString *error)
    {
        return app()->runShellCommandIn(host, command, true, pipe, replace, from, to, error);
    }
    static inline int serial = 0;
    QString path;
    CZnDoc *doc = nullptr;
    CViewPane *pane = nullptr;
    CViewViHost *host = nullptr;
};

QByteArray oracle(const QString &command, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

}  // namespace

TEST_F(ShellRunApp, ExpandedLineThenOutputWithNamesIntact)
{
    open("hello\n", QStringLiteral("a b;c.txt"));
    QString error;
    ASSERT_TRUE(run(QStringLiteral("wc -c %; printf '<%%s>\\n' &f"), false, false, {1, 0}, {1, 0}, &error))
        << error.toStdString();
    waitForOutput();
    const QString expanded = QStringLiteral("wc -c '%1'; printf '<%s>\\n' 'a b;c.txt'").arg(path);
    EXPECT_TRUE(g_output.startsWith(expanded + QStringLiteral("\n\n"))) << g_output.toStdString();
    EXPECT_TRUE(g_output.contains(QStringLiteral("6 ") + path)) << g_output.toStdString();
    EXPECT_TRUE(g_output.contains(QStringLiteral("<a b;c.txt>"))) << g_output.toStdString();
    EXPECT_FALSE(QFile::exists(testAppDir()->filePath(QStringLiteral("c.txt"))));
    EXPECT_EQ(text(), QStringLiteral("hello\n"));
    EXPECT_TRUE(shellTempDirs().isEmpty());
}

TEST_F(ShellRunApp, ErrorsMergeIntoTheOutput)
{
    open("x\n");
    QString error;
    // '&' stands for itself only doubled.
    ASSERT_TRUE(run(QStringLiteral("echo out; echo err >&&2; exit 3"), false, false, {1, 0}, {1, 0}, &error));
    waitForOutput();
    EXPECT_EQ(g_output, QStringLiteral("echo out; echo err >&2; exit 3\n\nout\nerr\n\r\n"));
}

TEST_F(ShellRunApp, FilterReplacesTheRangeAsOneUndoStep)
{
    const QByteArray lines = "pear\nApple\n漢字\nbanana\n10\n9\napple\n";
    open("head\n" + lines + "tail\n");
    QString error;
    // Lines 2 to 8 through the command.
    ASSERT_TRUE(run(QStringLiteral("LC_ALL=C sort"), true, true, {2, 0}, {9, 0}, &error)) << error.toStdString();
    const QString sorted = QString::fromUtf8(oracle(QStringLiteral("LC_ALL=C sort"), lines));
    EXPECT_EQ(text(), QStringLiteral("head\n") + sorted + QStringLiteral("tail\n"));
    EXPECT_TRUE(g_output.startsWith(QStringLiteral("LC_ALL=C sort\n\n")));
    CViewCore &core = pane->textView()->viewCore();
    ASSERT_TRUE(core.undo());
    EXPECT_EQ(text(), QString::fromUtf8("head\n" + lines + "tail\n"));
    ASSERT_TRUE(core.redo());
    EXPECT_EQ(text(), QStringLiteral("head\n") + sorted + QStringLiteral("tail\n"));
    EXPECT_TRUE(shellTempDirs().isEmpty());

    // An empty range takes the output at its place; nothing is piped in.
    ASSERT_TRUE(run(QStringLiteral("printf 'mid\\n'"), false, true, {2, 0}, {2, 0}, &error));
    EXPECT_TRUE(text().startsWith(QStringLiteral("head\nmid\n"))) << text().toStdString();
}

TEST_F(ShellRunApp, Refusals)
{
    open("one\ntwo\n");
    QString error;
    // A placeholder without a value: nothing runs, nothing is written.
    doc->engine()->setFilePath(QString());
    EXPECT_FALSE(run(QStringLiteral("cat %"), false, false, {1, 0}, {1, 0}, &error));
    EXPECT_EQ(error, QStringLiteral("現ドキュメントはファイル名を持っていません。"));
    EXPECT_TRUE(g_output.isEmpty());
    doc->engine()->setFilePath(path);

    // A document that takes no edits keeps its range; the command does not run.
    pane->textView()->setReadOnly(true);
    error.clear();
    EXPECT_FALSE(run(QStringLiteral("sort"), true, true, {1, 0}, {3, 0}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(text(), QStringLiteral("one\ntwo\n"));
    pane->textView()->setReadOnly(false);

    // A second command while one runs is refused; Esc ends the first and
    // leaves the range as it was; input meanwhile does not reach the text.
    bool secondRefused = false;
    QString secondError;
    QTimer::singleShot(150, [&] {
        secondRefused = !run(QStringLiteral("echo no"), false, false, {1, 0}, {1, 0}, &secondError);
        QTest::keyClick(pane->textView(), Qt::Key_X);
        QTest::keyClick(pane->textView(), Qt::Key_Escape);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(run(QStringLiteral("sleep 20; echo late"), true, true, {1, 0}, {3, 0}, &error));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(secondRefused);
    EXPECT_EQ(secondError, QStringLiteral("外部コマンドを実行中です。"));
    EXPECT_EQ(text(), QStringLiteral("one\ntwo\n"));
    EXPECT_FALSE(app()->shellCommandRunning());
    EXPECT_TRUE(shellTempDirs().isEmpty());
}

TEST_F(ShellRunApp, ExDialogRunsTheCommandOnTheSelection)
{
    open("c\nb\na\n");
    CViewCore &core = pane->textView()->viewCore();
    core.selectRange({1, 0}, {4, 0}, true, false);
    withDialog<CCmdExecDlg>([] { app()->mainFrame()->runCommand(ID_RUN_EXTERNAL_COMMAND); },
                            [](CCmdExecDlg &d) {
                                EXPECT_TRUE(d.insertBox()->isEnabled());
                                EXPECT_TRUE(d.passBox()->isEnabled());
                                d.commandEdit()->setText(QStringLiteral("LC_ALL=C sort"));
                                d.insertBox()->setChecked(true);
                                d.passBox()->setChecked(true);
                                d.accept();
                            });
    EXPECT_EQ(text(), QStringLiteral("a\nb\nc\n"));

    // Without a selection the pass box is off and the output goes to the caret.
    core.setCursorPos({4, 0});
    withDialog<CCmdExecDlg>([] { app()->mainFrame()->runCommand(ID_RUN_EXTERNAL_COMMAND); },
                            [](CCmdExecDlg &d) {
                                EXPECT_TRUE(d.insertBox()->isEnabled());
                                EXPECT_FALSE(d.passBox()->isEnabled());
                                d.commandEdit()->setText(QStringLiteral("echo end"));
                                d.insertBox()->setChecked(true);
                                d.accept();
                            });
    EXPECT_EQ(text(), QStringLiteral("a\nb\nc\nend\n"));
}

// With a project or directory view active, "%" names its file (or the
// entry selected in the directory view) and "&L" lists the project's members.
TEST_F(ShellRunApp, ProjectAndDirectoryViewsNameTheirFiles)
{
    app();
    CDocManager *mgr = CDocManager::instance();
    const QString folder = testAppDir()->filePath(QStringLiteral("listed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList members;
    for (const char *name : {"one.c", "two words.c"}) {
        members << folder + u'/' + QString::fromLatin1(name);
        QFile f(members.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("int x;\n");
    }
    const QString prj = folder + QStringLiteral("/p.prj");
    {
        CProjectDoc project;
        project.setPathName(prj);
        for (const QString &m : members)
            project.addMember(m);
        ASSERT_TRUE(project.saveToFile(prj));
    }
    ASSERT_NE(mgr->openProject(prj), nullptr);
    QApplication::processEvents();
    g_output.clear();
    // No text window: the runner asks the application about the active one.
    QString error;
    EXPECT_TRUE(app()->runShellCommandIn(nullptr, QStringLiteral("cat &L; echo %"), true, false, false, {}, {}, &error))
        << error.toStdString();
    waitForOutput();
    EXPECT_TRUE(g_output.contains(members.join(u'\n') + u'\n' + prj)) << g_output.toStdString();

    // The directory view: its selected entry; on ".." the folder above.
    ASSERT_NE(mgr->openDirectoryView(folder), nullptr);
    QApplication::processEvents();
    auto *dirFrame = qobject_cast<CDirFrame *>(app()->getActiveView());
    ASSERT_TRUE(dirFrame && dirFrame->activeView());
    CDirPane &pane = dirFrame->activeView()->pane();
    for (const auto &[entry, named] : {std::pair{QStringLiteral("two words.c"), members[1]},
                                       std::pair{QStringLiteral(".."), QFileInfo(folder).path()}}) {
        ASSERT_TRUE(pane.selectEntry(entry));
        g_output.clear();
        EXPECT_TRUE(app()->runShellCommandIn(
            nullptr, QStringLiteral("echo \"[%]\"; cat &L"), true, false, false, {}, {}, &error))
            << error.toStdString();
        waitForOutput();
        EXPECT_TRUE(g_output.endsWith(u'[' + named + QStringLiteral("]\n\r\n"))) << g_output.toStdString();
    }
    for (CProjectDoc *p : mgr->projectDocuments())
        p->setModified(false);
}

TEST(CmdExecDlg, ChosenPathsStayThemselves)
{
    struct {
        const char *path, *out;
    } cases[] = {
        {"/usr/bin/wc", "/usr/bin/wc"},
        {"/t/a b", "'/t/a b'"},
        {"/t/it's;x", "'/t/it'\\''s;x'"},
        {"/t/100%#&.txt", "'/t/100%%##&&.txt'"},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QString inLine = CCmdExecDlg::pathForCommand(path);
        EXPECT_EQ(inLine, QString::fromUtf8(c.out)) << c.path;
        // Through the expansion and the shell it is the path again.
        QString expanded, message;
        SCommandMacroContext context;
        context.currentPath = QStringLiteral("/cur");
        ASSERT_TRUE(expandCommandMacros(expanded, QStringLiteral("printf %%s ") + inLine, context, &message));
        EXPECT_EQ(QString::fromUtf8(oracle(expanded, QByteArray())), path) << expanded.toStdString();
    }
}

// The rc file runs before any window opens: a shell command without a range
// runs all the same, its output in the output; a line that needs a view's
// lines is skipped and the vi message names it.
TEST(ShellRunRcFile, ShellLinesWithoutAView)
{
    app();
    const QString home = testAppDir()->filePath(QStringLiteral("rchome"));
    QDir().mkpath(home);
    const QString keptHome = app()->homeDir;
    app()->homeDir = home;
    CViState *vi = viState(app()->viEngine());
    const QString noView = QStringLiteral(": ビューがアクティブでないと実行できません。");
    struct {
        const char *line;    // the rc file's text
        const char *output;  // a line of the output
        QString message;
    } cases[] = {
        {"!echo rc-said-hello", "\nrc-said-hello\n", QString()},
        {"!echo $((6*7))", "\n42\n", QString()},
        // the second waits for the first to end
        {"!sleep 0.3; echo rc-one\n!echo rc-two", "\nrc-two\n", QString()},
        {"%!sort", "", QStringLiteral("%!sort") + noView},
        {"r !echo x", "", QStringLiteral("r !echo x") + noView},
    };
    for (const auto &c : cases) {
        // No window, no target view (an output view may have opened).
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CViEngine *engine = app()->viEngine();
        while (IViHost *v = engine->targetView())
            engine->forgetView(v);
        QFile rc(home + QStringLiteral("/.zunorc"));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rc.write(QByteArray(c.line) + '\n');
        rc.close();
        rc.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        g_output.clear();
        vi->message.clear();
        app()->runRcFile();
        waitForOutput();
        if (*c.output)
            EXPECT_TRUE(g_output.contains(QString::fromUtf8(c.output))) << c.line << ": " << g_output.toStdString();
        else
            EXPECT_TRUE(g_output.isEmpty()) << c.line << ": " << g_output.toStdString();
        EXPECT_EQ(vi->message, c.message) << c.line << ": " << vi->message.toStdString();
    }
    app()->homeDir = keptHome;
}
