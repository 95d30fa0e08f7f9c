#pragma once
// CDirPane: one pane of the directory view without windows: the rows shown
// (".." first, then the entries that match the filter, sorted by the sort
// key; or, while comparing, the row-by-row merge of both panes with marks),
// the focused and selected rows, the directory history, and the one-key
// command layer (counts, two-key commands, selection mode). What needs the
// screen or other windows (opening, file operations, the clipboard, the vi
// command line, dialogs) is asked of IDirPaneHost.
//
// Marks while comparing: "+" only in this pane, "*" this pane's file is
// newer, " " older, "=" same time (whole seconds). Names pair only when they
// are equal with case, as names on Linux are.

#include "engine/historylist.h"
#include "view/listctrl.h"
#include "views/dirdoc.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The commands a pane hands to its window.
enum class EDirCmd {
    OpenSelected,     // arg: 1 with Shift (associated program)
    OpenBinary,       // "B"
    OpenAsText,       // "O"
    OpenAssociated,   // "e", Shift+Enter
    CopyToOther,      // "c"
    MoveToOther,      // "m"
    DeleteToTrash,    // "d", "x", Delete
    DeletePermanent,  // "X", Shift+Delete
    StartRename,      // "r"
    PasteFiles,       // "p"
    AddToProject,     // "P"
    CopyFiles,        // "y"
    CopyNames,        // "f"
    CopyFullPaths,    // "F"
    ChooseDirectory,  // "J"
    FindFiles,        // "K"
    StartSearch,      // "/" or "?" (arg: the character)
    ExCommand,        // ":"
    FocusOutline,     // "q"
    FocusFilter,      // "t"
    FocusPath,        // "@"
    ActivatePane,     // arg: 0 left, 1 right
    AliasDirectory,   // "a"
    MarkLine,         // apostrophe + letter (arg: the letter)
    Mark,             // back quote + letter
    Escape,           // Esc
    CommandList,      // Ctrl+L
    ToFront,          // the left pane's view becomes the most recently activated view
    OpenOwnView,      // a directory of several opened together (arg unused; see openOwnView)
};

// One row of the list.
struct SDirRow {
    enum { Parent = -1, Empty = -2 };
    int entry = Parent;  // index in the pane's entries, Parent for "..", Empty for a comparison gap
    QString text;
    QChar mark;  // ' ', '*', '+', '=' or null
};

class IDirPaneHost {
public:
    virtual ~IDirPaneHost() = default;
    // The rows were rebuilt / their marks, selection or focus changed.
    virtual void rowsReset() {}
    virtual void rowsChanged() {}
    virtual void ensureVisible(int /*row*/) {}
    virtual int firstVisibleRow() const { return 0; }
    virtual int visibleRowCount() const { return 20; }
    virtual void setFirstVisibleRow(int /*row*/) {}
    virtual void setStatus(const QString & /*text*/) {}
    virtual void messageBox(const QString & /*text*/) {}
    virtual void command(EDirCmd /*cmd*/, int /*arg*/ = 0) {}
    // The path box and filter box show the pane's values again.
    virtual void pathShown(const QString & /*path*/) {}
    virtual void filterShown(const QString & /*filter*/) {}
    virtual void columnWidthsChanged() {}
    // A directory of several opened together goes to a view of its own;
    // true when that view opened.
    virtual bool openOwnView(const QString & /*path*/) { return false; }
    // The left pane is about to show path: what the outline bar's directory
    // items make of the move. Without the bar, a directory of several opened
    // together goes to a view of its own and any other moves the pane.
    enum class EOutlineMove { MovePane, Done, Refused, OwnView };
    virtual EOutlineMove outlineMove(const QString & /*path*/, bool several)
    {
        return several ? EOutlineMove::OwnView : EOutlineMove::MovePane;
    }
};

// The pane is a list for the list helpers: its rows are the items, moves
// and searches of the keys go through them.
class CDirPane : public IListCtrl {
public:
    CDirPane(CDirDoc *doc, int pane, IDirPaneHost *host);

    // The splitter column of the view (0 left, 1 right), fixed.
    int column() const { return m_column; }

    CDirDoc *doc() const { return m_doc; }
    // The document pane this view shows (0 or 1; swapped by "^").
    int pane() const { return m_pane; }
    void setPane(int pane) { m_pane = pane; }
    CDirPane *other = nullptr;
    IDirPaneHost *host() const { return m_host; }
    QString dir() const { return m_doc->getPaneDir(m_pane); }
    bool isDriveList() const { return m_doc->isDriveList(m_pane); }
    const std::vector<SDirEntry> &entries() const { return m_doc->entries[m_pane]; }

    // ---- rows ----
    const std::vector<SDirRow> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    const SDirEntry *entryOf(int row) const;
    bool isDirectoryItem(int row) const;
    QString fullPathOf(int row) const;
    int focusedRow() const { return m_focus; }
    bool isSelected(int row) const { return row >= 0 && row < rowCount() && m_selected[size_t(row)]; }
    int selectedCount() const;
    std::vector<int> selectedRows() const;
    void setFocusRow(int row);
    void setSelected(int row, bool on);
    void selectOnly(int row);
    void selectAll();
    // Focuses and shows the row whose text equals text, clearing the
    // selection (in the drive list a volume also by its mount path); false
    // when none.
    bool selectItemByText(const QString &text);
    // Case-insensitive lookup of the first row whose text equals name.
    bool selectEntry(const QString &name);

    // Full paths of the selected rows, or of the focused one; ".." and
    // empty rows left out.
    QStringList collectSelectedPaths() const;
    // The single selected (or focused) row's name or full path; true only
    // when that is not a directory.
    bool getSelectedEntryPath(QString &out, bool fullPath) const;

    // ---- listing ----
    QString filter;
    void fillList(bool addToHistory);
    void sortList();
    int compareItems(int a, int b) const;
    void headerClicked(int column);
    void refresh(const QString &nameToSelect = QString());
    int sortKey = 0;  // 0 name, 1 size, 2 date, -1 none
    bool sortAscending = true;
    int lastHeaderColumn = 0;
    int columnWidth[4] = {160, 80, 150, 20};

    // ---- comparison ----
    bool compareMode = false;
    void compareWithOtherPane(bool redo);
    void leaveCompareMode();
    bool computePartnerPath(const QString &newPath, QString &partner) const;
    void selectMarked(int kind);
    void syncOtherPane();

    // ---- navigation ----
    bool setDirectory(const QString &path, bool several, bool addToHistory);
    void goParentDirectory();
    void historyOlder();
    void historyNewer();
    void makeOtherPaneSame();
    void swapPanes();
    CHistoryList history{20};
    int historyPos = -1;

    // ---- keys ----
    // A character typed in the list (while the vi command line is closed).
    void handleKeyChar(char16_t ch, bool shift = false);
    // A key press in the list (Qt key and modifiers); true when taken.
    bool handleListKey(int key, bool shift, bool ctrl);
    void onEscape();
    bool selectionMode = false;
    int selectionAnchor = 0;
    int count = 0;
    bool countGiven = false;
    char16_t pendingKey = 0;

    // ---- search ----
    // A "/" or "?" line (the command-line text with its first character).
    bool searchByCommandLine(const QString &line);
    // "n" (same direction) or "N".
    void searchNext(bool reverse);
    int searchStartRow = 0;

    // ---- the list helpers' view of the pane ----
    int itemCount() const override { return rowCount(); }
    QString itemText(int item, int column) const override;
    int focusedItem() const override { return m_rows.empty() ? -1 : m_focus; }
    void setFocusedItem(int item) override;
    bool isItemSelected(int item) const override { return isSelected(item); }
    void setItemSelected(int item, bool on) override;
    void ensureVisible(int item, bool partialOk) override;
    int topIndex() const override;
    int countPerPage() const override;
    void scrollByHeight(bool down, bool half) override;

    // Changes the process's current directory (the application installs it
    // while cdCrntFileDir is on).
    std::function<void(const QString &)> changeCurrentDir;
    // Adds a directory to the application's recent-directory list.
    std::function<void(const QString &)> addRecentDirectory;

private:
    void resetRows();
    void addRow(int entry, QChar mark);
    // Ctrl+F (down) and Ctrl+B: one page of the list.
    void pageScroll(bool down);
    void afterMove();
    // "/", "?", "n" and "N" start from the item listCtrlCurrentItem gives.
    void rememberSearchStart(bool forward);

    CDirDoc *m_doc;
    int m_pane;
    int m_column;
    IDirPaneHost *m_host;
    std::vector<SDirRow> m_rows;
    std::vector<char> m_selected;
    int m_focus = 0;
    QString m_pendingStatus;
};

// The rows of the pane's command list: key string, shown key, description.
struct SDirCommandRow {
    QString keys;
    QString shown;
    QString description;
};
const std::vector<SDirCommandRow> &dirCommandList();
