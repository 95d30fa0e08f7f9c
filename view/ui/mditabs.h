#pragma once
// CMDITabs: the main frame's tab bar, one painted tab per child frame of
// the MDI area, in the order the user gives them. Frames are added where
// MDITabsInsPos says, their titles follow the frames' title updates
// (shortened to MDITabMaxPath), the active frame's tab is current. Tabs lie
// in several rows of 26 pixels (MDITabsMultiRows) or in one row that
// scrolls; they are drawn in one of three styles (MDITabsStyle) with an
// icon for their kind and state, which becomes a close button under the
// mouse. A click activates a tab, a drag moves it, a drop on the middle
// third of another text tab compares the two documents, a drop on another
// instance of the editor opens the document there; middle and double clicks
// close tabs (MDITabsMClkClose, MDITabsDblClkClose); the context menu holds
// the tab commands.
//
// Tab-drag data ("CF_TYPE_MDITAB") names this process and a frame id (no
// window handle): 8 bytes process id, 8 bytes frame id (little-endian), then
// the document's path in UTF-16LE with a NUL. Another instance acts on it
// only when the process is one of this user's running editors, and asks this
// one to close the tab through the user's private hand-over socket; the
// close asks to save a modified document as any close does.

#include "view/scrollpos.h"
#include "view/ui/scrollbarlink.h"

#include <QFont>
#include <QPoint>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CZMDIChildWnd;
class QMimeData;
class QScrollBar;

struct STabItem {
    QString title;  // shortened
    QString path;   // "/" separated; empty for untitled documents
    quint8 kind = 0;
    bool compareMark = false;  // the document takes part in a comparison
    CZMDIChildWnd *frame = nullptr;
    int width = 0;          // pixels
    bool modified = false;  // the title ended in " *"
    quint64 frameId = 0;    // names the frame in tab-drag data
};

// What a dragged tab's data holds.
struct STabDragData {
    qint64 processId = 0;
    quint64 frameId = 0;
    QString path;
};
QByteArray encodeTabDrag(const STabDragData &d);
bool decodeTabDrag(const QByteArray &bytes, STabDragData &d);

// What the rest of the program does for the tab bar. The defaults stand for
// a bar on its own: frames close themselves, nothing is a text frame, no
// other instance is known and nothing is asked or opened.
class IMDITabsHost {
public:
    virtual ~IMDITabsHost() = default;
    // Closes a frame (as its close box does); false when it stayed.
    virtual bool closeFrame(CZMDIChildWnd *frame);
    // Compares the documents of two frames (the dragged one into the
    // target's); asked only when both are text frames.
    virtual void compareFrames(CZMDIChildWnd *target, CZMDIChildWnd *dragged)
    {
        (void)target;
        (void)dragged;
    }
    // The frame shows a text document.
    virtual bool isTextFrame(CZMDIChildWnd *frame)
    {
        (void)frame;
        return false;
    }
    // The frame's document is modified; saving it (false: not saved).
    virtual bool isModified(CZMDIChildWnd *frame)
    {
        (void)frame;
        return false;
    }
    virtual bool saveFrame(CZMDIChildWnd *frame)
    {
        (void)frame;
        return true;
    }
    // Opens a path in a new instance; false when none could be started.
    virtual bool openInNewInstance(const QString &path)
    {
        (void)path;
        return false;
    }
    // Opens a path here.
    virtual bool openHere(const QString &path)
    {
        (void)path;
        return false;
    }
    // Asks another instance (its process id) to close its dragged frame.
    virtual bool askToClose(qint64 processId, quint64 frameId)
    {
        (void)processId;
        (void)frameId;
        return false;
    }
    // Tells another instance (its process id) that this one took the
    // untitled tab it drags.
    virtual bool tellDropSource(qint64 processId)
    {
        (void)processId;
        return false;
    }
    // The text of a frame that shows an untitled output or grep document
    // goes to another instance (its process id; 0: a new one started for
    // it) and the document closes once it was taken. False when the frame
    // shows no such document with text, or nothing could be sent.
    virtual bool handOverText(CZMDIChildWnd *frame, qint64 processId)
    {
        (void)frame;
        (void)processId;
        return false;
    }
    // The running editors of this user (process ids), not this one.
    virtual std::vector<qint64> knownInstances() { return {}; }
    // The frame shows a project that holds the path.
    virtual bool projectHolds(CZMDIChildWnd *frame, const QString &path)
    {
        (void)frame;
        (void)path;
        return false;
    }
    // Closes every document, or those in (under) a folder.
    virtual void closeAll() {}
    virtual void closeFolder(const QString &folder, bool subtree)
    {
        (void)folder;
        (void)subtree;
    }
    // The title of the frame's active document without the modified mark
    // (none: the tab's text).
    virtual std::optional<QString> documentTitle(CZMDIChildWnd *frame)
    {
        (void)frame;
        return std::nullopt;
    }
    // Runs the context menu at a screen point; false when the user menu
    // has no popup for it (the built-in menu then shows).
    virtual bool userMenu(const QPoint &globalPos)
    {
        (void)globalPos;
        return false;
    }
    virtual void runCommand(int commandId) { (void)commandId; }
    // Asks Yes, No or Cancel; the answer as QMessageBox::StandardButton
    // (none asked: Yes).
    virtual int ask(const QString &question)
    {
        (void)question;
        return 0x00004000;
    }
};

class CMDITabs : public QWidget {
    Q_OBJECT
public:
    // Kinds of a tab.
    enum : quint8 { KindFile = 0, KindProject = 1, KindDirectory = 2, KindOutput = 3, KindHttp = 4, KindGrep = 9 };
    static constexpr int kRowHeight = 26;

    explicit CMDITabs(QWidget *parent = nullptr);
    ~CMDITabs() override;

    // A new tab for the frame at the MDITabsInsPos place; it becomes current.
    void addTab(CZMDIChildWnd *frame, const QString &title, const QString &path);
    // The frame's tab takes a new title and path (nothing without a tab).
    void setTabTitle(CZMDIChildWnd *frame, const QString &title, const QString &path);
    void removeTab(CZMDIChildWnd *frame);
    // The frame's tab becomes current and is scrolled into view.
    void selectTabOf(CZMDIChildWnd *frame);
    void setDiffMark(CZMDIChildWnd *frame, bool on);

    // With at least two tabs the next (previous) one, wrapping, becomes
    // current and its frame is activated.
    void activateNextTab();
    void activatePreviousTab();
    // Closes the tab's frame, unless it shows a project that holds keepPath;
    // closing the current tab makes the tab now at its place current.
    void closeTab(int index, const QString &keepPath = QString());
    // index < 0: every document; else every other tab, last to first.
    void closeOtherTabs(int index);
    void moveTabToFront(int index);
    void moveTabToEnd(int index);
    void sortByTitle();
    void sortByPath();
    void closeTabFolder(int index);
    void closeTabSubtree(int index);
    void copyTabTitle(int index);
    void copyTabPath(int index);
    // The tab's document opens in another instance and closes here.
    void openTabInNewInstance(int index);
    // Moves a tab to another place (the current tab follows its tab).
    void moveTab(int from, int to);

    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_items.empty() ? 0 : m_current; }
    // The tab under the last context-menu click (-1: none).
    int contextIndex() const { return m_contextIndex; }
    // Null or empty outside the range.
    CZMDIChildWnd *getTabFrame(int index) const;
    QString getTabPath(int index) const;
    const STabItem *item(int index) const;
    // The text the tab shows.
    QString tabText(int index) const;
    // The tab under a point (-1: none); middleThird: in the middle third of
    // its width; onIcon: on its first 16 pixels.
    int hitTest(const QPoint &point, bool *middleThird = nullptr, bool *onIcon = nullptr) const;
    // The tab's rectangle in the bar.
    QRect tabRect(int index) const;
    int rowCount() const { return int(m_rowStarts.size()); }
    int scrollPosition() const { return m_scroll.pos(); }
    // Scrolls the single row (codes of the scroll bar: 0 line left, 1 line
    // right, 2 page left, 3 page right, 4/5 to a position).
    void scroll(int code, int position);
    // At idle: the hover ends when the pointer left the tabs.
    void checkHover();
    // After the settings dialogs: rows, scrolling and tips again.
    void onSettingsChanged();
    int hoveredIndex() const { return m_hover ? m_hoverIndex : -1; }

    // The kind of a tab from its title and path (prjtype names the project
    // extension).
    static quint8 tabKind(const QString &title, const QString &path, const QString &prjtype);
    // A title as the tab stores it: a directory's path shortened as a path,
    // any other title as a title (its " *" kept), to maximum characters.
    static QString shortenTitle(const QString &title, int maximum);
    // The two orders of the sort commands.
    static bool titleLess(const STabItem &a, const STabItem &b);
    static bool pathLess(const STabItem &a, const STabItem &b);

    // ---- tab drags ----
    // The data of a tab's drag.
    QMimeData *tabDragData(int index) const;
    // A tab of another instance dropped here: its document opens here and
    // that instance is asked to close it. False when the data does not come
    // from one of this user's running editors.
    bool receiveForeignTab(const QMimeData *data);
    // Another instance took the tab of this frame id: it closes here (a
    // modified document asks first). False for an id not being dragged.
    // The window system may end our drag before the taker's requests
    // arrive: for a few seconds after a drag they still apply to its tab,
    // once, run after the request has been answered.
    bool closeDraggedTab(quint64 frameId);
    // The instance (its process id) that took the tab being dragged: an
    // untitled output or grep tab hands its text over to it once the drag
    // is over. False when no tab is being dragged.
    bool setDropSource(qint64 processId);
    static constexpr int kLateDropRequestMs = 10000;
    // Set by the main frame when a tab of this bar was dropped on it outside the bar.
    bool droppedOutside = false;
    // Runs a tab's drag (tests replace it; the default is QDrag).
    std::function<Qt::DropAction(QMimeData *data)> dragExec;
    // The bar's drop steps for tab data at a point (the drag events call them).
    bool dragOverTabs(const QMimeData *data, const QPoint &point);
    Qt::DropAction dropOnTabs(const QMimeData *data, const QPoint &point);
    // Starts the drag of a tab as a press and a move would.
    void dragTab(int index) { startDrag(index); }

    // What the rest of the program does for the bar (not owned; null: the
    // interface's defaults).
    static void setHost(IMDITabsHost *host);
    static IMDITabsHost *installedHost();
    static IMDITabsHost &host();

Q_SIGNALS:
    // The user chose the frame's tab.
    void frameChosen(CZMDIChildWnd *frame);
    // The number of rows changed (the bar's height is rows × 26).
    void rowsChanged(int rows);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    int indexOf(const CZMDIChildWnd *frame) const;
    int indexOfId(quint64 frameId) const;
    bool takeLateDragTab(quint64 frameId);
    void store(STabItem &item, const QString &title, const QString &path, bool stripMark);
    int measure(const STabItem &item) const;
    void updateSizes();
    void relayout();
    void layoutRows();
    void updateScrollRange();
    void ensureVisible(int index);
    void setCurrent(int index);
    void activate(int index);
    void startDrag(int index);
    void sortBy(bool (*less)(const STabItem &, const STabItem &));
    void closeFolderOf(int index, bool subtree);
    int rowOf(int index) const;
    void drawIcon(class QPainter &p, const STabItem &item, int index, int x, int y) const;

    std::vector<STabItem> m_items;
    std::vector<int> m_rowStarts{0};
    int m_current = 0;
    int m_dragState = 0;  // 0 none, 1 a tab pressed or dragged, 4 an icon pressed
    int m_pressIndex = -1;
    QPoint m_pressPoint;
    int m_contextIndex = -1;
    int m_dragSource = -1, m_dropTarget = -1;
    bool m_dropCompare = false;
    bool m_hover = false;
    int m_hoverIndex = -1;
    int m_totalWidth = 0, m_visibleWidth = 0, m_clientWidth = 0, m_tabAreaWidth = 0;
    // The first visible pixel of the single row, in the row's width.
    CScrollPos m_scroll;
    std::unique_ptr<CScrollBarLink> m_scrollLink;
    quint64 m_nextFrameId = 1;
    quint64 m_draggedFrameId = 0;
    quint64 m_lastDraggedFrameId = 0;  // the tab of the drag that ended last
    QElapsedTimer m_lastDragEnd;
    bool m_closeAfterDrag = false;
    qint64 m_dropSourceProcess = 0;
    QScrollBar *m_scrollBar = nullptr;
    QFont m_font;
};
