// The secondary views' adapter to the vi engine.

#include "shell/ui/viewbridgewiring.h"

#include "edit/viengine.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/outlinewiring.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"

#include <QPointer>

// The view is kept as a plain pointer, so it must outlive the link. vi is null when the link is
// made after the application object has gone.
CViewViLink::CViewViLink(ISecondaryView *view, CViEngine *vi) : CViBridge(vi, &mainFrameViSide()), m_view(view) {}

EExViewKind CViewViLink::exViewKind() const
{
    switch (m_view->secondaryKind()) {
    case ESecondaryViewKind::Directory:
        return EExViewKind::Directory;
    case ESecondaryViewKind::Binary:
        return EExViewKind::Binary;
    // Html leaves the switch and shares the final return with any kind not listed.
    case ESecondaryViewKind::Html:
        break;
    }
    return EExViewKind::Other;
}

void CViewViLink::showMode()
{
    CViBridge::modeChanged(engineMode(EViMode::Insert));
}

bool CViewViLink::commandLineOpen() const
{
    return engineMode(EViMode::Insert) == EViMode::CommandLine;
}

bool CViewViLink::runKeyTable(QKeyEvent *e)
{
    CMainFrame *f = getMainFrame();
    const int cmd = f ? f->commandForKeyEvent(e) : 0;
    // Id 0 means no command for the key, or no main frame; runCommand is then skipped and false
    // reports the key as unused.
    return cmd && f->runCommand(cmd, true);
}

void CViewViLink::recordCommandCode(quint32 code)
{
    // The directory view's keys are commands of their own: they go to the
    // command history.
    if (m_view->secondaryKind() != ESecondaryViewKind::Directory)
        return;
    if (CZnApp *app = znApp())
        app->cmdHistory.record(code);
}

bool CViewViLink::outlineBarSearch(const QString &line)
{
    // A page leaves the outline bar's search to the engine.
    return m_view->secondaryKind() != ESecondaryViewKind::Html && outlineBarSearchLine(line);
}

void installViewViLinks(CZnApp *app)
{
    // The maker outlives this call, so it holds the application weakly and looks up the engine
    // anew for each link.
    setViewViLinkMaker([app = QPointer<CZnApp>(app)](ISecondaryView *view) -> std::unique_ptr<IViewViLink> {
        return std::make_unique<CViewViLink>(view, app ? app->viEngine() : nullptr);
    });
}

bool openFileForView(const QString &path, int how)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    if (how == 1)
        return mgr->openBinaryDocument(path) != nullptr;
    // forceText belongs to the shared manager, so it is put back right after openPath. With how 2
    // and the flag off, it goes true for this open, then false again; other values of how leave
    // the setting in force.
    const bool keep = mgr->forceText;
    if (how == 2)
        mgr->forceText = true;
    CZnDoc *doc = mgr->openPath(path);
    mgr->forceText = keep;
    return doc != nullptr;
}
