// The application as a grep run sees it: the search text and history, the
// output sink and views, the documents and the main window.

#include "shell/ui/grephost.h"

#include "compare/ui/greprunner.h"
#include "edit/ui/textviewhost.h"
#include "edit/vistate.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/textviewapp.h"
#include "view/ui/textviewwidget.h"
#include "views/ui/outputpanes.h"

namespace {

// Connects a grep run to the running application by passing each call on to the search patterns,
// the application state, the output panes or the document manager. The host stores nothing, so
// what one call changes, such as the regex flag, is what the next call and the rest of the program
// see. Calls for the status text, the active view and the document lists cope with a missing
// target; the others need the application's parts to exist already.
class CAppGrepHost final : public IGrepRunHost {
public:
    QWidget *grepWindow() const override { return frameWindow(appMainFrame()); }
    // Sets the program-wide pattern and also turns the vi engine's search direction to forward, so
    // a direction left by an earlier backward search does not stay in force. Without vi state only
    // the pattern is set.
    void searchForward(const QString &text, bool regex) override
    {
        appSearchPatterns()->setSearchPattern(text, regex);
        if (CViState *vi = viState(appViEngine()))
            vi->searchForward = true;
    }
    QString lastSearchText() const override { return appState()->lastSearchText; }
    bool lastSearchIsRegex() const override { return appState()->lastSearchIsRegex; }
    void setLastSearchIsRegex(bool regex) override { appState()->lastSearchIsRegex = regex; }
    QStringList searchHistory() const override { return appState()->findHistory.entries(); }
    bool outputToBar() const override { return appOutputPanes()->outputToBar(); }
    bool hasGrepView() const override { return appOutputPanes()->grepView != nullptr; }
    CZnView *grepTextView() const override { return asTextView(appOutputPanes()->grepView.data()); }
    void openOutputView(bool create, bool forGrep) override { appOutputPanes()->openOutputView(create, forGrep); }
    void clearOutput(bool forGrep) override { appOutputPanes()->clearOutput(forGrep); }
    void appendOutput(const QString &text, bool flush, bool grep) override
    {
        appOutputPanes()->appendOutput(text, flush, grep);
    }
    void openResultFile(const QString &path) override { appDocuments()->documentLayer().openDocumentFile(path); }
    // Without a document manager the list is empty, so the run can loop over it with no check of
    // its own.
    std::vector<CZnDoc *> openDocuments() const override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->documents() : std::vector<CZnDoc *>();
    }
    CZnDoc *activeDocument() const override
    {
        CDocManager *dm = CDocManager::instance();
        return dm ? dm->activeDocument() : nullptr;
    }
    void repaintActiveView() override
    {
        if (QWidget *v = appActiveView())
            v->update();
    }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = appMainFrame())
            setFrameStatusText(f, text);
    }
};

}  // namespace

// The caller owns the host. Since it holds no data, several hosts may exist in turn or side by
// side and all show the same application.
std::unique_ptr<IGrepRunHost> makeGrepRunHost()
{
    return std::make_unique<CAppGrepHost>();
}
