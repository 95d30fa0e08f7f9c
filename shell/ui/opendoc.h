#pragma once
// The open core: every request to open something (command line, file
// dialog, dropped files, recent lists, later the hand-over and scripts) ends
// in CDocManager::openPath, which decides what the path becomes and shows
// the document in a child frame of the main frame's MDI area. The manager
// owns the open text documents and their frames.

#include "frame/framemessages.h"
#include "handover/handover.h"
#include "shell/openrequest.h"
#include "document/docui.h"
#include "document/slicedopen.h"
#include "document/zndoc.h"
#include "frame/ui/frameowner.h"
#include "views/ui/projectdocs.h"
#include "views/ui/secondarydocs.h"
#include "textwin/ui/docclosing.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QHash>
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
class IDocManagerEnv;
struct STextPos;
struct SCommandLineEnv;

class CDocManager : public QObject,
                    private IFrameHost,
                    private ISecondaryDocsHost,
                    private IProjectDocsHost,
                    private IDocClosingHost {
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
    // than the result are closed, also when the file came up in the binary
    // editor.
    CZnDoc *openDocumentFile(const QString &path);
    // Closes the empty untitled documents nobody changed for a document that
    // came up in the binary editor, as a text document's open does; the
    // close replaces them, so that no new empty document ("newdocAllclosed")
    // opens in front of the binary window.
    void closeUntitledForBinary();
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
    // The files of the command line in the order named, the first named
    // active at the end; false for an open request without files.
    bool openCommandLineFiles(const CZCommandLineInfo &info, const SCommandLineEnv &env);
    // The file-open dialog; the last document opened.
    CZnDoc *openFileDialog(const QString &initialName = QString(), bool readOnly = false);

    // Opens the path (switching without asking) and goes to the tags
    // address; false when nothing was opened or the address is malformed.
    bool openAndSearchPattern(const QString &path, const QString &tagsAddress);
    // Opens each document of a session file (ANSI code page, one path a
    // line, optionally quoted with a line number); false with the message
    // when the file is missing or unreadable.
    // The documents open a slice at a time after it returns (openRowBehind).
    bool openSessionFile(const QString &sessionPath, QString *messageOut = nullptr);
    // Opens the row a slice at a time from the event loop (CSlicedOpener), so
    // that the window answers meanwhile: each document behind the active
    // window, neither activated nor maximised nor focused (what would cost
    // more the more windows there are); when the last is open, the row's
    // active one becomes the active window, maximised when the window that
    // was active was. The row stops when the owner (if any) goes.
    void openRowBehind(SOpenRow row, QObject *owner = nullptr) override;
    // Rows not opened to their end yet.
    bool openingRows() const { return m_rows > 0; }

    // The main frame's private messages about documents. A document is
    // named by its registry id in wParam; an id that names no open document
    // gives 0 and does nothing. Sets handled for the messages it answers.
    qint64 handleDocumentMessage(const SFrameMessage &m, bool &handled);

    // The directory, HTML and binary documents (views/ui/secondarydocs.h).
    CSecondaryDocuments &secondaryDocuments() { return *m_secondary; }
    CDirDoc *openDirectoryView(const QString &path) { return m_secondary->openDirectoryView(path); }
    std::vector<CDirDoc *> directoryDocuments() const { return m_secondary->directoryDocuments(); }
    std::vector<CDirFrame *> directoryFramesOf(const CDirDoc *doc) const { return m_secondary->directoryFramesOf(doc); }
    // Entry n of a recent or favourite folder list: a folder that is gone is
    // dropped from the list; a favourite moves to the head (the list is
    // written); then the file-open dialog runs there, or its directory view
    // opens.
    void openFolderListEntry(CZRecentFileList &list, int n, bool favourite, bool fileDialog);
    // The folder chooser, then the folder's directory view.
    void chooseDirectoryView();

    CZHtmlDoc *openHtmlView(const QString &address) { return m_secondary->openHtmlView(address); }
    std::vector<CZHtmlDoc *> htmlDocuments() const { return m_secondary->htmlDocuments(); }
    std::vector<CZHtmlFrame *> htmlFramesOf(const CZHtmlDoc *doc) const { return m_secondary->htmlFramesOf(doc); }
    // A new start page (its text fetched); the application keeps at most one.
    StartPageView *openStartPage(IStartPageHost &host);

    // Loads the revision of a file current at a date ("yyyy/mm/dd hh:mm:ss")
    // or carrying a tag from its generation backups into its document
    // (opened when it is not), which is then modified; the output gets the
    // revision's date and the path. A modified document is saved first.
    bool restoreGeneration(const QString &path, bool byDate, const QString &dateOrTag) override;

    // The remembered caret positions ("MRUFileLines"): one file's, or with
    // an empty path and position 0,0 every open document's (at exit).
    void saveMruFileLines(const QString &path, const STextPos &pos) { m_closing->savePosition(path, pos); }
    void flushMruFileLines() { m_closing->rememberAllPositions(); }
    // The active pane of the document's first frame (null without one).
    CZnView *firstTextView(const CZnDoc *doc) const;
    // The caret of that pane (logical line and offset) and moving it.
    bool caretOf(const CZnDoc *doc, STextPos &out) const override;
    void gotoLine(CZnDoc *doc, int line);
    void gotoPosition(CZnDoc *doc, int line, int offset);

    // Closes the document (after the save question) and opens its file again.
    CZnDoc *reopenDocument(CZnDoc *doc);
    // Starts the editor in a new process (an argument list, no shell).
    bool openInNewInstance(const QString &path, int line, const QString &blockName = QString());

    // Registers the editor for the extension of the file (the first file of
    // the last drop) and reports the result.
    bool associateFile(const QString &path);

    // ---- projects (views/ui/projectdocs.h) ----
    CProjectDocuments &projects() { return *m_projects; }
    void listProjectFrames(std::vector<CProjectFrame *> &frames, QStringList &titles) const
    {
        m_projects->listProjectFrames(frames, titles);
    }
    CProjectDoc *openProject(const QString &path) { return m_projects->openProject(path); }
    CProjectDoc *newProject() { return m_projects->newProject(); }
    std::vector<CProjectDoc *> projectDocuments() const override { return m_projects->projectDocuments(); }
    void bindDefineTables(const CProjectDoc *leaving = nullptr) { m_projects->bindDefineTables(leaving); }
    void fileProjectMembers(CProjectDoc *doc) { m_projects->fileProjectMembers(doc); }
    std::vector<CProjectFrame *> projectFramesOf(const CProjectDoc *doc) const
    {
        return m_projects->projectFramesOf(doc);
    }
    bool addFilesToProject(const QStringList &paths, QWidget *owner)
    {
        return m_projects->addFilesToProject(paths, owner);
    }
    bool isProjectPath(const QString &path) const { return m_projects->isProjectPath(path); }

    // ---- documents and frames ----
    std::vector<CZnDoc *> documents() const override;
    // The same with the active document last (textwin/ui/docclosing.h).
    std::vector<CZnDoc *> documentsActiveLast() const { return m_closing->documentsActiveLast(); }
    CZnDoc *findOpenDocument(const QString &path, const CZnDoc *except = nullptr) const;
    CZnDoc *findUntitled(const QString &title) const;
    CZnDoc *findById(quint64 id) const;
    std::vector<CChildFrame *> framesOf(const CZnDoc *doc) const override;
    CChildFrame *createFrame(CZnDoc *doc);
    // 0 while the document has one frame, else 1, 2, … in creation order.
    int windowNumberOf(const CChildFrame *frame) const;
    void activate(CZnDoc *doc);
    CZnDoc *activeDocument() const override;
    // ---- closing (textwin/ui/docclosing.h) ----
    CDocClosing &closing() { return *m_closing; }
    // Asks to save (unless !ask), then closes the frames and the document.
    bool closeDocument(CZnDoc *doc, bool ask = true) { return m_closing->closeDocument(doc, ask); }
    bool closeAll(bool ask = true) { return m_closing->closeAll(ask); }
    bool anyModified() const;
    void saveAllModified();

    // ---- binary documents ----
    CBinDoc *openBinaryDocument(const QString &path) { return m_secondary->openBinaryDocument(path); }
    CBinDoc *newBinaryDocument(const QString &path = QString()) { return m_secondary->newBinaryDocument(path); }
    std::vector<CBinDoc *> binaryDocuments() const { return m_secondary->binaryDocuments(); }
    std::vector<CBinChildFrame *> binaryFramesOf(const CBinDoc *doc) const { return m_secondary->binaryFramesOf(doc); }
    CBinDoc *findOpenBinary(const QString &path) const { return m_secondary->findOpenBinary(path); }
    void activateBinary(CBinDoc *doc) { m_secondary->activateBinary(doc); }
    bool saveBinary(CBinDoc *doc, bool saveAs) { return m_secondary->saveBinary(doc, saveAs); }
    bool saveBinaryModified(CBinDoc *doc) { return m_secondary->saveBinaryModified(doc); }
    bool closeBinaryDocument(CBinDoc *doc, bool ask = true) { return m_secondary->closeBinaryDocument(doc, ask); }
    void reloadBinary(CBinDoc *doc, int code) { m_secondary->reloadBinary(doc, code); }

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
    bool receivingHandover = false;  // a request of another process runs
    // Frames made meanwhile are not maximised (nor is the window before each
    // restored) and take no focus: a slice of a row (openRowBehind).
    bool openingBehind = false;
    // The user answered キャンセル to a question of a row's open: the row ends.
    bool rowCancelled = false;
    bool switchWithoutAsking = false;  // the application's flag for held files
    QPointer<CZnDoc> compareFirst, compareLast;

    // What the manager asks of the user, the desktop and other processes
    // (not owned; null: the interface's defaults). The application sets it
    // once; tests answer through their own.
    void setEnvironment(IDocManagerEnv *env) { m_env = env; }
    IDocManagerEnv *installedEnvironment() const { return m_env; }
    IDocManagerEnv &environment() const;

    // A question through the environment (by default the document layer's box).
    EDocAnswer ask(const QString &text) override;

Q_SIGNALS:
    void documentOpened(CZnDoc *doc);
    void documentClosed(quint64 id);

private:
    // IFrameHost
    void activateFirstFrame(QWidget *frame) override;
    void adoptFrame(CZMDIChildWnd *frame, std::vector<QPointer<QObject>> &list, const SFrameOwner &owner) override;
    // ISecondaryDocsHost
    void say(const QString &text) override;
    QString nextUntitledTitle() override { return QStringLiteral("無題%1").arg(++m_untitledCount); }
    CZnDoc *openAsText(const QString &path) override;
    void showBinaryOffset(quint32 offset, int byte) override;
    void openSettingsPage(int page) override;
    bool activateInMainFrame(QWidget *frame) override;
    void addRecentFile(const QString &path) override;
    void addRecentFolder(const QString &folder) override;
    // IProjectDocsHost
    void openAtLine(const QString &path, int line) override;
    CZnDoc *findTextDocument(const QString &path) const override { return findOpenDocument(path, nullptr); }
    void activateSubWindowOf(QWidget *frame) override;
    QWidget *firstTextFrame(const CZnDoc *doc) const override;
    const SViewsHost &viewsHost() const override;
    // IDocClosingHost
    void forgetDocument(CZnDoc *doc) override { forget(doc); }
    bool closeBinaryDocuments(bool ask) override { return m_secondary->closeBinaryDocuments(ask); }
    bool askToSaveBinaryDocuments() override { return m_secondary->askToSaveBinaryDocuments(); }
    std::vector<std::pair<QString, CZMDIChildWnd *>> binaryFrames() const override
    {
        return m_secondary->binaryFrames();
    }
    std::vector<CZMDIChildWnd *> directoryFrames() const override { return m_secondary->directoryFrames(); }
    void holdProjectViews(CProjectDoc *project, bool hold) override;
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
    void rememberPosition(const CZnDoc *doc) { m_closing->rememberPosition(doc); }
    void adopt(CZnDoc *doc);
    void forget(CZnDoc *doc);

    IDocManagerEnv *m_env = nullptr;
    QPointer<QMdiArea> m_mdi;
    // The active child window and whether it was maximised.
    QPointer<QMdiSubWindow> m_lastActiveSub;
    bool m_lastActiveMaximized = false;
    std::vector<QPointer<CZnDoc>> m_docs;
    // The identity keys (pathIdentityKey) of the open documents' existing
    // files, by document id, with the path each was taken from: a search
    // among many open documents asks the file system once, not once for
    // each of them.
    mutable QHash<quint64, std::pair<QString, QString>> m_pathKeys;
    QString existingPathKey(const CZnDoc *doc) const;
    // Held as QObject: a frame being destroyed is no CChildFrame any more
    // when its destroyed() signal comes, and must not be cast to one.
    std::vector<QPointer<QObject>> m_frames;
    std::vector<QPointer<QObject>> m_startFrames;
    // A new frame becomes a sub-window of the MDI area and the active one.
    void addToMdiArea(QWidget *frame);
    // The pane of the active sub-window's frame takes the keys; the tab and
    // the outline bar item follow.
    void followActiveSubWindow(QMdiSubWindow *sub);
    // Whether the frames the running slice of a row opens are placed where
    // a maximised one would be (the row's last is maximised at its end).
    bool m_behindMaximize = false;
    int m_rows = 0;
    int m_untitledCount = 0;
    std::unique_ptr<CSecondaryDocuments> m_secondary;
    std::unique_ptr<IProjectAppHost> m_projectApp;
    std::unique_ptr<CProjectDocuments> m_projects;
    std::unique_ptr<CDocClosing> m_closing;
    int m_pendingLine = 0;
};

// Installs the document layer into the application and its main frame:
// boxes and dialogs for documents, file types, the open hooks, the file
// commands (new, open, close, save all) and the command-line files.
void installDocumentLayer(CZnApp *app, CMainFrame *frame);
