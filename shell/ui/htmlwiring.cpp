// The HTML view inside the application: its environment and the open
// core's HTML documents and frames.

#include "shell/ui/htmlwiring.h"

#include "outline/ui/outlinebar.h"
#include "shell/openrequest.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/outlinewiring.h"
#include "shell/ui/znapp.h"

#include <QDir>

// Ties HTML views to the main window and gives the document manager its HTML documents. Each view
// gets its own environment, which reports status text and focus to the frame, tabs and outline and
// switches between recently used views. openHtmlView either activates a frame that shows the
// address already or builds a document with its frame, and the callbacks it installs remove the
// document when its last frame goes.
CHtmlShellEnv::CHtmlShellEnv(CZHtmlView *view) : m_view(view) {}

void CHtmlShellEnv::setStatusText(const QString &text)
{
    IHtmlViewEnv::setStatusText(text);
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

void CHtmlShellEnv::focusGained(CZHtmlView *view)
{
    CZHtmlFrame *frame = nullptr;
    // The view may sit several widgets deep, so the parents are climbed until an HTML frame turns
    // up; a view outside one changes neither tabs nor outline.
    for (QWidget *w = view ? view->parentWidget() : nullptr; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CZHtmlFrame *>(w);
    if (!frame)
        return;
    if (CMDITabs *tabs = getMDITabs())
        tabs->selectTabOf(frame);
    if (COutlineBar *bar = getOutlineBar())
        bar->selectFrameItem(frame);
}

void CHtmlShellEnv::navigated(CZHtmlView *view)
{
    if (CZnApp *app = znApp())
        app->moveViewToFront(view);
}

void CHtmlShellEnv::activateRecent(bool older)
{
    CZnApp *app = znApp();
    CMainFrame *f = getMainFrame();
    if (!app || !f || !m_view)
        return;
    // Hidden views are left out but the order is kept, so a step never lands on a view the user
    // cannot see.
    std::vector<QWidget *> views;
    for (QWidget *w : app->recentViews())
        if (w && w->isVisible())
            views.push_back(w);
    auto it = std::find(views.begin(), views.end(), m_view.data());
    if (views.size() < 2 || it == views.end())
        return;
    // Both directions wrap. With A, B, C in the list and this view A, older gives B and newer
    // gives C; from C, older gives A.
    QWidget *target = nullptr;
    if (older)
        target = std::next(it) != views.end() ? *std::next(it) : views.front();
    else
        target = it != views.begin() ? *std::prev(it) : views.back();
    if (target && target != m_view.data()) {
        f->activateChildFrame(target);
        target->setFocus(Qt::OtherFocusReason);
    }
}

void CHtmlShellEnv::activateOlderView()
{
    activateRecent(true);
}

void CHtmlShellEnv::activateNewerView()
{
    activateRecent(false);
}

void CHtmlShellEnv::viewGone(CZHtmlView *view)
{
    if (CZnApp *app = znApp())
        app->removeViewFromList(view);
}

// Replaces the factory for all HTML views; each call of it makes a new environment bound to the
// view it is given.
void installHtmlViewEnv()
{
    CZHtmlView::makeEnv = [](CZHtmlView *view) -> std::unique_ptr<IHtmlViewEnv> {
        return std::make_unique<CHtmlShellEnv>(view);
    };
}

// ---------------------------------------------------------------- documents

std::vector<CZHtmlDoc *> CDocManager::htmlDocuments() const
{
    return liveDocuments(m_htmlDocs);
}

std::vector<CZHtmlFrame *> CDocManager::htmlFramesOf(const CZHtmlDoc *doc) const
{
    return framesShowing<CZHtmlFrame>(m_htmlFrames, doc);
}

// Returns null for an empty or overlong address, otherwise the document that shows it, which may
// be one opened earlier.
CZHtmlDoc *CDocManager::openHtmlView(const QString &address)
{
    if (address.isEmpty() || address.size() > kMaxWebAddressLength)
        return nullptr;
    // An address shown already is activated.
    for (CZHtmlDoc *d : htmlDocuments()) {
        if (d->address() != address && d->pathName() != address)
            continue;
        const std::vector<CZHtmlFrame *> frames = htmlFramesOf(d);
        // A matching document without a frame has nothing to activate, so the search goes on and
        // may end in a new document.
        if (!frames.empty()) {
            if (CMainFrame *f = getMainFrame())
                f->activateChildFrame(frames.front());
            frames.front()->view()->setFocus(Qt::OtherFocusReason);
            return d;
        }
    }
    auto *doc = new CZHtmlDoc(this);
    doc->onOpenDocument(address);
    doc->addToRecentFileList = [](const QString &path) {
        if (CZnApp *app = znApp())
            app->AddToRecentFileList(path);
    };
    m_htmlDocs.emplace_back(doc);
    auto *frame = new CZHtmlFrame(doc);
    frame->windowNumberOf = [this](const CZHtmlFrame *f) {
        std::vector<CZMDIChildWnd *> all;
        for (CZHtmlFrame *x : htmlFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    // The callbacks below can be called after the document is deleted; the guard is null by then,
    // and they give an empty list or title or do nothing.
    QPointer<CZHtmlDoc> guard(doc);
    SFrameOwner owner;
    owner.frames = [this, guard] {
        std::vector<CZMDIChildWnd *> out;
        if (guard)
            for (CZHtmlFrame *f : htmlFramesOf(guard))
                out.push_back(f);
        return out;
    };
    owner.title = [guard] { return guard ? guard->title() : QString(); };
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            // Taken off the list at once, because deleteLater keeps the object alive until the
            // event loop runs and openHtmlView could otherwise still find it. The delay also lets
            // code of the document that is still running finish.
            m_htmlDocs.erase(std::remove(m_htmlDocs.begin(), m_htmlDocs.end(), guard), m_htmlDocs.end());
            guard->deleteLater();
        }
    };
    // The first title is the address until the page has loaded.
    doc->setTitle(htmlTitleOfLocation(address));
    adoptFrame(frame, m_htmlFrames, owner);
    // The view starts only after the frame has been adopted, with title and callbacks already in
    // place.
    frame->view()->onInitialUpdate();
    frame->view()->setFocus(Qt::OtherFocusReason);
    return doc;
}
