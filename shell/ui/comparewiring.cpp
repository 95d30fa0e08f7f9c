// The application's side of the comparison: the documents' windows through
// the document manager, the ex command's pane through the text window's vi
// host, the last drop, the previous document and the output; and the text
// panes' comparison and generation-backup commands.

#include "shell/ui/comparewiring.h"

#include "compare/ui/compare.h"
#include "compare/ui/comparehost.h"
#include "compare/ui/difflogcmds.h"
#include "frame/cmdregistry.h"
#include "textwin/ui/childframe.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "textwin/ui/viewvihost.h"
#include "views/ui/outputbar.h"
#include "views/ui/outputpanes.h"

namespace {

// Holds no state of its own: each call looks up the document manager, main frame, application
// state or output panes again. Where the one it needs is absent, the answer is an empty list,
// null, an empty string, zero or no action, so callers may ask during start-up and shutdown as
// well.
class CAppCompareHost final : public ICompareHost {
public:
    std::vector<ICompareWindow *> windowsOf(CZnDoc *doc) const override
    {
        // The manager hands out CChildFrame pointers, and a vector of those doesn't convert to a
        // vector of interface pointers, so the list is rebuilt one element at a time.
        std::vector<ICompareWindow *> out;
        if (CDocManager *dm = CDocManager::instance())
            for (CChildFrame *f : dm->framesOf(doc))
                out.push_back(f);
        return out;
    }
    ICompareWindow *newWindowOf(CZnDoc *doc) override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->createFrame(doc) : nullptr;
    }
    void activateDocument(CZnDoc *doc) override
    {
        if (CDocManager *dm = CDocManager::instance())
            dm->activate(doc);
    }
    CZnDoc *findOpenDocument(const QString &path) const override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->findOpenDocument(path) : nullptr;
    }
    CZnDoc *openDocument(const QString &path) override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->openPath(path) : nullptr;
    }
    CZnDoc *newTemporaryDocument(const QString &title, const QString &text, const QString &extension) override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->newTemporaryDocument(title, text, extension) : nullptr;
    }
    // The return value tells whether the view belongs to a text window while a main frame exists;
    // `pane` is a separate answer. It is written in either case, and it can be null together with
    // a true return when the host has no pane, so callers must test both.
    bool textWindowPane(IViHost *view, IComparePane *&pane) const override
    {
        auto *host = dynamic_cast<CViewViHost *>(view);
        pane = host && getMainFrame() ? host->pane() : nullptr;
        return host && getMainFrame();
    }
    QString previousDocumentPath() const override
    {
        CAppState *app = appState();
        return app ? app->activeDocumentHistory.getAt(1) : QString();
    }
    QStringList lastDroppedFiles() const override
    {
        CMainFrame *f = getMainFrame();
        return f ? f->lastDroppedFiles : QStringList();
    }
    // Zero is kept for "there is no output bar". An existing bar that reports 0 columns gives 1,
    // so a caller can tell the two apart and may divide by any non-zero result.
    int outputBarColumns() const override
    {
        COutputPanes *panes = appOutputPanes();
        COutputBar *bar = panes ? panes->outputBar() : nullptr;
        return bar ? std::max(1, bar->getColumnCount()) : 0;
    }
    void beginOutputBlock() override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->beginOutputBlock();
    }
    void endOutputBlock() override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->endOutputBlock();
    }
};

void bindPaneComparison(CCommandMap &map, CViewPane *pane)
{
    bindCompareCommands(map, pane);
}

void bindPaneGenerationBackups(CCommandMap &map, CViewPane *pane)
{
    bindDiffLogCommands(map, pane);
}

}  // namespace

// Both registrations are built during static initialisation, before main runs, so they hand over
// only the address of a binder and touch no application object.
const CCommandRegistration kCompareCommands(ECmdScope::ViewPane, 20, "comparison", &bindPaneComparison);
const CCommandRegistration kDiffLogViewCommands(ECmdScope::ViewPane, 30, "generation backups",
                                                &bindPaneGenerationBackups);

void installComparisonHost(CCommandMap &appMap)
{
    // Static because installComparison gets the host's address: the object has to outlast this
    // call. A second call would hand over the same host again.
    static CAppCompareHost host;
    installComparison(&host);
    registerDiffLogAppCommands(appMap);
}
