// The secondary views' adapter to the vi engine.

#include "views/ui/viewbridgewiring.h"

#include "outline/ui/outlinebar.h"
#include "views/ui/binwiring.h"
#include "views/ui/dirwiring.h"
#include "views/ui/htmlwiring.h"

// host.app and host.frame are used already in the base class initialiser, so both must be set.
CViewViLink::CViewViLink(ISecondaryView *view, const SViewsHost &host)
    : CViBridge(host.app->viEngine(), &host.frame->viSide()), m_view(view), m_host(host)
{
}

EExViewKind CViewViLink::exViewKind() const
{
    // An HTML page has no kind of its own among the ex commands: it leaves the switch and reports
    // Other.
    switch (m_view->secondaryKind()) {
    case ESecondaryViewKind::Directory:
        return EExViewKind::Directory;
    case ESecondaryViewKind::Binary:
        return EExViewKind::Binary;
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
    return m_host.frame->runKeyEvent(e);
}

void CViewViLink::recordCommandCode(quint32 code)
{
    // The directory view's keys are commands of their own: they go to the
    // command history.
    if (m_view->secondaryKind() != ESecondaryViewKind::Directory)
        return;
    m_host.app->recordCommand(code);
}

// The kind is tested first, so for an HTML page outlineBarSearchLine is not called and the answer
// is false.
bool CViewViLink::outlineBarSearch(const QString &line)
{
    // A page leaves the outline bar's search to the engine.
    return m_view->secondaryKind() != ESecondaryViewKind::Html && outlineBarSearchLine(line);
}

void installViewViLinks(const SViewsHost &host)
{
    // The maker copies host, so it keeps working after the caller's struct is gone. The copy holds
    // just pointers, though: the frame and app behind them must outlive the links made.
    setViewViLinkMaker([host](ISecondaryView *view) -> std::unique_ptr<IViewViLink> {
        return std::make_unique<CViewViLink>(view, host);
    });
}

void installSecondaryViews(const SViewsHost &host)
{
    installViewViLinks(host);
    installDirectoryViewEnv(host);
    installHtmlViewEnv(host);
    installBinaryViewEnv(host);
}
