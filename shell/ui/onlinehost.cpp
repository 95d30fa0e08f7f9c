// The application as the online services see it: the main window, the
// settings, the start page's window and the frame's commands.
#include "shell/ui/znapp.h"

#include "frame/framemessages.h"
#include "online/ui/onlineservices.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/startpage.h"

namespace {

class CAppOnlineHost final : public IOnlineHost {
public:
    explicit CAppOnlineHost(CZnApp *app) : m_app(app) {}

    QWidget *onlineWindow() const override { return m_app->mainFrame(); }
    CGlobalSettings *onlineSettings() const override { return m_app->getGlobalSettings(); }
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
            m_app->startPageView = mgr->openStartPage();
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

private:
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<IOnlineHost> makeOnlineHost(CZnApp *app)
{
    return std::make_unique<CAppOnlineHost>(app);
}
