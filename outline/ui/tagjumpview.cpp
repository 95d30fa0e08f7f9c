// The tag jumps a text view starts; where they go is the application's.

#include "outline/ui/tagjumpview.h"

#include "engine/enginelines.h"
#include "outline/cppdecl.h"
#include "outline/sourcereader.h"
#include "outline/tagjump.h"
#include "settings/typename.h"
#include "view/ui/textviewhandle.h"
#include "view/viewlinemgr.h"
#include "view/viewcursor.h"

#include <QPointer>
#include <QWidget>

bool tagJumpFromView(CZnView *textView, ITagJumps &jumps)
{
    const CTextViewHandle view(textView);
    CViewLineMgr *m = view ? view.lineMgr() : nullptr;
    if (!m)
        return false;
    // Read before the jump, which may move this same view, and recorded only if the jump opened
    // something.
    const SLayoutPos at = view.cursorPos();
    // The jump can destroy the widget; the guarded pointer is null then and the record is skipped.
    QPointer<QObject> guard(view.widget());
    const auto lineAt = [m](int n, QString &text) {
        if (n < 1 || n > m->lastLine())
            return false;
        // The text runs to the start of the next layout line and so includes the line end, while a
        // wrapped part comes without one. The last line has no successor, so its end is cut to the
        // end of the text.
        SLayoutPos to(n + 1, 0);
        if (m->endPos() < to)
            to = m->endPos();
        text.clear();
        return m->getText(SLayoutPos(n, 0), to, text);
    };
    if (!jumps.tagJumpAtCursor(view.widget(), at.line, lineAt))
        return false;
    if (guard)
        jumps.pushJumpPosition(guard.data(), at.line, at.offset);
    return true;
}

namespace {

// Takes everything from U+0080 up as part of a name, and '~' for destructors.
bool isNameChar(QChar c)
{
    return c == u'_' || c == u'~' || c.unicode() >= 0x80 || (c.unicode() < 0x80 && c.isLetterOrNumber());
}

// The name under the view's cursor (or just before it).
QString nameAtCursor(CTextViewHandle view)
{
    CViewLineMgr *m = view ? view.lineMgr() : nullptr;
    if (!m)
        return QString();
    // Works on the logical line, so a name broken by wrapping is still read whole.
    const STextPos p = m->toLogical(view.cursorPos());
    QString text;
    if (const CEngineLines *e = m->engineLines())
        e->getLineString(p.line, text);
    qsizetype start = std::min<qsizetype>(p.offset, text.size());
    // In "run(" with the caret at 3, '(' is no name character but 'n' before it is, so the search
    // starts at 2 and finds "run".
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
    // "a~Foo" is cut to "~Foo", while "~Foo" has its tilde at 0 and stays whole.
    const qsizetype tilde = name.lastIndexOf(u'~');
    return tilde > 0 ? name.mid(tilde) : name;
}

}  // namespace

bool tagsJumpAtCaret(CZnView *textView, bool declOnly, bool allTypes, ITagJumps &jumps)
{
    const CTextViewHandle view(textView);
    CViewLineMgr *m = view ? view.lineMgr() : nullptr;
    CEditEngine *engine = m ? m->getEngine() : nullptr;
    const CEngineLines *lines = m ? m->engineLines() : nullptr;
    if (!engine)
        return false;
    STagsAtCaret in;
    in.declOnly = declOnly;
    in.allTypes = allTypes;
    if (view.hasStreamSelection()) {
        in.hasSelection = true;
        // The text has to be fetched before the selection is cancelled.
        view.getSelectedText(in.selection);
        view.cancelSelection();
        view.redraw();
    } else if (CViewCursor *cursor = view.cursor()) {
        // The word motions run on copies, so the visible caret stays where it is.
        CViewCursor start = *cursor;
        start.moveToWordStart();
        CViewCursor end = start;
        end.moveToWordEnd();
        const STextPos a = m->toLogical(start.pos()), b = m->toLogical(end.pos());
        QString line;
        lines->getLineString(a.line, line);
        // A word counts only if both ends lie on the same logical line: offsets 4 and 7 give three
        // characters.
        if (a.line == b.line && b.offset > a.offset && b.offset <= line.size())
            in.word = line.mid(a.offset, b.offset - a.offset);
        // The caret just after a name (at the line end) still names it.
        if (in.word.trimmed().isEmpty())
            in.word = nameAtCursor(view);
        CViewCursor back = start;
        // The order matters, since the second call continues from where the first left the copy:
        // for "obj->run" the aim is "->" and then "obj".
        in.wordBefore = back.wordBeforeCursor();
        in.objectName = back.wordBeforeCursor();
        in.logicalLine = m->toLogical(cursor->pos()).line;
        if (const CTypeSettings *ts = lines->typeSettings())
            in.fileTypeName = typeNameOf(ts);
    }
    // The outline layer reads the document's text in C mode.
    STagsAnalysis analysis;
    // Both analysis functions open a reader of their own on the engine and close it before
    // returning, found or not. They hold the bare engine pointer, so they are meant for this call
    // only.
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
            // Positions are passed on whatever the result says; the caller gets both.
            for (const SDeclarationRecord &d : list)
                positions.push_back(d.position);
            return found;
        };
    const std::optional<STagsJumpCall> call = planTagsJumpAtCaret(in, analysis);
    if (!call)
        return false;
    std::vector<STagMatch> locals;
    // The empty file name is the mark by which jumpToTag and stepDefinition know a position in the
    // open text.
    for (const QString &p : call->localPositions)
        locals.push_back({call->name, QString(), p});
    // Null makes jumpToTag search the tags files instead.
    return jumps.jumpToTag(call->name, call->scope, locals.empty() ? nullptr : &locals, view.widget(), call->declOnly);
}

bool jumpToTagLineFromView(CZnView *view, const QString &line, ITagJumps &jumps)
{
    // A line without two tabs cannot be followed, so it is turned away before a position is
    // recorded for it.
    if (line.count(u'\t') < 2)
        return false;
    // The record goes again when nothing was jumped to.
    if (const CTextViewHandle handle(view); handle && handle.lineMgr())
        jumps.pushJumpPosition(handle.widget(), handle.cursorPos());
    return jumps.jumpToTagLine(line);
}
