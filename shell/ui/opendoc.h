#pragma once
// The open core: every request to open something (command line, file
// dialog, dropped files, recent lists, later the hand-over and scripts) ends
// in CDocManager::openPath, which decides what the path becomes and shows
// the document in a child frame of the main frame's MDI area. The manager
// owns the open text documents and their frames.

#include "shell/fileassoc.h"
#include "frame/framemessages.h"
#include "handover/handover.h"
#include "shell/openrequest.h"
#include "doc/zndoc.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBinChildFrame;
class CCommandMap;
class CBinDoc;
class CDirDoc;
class CDirFrame;
class CProjectDoc;
class CProjectFrame;
class CZHtmlDoc;
class CZHtmlFrame;
class IStartPageHost;
class StartPageView;
class CBinView;
class CChildFrame;
class CZMDIChildWnd;
class CMainFrame;
class CZCommandLineInfo;
class CZnApp;
class CZRecentFileList;
class CZnView;
struct STextPos;
struct SCommandLineEnv;

// The arguments of one open request, in the order the open core takes them.
struct SOpenRequest {
    QString path;
    bool keepPosition = false;  // the first view ignores EOFatOpen
    int line = 0;               // for a hand-over to another process
    QString tagsAddress;        // for a hand-over to another process
    bool switchWithoutAsking = false;
    bool sendJumpBack = false;
};

// What the document manager asks of the user, the desktop, the ex
// interpreter and the other processes. The defaults are the editor's own
// boxes, dialogs, status bar and output; the few that return "none" leave
// the manager to its own way.
class IDocManagerEnv {
public:
    virtual ~IDocManagerEnv() = default;
    virtual EDocAnswer question(const QString &text);
    virtual void statusText(const QString &text);
    virtual void message(const QString &text);
    // Text for the output (the application's output sink).
    virtual void outputText(const QString &text);
    // The file-open dialog: the chosen names (empty when cancelled) and the
    // binary choice.
    virtual QStringList openDialog(const QString &initialName, bool readOnly, bool &binary);
    // The folder chooser (empty when cancelled).
    virtual QString folderDialog();
    // The server of the process that holds a file, empty when none (none
    // given: the manager asks every other process's server).
    virtual std::optional<QString> findHolder(const QString &path)
    {
        (void)path;
        return std::nullopt;
    }
    // The question about a held file: true to switch to the holder.
    virtual bool askSwitchToHolder(const QString &server, const QString &path)
    {
        (void)server;
        (void)path;
        return false;
    }
    // Sends tokens to a server, waiting up to waitMs; the answer, -1 when
    // none came.
    virtual qint64 sendTokens(const QString &server, const QStringList &tokens, int waitMs);
    // Where associations are written (none: the user's desktop places, whose
    // MIME database is then brought up to date).
    virtual std::optional<SAssociationPlaces> associationPlaces() { return std::nullopt; }
    // Runs an ex command (the ex interpreter; none: nothing runs).
    virtual void runExCommand(const QString &command) { (void)command; }
};

class CDocManager : public QObject {
    Q_OBJECT
public:
    explicit CDocManager(QObject *parent = nullptr);
    ~CDocManager() override;
    // The application's manager (null before installDocumentLayer).
    static CDocManager *instance();

    // Frames go into this area; without one documents have no frames (tests).
    // The activated frame's active pane takes the keyboard focus, and a frame
    // activated after the maximised one closed is maximised too.
    void setMdiArea(QMdiArea *area);
    QMdiArea *mdiArea() const { return m_mdi; }

    // ---- opening ----
    CZnDoc *openPath(const SOpenRequest &request);
    CZnDoc *openPath(const QString &path)
    {
        SOpenRequest request;
        request.path = path;
        return openPath(request);
    }
    // The framework's open: openPath, then the empty untitled documents other
    // than the result are closed.
    CZnDoc *openDocumentFile(const QString &path);
    // A new untitled document; with a path, a new document that will be
    // saved there (with the new-file template of its extension).
    CZnDoc *newDocument(const QString &pathForNew = QString());
    // A document without a file that holds `text` (a stored revision): it
    // is titled `title`, takes the file type of extension `ext`, is not
    // modified and is never saved automatically.
    CZnDoc *newTemporaryDocument(const QString &title, const QString &text, const QString &ext);
    // Gives the number of the last untitled document back (an output
    // document took it), so untitled documents keep their numbering.
    void giveBackUntitledNumber()
    {
        if (m_untitledCount > 0)
            --m_untitledCount;
    }
    // The files of the command line, last to first so that the first named
    // ends up active; false for an open request without files.
    bool openCommandLineFiles(const CZCommandLineInfo &info, const SCommandLineEnv &env);
    // The file-open dialog; the last document opened.
    CZnDoc *openFileDialog(const QString &initialName = QString(), bool readOnly = false);

    // Opens the path (switching without asking) and goes to the tags
    // address; false when nothing was opened or the address is malformed.
    bool openAndSearchPattern(const QString &path, const QString &tagsAddress);
    // Opens each document of a session file (ANSI code page, one path a
    // line, optionally quoted with a line number); false with the message
    // when the file is missing or unreadable.
    bool openSessionFile(const QString &sessionPath, QString *messageOut = nullptr);

    // The main frame's private messages about documents. A document is
    // named by its registry id in wParam; an id that names no open document
    // gives 0 and does nothing. Sets handled for the messages it answers.
    qint64 handleDocumentMessage(const SFrameMessage &m, bool &handled);

    // The directory view of a folder: both panes start there; null when it
    // is no folder.
    CDirDoc *openDirectoryView(const QString &path);
    std::vector<CDirDoc *> directoryDocuments() const;
    std::vector<CDirFrame *> directoryFramesOf(const CDirDoc *doc) const;
    // Entry n of a recent or favourite folder list: a folder that is gone is
    // dropped from the list; a favourite moves to the head (the list is
    // written); then the file-open dialog runs there, or its directory view
    // opens.
    void openFolderListEntry(CZRecentFileList &list, int n, bool favourite, bool fileDialog);
    // The folder chooser, then the folder's directory view.
    void chooseDirectoryView();

    // The HTML view of a web address ("http://", "https://") or a local
    // page ("file:///"): an address already shown is activated.
    CZHtmlDoc *openHtmlView(const QString &address);
    std::vector<CZHtmlDoc *> htmlDocuments() const;
    std::vector<CZHtmlFrame *> htmlFramesOf(const CZHtmlDoc *doc) const;
    // A new start page (its text fetched); the application keeps at most one.
    StartPageView *openStartPage(IStartPageHost &host);

    // Loads the revision of a file current at a date ("yyyy/mm/dd hh:mm:ss")
    // or carrying a tag from its generation backups into its document
    // (opened when it is not), which is then modified; the output gets the
    // revision's date and the path. A modified document is saved first.
    bool restoreGeneration(const QString &path, bool byDate, const QString &dateOrTag);

    // The remembered caret positions ("MRUFileLines"): one file's, or with
    // an empty path and position 0,0 every open document's (at exit).
    void saveMruFileLines(const QString &path, const STextPos &pos);
    void flushMruFileLines();
    // The active pane of the document's first frame (null without one).
    CZnView *firstTextView(const CZnDoc *doc) const;
    // The caret of that pane (logical line and offset) and moving it.
    bool caretOf(const CZnDoc *doc, STextPos &out) const;
    void gotoLine(CZnDoc *doc, int line);
    void gotoPosition(CZnDoc *doc, int line, int offset);

    // Closes the document (after the save question) and opens its file again.
    CZnDoc *reopenDocument(CZnDoc *doc);
    // Starts the editor in a new process (an argument list, no shell).
    bool openInNewInstance(const QString &path, int line, const QString &blockName = QString());

    // Registers the editor for the extension of the file (the first file of
    // the last drop) and reports the result.
    bool associateFile(const QString &path);
    // The frames of open projects and their titles.
    void listProjectFrames(std::vector<CProjectFrame *> &frames, QStringList &titles) const;

    // ---- projects ----
    // A project file (its extension is the setting prjtype): opened in a
    // project frame, or its frame activated when it is open already. Null
    // with a message naming the file when it cannot be read.
    CProjectDoc *openProject(const QString &path);
    // The new-project dialog, then the project written and opened.
    CProjectDoc *newProject();
    std::vector<CProjectDoc *> projectDocuments() const;
    // Points every text document at its project's symbol table (the
    // editor's own without a project, or when its project is `leaving`).
    void bindDefineTables(const CProjectDoc *leaving = nullptr);
    // Files the project's members under its item in the outline bar.
    void fileProjectMembers(CProjectDoc *doc);
    std::vector<CProjectFrame *> projectFramesOf(const CProjectDoc *doc) const;
    // Files added to the open project the user picks (asked only when more
    // than one is open); false when no project is open.
    bool addFilesToProject(const QStringList &paths, QWidget *owner);
    // Whether opening the path makes a project of it.
    bool isProjectPath(const QString &path) const;

    // ---- documents and frames ----
    std::vector<CZnDoc *> documents() const;
    CZnDoc *findOpenDocument(const QString &path, const CZnDoc *except = nullptr) const;
    CZnDoc *findUntitled(const QString &title) const;
    CZnDoc *findById(quint64 id) const;
    std::vector<CChildFrame *> framesOf(const CZnDoc *doc) const;
    CChildFrame *createFrame(CZnDoc *doc);
    // 0 while the document has one frame, else 1, 2, … in creation order.
    int windowNumberOf(const CChildFrame *frame) const;
    void activate(CZnDoc *doc);
    CZnDoc *activeDocument() const;
    // Asks to save (unless !ask), then closes the frames and the document.
    bool closeDocument(CZnDoc *doc, bool ask = true);
    bool closeAll(bool ask = true);
    bool anyModified() const;
    void saveAllModified();

    // ---- binary documents ----
    // Opens the file in the binary editor (an open one is activated); null
    // when it cannot be opened (reported) or is too large.
    CBinDoc *openBinaryDocument(const QString &path);
    // A new, empty binary document (saved to path when one is given).
    CBinDoc *newBinaryDocument(const QString &path = QString());
    std::vector<CBinDoc *> binaryDocuments() const;
    std::vector<CBinChildFrame *> binaryFramesOf(const CBinDoc *doc) const;
    CBinDoc *findOpenBinary(const QString &path) const;
    void activateBinary(CBinDoc *doc);
    // Saves (asking for a name when there is none, or with saveAs).
    bool saveBinary(CBinDoc *doc, bool saveAs);
    // The save question before closing; false when the user cancels.
    bool saveBinaryModified(CBinDoc *doc);
    bool closeBinaryDocument(CBinDoc *doc, bool ask = true);
    // Reopens the file: code 254 binary again, else text in the code (0 detects).
    void reloadBinary(CBinDoc *doc, int code);

    // ---- other processes ----
    // Runs the tokens another process sent (files to open, a line, a type,
    // a close request, the held-file query); 1 when an "o=" token found its
    // path or title open here, else 0. More files than
    // handoverDocumentLimit are opened only when the user says so.
    static constexpr int kMaxHandoverDocuments = 64;
    int handoverDocumentLimit = kMaxHandoverDocuments;
    qint64 receiveHandover(const std::vector<SHandoverToken> &tokens);
    // The server of another process that holds the file (skip passed over);
    // empty when none.
    QString heldElsewhere(const QString &path, const QString &skip = QString()) const;

    // ---- state of the open core ----
    bool openAsBinary = false;  // the file dialog's binary choice
    bool forceText = false;
    bool reopeningSession = false;  // missing files are created without asking
    bool comparing = false;         // a comparison is being set up
    bool openRefused = false;
    bool keepPositionForFirstView = false;
    bool restoreRememberedPosition = false;
    bool receivingHandover = false;    // a request of another process runs
    bool switchWithoutAsking = false;  // the application's flag for held files
    QPointer<CZnDoc> compareFirst, compareLast;

    // What the manager asks of the user, the desktop and other processes
    // (not owned; null: the interface's defaults). The application sets it
    // once; tests answer through their own.
    void setEnvironment(IDocManagerEnv *env) { m_env = env; }
    IDocManagerEnv *installedEnvironment() const { return m_env; }
    IDocManagerEnv &environment() const;

    // A question through the environment (by default the document layer's box).
    EDocAnswer ask(const QString &text);

Q_SIGNALS:
    void documentOpened(CZnDoc *doc);
    void documentClosed(quint64 id);

private:
    // Brings a document's first frame to the front (none: nothing happens).
    void activateFirstFrame(QWidget *frame);
    CZnDoc *openExisting(const SOpenDecision &d);
    CZnDoc *createForMissing(const QString &path);
    // Step of the open core for a file another process holds: true when the
    // request went there (nothing opens here).
    bool handToHolder(const SOpenRequest &request, const QString &path);
    // The first view's caret: the pending start line, the end of the text
    // (EOFatOpen) or the remembered position of the file.
    void placeFirstCursor(CZnDoc *doc, bool keepPosition);
    // The start line for the next text view (the application's, or the
    // manager's own without an application).
    int &pendingLine();
    void rememberPosition(const CZnDoc *doc);
    void say(const QString &text);
    void adopt(CZnDoc *doc);
    void forget(CZnDoc *doc);

    IDocManagerEnv *m_env = nullptr;
    QPointer<QMdiArea> m_mdi;
    // The active child window and whether it was maximised.
    QPointer<QMdiSubWindow> m_lastActiveSub;
    bool m_lastActiveMaximized = false;
    std::vector<QPointer<CZnDoc>> m_docs;
    // Held as QObject: a frame being destroyed is no CChildFrame any more
    // when its destroyed() signal comes, and must not be cast to one.
    std::vector<QPointer<QObject>> m_frames;
    std::vector<QPointer<CBinDoc>> m_binDocs;
    std::vector<QPointer<QObject>> m_binFrames;  // as m_frames
    std::vector<QPointer<CDirDoc>> m_dirDocs;
    std::vector<QPointer<QObject>> m_dirFrames;  // as m_frames
    std::vector<std::unique_ptr<CProjectDoc>> m_projectDocs;
    std::vector<QPointer<QObject>> m_projectFrames;  // as m_frames
    void wireProjectFrame(CProjectFrame *frame);
    std::vector<QPointer<CZHtmlDoc>> m_htmlDocs;
    std::vector<QPointer<QObject>> m_htmlFrames;  // as m_frames
    std::vector<QPointer<QObject>> m_startFrames;
    CBinChildFrame *createBinaryFrame(CBinDoc *doc);
    // What adding a frame needs of its document, whatever its kind.
    struct SFrameOwner {
        std::function<std::vector<CZMDIChildWnd *>()> frames;  // the document's frames, oldest first
        std::function<QString()> title;                        // the main frame's caption
        std::function<void()> lastFrameGone;                   // the document goes with its last frame
    };
    // A new frame of any kind: kept in list, the main frame's caption while
    // it is the current one, the document's end with its last frame, the
    // other frames' window numbers, a sub-window of the MDI area with the
    // focus on its pane.
    void adoptFrame(CZMDIChildWnd *frame, std::vector<QPointer<QObject>> &list, const SFrameOwner &owner);
    // The documents of a list that still exist.
    template <class Doc> static std::vector<Doc *> liveDocuments(const std::vector<QPointer<Doc>> &list)
    {
        std::vector<Doc *> out;
        for (const QPointer<Doc> &d : list)
            if (d)
                out.push_back(d);
        return out;
    }
    // The frames of kind Frame in a list that show doc and are not closing.
    template <class Frame, class Doc>
    static std::vector<Frame *> framesShowing(const std::vector<QPointer<QObject>> &list, const Doc *doc)
    {
        std::vector<Frame *> out;
        for (const QPointer<QObject> &o : list)
            if (auto *f = qobject_cast<Frame *>(o.data()); f && f->document() == doc && !f->isClosing)
                out.push_back(f);
        return out;
    }
    // Frames of one kind as frames of any kind.
    template <class Frame> static std::vector<CZMDIChildWnd *> childWnds(const std::vector<Frame *> &frames)
    {
        return std::vector<CZMDIChildWnd *>(frames.begin(), frames.end());
    }
    // 0 while the document has one frame, else 1, 2, … in creation order.
    static int windowNumberAmong(const std::vector<CZMDIChildWnd *> &frames, const CZMDIChildWnd *frame);
    // A new frame becomes a sub-window of the MDI area and the active one.
    void addToMdiArea(QWidget *frame);
    void wireBinaryPane(CBinView *view);
    int m_untitledCount = 0;
    int m_pendingLine = 0;
};

// Installs the document layer into the application and its main frame:
// boxes and dialogs for documents, file types, the open hooks, the file
// commands (new, open, close, save all) and the command-line files.
void installDocumentLayer(CZnApp *app, CMainFrame *frame);
// Opens the files of the application's command line (start-up).

// The application's project commands (new project).
void installProjectCommands(CCommandMap &m, CDocManager *mgr);
