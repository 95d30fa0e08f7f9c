/*
 * Moves the focus, changes the selection and searches the rows of any Qt item view, taking the
 * current index as the focus and the selected rows as the selection. Small helpers that work on
 * row numbers sit under the public functions and read the view's models afresh, so no list state
 * is kept here. Keys enter through listCtrlHandleViKey(), which picks a move, a page scroll or a
 * selection change. Code that needs the old focus reads it before deselecting, since
 * listCtrlDeselectAll() may drop it. The one shared object is the hook set, whose functions may be
 * unset and are tested before use.
 */
#include "shell/ui/listkeys.h"

#include "search/searchpattern.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace {

// Virtual-key codes of the dispatcher.
enum : int {
    VkSpace = 0x20,
    VkPrior = 0x21,
    VkNext = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkUp = 0x26,
    VkDown = 0x28,
    VkEscape = 0x1B,
    VkB = 'B',
    VkD = 'D',
    VkF = 'F',
    VkU = 'U',
};

// A null list or one without a model counts as 0 rows, so loops over the rows do nothing and a
// test for 0 rows also covers the null list.
int rows(QAbstractItemView *list)
{
    return list && list->model() ? list->model()->rowCount(list->rootIndex()) : 0;
}

QModelIndex at(QAbstractItemView *list, int i, int column = 0)
{
    return list->model()->index(i, column, list->rootIndex());
}

bool selected(QAbstractItemView *list, int i)
{
    return list->selectionModel() && list->selectionModel()->isRowSelected(i, list->rootIndex());
}

// Adds or removes the whole row and leaves other rows as they are; a list without a selection
// model is left alone.
void select(QAbstractItemView *list, int i, bool on)
{
    if (QItemSelectionModel *m = list->selectionModel())
        m->select(at(list, i),
                  (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

// The focus moves to item i (-1: none); the selection stays.
void focus(QAbstractItemView *list, int i)
{
    if (QItemSelectionModel *m = list->selectionModel())
        m->setCurrentIndex(i >= 0 ? at(list, i) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

void show(QAbstractItemView *list, int i, bool partialOk = false)
{
    if (i >= 0 && i < rows(list))
        list->scrollTo(at(list, i), partialOk ? QAbstractItemView::EnsureVisible : QAbstractItemView::EnsureVisible);
}

// Row 0 stands for the height of all rows, with the font's height as fallback. The result is at
// least 1 because callers divide by it.
int rowHeight(QAbstractItemView *list)
{
    const int h = rows(list) > 0 ? list->visualRect(at(list, 0)).height() : 0;
    return std::max(1, h > 0 ? h : list->fontMetrics().height());
}

// Counts whole rows only: a viewport of 410 pixels with rows of 20 gives 20. At least 1, so paging
// still advances in a very low window.
int pageSize(QAbstractItemView *list)
{
    return std::max(1, list->viewport()->height() / rowHeight(list));
}

// Scrolls by pixels (negative: up) and focuses the new first visible item.
void scrollByPixels(QAbstractItemView *list, int pixels)
{
    // In per-item mode the bar counts rows, not pixels: -300 pixels with rows of 20 become -15.
    QScrollBar *bar = list->verticalScrollBar();
    const bool perItem = list->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const int step = perItem ? pixels / rowHeight(list) : pixels;
    // The bar clamps the value to its range, so the top row is looked up after the scroll rather
    // than computed from the step.
    bar->setValue(bar->value() + step);
    const int top = listCtrlPageTopIndex(list);
    if (top >= 0)
        focus(list, top);
}

}  // namespace

SListViHooks &listViHooks()
{
    static SListViHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------
// Queries

int listCtrlFocusedItem(QAbstractItemView *list)
{
    if (!list || !list->selectionModel())
        return -1;
    const QModelIndex c = list->selectionModel()->currentIndex();
    return c.isValid() ? c.row() : -1;
}

int listCtrlFirstSelected(QAbstractItemView *list)
{
    for (int i = 0; i < rows(list); ++i)
        if (selected(list, i))
            return i;
    return -1;
}

// The focus wins over the selection. With neither, the first item is the row count and the last is
// -1, so a loop from first to last runs zero times.
int listCtrlCurrentItem(QAbstractItemView *list, bool last)
{
    const int f = listCtrlFocusedItem(list);
    if (f >= 0)
        return f;
    const int first = listCtrlFirstSelected(list);
    if (first < 0)
        return last ? -1 : rows(list);
    if (!last)
        return first;
    int n = first;
    for (int i = first; i < rows(list); ++i)
        if (selected(list, i))
            n = i;
    return n;
}

// The row under the viewport's pixel (1,1); row 0 when that point hits none, -1 for an empty list.
int listCtrlPageTopIndex(QAbstractItemView *list)
{
    if (rows(list) == 0)
        return -1;
    const QModelIndex i = list->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

// With top row 10, 20 rows to a page and 100 rows, this is 29; a short list stops at its last row.
int listCtrlPageBottomIndex(QAbstractItemView *list)
{
    const int top = listCtrlPageTopIndex(list);
    return top < 0 ? -1 : std::min(rows(list) - 1, top + pageSize(list) - 1);
}

int listCtrlPageMiddleIndex(QAbstractItemView *list)
{
    const int top = listCtrlPageTopIndex(list);
    return top < 0 ? -1 : std::min(rows(list) - 1, top + pageSize(list) / 2);
}

// ---------------------------------------------------------------------------
// Selection changes

void listCtrlDeselectAll(QAbstractItemView *list, bool focusHighest)
{
    // The focus is dropped only if some row was selected; with no selection it stays where it was.
    // With focusHighest it then goes to the selected row with the largest number.
    int highest = -1;
    for (int i = 0; i < rows(list); ++i)
        if (selected(list, i)) {
            select(list, i, false);
            highest = i;
        }
    if (highest >= 0)
        focus(list, -1);
    if (focusHighest && highest >= 0)
        focus(list, highest);
}

// Unlike listCtrlDeselectAll(), this never touches the focus.
void listCtrlClearSelection(QAbstractItemView *list)
{
    for (int i = 0; i < rows(list); ++i)
        if (selected(list, i))
            select(list, i, false);
}

void listCtrlFocusAndSelect(QAbstractItemView *list, int i)
{
    if (i < 0 || i >= rows(list))
        return;
    focus(list, i);
    select(list, i, true);
}

void listCtrlSelectToTop(QAbstractItemView *list)
{
    const int f = listCtrlFocusedItem(list);
    if (f < 0)
        return;
    // Each step also moves the focus, so it ends on row 0 with the rows from there to the old
    // focus selected.
    for (int i = f; i >= 0; --i)
        listCtrlFocusAndSelect(list, i);
}

void listCtrlSelectToBottom(QAbstractItemView *list)
{
    const int f = listCtrlFocusedItem(list);
    if (f < 0)
        return;
    for (int i = f; i < rows(list); ++i)
        listCtrlFocusAndSelect(list, i);
}

// Looks upward first and downward only if nothing is selected above. With rows 2 and 8 selected
// and i = 5, rows 3 to 5 are added and row 8 plays no part. Without a selection only row i is
// taken.
void listCtrlSelectToNearestSelected(QAbstractItemView *list, int i)
{
    if (i < 0 || i >= rows(list) || selected(list, i))
        return;
    for (int n = i - 1; n >= 0; --n)
        if (selected(list, n)) {
            for (int k = n + 1; k <= i; ++k)
                select(list, k, true);
            return;
        }
    for (int n = i + 1; n < rows(list); ++n)
        if (selected(list, n)) {
            for (int k = i; k < n; ++k)
                select(list, k, true);
            return;
        }
    select(list, i, true);
}

void listCtrlExtendFromFocused(QAbstractItemView *list)
{
    const int f = listCtrlFocusedItem(list);
    if (f >= 0)
        listCtrlSelectToNearestSelected(list, f);
}

// ---------------------------------------------------------------------------
// Moves

// Single-selection lists: focus and selection move together one step; with
// no focused item the first (step 1) or last (step -1) item is taken.
static void selectStep(QAbstractItemView *list, int step)
{
    if (!list || rows(list) == 0)
        return;
    list->setFocus();
    const int f = listCtrlFocusedItem(list);
    // At either end n stays the focused row, which is then selected again, so the list keeps one
    // chosen item. Only the formerly focused row is deselected on a move.
    int n = f;
    if (f < 0) {
        n = step > 0 ? 0 : rows(list) - 1;
    } else if (f + step >= 0 && f + step < rows(list)) {
        select(list, f, false);
        n = f + step;
    }
    listCtrlFocusAndSelect(list, n);
    show(list, n);
}

void listCtrlSelectNext(QAbstractItemView *list)
{
    selectStep(list, 1);
}

void listCtrlSelectPrevious(QAbstractItemView *list)
{
    selectStep(list, -1);
}

static void moveBy(QAbstractItemView *list, int step, bool extend, bool keep, bool wrap)
{
    const SListViHooks &h = listViHooks();
    // An open command line takes the key before the list is even looked at, so this works with a
    // null list too.
    if (h.commandLineOpen && h.commandLineOpen()) {
        if (h.commandLineKey)
            h.commandLineKey(step > 0 ? VkDown : VkUp);
        return;
    }
    if (!list || rows(list) == 0)
        return;
    list->setFocus();
    const int f = listCtrlFocusedItem(list);
    const int edge = step > 0 ? rows(list) - 1 : 0;
    // At the edge the selection is untouched; wrapping moves the focus alone, and only for a plain
    // move.
    if (f == edge) {
        if (wrap && !extend && !keep) {
            focus(list, step > 0 ? 0 : rows(list) - 1);
            show(list, listCtrlFocusedItem(list));
        }
        return;
    }
    // Without a focus, down starts at row 0 and up does nothing.
    if (f < 0) {
        if (step > 0)
            focus(list, 0);
        return;
    }
    const int n = f + step;
    // Extending selects both the row left and the row reached. A plain move clears the selection,
    // which can drop the focus; n was worked out before and sets it again.
    if (extend) {
        select(list, f, true);
        select(list, n, true);
    } else if (!keep) {
        listCtrlDeselectAll(list, false);
    }
    focus(list, n);
    show(list, n);
}

void listCtrlMoveDown(QAbstractItemView *list, bool extend, bool keep, bool wrap)
{
    moveBy(list, 1, extend, keep, wrap);
}

void listCtrlMoveUp(QAbstractItemView *list, bool extend, bool keep, bool wrap)
{
    moveBy(list, -1, extend, keep, wrap);
}

void listCtrlGoTop(QAbstractItemView *list)
{
    if (rows(list) == 0)
        return;
    listCtrlDeselectAll(list, false);
    focus(list, 0);
    show(list, 0);
}

void listCtrlGoBottom(QAbstractItemView *list, bool deselect)
{
    if (rows(list) == 0)
        return;
    if (deselect)
        listCtrlDeselectAll(list, false);
    focus(list, rows(list) - 1);
    show(list, rows(list) - 1);
}

void listCtrlGoToIndex(QAbstractItemView *list, int i)
{
    if (rows(list) == 0 || i < 0)
        return;
    listCtrlDeselectAll(list, false);
    // An index past the end goes to the last row: 500 in a list of 100 rows becomes 99.
    i = std::min(i, rows(list) - 1);
    focus(list, i);
    show(list, i);
}

static void goTo(QAbstractItemView *list, int i)
{
    if (i < 0)
        return;
    focus(list, i);
    show(list, i);
}

void listCtrlGoPageTop(QAbstractItemView *list)
{
    goTo(list, listCtrlPageTopIndex(list));
}

void listCtrlGoPageMiddle(QAbstractItemView *list)
{
    goTo(list, listCtrlPageMiddleIndex(list));
}

void listCtrlGoPageBottom(QAbstractItemView *list)
{
    goTo(list, listCtrlPageBottomIndex(list));
}

static void pageDown(QAbstractItemView *list, bool half)
{
    if (rows(list) == 0)
        return;
    // Scrolls only while rows remain below the page. With 100 rows, a page of 20 and top row 80,
    // 80 + 20 is not below 100, so the focus jumps to row 99 instead.
    if (listCtrlPageTopIndex(list) + pageSize(list) < rows(list)) {
        const int h = list->viewport()->height();
        scrollByPixels(list, half ? h / 2 : h);
    } else {
        focus(list, rows(list) - 1);
    }
}

void listCtrlPageDown(QAbstractItemView *list)
{
    pageDown(list, false);
}

void listCtrlHalfPageDown(QAbstractItemView *list)
{
    pageDown(list, true);
}

// At the top the bar cannot go further, so the focus simply lands on the first visible row.
void listCtrlPageUp(QAbstractItemView *list)
{
    if (rows(list) > 0)
        scrollByPixels(list, -list->viewport()->height());
}

void listCtrlHalfPageUp(QAbstractItemView *list)
{
    if (rows(list) > 0)
        scrollByPixels(list, -list->viewport()->height() / 2);
}

// Returns true for a key it maps even if the list could not move, for example when it is empty;
// false leaves the key to the caller.
bool listCtrlHandleViKey(QAbstractItemView *list, int key, bool shift, bool ctrl, bool multiSelect)
{
    switch (key) {
    case VkUp:
        // Without Shift the arrows pass keep = true, so the focus moves and the selection stays;
        // with Shift they extend it. Single-selection lists move both together.
        if (multiSelect)
            listCtrlMoveUp(list, shift, shift ? ctrl : true, false);
        else
            listCtrlSelectPrevious(list);
        return true;
    case VkDown:
        if (multiSelect)
            listCtrlMoveDown(list, shift, shift ? ctrl : true, false);
        else
            listCtrlSelectNext(list);
        return true;
    case VkNext:
        listCtrlPageDown(list);
        return true;
    case VkPrior:
        listCtrlPageUp(list);
        return true;
    case VkF:
        // Without Ctrl the letter is left to the caller; the same holds for B, D and U below.
        if (!ctrl)
            return false;
        listCtrlPageDown(list);
        return true;
    case VkB:
        if (!ctrl)
            return false;
        listCtrlPageUp(list);
        return true;
    case VkD:
        if (!ctrl)
            return false;
        listCtrlHalfPageDown(list);
        return true;
    case VkU:
        if (!ctrl)
            return false;
        listCtrlHalfPageUp(list);
        return true;
    case VkSpace:
        if (!shift || ctrl)
            return false;
        listCtrlExtendFromFocused(list);
        return true;
    case VkEscape:
        if (shift || ctrl)
            return false;
        listCtrlClearSelection(list);
        return true;
    case VkHome:
        if (shift)
            listCtrlSelectToTop(list);
        else
            listCtrlGoTop(list);
        return true;
    case VkEnd:
        if (shift)
            listCtrlSelectToBottom(list);
        else
            listCtrlGoBottom(list, true);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Searches

bool listCtrlSelectItemByText(QAbstractItemView *list, const QString &text)
{
    const int n = rows(list);
    if (n == 0)
        return false;
    // Two characters ending in a colon are matched anywhere in the row, so "C:" finds "Disk (C:)";
    // other text must equal the whole row.
    const bool drive = text.size() == 2 && text[1] == u':';
    for (int i = 0; i < n; ++i) {
        const QString item = at(list, i).data().toString();
        if (drive ? item.contains(text) : item == text) {
            // The found row gets the focus but is not selected.
            listCtrlClearSelection(list);
            show(list, i, true);
            focus(list, i);
            return true;
        }
    }
    return false;
}

bool listCtrlFindItem(QAbstractItemView *list, bool forward, const QString &patternText, bool fromFocus, int column)
{
    const int n = rows(list);
    if (!list || patternText.isEmpty())
        return false;
    // Read before the deselection below, which may clear the focus. Without a focus the start lies
    // just outside the list, so the first step reaches row 0 or the last row.
    int start = fromFocus ? listCtrlFocusedItem(list) : 0;
    if (start < 0)
        start = forward ? -1 : n;
    listCtrlDeselectAll(list, false);
    uint32_t flags = 0x1;
    const SListViHooks &h = listViHooks();
    if (h.ignoreCaseFor && h.ignoreCaseFor(patternText))
        flags |= 0x2;
    CSearchPattern pattern;
    // A pattern that cannot be set ends the search with the selection already cleared.
    if (!pattern.setPattern(patternText, flags))
        return false;
    const auto matches = [&](int i) {
        const QString text = at(list, i, column).data().toString();
        return pattern.find(text.constData(), text.constData() + text.size(), text.constData());
    };
    const auto found = [&](int i) {
        focus(list, i);
        show(list, i);
        list->setFocus();
        return true;
    };
    // With 10 rows and the focus on 4, a forward search tries 5 to 9, then 0 to 4. The start row
    // comes last, so a repeated search moves on before it finds the same row again.
    const int step = forward ? 1 : -1;
    for (int i = start + step; i >= 0 && i < n; i += step)
        if (matches(i))
            return found(i);
    // Once round from the other end, up to the start item itself.
    for (int i = forward ? 0 : n - 1; i >= 0 && i < n; i += step) {
        if (matches(i))
            return found(i);
        if (i == start)
            break;
    }
    return false;
}

bool listCtrlSearchFromCommandLine(QAbstractItemView *list, bool fromFocus, int column)
{
    const SListViHooks &h = listViHooks();
    const QString line = h.commandLineText ? h.commandLineText() : QString();
    if (line.isEmpty() || (line[0] != u'/' && line[0] != u'?'))
        return false;
    const bool forward = line[0] == u'/';
    if (h.setSearchDirection)
        h.setSearchDirection(forward);
    QString pattern = line.mid(1);
    // A bare "/" or "?" repeats the program's pattern. A typed one is stored before the search, so
    // it is kept even if no row matches.
    if (pattern.isEmpty()) {
        pattern = h.programPattern ? h.programPattern() : QString();
        if (pattern.isEmpty())
            return false;
    } else if (h.setProgramPattern) {
        h.setProgramPattern(pattern);
    }
    return listCtrlFindItem(list, forward, pattern, fromFocus, column);
}
