#pragma once
// Keyboard helpers of the program's list windows (window list, directory
// and project views): vi-style and usual keys, paging by the window height,
// range selection and item search, over any list that answers IListCtrl.
// The focus is "the cursor" of the list (one item at most); the selection
// is any number of items. Indexes are item numbers; -1 means none. These
// functions never own a list; the owners call them from their key handlers.
//
// Widget lists use CItemViewList (view/ui/itemviewlist.h); a list kept
// without windows (the directory view's pane) answers IListCtrl itself.

#include <QString>

#include <functional>

// A list as the helpers see it.
class IListCtrl {
public:
    virtual ~IListCtrl() = default;
    virtual int itemCount() const = 0;
    // The text of an item's column.
    virtual QString itemText(int item, int column) const = 0;
    // The focused item, -1 when none; moving the focus leaves the selection.
    virtual int focusedItem() const = 0;
    virtual void setFocusedItem(int item) = 0;
    virtual bool isItemSelected(int item) const = 0;
    virtual void setItemSelected(int item, bool on) = 0;
    // Scrolls the item into view; partialOk accepts it partly visible.
    virtual void ensureVisible(int item, bool partialOk) = 0;
    // The first visible item (0 for an empty list) and how many items a page shows (at least 1).
    virtual int topIndex() const = 0;
    virtual int countPerPage() const = 0;
    // Scrolls by the window's height, or half of it, down or up.
    virtual void scrollByHeight(bool down, bool half) = 0;
    // The list takes the keyboard focus.
    virtual void takeFocus() {}
};

// The vi engine's command line and the program's search pattern as the
// helpers see them; the application fills these in. Without them the
// pattern and direction of the last list search are kept here.
struct SListViHooks {
    // The command line is open: Up and Down go to it instead.
    std::function<bool()> commandLineOpen;
    std::function<void(int virtualKey)> commandLineKey;
    // Its text ("/pattern" or "?pattern").
    std::function<QString()> commandLineText;
    // The search direction the repeat commands follow: read and set.
    std::function<bool()> searchForward;
    std::function<void(bool forward)> setSearchDirection;
    // The program-wide pattern: read, and set (also into the history).
    std::function<QString()> programPattern;
    std::function<void(const QString &pattern)> setProgramPattern;
    // Whether a search for the pattern ignores case.
    std::function<bool(const QString &pattern)> ignoreCaseFor;
};
SListViHooks &listViHooks();
// The program's search pattern and direction, through the hooks.
QString listCtrlSearchPattern();
bool listCtrlSearchForward();

// Virtual-key codes the dispatcher knows.
enum : int {
    ListVkSpace = 0x20,
    ListVkPrior = 0x21,
    ListVkNext = 0x22,
    ListVkEnd = 0x23,
    ListVkHome = 0x24,
    ListVkUp = 0x26,
    ListVkDown = 0x28,
    ListVkEscape = 0x1B,
};

// The dispatcher's virtual-key code of a Qt key (0: none it knows; letters
// as their capital).
int listCtrlVirtualKey(int qtKey);

// Queries.
int listCtrlFocusedItem(IListCtrl &list);
int listCtrlFirstSelected(IListCtrl &list);
// The focused item; without one the first (last: the last) selected item;
// with neither -1 when last is set, else the item count.
int listCtrlCurrentItem(IListCtrl &list, bool last);
int listCtrlPageTopIndex(IListCtrl &list);
int listCtrlPageBottomIndex(IListCtrl &list);
int listCtrlPageMiddleIndex(IListCtrl &list);
// Selection changes.
void listCtrlDeselectAll(IListCtrl &list, bool focusHighest);
void listCtrlClearSelection(IListCtrl &list);
void listCtrlFocusAndSelect(IListCtrl &list, int i);
void listCtrlSelectToTop(IListCtrl &list);
void listCtrlSelectToBottom(IListCtrl &list);
void listCtrlSelectToNearestSelected(IListCtrl &list, int i);
void listCtrlExtendFromFocused(IListCtrl &list);
// Moves: single-selection lists move focus and selection together; in a
// multi-selection list extend selects the old and new item, keep leaves the
// selection, wrap goes round at the ends.
void listCtrlSelectNext(IListCtrl &list);
void listCtrlSelectPrevious(IListCtrl &list);
void listCtrlMoveDown(IListCtrl &list, bool extend, bool keep, bool wrap);
void listCtrlMoveUp(IListCtrl &list, bool extend, bool keep, bool wrap);
void listCtrlGoTop(IListCtrl &list);
void listCtrlGoBottom(IListCtrl &list, bool deselect);
void listCtrlGoToIndex(IListCtrl &list, int i);
void listCtrlGoPageTop(IListCtrl &list);
void listCtrlGoPageMiddle(IListCtrl &list);
void listCtrlGoPageBottom(IListCtrl &list);
// Paging changes only the focus: the new first visible item (Page Down at
// the end: the last item).
void listCtrlPageDown(IListCtrl &list);
void listCtrlHalfPageDown(IListCtrl &list);
void listCtrlPageUp(IListCtrl &list);
void listCtrlHalfPageUp(IListCtrl &list);
// The key dispatcher (virtual-key codes): Up, Down, Page Up/Down, Ctrl+F/B/D/U,
// Shift+Space, Esc, Home, End; true when it acted. Other keys are the owner's.
bool listCtrlHandleViKey(IListCtrl &list, int virtualKey, bool shift, bool ctrl, bool multiSelect);
// Searches. The item by its column-0 text ("x:": the first containing it);
// a regular expression over a column, from the focus (or item 0), wrapping
// once; a "/" or "?" command line (alone: the program's pattern again).
bool listCtrlSelectItemByText(IListCtrl &list, const QString &text);
bool listCtrlFindItem(IListCtrl &list, bool forward, const QString &pattern, bool fromFocus, int column);
bool listCtrlSearchFromCommandLine(IListCtrl &list, const QString &line, bool fromFocus, int column);
bool listCtrlSearchFromCommandLine(IListCtrl &list, bool fromFocus, int column);
