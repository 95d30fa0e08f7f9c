// The application as the online services see it: the main window, the
// settings, the start page's window and the frame's commands.
#include "shell/ui/znapp.h"

#include "frame/framemessages.h"
#include "frame/ui/zstatusbar.h"
#include "online/ui/onlineservices.h"
#include "online/ui/startpage.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "view/ui/mditabs.h"

#include <QKeyEvent>

namespace {

class CAppOnlineHost final : public IOnlineHost, public IStartPageHost {
public:
    explicit CAppOnlineHost(CZnApp *app) : m_app(app) {}

    QWidget *onlineWindow() const override { return m_app->mainFrame(); }
    CGlobalValues *onlineSettings() const override { return m_app->getGlobalValues(); }
    QString onlineProgramDir() const override { return m_app->programDir(); }
    void openWebDocument(const QString &url) override { m_app->documentLayer().openDocumentFile(url); }

    bool activateStartPage() override
    {
        StartPageView *view = m_app->startPageView;
        if (!view)
            return false;
        if (CMainFrame *f = m_app->mainFrame())
            f->activateChildFrame(view);
        view->setFocus(Qt::OtherFocusReason);
        return true;
    }

    void openStartPage() override
    {
        if (CDocManager *mgr = CDocManager::instance())
            m_app->startPageView = mgr->openStartPage(*this);
    }

    void postFrameCommand(int id) override
    {
        CMainFrame *frame = m_app->mainFrame();
        if (!frame)
            return;
        QMetaObject::invokeMethod(
            frame, [frame, id] { frame->runCommand(id); }, Qt::QueuedConnection);
    }

    void postReleaseCheck() override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->postMessage({EFrameMsg::ReleaseCheck});
    }

    // IStartPageHost
    CViEngine *startPageVi() const override { return m_app->viEngine(); }
    bool runKeyTable(QKeyEvent *e) override
    {
        CMainFrame *f = m_app->mainFrame();
        if (!f)
            return false;
        const int cmd = f->commandForKeyEvent(e);
        return cmd && f->runCommand(cmd, true);
    }
    void showStatusText(const QString &text) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->setStatusText(text);
    }
    void showCommandLineText(const QString &text) override
    {
        CMainFrame *f = m_app->mainFrame();
        if (f && f->zStatusBar())
            f->zStatusBar()->showCommandLine(text, int(text.size()));
    }
    void showViMode() override
    {
        if (CMainFrame *f = m_app->mainFrame()) {
            f->selectAccelTableForMode();
            f->updateModePanes();
        }
    }
    void runFrameCommand(int id) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->runCommand(id);
    }
    void selectTabOf(CZMDIChildWnd *frame) override
    {
        if (CMDITabs *tabs = getMDITabs())
            tabs->selectTabOf(frame);
    }

private:
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<IOnlineHost> makeOnlineHost(CZnApp *app)
{
    return std::make_unique<CAppOnlineHost>(app);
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
    SFrameOwner owner;
    owner.frames = [frameGuard] {
        std::vector<CZMDIChildWnd *> out;
        if (auto *f = qobject_cast<StartPageChildFrame *>(frameGuard.data()); f && !f->isClosing)
            out.push_back(f);
        return out;
    };
    owner.title = [] { return QStringLiteral("StartPage"); };
    owner.lastFrameGone = [guard] {
        if (guard)
            guard->deleteLater();
    };
    adoptFrame(frame, m_startFrames, owner);
    StartPageView *view = frame->view();
    view->onInitialUpdate();
    view->setFocus(Qt::OtherFocusReason);
    return view;
}
