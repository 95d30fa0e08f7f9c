/*
 * Answers what text views ask of the application on clicks, links, context menus and drops.
 * CZnView reaches one shared host object through the pointer set by installViewMouseHooks, which
 * must run before the views can use it. A press closes popups, reorders the view list and
 * activates the window; a link is first found by linkAt and then opened by openLink or
 * openDocument. The application and frame are held weakly, so the handlers that use them test them
 * first and otherwise do nothing or report failure.
 */
#include "shell/ui/viewmousewiring.h"

#include "edit/ui/viewcontextmenu.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace {

// Works only while the view is a direct child of its CViewPane; a null view or another kind of
// parent gives null, which callers have to test.
CViewViHost *hostOf(const CZnView *view)
{
    auto *pane = view ? dynamic_cast<CViewPane *>(view->parentWidget()) : nullptr;
    return pane ? pane->viHost() : nullptr;
}

void openLink(CZnView *view, int kind, const QString &text)
{
    CZnApp *app = znApp();
    const CGlobalSettings *g = globalSettingsInstance();
    if (kind == 2) {
        if (g && g->bools[GB::openWebByZuno]) {
            // The limit applies to this branch alone: 256 characters still open as a document, 257
            // bring the message. The return below keeps the browser from starting in either case.
            if (text.size() > 256)
                QMessageBox::information(
                    view, QCoreApplication::applicationName(), QStringLiteral("URL が長すぎます。"));
            else if (app)
                app->documentLayer().openDocumentFile(text);
            return;
        }
        if (!QDesktopServices::openUrl(QUrl(text)))
            QMessageBox::warning(
                view, QCoreApplication::applicationName(), QStringLiteral("ブラウザの起動に失敗してしまいました。"));
        return;
    }
    // A shell link: web and mail addresses go to the desktop's opener; a
    // file only after the user agrees, and a program is never started (it
    // opens as a document instead).
    const QUrl url = QUrl::fromUserInput(text);
    // fromUserInput completes loose text, so a bare host name gets the http scheme and takes the
    // web branch, while an absolute path becomes a file URL and goes on to the question.
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        QDesktopServices::openUrl(url);
        return;
    }
    // Text that is no local file URL stays as written, so the question shows the user the same
    // string that is then looked up on disk.
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    if (QMessageBox::question(view,
                              QCoreApplication::applicationName(),
                              QStringLiteral("'%1' を開きますか？").arg(path),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) {
        if (app)
            app->documentLayer().openDocumentFile(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// A tag target that does not exist becomes a new document of that path
// when the user agrees; a template for its extension fills it (and then it
// counts as modified).
CZnView *createTagTarget(const QString &path)
{
    CDocManager *mgr = CDocManager::instance();
    // No manager and any answer but Yes end alike in null, so the caller cannot tell a refusal
    // from a failure.
    if (!mgr || docUi().ask(QStringLiteral("'%1' は存在しません。\r\n新規作成しますか？").arg(path)) != EDocAnswer::Yes)
        return nullptr;
    CZnDoc *doc = mgr->newDocument(path);
    if (!doc)
        return nullptr;
    if (!doc->isEmpty())
        doc->setModifiedFlag(true);
    return mgr->firstTextView(doc);
}

}  // namespace

namespace {

class CViewPointerHost final : public IZnViewPointerHost {
public:
    QPointer<CZnApp> a;
    QPointer<CMainFrame> f;

    void pressed(CZnView *view) override
    {
        if (CViewViHost *host = hostOf(view))
            host->closeCompletionPopups(false);
        if (a)
            a->moveViewToFront(view);
        // The window clicked into becomes the active one, even when the
        // click comes before the main window has its activation back (a
        // message box just closed): the keys that follow go to it.
        QMdiSubWindow *sub = nullptr;
        // The climb begins at the view itself and stops at the nearest enclosing MDI window; sub
        // stays null when the view sits in none, and activation is then skipped.
        for (QWidget *w = view; w && !sub; w = w->parentWidget())
            sub = qobject_cast<QMdiSubWindow *>(w);
        if (f && sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
            f->activateChildFrame(sub);
    }
    bool contextMenu(CZnView *view, const QPoint &globalPos, bool hasSelection) override
    {
        if (!f)
            return false;
        // Popup 2 serves a view with a selection, popup 1 one without. A true result means the
        // user's menu has dealt with the click; false falls through to the built-in menu.
        if (f->trackUserPopup(hasSelection ? 2 : 1, globalPos))
            return true;
        QMenu menu(view);
        fillBuiltinViewContextMenu(&menu);
        // Has to come before exec, which blocks until the menu closes, so that the entries show
        // their current state.
        f->updateCommandActions(menu.actions());
        QAction *chosen = menu.exec(globalPos);
        // Dismissing the menu gives a null action, and an entry without a positive command id in
        // its data runs nothing. The click counts as handled even so.
        if (chosen && chosen->data().toInt() > 0)
            f->runCommand(chosen->data().toInt());
        return true;
    }
    void openLink(CZnView *view, int kind, const QString &text) override { ::openLink(view, kind, text); }
    int linkAt(CZnView *view, const SLayoutPos &pos, QString &text, QString &tag) override
    {
        return view->getLinkAtPos(pos, text, tag);
    }
    bool isOutputDocument(const CZnView *view) override
    {
        CViewViHost *host = hostOf(view);
        return host && host->isOutputDocument();
    }
    void pushJumpBack(CZnView *view) override
    {
        if (a)
            a->pushJumpPosition(view, view->viewCore().getCursorPos());
    }
    CZnView *openDocument(CZnView *, const QString &path) override
    {
        // The layer is tested first because documentLayer() is used below without a further check.
        if (!a || !a->installedDocumentLayer())
            return nullptr;
        if (!QFileInfo::exists(path))
            return createTagTarget(path);
        QObject *opened = a->documentLayer().openDocumentFile(path);
        // The opened object need not be a text window: if it is no CChildFrame, or has no active
        // pane, the result is null although the file may have opened.
        auto *child = qobject_cast<CChildFrame *>(opened);
        CViewPane *pane = child ? child->activeView() : nullptr;
        return pane ? pane->textView() : nullptr;
    }
    void filesEntering(bool rightButton) override
    {
        // Kept on the frame because the later dropFiles call does not carry the button.
        if (f)
            f->fileDropRightButton = rightButton;
    }
    bool dropFiles(CZnView *view, const QMimeData *data) override { return f && f->dropFiles(data, view); }
    bool dropTab(CZnView *, const QMimeData *data, const QPoint &) override { return f && f->dropTab(data); }
};

}  // namespace

void installViewMouseHooks(CZnApp *app, CMainFrame *frame)
{
    // Static, since CZnView keeps its address after this returns. A second call reuses the object
    // and just replaces the application and frame.
    static CViewPointerHost host;
    host.a = app;
    host.f = frame;
    CZnView::setPointerHost(&host);
}
