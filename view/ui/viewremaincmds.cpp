// The text view's remaining commands that only bind an operation: the
// cursor, selection and page keys, the line jump dialog, half pages,
// exposing lines, word steps, line shifts, the matching bracket, the
// font size, the drawing benchmark and the command without an action.

#include "frame/cmdregistry.h"

#include "engine/enginetext.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_view.h"
#include "frame/commandtarget.h"
#include "view/viewglobals.h"
#include "view/ui/znview.h"
#include "view/ui/znviewhost.h"
#include "view/viewcursor.h"

#include <QPointer>

#include <algorithm>

namespace {

// Key codes of the view's cursor-key entry.
constexpr int kKeyE = 0x45, kKeyY = 0x59, kControl = 8;

// The commands CZnView::runCursorCommand runs.
constexpr int kCursorCommands[] = {
    ID_CURSOR_RIGHT,    ID_CURSOR_LEFT,      ID_CURSOR_UP,          ID_CURSOR_DOWN,         ID_LINE_START,
    ID_LINE_END,        ID_DOCUMENT_START,   ID_DOCUMENT_END,       ID_CTRL_RIGHT,          ID_CTRL_LEFT,
    ID_CTRL_UP,         ID_CTRL_DOWN,        ID_SELECT_LINE_START,  ID_SELECT_LINE_END,     ID_SELECT_RIGHT,
    ID_SELECT_LEFT,     ID_SELECT_DOWN,      ID_SELECT_UP,          ID_SELECT_DOCUMENT_END, ID_SELECT_DOCUMENT_START,
    ID_CTRL_SHIFT_LEFT, ID_CTRL_SHIFT_RIGHT, ID_LOGICAL_LINE_START, ID_LOGICAL_LINE_END,    ID_SELECT_ALL,
    ID_PAGE_DOWN,       ID_PAGE_UP,          ID_PAGE_DOWN_EXTEND,   ID_PAGE_UP_EXTEND,      ID_NEXT_WORD,
    ID_PREV_WORD,       ID_SELECT_NEXT_WORD, ID_SELECT_PREV_WORD,
};

void afterMove(CZnView *v)
{
    v->ensureCursorVisible();
    v->redraw();
    Q_EMIT v->cursorMoved();
}

// The layout lines of the stream selection (a last line entered at its
// start does not count), else the caret's line.
bool selectedLines(CZnView *v, int &first, int &last, bool &selected)
{
    CViewCore &c = v->viewCore();
    selected = c.selectionKind == SelectionStream;
    if (selected) {
        const SLayoutPos s = c.getSelStart(), e = c.getSelEnd();
        first = s.line;
        last = e.offset == 0 && e.line > s.line ? e.line - 1 : e.line;
    } else {
        first = last = c.getCursorPos().line;
    }
    return first >= 1 && last >= first;
}

// The view takes edits and so does its document.
bool editable(CZnView *v)
{
    const CEngineText *e = v->viewCore().engineText();
    return v->isEditable() && e && e->isEditable();
}

void shiftLines(CZnView *v, bool unindent)
{
    int first = 0, last = 0;
    bool selected = false;
    if (!v || !v->lineMgr() || !editable(v) || !selectedLines(v, first, last, selected))
        return;
    v->shiftLineBlock(first, last, unindent, selected);
}

}  // namespace

static void bindRemainingViewCommands(CCommandMap &map, CZnView *window)
{
    const auto view = [guard = QPointer<CZnView>(window)]() -> CZnView * {
        CZnView *v = guard.data();
        return v && v->lineMgr() ? v : nullptr;
    };
    // Half pages: not while the output bar's edit control has the focus.
    for (int id : {ID_HALF_PAGE_DOWN, ID_HALF_PAGE_UP})
        map.on(id, [view, id] {
            CZnView *v = view();
            IZnViewAppHost *app = CZnView::appHost();
            if (!v || (app && app->outputPaneFocused()))
                return;
            if (id == ID_HALF_PAGE_DOWN)
                v->viewCore().pageDown(false, false);
            else
                v->viewCore().pageUp(false, false);
            afterMove(v);
        });
    map.on(ID_EXPOSE_LINES_AT_TOP, [view] {
        if (CZnView *v = view()) {
            v->viewCore().doCursorKey(kKeyY, kControl);
            afterMove(v);
        }
    });
    map.on(ID_EXPOSE_LINES_AT_BOTTOM, [view] {
        if (CZnView *v = view()) {
            v->viewCore().doCursorKey(kKeyE, kControl);
            afterMove(v);
        }
    });
    // The cursor, selection and page commands of the key table, the word
    // steps and select all: the key, the menus, ":cmd", a macro's replay and
    // a script all come here.
    for (int id : kCursorCommands)
        map.on(id, [view, id] {
            if (CZnView *v = view())
                v->runCursorCommand(id);
        });
    map.on(ID_GOTO_LINE, [view] {
        if (CZnView *v = view())
            v->runJumpDialog();
    });
    map.on(ID_SHIFT_LEFT, [view] { shiftLines(view(), true); });
    map.on(ID_SHIFT_RIGHT, [view] { shiftLines(view(), false); });
    map.on(ID_INDENT_SELECTION, [view] { shiftLines(view(), false); });
    map.on(ID_UNINDENT_SELECTION, [view] { shiftLines(view(), true); });
    map.on(ID_MATCHING_BRACKET, [view] {
        CZnView *v = view();
        if (!v || !v->viewCore().cursor)
            return;
        if (v->viewCore().cursor->jumpToPair(matchLineLimitSetting(), false))
            afterMove(v);
    });
    // The font size of the view's type (also Ctrl+wheel), saved with the type.
    for (int id : {ID_FONT_LARGER, ID_FONT_SMALLER})
        map.on(id, [view, id] {
            if (CZnView *v = view())
                v->changeFontSize(id == ID_FONT_LARGER ? 1 : -1);
        });
    for (int id :
         {ID_DRAW_BENCHMARK_1000, ID_DRAW_BENCHMARK_1000_B, ID_DRAW_BENCHMARK_10000, ID_DRAW_BENCHMARK_10000_B})
        map.on(id, [view, id] {
            if (CZnView *v = view())
                v->drawBenchmark(id == ID_DRAW_BENCHMARK_1000 || id == ID_DRAW_BENCHMARK_1000_B ? 1000 : 10000);
        });
    map.on(ID_NO_ACTION, [] {});
}

const CCommandRegistration kRemainingViewCommands(ECmdScope::TextView, 10, "view remaining",
                                                  &bindRemainingViewCommands);
