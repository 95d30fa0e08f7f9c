// The directory view inside the application: its panes' environment and the
// open core's directory documents and frames.

#include "shell/ui/dirwiring.h"

#include "engine/pathutil.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids.h"
#include "doc/recentlist.h"
#include "shell/ui/compare.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/outlinewiring.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewbridgewiring.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "views/dirdoc.h"
#include "views/ui/dirframe.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>

// The view is held through a QPointer, so the environment doesn't own it, and m_view reads as null
// once the view has been destroyed.
CDirShellEnv::CDirShellEnv(CDirView *view) : m_view(view) {}

void CDirShellEnv::setStatusText(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

bool CDirShellEnv::openFile(const QString &path, int how)
{
    return openFileForView(path, how);
}

bool CDirShellEnv::openDirectoryView(const QString &path)
{
    CDocManager *mgr = CDocManager::instance();
    return mgr && mgr->openDirectoryView(path) != nullptr;
}

// Climbs from the view to the nearest enclosing CDirFrame, then brings the view to the front,
// selects the frame in the outline bar and notes the document as the alternate file. With a null
// view the climb doesn't start and none of the three steps runs; with a view outside a frame, only
// the outline step is left out.
void CDirShellEnv::focusGained(CDirView *view)
{
    CZnApp *app = znApp();
    CDirFrame *frame = nullptr;
    for (QWidget *w = view ? view->parentWidget() : nullptr; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CDirFrame *>(w);
    if (app && view)
        app->moveViewToFront(view);
    if (COutlineBar *bar = getOutlineBar(); bar && frame)
        bar->selectFrameItem(frame);
    if (app && view && view->document())
        app->updateAlternateFile(view->document()->title(), view->document()->pathName(), frame);
}

// The leading :: in the body picks the free function; without it the member would call itself
// without end.
void CDirShellEnv::focusOutlineBar()
{
    ::focusOutlineBar();
}

void CDirShellEnv::toFront(CDirView *view)
{
    if (CZnApp *app = znApp(); app && view)
        app->moveViewToFront(view);
}

// Without an application the text counts as expanded and is passed on unchanged. When the
// expansion fails, its message goes to the status bar if there is one, and the caller must stop on
// false.
bool CDirShellEnv::expandMacros(const QString &text, const QString &path, QString &out)
{
    CZnApp *app = znApp();
    if (!app) {
        out = text;
        return true;
    }
    QString message;
    if (!app->expandCommandMacros(out, text, path, &message, EMacroQuoting::Plain)) {
        if (!message.isEmpty())
            setStatusText(message);
        return false;
    }
    return true;
}

void CDirShellEnv::addRecentDirectory(const QString &path)
{
    // The list is written out at once, so a folder visited now doesn't depend on an orderly exit
    // to be remembered.
    recentDirectoryList().add(path);
    recentDirectoryList().writeList();
}

void CDirShellEnv::recordKey(char16_t ch)
{
    // The low 8 bits of the character go into the key code: u'j' (0x6A) is recorded as it is.
    if (CZnApp *app = znApp())
        app->cmdHistory.record(CCmdHistory::keyCode(CCmdHistory::kDirectoryViewMode, char16_t(ch & 0xFF)));
}

void CDirShellEnv::showOutput()
{
    if (CZnApp *app = znApp())
        app->showOutput();
}

bool CDirShellEnv::trackUserPopup(int popupIndex, const QPoint &globalPos)
{
    CMainFrame *f = getMainFrame();
    return f && f->trackUserPopup(popupIndex, globalPos);
}

void CDirShellEnv::openSettings(int page)
{
    if (CMainFrame *f = getMainFrame())
        f->openGlobalSettingsDialog(page);
}

void CDirShellEnv::runAppCommand(int id)
{
    if (CMainFrame *f = getMainFrame())
        f->runCommand(id);
}

bool CDirShellEnv::closeFrame()
{
    CMainFrame *f = getMainFrame();
    return f && f->runCommand(ID_FILE_CLOSE);
}

void CDirShellEnv::activateFrame(QWidget *frame)
{
    CMainFrame *f = getMainFrame();
    if (!f || !frame)
        return;
    // The frame is activated before its pane gets the focus. A widget that is no CZMDIChildWnd, or
    // one without an active pane, is activated and the focus isn't set here.
    f->activateChildFrame(frame);
    if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
        if (QWidget *pane = child->activePane())
            pane->setFocus(Qt::OtherFocusReason);
}

bool CDirShellEnv::compareDocuments(const QString &a, const QString &b)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    // Both paths are looked up among the open documents; nothing is loaded from disk here. The ::
    // selects the free function that takes documents rather than this member.
    return ::compareDocuments(mgr->findOpenDocument(a), mgr->findOpenDocument(b));
}

void installDirectoryViewEnv()
{
    // The maker runs once for each environment asked for and passes its ownership to the caller,
    // so panes don't share one. It captures nothing and stays valid after this function returns.
    CDirView::makeEnv = [](CDirView *view) -> std::unique_ptr<IDirViewEnv> {
        return std::make_unique<CDirShellEnv>(view);
    };
}

// ---------------------------------------------------------------- documents

std::vector<CDirDoc *> CDocManager::directoryDocuments() const
{
    return liveDocuments(m_dirDocs);
}

std::vector<CDirFrame *> CDocManager::directoryFramesOf(const CDirDoc *doc) const
{
    return framesShowing<CDirFrame>(m_dirFrames, doc);
}

// Opens a new directory document with one frame, both panes on the same folder. A path that starts
// with '*' stands for the drive list and skips the folder test; any other must name an existing
// folder, else null is returned before anything is created. Relative paths are made absolute and
// cleaned first: "/home/a/../b" becomes "/home/b".
CDirDoc *CDocManager::openDirectoryView(const QString &pathIn)
{
    QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    if (!pathIn.startsWith(u'*') && !QFileInfo(path).isDir())
        return nullptr;
    if (pathIn.startsWith(u'*'))
        path = QString::fromUtf16(kDriveListPath);
    normalizePath(path, false);
    auto *doc = new CDirDoc(this);
    // Keeps the drive list out of the recent folders, since its '*' path names no folder that
    // could be opened from disk.
    doc->recentHook = [](const QString &p) {
        if (!p.startsWith(u'*'))
            docApp().addRecentFolder(p);
    };
    doc->setPaneDir(0, path);
    doc->setPaneDir(1, path);
    doc->readPane(0);
    doc->readPane(1);
    doc->setTitle(path);
    m_dirDocs.emplace_back(doc);
    auto *frame = new CDirFrame(doc);
    frame->windowNumberOf = [this](const CDirFrame *f) {
        // The number is counted among the frames of the same document, not among all windows. The
        // frames are copied into a vector of the base type because windowNumberAmong works on
        // that.
        std::vector<CZMDIChildWnd *> all;
        for (CDirFrame *x : directoryFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    frame->initialUpdate();
    // The callbacks below are kept beyond this function and could be called after the document is
    // gone. The guard then reads as null, and they answer with an empty list or title, or do
    // nothing.
    QPointer<CDirDoc> guard(doc);
    SFrameOwner owner;
    owner.frames = [this, guard] {
        std::vector<CZMDIChildWnd *> out;
        if (guard)
            for (CDirFrame *f : directoryFramesOf(guard))
                out.push_back(f);
        return out;
    };
    owner.title = [guard] { return guard ? guard->title() : QString(); };
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            // The document leaves the list first, so it is no longer held there while it waits for
            // deletion. deleteLater puts the deletion off to the event loop, which lets code still
            // running on the document finish.
            m_dirDocs.erase(std::remove(m_dirDocs.begin(), m_dirDocs.end(), guard), m_dirDocs.end());
            guard->deleteLater();
        }
    };
    // The owner's three callbacks must be filled in before this call, which hands them over
    // together with the frame.
    adoptFrame(frame, m_dirFrames, owner);
    if (CDirView *v = frame->view(0))
        v->setFocus();
    return doc;
}

bool CDirShellEnv::addFilesToProject(const QStringList &paths)
{
    CDocManager *m = CDocManager::instance();
    return m && m->addFilesToProject(paths, m_view.data());
}
