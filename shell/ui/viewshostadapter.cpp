// The application's side of the secondary views' host: the main frame, the
// application's lists and histories, the open documents.

#include "shell/ui/viewshostadapter.h"

#include "compare/ui/compare.h"
#include "shell/appparts.h"
#include "shell/appshellcommands.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/textwinwiring.h"
#include "views/ui/outputpanes.h"
#include "views/ui/viewshost.h"

#include <memory>

namespace {

// One object serves all three interfaces and holds no state. The frame, application state, panes
// and document manager are looked up on each call, so the object can be made before them and needs
// no update when they change. Where a lookup gives null, actions are dropped and queries answer
// false or empty; expandMacros is the exception.
class CAppViewsHost final : public IViewsFrame, public IViewsApp, public IViewsDocuments {
public:
    // IViewsFrame
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            f->setStatusText(text);
    }
    bool runCommand(int id, bool fromKey) override
    {
        CMainFrame *f = getMainFrame();
        // False covers both a missing frame and a command that was not run.
        return f && f->runCommand(id, fromKey);
    }
    bool runKeyEvent(const QKeyEvent *e) override
    {
        CMainFrame *f = getMainFrame();
        return f && f->runKeyEvent(e);
    }
    bool trackUserPopup(int popupIndex, const QPoint &globalPos) override
    {
        CMainFrame *f = getMainFrame();
        return f && f->trackUserPopup(popupIndex, globalPos);
    }
    void openSettings(int page) override
    {
        if (CMainFrame *f = getMainFrame())
            f->openGlobalSettingsDialog(page);
    }
    bool activateFrame(QWidget *frame) override
    {
        CMainFrame *f = getMainFrame();
        if (!f)
            return false;
        // The result of the activation is not passed on: true says only that there was a main
        // frame to ask.
        f->activateChildFrame(frame);
        return true;
    }
    void selectTabOf(CZMDIChildWnd *frame) override
    {
        if (CMDITabs *tabs = getMDITabs())
            tabs->selectTabOf(frame);
    }
    // The leading :: is needed; without it the method would call itself without end.
    void focusOutlineBar() override { ::focusOutlineBar(); }
    void showOutput() override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->showOutput();
    }
    IViBridgeFrame &viSide() override { return mainFrameViSide(); }

    // IViewsApp
    CViEngine *viEngine() const override { return appViEngine(); }
    void viewToFront(QWidget *view) override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->moveViewToFront(view);
    }
    void viewGone(QWidget *view) override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->removeViewFromList(view);
    }
    std::vector<QWidget *> recentViews() const override
    {
        COutputPanes *panes = appOutputPanes();
        // Returned by value, so the caller's list does not shrink when viewGone later removes a
        // view. The pointers in it carry no ownership and should not be kept.
        return panes ? panes->recentViews() : std::vector<QWidget *>();
    }
    void updateAlternateFile(const QString &title, const QString &path, QObject *frame) override
    {
        if (CAppState *app = appState())
            app->updateAlternateFile(title, path, frame);
    }
    bool takeActivatedFromOutlineBar() override
    {
        CAppState *app = appState();
        // Reading consumes the flag: after one activation from the outline bar the first call
        // gives true and clears it, and the next gives false until it is set again.
        if (!app || !app->activatedFromOutlineBar)
            return false;
        app->activatedFromOutlineBar = false;
        return true;
    }
    void recordCommand(quint32 code) override
    {
        if (CAppState *app = appState())
            app->cmdHistory.record(code);
    }
    QStringList searchHistory() const override
    {
        CAppState *app = appState();
        return app ? app->findHistory.entries() : QStringList();
    }
    void addSearchHistory(const QString &text) override
    {
        if (CAppState *app = appState())
            app->findHistory.add(text);
    }
    bool expandMacros(QString &out, const QString &text, const QString &path, QString &message) override
    {
        IAppShellCommands *shell = appShellCommands();
        // Having no expander is not an error: the text goes out unchanged, the result is true and
        // message is left as it was.
        if (!shell) {
            out = text;
            return true;
        }
        return shell->expandCommandMacros(out, text, path, &message, EMacroQuoting::Plain);
    }

    // IViewsDocuments
    bool openFile(const QString &path, int how) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!mgr)
            return false;
        // Value 1 opens the file as binary, 2 forces text, and any other value follows the
        // manager's present setting.
        if (how == 1)
            return mgr->openBinaryDocument(path) != nullptr;
        // The flag is shared by later opens too, so the old value is kept and restored straight
        // after openPath. If it was already true, it stays true.
        const bool keep = mgr->forceText;
        if (how == 2)
            mgr->forceText = true;
        CZnDoc *doc = mgr->openPath(path);
        mgr->forceText = keep;
        return doc != nullptr;
    }
    bool openDirectoryView(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr && mgr->openDirectoryView(path) != nullptr;
    }
    bool compareDocuments(const QString &a, const QString &b) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!mgr)
            return false;
        // The :: picks the global function, which takes documents; the member of the same name
        // takes paths and would hide it.
        return ::compareDocuments(mgr->findOpenDocument(a), mgr->findOpenDocument(b));
    }
    bool addFilesToProject(const QStringList &paths, QWidget *owner) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr && mgr->addFilesToProject(paths, owner);
    }
};

// Owns the object that the three plain pointers in g_host refer to, so the two must be changed
// together, as makeHost does.
std::unique_ptr<CAppViewsHost> g_viewsHost;
SViewsHost g_host;

void makeHost()
{
    // Replacing the host destroys the earlier one. The pointers in g_host are refilled at once,
    // but a copy of the structure taken before this call would still point to the old object.
    g_viewsHost = std::make_unique<CAppViewsHost>();
    g_host.frame = g_viewsHost.get();
    g_host.app = g_viewsHost.get();
    g_host.documents = g_viewsHost.get();
}

}  // namespace

void installSecondaryViewsHost()
{
    // The host is built first so that installSecondaryViews receives filled pointers. Each call
    // builds a new one.
    makeHost();
    installSecondaryViews(g_host);
}

const SViewsHost &secondaryViewsHost()
{
    // Builds the host on first use but does not install the secondary views; that remains the job
    // of installSecondaryViewsHost.
    if (!g_viewsHost)
        makeHost();
    return g_host;
}
