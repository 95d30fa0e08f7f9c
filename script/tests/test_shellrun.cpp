// Shell commands over a fake application: what a refused or failed command
// tells its caller, and how a captured command's output reaches the output.

#include "script/ui/shellrun.h"
#include "view/layoutpos.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs CShellCommandRunner against a host that records what it is told instead of showing it. The
// runner asks the host to expand the command line, reports progress as status text and hands the
// captured output over as a stream. One test covers commands that must not start, the other a real
// command from expansion to cleared status line. Both first call this helper, which reuses an
// existing QApplication or creates one that lives until the process ends.
QApplication *app()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "script_test_shellrun";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

// The flags and expandMessage are set by a test before the run; the remaining fields record the
// runner's calls.
class CFakeShellHost : public IShellRunHost {
public:
    bool streaming = false;
    bool expandOk = true;
    QString expandMessage;
    QString output;
    QStringList statusTexts;
    QString streamed;
    bool keptWhileStreamed = false;

    bool expandCommandLine(QString &out, const QString &templ, const QString &, QString *message, bool *fileListUsed,
                           const QString &tempDir) override
    {
        // A refusal fills the message and leaves the output text alone.
        if (!expandOk) {
            *message = expandMessage;
            return false;
        }
        out = templ;
        // Only &T is replaced, so all other text reaches the shell as the test wrote it.
        out.replace(QStringLiteral("&T"), tempDir);
        if (fileListUsed)
            *fileListUsed = false;
        return true;
    }
    void appendOutput(const QString &text) override { output += text; }
    void setStatusText(const QString &text) override { statusTexts.append(text); }
    QWidget *mainWindow() override { return nullptr; }
    void activateTextWindow(IViHost *, CZnView *) override {}
    void streamOutput(FILE *stream, std::shared_ptr<void> keep) override
    {
        // The keep handle is held until this call returns, which is after the last read.
        keptWhileStreamed = keep != nullptr;
        char buffer[256];
        size_t n;
        // Reads to the end before returning, so the test can check the text right after run(). The
        // stream is closed here, by its receiver.
        while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
            streamed += QString::fromLocal8Bit(buffer, qsizetype(n));
        std::fclose(stream);
    }
    bool outputStreaming() const override { return streaming; }
};

TEST(ShellRun, RefusedCommandsTellTheCallerAndRunNothing)
{
    app();
    const struct {
        const char *name;
        bool streaming;
        bool expandOk;
        const char *command;
        const char16_t *error;
    } cases[] = {
        {"output of the last command still read", true, true, "echo x", u"外部コマンドを実行中です。"},
        {"blank command line", false, true, "   ", u""},
        {"placeholder without a value", false, false, "wc %", u"no current file"},
    };
    for (const auto &c : cases) {
        CFakeShellHost host;
        host.streaming = c.streaming;
        host.expandOk = c.expandOk;
        host.expandMessage = QStringLiteral("no current file");
        CShellCommandRunner runner(host);
        QString error;
        const SLayoutPos at(1, 0);
        // A blank command also returns false but leaves the error empty, so a caller has nothing
        // to show; a failed expansion passes on the host's own message.
        EXPECT_FALSE(runner.run(SShellWindow(), QString::fromLatin1(c.command), true, false, false, at, at, &error))
            << c.name;
        EXPECT_EQ(error, QString::fromUtf16(c.error)) << c.name;
        EXPECT_TRUE(host.output.isEmpty()) << c.name;
        EXPECT_TRUE(host.streamed.isEmpty()) << c.name;
        // running() follows the host's streaming flag, so it is true in the first case although
        // this runner started nothing.
        EXPECT_EQ(runner.running(), c.streaming) << c.name;
    }
}

TEST(ShellRun, CapturedOutputIsStreamedWhileItsFolderIsKept)
{
    app();
    CFakeShellHost host;
    CShellCommandRunner runner(host);
    QString error;
    const SLayoutPos at(1, 0);
    // The command writes into its private folder; the reader gets the output
    // file of the same folder, which is kept until the reading ends.
    ASSERT_TRUE(runner.run(
        SShellWindow(), QStringLiteral("printf 'one\\ntwo\\n' > &T/x; cat &T/x"), true, false, false, at, at, &error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // The text arrives only if both uses of &T named the same existing folder.
    EXPECT_EQ(host.streamed, QStringLiteral("one\ntwo\n"));
    EXPECT_TRUE(host.keptWhileStreamed);
    // The command line itself goes to the ordinary output, apart from the captured text, and a
    // blank line closes the entry.
    EXPECT_TRUE(host.output.startsWith(QStringLiteral("printf ")));
    EXPECT_TRUE(host.output.endsWith(QStringLiteral("\n\n")));
    // The status line shows the run and is cleared after it.
    ASSERT_EQ(host.statusTexts.size(), 2);
    EXPECT_TRUE(host.statusTexts.front().contains(QStringLiteral("Esc")));
    EXPECT_TRUE(host.statusTexts.back().isEmpty());
    EXPECT_FALSE(runner.running());
}

}  // namespace
