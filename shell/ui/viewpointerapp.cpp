// The application's and the main window's side of the text views' mouse
// and drops (edit/ui/viewmousewiring.h).

#include "edit/ui/viewmousewiring.h"
#include "textwin/ui/childframe.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/textviewapp.h"
#include "textwin/ui/viewvihost.h"
#include "views/ui/outputpanes.h"
#include "view/ui/textviewhandle.h"

#include <QPointer>

namespace {

// Passes calls on to the main frame. The methods use f without testing it, so this object may be
// reached only through CViewPointerApp::frame(), which hands it out while the frame exists.
class CViewPointerFrame final : public IViewPointerFrame {
public:
    QPointer<CMainFrame> f;

    void activateWindow(QWidget *subWindow) override { f->activateChildFrame(subWindow); }
    bool trackUserPopup(int popupIndex, const QPoint &globalPos) override
    {
        return f->trackUserPopup(popupIndex, globalPos);
    }
    void updateCommandActions(const QList<QAction *> &actions) override { f->updateCommandActions(actions); }
    void runCommand(int id) override { f->runCommand(id); }
    void setFileDropRightButton(bool rightButton) override { f->fileDropRightButton = rightButton; }
    bool dropFiles(const QMimeData *data, CZnView *view) override { return f->dropFiles(data, view); }
    bool dropTab(const QMimeData *data) override { return f->dropTab(data); }
};

class CViewPointerApp final : public IViewPointerApp {
public:
    CViewPointerFrame frameSide;

    // Becomes null by itself once the main window is destroyed, because f is a QPointer. Callers
    // should ask again for each use and not store the result.
    IViewPointerFrame *frame() override { return frameSide.f ? &frameSide : nullptr; }
    void closeCompletionPopups(CZnView *view) override
    {
        if (CViewViHost *host = hostOf(view))
            host->closeCompletionPopups(false);
    }
    void moveViewToFront(CZnView *view) override
    {
        // The panes' list works with widgets, so the view is first turned into one through
        // CTextViewHandle.
        if (COutputPanes *panes = appOutputPanes())
            panes->moveViewToFront(CTextViewHandle(view).widget());
    }
    bool isOutputDocument(const CZnView *view) override
    {
        CViewViHost *host = hostOf(view);
        return host && host->isOutputDocument();
    }
    void pushJumpPosition(CZnView *view) override
    {
        // The cursor position is read at the moment of the call, so this has to run before the
        // jump moves the cursor.
        if (IAppDocuments *docs = appDocuments())
            docs->pushJumpPosition(CTextViewHandle(view).widget(), CTextViewHandle(view).cursorPos());
    }
    bool canOpenDocuments() override
    {
        IAppDocuments *docs = appDocuments();
        // Ask this before openDocumentFile, which tests for the documents object but not for an
        // installed layer.
        return docs && docs->installedDocumentLayer();
    }
    CZnView *openDocumentFile(const QString &path) override
    {
        IAppDocuments *docs = appDocuments();
        if (!docs)
            return nullptr;
        auto *child = qobject_cast<CChildFrame *>(docs->documentLayer().openDocumentFile(path));
        // Null does not prove that the open failed: a file shown in something other than a
        // CChildFrame with a text pane also ends here as null.
        CViewPane *pane = child ? child->activeView() : nullptr;
        return pane ? pane->textView() : nullptr;
    }
    CZnDoc *newDocument(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        // Null stands for a missing manager as well as for a document that could not be made.
        return mgr ? mgr->newDocument(path) : nullptr;
    }
    CZnView *firstTextView(CZnDoc *doc) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->firstTextView(doc) : nullptr;
    }

private:
    static CViewViHost *hostOf(const CZnView *view)
    {
        // The handle takes a non-const view, hence the cast; only the parent is read through it.
        // The pane must be the widget's direct parent, otherwise there is no host.
        QWidget *widget = view ? CTextViewHandle(const_cast<CZnView *>(view)).widget() : nullptr;
        auto *pane = widget ? dynamic_cast<CViewPane *>(widget->parentWidget()) : nullptr;
        return pane ? pane->viHost() : nullptr;
    }
};

}  // namespace

void installViewPointerApp(CMainFrame *frame)
{
    // Static because installViewMouseHooks receives its address. Calling again with another frame
    // redirects the same object.
    static CViewPointerApp host;
    host.frameSide.f = frame;
    installViewMouseHooks(&host);
}
