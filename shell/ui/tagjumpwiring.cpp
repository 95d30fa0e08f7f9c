#include "shell/ui/tagjumpwiring.h"

#include "edit/excommand.h"
#include "settings/cmdids.h"
#include "shell/commandtarget.h"
#include "shell/ui/outputbar.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QPointer>

bool tagJumpFromView(CZnView *view)
{
    CZnApp *app = znApp();
    CViewLineMgr *m = view ? view->lineMgr() : nullptr;
    if (!app || !m)
        return false;
    const SLayoutPos at = view->viewCore().getCursorPos();
    QPointer<CZnView> guard(view);
    const auto lineAt = [m](int n, QString &text) {
        if (n < 1 || n > m->lastLine())
            return false;
        SLayoutPos to(n + 1, 0);
        if (m->endPos() < to)
            to = m->endPos();
        text.clear();
        return m->getText(SLayoutPos(n, 0), to, text);
    };
    if (!app->tagJumpAtCursor(view, at.line, lineAt))
        return false;
    if (guard)
        app->pushJumpPosition(guard, at.line, at.offset);
    return true;
}

void bindTagJumpCommands(CCommandMap &map, CViewViHost *host)
{
    map.on(ID_TAG_JUMP, [host] { tagJumpFromView(host->view()); });
    map.on(ID_TAG_JUMP_BACK, [] {
        if (CZnApp *app = znApp())
            app->jumpBackToNewest();
    });
    if (CZnView *v = host->view())
        v->doubleClickAction = [v] { return tagJumpFromView(v); };
}

void wireOutputBarTagJump(COutputBar *bar)
{
    bar->tagJump = [](COutputEditCtrl *pane, int layoutLine, const std::function<QString(int)> &lineText) {
        CZnApp *app = znApp();
        if (!app)
            return;
        // The bar hands whole lines; each ends its logical line.
        const auto lineAt = [&lineText](int n, QString &text) {
            if (n < 1)
                return false;
            text = lineText(n) + u'\n';
            return true;
        };
        app->tagJumpAtCursor(pane, layoutLine, lineAt);
    };
}

bool runTagsExCommand(const SExCommandArgs &args, CZnView *view, bool &result)
{
    CZnApp *app = znApp();
    if (!app || (args.command != EExCommand::TagsJump && args.command != EExCommand::TagList))
        return false;
    const QString arg = args.argument().trimmed();
    if (args.command == EExCommand::TagList) {
        app->printTagMatches(arg);
        result = true;
        return true;
    }
    QString scope, name = arg;
    const qsizetype sep = arg.lastIndexOf(QStringLiteral("::"));
    if (sep >= 0) {
        scope = arg.left(sep);
        name = arg.mid(sep + 2);
    }
    result = app->jumpToTag(name, scope, nullptr, view, false);
    return true;
}
