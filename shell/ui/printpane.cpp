// The text panes' side of printing: each pane hands the print commands its
// document, its view and its comparison partner; the application gives the
// main window, the status line and the preview's state.

#include "frame/cmdregistry.h"
#include "textwin/ui/childframe.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/docmanagerenv.h"
#include "views/ui/printwiring.h"

namespace {

class CAppPrintHost final : public IPrintHost {
public:
    QWidget *printWindow() const override { return frameWindow(getMainFrame()); }
    // Through the document manager's environment when there is a manager.
    void printStatus(const QString &text) override
    {
        if (IDocManagerEnv *env = docManagerEnvironment())
            env->statusText(text);
        else if (CMainFrame *f = getMainFrame())
            setFrameStatusText(f, text);
    }
    void setPrintPreviewShown(bool shown) override
    {
        if (CAppState *app = appState())
            app->printPreviewShown = shown;
        if (QWidget *w = frameWindow(getMainFrame()))
            w->setAcceptDrops(!shown);
    }
};

CAppPrintHost &appPrintHost()
{
    static CAppPrintHost host;
    return host;
}

// Goes with its pane (a child object of it).
class CPanePrint final : public QObject, public IPrintPane {
public:
    explicit CPanePrint(CViewPane *pane) : QObject(pane), m_pane(pane) {}
    CZnDoc *printDocument() const override { return m_pane->document(); }
    CZnView *printView() const override { return m_pane->textView(); }
    CZnDoc *linkedDocument() const override { return m_pane->linkedView ? m_pane->linkedView->document() : nullptr; }
    QObject *paneObject() override { return m_pane; }

private:
    CViewPane *m_pane;
};

void bindPanePrintCommands(CCommandMap &m, CViewPane *pane)
{
    bindPrintCommands(m, new CPanePrint(pane), &appPrintHost());
}

}  // namespace

const CCommandRegistration kPrintCommands(ECmdScope::ViewPane, 10, "printing", &bindPanePrintCommands);
