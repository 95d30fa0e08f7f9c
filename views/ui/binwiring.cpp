// The binary editor inside the application: its panes' environment (the vi
// engine, the status bar, boxes).

#include "views/ui/binwiring.h"

#include "document/docenv.h"
#include "outline/ui/outlinebar.h"
#include "views/binsettings.h"
#include "views/ui/binframe.h"
#include "views/ui/binview.h"

#include <QDir>
#include <QFileInfo>

namespace {

}  // namespace

// The base class is built before m_host, so the engine is taken from the parameter. The pointers
// in the host are used later without a test and must outlive the pane.
CBinAppEnv::CBinAppEnv(CBinView *view, const SViewsHost &host)
    : CBinViewViEnv(view, host.app->viEngine()), m_host(host)
{
}

void CBinAppEnv::setStatusText(const QString &t)
{
    m_host.frame->setStatusText(t);
}

void CBinAppEnv::showOutlineBar()
{
    m_host.frame->focusOutlineBar();
}

bool CBinAppEnv::scrollBeyondEOF() const
{
    return binScrollBeyondEOF();
}

QStringList CBinAppEnv::searchHistory() const
{
    return m_host.app->searchHistory();
}

void CBinAppEnv::addSearchHistory(const QString &text)
{
    m_host.app->addSearchHistory(text);
}

bool CBinAppEnv::trackUserPopup(int popupIndex, int x, int y)
{
    return m_host.frame->trackUserPopup(popupIndex, QPoint(x, y));
}

// Brings the application in line with the pane that got the focus: view order, outline bar,
// current directory, recent files and alternate file. Nothing happens once the pane or its
// document is gone.
void CBinAppEnv::focusGained()
{
    CBinView *pane = view();
    CBinDoc *doc = pane ? pane->document() : nullptr;
    if (!doc)
        return;
    m_host.app->viewToFront(pane);
    CBinChildFrame *frame = nullptr;
    // Climbs to the nearest enclosing child frame. If there is none, the outline bar is left alone
    // and updateAlternateFile gets null.
    for (QWidget *w = pane->parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<CBinChildFrame *>(w);
    if (COutlineBar *bar = getOutlineBar(); bar && frame)
        bar->selectFrameItem(frame);
    const QString path = doc->pathName();
    // A document without a path has no directory to change to.
    if (!path.isEmpty() && binChangeToFileDir())
        QDir::setCurrent(QFileInfo(path).absolutePath());
    // The take call stands first in the test, so it runs for a document without a path as well.
    if (m_host.app->takeActivatedFromOutlineBar() && !path.isEmpty())
        docApp().addRecentFile(path);
    m_host.app->updateAlternateFile(doc->plainTitle(), path, frame);
}

void CBinAppEnv::edited()
{
    if (view())
        m_host.app->viewToFront(view());
}

bool CBinAppEnv::runAppCommand(int id)
{
    return m_host.frame->runCommand(id);
}

bool CBinAppEnv::openFile(const QString &path, int how)
{
    return m_host.documents->openFile(path, how);
}

void installBinaryViewEnv(const SViewsHost &host)
{
    // The lambda keeps its own copy of the host, so the caller's may go away. Panes built before
    // this call keep the environment they have.
    CBinView::makeEnv = [host](CBinView *view) -> std::unique_ptr<IBinViewEnv> {
        return std::make_unique<CBinAppEnv>(view, host);
    };
}
