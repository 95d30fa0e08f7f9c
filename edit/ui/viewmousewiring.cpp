#include "edit/ui/viewmousewiring.h"

#include "edit/editglobals.h"
#include "edit/ui/viewcontextmenu.h"
#include "document/docui.h"
#include "document/zndoc.h"
#include "view/layoutpos.h"
#include "view/ui/textviewhandle.h"
#include "view/ui/znviewhost.h"
#include "engine/ui/desktopopen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace {

void openLink(IViewPointerApp *app, QWidget *view, int kind, const QString &text)
{
    if (kind == 2) {
        if (openWebByZunoSetting()) {
            if (text.size() > 256)
                QMessageBox::information(
                    view, QCoreApplication::applicationName(), QStringLiteral("URL が長すぎます。"));
            else if (app)
                app->openDocumentFile(text);
            return;
        }
        if (openWithDesktop(QUrl(text)) == EDesktopOpen::Failed)
            QMessageBox::warning(
                view, QCoreApplication::applicationName(), QStringLiteral("ブラウザの起動に失敗してしまいました。"));
        return;
    }
    // A shell link: web and mail addresses go to the desktop's opener; a
    // file only after the user agrees, and a program is never started (it
    // opens as a document instead).
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        openWithDesktop(url);
        return;
    }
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
            app->openDocumentFile(path);
        return;
    }
    openWithDesktop(QUrl::fromLocalFile(path));
}

// A tag target that does not exist becomes a new document of that path
// when the user agrees; a template for its extension fills it (and then it
// counts as modified).
CZnView *createTagTarget(IViewPointerApp &app, const QString &path)
{
    if (docUi().ask(QStringLiteral("'%1' は存在しません。\r\n新規作成しますか？").arg(path)) != EDocAnswer::Yes)
        return nullptr;
    CZnDoc *doc = app.newDocument(path);
    if (!doc)
        return nullptr;
    if (!doc->isEmpty())
        doc->setModifiedFlag(true);
    return app.firstTextView(doc);
}

}  // namespace

namespace {

class CViewPointerHost final : public IZnViewPointerHost {
public:
    IViewPointerApp *a = nullptr;

    void pressed(CZnView *view) override
    {
        a->closeCompletionPopups(view);
        a->moveViewToFront(view);
        // The window clicked into becomes the active one, even when the
        // click comes before the main window has its activation back (a
        // message box just closed): the keys that follow go to it.
        QMdiSubWindow *sub = nullptr;
        for (QWidget *w = CTextViewHandle(view).widget(); w && !sub; w = w->parentWidget())
            sub = qobject_cast<QMdiSubWindow *>(w);
        IViewPointerFrame *f = a->frame();
        if (f && sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
            f->activateWindow(sub);
    }
    bool contextMenu(CZnView *view, const QPoint &globalPos, bool hasSelection) override
    {
        IViewPointerFrame *f = a->frame();
        if (!f)
            return false;
        if (f->trackUserPopup(hasSelection ? 2 : 1, globalPos))
            return true;
        QMenu menu(CTextViewHandle(view).widget());
        fillBuiltinViewContextMenu(&menu);
        f->updateCommandActions(menu.actions());
        QAction *chosen = menu.exec(globalPos);
        if (chosen && chosen->data().toInt() > 0)
            f->runCommand(chosen->data().toInt());
        return true;
    }
    void openLink(CZnView *view, int kind, const QString &text) override
    {
        ::openLink(a, CTextViewHandle(view).widget(), kind, text);
    }
    int linkAt(CZnView *view, const SLayoutPos &pos, QString &text, QString &tag) override
    {
        return CTextViewHandle(view).getLinkAtPos(pos, text, tag);
    }
    bool isOutputDocument(const CZnView *view) override { return a->isOutputDocument(view); }
    void pushJumpBack(CZnView *view) override { a->pushJumpPosition(view); }
    CZnView *openDocument(CZnView *, const QString &path) override
    {
        if (!a->canOpenDocuments())
            return nullptr;
        if (!QFileInfo::exists(path))
            return createTagTarget(*a, path);
        return a->openDocumentFile(path);
    }
    void filesEntering(bool rightButton) override
    {
        if (IViewPointerFrame *f = a->frame())
            f->setFileDropRightButton(rightButton);
    }
    bool dropFiles(CZnView *view, const QMimeData *data) override
    {
        IViewPointerFrame *f = a->frame();
        return f && f->dropFiles(data, view);
    }
    bool dropTab(CZnView *, const QMimeData *data, const QPoint &) override
    {
        IViewPointerFrame *f = a->frame();
        return f && f->dropTab(data);
    }
};

}  // namespace

void installViewMouseHooks(IViewPointerApp *app)
{
    static CViewPointerHost host;
    host.a = app;
    CTextViewHandle::setPointerHost(app ? &host : nullptr);
}
