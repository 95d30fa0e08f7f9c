#include "shell/ui/viewmousewiring.h"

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

CViewViHost *hostOf(const CZnView *view)
{
    auto *pane = view ? dynamic_cast<CViewPane *>(view->parentWidget()) : nullptr;
    return pane ? pane->viHost() : nullptr;
}

// The built-in context menu: command ids with their texts; 0 is a
// separator, -1 opens a sub-menu, -2 closes it.
struct SMenuRow {
    int id;
    const char16_t *text;
};
const SMenuRow kViewMenu[] = {
    {ID_EDIT_UNDO, u"&undo\tCtrl+Z"},
    {ID_EDIT_REDO, u"&redo\tCtrl+R"},
    {0, nullptr},
    {ID_EDIT_CUT, u"切り取り(&T)\tCtrl+X"},
    {ID_EDIT_COPY, u"ｺﾋﾟｰ(&C)\tCtrl+C"},
    {ID_EDIT_PASTE, u"貼り付け(&P)\tCtrl+V"},
    {ID_SELECT_ALL, u"すべて選択(&A)\tCtrl+A"},
    {0, nullptr},
    {ID_CHAR_CODE_DUMP, u"文字ｺｰﾄﾞﾀﾞﾝﾌﾟ(&O)"},
    {ID_SCRIPT_EVALUATE, u"&ZunoScript の式として評価"},
    {ID_SHOW_SELECTION_INFO, u"選択文字列情報表示(&I)"},
    {-1, u"文字変換(&X)"},
    {ID_CONVERT_TAB_TO_SPACE, u"Tab → 半角空白(&S)"},
    {ID_CONVERT_SPACE_TO_TAB, u"半角空白 → &Tab"},
    {ID_CONVERT_WIDE_SPACE_TO_SPACE, u"全角空白 → 半角空白(&A)"},
    {ID_CONVERT_SPACE_TO_WIDE_SPACE, u"半角空白 → 全角空白(&E)"},
    {0, nullptr},
    {ID_CONVERT_HALF_KANA_TO_WIDE, u"半角ｶﾀｶﾅ → 全角ｶﾀｶﾅ(&B)"},
    {ID_CONVERT_WIDE_KANA_TO_HALF, u"全角ｶﾀｶﾅ → 半角ｶﾀｶﾅ(&C)"},
    {ID_CONVERT_ALNUM_TO_WIDE, u"半角英数字 → 全角英数字(&5)"},
    {ID_CONVERT_ALNUM_TO_HALF, u"全角英数字 → 半角英数字(&6)"},
    {ID_CONVERT_DIGITS_TO_WIDE, u"半角数字 → 全角数字(&7)"},
    {ID_CONVERT_DIGITS_TO_HALF, u"全角数字 → 半角数字(&8)"},
    {ID_CONVERT_HALF_TO_WIDE, u"半角文字 → 全角文字(&Z)"},
    {ID_CONVERT_WIDE_TO_HALF, u"全角文字 → 半角文字(&H)"},
    {ID_CONVERT_TO_UPPER, u"小文字 → 大文字(&U)"},
    {ID_CONVERT_TO_LOWER, u"大文字 → 小文字(&L)"},
    {ID_CONVERT_KATAKANA_TO_HIRAGANA, u"カタカナ → ひらがな(&R)"},
    {ID_CONVERT_HIRAGANA_TO_KATAKANA, u"ひらがな → カタカナ(&K)"},
    {0, nullptr},
    {ID_CONVERT_SJIS_TO_JIS, u"SJIS → JIS(&1)"},
    {ID_CONVERT_JIS_TO_SJIS, u"JIS → SJIS(&2)"},
    {ID_CONVERT_SJIS_TO_EUC, u"SJIS → EUC(&3)"},
    {ID_CONVERT_EUC_TO_SJIS, u"EUC → SJIS(&4)"},
    {0, nullptr},
    {ID_CONVERT_HTML_ESCAPE, u"< > && → &&lt; &&gt; &&amp;(&M)"},
    {ID_CONVERT_HTML_UNESCAPE, u"&&lt; &&gt; &&amp; → < > &&(&N)"},
    {-2, nullptr},
    {-1, u"計算(&@)"},
    {ID_CALC_SUM, u"合計(&S)"},
    {ID_CALC_AVERAGE, u"平均(&A)"},
    {-2, nullptr},
    {ID_SHIFT_ELEMENT_RIGHT, u"引数を右シフト(&>)"},
    {ID_SHIFT_ELEMENT_LEFT, u"引数を左シフト(&<)"},
    {0, nullptr},
    {ID_COMPARE_CHARS, u"文字単位比較(&D)"},
    {ID_COMPARE_CLIPBOARD_LINES, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞと選択部分を行単位比較(&L)"},
    {ID_COMPARE_CLIPBOARD_CHARS, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞと選択部分を文字単位比較(&B)"},
    {0, nullptr},
    {ID_COMPARE_MERGE_FROM_OTHER, u"現文書を相手文書に合わせる(&>)"},
    {ID_COMPARE_MERGE_TO_OTHER, u"相手文書を現文書に合わせる(&<)"},
    {0, nullptr},
    {ID_SETTINGS_DIALOG, u"設定(&S)"},
    {ID_COLOR_SETTINGS, u"ｶﾗｰ設定(&C)"},
    {ID_COPY_FULL_PATH, u"ﾌﾙﾊﾟｽをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&F)"},
    {ID_COPY_TITLE, u"ﾀｲﾄﾙをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&T)"},
    {ID_DOCUMENT_INFO, u"ﾄﾞｷｭﾒﾝﾄﾌﾟﾛﾊﾟﾃｨ(&D)"},
};

void openLink(CZnView *view, int kind, const QString &text)
{
    CZnApp *app = znApp();
    const CGlobalSettings *g = globalSettingsInstance();
    if (kind == 2) {
        if (g && g->bools[GB::openWebByZuno]) {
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
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
        QDesktopServices::openUrl(url);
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

void fillBuiltinViewContextMenu(QMenu *menu)
{
    QMenu *current = menu;
    for (const SMenuRow &row : kViewMenu) {
        if (row.id == 0) {
            current->addSeparator();
        } else if (row.id == -1) {
            current = menu->addMenu(QString::fromUtf16(row.text));
        } else if (row.id == -2) {
            current = menu;
        } else {
            current->addAction(QString::fromUtf16(row.text))->setData(row.id);
        }
    }
}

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
        for (QWidget *w = view; w && !sub; w = w->parentWidget())
            sub = qobject_cast<QMdiSubWindow *>(w);
        if (f && sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
            f->activateChildFrame(sub);
    }
    bool contextMenu(CZnView *view, const QPoint &globalPos, bool hasSelection) override
    {
        if (!f)
            return false;
        if (f->trackUserPopup(hasSelection ? 2 : 1, globalPos))
            return true;
        QMenu menu(view);
        fillBuiltinViewContextMenu(&menu);
        f->updateCommandActions(menu.actions());
        QAction *chosen = menu.exec(globalPos);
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
        if (!a || !a->installedDocumentLayer())
            return nullptr;
        if (!QFileInfo::exists(path))
            return createTagTarget(path);
        QObject *opened = a->documentLayer().openDocumentFile(path);
        auto *child = qobject_cast<CChildFrame *>(opened);
        CViewPane *pane = child ? child->activeView() : nullptr;
        return pane ? pane->textView() : nullptr;
    }
    void filesEntering(bool rightButton) override
    {
        if (f)
            f->fileDropRightButton = rightButton;
    }
    bool dropFiles(CZnView *view, const QMimeData *data) override { return f && f->dropFiles(data, view); }
    bool dropTab(CZnView *, const QMimeData *data, const QPoint &) override { return f && f->dropTab(data); }
};

}  // namespace

void installViewMouseHooks(CZnApp *app, CMainFrame *frame)
{
    static CViewPointerHost host;
    host.a = app;
    host.f = frame;
    CZnView::setPointerHost(&host);
}
