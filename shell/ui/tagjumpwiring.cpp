#include "shell/ui/tagjumpwiring.h"
#include "frame/cmdregistry.h"

#include "edit/exregistry.h"
#include "settings/cmdids.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/popupwnd.h"
#include "frame/commandtarget.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "views/ui/outputbar.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "engine/editengine.h"
#include "outline/cppdecl.h"
#include "outline/sourcereader.h"
#include "settings/typesettings.h"
#include "outline/tagjump.h"
#include "view/viewcore.h"
#include "view/viewcursor.h"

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

bool tagsJumpAtCaret(CZnView *view, bool declOnly, bool allTypes)
{
    CZnApp *app = znApp();
    CViewLineMgr *m = view ? view->lineMgr() : nullptr;
    CEditEngine *engine = m ? m->getEngine() : nullptr;
    if (!app || !engine)
        return false;
    CViewCore &core = view->viewCore();
    STagsAtCaret in;
    in.declOnly = declOnly;
    in.allTypes = allTypes;
    if (core.selectionKind == SelectionStream) {
        in.hasSelection = true;
        core.getSelectionText(in.selection);
        core.cancelSelection();
        view->redraw();
    } else if (core.cursor) {
        CViewCursor start = *core.cursor;
        start.moveToWordStart();
        CViewCursor end = start;
        end.moveToWordEnd();
        const STextPos a = m->toLogical(start.pos()), b = m->toLogical(end.pos());
        QString line;
        engine->getLineString(a.line, line);
        if (a.line == b.line && b.offset > a.offset && b.offset <= line.size())
            in.word = line.mid(a.offset, b.offset - a.offset);
        // The caret just after a name (at the line end) still names it.
        if (in.word.trimmed().isEmpty())
            in.word = nameAtCursor(view);
        CViewCursor back = start;
        in.wordBefore = back.wordBeforeCursor();
        in.objectName = back.wordBeforeCursor();
        in.logicalLine = m->toLogical(core.cursor->pos()).line;
        if (const CTypeSettings *ts = engine->typeSettings)
            in.fileTypeName = ts->typeName();
    }
    // The outline layer reads the document's text in C mode.
    STagsAnalysis analysis;
    analysis.memberType = [engine](const QString &object, int line, QString &type) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnEngine(r, engine, true);
        if (!r)
            return false;
        QString templateArgs;
        quint8 pointerKind = 0;
        const bool found = findMembersForExpression(*r, object, line, type, templateArgs, pointerKind, nullptr);
        CSourceReader::close(r);
        return found;
    };
    analysis.localDeclarations =
        [engine](const QString &name, int line, std::vector<QString> &positions, QString &classContext) {
            CSourceReader *r = nullptr;
            CSourceReader::openOnEngine(r, engine, true);
            if (!r)
                return false;
            SDeclarationList list;
            QString type, templateArgs;
            quint8 pointerKind = 0;
            const bool found =
                findLocalDeclarations(*r, list, name, line, type, templateArgs, pointerKind, &classContext);
            CSourceReader::close(r);
            for (const SDeclarationRecord &d : list)
                positions.push_back(d.position);
            return found;
        };
    const std::optional<STagsJumpCall> call = planTagsJumpAtCaret(in, analysis);
    if (!call)
        return false;
    std::vector<STagMatch> locals;
    for (const QString &p : call->localPositions)
        locals.push_back({call->name, QString(), p});
    return app->jumpToTag(call->name, call->scope, locals.empty() ? nullptr : &locals, view, call->declOnly);
}

static void bindTagJumpCommands(CCommandMap &map, ITextViewHost *host)
{
    // The tags jumps of the selection or the word at the caret.
    map.on(ID_TAGS_JUMP_DEFINITION, [host] { tagsJumpAtCaret(host->view(), false, false); });
    map.on(ID_TAGS_JUMP_DEFINITION_ALL_TYPES, [host] { tagsJumpAtCaret(host->view(), false, true); });
    map.on(ID_TAGS_JUMP_DECLARATION, [host] { tagsJumpAtCaret(host->view(), true, false); });
    map.on(ID_TAG_JUMP, [host] { tagJumpFromView(host->view()); });
    map.on(ID_TAG_JUMP_BACK, [] {
        if (CZnApp *app = znApp())
            app->jumpBack();
    });
}

const CCommandRegistration kTagJumpCommands(ECmdScope::TextViewHost, 30, "tags", &bindTagJumpCommands);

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

void registerTagsExCommands(CExCommandRegistry &r)
{
    // A text window's jump (the application's handlers come first when there
    // is an application).
    constexpr quint32 serves = ExServesText | ExServesOther;
    r.add(EExCommand::TagList, serves, EExStage::View, [](SExCall &x) {
        CZnApp *app = znApp();
        if (!app || !dynamic_cast<CViewViHost *>(x.view))
            return false;
        app->printTagMatches(x.arg);
        return true;
    });
    r.add(EExCommand::TagsJump, serves, EExStage::View, [](SExCall &x) {
        CZnApp *app = znApp();
        auto *host = dynamic_cast<CViewViHost *>(x.view);
        if (!app || !host)
            return false;
        QString scope, name = x.arg;
        const qsizetype sep = x.arg.lastIndexOf(QStringLiteral("::"));
        if (sep >= 0) {
            scope = x.arg.left(sep);
            name = x.arg.mid(sep + 2);
        }
        app->jumpToTag(name, scope, nullptr, host->view(), false);
        return true;
    });
}

void showSymbolCandidatesInFrame(const std::vector<std::array<QString, 3>> &rows)
{
    if (CMainFrame *f = getMainFrame())
        f->showCandidatePopup(rows);
}

bool closeSymbolCandidatesInFrame()
{
    CPopupWnd *p = CPopupWnd::instance();
    CMainFrame *f = getMainFrame();
    if (!p || !f || p->owner() != f || !p->isShown())
        return false;
    p->hidePopup();
    return true;
}

bool jumpToTagLineFromView(CZnView *view, const QString &line)
{
    CZnApp *app = znApp();
    if (!app || line.count(u'\t') < 2)
        return false;
    // The record goes again when nothing was jumped to.
    if (view && view->lineMgr())
        app->pushJumpPosition(view, view->viewCore().getCursorPos());
    return app->jumpToTagLine(line);
}
