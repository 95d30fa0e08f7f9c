#pragma once
// CDirView: one pane of the directory view: the path box, the filter box
// and the file list over a CDirPane. Keys go to the pane's command layer
// (an event filter on the list and the boxes), the file operations run
// here through CFileOperation, and the clipboard and drag and drop speak
// text/uri-list plus x-special/gnome-copied-files to file managers.
// What needs the rest of the application (opening files, the status bar,
// the outline bar) goes through IDirViewEnv; the vi engine (its command
// line, ":" and "/", marks, the key table) through the view's IViewViLink.

#include "frame/commandtarget.h"
#include "frame/ui/viewbridge.h"
#include "views/dirpane.h"
#include "views/fileoperation.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CDirDoc;
class CDirView;
class QComboBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QMimeData;
class QTableView;

class IDirViewEnv {
public:
    virtual ~IDirViewEnv() = default;
    virtual void setStatusText(const QString &text) { (void)text; }
    // Opens a file: how 0 in the editor, 1 in the binary editor, 2 as text.
    virtual bool openFile(const QString &path, int how)
    {
        (void)path, (void)how;
        return false;
    }
    // A directory of its own view.
    virtual bool openDirectoryView(const QString &path)
    {
        (void)path;
        return false;
    }
    virtual void focusGained(CDirView *view) { (void)view; }
    virtual void focusOutlineBar() {}
    virtual void toFront(CDirView *view) { (void)view; }
    // Expands the macros of an external-tool command line with path as the
    // current file; false when the expansion fails.
    virtual bool expandMacros(const QString &text, const QString &path, QString &out)
    {
        (void)path;
        out = text;
        return true;
    }
    virtual void addRecentDirectory(const QString &path) { (void)path; }
    // Adds files to an open project the user picks; false when there is no
    // project to add them to.
    virtual bool addFilesToProject(const QStringList &paths)
    {
        (void)paths;
        return false;
    }
    // A character typed in the list goes to the command history.
    virtual void recordKey(char16_t ch) { (void)ch; }
    // Shift+Esc: the output.
    virtual void showOutput() {}
    // The user menu's popup at a screen position; false when it has none.
    virtual bool trackUserPopup(int popupIndex, const QPoint &globalPos)
    {
        (void)popupIndex, (void)globalPos;
        return false;
    }
    // The global settings dialog at a page.
    virtual void openSettings(int page) { (void)page; }
    // An application command (one no view handles).
    virtual void runAppCommand(int id) { (void)id; }
    // The file close command for the pane's frame (":q"); false when nothing
    // ran it.
    virtual bool closeFrame() { return false; }
    // Brings another child frame to the front with the focus in its pane.
    virtual void activateFrame(QWidget *frame) { (void)frame; }
    // Both files are open: the first text view of a's document compares
    // itself with b's document.
    virtual bool compareDocuments(const QString &a, const QString &b)
    {
        (void)a, (void)b;
        return false;
    }
};

class CExCommandRegistry;
// The ex commands of the directory view ("cd", "dircomp", "rename", "mkdir",
// "new", the edit commands and "q"), acting on the pane they were typed
// for; the first pane registers them (dirviewex.cpp).
void registerDirectoryViewExCommands(CExCommandRegistry &registry);

// Starts or opens a file as the desktop does: an executable file runs (in
// its folder, without a shell), anything else goes to its associated
// program. False (with the message) when neither worked.
bool shellOpenFile(const QString &path, QString *message = nullptr);

// The MIME data of a file copy (cut) for the clipboard and drags.
QMimeData *fileListMimeData(const QStringList &paths, bool cut);
// The local files of MIME data (file URLs only) and whether they were cut.
QStringList localFilesOf(const QMimeData *data, bool *cut = nullptr);

class CDirListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CDirListModel(CDirPane *pane, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reset();
    void changed();
    // Icons cached per extension for one fill.
    void clearIconCache() { m_icons.clear(); }

private:
    QIcon iconFor(int row) const;
    CDirPane *m_pane;
    mutable QHash<QString, QIcon> m_icons;
};

class CDirView : public QWidget,
                 public IDirPaneHost,
                 public CCommandMapTarget,
                 public ISecondaryView,
                 private IFileOperationUi {
    Q_OBJECT
public:
    CDirView(CDirDoc *doc, int pane, QWidget *parent = nullptr);
    ~CDirView() override;

    CDirPane &pane() { return m_pane; }
    CDirDoc *document() const { return m_doc; }
    QTableView *list() const { return m_list; }
    QComboBox *pathBox() const { return m_path; }
    QLineEdit *filterBox() const { return m_filter; }
    void setOtherView(CDirView *other);
    CDirView *otherView() const { return m_other; }
    // The first fill (both panes read by the opener).
    void initialUpdate();

    // The pane's commands.
    void openSelected(int how);
    void openWithAssociatedApp();
    void copyToOtherPane();
    void moveToOtherPane();
    void deleteSelected(bool toTrash);
    void startRename();
    // The ex command's rename; false with the message.
    bool renameEntry(const QString &text, QString &message);
    void copyFilesToClipboard();
    void copyNamesToClipboard(bool fullPath);
    void pasteFiles();
    void goAliasDirectory();
    void chooseDirectory();
    void showCommandList();
    // The pane's context menu at a screen position: the user menu's
    // directory view popup, else the built-in one.
    void showContextMenu(const QPoint &globalPos);
    // Test hook: runs instead of the built-in menu (the ids, 0 for a
    // separator, and their enabled states); answers the id to run.
    static std::function<int(const std::vector<std::pair<int, bool>> &items)> builtinMenuHook;
    // Test hook for the command list: gets the dialog before it runs and
    // answers instead of it (true: accepted).
    static std::function<bool(class CCompletionDlg &dlg)> commandListHook;
    // A new empty file of the pane's folder (the ex command "new").
    bool insertFileEntry(const QString &path);
    void refreshAndSelect(const QString &path);
    // Files dropped at pos of the list: moved (copied with Ctrl) into the
    // folder there; the action really done (none after a failure).
    Qt::DropAction dropFiles(const QMimeData *data, const QPoint &pos, Qt::KeyboardModifiers mods);

    std::unique_ptr<IDirViewEnv> env;
    static std::function<std::unique_ptr<IDirViewEnv>(CDirView *)> makeEnv;
    // The vi engine as the pane reaches it.
    std::unique_ptr<IViewViLink> viLink;
    // Answers for questions without a person (tests): conflict, yes/no/cancel.
    static std::function<EConflictAnswer(const QString &target)> conflictHook;
    static std::function<int(const QString &question)> questionHook;
    static std::function<void(const QString &text)> messageHook;

    // IDirPaneHost
    void rowsReset() override;
    void rowsChanged() override;
    void ensureVisible(int row) override;
    int firstVisibleRow() const override;
    int visibleRowCount() const override;
    void setFirstVisibleRow(int row) override;
    void setStatus(const QString &text) override;
    void messageBox(const QString &text) override;
    void command(EDirCmd cmd, int arg) override;
    void pathShown(const QString &path) override;
    void filterShown(const QString &filter) override;
    void columnWidthsChanged() override;
    bool openOwnView(const QString &path) override;
    EOutlineMove outlineMove(const QString &path, bool several) override;

    // ISecondaryView: the keys the engine hands back are the pane's
    // one-key commands, its searches the list's.
    ESecondaryViewKind secondaryKind() const override { return ESecondaryViewKind::Directory; }
    QWidget *secondaryWidget() override { return this; }
    QString viewTitle() const override;
    QString viewDirectory() const override;
    bool viewKey(char16_t ch, int count) override;
    bool viewSearch(const QString &text, bool forward) override;
    void viewMessage(const QString &text) override { messageBox(text); }

Q_SIGNALS:
    void focused(CDirView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // IFileOperationUi
    bool progress(qint64 done, qint64 total, const QString &current) override;
    EConflictAnswer conflict(const QString &target) override;

    bool listKey(class QKeyEvent *e);
    bool boxKey(QObject *box, class QKeyEvent *e);
    // A character typed in the list: recorded, then the pane's command.
    void typeChar(char16_t ch, bool shift);
    void refill();
    void listMousePress(class QMouseEvent *e);
    void startDrag();
    bool dropAllowed(const QMimeData *data, const QPoint &pos, QString *dest);
    bool runTransfer(const QStringList &sources, const QString &dest, bool move, const QString &title);
    int ask(const QString &question);
    void gainedFocus();
    void buildCommands();

    CDirDoc *m_doc;
    CDirPane m_pane;
    CDirView *m_other = nullptr;
    CDirListModel *m_model = nullptr;
    QTableView *m_list = nullptr;
    QComboBox *m_path = nullptr;
    QLineEdit *m_filter = nullptr;
    QLabel *m_pathLabel = nullptr, *m_filterLabel = nullptr;
    int m_focusedControl = 123;
    int m_dropHighlight = -1;
    bool m_draggingFromHere = false;
    QPoint m_pressPos;
    int m_pressRow = -1;
    bool m_pressOnSelected = false;
    class QProgressDialog *m_progress = nullptr;
};
