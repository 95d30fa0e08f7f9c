// The application's side of the shell commands (script/ui/shellrun.h): the
// placeholders of command lines, the output, the window a filter wrote into
// and the reader of a command's output.

#include "engine/lockedstring.h"
#include "view/layoutpos.h"
#include "script/shellmacros.h"
#include "script/ui/shellrun.h"
#include "settings/diraliases.h"
#include "views/outputsink.h"
#include "textwin/ui/childframe.h"
#include "shell/framestatus.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/znapp.h"
#include "views/dirpane.h"
#include "views/projectdoc.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/projectframe.h"
#include "views/ui/projectview.h"

#include <QDir>
#include <QThread>

// Collects the values the placeholders can stand for and hands them to the free function of the
// same name. The leading :: on that call is required: without it the name would find this member
// instead.
bool CZnApp::expandCommandMacros(QString &out, const QString &templ, const QString &currentPath, QString *message,
                                 EMacroQuoting quoting, bool *fileListUsed, const QString &tempDir)
{
    SCommandMacroContext context;
    context.currentPath = currentPath;
    context.alternatePath = activeDocumentHistory.getAt(1);
    context.homeDir = homeDir;
    context.tempDir = tempDir;
    // The global values may be missing. Then scriptDir stays unset and the alias lookup answers
    // false for every name, while the other placeholders still get their values.
    const CGlobalValues *g = getGlobalValues();
    if (g)
        context.scriptDir = scriptFolderOf(*g);
    context.alias = [g](const QString &name, QString &value) { return g && lookupDirAlias(*g, name, value); };
    return ::expandCommandMacros(out, templ, context, message, fileListUsed, quoting);
}

namespace {

// Starts at the view itself and climbs through its parents, so a view nested inside a pane finds
// that pane's host. A null view, or one outside a CViewPane, gives null.
CViewViHost *hostOfView(QWidget *view)
{
    for (QWidget *w = view; w; w = w->parentWidget())
        if (auto *pane = qobject_cast<CViewPane *>(w))
            return pane->viHost();
    return nullptr;
}

// A null host yields a window with all three pointers null, which is what a command started
// outside a text pane passes on.
SShellWindow shellWindowOf(CViewViHost *host)
{
    SShellWindow window;
    window.host = host;
    window.view = host ? host->view() : nullptr;
    window.vi = host ? host->vi() : nullptr;
    return window;
}

// Lets the command runner reach the application through IShellRunHost. It keeps a plain pointer to
// the application and owns nothing; shellRunner() creates the one instance.
class CAppShellRunHost final : public IShellRunHost {
public:
    explicit CAppShellRunHost(CZnApp *app) : m_app(app) {}
    bool expandCommandLine(QString &out, const QString &templ, const QString &currentPath, QString *message,
                           bool *fileListUsed, const QString &tempDir) override
    {
        return m_app->expandCommandMacros(
            out, templ, currentPath, message, EMacroQuoting::Shell, fileListUsed, tempDir);
    }
    // For a folder frame this is the selected entry, or the folder shown when nothing is selected;
    // for a project frame it is the project file. Other views give an empty string.
    QString activeViewPath() override
    {
        QWidget *active = m_app->getActiveView();
        if (auto *frame = qobject_cast<CDirFrame *>(active); frame && frame->activeView()) {
            CDirPane &pane = frame->activeView()->pane();
            QString entry;
            pane.getSelectedEntryPath(entry, true);
            // ".." names the folder above.
            return QDir::cleanPath(entry.isEmpty() ? pane.dir() : entry);
        }
        if (auto *frame = qobject_cast<CProjectFrame *>(active); frame && frame->view() && frame->view()->document())
            return frame->view()->document()->pathName;
        return QString();
    }
    // Empty unless a project frame is active and its view has a document.
    QStringList activeProjectMembers() override
    {
        QStringList out;
        if (auto *frame = qobject_cast<CProjectFrame *>(m_app->getActiveView()); frame && frame->view())
            if (const CProjectDoc *doc = frame->view()->document())
                for (const SProjectMember &m : doc->members)
                    out << m.fullPath;
        return out;
    }
    void appendOutput(const QString &text) override { m_app->appendOutput(text, true, false); }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            setFrameStatusText(f, text);
    }
    QWidget *mainWindow() override { return frameWindow(getMainFrame()); }
    void activateTextWindow(IViHost *host, CZnView *view) override
    {
        // The command line went to the output first; the filtered
        // document's window comes back to the front.
        if (CMainFrame *f = getMainFrame(); f && view) {
            f->activateChildFrame(view);
            view->setFocus(Qt::OtherFocusReason);
        }
        if (auto *textHost = dynamic_cast<CViewViHost *>(host))
            textHost->activate();
        m_app->moveViewToFront(view);
    }
    // Returns at once; a separate thread reads the stream and passes it to toolOutputQueue. The
    // thread object deletes itself after it has finished.
    void streamOutput(FILE *stream, std::shared_ptr<void> keep) override
    {
        // Raised before the thread starts, so outputStreaming() is already true when this returns
        // and no gap appears between the start of the command and its first output.
        m_app->shellBusy = true;
        CZnApp *app = m_app;
        // The lambda holds a copy of keep, so what it refers to outlives the reading. It also uses
        // app->shellBusy from the other thread, so the application object must still exist until
        // the reader is done.
        QThread *reader =
            QThread::create([stream, keep, app] { readShellOutput(stream, toolOutputQueue, app->shellBusy); });
        QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
        reader->start();
    }
    bool outputStreaming() const override { return m_app->shellBusy; }

private:
    CZnApp *m_app;
};

}  // namespace

// Creates the host and the runner on first use. The host comes first because the runner is built
// on a reference to it; replacing m_shellHost alone would leave the runner with a dangling
// reference.
CShellCommandRunner &CZnApp::shellRunner()
{
    if (!m_shellRunner) {
        m_shellHost = std::make_unique<CAppShellRunHost>(this);
        m_shellRunner = std::make_unique<CShellCommandRunner>(*m_shellHost);
    }
    return *m_shellRunner;
}

// True while the runner works or while output is still being read, which can go on after the
// runner is done. The pointer is tested directly so that merely asking does not create the runner.
bool CZnApp::shellCommandRunning() const
{
    return (m_shellRunner && m_shellRunner->running()) || shellBusy;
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

// Takes the pane from the caller, so the command need not belong to the active view. A null host
// is turned into a window without view or editor.
bool CZnApp::runShellCommandIn(CViewViHost *host, const QString &command, bool capture, bool pipeRange,
                               bool replaceRange, const SLayoutPos &start, const SLayoutPos &end, QString *error)
{
    return shellRunner().run(shellWindowOf(host), command, capture, pipeRange, replaceRange, start, end, error);
}

int CZnApp::runExternalCommand(QWidget *view)
{
    return shellRunner().runFromDialog(shellWindowOf(hostOfView(view)));
}
