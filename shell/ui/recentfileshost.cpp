// The application's side of the recent and favourite paths: the documents
// they open, the main frame, the text view a favourite file goes into.

#include "shell/applayers.h"
#include "document/ui/recentfiles.h"
#include "edit/editops.h"
#include "edit/ui/deletedlg.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/textviewwidget.h"

// No value means the dialog was cancelled, while an empty list means it was accepted with nothing
// left. Callers must keep the two apart, or a cancel would look like deleting every entry. The
// dialog works on a copy, so entries stays unchanged.
std::optional<QStringList> IAppDialogs::deleteDialog(const QStringList &entries, QWidget *parent)
{
    CDeleteDlg dlg(parent);
    dlg.list = entries;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.list;
}

namespace {

// The application pointer is used without a test and is not owned, so it must be valid for the
// host's whole life. The main frame and the document manager may be missing and are tested at each
// use.
class CAppRecentFilesHost final : public IRecentFilesHost {
public:
    explicit CAppRecentFilesHost(CZnApp *app) : m_app(app) {}

    QWidget *dialogParent() override { return m_app->mainFrame(); }
    QWidget *activeView() override { return m_app->getActiveView(); }
    CGlobalValues *globalSettings() override { return m_app->getGlobalValues(); }

    CZnDoc *openDocumentFile(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->openDocumentFile(path) : nullptr;
    }
    bool isShown(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        // A file counts as shown in either form, as a text document or as a binary one.
        return mgr && (mgr->findOpenDocument(path) || mgr->findOpenBinary(path));
    }
    bool openSessionFile(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr && mgr->openSessionFile(path);
    }
    void showMainWindowFromTray() override
    {
        // Does nothing unless the window is in the tray, so callers need not check first.
        if (CMainFrame *f = m_app->mainFrame(); f && f->inTray())
            f->restoreFromTray(false);
    }
    void broadcastRecentFilesChanged() override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->broadcastReloadRecentFiles();
    }

    std::optional<QStringList> deleteDialog(const QStringList &entries) override
    {
        // Goes through the application's dialogs object instead of making the dialog here, with
        // the main frame as its parent.
        return m_app->dialogs().deleteDialog(entries, m_app->mainFrame());
    }
    bool insertFileAtCursor(const QString &path) override
    {
        // Walks from the active view to its text widget, then to the pane and the pane's vi host.
        // The pane must be the direct parent of the text widget. If any step fails the result is
        // false and nothing is inserted.
        QWidget *view = textViewWidget(asTextView(m_app->getActiveView()));
        auto *pane = view ? qobject_cast<CViewPane *>(view->parentWidget()) : nullptr;
        CViewViHost *host = pane ? pane->viHost() : nullptr;
        if (!host)
            return false;
        // The insertion runs as an edit operation on the pane's host and core with the
        // application's vi engine. The true below means that a text pane took the request; it does
        // not tell whether the file could be read.
        CEditOps(host, host->viewCore(), m_app->viEngine()).insertFileAtCursor(path);
        return true;
    }
    void runGrepDialog(const QString &pattern, const QString &folder) override
    {
        m_app->runGrepDialog(pattern, false, folder, QString());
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

std::unique_ptr<IRecentFilesHost> makeRecentFilesHost(CZnApp *app)
{
    return std::make_unique<CAppRecentFilesHost>(app);
}
