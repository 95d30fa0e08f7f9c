// The application's side of projects in the outline bar: the document
// manager's projects and documents, the main frame's windows.

#include "shell/ui/projectoutlinehost.h"

#include "engine/pathname.h"
#include "textwin/ui/childframe.h"
#include "shell/framestatus.h"
#include "shell/ui/opendoc.h"
#include "shell/appdocuments.h"
#include "views/ui/projectoutline.h"

#include <QFileInfo>
#include <QMdiArea>

namespace {

// Each method asks for the document manager anew, so the outline bar can call at any time. Without
// a manager, lists are empty, pointers are null and actions do nothing.
class CAppProjectOutlineHost final : public IProjectOutlineHost {
public:
    std::vector<CProjectDoc *> projectDocuments() const override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->projectDocuments() : std::vector<CProjectDoc *>();
    }
    std::vector<CProjectFrame *> projectFramesOf(const CProjectDoc *doc) const override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->projectFramesOf(doc) : std::vector<CProjectFrame *>();
    }
    CZnDoc *openMember(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        IAppDocuments *app = appDocuments();
        // Both parts are required up front, though each path below uses only one of them. This way
        // a member is either fully openable or not at all.
        if (!mgr || !app)
            return nullptr;
        // A member listed in a project need not exist on disk. One that exists is opened; for one
        // that doesn't, a new document is made under that path, with the extension passed along.
        // The test is also true for a directory, which then goes to openPath.
        if (QFileInfo::exists(path))
            return mgr->openPath(path);
        QString ext;
        getExtension(path, ext);
        // Null when the new document is not a CZnDoc, so the caller must test the result even for
        // a path that was accepted.
        return qobject_cast<CZnDoc *>(app->newDocumentForPath(ext, path));
    }
    QWidget *firstFrameOf(CZnDoc *doc) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!mgr)
            return nullptr;
        // The first frame is the first in the manager's own order, not necessarily the active one.
        // A document without frames gives null.
        const std::vector<CChildFrame *> frames = mgr->framesOf(doc);
        return frames.empty() ? nullptr : frames.front();
    }
    CZnDoc *documentOfFrame(QWidget *frame) override
    {
        // Windows that are not child frames give null, as does a null frame.
        auto *child = qobject_cast<CChildFrame *>(frame);
        return child ? child->document() : nullptr;
    }
    void openDirectoryView(const QString &dir) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->openDirectoryView(dir);
    }
    QMdiSubWindow *activeSubWindow() override
    {
        // Null either without an MDI area or when no window in it is active.
        QMdiArea *area = frameMdiArea(getMainFrame());
        return area ? area->activeSubWindow() : nullptr;
    }
    void markFrameMember(QWidget *frame, QChar mark) override
    {
        if (IAppDocuments *app = appDocuments())
            app->markProjectMember(frame, mark);
    }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            setFrameStatusText(f, text);
    }
    void addFilesToProject(const QStringList &paths) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->addFilesToProject(paths, frameWindow(getMainFrame()));
    }
};

}  // namespace

IProjectOutlineHost &projectOutlineHost()
{
    // One host serves all callers. It is made on the first call and lasts until the program ends,
    // so the reference may be kept.
    static CAppProjectOutlineHost host;
    return host;
}
