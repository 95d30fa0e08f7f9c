#pragma once
// The editor's single top-level frame: tool bar, status bar with the
// command-line edit, the outline and output bars, the MDI area with the tab
// bar's place, the tray icon; window placement; the key tables of the five
// key modes; command routing; timers and private messages.

#include "engine/effectgate.h"
#include "settings/keymap.h"
#include "frame/cmddispatcher.h"
#include "frame/commandtarget.h"
#include "frame/framemessages.h"
#include "settings/ui/settingshost.h"
#include "settings/ui/settingswiring.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CZnApp;
class CZnDoc;
class CTypeSettings;
class CZStatusBar;
class QAction;
class QDockWidget;
class QKeyEvent;
class QMdiArea;
class QMenu;
class QMimeData;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

// A view that takes the frame's caret tick (blink phase on or off).
class ICaretTickTarget {
public:
    virtual ~ICaretTickTarget() = default;
    virtual void onCaretTimer(bool on) = 0;
};

// Key-mode indices of the installed table.
namespace ZnKeyMode {
enum : int { Insert = 0, InsertKeisen = 1, Vicmd = 2, VicmdKeisen = 3, Ex = 4 };
}

class CMainFrame : public QMainWindow, public CCommandMapTarget {
    Q_OBJECT
public:
    explicit CMainFrame(CZnApp *app);
    ~CMainFrame() override;

    // Builds the bars, timers and menus; false when a part cannot be made.
    bool create(bool trayMode);

    // ---- status bar ----
    void setStatusText(const QString &text);
    // Another window became active: a message left from an earlier command
    // (of the window before) goes; one set by the command that switched
    // windows stays.
    void clearEarlierStatusText();
    // The active text changed (an edit, an undo) since the message was set:
    // the message no longer tells how things are and goes.
    void clearStaleStatusText();
    // The active text document's engine and its change count (null: none).
    std::function<std::pair<const void *, quint64>()> activeTextSerial;
    void discardPendingMessageStrings();
    // "%8d, %4d" in the line and column pane; the same numbers as the pane
    // shows already (told at every caret move) change nothing.
    void setLineColumnPane(int line, int column);
    void setBinaryOffsetPane(qint64 offset, int byte);
    void updateModePanes();
    // "編禁" while the active text is write-protected.
    void updateEditProtectPane();
    std::function<bool()> activeTextProtected;
    void placeCommandLineIme();
    CZStatusBar *zStatusBar() const { return m_statusBar; }

    // ---- key tables ----
    // Installs the key table of the key interpreter's mode; the
    // command-line edit lies over pane 0 in the command-line mode only.
    void selectAccelTableForMode();
    int keyModeIndex() const { return m_keyModeIndex; }
    const SKeyBinding *findModeKeyForCommand(int id) const;
    // The command the installed table binds to a key event; 0 when none.
    int commandForKeyEvent(const QKeyEvent *e) const;
    // Runs that command as a key does, under the provenance of the binding
    // the key hit (settings/keyassignjudge.h); false when the key has none
    // or nothing ran it. bound: whether the key has a command.
    bool runKeyEvent(const QKeyEvent *e, bool *bound = nullptr);

    // ---- caption and child frames ----
    void setFrameTitle(const QString &documentTitle = QString(), int windowNumber = 0);
    // The caption built again for the document last given (the caption
    // settings changed).
    void refreshFrameTitle();
    // The caption as the settings, the document and a maximised child give it.
    QString composedCaption() const;
    void activateChildFrame(QWidget *childFrame);

    // ---- bars and placement ----
    QWidget *getActiveView() const;
    void setTabBarVisible(bool visible);
    void setTabBarVisibleAndStore(bool visible);
    bool tabBarVisible() const { return m_tabBarVisible; }
    // Shows the window again from the tray (with a new empty document when
    // asked); a window not in the tray is restored and always gets one.
    void restoreFromTray(bool createDocument);
    // Shown from the tray without a new document, or restored, then raised.
    void bringForward();
    // Makes a new empty text document (the document layer sets it).
    std::function<void()> createEmptyDocument;
    void showWithStartPlacement();
    void saveWindowPlacement(const QString &name);
    void saveOutlineBarSize();
    void broadcastReloadRecentFiles();
    bool inTray() const { return m_inTray; }
    QToolBar *toolBar() const { return m_toolBar; }
    QDockWidget *outlineBar() const { return m_outlineBar; }
    QDockWidget *outputBar() const { return m_outputBar; }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QWidget *tabBarPlace() const { return m_tabBarPlace; }
    class CMDITabs *mdiTabs() const { return m_mdiTabs; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The outline bar's commands (asked first while its tree has the focus).
    ICommandTarget *outlineCommandTarget() const { return m_outlineCommands.get(); }
    // Fills the tray icon's menu (the recent lists fill in as it opens).
    void buildTrayMenu(QMenu *menu);
    const QStringList &clipboardHistory() const { return m_clipboardHistory; }
    // The files of the last drop on the main window (the association
    // command registers the first one's extension).
    QStringList lastDroppedFiles;
    // Opens the files of a drop; false when it held none. After a
    // right-button drag onto a text view the files are only kept and the
    // file-drop menu offers what to do with them.
    bool dropFiles(const QMimeData *data, QWidget *textView = nullptr);
    // A dragged tab dropped on the frame (or on a view); false when ignored.
    bool dropTab(const QMimeData *data);
    // The right mouse button drives the files being dragged in.
    bool fileDropRightButton = false;
    void addClipboardTextToHistory(const QString &text);

    // ---- commands ----
    CCommandDispatcher &dispatcher() { return m_dispatcher; }
    // Counts and routes a command (focused bar, view, document, frame,
    // application); fromKey tells a command of the key table, which runs
    // under the provenance of its binding.
    bool runCommand(int id, bool fromKey = false, const EffectJudgeRef &provenance = nullptr);
    // The action of a command id (one per id, shared by menus and the tool bar).
    QAction *commandAction(int id, const QString &label = QString());
    void updateCommandActions(const QList<QAction *> &actions);
    // Empties the menu bar and fills it from the current popup of the menu
    // definition: the main frame's own while no document is active, the
    // document kind's popup while one is.
    void rebuildMainMenu();
    // Shows the popup of the menu definition for the active frame's kind
    // (MenuMainFrame when none); the bar is rebuilt only when it changes.
    void showMenuPopup(int popupIndex);
    // While held the bar is not built, only marked wanted; the release
    // builds it once if it was. The start holds it from the frame's
    // creation until its documents are open: the bar is built for the
    // kind of the one that ends active, not once more for each.
    void holdMenuBar() { m_menuBarHeld = true; }
    void releaseMenuBar();
    int menuPopup() const { return m_menuPopup; }
    // Pane 0 shows the full path of a recent or favourite entry under the mouse.
    void showDynamicMenuPath(int id);
    // Tracks top-level popup popupIndex of the user menu at a screen point
    // (items updated through the routing chain, keys shown, the chosen
    // command run); false when the menu definition has no such popup.
    bool trackUserPopup(int popupIndex, const QPoint &globalPos);
    // Opens the help file "zunoHelp.chm" beside the program in the
    // desktop's viewer (topic and contents flag as the help asks; the
    // viewer shows the file from its start). False when it is missing.
    bool showHelpTopic(const QString &topic, bool contents);
    // The settings commands (settings/ui/settingswiring.h); the dialogs
    // that other parts of the editor open.
    CSettingsCommands &settingsCommands() { return *m_settings; }
    // Runs the settings dialog at a page (16: the binary view's settings).
    void openGlobalSettingsDialog(int page);
    // The settings dialog on a file type's settings (doc: the document it
    // was opened for, or null); the result goes where the dialog's scope says.
    void openTypeSettingsDialog(CTypeSettings *ts, CZnDoc *doc, int page);
    bool importSettingsFrom(const QString &path) { return m_settings->importSettingsFrom(path); }
    void openTypeFlagsSheet(CTypeSettings *ts) { m_settings->openTypeFlagsSheet(ts); }
    // The settings dialog, installed by its own layer; until then the
    // command says it is missing.
    std::function<void(int page)> globalSettingsDialog;
    // Appends the current mode's key text to each command item of the menu.
    void applyMenuKeyTexts(QMenu *menu);
    // Replaces the placeholder item of each list range in the menu (recent
    // and favourite files, folders, projects) by one item per entry; with
    // no entries the placeholder stays, disabled.
    void expandDynamicMenuItems(QMenu *menu);

    // ---- window commands (mainframe_cmds.cpp) ----
    // The frame's own rows decline the keys a focused text view types itself.
    bool onCommand(int id) override;
    // Step towards the newer (older) end of the recently active views; the
    // steps keep the order they began with while they go on.
    void activateNewerView();
    void activateOlderView();
    // Places two child frames side by side (one above the other when
    // vertical) over the MDI client; B is activated, then A. False when
    // they are not two child frames.
    bool arrangeTwoChildFrames(QWidget *frameA, QWidget *frameB, bool vertical);
    // The active child and the next one, or with a single child the
    // alternate file opened beside it (none: nothing happens).
    void arrangeWithAlternate(bool vertical);
    // The window over the available height of its screen.
    void maximizeVertically();
    // Lines the minimised children up along the bottom of the client area.
    void arrangeMinimizedChildren();
    // The output key: the output bar, or the next output view (one made when
    // none is open).
    void cycleOutput();
    // The clipboard text into the open command line as literal characters
    // (up to its first line break unless the text begins with one).
    void pasteIntoCommandLine();
    // When the output bar is shown the active view takes the focus first.
    void toggleOutputBar();
    // The completion popup above the status bar (64 pixels in, at most 480
    // wide) with a line per candidate (text, format, description) in the
    // default type's font; what is typed or picked there comes back as
    // the symbol-jump message.
    void showCandidatePopup(const std::vector<std::array<QString, 3>> &candidates);
    // Closes that popup; false when it was not the frame's or not shown.
    bool closeCandidatePopup();
    // The symbol-jump message: a character typed into that popup, or 0 for
    // its pick, handed to the vi engine while the popup is the frame's.
    void onSymbolJump(char16_t ch);
    // Back (forward) in the edit-position history: the entry's document is
    // found or opened and its cursor set.
    void stepEditPosition(bool back);

    // ---- keyboard pre-translation (application event filter) ----
    bool preTranslateKeyPress(QObject *receiver, QKeyEvent *e);
    // A wheel turn at a point (global) over the tab bar: with Ctrl it scrolls
    // the strip four steps, without it steps to the next (turned towards the
    // user) or the previous tab. False when the point lies outside the bar.
    bool onTabBarWheel(const QPoint &globalPos, int delta, Qt::KeyboardModifiers modifiers);

    // ---- private messages ----
    // Runs at once on the user-interface thread; from another thread waits
    // until the frame has done it.
    qint64 sendMessage(const SFrameMessage &m);
    // Queued; returns at once.
    void postMessage(const SFrameMessage &m);
    qint64 handleMessage(const SFrameMessage &m);

    // ---- timers ----
    void startOutputDrain();
    void restartAutoSaveTimer();
    int blinkCounter() const { return m_blinkCounter; }
    void setBlinkCounter(int n) { m_blinkCounter = n; }
    int autoSaveCountdown() const { return m_autoSaveCountdown; }
    void onCaretTick();
    void drainOutputQueues();
    void onAutoSaveTick();

    // Hooks of later parts (documents): whether any open document is
    // modified, whether a save or print preview is running.
    std::function<bool()> anyDocumentModified;
    std::function<bool()> saveInProgress;
    // The document layer's answer to a private message about documents
    // (documents are named by their registry id); sets handled when it answered.
    std::function<qint64(const SFrameMessage &m, bool &handled)> documentMessageHandler;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void layCommandLineEditForMode();
    // Appends top-level popup popupIndex of the user menu (keys shown, items
    // running dispatch); false when the menu definition has no such popup.
    template <class Target>
    bool appendUserPopup(int popupIndex, Target *target, const std::function<void(quint16)> &dispatch);
    void buildCommandMap();
    void buildWindowCommands();
    // The view that takes the keys in the active child frame.
    QWidget *activeViewWidget() const;
    void stepRecentView(bool newer);
    std::vector<QPointer<QWidget>> m_stepViews;
    int m_stepIndex = -1;
    void applyTopmost() { m_settings->applyTopmost(); }
    void installSettingsCommands();
    friend class CMainFrameSettingsHost;
    std::unique_ptr<ISettingsHost> m_settingsHost;
    std::unique_ptr<CSettingsCommands> m_settings;
    void buildToolBar();
    bool buildTray();
    void buildDockBars();
    void applyBarVisibilityAtStart();
    void layoutTabBarPlace();
    void takeMergedOutputText(QString &text);
    bool closeToTrayOrExit();

    CZnApp *m_app;
    CCommandDispatcher m_dispatcher;
    CZStatusBar *m_statusBar = nullptr;
    // A status message was set since the event loop last came round.
    bool m_statusTextFresh = false;
    // The active text and its change count when the message was set.
    std::pair<const void *, quint64> m_statusTextSerial{nullptr, 0};
    QToolBar *m_toolBar = nullptr;
    QDockWidget *m_outlineBar = nullptr;
    // The outline bar's own commands, asked first while its tree has the focus.
    std::unique_ptr<ICommandTarget> m_outlineCommands;
    QDockWidget *m_outputBar = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    QWidget *m_tabBarPlace = nullptr;
    class CMDITabs *m_mdiTabs = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    int m_menuPopup = 10;               // MenuMainFrame
    bool m_menuBarHeld = false;
    bool m_menuBarWanted = false;
    QTimer *m_caretTimer = nullptr;     // timer 2
    QTimer *m_drainTimer = nullptr;     // timer 4
    QTimer *m_autoSaveTimer = nullptr;  // timer 6
    std::map<int, QAction *> m_actions;
    QStringList m_clipboardHistory;
    QMutex m_outputMutex;
    QStringList m_pendingOutput;  // queued output-text messages, merged on delivery
    bool m_outputDeliveryQueued = false;
    int m_keyModeIndex = ZnKeyMode::Insert;
    // The line and column the pane shows (none: it shows something else).
    std::optional<std::pair<int, int>> m_lineColumnShown;
    QString m_captionTitle;  // the document title the caption was last built for
    int m_captionWindow = 0;
    QString m_caption;  // the caption so built
    int m_captionDepth = 0;
    int m_blinkCounter = 0;
    int m_autoSaveCountdown = 0;
    bool m_tabBarVisible = true;
    bool m_created = false;
    // When the start's placement was shown: the sizes the window takes
    // then (the window manager's maximizing too) are not told.
    QElapsedTimer m_placedAt;
    bool m_inTray = false;
    bool m_outlineWasVisible = false;
    bool m_outputWasVisible = false;
    bool m_closing = false;
};

// The tab bar of the main frame, or null.
class CMDITabs *getMDITabs();
