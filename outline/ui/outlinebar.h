#pragma once
// COutlineBar: the tree at the side of the main frame that lists the open
// child frames under the folders of their files. Frames report themselves
// through updateFrameItem whenever their title changes and removeFrameItem
// when they go; a view gaining the focus selects its frame's item.
//
// Directory items show a folder's full path; a directory view's frame is
// itself a directory item (an open directory), and a directory item without
// a view is a closed directory that stays while files of the folder lie
// under it. Pseudo directories (paths beginning with "*", the drive list)
// show their name without the "*".
//
// The bar is a docking window; its tree is a COutlineTreeCtrl, which draws
// the items' marks and hands its keys to handleKeyChar. Every item carries
// an image of the 42-picture list (OutlineImage), which the tree dump names.

#include "frame/ui/zmdichildwnd.h"
#include "outline/ui/outlinebarhost.h"

#include <QDockWidget>
#include <QIcon>
#include <QPoint>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>
#include <vector>

class COutlineTreeCtrl;

// The tree items of the frames, found both ways without a walk over all of
// them: a bar of many open files asks for the frame of each item it paints.
class COutlineFrameItems {
public:
    using Map = std::map<const QWidget *, QTreeWidgetItem *>;
    const Map &map() const { return m_items; }
    QTreeWidgetItem *item(const QWidget *frame) const;
    // The frame bound to the item (the first in the map's order when
    // several are).
    QWidget *frame(const QTreeWidgetItem *item) const;
    void set(const QWidget *frame, QTreeWidgetItem *item);
    void erase(const QWidget *frame);
    template <class Pred> void eraseIf(Pred pred)
    {
        std::vector<const QWidget *> gone;
        for (const auto &[f, it] : m_items)
            if (pred(it))
                gone.push_back(f);
        for (const QWidget *f : gone)
            erase(f);
    }

private:
    Map m_items;
    std::map<const QTreeWidgetItem *, std::set<const QWidget *>> m_frames;
};

class COutlineBar : public QDockWidget, public IChildFrameList {
    Q_OBJECT
public:
    // Item kinds of updateFrameItem.
    enum EFrameKind {
        KindText = 0,
        KindStartPage = 1,
        KindBinary = 2,
        KindProject = 3,
        KindHtml = 4,
        KindDirectory = 5
    };

    // Item kinds of getItemKind.
    enum EItemKind {
        ItemNone = 0,
        ItemProject = 1,
        ItemOpenDirectory = 2,
        ItemClosedDirectory = 3,
        ItemOpenFile = 4,
        ItemClosed = 5,
        ItemHtml = 7
    };

    explicit COutlineBar(QWidget *parent = nullptr);
    ~COutlineBar() override;

    COutlineTreeCtrl *tree() const { return m_tree; }
    // The tree's own selection and items.
    QTreeWidgetItem *currentItem() const;
    void setCurrentItem(QTreeWidgetItem *item);
    int topLevelItemCount() const;
    QTreeWidgetItem *topLevelItem(int index) const;
    QTreeWidgetItem *itemBelow(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *itemAbove(const QTreeWidgetItem *item) const;
    // The tree holds the keyboard focus.
    bool treeHasFocus() const;

    // The image of an item (OutlineImage); -1 when it has none.
    static int itemImage(const QTreeWidgetItem *item);
    static void setItemImage(QTreeWidgetItem *item, int image);
    // One line per item, depth first from the top: its depth (0 at the top),
    // the name of its image pair and its text, "%d %s %s\n".
    QString dumpTree() const;
    // The mark drawn beside an item: the mark of its frame (0: none).
    QChar itemMark(const QTreeWidgetItem *item) const;
    // The tree's text and background colours from the global settings.
    void applyColorSettings();

    // Creates or refreshes the frame's item: its text is the title without a
    // trailing " *"; with a path it lies under the item of the path's folder
    // (created when missing), else at the top level. Nothing for a closing
    // frame (null returned).
    QTreeWidgetItem *updateFrameItem(int kind, QWidget *frame, QObject *document, const QString &title,
                                     const QString &path);
    // The frame goes: its item goes, and its folder item when that is left
    // empty.
    void removeFrameItem(QWidget *frame);
    // IChildFrameList: the frames' reports.
    bool isRebuilding() const override { return busy; }
    void reportFrame(int kind, QWidget *frame, QObject *document, const QString &title, const QString &path) override
    {
        updateFrameItem(kind, frame, document, title, path);
    }
    void forgetFrame(QWidget *frame) override { removeFrameItem(frame); }
    QTreeWidgetItem *findFrameItem(const QWidget *frame) const;
    // Moves an item with everything below it under another parent (null:
    // the top level), in its sorted place; its frame keeps it. The old
    // parent goes when it is left without items and without a frame; without
    // deleteOld a closed placeholder of the item stays in the old place.
    QTreeWidgetItem *moveItemTree(QTreeWidgetItem *newParent, QTreeWidgetItem *item, bool deleteOld);
    // The frame bound to an item; null for folder items.
    QWidget *getItemFrame(const QTreeWidgetItem *item) const;
    // Selects the frame's item without reacting to the selection (nothing
    // when it is the last frame selected).
    void selectFrameItem(QWidget *frame);
    // Selects an item without reacting to the selection.
    void selectItemQuietly(QTreeWidgetItem *item);

    int getItemKind(const QTreeWidgetItem *item) const;
    // The top-level directory item of a folder (a path beginning with "*"
    // for a pseudo directory), created as a closed directory when asked;
    // one bound to a view comes before one without.
    QTreeWidgetItem *findDirectoryItem(const QString &dir, bool create);
    // Binds a directory item to a directory view's frame (an open directory);
    // a null frame makes it a closed directory. The frame's earlier item is
    // let go first.
    void bindItemToFrame(QTreeWidgetItem *item, QWidget *frame);
    // The folder a directory item stands for; empty for other items.
    QString directoryOf(const QTreeWidgetItem *item) const;
    // ---- projects ----
    // A project's members lie under its item, in folder items of their own
    // below it: the items of open member files, and with "show all" a closed
    // item for every member file that is not open. The open projects say
    // which project frame lists a path and whether that project shows all
    // its members (not owned; null: no projects).
    void setProjects(IOutlineProjects *projects) { m_projects = projects; }
    IOutlineProjects &projects() const;
    // The folder item below a project's item (created when asked).
    QTreeWidgetItem *findProjectFolderItem(QTreeWidgetItem *projectItem, const QString &folder, bool create);
    // Brings the items under a project's item in line with its member
    // files: open ones move under it, ones no longer members move back to
    // their folders, closed items come and go with showAll.
    void fileProjectMembers(QWidget *projectFrame, const QStringList &memberFiles, bool showAll);
    // The project item an item lies under; null when none.
    QTreeWidgetItem *projectItemOf(const QTreeWidgetItem *item) const;
    // The item of the project frame; without a frame, the first top-level
    // project item whose project lists the path (projectFrameOfMember).
    QTreeWidgetItem *findProjectItem(const QString &path, QWidget *projectFrame = nullptr) const;
    // The project frame whose item holds the frame's item (null: none).
    QWidget *getFrameProject(const QWidget *frame) const;
    // Moves an open file's item (with its outline) under the folder item of
    // its path below the target's project; the item the target itself or one
    // of its ancestors only leaves a closed copy there. The new item.
    QTreeWidgetItem *moveIntoProject(QTreeWidgetItem *item, QTreeWidgetItem *target);
    // Takes an item out of its project: an open file goes under the
    // top-level folder item of the path, an open directory gets a top-level
    // item of its own (the old one stays while it holds items), a closed
    // file goes; a folder left empty without a frame goes too.
    void detachFromProject(QTreeWidgetItem *item, const QString &path);
    // Adds a closed item of a member file under its project's folder item
    // (nothing when the folder already shows the path).
    QTreeWidgetItem *addFrameItem(QTreeWidgetItem *projectItem, const QString &path);

    // Set while the bar rebuilds its items: frames skip their updates.
    bool busy = false;

    // ---- Opening closed items ----
    // A closed file opens (the project frame it lies under, or null); a
    // closed directory opens a directory view on its folder. Enter, "o",
    // Space, "l" and a double click come here.
    void openClosedItem(QTreeWidgetItem *item);

    // Rebuilds the outline below the document item of the item (null: the
    // selected one) from the outline pass of the document its frame shows
    // (the host's engineOfFrame gives the engine): items nested by level, scope nodes
    // for the names in front of "::". When kinds, levels and texts are
    // unchanged only the lines are taken over. Nothing for other items.
    // Nothing happens while the text is unchanged since the last refresh,
    // unless forced (the type's heading rules changed).
    void refreshHeadings(QTreeWidgetItem *item, bool force = false);
    // Removes the outline of the selected item's document.
    void clearHeadings();
    // The line of a heading or scope node; 0 for other items.
    static int headingLine(const QTreeWidgetItem *item);
    static bool isHeadingItem(const QTreeWidgetItem *item);
    // The frame's or file's item that a node belongs to (the item itself
    // for items that are not nodes).
    QTreeWidgetItem *documentItemOf(QTreeWidgetItem *item) const;
    // Selects the node of the outline item with that index in the frame's
    // document, or the document's item for a negative index, without
    // reacting.
    void syncToView(QWidget *frame, int itemIndex);
    static QIcon imageIcon(int image);
    // The texts of the selected item's outline nodes, two blanks per depth
    // and CR LF after each (empty when it has none).
    QString headingTreeText() const;
    // Puts that text on the clipboard.
    void copyHeadingTree();

    // The lines [startLine, endLine) of a heading item's text, or the whole
    // text for its document's item; false without a text document.
    bool getHeadingRange(QTreeWidgetItem *item, int &startLine, int &endLine) const;
    enum EHeadingOp { HeadingPutBefore, HeadingPutAfter, HeadingYank, HeadingDelete };
    // "P", "p", "y", "x" on a heading: the operation on its range (a delete
    // refreshes the headings after).
    void headingOperation(QTreeWidgetItem *item, int op);

    // ---- One-key commands ----
    // Runs one key of the tree: counts, the prefixes "'", "`", "m" and "z",
    // and the commands (j k h l Space Enter o H a A c C e E [ ] q Q g G x n N).
    void handleKeyChar(char16_t ch);
    // The frame's mark (0: none).
    QChar frameMark(const QWidget *frame) const;
    void setFrameMark(QWidget *frame, QChar mark);
    // "m": the mark of a frame's item or a closed member's item, passed on
    // to the project member.
    void setItemMark(QTreeWidgetItem *item, QChar mark);
    QTreeWidgetItem *findItemByMark(QChar mark) const;
    // "z<n>": the items above depth n expanded, those at depth n collapsed.
    void showLevels(int depth);
    // "zf": projects and directories expanded, everything else collapsed.
    void collapseBelowFiles();
    // "x": closes the files directly below a directory item, else the
    // item's own frame; then selects a neighbour.
    void closeSelectedItem(QTreeWidgetItem *item);
    // Searches the visible items' texts after (before) the selected one,
    // wrapping as the global "wrapScan2" says unless told to wrap silently.
    bool searchTree(bool forward, const QString &pattern, bool wrapSilently);
    QString lastSearchPattern;
    bool lastSearchForward = true;
    // Asks whether to wrap; QMessageBox::Yes to go on. Replaced by tests.
    std::function<int()> confirmWrap;
    // Closes a frame (a close request). Replaced by tests.
    std::function<void(QWidget *frame)> closeFrame;
    int pendingCount() const { return m_count; }

    // The key list of Ctrl+L: {key, usage, description}.
    struct SCommandRow {
        const char16_t *key;
        const char16_t *usage;
        const char16_t *description;
    };
    static const std::vector<SCommandRow> &commandList();
    // Ctrl+L: the list in the candidate picker; the chosen key runs.
    void showCommandList();
    // Shows the picker (filled with the list); the key chosen, or empty.
    // Replaced by tests.
    std::function<QString(const QStringList &keys, const QStringList &usages, const QStringList &descriptions)>
        pickCommand;

    // A '/' or '?' line of the vi command line opened by the tree: the item
    // the search started from is selected again and the tree searched
    // forward for "/", backward otherwise; a line of one character repeats
    // the last pattern. With addToHistory the pattern becomes the last one.
    bool searchByCommandLine(const QString &line, bool addToHistory, bool wrapSilently);
    // "w", "W": the bar grows or shrinks by steps of 20 pixels.
    void resizeBy(bool widen, int steps);
    // "M", the context menu: the user menu's outline popup, else the bar's
    // own list of commands, at a global position; the command chosen goes
    // to runCommand.
    void showContextMenu(const QPoint &globalPos);
    // The path of an item: a file's document path, a directory item's
    // folder, a heading's document; empty for others.
    QString getItemPath(const QTreeWidgetItem *item) const;
    // Whether a command of the bar's menu applies to the selected item.
    bool isCommandEnabled(int id) const;
    // The text "ﾌﾙﾊﾟｽをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ" copies: the item's path; for a
    // heading, the path, a blank and the headings from the outermost down
    // to it joined by ".".
    QString fullPathText(QTreeWidgetItem *item) const;

    // What dropping a dragged open file on a target would do.
    enum EDropAction { DropNone, DropCompare, DropAddToProject };
    int dropActionFor(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const;
    // The drop: onto another open file the documents are compared, onto a
    // project the file becomes its member; anything else does nothing.
    void dropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

    // ---- What the application provides (not owned; null: the defaults) ----
    void setHost(IOutlineBarHost *host) { m_host = host; }
    IOutlineBarHost &host() const;

Q_SIGNALS:
    // The user chose a frame's item (Enter or a double click).
    void frameChosen(QWidget *frame);
    // The cursor of the frame's view goes to the line; with focus the frame
    // is activated and its view takes the focus.
    void headingLineChosen(QWidget *frame, int line, bool focus);
    // "q", "Q": the focus goes back to a view (the item's frame, or the
    // active one when null); with hide the bar is hidden first.
    void viewFocusRequested(QWidget *frame, bool hide);
    // A text for the status bar.
    void statusText(const QString &text);
    // The user selected an item of another frame: the frame becomes the
    // active one while the keyboard focus stays where it is.
    void frameSelected(QWidget *frame);
    // An open file dropped onto another: the target frame's document is
    // compared with the dragged one's.
    void compareRequested(QWidget *targetFrame, QWidget *draggedFrame);
    // An open file dropped onto a project item.
    void addToProjectRequested(QWidget *projectFrame, QWidget *draggedFrame);

    // The tree gained (true) or lost the keyboard focus.
    void treeFocusChanged(bool in);

private:
    IOutlineProjects *m_projects = nullptr;
    IOutlineBarHost *m_host = nullptr;
    friend class COutlineTreeCtrl;
    COutlineTreeCtrl *m_tree = nullptr;
    void insertTopLevelItem(int index, QTreeWidgetItem *item);
    QTreeWidgetItem *takeTopLevelItem(int index);
    int indexOfTopLevelItem(QTreeWidgetItem *item) const;
    void scrollToItem(const QTreeWidgetItem *item);
    QTreeWidgetItem *folderItem(const QString &folder);
    QTreeWidgetItem *newDirectoryItem(const QString &dir);
    // Inserts among the siblings: files before directories, each kind
    // ordered by text without regard to case.
    void insertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *item);
    // Lets the frame's item go: a directory item that still holds items
    // stays as a closed directory, anything else goes, and so does a closed
    // directory item left empty.
    void releaseItem(QWidget *frame);
    void watchFrame(QWidget *frame);
    std::map<const QWidget *, int> m_kinds;
    COutlineFrameItems m_items;
    std::map<const QWidget *, QChar> m_marks;
    // The closed directory item a directory view being opened from the bar
    // takes, and whether a view opens in the background meanwhile.
    QTreeWidgetItem *m_pendingDirItem = nullptr;
    bool m_openingDirView = false;
    void openDirectoryItem(QTreeWidgetItem *item, bool background);
    const QWidget *m_lastFrame = nullptr;
    bool m_reacting = false;
    QTreeWidgetItem *m_searchStart = nullptr;
    char16_t m_prefix = 0;
    int m_count = 0;
    void activateItem(QTreeWidgetItem *item, bool focus);
    void selectionChanged(QTreeWidgetItem *item);
    void setExpandedAll(QTreeWidgetItem *item, bool expanded);
};

// The outline bar of the main frame, or null.
COutlineBar *getOutlineBar();
// The outline bar exists and has its window.
bool isOutlineBarAlive();
// A '/' or '?' line typed on the command line the bar opened: the bar
// searches its tree; false when nothing was found.
bool outlineBarSearchLine(const QString &line);
