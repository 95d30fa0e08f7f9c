// Shell commands: the external-command dialog, "!cmd" with its output in
// the output, "!!cmd" started on its own, and filters that pipe a range of a
// view through a command and replace it by the output.
//
// A captured command runs under /bin/sh with its own private temporary
// folder for the range it reads and the output it writes. While it runs the
// editor keeps painting and draining its queues, but user input is held
// back (the document cannot change under the command) except Esc, which
// ends the command; closing the view ends it too. The output then replaces
// the range as one undo step, or goes to the output through the reader
// thread.

#include "edit/editops.h"
#include "engine/editengine.h"
#include "engine/effectgate.h"
#include "engine/lockedstring.h"
#include "settings/globalsettings.h"
#include "shell/outputsink.h"
#include "shell/shellmacros.h"
#include "shell/ui/childframe.h"
#include "shell/ui/cmdexecdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/viewlinemgr.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

bool CZnApp::expandCommandMacros(QString &out, const QString &templ, const QString &currentPath, QString *message,
                                 EMacroQuoting quoting, bool *fileListUsed, const QString &tempDir)
{
    SCommandMacroContext context;
    context.currentPath = currentPath;
    context.alternatePath = activeDocumentHistory.getAt(1);
    context.homeDir = homeDir;
    context.tempDir = tempDir;
    const CGlobalSettings *g = getGlobalSettings();
    if (g)
        context.scriptDir = g->strings[GS::zunoScriptDir];
    context.alias = [g](const QString &name, QString &value) {
        if (!g)
            return false;
        const auto it = g->dirAlias.find(name);
        if (it == g->dirAlias.end())
            return false;
        value = it->second;
        return true;
    };
    return ::expandCommandMacros(out, templ, context, message, fileListUsed, quoting);
}

namespace {

CViewViHost *hostOfView(QWidget *view)
{
    for (QWidget *w = view; w; w = w->parentWidget())
        if (auto *pane = qobject_cast<CViewPane *>(w))
            return pane->viHost();
    return nullptr;
}

// Holds back user input while a command runs; Esc ends the command.
class CShellInputHold : public QObject {
public:
    explicit CShellInputHold(QProcess *process) : m_process(process) { qApp->installEventFilter(this); }
    ~CShellInputHold() override { qApp->removeEventFilter(this); }
    bool cancelled = false;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && !cancelled) {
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

bool CZnApp::shellCommandRunning() const
{
    return m_shellRunning || shellBusy;
}

void CZnApp::runShellCommand(const QString &command, bool capture, bool pipeRange, bool replaceRange,
                             const SLayoutPos *start, const SLayoutPos *end)
{
    CViewViHost *host = hostOfView(getActiveView());
    const SLayoutPos from = start ? *start : SLayoutPos(1, 0);
    const SLayoutPos to = end ? *end : from;
    runShellCommandIn(
        host, command, capture, pipeRange && start && end, replaceRange && start && end, from, to, nullptr);
}

bool CZnApp::runShellCommandIn(CViewViHost *host, const QString &command, bool capture, bool pipeRange,
                               bool replaceRange, const SLayoutPos &start, const SLayoutPos &end, QString *error)
{
    SLayoutPos from = start, to = end;
    auto report = [&](const QString &text) {
        if (error)
            *error = text;
        else
            QMessageBox::warning(getMainFrame(), QStringLiteral("Zuno"), text);
    };
    if (shellCommandRunning()) {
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
        pipeRange = replaceRange = false;
    } else {
        const SLayoutPos last = lines->endPos();
        if (last < to)
            to = last;
        if (last < from)
            from = last;
        if (to < from)
            std::swap(from, to);
    }
    if (replaceRange && !host->isEditable()) {
        report(QStringLiteral("書き込み禁止です。"));
        return false;
    }

    // One private folder per command; removed when the output is read.
    auto dir = std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zunoShell-XXXXXX")));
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
        f.write(text.toLocal8Bit());
    }
    QString expanded, why;
    bool fileList = false;
    if (!expandCommandMacros(expanded,
                             command,
                             engine ? engine->filePath : QString(),
                             &why,
                             EMacroQuoting::Shell,
                             &fileList,
                             dir->path())) {
        report(why);
        return false;
    }
    appendOutput(expanded + QStringLiteral("\n\n"), true, false);
    if (fileList) {
        // The member list of the active project; none is open here, so the
        // list is empty but the file is there for the command to read.
        QFile f(dir->filePath(QStringLiteral("pmfl.txt")));
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }

    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), expanded});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(pipeRange ? inputPath : QProcess::nullDevice());
    process.setStandardOutputFile(outputPath);
    process.start();
    if (!process.waitForStarted(10000)) {
        appendOutput(QStringLiteral("外部コマンドを起動できませんでした。\n"), true, false);
        return false;
    }

    m_shellRunning = true;
    QPointer<CZnView> view = host ? host->view() : nullptr;
    const bool hadView = view;
    bool changed = false;
    boost::signals2::scoped_connection watch;
    if (engine)
        watch = engine->changeSignal.connect([&changed](const STextChange &) { changed = true; });
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(QStringLiteral("外部コマンド実行中（Esc で中止）"));
    bool cancelled = false;
    {
        CShellInputHold hold(&process);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        if (view)
            QObject::connect(view.data(), &QObject::destroyed, &loop, [&process] { process.kill(); });
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        process.waitForFinished(-1);
        cancelled = hold.cancelled;
    }
    m_shellRunning = false;
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(QString());
    if (cancelled || (hadView && !view)) {
        appendOutput(QStringLiteral("外部コマンドを中止しました。\n"), true, false);
        return false;
    }

    if (replaceRange && view) {
        if (changed) {
            report(QStringLiteral("実行中に文書が変更されたため、結果を挿入しませんでした。"));
            return false;
        }
        CEditOps ops(host, core, host->vi());
        {
            CEditOps::CUndoStep step(ops);
            if (from != to)
                ops.replaceRange(from, to, QString(), nullptr, true);
            else
                core->setCursorPos(from);
            ops.insertFileAtCursor(outputPath);
        }
        host->redraw();
        host->activate();
        moveViewToFront(view.data());
        return true;
    }

    // The reader thread streams the output; the folder goes when it is done.
    FILE *stream = std::fopen(QFile::encodeName(outputPath).constData(), "r");
    if (!stream) {
        appendOutput(QStringLiteral("一時ファイルを開けませんでした。\n"), true, false);
        return false;
    }
    shellBusy = true;
    QThread *reader = QThread::create([stream, dir, this] { readShellOutput(stream, toolOutputQueue, shellBusy); });
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
    return true;
}

int CZnApp::runExternalCommand(QWidget *view)
{
    CViewViHost *host = hostOfView(view);
    CViewCore *core = host ? host->viewCore() : nullptr;
    CCmdExecDlg dlg(getMainFrame());
    dlg.viewAvailable = core != nullptr;
    dlg.selectionExists = core && core->selectionKind == SelectionStream;
    const int result = dlg.exec();
    if (result != QDialog::Accepted || dlg.command.trimmed().isEmpty())
        return result;
    SLayoutPos from = core ? core->getCursorPos() : SLayoutPos(1, 0);
    SLayoutPos to = from;
    if (dlg.selectionExists) {
        from = core->getSelStart();
        to = core->getSelEnd();
        if (to < from)
            std::swap(from, to);
    }
    runShellCommandIn(
        host, dlg.command, true, dlg.passSelection && dlg.selectionExists, dlg.insertResult && core, from, to, nullptr);
    return result;
}
