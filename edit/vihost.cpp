#include "edit/vihost.h"

#include "engine/enginetext.h"
#include "settings/typerules.h"
#include "view/viewcore.h"
#include "view/viewcursor.h"
#include "view/viewmatch.h"

#include <QDir>

bool IViHost::isEditable() const
{
    CViewCore *core = const_cast<IViHost *>(this)->viewCore();
    const CEngineText *engine = core ? core->engineText() : nullptr;
    return engine && engine->isEditable();
}

CEditEngine *IViHost::textEngine()
{
    CViewCore *core = viewCore();
    return core ? core->getEngine() : nullptr;
}

const CEngineLines *IViHost::engineLines()
{
    CViewCore *core = viewCore();
    return core ? core->engineLines() : nullptr;
}

CEngineState *IViHost::engineState()
{
    CViewCore *core = viewCore();
    return core ? core->engineState() : nullptr;
}

QString IViHost::currentDirectory() const
{
    return QDir::currentPath();
}

int IViHost::headingLevel(int layoutLine) const
{
    CViewCore *core = const_cast<IViHost *>(this)->viewCore();
    if (!core || !core->lineMgr)
        return 0;
    const CTypeRules *ts = typeRulesOf(core->getTypeSettings());
    if (!ts || ts->outlineHeadings.empty())
        return 0;
    CViewLineMgr *m = core->lineMgr.get();
    // Only the first layout line of a document line can be a heading.
    if (m->isLayoutMode() && !m->isSegmentStart(layoutLine))
        return 0;
    const STextPos p = m->toLogical(SLayoutPos(layoutLine, 0));
    const CEngineText *e = m->engineText();
    const QStringView t = e ? e->lineContent(p.line) : QStringView();
    if (t.isNull())
        return 0;
    return ts->outlineHeadingLevel(t.utf16(), t.utf16() + t.size());
}

bool IViHost::foldRangeEnd(int n, int &last)
{
    CViewCore *core = viewCore();
    if (!core || !core->lineMgr)
        return false;
    CViewLineMgr *m = core->lineMgr.get();
    if (n < 1 || n > m->lineCount() || !m->isSegmentStart(n) || m->isFoldedAt(n))
        return false;
    // The last layout line of the document line that shows at layout line l.
    auto lastOf = [m](int l) {
        const int e = m->isLayoutMode() ? m->lastSegmentOf(l) : l;
        return e > 0 ? e : l;
    };
    // An outline heading: down to the next heading of its level or above.
    if (const int level = headingLevel(n); level > 0) {
        int end = m->lineCount();
        for (int l = n + 1; l <= m->lineCount(); ++l) {
            const int lv = headingLevel(l);
            if (lv > 0 && lv <= level) {
                end = l - 1;
                break;
            }
        }
        if (end <= lastOf(n))
            return false;
        last = end;
        return true;
    }
    const QChar *text = nullptr;
    int content = 0;
    if (!m->getLineContent(n, text, content) || !text)
        return false;
    const QChar *end = text + content;
    // An #if line: down to the line before the next directive of its chain.
    if (directiveKindOf(text, end) == DirectiveIf) {
        CViewCursor c(m);
        c.moveTo(n, 0);
        bool directive = false;
        if (c.jumpToPair(0, false, &directive) && directive && c.line - 1 > lastOf(n)) {
            last = c.line - 1;
            return true;
        }
        return false;
    }
    // A block: from a tag that begins the line, or else from the line's
    // first '{', to the line of its partner.
    auto endsBelow = [&](int at) {
        CViewCursor c(m);
        c.moveTo(n, at);
        if (!c.jumpToPair(0, true) || c.line <= lastOf(n))
            return false;
        last = lastOf(c.line);
        return true;
    };
    const QStringView line(text, content);
    qsizetype first = 0;
    while (first < line.size() && (line[first] == QChar(u' ') || line[first] == QChar(u'\t')))
        ++first;
    if (first < line.size() && line[first] == QChar(u'<') && endsBelow(int(first)))
        return true;
    const qsizetype brace = line.indexOf(QChar(u'{'), first);
    return brace >= 0 && endsBelow(int(brace));
}
