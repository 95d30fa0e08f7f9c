#pragma once
// Keyboard helpers of the program's list windows (window list, directory
// and project views, yank buffers): vi-style and usual keys, paging by the
// window height, range selection and item search, over any item view whose
// rows are the items. The current index is the focus ("the cursor" of the
// list, one row at most); the selection model's rows are the selection.
// Indexes are row numbers; -1 means none. These functions never own a list.

#include <QString>

#include <functional>

class QAbstractItemView;

// The vi engine's command line as the list helpers see it.
struct SListViHooks {
    // The command line is open: Up and Down go to it instead.
    std::function<bool()> commandLineOpen;
    std::function<void(int virtualKey)> commandLineKey;
    // Its text ("/pattern" or "?pattern").
    std::function<QString()> commandLineText;
    // The search direction the repeat commands follow.
    std::function<void(bool forward)> setSearchDirection;
    // The program-wide pattern: read, and set (also into the history).
    std::function<QString()> programPattern;
    std::function<void(const QString &pattern)> setProgramPattern;
    // Whether a search for the pattern ignores case.
    std::function<bool(const QString &pattern)> ignoreCaseFor;
};
SListViHooks &listViHooks();

// Queries.
int listCtrlFocusedItem(QAbstractItemView *list);
int listCtrlFirstSelected(QAbstractItemView *list);
int listCtrlCurrentItem(QAbstractItemView *list, bool last);
int listCtrlPageTopIndex(QAbstractItemView *list);
int listCtrlPageBottomIndex(QAbstractItemView *list);
int listCtrlPageMiddleIndex(QAbstractItemView *list);
// Selection changes.
void listCtrlDeselectAll(QAbstractItemView *list, bool focusHighest);
void listCtrlClearSelection(QAbstractItemView *list);
void listCtrlFocusAndSelect(QAbstractItemView *list, int i);
void listCtrlSelectToTop(QAbstractItemView *list);
void listCtrlSelectToBottom(QAbstractItemView *list);
void listCtrlSelectToNearestSelected(QAbstractItemView *list, int i);
void listCtrlExtendFromFocused(QAbstractItemView *list);
// Moves.
void listCtrlSelectNext(QAbstractItemView *list);
void listCtrlSelectPrevious(QAbstractItemView *list);
void listCtrlMoveDown(QAbstractItemView *list, bool extend, bool keep, bool wrap);
void listCtrlMoveUp(QAbstractItemView *list, bool extend, bool keep, bool wrap);
void listCtrlGoTop(QAbstractItemView *list);
void listCtrlGoBottom(QAbstractItemView *list, bool deselect);
void listCtrlGoToIndex(QAbstractItemView *list, int i);
void listCtrlGoPageTop(QAbstractItemView *list);
void listCtrlGoPageMiddle(QAbstractItemView *list);
void listCtrlGoPageBottom(QAbstractItemView *list);
void listCtrlPageDown(QAbstractItemView *list);
void listCtrlHalfPageDown(QAbstractItemView *list);
void listCtrlPageUp(QAbstractItemView *list);
void listCtrlHalfPageUp(QAbstractItemView *list);
// The key dispatcher (virtual-key codes); true when it acted.
bool listCtrlHandleViKey(QAbstractItemView *list, int virtualKey, bool shift, bool ctrl, bool multiSelect);
// Searches.
bool listCtrlSelectItemByText(QAbstractItemView *list, const QString &text);
bool listCtrlFindItem(QAbstractItemView *list, bool forward, const QString &pattern, bool fromFocus, int column);
bool listCtrlSearchFromCommandLine(QAbstractItemView *list, bool fromFocus, int column);
