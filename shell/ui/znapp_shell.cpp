// Shell commands of the ex command line: "!cmd" with its output in the
// output bar, "!!cmd" started on its own, and filters that pipe lines of a
// view through a command and replace them by its output.

#include "shell/shellmacros.h"
#include "shell/ui/znapp.h"

#include <QProcess>
#include <QThread>

bool CZnApp::expandCommandMacros(QString &out, const QString &templ, const QString &currentPath, QString *message)
{
    SCommandMacroContext context;
    context.currentPath = currentPath;
    context.alternatePath = activeDocumentHistory.getAt(1);
    context.homeDir = homeDir;
    return ::expandCommandMacros(out, templ, context, message);
}

bool CZnApp::runShellCommand(const QString &command, bool capture, const QString *input, QString *output)
{
    if (m_shellBusy || command.trimmed().isEmpty())
        return false;
    if (!capture)
        return QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!p.waitForStarted(5000)) {
        appendOutput(QStringLiteral("CreateProcess failed.\n"), true, false);
        return false;
    }
    m_shellBusy = true;
    if (input)
        p.write(input->toUtf8());
    p.closeWriteChannel();
    // The editor keeps painting while the command runs; input waits.
    while (!p.waitForFinished(10))
        processEvents(QEventLoop::ExcludeUserInputEvents);
    m_shellBusy = false;
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    else
        appendOutput(command + QStringLiteral("\n\n") + text + QStringLiteral("\r\n"), true, false);
    return p.exitStatus() == QProcess::NormalExit;
}
