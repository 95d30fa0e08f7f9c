// The directory view inside the application: its panes' environment.

#include "views/ui/dirwiring.h"

#include "document/recentlist.h"
#include "edit/cmdhistory.h"
#include "frame/ui/zmdichildwnd.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_file.h"
#include "views/dirdoc.h"
#include "views/ui/dirframe.h"

CDirAppEnv::CDirAppEnv(CDirView *view, const SViewsHost &host) : m_view(view), m_host(host) {}

void CDirAppEnv::setStatusText(const QString &text)
{
    m_host.frame->setStatusText(text);
}

bool CDirAppEnv::openFile(const QString &path, int how)
{
    return m_host.documents->openFile(path, how);
}

bool CDirAppEnv::openDirectoryView(const QString &path)
{
    return m_host.documents->openDirectoryView(path);
}

// Climbs the parent widgets to the nearest CDirFrame. A pane outside such a frame leaves the
// outline bar's selection alone, and its null frame is still passed to updateAlternateFile; a null
// view does nothing at all.
void CDirAppEnv::focusGained(CDirView *view)
{
    CDirFrame *frame = nullptr;
    for (QWidget *w = view ? view->parentWidget() : nullptr; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CDirFrame *>(w);
    if (view)
        m_host.app->viewToFront(view);
    if (COutlineBar *bar = getOutlineBar(); bar && frame)
        bar->selectFrameItem(frame);
    if (view && view->document())
        m_host.app->updateAlternateFile(view->document()->title(), view->document()->pathName(), frame);
}

void CDirAppEnv::focusOutlineBar()
{
    m_host.frame->focusOutlineBar();
}

void CDirAppEnv::toFront(CDirView *view)
{
    if (view)
        m_host.app->viewToFront(view);
}

// The reason for a failure goes to the status bar here, since the caller gets only false. An empty
// message leaves the bar as it was.
bool CDirAppEnv::expandMacros(const QString &text, const QString &path, QString &out)
{
    QString message;
    if (!m_host.app->expandMacros(out, text, path, message)) {
        if (!message.isEmpty())
            setStatusText(message);
        return false;
    }
    return true;
}

// The list is written out at each addition and does not wait for the program to end.
void CDirAppEnv::addRecentDirectory(const QString &path)
{
    recentDirectoryList().add(path);
    recentDirectoryList().writeList();
}

bool CDirAppEnv::addFilesToProject(const QStringList &paths)
{
    return m_host.documents->addFilesToProject(paths, m_view.data());
}

// The character is cut to its low byte before it is joined with the directory view mode: 'j'
// (0x6A) goes in unchanged.
void CDirAppEnv::recordKey(char16_t ch)
{
    m_host.app->recordCommand(CCmdHistory::keyCode(CCmdHistory::kDirectoryViewMode, char16_t(ch & 0xFF)));
}

void CDirAppEnv::showOutput()
{
    m_host.frame->showOutput();
}

bool CDirAppEnv::trackUserPopup(int popupIndex, const QPoint &globalPos)
{
    return m_host.frame->trackUserPopup(popupIndex, globalPos);
}

void CDirAppEnv::openSettings(int page)
{
    m_host.frame->openSettings(page);
}

void CDirAppEnv::runAppCommand(int id)
{
    m_host.frame->runCommand(id);
}

bool CDirAppEnv::closeFrame()
{
    return m_host.frame->runCommand(ID_FILE_CLOSE);
}

// The focus moves only after the main frame has activated the window. A frame that is no
// CZMDIChildWnd, or has no active pane, comes to the front without a focus change here.
void CDirAppEnv::activateFrame(QWidget *frame)
{
    if (!frame || !m_host.frame->activateFrame(frame))
        return;
    if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
        if (QWidget *pane = child->activePane())
            pane->setFocus(Qt::OtherFocusReason);
}

bool CDirAppEnv::compareDocuments(const QString &a, const QString &b)
{
    return m_host.documents->compareDocuments(a, b);
}

// The lambda keeps its own copy of host, because makeEnv is static and is called long after this
// returns. What host points to must outlive the panes.
void installDirectoryViewEnv(const SViewsHost &host)
{
    CDirView::makeEnv = [host](CDirView *view) -> std::unique_ptr<IDirViewEnv> {
        return std::make_unique<CDirAppEnv>(view, host);
    };
}
