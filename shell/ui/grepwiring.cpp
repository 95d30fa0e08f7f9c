// The application as a grep run sees it: the search text and history, the
// output sink and views, the documents and the main window.

#include "compare/ui/greprunner.h"
#include "edit/vistate.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "view/ui/textviewwidget.h"

namespace {

class CAppGrepHost final : public IGrepRunHost {
public:
    explicit CAppGrepHost(CZnApp *app) : m_app(app) {}
    QWidget *grepWindow() const override { return m_app->mainFrame(); }
    void searchForward(const QString &text, bool regex) override
    {
        m_app->setSearchPattern(text, regex);
        if (CViState *vi = viState(m_app->viEngine()))
            vi->searchForward = true;
    }
    QString lastSearchText() const override { return m_app->lastSearchText; }
    bool lastSearchIsRegex() const override { return m_app->lastSearchIsRegex; }
    void setLastSearchIsRegex(bool regex) override { m_app->lastSearchIsRegex = regex; }
    QStringList searchHistory() const override { return m_app->findHistory.entries(); }
    bool outputToBar() const override { return m_app->outputToBar(); }
    bool hasGrepView() const override { return m_app->grepView != nullptr; }
    CZnView *grepTextView() const override { return asTextView(m_app->grepView.data()); }
    void openOutputView(bool create, bool forGrep) override { m_app->openOutputView(create, forGrep); }
    void clearOutput(bool forGrep) override { m_app->clearOutput(forGrep); }
    void appendOutput(const QString &text, bool flush, bool grep) override { m_app->appendOutput(text, flush, grep); }
    void openResultFile(const QString &path) override { m_app->documentLayer().openDocumentFile(path); }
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
        if (QWidget *v = m_app->getActiveView())
            v->update();
    }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->setStatusText(text);
    }

private:
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<IGrepRunHost> makeGrepRunHost(CZnApp *app)
{
    return std::make_unique<CAppGrepHost>(app);
}
