/*
 * Runs a shell command for the editor, either detached or with its output captured in a temporary
 * folder. A captured run takes text from the given range as input if asked, expands placeholders,
 * then waits in a nested event loop that holds back user input. Its output then replaces the range
 * in the text or is handed to the host for streaming. The dialog entry point collects the command
 * and the selection and passes them to the same run.
 */
#include "script/ui/shellrun.h"

#include "edit/editops.h"
#include "edit/vihost.h"
#include "engine/effectgate.h"
#include "engine/enginesignals.h"
#include "engine/enginetext.h"
#include "script/ui/cmdexecdlg.h"
#include "view/layoutpos.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Holds back user input while a command runs; Esc ends the command.
class CShellInputHold : public QObject {
public:
    explicit CShellInputHold(QProcess *process) : m_process(process) { qApp->installEventFilter(this); }
    ~CShellInputHold() override { qApp->removeEventFilter(this); }
    bool cancelled = false;

protected:
    // Installed on the application, so it sees events before their receivers do. Returning true
    // swallows input and window closing, while painting and timers pass, so the display stays
    // alive during the wait.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && !cancelled) {
                // Set before the kill, so a repeated Esc doesn't kill again and the run can tell a
                // cancel from a normal end.
                cancelled = true;
                m_process->kill();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(watched, e);
        }
    }

private:
    QProcess *m_process;
};

}  // namespace

bool CShellCommandRunner::running() const
{
    // A captured run counts as running until its output has been streamed, not just until the
    // process ends.
    return m_running || m_host.outputStreaming();
}

bool CShellCommandRunner::run(const SShellWindow &window, const QString &command, bool capture, bool pipeRange,
                              bool replaceRange, const SLayoutPos &start, const SLayoutPos &end, QString *error)
{
    IViHost *host = window.host;
    SLayoutPos from = start, to = end;
    auto report = [&](const QString &text) {
        if (error)
            *error = text;
        else
            QMessageBox::warning(m_host.mainWindow(), QStringLiteral("Zuno"), text);
    };
    // The nested loop below still delivers events, so a second call can arrive while the first is
    // waiting.
    if (running()) {
        report(QStringLiteral("外部コマンドを実行中です。"));
        return false;
    }
    if (command.trimmed().isEmpty())
        return false;
    if (!effectAllowed(EEffect::Program, command))
        return false;
    if (!capture) {
        // Started as typed, without placeholders.
        return QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    }
    CViewCore *core = host ? host->viewCore() : nullptr;
    CViewLineMgr *lines = core ? core->getLineMgr() : nullptr;
    CEditEngine *engine = core ? core->getEngine() : nullptr;
    if (!lines) {
        // Without text there is nothing to pipe or replace. Clearing both flags also keeps the
        // later uses of lines and host behind them from meeting null.
        pipeRange = replaceRange = false;
    } else {
        // Both ends are clamped to the end of the text, then put in order. A start past the end
        // with an earlier end becomes the range from that earlier position to the end of the text.
        const SLayoutPos last = lines->endPos();
        if (last < to)
            to = last;
        if (last < from)
            from = last;
        if (to < from)
            std::swap(from, to);
    }
    // Checked before the start, so a command doesn't run for a result that could not be inserted.
    if (replaceRange && !host->isEditable()) {
        report(QStringLiteral("書き込み禁止です。"));
        return false;
    }

    // One private folder per command; removed when the output is read.
    auto dir = std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zunoShell-XXXXXX")));
    // The shared pointer owns the folder, so each early return below also removes it.
    if (!dir->isValid())
        return false;
    const QString inputPath = dir->filePath(QStringLiteral("zunoShell.inp"));
    const QString outputPath = dir->filePath(QStringLiteral("zunoShell.tmp"));
    if (pipeRange) {
        QString text;
        lines->getText(from, to, text);
        QFile f(inputPath);
        if (!f.open(QIODevice::WriteOnly)) {
            report(QStringLiteral("can't open '%1'").arg(inputPath));
            return false;
        }
        // The file is closed, and so flushed, at the end of this block, before the shell opens it
        // as input.
        f.write(text.toLocal8Bit());
    }
    QString expanded, why;
    bool fileList = false;
    const QString currentPath = engine ? core->engineText()->filePath() : m_host.activeViewPath();
    if (!m_host.expandCommandLine(expanded, command, currentPath, &why, &fileList, dir->path())) {
        report(why);
        return false;
    }
    m_host.appendOutput(expanded + QStringLiteral("\n\n"));
    if (fileList) {
        // The members of the active project, one a line (empty without a
        // project view, but there for the command to read).
        QFile f(dir->filePath(QStringLiteral("pmfl.txt")));
        if (f.open(QIODevice::WriteOnly)) {
            // With a text engine the list stays empty; members are written only for a window
            // without one.
            if (!engine)
                for (const QString &member : m_host.activeProjectMembers())
                    f.write(QFile::encodeName(member) + '\n');
            f.close();
        }
    }

    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), expanded});
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With no piped range, a command that reads its input gets end of file at once instead of
    // waiting.
    process.setStandardInputFile(pipeRange ? inputPath : QProcess::nullDevice());
    process.setStandardOutputFile(outputPath);
    process.start();
    if (!process.waitForStarted(10000)) {
        m_host.appendOutput(QStringLiteral("外部コマンドを起動できませんでした。\n"));
        return false;
    }

    // Set only after a successful start; no return lies between here and the reset.
    m_running = true;
    QPointer<CZnView> view = window.view;
    // Tells a view lost during the run from a run that had none, since the guarded pointer is null
    // in both cases.
    const bool hadView = view;
    bool changed = false;
    CScopedSignalConnection watch;
    if (engine)
        watch = engineChangeSignal(*engine).connect([&changed](const STextChange &) { changed = true; });
    m_host.setStatusText(QStringLiteral("外部コマンド実行中（Esc で中止）"));
    bool cancelled = false;
    {
        // Lives only in this block, so input works again before a message box below needs it.
        CShellInputHold hold(&process);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        if (view)
            QObject::connect(view.data(), &QObject::destroyed, &loop, [&process] { process.kill(); });
        // A short command may have ended before the signals were connected; the loop would then
        // never be told to quit.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        // An error signal can also end the loop, so this makes sure the process is over and the
        // output file complete.
        process.waitForFinished(-1);
        cancelled = hold.cancelled;
    }
    m_running = false;
    m_host.setStatusText(QString());
    // Leaves before host and core are used again, as the view may be gone. Output written so far
    // is dropped with the folder.
    if (cancelled || (hadView && !view)) {
        m_host.appendOutput(QStringLiteral("外部コマンドを中止しました。\n"));
        return false;
    }

    if (replaceRange && view) {
        if (changed) {
            report(QStringLiteral("実行中に文書が変更されたため、結果を挿入しませんでした。"));
            return false;
        }
        CEditOps ops(host, core, window.vi);
        {
            // Removal and insertion share one undo step, closed before the redraw.
            CEditOps::CUndoStep step(ops);
            if (from != to)
                ops.replaceRange(from, to, QString(), nullptr, true);
            else
                core->setCursorPos(from);
            ops.insertFileAtCursor(outputPath);
        }
        host->redraw();
        m_host.activateTextWindow(host, view.data());
        return true;
    }

    // The reader thread streams the output; the folder goes when it is done.
    FILE *stream = std::fopen(QFile::encodeName(outputPath).constData(), "r");
    if (!stream) {
        m_host.appendOutput(QStringLiteral("一時ファイルを開けませんでした。\n"));
        return false;
    }
    // The reader gets a share of the folder, which keeps the file's place until it is done. True
    // here means streaming was handed over, not that the command succeeded.
    m_host.streamOutput(stream, dir);
    return true;
}

// Returns the dialog's result, not the outcome of the run; with no error string passed, the run
// shows its reports in message boxes.
int CShellCommandRunner::runFromDialog(const SShellWindow &window)
{
    CViewCore *core = window.host ? window.host->viewCore() : nullptr;
    CCmdExecDlg dlg(m_host.mainWindow());
    dlg.viewAvailable = core != nullptr;
    dlg.selectionExists = core && core->selectionKind == SelectionStream;
    const int result = dlg.exec();
    if (result != QDialog::Accepted || dlg.command.trimmed().isEmpty())
        return result;
    // Without a stream selection the range is empty at the cursor, so inserting the result
    // replaces nothing. With one, the result replaces the selection even if it wasn't passed as
    // input.
    SLayoutPos from = core ? core->getCursorPos() : SLayoutPos(1, 0);
    SLayoutPos to = from;
    if (dlg.selectionExists) {
        from = core->getSelStart();
        to = core->getSelEnd();
        if (to < from)
            std::swap(from, to);
    }
    run(window,
        dlg.command,
        true,
        dlg.passSelection && dlg.selectionExists,
        dlg.insertResult && core,
        from,
        to,
        nullptr);
    return result;
}
