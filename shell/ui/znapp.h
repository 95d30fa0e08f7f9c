#pragma once
// The application object: start-up, the key tables of the five key modes,
// the histories, the single-instance locks, the idle and pre-translation
// hooks and exit. Every subsystem reaches it through znApp().

#include "compare/ui/greprunner.h"
#include "edit/ui/textviewhost.h"
#include "shell/termination.h"
#include "shell/appdocuments.h"
#include "shell/appshellcommands.h"
#include "shell/appstate.h"
#include "shell/jumpback.h"
#include "document/ui/recentfiles.h"
#include "edit/cmdhistory.h"
#include "engine/ui/qttranslations.h"
#include "settings/keymap.h"
#include "settings/vimode.h"
#include "shell/commandline.h"
#include "frame/commandtarget.h"
#include "script/shellmacros.h"
#include "search/grep.h"
#include "search/tags.h"
#include "views/ui/outputpanes.h"

#include <QApplication>
#include <QMutex>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CAppTagJumpHost;
class CGlobalSettings;
class CGlobalValues;
class CTagJumper;
class CCrashCapture;
class COperationScope;
class COnlineServices;
class ICrashHost;
class IOnlineHost;
class StartPageView;
class CTypeSettingsMgr;
class CScriptRun;
class CShellCommandRunner;
class IShellRunHost;
class CInstanceLock;
class CHandoverServer;
class CMainFrame;
class CZnView;
class ICommandLineHost;
class CViEngine;
class CViewViHost;
class CViCommandLineHost;
class COutputSink;
class CZnDoc;
class CProjectDoc;
class CUserMenu;
class CTypeSettings;
class CEditEngine;
class IAppServices;
class COutputBar;
class IScriptConsole;
class IAppCompletionPopups;
class IAppDialogs;
class IAppScriptLayer;
class IAppTabTransfer;
struct SLayoutPos;
struct SCrashDialogValues;
class IOutputDestination;
class CZRecentFileList;
struct SSessionEntry;

class CZnApp final : public QApplication,
                     public CCommandMapTarget,
                     public CAppState,
                     public CJumpBackStack,
                     public IAppDocuments,
                     public ISearchPatterns,
                     public IAppShellCommands {
    Q_OBJECT
    // The output panes and what they need of the application (made first:
    // the names below refer into them).
    std::unique_ptr<IOutputPanesHost> m_outputHost;
    std::unique_ptr<COutputPanes> m_output;

public:
    // The output panes' state under the names its readers use.
    QPointer<QWidget> &outputView, &grepView, &lastOutputView;
    int &outputCounter, &grepCounter;
    decltype(COutputPanes::creatingOutputView) &creatingOutputView;
    bool &outputPaneFocused, &forceOutputBar;
    decltype(COutputPanes::outputSink) &outputSink;

    // Every open text document takes its type settings again and updates
    // its views; the hint view has done so already (null: none).
    void reapplySettingsToDocuments(CZnView *hint);
    CZnApp(int &argc, char **argv);
    ~CZnApp() override;

    // Start-up; false ends the process at once (exit code in exitCode()).
    bool initInstance();
    // The part of start-up that tests use: settings, key tables, frame.
    bool initHeadless(bool createFrame);
    // After the event loop: settings the closing frame could not write are
    // told in a box while a user is there (after an end by a signal, and
    // headless, on the standard error and in the system log instead).
    int exitInstance();
    int exitCode() const { return m_exitCode; }

    // ---- accessors ----
    // The global settings belong to the type-settings manager.
    CGlobalSettings *getGlobalSettings() const;
    // Their values, for the callers that only read or set them.
    CGlobalValues *getGlobalValues() const;
    CTypeSettingsMgr *getTypeSettingsMgr() const { return m_typeMgr.get(); }
    CMainFrame *mainFrame() const;
    QWidget *getActiveView() const;
    CKeyMapSet &keyMaps() { return m_keyMaps; }
    const SKeyMap &accelTable(int mode) const { return m_accelTables[size_t(mode)]; }
    const CZCommandLineInfo &commandLine() const { return m_cmdInfo; }
    const SCommandLineEnv &commandLineEnv() const { return m_cmdEnv; }

    // ---- key tables ----
    void rebuildAccelerators();
    // The key interpreter's mode and command line (the vi engine).
    void setCommandLineHost(ICommandLineHost *host);
    ICommandLineHost *commandLineHost() const { return m_cmdLineHost; }
    EViMode viMode() const;
    // The one vi engine (null before start-up made it).
    CViEngine *viEngine() const { return m_vi.get(); }
    const SKeyBinding *findMenuKeyForCommand(int id) const;
    // The user menu every menu is built from: the stored one, else the
    // built-in default (read on first use).
    const CUserMenu &userMenu();
    // Every menu is built from this menu from now on (the main frame's bar
    // at once); a menu without items changes nothing.
    void applyUserMenu(const CUserMenu &menu);
    // "強調文字列設定": the emphasis string edited with its history.
    void OnEmphasisStringSettings();
    // The framework's help request: the main frame's help without a topic.
    void OnWinHelp();

    // ---- state kept for other parts (the rest is CAppState's) ----
    // Start-up runs (the name hides QCoreApplication::startingUp).
    bool startingUp = false;
    // Read by notify on whatever thread delivers an event.
    std::atomic<bool> exceptionGuard{true};

    // The program-wide search text changes: kept with its regex flag
    // (lastSearchText, lastSearchIsRegex), the forced highlight of every
    // match off, the match highlight on, the overview images redrawn (not
    // while an incremental search runs), the text at the head of the search
    // history. The caller compiles the pattern.
    void setSearchPattern(const QString &text, bool regex) override;
    // The same with the regex flag from bit 0 of the flags word, the
    // program-wide pattern compiled with the flags at once (not while an
    // incremental search runs) and the forced highlight left as it is.
    void setSearchPatternCompiled(const QString &text, uint32_t flags) override;
    // Every text document marks its views' overview images for rebuilding
    // (they show the matches of the program-wide pattern).
    void invalidateAllOverviewImages();
    // The match highlight that every search switches on (Alt+F3 off); the
    // views follow it.
    void setSearchHighlight(bool on) override;
    void setLastSearchIsRegex(bool regex) override { lastSearchIsRegex = regex; }
    // Start-up: the newest entry of the search history is the pattern that
    // n and N repeat (a regular expression) and the program-wide search
    // text; every view highlights its matches only when asked ("-empmatch").
    void restoreLastSearch(bool highlight);

    // ---- grep ----
    // The runs (compare/ui/greprunner.h); what others start goes through here.
    CGrepRunner &grep() const { return *m_grep; }
    void startGrep(const QString &pattern, const QString &folder, const QString &fileTypes,
                   const QString &excludedTypes, bool openDocumentsOnly)
    {
        m_grep->start(pattern, folder, fileTypes, excludedTypes, openDocumentsOnly);
    }
    void runGrepDialog(const QString &pattern, bool patternIsRegex, const QString &folder, const QString &fileTypes)
    {
        m_grep->runDialog(pattern, patternIsRegex, folder, fileTypes);
    }
    bool grepBusy() const { return m_grep->busy(); }
    bool focusGrepProgress() { return m_grep->focusProgress(); }
    void stopGrepAndWait() { m_grep->stopAndWait(); }
    // The grep dialog's folder history and favourite folders are the lists
    // grepDirectoryHistory() and favoriteGrepDirectoryList().

    // ---- jump-back stack (its records: CJumpBackStack) ----
    // Pushes a text view's position (a layout position of that view) with
    // its document's path, or its title without the modified mark when it
    // has none; other views are ignored.
    void pushJumpPosition(QWidget *view, const SLayoutPos &pos) override;
    // A record of a text view's position (layout line and column).
    void pushJumpPosition(QObject *view, int layoutLine, int column);
    // Goes back to the newest record of this process and drops it; false
    // when there is none or its document cannot be shown (it then stays).
    bool jumpBackToNewest();
    // Command 32854: the newest record; one of another instance is handed
    // to it ("v=" with the view's opaque id, line and column) and dropped.
    bool jumpBack();
    // The tag jumps and the last jump's definitions (outline/ui/tagjumper.h).
    CTagJumper &tagJumps() const { return *m_tagJumps; }

    // A plain open (nothing while the print preview is shown): the path opens
    // at its remembered position, a file held by another instance is handed
    // over without a question; with closeUntitled the untouched untitled
    // documents go; a text document whose type analyses outlines gets its
    // headings in the outline bar. The document, or null.
    QObject *openDocumentByPath(const QString &path, bool closeUntitled) override;
    // Every open document with a path, with the document line of its first
    // text view's cursor (0 for documents that are no text documents); the
    // session file's lines.
    void listOpenDocumentPositions(std::vector<SSessionEntry> &out) const;

    // ---- running scripts ----
    // The lock shared by the script thread and the hand-over receiver.
    QRecursiveMutex criticalSection;
    std::vector<CScriptRun *> runningScripts;  // newest last
    void registerScriptRun(CScriptRun *run);
    // Removes a finished run under the lock; false when it was not registered.
    bool unregisterScriptRun(CScriptRun *run);

    // ---- the layers that fill the application in (not owned; null: the
    // interfaces' defaults) ----
    void setDocumentLayer(IAppDocumentLayer *layer) { m_documentLayer = layer; }
    IAppDocumentLayer *installedDocumentLayer() const override { return m_documentLayer; }
    IAppDocumentLayer &documentLayer() const override;
    void setScriptLayer(IAppScriptLayer *layer) { m_scriptLayer = layer; }
    IAppScriptLayer *installedScriptLayer() const { return m_scriptLayer; }
    IAppScriptLayer &scriptLayer() const;
    void setTabTransfer(IAppTabTransfer *transfer) { m_tabTransfer = transfer; }
    IAppTabTransfer &tabTransfer() const;
    void setCompletionPopups(IAppCompletionPopups *popups) { m_completionPopups = popups; }
    IAppCompletionPopups &completionPopups() const;
    void setDialogs(IAppDialogs *dialogs) { m_dialogs = dialogs; }
    IAppDialogs &dialogs() const;

    // ---- hooks of later parts ----
    // Toggles the edit protection of the active text view.
    std::function<void()> toggleEditProtect;
    // Full path of the entry a dynamic menu item stands for (recent files,
    // favourites, recent folders and projects); empty beyond the list's end.
    std::function<QString(int id)> dynamicMenuPath;
    // Committed input-method text typed in insert mode: one mode-0 key per
    // UTF-16 unit.
    void recordTypedString(const QString &text);

    // ---- keyboard macro (its commands: script/ui/macrocmds.h) ----
    CKeyboardMacro keyboardMacro;
    // What replays use of the application (the vi engine, the dispatcher).
    IMacroHost &macroHost();

    // Plays a sound file asynchronously through the application's one
    // player; a new sound replaces one still playing. Without a sound device
    // nothing is heard and nothing is reported.
    void playSound(const QString &file);
    // The player of the sounds (a QSoundEffect, of the sound module), once one played.
    QObject *soundPlayer() const { return m_sound; }

    // ---- output sink, output bar and output documents (views/ui/outputpanes.h) ----
    COutputPanes &outputPanes() const { return *m_output; }
    // The documents and the main frame as the output panes see them.
    IOutputPanesHost &outputPanesHost() const { return *m_outputHost; }
    void appendOutput(const QString &text, bool flush, bool grep) { m_output->appendOutput(text, flush, grep); }
    // Shell commands run through /bin/sh. Without capture the command is
    // started on its own as typed. With capture its placeholders are
    // expanded, the expanded line goes to the output, and the output (errors
    // merged) replaces the range of the active view (replaceRange) or goes
    // to the output; pipeRange gives the range's text as its standard input.
    void runShellCommand(const QString &command, bool capture, bool pipeRange, bool replaceRange,
                         const SLayoutPos *start, const SLayoutPos *end);
    // The same on a given view (null: none); errors go to error when given,
    // else to a message box. False when the command did not run to its end
    // (refused, not started, ended by Esc or by closing the view).
    bool runShellCommandIn(CViewViHost *host, const QString &command, bool capture, bool pipeRange, bool replaceRange,
                           const SLayoutPos &start, const SLayoutPos &end, QString *error);
    // A command runs, or its output is still being read.
    bool shellCommandRunning() const;
    // The external-command dialog for a text view (or null) and its run;
    // the dialog's result.
    int runExternalCommand(QWidget *view) override;
    // Expands the placeholders of a command line for a document path (see
    // script/shellmacros.h): shell quoting for /bin/sh, plain for file
    // arguments and names. tempDir is where "&L" points.
    bool expandCommandMacros(QString &out, const QString &templ, const QString &currentPath, QString *message,
                             EMacroQuoting quoting = EMacroQuoting::Shell, bool *fileListUsed = nullptr,
                             const QString &tempDir = QString()) override;
    void openOutputView(bool create, bool forGrep) { m_output->openOutputView(create, forGrep); }
    void showOutput() { m_output->showOutput(); }
    void hideOutput() { m_output->hideOutput(); }
    void clearOutput(bool forGrep) { m_output->clearOutput(forGrep); }
    void beginOutputBlock() { m_output->beginOutputBlock(); }
    void endOutputBlock() { m_output->endOutputBlock(); }
    void flushPendingOutput() { m_output->flushPendingOutput(); }
    int getOutputLineCount() const { return m_output->getOutputLineCount(); }
    QString getOutputLine(int n) const { return m_output->getOutputLine(n); }
    QString getOutputText() const { return m_output->getOutputText(); }
    void setOutputCursor(int column, int line) { m_output->setOutputCursor(column, line); }
    QString lastGrepTitle() const { return m_output->lastGrepTitle(); }
    bool loadOutputText(int kind, const QString &text) { return m_output->loadOutputText(kind, text); }
    // Takes the text block of that name from the running process that holds
    // it ("m=" and "-mmf="): only a block of a known instance of this user,
    // whole and of its stated length, is loaded; false otherwise (reported).
    bool loadSharedText(const QString &name);
    // Hands an output or grep document's text to another process (its
    // server; empty: a new process started for it): the document closes
    // once the other process took the text, and stays open (reported) when
    // it did not within 30 seconds. False when nothing could be sent.
    bool handOverOutputText(QObject *document, const QString &server);
    int textHandOverPolls = 300;  // every 100 ms
    std::atomic<bool> shellBusy{false};
    COutputBar *outputBar() const { return m_output->outputBar(); }
    bool outputToBar() const { return m_output->outputToBar(); }
    // The script that owns the console: the first running script, through
    // the script layer.
    IScriptConsole *firstScriptConsole();

    // Runs the rc file of ex commands (".zunorc", else ".exrc", in homeDir,
    // by default the user's home) when it is a private regular file.
    void runRcFile();

    // ---- recent files, favourites and histories (document/ui/recentfiles.h) ----
    CRecentFiles &recentFiles() { return *m_recent; }
    void loadRecentLists() { m_recent->loadLists(); }
    void AddToRecentFileList(const QString &path) { m_recent->add(path, addToRecentFiles); }
    void reloadRecentFiles() { m_recent->reloadRecentFiles(); }
    void editListDialog(CZRecentFileList &list) { m_recent->editListDialog(list); }
    void clearRecentFilesButFirst() { CRecentFiles::clearRecentFilesButFirst(); }
    void loadWordEditHistory() { m_recent->loadWordEditHistory(); }
    void saveWordEditHistory() { m_recent->saveWordEditHistory(); }
    // The document active before the current one: its path (from the
    // history of active documents), and the command that goes back to it.
    QString previousDocumentPath() const;
    void OnPreviousFile();  // 32831

    // ---- sessions (znapp_session.cpp) ----
    // Writes "openedDocuments": the open documents in tab order with their
    // carets, or only the given path (the quit commands).
    void saveOpenedDocuments(const QString &path = QString());
    void OnReopenLastSession();  // 33223
    // Writes a session file (UTF-8 with a byte-order mark, one document a
    // line); message receives the result text.
    bool saveSessionFile(const QString &path, QString &message);
    void OnSaveSession();  // 33405
    void OnOpenSession();  // 33406
    bool closingToTray = false;

    // ---- documents ----
    // Every document's destructor: after the last one, the home folder and
    // a new empty document ("newdocAllclosed") or vi command mode.
    void onDocumentDestroyed(QObject *doc);
    bool newAfterAllClosed = false;  // the new document made after the last closed
    bool reloadingDocument = false;  // a document is closed to be opened again

    // ---- the open documents of every kind (znapp_docs.cpp) ----
    // "* title": the text document of that title (modified mark left out,
    // case ignored); otherwise the text document of that path, else of that
    // title. Null when none.
    CZnDoc *findDocumentByPath(const QString &text) const;
    // A text or binary document of that path, or a directory document whose
    // first pane shows that folder; its first view when asked.
    bool findOpenDocument(const QString &path, QWidget **firstView = nullptr) const;
    // Text documents by their title without the modified mark, others by
    // their title; exact comparison.
    QObject *findDocumentByTitle(const QString &text) const;
    // A document without a path of exactly that title.
    QObject *findUntitledDocByTitle(const QString &text) const;
    // Whether every open document is doc (or, with ignoreDirectories, a
    // directory document).
    bool isOnlyOpenDocument(bool ignoreDirectories, const QObject *doc) const;
    bool noDocumentsOpen() const;
    bool anyDocumentModified() const;
    bool isTypeSettingsInUse(const CTypeSettings *ts) const;
    // Case ignored.
    bool isTypeNameInUse(const QString &name) const;
    // The frame's window number: its place in the tab order; -1 when absent.
    int getFrameNumber(const QWidget *frame) const;
    // Appends the frame of every output or grep document.
    void listOutputFrames(std::vector<QWidget *> &out) const;

    // Ends every comparison, then closes every document (after its save
    // question unless noPrompt); false when the user cancelled one.
    bool closeAllDocuments(bool noPrompt);
    // A termination signal: background reads stop at once, without taking
    // what they read, and every modified document's text is kept as
    // shell/docrescue.h says (told at the next start); the documents count
    // as unmodified, so that closing asks nothing.
    void rescueUnsavedDocuments();
    // The desktop's log-out asks before the session ends: each modified
    // document's save question; false when the user cancelled one.
    bool askToSaveForLogOut();
    // The texts a signal wrote at the last run, told once.
    void tellRescuedTexts();
    // Closes every document the project owns, a slice at a time from the
    // event loop (nothing while the program exits or every document is being
    // closed).
    void closeDocumentsUnder(const CProjectDoc *project) override;
    // The first open project that lists the path as a member.
    CProjectDoc *findProjectDocByMember(const QString &path) const;
    // The project that files the frame's document stores the mark for that
    // member (a letter or digit; anything else clears it).
    void markProjectMember(QWidget *childFrame, QChar mark) override;
    // Makes a project document for a path (projects' own layer installs it;
    // until then none is made).
    std::function<QObject *(const QString &path)> newProjectDocument;
    // Closes the empty untitled text documents that are no output documents,
    // keep excepted (nothing while a dialog of the text view runs).
    void closeUnusedUntitledDocs(const QObject *keep);
    // Saves every modified document with a path (not temporary ones nor
    // output documents); false when one save failed.
    bool autoSaveDocuments();
    // Replaces the automatic save (tests).
    std::function<void()> autoSaveHook;
    // Every text document (or those of ts): colouring and heading levels
    // start again, one change is counted (the outline bar refreshes), the
    // outline subtree is rebuilt in full when fullOutline; table blocks are
    // measured again for "ViewCSVMode"; then every view is redrawn.
    void reapplySettingsToDocuments(const CTypeSettings *ts, bool fullOutline) override;
    // Documents whose type came from their extension look it up again.
    void reassignTypeSettings();
    void invalidateAllViews();
    void refreshAllFrameTitles();
    void endAllComparisons();
    // A background read finished: the engine's views are redrawn and, for a
    // type with "EOFatOpen", their cursors go to the end; directory lists
    // take "dirViewBgColor".
    void onDelayedReadDone(CEditEngine *engine);
    // A new document: a path already open is activated; a binary extension
    // ("binExt") or the open-as-binary choice makes a binary document;
    // otherwise a text document of the type the hint (an extension) names,
    // with the path when one is given. Null when none could be made.
    QObject *newDocumentForPath(const QString &typeHint, const QString &path) override;
    // True when the path (relative to the current folder) exists; otherwise,
    // unless quiet, offers to create it and makes a new document for it on
    // Yes (still false: the file does not exist yet).
    bool fileExistsOrOfferCreate(const QString &path, bool quiet);

    // Runs keys in vi command mode and returns to the previous mode (the
    // window comes back from the tray first); the keys in the current mode.
    // They work on the active text view, also before any view of the window
    // has had the keyboard focus.
    void runViCommandKeys(const QString &keys);
    void sendKeys(const QString &keys);

    // ---- printer defaults ----
    // The default printer's page (the system's printer when there is one).
    void loadPrinterDefaults();
    // 1 portrait, 2 landscape.
    void setPrintOrientation(int orientation);
    bool isLandscape() const;
    // Paper width and height in tenths of a millimetre (2003 x 2873 when the
    // printer names no paper), swapped in landscape.
    bool getPaperSize(int &width, int &height);
    // The default printer's page size in millimetres; none when there is no
    // printer (tests replace it).
    std::function<std::optional<QSizeF>()> defaultPrinterPaper;

    // ---- the outline bar, popups and other instances ----
    // The focus lies in the outline bar (the bar or its tree).
    bool isOutlineBarFocused() const;
    // Shows the outline bar and gives it the focus; false when there is none.
    bool showAndFocusOutlineBar();
    // Slot n of the recent files from 0 (empty beyond them).
    QString recentFileSlot(int n) const;
    // The server of another process that holds the file (skip passed over);
    // empty when none.
    QString isFileHeldElsewhere(const QString &path, const QString &skip = QString()) const;
    // True when a print preview is open; with close set it is closed.
    bool closePrintPreviews(bool close);
    // The caption ticker closed: it is forgotten.
    void releaseKeyTicker();
    // ":telop": the caption ticker window, made once.
    void showTelopWindow();
    // The completion popup and the argument list (the completion layer's).
    bool prepareCompletionPopup(QWidget *owner);
    bool closeCompletionPopup();
    bool closeArgListWnd();
    QPointer<QWidget> keyTicker;

    // ---- stored settings ----
    // Asks, then deletes every stored type and key-map setting under
    // "Settings" and reports the result.
    void resetRegistrySettings();

    // ---- recently active views (newest first; views/ui/outputpanes.h) ----
    void moveViewToFront(QWidget *view) { m_output->moveViewToFront(view); }
    void removeViewFromList(QWidget *view) { m_output->removeViewFromList(view); }
    std::vector<QWidget *> recentViews() const { return m_output->recentViews(); }
    bool activateViewFromToken(const QString &text) { return m_output->activateViewFromToken(text); }
    static quint32 viewId(const QWidget *view) { return COutputPanes::viewId(view); }

    // ---- online services ----
    // The start page, the services' dialogs, the release check, the update
    // and the services' web pages (online/ui/onlineservices.h).
    COnlineServices &online() const { return *m_online; }

    // ---- idle and pre-translation ----
    bool onIdle(int count);
    void runIdleLoop();

    // ---- crash capture ----
    // The event guard: an exception out of an event handler writes the crash
    // files, runs the crash dialog and ends the event loop (unless
    // "-nostrexc" turned exceptionGuard off).
    bool notify(QObject *receiver, QEvent *e) override;
    // An out-of-memory failure is said on standard error and to the user;
    // the process goes on.
    void reportOutOfMemory(const QString &text);
    // The crash files, the dialog and the report (online/ui/crashcapture.h).
    CCrashCapture &crash() const { return *m_crash; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    // The idle pass, asked at the event loop's turn and run from the queue.
    void askIdleLoop();
    void customEvent(QEvent *e) override;

private:
    // An event that ran out of memory: what it changed in the documents is
    // taken back, and the user is told. Any other failure is a crash
    // (called inside the handler of the exception).
    void failOperationForWantOfMemory(const COperationScope &operation);
    void handleEventFailure();

    IAppDocumentLayer *m_documentLayer = nullptr;
    IAppScriptLayer *m_scriptLayer = nullptr;
    IAppTabTransfer *m_tabTransfer = nullptr;
    IAppCompletionPopups *m_completionPopups = nullptr;
    IAppDialogs *m_dialogs = nullptr;
    // The shell commands' runner and its view of the application, made at the first command.
    std::unique_ptr<IShellRunHost> m_shellHost;
    std::unique_ptr<CShellCommandRunner> m_shellRunner;
    CShellCommandRunner &shellRunner();
    void storeSearchPattern(const QString &text, bool regex);
    void buildCommandMap();
    void parseCommandLineInto(CZCommandLineInfo &info, SCommandLineEnv &env, bool showMessages);
    void installSettingsHandlers();
    void targetActiveViewForKeys();
    void loadHistories();
    bool takeInstanceLock();
    // A second start gives its request (files, line, type, command) to the
    // running process.
    // False when the running process did not take it.
    bool handOverToRunningInstance();
    // A request of another process (see handover/handover.h); its answer.
    qint64 receiveHandover(int kind, const QByteArray &payload);
    void startHandoverServer();
    void decideTray();
    void installTerminationHandler();
    // Ends the nested loops, then closes the frame as an exit request would.
    void endSession();
    void createViEngine();
    // The profile's writes of the start wait for the window's first paint.
    void releaseStartWrites();
    void installDocumentHooks();
    void installSessionCommands();
    void installMacroCommands();
    std::unique_ptr<IRecentFilesHost> m_recentHost;
    std::unique_ptr<CRecentFiles> m_recent;
    std::unique_ptr<ICrashHost> m_crashHost;
    std::unique_ptr<CCrashCapture> m_crash;
    std::unique_ptr<IOnlineHost> m_onlineHost;
    COnlineServices *m_online = nullptr;  // a child of the application
    std::unique_ptr<IGrepRunHost> m_grepHost;
    std::unique_ptr<CGrepRunner> m_grep;
    std::unique_ptr<CAppTagJumpHost> m_tagHost;
    std::unique_ptr<CTagJumper> m_tagJumps;

    std::unique_ptr<CTypeSettingsMgr> m_typeMgr;
    std::unique_ptr<CViEngine> m_vi;
    QObject *m_sound = nullptr;  // a child of the application
    std::unique_ptr<CViCommandLineHost> m_viCmdHost;
    // The vi engine's mode for the layers below the vi layer.
    std::unique_ptr<IViModeHost> m_viModeHost;
    CKeyMapSet m_keyMaps;
    std::array<SKeyMap, KeyMapCount> m_accelTables;
    CZCommandLineInfo m_cmdInfo;
    SCommandLineEnv m_cmdEnv;
    std::unique_ptr<CInstanceLock> m_instanceLock;
    std::unique_ptr<CInstanceLock> m_trayLock;
    std::unique_ptr<CHandoverServer> m_handover;
    QPointer<CMainFrame> m_frame;
    ICommandLineHost *m_cmdLineHost = nullptr;
    std::unique_ptr<CUserMenu> m_userMenu;
    bool m_startedUp = false;
    bool m_startWritesHeld = false;
    // The program ends by a signal: nothing asks, what fails is reported.
    bool m_endedBySignal = false;
    struct {
        int type = 0;
        quint64 time = 0;
        int button = 0;
    } m_lastMouse;
    std::unique_ptr<IAppServices> m_services;
    std::unique_ptr<IMacroHost> m_macroHost;
    // The printer defaults: loaded once, the orientation and the paper (mm).
    bool m_printerDefaultsLoaded = false;
    bool m_printLandscape = false;
    std::optional<QSizeF> m_printerPaper;
    bool m_idlePending = true;
    bool m_inIdle = false;
    bool m_idlePassPosted = false;
    int m_exitCode = 0;
};

// The application object (null before it is made).
CZnApp *znApp();

// The text view an active view stands for: the view itself, or the active
// pane's view of a child frame; null for other windows.
CZnView *activeTextViewOf(QWidget *active);

// What the text engine asks of the application (type settings, global
// settings, status bar, message boxes), over the application's settings.
std::unique_ptr<IAppServices> makeAppServices(CZnApp *app);
// The application as the crash capture sees it.
std::unique_ptr<ICrashHost> makeCrashHost(CZnApp *app);
// The application as its lists of recent and favourite paths see it.
std::unique_ptr<IRecentFilesHost> makeRecentFilesHost(CZnApp *app);
