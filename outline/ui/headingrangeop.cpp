// The outline bar's operations on a heading's lines of a text view.

#include "outline/ui/headingrangeop.h"

#include "edit/viengine.h"
#include "engine/enginelines.h"
#include "outline/ui/outlinebar.h"
#include "view/ui/textviewhandle.h"
#include "view/viewcursor.h"
#include "view/viewedits.h"

#include <algorithm>

void runHeadingRangeOp(CZnView *textView, IViHost *host, CViEngine *vi, int op, int startLine, int endLine)
{
    const CTextViewHandle view(textView);
    if (!view || !host || !vi || !view.lineMgr())
        return;
    const CEngineLines *e = view.engineLines();
    const bool pastEnd = endLine > e->lineCount();
    const STextPos fromText = e->clampPosition(STextPos(std::max(1, startLine), 0));
    const STextPos toText = pastEnd ? e->clampPosition(STextPos(e->lineCount(), 1 << 30)) : STextPos(endLine, 0);
    const SLayoutPos from = view.toLayout(fromText);
    const SLayoutPos to = view.toLayout(toText);
    vi->setActiveView(host);
    view.cancelSelection();
    switch (op) {
    case COutlineBar::HeadingYank:
        vi->yankRange(from, to, true, false);
        break;
    case COutlineBar::HeadingDelete:
        if (IViewEditOps *ops = view.editOps()) {
            ops->beginUndoGroup();
            ops->deleteRange(from, to);
            ops->endUndoGroup();
        }
        break;
    default: {
        // The text of the current register (or the clipboard) goes in at the
        // start or the end of the range; after the last line it follows it.
        const bool after = op == COutlineBar::HeadingPutAfter && pastEnd;
        const SLayoutPos at = op == COutlineBar::HeadingPutBefore ? from : after ? SLayoutPos(to.line, 0) : to;
        view.setCursorPos(at);
        if (CViewCursor *cur = host->viCursor())
            *cur = *view.cursor();
        if (after)
            vi->putAfter(1);
        else
            vi->putBefore(1);
        break;
    }
    }
    view.ensureCursorVisible();
    view.redraw();
}
