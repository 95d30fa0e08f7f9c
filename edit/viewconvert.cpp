/*
 * Rewrites the stream selection, or the whole document, with one conversion kind. The range starts
 * as layout positions, has its folds opened, and is then carried as logical positions. The work
 * has two phases: each line's result is first collected in memory, and only when no character
 * proved unmappable are the results written through CEditOps in one undo step. At the end the
 * converted text is selected, and the return value tells whether a line changed.
 */
#include "edit/viewconvert.h"

#include "edit/editops.h"
#include "edit/textconv.h"
#include "edit/vihost.h"
#include "engine/enginetext.h"
#include "view/layoutparams.h"
#include "view/viewcore.h"

#include <vector>

namespace {

// One pending replacement: from and to lie on the same line, and text takes the place of what
// stands between them.
struct SLineEdit {
    STextPos from, to;  // logical
    QString text;
};

}  // namespace

bool convertSelection(IViHost *host, CViewCore *core, unsigned kind)
{
    CViewLineMgr *m = core ? core->getLineMgr() : nullptr;
    const CEngineText *engine = m ? m->engineText() : nullptr;
    if (!engine)
        return false;
    CEditOps ops(host, core);
    if (!ops.isEditable())
        return false;

    // 1. The range: the stream selection, else the whole document.
    SLayoutPos layoutFrom(1, 0), layoutTo = core->getEndPos();
    if (core->selectionKind == SelectionStream) {
        layoutFrom = core->getSelStart();
        layoutTo = core->getSelEnd();
        if (layoutTo < layoutFrom)
            std::swap(layoutFrom, layoutTo);
    }
    // 2. Folds inside the range are opened; the ends become logical.
    if (m->isLayoutMode()) {
        int end = layoutTo.line;
        if (layoutTo.offset == 0 && layoutTo.line > layoutFrom.line)
            --end;
        if (end > layoutFrom.line)
            m->unfoldRange(layoutFrom.line, end);
    }
    const STextPos from = m->toLogical(layoutFrom), to = m->toLogical(layoutTo);
    core->cancelSelection();

    // 3. Every line's conversion first, from the last line to the first: an
    //    encoding that cannot hold a character changes nothing at all.
    const SLayoutParams &params = m->params();
    std::vector<SLineEdit> edits;
    SConvertReport report;
    for (int line = to.line; line >= from.line; --line) {
        const QString text = engine->lineString(line);
        const int content = engine->lineContentLength(line);
        // Both offsets are held to the line's content, so the newline is not converted. With 5
        // characters and a start at offset 9, a and b are both 5 and the line is skipped.
        const int a = line == from.line ? std::min(from.offset, content) : 0;
        const int b = line == to.line ? std::min(to.offset, content) : content;
        if (b <= a)
            continue;
        const QChar *p = text.constData();
        QString out;
        bool changed = false;
        if (kind == TRANS_TAB_SPACE || kind == TRANS_SPACE_TAB) {
            STabColumns cols;
            cols.tabWidth = params.tabWidth;
            // Columns are measured from the line's start p, not from the selected part, because
            // the width of a tab depends on the column where it stands.
            cols.columnAt = [&](int offset) { return columnAfterText(params, p, offset, 0); };
            cols.nextTabStop = [&](int column) { return params.nextTabStop(column); };
            changed = kind == TRANS_TAB_SPACE ? tabsToSpaces(p, p + a, p + b, out, cols)
                                              : spacesToTabs(p, p + a, p + b, out, cols);
        } else {
            changed = convertRunByKind(kind, p + a, p + b, out, &report);
        }
        // An unchanged line adds no edit. If no line changed, no undo step is opened and the
        // result is false.
        if (changed)
            edits.push_back({STextPos(line, a), STextPos(line, b), out});
    }
    if (report.unmappable > 0) {
        host->messageBox(QStringLiteral("変換先の文字コードで表せない文字が %1 文字あります。変換しませんでした。")
                             .arg(report.unmappable));
        core->selectRange(core->getCursorPos(), core->getCursorPos(), true, false);
        host->redraw();
        return false;
    }

    // 4. The replacements, bottom-up, as one undo step.
    STextPos end = to;
    if (!edits.empty()) {
        CEditOps::CUndoStep step(ops);
        for (const SLineEdit &e : edits) {
            // The layout positions are worked out just before each replacement, since the one
            // before may have changed how the text wraps.
            ops.replaceRange(m->toLayout(e.from), m->toLayout(e.to), e.text);
            // Only an edit on the range's last line can move its end. The cursor after that
            // replacement is taken as the new end.
            if (e.from.line == to.line)
                end = m->toLogical(core->getCursorPos());
        }
    }
    // 5. The converted range selected, the cursor at its end.
    const SLayoutPos a = m->toLayout(from), b = m->toLayout(end);
    core->cancelSelection();
    if (a == b)
        core->setCursorPos(b);
    else
        core->selectRange(a, b, true, false);
    host->redraw();
    return !edits.empty();
}
