#pragma once
// CProjectView: the window of a project document, three tabs: the member
// list, the to-do items of all members with their dates and the day counts
// of the to-do log, and the include graph of the members. It answers vi-like
// one-letter keys, takes files dropped from the desktop and runs the
// project's commands (adding and removing members, scans, the tags file).
//
// What opens files, asks questions and shows messages is the application's:
// it implements IProjectViewEnv.

#include "document/slicedopen.h"
#include "frame/commandtarget.h"
#include "settings/vimode.h"
#include "views/projectdoc.h"

#include <QDate>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CCompletionDlg;
class CVisualize;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

// The application and the vi engine as a project view sees them.
class IProjectViewEnv {
public:
    virtual ~IProjectViewEnv() = default;

    // Opens a member (line 0: the cursor stays where it is).
    virtual void openPath(const QString &path, int line)
    {
        (void)path;
        (void)line;
    }
    // Opens the members reopening with the project, a slice at a time, the
    // last one active in the end; the row stops when owner goes. By default
    // each through openPath.
    virtual void openRowBehind(SOpenRow row, QObject *owner);
    // Files and a folder to add as members (empty: cancelled).
    virtual QStringList chooseFiles() { return {}; }
    virtual QString chooseFolder() { return {}; }
    virtual void message(const QString &text) { (void)text; }
    virtual void showProperties() {}
    // Yes/No question (true: Yes) and Yes/No/Cancel (1 Yes, 0 No, -1 Cancel).
    virtual bool confirm(const QString &text)
    {
        (void)text;
        return false;
    }
    virtual int askYesNoCancel(const QString &text)
    {
        (void)text;
        return 0;
    }
    // The tag of a backup; false when the dialog was cancelled.
    virtual bool askBackupTag(QString &tag)
    {
        (void)tag;
        return false;
    }
    // The days of a backup history, preset to a range ending today.
    virtual bool askHistoryRange(QDate &from, QDate &to)
    {
        (void)from;
        (void)to;
        return false;
    }
    // The generation to restore to; the default is the restore dialog.
    virtual bool askRestorePoint(QWidget *parent, bool &byDate, QString &point);
    // Restores one file to a generation (by date or by tag).
    virtual bool restoreGeneration(const QString &path, bool byDate, const QString &point)
    {
        (void)path;
        (void)byDate;
        (void)point;
        return false;
    }
    // Closes the project and opens its file as a text document.
    virtual void openAsText(const QString &path) { (void)path; }
    // The user menu's popup for the view; false when it has none.
    virtual bool trackUserPopup(const QPoint &globalPos)
    {
        (void)globalPos;
        return false;
    }

    // ---- the vi engine ----
    // Its mode: CommandLine while its command line is open.
    virtual EViMode viMode() const { return EViMode::Insert; }
    // A key for the engine (after a reset when asked: ":", "/" and "?").
    virtual void passToVi(QChar c, bool reset)
    {
        (void)c;
        (void)reset;
    }
    virtual void completeCommandLine() {}
    // A capital mark: the engine's jump (to the line only after ').
    virtual void jumpToMark(QChar letter, bool lineOnly)
    {
        (void)letter;
        (void)lineOnly;
    }
    // A small mark: the outline bar's item that carries it (opened or its
    // frame activated).
    virtual void openMarkedItem(QChar letter) { (void)letter; }
    virtual void focusOutlineBar() {}
    // The view gained the focus.
    virtual void activated() {}
};

class CProjectView : public QWidget, public CCommandMapTarget {
    Q_OBJECT
public:
    explicit CProjectView(CProjectDoc *doc, QWidget *parent = nullptr);
    ~CProjectView() override;

    CProjectDoc *document() const { return m_doc; }
    QTreeWidget *memberList() const { return m_members; }
    QTreeWidget *todoList() const { return m_todos; }
    CVisualize *graphPane() const { return m_graph; }
    QTabWidget *tabs() const { return m_tabs; }
    int currentTab() const;
    void setCurrentTab(int tab);

    // First fill after the frame was made: lists, graph, reopening members.
    // The members open a slice at a time, the window answering in between.
    void initialUpdate();
    // The document changed: lists and status texts again.
    void onUpdate();
    void fillMemberList();
    void fillTodoList();
    void sortTodoList();
    void setTodoSort(int column, bool ascending);
    int todoSortColumn() const { return m_sortColumn; }
    bool todoSortAscending() const { return m_sortAscending; }
    // Rebuilds the include graph; forced reads the includes whatever the
    // settings say.
    void rebuildGraph(bool forced);
    bool layoutRunning() const { return m_layoutRunning; }
    void setLayoutRunning(bool on);
    void toggleModuleDisplay(bool on);

    // One-character commands (also from the key events).
    bool handleKeyChar(QChar c);
    // A "/" or "?" search of the active list (column 0 of the members, the
    // description of the to-do items) from the item remembered when the
    // search began; the vi engine calls it when its command line ends here.
    // Without a hit the remembered item is selected again.
    bool searchList(const QString &pattern, bool forward);
    // Ctrl+L: the one-letter commands to pick from.
    void showCommandList();
    void showContextMenu(const QPoint &globalPos);
    // The mark prefix (' or `) waiting for its letter; 0 when none.
    QChar pendingMarkPrefix() const { return m_markPrefix; }
    void openSelectedMembers();
    void openTodoEntry();
    void removeSelectedMembers();
    void addMemberFiles(const QStringList &paths);
    // Paths dropped on the view; a folder dropped alone with the right
    // button stands for the files below it whose extension is listed.
    void dropPaths(const QStringList &paths, bool rightButton);
    // Writes the list of members and runs the tags generator over it.
    bool generateTags(QString *message);
    // Generation backups of every member (a tag is asked first when asked
    // for), their history over a range of days, and the restore of every
    // member to a generation.
    void backupMembers(bool withTag);
    void showBackupHistory();
    void restoreMembers();
    // Saves the project when asked and opens its file as text.
    void reopenAsText();

    // What the application does for the view (never null; the defaults
    // do nothing or answer "no").
    std::unique_ptr<IProjectViewEnv> env;
    // Runs the command list instead of its dialog (tests); true when a row
    // was taken (its text in the dialog's resultText).
    static std::function<bool(CCompletionDlg &)> commandListHook;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void buildCommands();
    void showStatusCounts(const STodoStatistics &stats);
    void layoutTick();
    QStringList selectedMemberPaths() const;
    QTreeWidget *activeList() const;
    void refreshAllViews();
    // Remembers the current item before a search (deselecting first for a
    // new one, "/" as forward).
    void beginSearch(bool deselect, bool forward);
    // "n" and "N": the list searched again from the remembered item.
    bool findInList(const QString &pattern, bool forward);
    int searchColumn() const;

    CProjectDoc *m_doc;
    QLabel *m_pathLabel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_memberStatus = nullptr, *m_todoStatus = nullptr;
    QTreeWidget *m_members = nullptr, *m_todos = nullptr;
    CVisualize *m_graph = nullptr;
    QPushButton *m_layoutButton = nullptr, *m_reloadButton = nullptr;
    QCheckBox *m_moduleCheck = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_layoutClock;
    bool m_layoutRunning = false;
    int m_sortColumn = 2;
    bool m_sortAscending = true;
    Qt::MouseButtons m_dragButtons;
    QStringList m_graphMembers;  // the members the graph was built from
    QChar m_markPrefix;
    int m_searchStart = -1;  // row current when a search began
};

// The files below a folder whose extension (lower-cased) is in the list;
// names starting with '.' are skipped and symbolic links are not followed.
QStringList collectFilesByExtension(const QString &folder, const QStringList &extensions);
