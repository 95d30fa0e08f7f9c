// The application as the online services see it: the main window, the
// settings, the start page's window and the frame's commands.
#include "shell/ui/onlinehost.h"

#include "frame/framemessages.h"
#include "frame/ui/zstatusbar.h"
#include "online/ui/onlineservices.h"
#include "online/ui/startpage.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "view/ui/mditabs.h"

#include <QKeyEvent>

namespace {

// Holds no state: each call asks the application for its current window, settings or documents.
// Most calls do nothing without a main frame, so the object can be made before the frame exists.
class CAppOnlineHost final : public IOnlineHost, public IStartPageHost {
public:
    QWidget *onlineWindow() const override { return appMainFrame(); }
    CGlobalValues *onlineSettings() const override { return appGlobalValues(); }
    QString onlineProgramDir() const override { return appState()->programDir(); }
    void openWebDocument(const QString &url) override { appDocuments()->documentLayer().openDocumentFile(url); }

    bool activateStartPage() override
    {
        // False tells the caller that there is no start page to show. With a view but no main
        // frame the view still gets the focus.
        StartPageView *view = appState()->startPageView;
        if (!view)
            return false;
        if (CMainFrame *f = appMainFrame())
            f->activateChildFrame(view);
        view->setFocus(Qt::OtherFocusReason);
        return true;
    }

    void openStartPage() override
    {
        // The page receives this object by reference, so the object has to live as long as the
        // page. The returned view is what activateStartPage looks for later.
        if (CDocManager *mgr = CDocManager::instance())
            appState()->startPageView = mgr->openStartPage(*this);
    }

    void postFrameCommand(int id) override
    {
        CMainFrame *frame = appMainFrame();
        if (!frame)
            return;
        // Queued, so the command runs after the caller has returned to the event loop. The frame
        // is the context object: if it is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(
            frame, [frame, id] { frame->runCommand(id); }, Qt::QueuedConnection);
    }

    void postReleaseCheck() override
    {
        if (CMainFrame *f = appMainFrame())
            f->postMessage({EFrameMsg::ReleaseCheck});
    }

    // IStartPageHost
    CViEngine *startPageVi() const override { return appViEngine(); }
    bool runKeyTable(QKeyEvent *e) override
    {
        CMainFrame *f = appMainFrame();
        if (!f)
            return false;
        return f->runKeyEvent(e);
    }
    void showStatusText(const QString &text) override
    {
        if (CMainFrame *f = appMainFrame())
            f->setStatusText(text);
    }
    void showCommandLineText(const QString &text) override
    {
        CMainFrame *f = appMainFrame();
        if (f && f->zStatusBar())
            f->zStatusBar()->showCommandLine(text, int(text.size()));
    }
    void showViMode() override
    {
        if (CMainFrame *f = appMainFrame()) {
            // The key table is switched to the vi mode before the panes show that mode.
            f->selectAccelTableForMode();
            f->updateModePanes();
        }
    }
    void runFrameCommand(int id) override
    {
        if (CMainFrame *f = appMainFrame())
            f->runCommand(id);
    }
    void selectTabOf(CZMDIChildWnd *frame) override
    {
        if (CMDITabs *tabs = getMDITabs())
            tabs->selectTabOf(frame);
    }
};

}  // namespace

std::unique_ptr<IOnlineHost> makeOnlineHost()
{
    return std::make_unique<CAppOnlineHost>();
}

// The start page is a document of its own with one frame.
StartPageView *CDocManager::openStartPage(IStartPageHost &host)
{
    auto *doc = new StartPageDoc(this);
    auto *frame = new StartPageChildFrame(doc, host);
    frame->resize(600, 400);
    QPointer<StartPageDoc> guard(doc);
    // Asked while the frame is being destroyed too: then it is no longer a
    // start page frame and must not be cast to one.
    QPointer<QObject> frameGuard(frame);
    // The three functions tell adoptFrame which frames share the document, what its title is and
    // what happens once no frame is left. They are filled in before adoptFrame, which calls
    // frames() while it runs.
    SFrameOwner owner;
    owner.frames = [frameGuard] {
        std::vector<CZMDIChildWnd *> out;
        // A frame already marked as closing is not counted either, so it does not keep the
        // document alive.
        if (auto *f = qobject_cast<StartPageChildFrame *>(frameGuard.data()); f && !f->isClosing)
            out.push_back(f);
        return out;
    };
    owner.title = [] { return QStringLiteral("StartPage"); };
    // Runs inside the frame's destroyed signal, so the document is deleted later from the event
    // loop, not under the running code.
    owner.lastFrameGone = [guard] {
        if (guard)
            guard->deleteLater();
    };
    // adoptFrame keeps a reference to m_startFrames, so the list must be a member and not a local.
    adoptFrame(frame, m_startFrames, owner);
    StartPageView *view = frame->view();
    // The first update comes after the frame has been placed and shown in the MDI area. The focus
    // follows last, after adoptFrame has focused the active pane.
    view->onInitialUpdate();
    view->setFocus(Qt::OtherFocusReason);
    return view;
}
