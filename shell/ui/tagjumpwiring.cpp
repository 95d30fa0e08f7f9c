#include "shell/ui/tagjumpwiring.h"

#include "edit/excommand.h"
#include "settings/cmdids.h"
#include "outline/ui/outlinebar.h"
#include "shell/commandtarget.h"
#include "shell/ui/childframe.h"
#include "shell/ui/outputbar.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "shell/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "engine/editengine.h"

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

namespace {

bool isNameChar(QChar c)
{
    return c == u'_' || c == u'~' || c.unicode() >= 0x80 || (c.unicode() < 0x80 && c.isLetterOrNumber());
}

// The name under the view's cursor (or just before it).
QString nameAtCursor(CZnView *view)
{
    CViewLineMgr *m = view ? view->lineMgr() : nullptr;
    if (!m)
        return QString();
    const STextPos p = m->toLogical(view->viewCore().getCursorPos());
    QString text;
    if (CEditEngine *e = m->getEngine())
        e->getLineString(p.line, text);
    qsizetype start = std::min<qsizetype>(p.offset, text.size());
    if ((start == text.size() || !isNameChar(text[start])) && start > 0 && isNameChar(text[start - 1]))
        --start;
    if (start >= text.size() || !isNameChar(text[start]))
        return QString();
    qsizetype end = start;
    while (start > 0 && isNameChar(text[start - 1]))
        --start;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    // A destructor's '~' belongs only at the start.
    const QString name = text.mid(start, end - start);
    const qsizetype tilde = name.lastIndexOf(u'~');
    return tilde > 0 ? name.mid(tilde) : name;
}

}  // namespace

void bindTagJumpCommands(CCommandMap &map, CViewViHost *host)
{
    // The tags jump of the name under the cursor.
    map.on(ID_TAGS_JUMP_DEFINITION, [host] {
        CZnApp *app = znApp();
        const QString name = nameAtCursor(host->view());
        if (!app || name.isEmpty())
            return;
        app->jumpToTag(name, QString(), nullptr, host->view(), false);
    });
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

void wireOutlineHeadings(COutlineBar *bar)
{
    bar->engineOfFrame = [](const QWidget *frame) -> CEditEngine * {
        const auto *child = qobject_cast<const CChildFrame *>(frame);
        CZnDoc *doc = child ? child->document() : nullptr;
        return doc ? doc->engine() : nullptr;
    };
}
