/*
 * Moves the focus, changes the selection and searches the items of a list, all through IListCtrl.
 * A key handler turns a Qt key into a virtual-key code with listCtrlVirtualKey and passes it to
 * listCtrlHandleViKey, which picks a move, a paging step or a selection change. Those go through
 * small wrappers that check an index against the current item count before changing the list. The
 * only state kept between calls is the hooks and, where the matching hooks are empty, the last
 * search pattern and direction; a command-line search stores both before it runs listCtrlFindItem.
 */
#include "view/listctrl.h"

#include "search/searchpattern.h"

#include <qnamespace.h>

#include <algorithm>

namespace {

int rows(IListCtrl &list)
{
    return list.itemCount();
}

bool selected(IListCtrl &list, int i)
{
    return list.isItemSelected(i);
}

// An index outside the list is ignored, so callers may pass one without a check of their own.
void select(IListCtrl &list, int i, bool on)
{
    if (i >= 0 && i < rows(list))
        list.setItemSelected(i, on);
}

// The focus moves to item i (-1: none); the selection stays.
void focus(IListCtrl &list, int i)
{
    // Unlike select, an index outside the list is not ignored here: it clears the focus.
    list.setFocusedItem(i >= 0 && i < rows(list) ? i : -1);
}

void show(IListCtrl &list, int i, bool partialOk = false)
{
    if (i >= 0 && i < rows(list))
        list.ensureVisible(i, partialOk);
}

int pageSize(IListCtrl &list)
{
    // At least 1, so that the bottom index of a page, top + size - 1, cannot fall above its top.
    return std::max(1, list.countPerPage());
}

// Scrolls by the window's height (or half) and focuses the new first visible item.
void scrollBy(IListCtrl &list, bool down, bool half)
{
    list.scrollByHeight(down, half);
    // The top is read after the scroll, since the scroll is what changes it.
    const int top = listCtrlPageTopIndex(list);
    if (top >= 0)
        focus(list, top);
}

// The pattern used while the program's pattern hooks are empty. It lives in a function so that it
// is built on first use, whatever the order of static initialisation.
QString &ownPattern()
{
    static QString pattern;
    return pattern;
}

bool &ownForward()
{
    static bool forward = true;
    return forward;
}

}  // namespace

// One set of hooks serves all lists. The functions read it at each call, so a hook filled in later
// takes effect at the next key or search.
SListViHooks &listViHooks()
{
    static SListViHooks hooks;
    return hooks;
}

int listCtrlVirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return ListVkSpace;
    case Qt::Key_PageUp:
        return ListVkPrior;
    case Qt::Key_PageDown:
        return ListVkNext;
    case Qt::Key_End:
        return ListVkEnd;
    case Qt::Key_Home:
        return ListVkHome;
    case Qt::Key_Up:
        return ListVkUp;
    case Qt::Key_Down:
        return ListVkDown;
    case Qt::Key_Escape:
        return ListVkEscape;
    default:
        // Letters map by their distance from Key_A, so Qt::Key_F gives 'F', the value the
        // dispatcher's case labels use. The 0 for other keys matches no label there, and the
        // dispatcher returns false for it.
        return qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z ? 'A' + (qtKey - Qt::Key_A) : 0;
    }
}

QString listCtrlSearchPattern()
{
    const SListViHooks &h = listViHooks();
    // The read hook wins over the local copy, so a program that sets setProgramPattern needs
    // programPattern too, or a repeated search would read the local one.
    return h.programPattern ? h.programPattern() : ownPattern();
}

bool listCtrlSearchForward()
{
    const SListViHooks &h = listViHooks();
    return h.searchForward ? h.searchForward() : ownForward();
}

// ---------------------------------------------------------------------------
// Queries

int listCtrlFocusedItem(IListCtrl &list)
{
    const int f = list.focusedItem();
    // A focus index left over from a longer list counts as no focus, so callers can use any result
    // from 0 up as a valid index.
    return f >= 0 && f < rows(list) ? f : -1;
}

int listCtrlFirstSelected(IListCtrl &list)
{
    for (int i = 0; i < rows(list); ++i)
        if (selected(list, i))
            return i;
    return -1;
}

// The result can equal the item count, which is no valid index; callers that pass last as false
// must test for it. With items 2, 5 and 7 selected and no focus, the result is 2, or 7 when last
// is set.
int listCtrlCurrentItem(IListCtrl &list, bool last)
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

// The list's own top index is clamped, since it may lie past the end after items went away; an
// empty list gives -1 and not the 0 that topIndex reports.
int listCtrlPageTopIndex(IListCtrl &list)
{
    if (rows(list) == 0)
        return -1;
    return std::clamp(list.topIndex(), 0, rows(list) - 1);
}

int listCtrlPageBottomIndex(IListCtrl &list)
{
    const int top = listCtrlPageTopIndex(list);
    // With 25 items, a top of 10 and 20 items a page, 10 + 20 - 1 = 29 is cut to 24, the last
    // item.
    return top < 0 ? -1 : std::min(rows(list) - 1, top + pageSize(list) - 1);
}

int listCtrlPageMiddleIndex(IListCtrl &list)
{
    const int top = listCtrlPageTopIndex(list);
    return top < 0 ? -1 : std::min(rows(list) - 1, top + pageSize(list) / 2);
}

// ---------------------------------------------------------------------------
// Selection changes

void listCtrlDeselectAll(IListCtrl &list, bool focusHighest)
{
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

// Leaves the focus alone, which is the difference from listCtrlDeselectAll.
void listCtrlClearSelection(IListCtrl &list)
{
    for (int i = 0; i < rows(list); ++i)
        if (selected(list, i))
            select(list, i, false);
}

// Adds item i to the selection; items already selected stay so, which lets the range functions
// call this once for each item.
void listCtrlFocusAndSelect(IListCtrl &list, int i)
{
    if (i < 0 || i >= rows(list))
        return;
    focus(list, i);
    select(list, i, true);
}

void listCtrlSelectToTop(IListCtrl &list)
{
    const int f = listCtrlFocusedItem(list);
    if (f < 0)
        return;
    // Walks away from the focused item, so the focus ends on item 0 with everything in between
    // selected.
    for (int i = f; i >= 0; --i)
        listCtrlFocusAndSelect(list, i);
}

void listCtrlSelectToBottom(IListCtrl &list)
{
    const int f = listCtrlFocusedItem(list);
    if (f < 0)
        return;
    for (int i = f; i < rows(list); ++i)
        listCtrlFocusAndSelect(list, i);
}

// The items above i are searched first, and those below only if none above is selected. With 2 and
// 7 selected and i = 6, items 3 to 6 are selected although 7 is closer. With no selection at all,
// only i is selected.
void listCtrlSelectToNearestSelected(IListCtrl &list, int i)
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

void listCtrlExtendFromFocused(IListCtrl &list)
{
    const int f = listCtrlFocusedItem(list);
    if (f >= 0)
        listCtrlSelectToNearestSelected(list, f);
}

// ---------------------------------------------------------------------------
// Moves

// Single-selection lists: focus and selection move together one step; with
// no focused item the first (step 1) or last (step -1) item is taken.
static void selectStep(IListCtrl &list, int step)
{
    if (rows(list) == 0)
        return;
    list.takeFocus();
    const int f = listCtrlFocusedItem(list);
    int n = f;
    // At an end of the list n stays f: the item is selected again and scrolled into view, and
    // nothing is deselected.
    if (f < 0) {
        n = step > 0 ? 0 : rows(list) - 1;
    } else if (f + step >= 0 && f + step < rows(list)) {
        select(list, f, false);
        n = f + step;
    }
    listCtrlFocusAndSelect(list, n);
    show(list, n);
}

void listCtrlSelectNext(IListCtrl &list)
{
    selectStep(list, 1);
}

void listCtrlSelectPrevious(IListCtrl &list)
{
    selectStep(list, -1);
}

static void moveBy(IListCtrl &list, int step, bool extend, bool keep, bool wrap)
{
    const SListViHooks &h = listViHooks();
    // An open command line takes the key even when there is no commandLineKey hook; the list does
    // not move in either case.
    if (h.commandLineOpen && h.commandLineOpen()) {
        if (h.commandLineKey)
            h.commandLineKey(step > 0 ? ListVkDown : ListVkUp);
        return;
    }
    if (rows(list) == 0)
        return;
    list.takeFocus();
    const int f = listCtrlFocusedItem(list);
    const int edge = step > 0 ? rows(list) - 1 : 0;
    // Without a focus f is -1 and cannot equal an edge, as the list has at least one item here.
    // Wrapping works only for a plain move, with neither extend nor keep set.
    if (f == edge) {
        if (wrap && !extend && !keep) {
            focus(list, step > 0 ? 0 : rows(list) - 1);
            show(list, listCtrlFocusedItem(list));
        }
        return;
    }
    // With no focus, a step down takes item 0 and a step up does nothing.
    if (f < 0) {
        if (step > 0)
            focus(list, 0);
        return;
    }
    const int n = f + step;
    // When extend is set, keep is not looked at. The old item is selected as well, so that a range
    // begun on an unselected item includes it.
    if (extend) {
        select(list, f, true);
        select(list, n, true);
    } else if (!keep) {
        listCtrlDeselectAll(list, false);
    }
    // Must follow listCtrlDeselectAll, which may have cleared the focus.
    focus(list, n);
    show(list, n);
}

void listCtrlMoveDown(IListCtrl &list, bool extend, bool keep, bool wrap)
{
    moveBy(list, 1, extend, keep, wrap);
}

void listCtrlMoveUp(IListCtrl &list, bool extend, bool keep, bool wrap)
{
    moveBy(list, -1, extend, keep, wrap);
}

void listCtrlGoTop(IListCtrl &list)
{
    if (rows(list) == 0)
        return;
    listCtrlDeselectAll(list, false);
    focus(list, 0);
    show(list, 0);
}

void listCtrlGoBottom(IListCtrl &list, bool deselect)
{
    if (rows(list) == 0)
        return;
    if (deselect)
        listCtrlDeselectAll(list, false);
    focus(list, rows(list) - 1);
    show(list, rows(list) - 1);
}

void listCtrlGoToIndex(IListCtrl &list, int i)
{
    if (rows(list) == 0 || i < 0)
        return;
    listCtrlDeselectAll(list, false);
    // An index past the end goes to the last item: 500 in a list of 20 becomes 19.
    i = std::min(i, rows(list) - 1);
    focus(list, i);
    show(list, i);
}

// Unlike listCtrlGoToIndex, leaves the selection alone; -1, the page index of an empty list, does
// nothing.
static void goTo(IListCtrl &list, int i)
{
    if (i < 0)
        return;
    focus(list, i);
    show(list, i);
}

void listCtrlGoPageTop(IListCtrl &list)
{
    goTo(list, listCtrlPageTopIndex(list));
}

void listCtrlGoPageMiddle(IListCtrl &list)
{
    goTo(list, listCtrlPageMiddleIndex(list));
}

void listCtrlGoPageBottom(IListCtrl &list)
{
    goTo(list, listCtrlPageBottomIndex(list));
}

static void pageDown(IListCtrl &list, bool half)
{
    if (rows(list) == 0)
        return;
    // Scrolls only while items remain below the page. With 25 items and 20 a page, a top of 3
    // scrolls (23 < 25), while a top of 5 focuses item 24.
    if (listCtrlPageTopIndex(list) + pageSize(list) < rows(list)) {
        scrollBy(list, true, half);
    } else {
        focus(list, rows(list) - 1);
    }
}

void listCtrlPageDown(IListCtrl &list)
{
    pageDown(list, false);
}

void listCtrlHalfPageDown(IListCtrl &list)
{
    pageDown(list, true);
}

void listCtrlPageUp(IListCtrl &list)
{
    if (rows(list) > 0)
        scrollBy(list, false, false);
}

void listCtrlHalfPageUp(IListCtrl &list)
{
    if (rows(list) > 0)
        scrollBy(list, false, true);
}

// False leaves the key to the owner, so an F, B, D or U without Ctrl is free for other uses.
bool listCtrlHandleViKey(IListCtrl &list, int key, bool shift, bool ctrl, bool multiSelect)
{
    switch (key) {
    case ListVkUp:
        if (multiSelect)
            listCtrlMoveUp(list, shift, shift ? ctrl : true, false);
        else
            listCtrlSelectPrevious(list);
        return true;
    case ListVkDown:
        if (multiSelect)
            listCtrlMoveDown(list, shift, shift ? ctrl : true, false);
        else
            listCtrlSelectNext(list);
        return true;
    case ListVkNext:
        listCtrlPageDown(list);
        return true;
    case ListVkPrior:
        listCtrlPageUp(list);
        return true;
    case 'F':
        if (!ctrl)
            return false;
        listCtrlPageDown(list);
        return true;
    case 'B':
        if (!ctrl)
            return false;
        listCtrlPageUp(list);
        return true;
    case 'D':
        if (!ctrl)
            return false;
        listCtrlHalfPageDown(list);
        return true;
    case 'U':
        if (!ctrl)
            return false;
        listCtrlHalfPageUp(list);
        return true;
    case ListVkSpace:
        if (!shift || ctrl)
            return false;
        listCtrlExtendFromFocused(list);
        return true;
    case ListVkEscape:
        if (shift || ctrl)
            return false;
        // The focus must survive Esc, hence not listCtrlDeselectAll.
        listCtrlClearSelection(list);
        return true;
    case ListVkHome:
        if (shift)
            listCtrlSelectToTop(list);
        else
            listCtrlGoTop(list);
        return true;
    case ListVkEnd:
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

bool listCtrlSelectItemByText(IListCtrl &list, const QString &text)
{
    const int n = rows(list);
    if (n == 0)
        return false;
    // Two characters ending in a colon are looked for inside the item text, so "C:" finds "Disk
    // (C:)"; other text must equal the whole item text.
    const bool drive = text.size() == 2 && text[1] == u':';
    for (int i = 0; i < n; ++i) {
        const QString item = list.itemText(i, 0);
        if (drive ? item.contains(text) : item == text) {
            // The item found gets the focus only; nothing is selected afterwards.
            listCtrlClearSelection(list);
            show(list, i, true);
            focus(list, i);
            return true;
        }
    }
    return false;
}

bool listCtrlFindItem(IListCtrl &list, bool forward, const QString &patternText, bool fromFocus, int column)
{
    const int n = rows(list);
    if (patternText.isEmpty())
        return false;
    // Read before listCtrlDeselectAll, which can clear the focus.
    int start = fromFocus ? listCtrlFocusedItem(list) : 0;
    // Without a focus the start lies just outside the list, so the first step lands on item 0
    // going forward, or on the last item going back.
    if (start < 0)
        start = forward ? -1 : n;
    listCtrlDeselectAll(list, false);
    uint32_t flags = 0x1;
    const SListViHooks &h = listViHooks();
    if (h.ignoreCaseFor && h.ignoreCaseFor(patternText))
        flags |= 0x2;
    CSearchPattern pattern;
    if (!pattern.setPattern(patternText, flags))
        return false;
    const auto matches = [&](int i) {
        const QString text = list.itemText(i, column);
        return pattern.find(text.constData(), text.constData() + text.size(), text.constData());
    };
    const auto found = [&](int i) {
        focus(list, i);
        show(list, i);
        list.takeFocus();
        return true;
    };
    const int step = forward ? 1 : -1;
    // The start item is tested last, so repeating a search moves on to the next match. From item 2
    // of 5, forward tests 3, 4, 0, 1, 2 and backward tests 1, 0, 4, 3, 2.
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

bool listCtrlSearchFromCommandLine(IListCtrl &list, const QString &line, bool fromFocus, int column)
{
    if (line.isEmpty() || (line[0] != u'/' && line[0] != u'?'))
        return false;
    const bool forward = line[0] == u'/';
    SListViHooks &h = listViHooks();
    // Stored before the pattern is looked at, so a lone "/" or "?" also sets the direction for
    // later repeats.
    if (h.setSearchDirection)
        h.setSearchDirection(forward);
    else
        ownForward() = forward;
    QString pattern = line.mid(1);
    // A lone "/" or "?" takes the stored pattern and does not store it again; with none stored
    // there is nothing to search for.
    if (pattern.isEmpty()) {
        pattern = listCtrlSearchPattern();
        if (pattern.isEmpty())
            return false;
    } else if (h.setProgramPattern) {
        h.setProgramPattern(pattern);
    } else {
        ownPattern() = pattern;
    }
    return listCtrlFindItem(list, forward, pattern, fromFocus, column);
}

bool listCtrlSearchFromCommandLine(IListCtrl &list, bool fromFocus, int column)
{
    const SListViHooks &h = listViHooks();
    // Without the hook the line is empty, which the other overload answers with false.
    return listCtrlSearchFromCommandLine(list, h.commandLineText ? h.commandLineText() : QString(), fromFocus, column);
}
