// The application's side of the automation object: its main frame, the
// active view and the settings stores.
#include "shell/ui/automationhost.h"

#include "automation/ui/automationhost.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/znapp.h"
#include "view/ui/textviewwidget.h"

#include <QDockWidget>

namespace {

class CAppAutomationHost final : public IAutomationHost {
public:
    explicit CAppAutomationHost(CZnApp *app) : m_app(app) {}

    QWidget *mainWindow() override { return m_app->mainFrame(); }
    QWidget *activeView() override { return m_app->getActiveView(); }
    // The active widget may be a text view, a frame or a single pane. The casts are tried in turn:
    // a frame answers with the text view of its active pane, a pane with its own. With no active
    // widget the casts fail and the result is null.
    CZnView *activeTextView() override
    {
        QWidget *w = m_app->getActiveView();
        CZnView *v = asTextView(w);
        if (auto *frame = qobject_cast<CChildFrame *>(w))
            if (CViewPane *pane = frame->activeView())
                v = pane->textView();
        if (auto *pane = qobject_cast<CViewPane *>(w))
            v = pane->textView();
        return v;
    }
    QWidget *outlineBar() override
    {
        CMainFrame *f = m_app->mainFrame();
        return f ? f->outlineBar() : nullptr;
    }
    void runViCommandKeys(const QString &keys) override { m_app->runViCommandKeys(keys); }
    void sendKeys(const QString &keys) override { m_app->sendKeys(keys); }
    // False also when there is no main frame yet, so a caller cannot tell that case from a command
    // that was not run.
    bool runCommand(int id) override
    {
        CMainFrame *f = m_app->mainFrame();
        return f && f->runCommand(id);
    }
    CGlobalSettings *globalSettings() override { return m_app->getGlobalSettings(); }
    CTypeSettingsMgr *typeSettingsMgr() override { return m_app->getTypeSettingsMgr(); }
    void reapplySettingsToDocuments() override { m_app->reapplySettingsToDocuments(nullptr); }

private:
    // Borrowed, not owned, and used without a null test: the application has to outlive this host.
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<IAutomationHost> makeAutomationHost(CZnApp *app)
{
    return std::make_unique<CAppAutomationHost>(app);
}
