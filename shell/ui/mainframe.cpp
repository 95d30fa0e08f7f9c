// The main frame window.
#include "shell/ui/mainframe.h"
#include "frame/ui/afterfirstpaint.h"
#include "frame/ui/toolicon.h"
#include "shell/applayers.h"
#include "shell/framecmds.h"
#include "shell/framestatus.h"
#include "frame/cmdregistry.h"

#include "online/ui/startpage.h"
#include "views/ui/htmlview.h"

#include "view/ui/mditabs.h"
#include "engine/fileload.h"
#include "engine/dragformats.h"
#include "engine/uithreadcall.h"

#include "views/ui/zpreviewview.h"
#include "outline/ui/olheadingdlg.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinetreectrl.h"
#include "frame/ui/zmdichildwnd.h"
#include "settings/cmdids.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_ex.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_outline.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_window.h"
#include "views/ui/outputbar.h"
#include "shell/ui/exappwiring.h"
#include "outline/ui/outlinecommands.h"
#include "shell/ui/outlineapp.h"
#include "outline/ui/tagjumpcmds.h"
#include "views/ui/binview.h"
#include "views/ui/dirview.h"
#include "engine/enginelines.h"
#include "engine/plantedkeys.h"
#include "settings/keyassignjudge.h"
#include "view/ui/textviewhandle.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/textviewapp.h"

#include <QApplication>

#include "engine/lockedstring.h"
#include "engine/profile.h"
#include "search/grepoutput.h"
#include "settings/cmdcatalog.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/menu.h"
#include "shell/appstartup.h"
#include "settings/typesettingsmgr.h"
#include "textwin/cmdlinehost.h"
#include "view/scrollpos.h"
#include "online/ui/aboutdlg.h"
#include "online/ui/onlineservices.h"
#include "settings/ui/keybinding_event.h"
#include "settings/ui/menu_builder.h"
#include "frame/ui/zstatusbar.h"
#include "shell/ui/znapp.h"
#include "shell/windowplacement.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include "document/recentlist.h"
#include "handover/ui/handoverlink.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "engine/ui/clipboard.h"
#include "document/zndoc_rules.h"
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Set by the constructor and cleared by the destructor; it does not own the frame. Callers of
// getMainFrame() must expect null outside that time.
CMainFrame *g_mainFrame = nullptr;

// Height in pixels that create() fixes for the tab strip.
int tabRowHeight()
{
    return 26;
}

// Virtual-key codes the pre-translation looks at.
enum : quint16 {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_OEM1 = 0xBA,
    VK_OEM3 = 0xC0,
};

int commandIdOf(const QAction *action)
{
    return menuActionCommand(action);
}

// Null unless the keyboard focus is in the container itself or in one of its descendants.
QWidget *focusedChildOf(QWidget *container)
{
    QWidget *f = QApplication::focusWidget();
    return (f && container && (f == container || container->isAncestorOf(f))) ? f : nullptr;
}

// The output pane's view of the application and its main window.
class COutputPaneHost final : public IOutputPaneHost {
public:
    // The host keeps no pointers: application and frame are looked up at each call, and without
    // them a call does nothing or gives null or false.
    ICommandLineInput *commandLine() override
    {
        CZnApp *app = znApp();
        return app ? app->commandLineHost() : nullptr;
    }
    IScriptConsole *firstScriptConsole() override { return znApp() ? znApp()->firstScriptConsole() : nullptr; }
    CTypeSettings *outputTypeSettings() override
    {
        CZnApp *app = znApp();
        CTypeSettingsMgr *mgr = app ? app->getTypeSettingsMgr() : nullptr;
        return mgr ? mgr->typeSettings(QStringLiteral("OUTPUT")) : nullptr;
    }
    void setOutputPaneFocused(bool focused) override
    {
        // The frame's command chain reads this flag to let the output pane answer commands first.
        if (CZnApp *app = znApp())
            app->outputPaneFocused = focused;
    }
    void updateModePanes() override
    {
        if (CMainFrame *f = getMainFrame())
            f->updateModePanes();
    }
    bool runKeyEvent(const QKeyEvent *event) override
    {
        // Reports whether the key table has the key, not whether the command ran, so a bound key
        // whose command is not handled still counts as taken.
        bool bound = false;
        if (CMainFrame *f = getMainFrame())
            f->runKeyEvent(event, &bound);
        return bound;
    }
    void runCommand(int id, bool fromKey) override
    {
        if (CMainFrame *f = getMainFrame())
            f->runCommand(id, fromKey);
    }
    void updateCommandUI(int id, SCmdUIState &state) override
    {
        if (CMainFrame *f = getMainFrame())
            f->updateCommandUI(id, state);
    }
    QWidget *activeView() override
    {
        CMainFrame *f = getMainFrame();
        return f ? f->getActiveView() : nullptr;
    }
    QWidget *menuParent() override { return getMainFrame(); }
};

IOutputPaneHost &outputPaneHost()
{
    static COutputPaneHost host;
    return host;
}

}  // namespace

CMainFrame *getMainFrame()
{
    return g_mainFrame;
}

// The conversion to the base class needs the full definition of CMainFrame, which is known here;
// null stays null.
QWidget *frameWindow(CMainFrame *frame)
{
    return frame;
}

void setFrameStatusText(CMainFrame *frame, const QString &text)
{
    if (frame)
        frame->setStatusText(text);
}

void updateFrameModePanes(CMainFrame *frame)
{
    if (frame)
        frame->updateModePanes();
}

// Without a frame the command counts as not handled.
bool runFrameCommand(CMainFrame *frame, int id)
{
    return frame && frame->runCommand(id);
}

QMdiArea *frameMdiArea(CMainFrame *frame)
{
    return frame ? frame->mdiArea() : nullptr;
}

CMDITabs *getMDITabs()
{
    CMainFrame *f = getMainFrame();
    return f ? f->mdiTabs() : nullptr;
}

CMainFrame::CMainFrame(CZnApp *app) : m_app(app)
{
    // Set before the commands are built, so code that runs during the rest of the construction can
    // already reach the frame.
    g_mainFrame = this;
    setObjectName(QString::fromUtf16(ZnApp::kMainWindowClass));
    setProperty(qPrintable(QString::fromUtf16(ZnApp::kInstanceMutexName)), 1);
    // Must come before buildCommandMap(), which binds the registry's rows to this window.
    installSettingsCommands();
    buildCommandMap();
    // The order of the chain decides who answers a command first: focused docking bar, active
    // child frame, main frame, application. A widget that is a chain source appends its own list
    // of targets; one that is just a target is added alone.
    m_dispatcher.setChainBuilder([this](std::vector<ICommandTarget *> &chain) {
        auto addWidget = [&chain](QWidget *w) {
            if (auto *src = dynamic_cast<ICommandChainSource *>(w))
                src->appendCommandTargets(chain);
            else if (auto *t = dynamic_cast<ICommandTarget *>(w))
                chain.push_back(t);
        };
        // A docking bar that holds the focus answers first.
        if (m_app && m_app->outputPaneFocused) {
            // The flag can outlast the bar's visibility; a hidden bar gets no commands and the
            // stale flag is dropped here.
            if (m_outputBar && m_outputBar->isVisible())
                addWidget(m_outputBar->widget());
            else
                m_app->outputPaneFocused = false;
        }
        // Being visible is not enough: the outline answers only while the focus is inside it,
        // otherwise its commands would come before those of the document being edited.
        if (m_outlineBar && m_outlineBar->isVisible() && focusedChildOf(m_outlineBar) && m_outlineCommands)
            chain.push_back(m_outlineCommands.get());
        // Then the active child frame: its view, its document and itself.
        if (m_mdiArea)
            if (QMdiSubWindow *sub = m_mdiArea->activeSubWindow())
                addWidget(sub->widget());
        chain.push_back(this);
        if (m_app)
            chain.push_back(m_app);
    });
}

CMainFrame::~CMainFrame()
{
    // The test keeps a frame that is not the registered one from clearing the pointer of another.
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

void CMainFrame::buildCommandMap()
{
    CCommandMap &m = commandMap();
    // The features' rows first (the settings commands); the window's own follow.
    CCommandRegistry::instance().bind(ECmdScope::MainFrame, m, this);
    buildWindowCommands();
    // isHidden() is the bar's own state. isVisible() would also be false for a shown bar while the
    // frame itself is hidden.
    m.on(ID_VIEW_TOOLBAR, [this] { m_toolBar->setHidden(!m_toolBar->isHidden()); });
    m.on(ID_HELP, [this] { showHelpTopic(QString(), false); });
    // The outline bar's menu commands.
    auto outline = [](void (*act)(COutlineBar &)) {
        // The bar is looked up when the command runs, so the rows can be added before the bar
        // exists and do nothing without it. The lambdas passed in capture nothing, as they must
        // convert to a plain function pointer.
        return [act] {
            if (COutlineBar *bar = getOutlineBar())
                act(*bar);
        };
    };
    m.on(ID_OUTLINE_ANALYSE, outline([](COutlineBar &b) { b.refreshHeadings(nullptr); }));
    m.on(ID_OUTLINE_CLEAR, outline([](COutlineBar &b) { b.clearHeadings(); }));
    m.on(ID_OUTLINE_COPY, outline([](COutlineBar &b) { b.copyHeadingTree(); }));
    // Handed to the bar as a key character, where case counts: upper-case E here, lower-case c for
    // folding a node.
    m.on(ID_OUTLINE_EXPAND_ALL, outline([](COutlineBar &b) { b.handleKeyChar(u'E'); }));
    m.on(ID_OUTLINE_FOLD_NODE, outline([](COutlineBar &b) { b.handleKeyChar(u'c'); }));
    m.on(ID_OUTLINE_FOLD_BELOW_FILES, outline([](COutlineBar &b) { b.collapseBelowFiles(); }));
    m.on(ID_OUTLINE_CLOSE, outline([](COutlineBar &b) { b.closeSelectedItem(nullptr); }));
    m.on(ID_OUTLINE_HEADING_SETTINGS, [this] {
        // The settings belong to the active document's type, so the path runs from the active
        // frame through its pane to the engine. If a link is missing, as with a view that is no
        // text view, no dialog opens.
        auto *frame = qobject_cast<CChildFrame *>(getActiveView());
        CViewPane *active = frame ? frame->activeView() : nullptr;
        const CTextViewHandle view = active ? active->textView() : nullptr;
        const CEngineLines *engine = view ? view.engineLines() : nullptr;
        CTypeSettings *ts = engine ? engine->typeSettings() : nullptr;
        CGlobalSettings *g = globalSettingsInstance();
        if (!ts || !g)
            return;
        // The dialog works on the type's settings directly, while the number prefix and postfix
        // are global strings and are copied in and, on acceptance, back out.
        COLHeadingDlg dlg(ts, this);
        dlg.seqNumPrefix = g->strings[GS::seqNumPrefix];
        dlg.seqNumPostfix = g->strings[GS::seqNumPostfix];
        if (dlg.exec() != QDialog::Accepted)
            return;
        // These two change in memory here; closeEvent() writes the global settings to the
        // registry. The type's settings are saved at once.
        g->strings[GS::seqNumPrefix] = dlg.seqNumPrefix;
        g->strings[GS::seqNumPostfix] = dlg.seqNumPostfix;
        ts->save();
        // The outlines of the type's open documents follow the new rules.
        if (COutlineBar *bar = getOutlineBar()) {
            for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
                QTreeWidgetItem *item = bar->findFrameItem(sub->widget());
                auto *child = qobject_cast<CChildFrame *>(sub->widget());
                CViewPane *pane = child ? child->activeView() : nullptr;
                const CTextViewHandle v = pane ? pane->textView() : nullptr;
                // An item without children has no outline shown and is left alone. The settings
                // are compared by address, so documents of other types keep their outlines.
                if (item && item->childCount() && v && v.engineLines() && v.engineLines()->typeSettings() == ts)
                    bar->refreshHeadings(item, true);
            }
        }
    });
    m.onUpdate(ID_VIEW_TOOLBAR, [this](SCmdUIState &s) { s.setCheck(m_toolBar && !m_toolBar->isHidden()); });
    m.on(ID_VIEW_STATUS_BAR, [this] { m_statusBar->setHidden(!m_statusBar->isHidden()); });
    m.onUpdate(ID_VIEW_STATUS_BAR, [this](SCmdUIState &s) { s.setCheck(m_statusBar && !m_statusBar->isHidden()); });
    m.on(ID_HIDE_TABS, [this] { setTabBarVisible(!m_tabBarVisible); });
    m.on(ID_TRAY_NEW_DOCUMENT, [this] { restoreFromTray(m_mdiArea->subWindowList().isEmpty()); });
    m.on(ID_TRAY_REOPEN_LAST_SESSION, [this] {
        // The window comes back first, then the session's files are opened into it. With no child
        // window open, an empty document is asked for as well.
        restoreFromTray(m_mdiArea->subWindowList().isEmpty());
        runCommand(ID_FILE_OPEN_LAST_SESSION_FILES);
    });
    // No new documents while the print preview is open.
    for (int id : {ID_TRAY_NEW_DOCUMENT, ID_TRAY_REOPEN_LAST_SESSION})
        m.onUpdate(id, [this](SCmdUIState &s) { s.enable(!(m_app && m_app->printPreviewShown)); });
    // The escaped clipboard text into an open command line, as literal text.
    m.on(ID_PASTE_REGEX_ESCAPED, [this] {
        CViEngine *vi = m_app ? m_app->viEngine() : nullptr;
        // Outside the command-line mode there is no line to insert into, so the clipboard is not
        // even read.
        if (!vi || viState(vi)->mode != EViMode::CommandLine)
            return;
        QString text;
        if (!::getClipboardText(text) || text.isEmpty())
            return;
        escapeRegexChars(text, false);
        viInsertCommandLineText(*vi, text);
    });
}

// Builds the window's parts in dependency order: the MDI area and tabs before the dock bars whose
// handlers use them, the status bar before the mode panes are written, and the saved state after
// the bars it arranges. m_created is set last and keeps resizeEvent() quiet until then.
bool CMainFrame::create(bool trayMode)
{
    // Called before the MDI area exists; composedCaption() allows for that.
    setFrameTitle();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // Central area: the tab bar's strip and the MDI client.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBarPlace = new QWidget(central);
    m_tabBarPlace->setObjectName(QStringLiteral("mdiTabBarPlace"));
    m_tabBarPlace->setFixedHeight(tabRowHeight());
    auto *tabLayout = new QVBoxLayout(m_tabBarPlace);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    m_mdiTabs = new CMDITabs(m_tabBarPlace);
    tabLayout->addWidget(m_mdiTabs);
    connect(m_mdiTabs, &CMDITabs::frameChosen, this, [this](CZMDIChildWnd *frame) {
        // The frame is activated first and its pane focused after, so the switch of frames cannot
        // take the focus away again.
        activateChildFrame(frame);
        if (QWidget *pane = frame->activePane())
            pane->setFocus(Qt::OtherFocusReason);
    });
    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("mdiClient"));
    layout->addWidget(m_tabBarPlace);
    layout->addWidget(m_mdiArea, 1);
    // Rows of tabs take what the window has and no more: with many open the
    // documents' area is left less room (none, at worst), and the window
    // does not grow past the screen (nor does a paint, with it, grow with
    // the documents).
    central->setMinimumSize(1, 1);
    setCentralWidget(central);

    buildToolBar();
    if (trayMode && !buildTray())
        return false;

    m_statusBar = new CZStatusBar(this);
    setStatusBar(m_statusBar);
    m_statusBar->setFrameworkText(QString::fromUtf16(kIdlePrompt));
    // Without an application the bar stays without a command-line host.
    if (m_app)
        m_statusBar->setHost(m_app->commandLineHost());
    // The pane is redrawn from the active text's real state after the toggle, not from an assumed
    // new value.
    connect(m_statusBar, &CZStatusBar::editProtectClicked, this, [this] {
        if (m_app && m_app->toggleEditProtect)
            m_app->toggleEditProtect();
        updateEditProtectPane();
    });
    setAcceptDrops(true);

    buildDockBars();
    // The saved bar state, then the start visibility of the bars.
    QByteArray state;
    // Qt matches a saved state to bars by object name, so the tool bar and dock bars must exist
    // and be named by now. closeEvent() writes this value under the same key.
    if (getProfileBinary(QStringLiteral("ControlBarState2"), QStringLiteral("state"), state))
        restoreState(state);
    // Must follow restoreState(), which would otherwise overrule the start settings for the bars.
    applyBarVisibilityAtStart();

    m_tabBarVisible = globalBoolOrDefault(GB::MDITabs);
    layoutTabBarPlace();

    // Timer 2 (caret blink) and timer 6 (automatic save countdown).
    m_caretTimer = new QTimer(this);
    // Ten ticks of 100 ms make one blink period of a second in onCaretTick().
    m_caretTimer->setInterval(100);
    connect(m_caretTimer, &QTimer::timeout, this, &CMainFrame::onCaretTick);
    m_caretTimer->start();
    m_drainTimer = new QTimer(this);
    // Not started here: startOutputDrain() does that once there is output to fetch.
    m_drainTimer->setInterval(20);
    connect(m_drainTimer, &QTimer::timeout, this, &CMainFrame::drainOutputQueues);
    m_autoSaveTimer = new QTimer(this);
    // One tick a minute, so the countdown in onAutoSaveTick() is in minutes, like the setting.
    m_autoSaveTimer->setInterval(60 * 1000);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &CMainFrame::onAutoSaveTick);
    restartAutoSaveTimer();

    // The clipboard history follows every change of the clipboard's text.
    if (!m_app || m_app->clipboardHistoryOn)
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
            addClipboardTextToHistory(QGuiApplication::clipboard()->text());
        });

    // Building the menu before the key mode is chosen does no harm, since the key texts are
    // written anew when a menu opens.
    rebuildMainMenu();
    selectAccelTableForMode();
    updateModePanes();
    m_created = true;
    return true;
}

void CMainFrame::buildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("ツールバー"), this);
    // The object name lets Qt recognise the bar in the saved state.
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    // Each button has a command id, an icon name of the desktop theme and a label that is drawn
    // when no icon is found; id 0 stands for a separator.
    struct {
        int id;
        const char *theme;
        const char16_t *label;
    } buttons[] = {
        {ID_FILE_NEW, "document-new", u"新"},
        {ID_FILE_OPEN, "document-open", u"開"},
        {ID_FILE_SAVE, "document-save", u"保"},
        {0, nullptr, nullptr},
        {ID_EDIT_CUT, "edit-cut", u"切"},
        {ID_EDIT_COPY, "edit-copy", u"写"},
        {ID_EDIT_PASTE, "edit-paste", u"貼"},
        {0, nullptr, nullptr},
        {ID_EDIT_UNDO, "edit-undo", u"戻"},
        {ID_EDIT_REDO, "edit-redo", u"進"},
        {0, nullptr, nullptr},
        {ID_FIND, "edit-find", u"検"},
        {ID_GREP, "system-search", u"grep"},
        {0, nullptr, nullptr},
        {ID_FILE_PRINT, "document-print", u"印"},
        {ID_APP_ABOUT, "help-about", u"?"},
    };
    // With the fallback theme alone the buttons start with their labels and
    // take what the theme has after the window's first paint.
    const bool themeLater = iconThemeIsFallbackOnly();
    // The actions are held by guarded pointers because they could be gone by the first paint. The
    // names point to string literals, which live as long as the program.
    std::vector<std::pair<QPointer<QAction>, const char *>> later;
    for (const auto &b : buttons) {
        if (!b.id) {
            m_toolBar->addSeparator();
            continue;
        }
        // commandAction() keeps one action per command, so an icon set here shows wherever else
        // that action is used.
        QAction *a = commandAction(b.id);
        const QString label = QString::fromUtf16(b.label);
        a->setIcon(themeLater ? labelIcon(label) : toolIcon(b.theme, label));
        if (themeLater)
            later.emplace_back(a, b.theme);
        m_toolBar->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The list is captured by value, as this method has ended when the call comes. An action whose
    // theme icon is missing keeps its label icon.
    if (!later.empty())
        afterFirstPaint(this, [later] {
            for (const auto &[action, name] : later)
                if (const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name)); action && !themed.isNull())
                    action->setIcon(themed);
        });
}

bool CMainFrame::buildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return true;  // no tray on this desktop: start without the icon
    m_tray = new QSystemTrayIcon(this);
    // A program without a window icon gets the style's file icon, since a tray icon needs some
    // picture.
    m_tray->setIcon(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileIcon)
                                                        : QApplication::windowIcon());
    m_tray->setToolTip(QStringLiteral("Zuno %1").arg(QString::fromUtf16(ZnApp::kVersionStamp)));
    m_trayMenu = new QMenu(this);
    buildTrayMenu(m_trayMenu);
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A single and a double click both run the menu's default command; the context menu is
        // left to Qt.
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
            runCommand(ID_TRAY_NEW_DOCUMENT);
    });
    m_tray->show();
    return true;
}

void CMainFrame::buildTrayMenu(QMenu *menu)
{
    // The tray icon's menu: a new document (the default item, also the
    // double click), the last session's files, the recent files and the
    // favourite folders, and leaving the tray for good.
    const auto item = [this](QMenu *into, int id, const QString &text) {
        auto *a = new QAction(text, into);
        // The id travels with the action, so updateCommandActions() can ask the command chain for
        // its state.
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        into->addAction(a);
        return a;
    };
    const auto listMenu = [this, menu, item](const QString &title, int firstId) {
        QMenu *sub = menu->addMenu(title);
        // The "(なし)" item holds the first id of its range. expandDynamicMenuItems() puts the first
        // path in its place and adds the rest after it, or shows this text disabled for an empty
        // list.
        item(sub, firstId, QStringLiteral("(なし)"));
        connect(sub, &QMenu::aboutToShow, this, [this, sub] {
            // The states come first because the expansion sets the enabled state and text of the
            // list items itself; in the other order the update could overwrite them.
            updateCommandActions(sub->actions());
            expandDynamicMenuItems(sub);
        });
    };
    menu->setDefaultAction(item(menu, ID_TRAY_NEW_DOCUMENT, QStringLiteral("新規文書作成(&N)")));
    item(menu, ID_TRAY_REOPEN_LAST_SESSION, QStringLiteral("前回終了時ファイルを開く(&H)"));
    menu->addSeparator();
    listMenu(QStringLiteral("最近使ったファイル(&F)"), ID_FILE_MRU_FIRST);
    listMenu(QStringLiteral("お気に入りのディレクトリ(&D)"), ID_FAVORITE_DIRECTORY_FIRST);
    menu->addSeparator();
    item(menu, ID_TRAY_EXIT, QStringLiteral("Zuno をトレイから削除(&X)"));
    // Covers the items directly in this menu; updateCommandActions() skips those that open a
    // submenu, which have their own handler above.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateCommandActions(menu->actions()); });
}

void CMainFrame::buildDockBars()
{
    // The output bar and the outline bar are filled by their own parts; until
    // then they hold a plain text pane and an empty tree.
    auto *outputBar = new COutputBar(outputPaneHost(), this);
    outputBar->tagJump = [](COutputEditCtrl *pane, int layoutLine, const std::function<QString(int)> &lineText) {
        tagJumpAtWholeLines(pane, layoutLine, lineText);
    };
    outputBar->copyToNewDocument = [](const QString &text) { copyTextToNewDocument(text); };
    m_outputBar = outputBar;
    m_outputBar->setMinimumSize(200, 60);
    // However the bar is closed, the flag must go with it, or commands would still be meant for a
    // pane that is not shown.
    connect(m_outputBar, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (!shown && m_app)
            m_app->outputPaneFocused = false;
    });
    addDockWidget(Qt::BottomDockWidgetArea, m_outputBar);

    auto *tree = new COutlineBar(this);
    m_outlineBar = tree;
    m_outlineBar->setObjectName(QStringLiteral("outlineBar"));
    tree->applyColorSettings();
    wireOutlineBar(tree, this);
    m_outlineCommands = makeOutlineCommands(tree);
    // The flag is set before the activation, so code that reacts to the change of frame can tell
    // that it came from the outline.
    connect(tree, &COutlineBar::frameChosen, this, [this](QWidget *frame) {
        if (m_app)
            m_app->activatedFromOutlineBar = true;
        activateChildFrame(frame);
        if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
            if (QWidget *pane = child->activePane())
                pane->setFocus(Qt::OtherFocusReason);
    });
    connect(tree, &COutlineBar::frameSelected, this, [this, tree](QWidget *frame) {
        // Read before the activation, which can move the focus into the document. A mere selection
        // in the tree hands the keyboard back to the tree, unlike the choice handled above.
        const bool inTree = tree->treeHasFocus();
        if (m_app)
            m_app->activatedFromOutlineBar = true;
        activateChildFrame(frame);
        if (inTree)
            tree->tree()->setFocus(Qt::OtherFocusReason);
    });
    connect(tree, &COutlineBar::headingLineChosen, this, [this](QWidget *frame, int line, bool focus) {
        // Only a text view can follow a heading; other frames, or a view without lines, are left
        // as they are.
        auto *child = qobject_cast<CChildFrame *>(frame);
        CViewPane *pane = child ? child->activeView() : nullptr;
        const CTextViewHandle view = pane ? pane->textView() : nullptr;
        if (!view || !view.lineMgr())
            return;
        // Without focus the caret of that document moves while the active frame stays as it is.
        if (focus) {
            if (m_app)
                m_app->activatedFromOutlineBar = true;
            activateChildFrame(frame);
        }
        // The outline may be older than the text, so the line is brought into range: 0 becomes 1,
        // and the engine clamps the position to its present text. The caret then needs layout
        // coordinates, hence toLayout().
        const STextPos p = view.engineLines()->clampPosition(STextPos(std::max(1, line), 0));
        view.setCursorPos(view.toLayout(p));
        view.ensureCursorVisible();
        view.syncLinkedCarets();
        view.redraw();
        if (focus)
            view.widget()->setFocus(Qt::OtherFocusReason);
    });
    connect(tree, &COutlineBar::viewFocusRequested, this, [this](QWidget *frame, bool hide) {
        // Without a frame in the signal, the keyboard goes to the pane of whichever child window
        // is active.
        if (hide)
            m_outlineBar->hide();
        if (frame)
            activateChildFrame(frame);
        if (auto *child = qobject_cast<CZMDIChildWnd *>(
                frame ? frame : (m_mdiArea->activeSubWindow() ? m_mdiArea->activeSubWindow()->widget() : nullptr)))
            if (QWidget *pane = child->activePane())
                pane->setFocus(Qt::OtherFocusReason);
    });
    connect(tree, &COutlineBar::statusText, this, [this](const QString &text) { setStatusText(text); });
    // The text views hide their caret while the tree has the keyboard focus.
    connect(tree, &COutlineBar::treeFocusChanged, this, [this](bool in) {
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
            auto *child = qobject_cast<CChildFrame *>(sub->widget());
            CViewPane *pane = child ? child->activeView() : nullptr;
            // Views that already have the right state are skipped, so a focus change repaints no
            // more views than it must.
            if (const CTextViewHandle view = pane ? pane->textView() : nullptr; view && view.outlineHasFocus() != in) {
                view.setOutlineHasFocus(in);
                view.redraw();
            }
        }
    });
    addDockWidget(Qt::LeftDockWidgetArea, m_outlineBar);

    // Initial outline width: 100, a share of the client width, or the saved or last size.
    const int clientW = qMax(width(), 800), clientH = qMax(height(), 600);
    int w = 100, h = 100;
    // Setting 0 takes a percentage: 25 of a width of 1200 gives 300. Setting 1 reads what
    // saveOutlineBarSize() stored, and other values read what closeEvent() stored last.
    switch (globalEnumOrDefault(GE::outlineBarWdAtStart)) {
    case 0:
        w = clientW * globalIntOrDefault(GI::outlineBarWidth) / 100;
        break;
    case 1:
        w = getProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("saveWidth"), -1);
        h = getProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("saveHeight"), -1);
        break;
    default:
        w = getProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("lastWidth"), -1);
        h = getProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("lastHeight"), -1);
        break;
    }
    // A missing value arrives as -1 and becomes 100. The upper limit of nine tenths leaves room
    // for the documents: with a client width of 1000, at most 900.
    w = w < 100 ? 100 : qMin(w, clientW * 9 / 10);
    h = h < 100 ? 100 : qMin(h, clientH * 9 / 10);
    resizeDocks({m_outlineBar}, {w}, Qt::Horizontal);
    resizeDocks({m_outputBar}, {120}, Qt::Vertical);
}

void CMainFrame::applyBarVisibilityAtStart()
{
    // "open" shows the bar, "close" hides it, "restore" keeps the saved state.
    auto apply = [](QDockWidget *bar, int value) {
        if (value == 0)
            bar->show();
        else if (value == 1)
            bar->hide();
    };
    apply(m_outlineBar, globalEnumOrDefault(GE::outlineBarOpen));
    // With this setting off the bar is hidden whatever the restored state says.
    if (globalBoolOrDefault(GB::outputViewOrBar))
        apply(m_outputBar, globalEnumOrDefault(GE::outputBarOpen));
    else
        m_outputBar->hide();
}

// ---------------------------------------------------------------- status bar

void CMainFrame::setStatusText(const QString &text)
{
    // While suppressed, the text is dropped, not kept for later, and the message on show stays.
    if (m_app && m_app->suppressStatusText)
        return;
    if (m_statusBar)
        m_statusBar->setProgramText(text);
    // Remembers which text was active and its serial number at the time of the message;
    // clearStaleStatusText() compares against this pair.
    m_statusTextSerial = activeTextSerial ? activeTextSerial() : std::pair<const void *, quint64>(nullptr, 0);
    // The message counts as fresh until the event loop turns once. The test keeps several messages
    // in one turn from queuing several timers.
    if (!m_statusTextFresh) {
        m_statusTextFresh = true;
        QTimer::singleShot(0, this, [this] { m_statusTextFresh = false; });
    }
}

// Removes a message from an earlier turn of the event loop but spares one set during the present
// one, such as the result of the command now running.
void CMainFrame::clearEarlierStatusText()
{
    if (!m_statusTextFresh && m_statusBar)
        m_statusBar->setProgramText(QString());
}

void CMainFrame::clearStaleStatusText()
{
    if (!m_statusBar || !activeTextSerial || m_statusBar->paneText(ZnPane::Message).isEmpty())
        return;
    const std::pair<const void *, quint64> now = activeTextSerial();
    // Cleared only if the same text has a new serial: stored (A, 7) against (A, 8) clears, while
    // (B, 8) or no active text leaves the message.
    if (now.first && now.first == m_statusTextSerial.first && now.second != m_statusTextSerial.second)
        m_statusBar->setProgramText(QString());
}

void CMainFrame::discardPendingMessageStrings()
{
    // Menu prompts are delivered at once here, never queued: nothing to drop.
}

void CMainFrame::setLineColumnPane(int line, int column)
{
    // Called at every caret move, so an unchanged position costs no new string and no repaint.
    if (m_lineColumnShown == std::pair(line, column))
        return;
    m_lineColumnShown = std::pair(line, column);
    // "%8d, %4d", told at every caret move: written without printf, into
    // a buffer the text is made from at once.
    char16_t out[32];
    // An int takes at most 11 characters with its sign, so both numbers and the two separators
    // need no more than 24 of the 32.
    int length = 0;
    const auto put = [&](int value, int width) {
        char16_t digits[12];
        int n = 0;
        const bool negative = value < 0;
        // Negated as unsigned, because the smallest int has no positive counterpart: -2147483648
        // gives 2147483648 here.
        unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
        // The digits come out lowest first and are copied backwards below. The loop runs at least
        // once, so 0 is written as "0".
        do {
            digits[n++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v);
        if (negative)
            digits[n++] = u'-';
        // Pads on the left up to the width: 42 in a width of 8 gets six spaces. A longer number is
        // written whole.
        for (int i = n; i < width; ++i)
            out[length++] = u' ';
        while (n > 0)
            out[length++] = digits[--n];
    };
    put(line, 8);
    out[length++] = u',';
    out[length++] = u' ';
    put(column, 4);
    m_statusBar->setPaneText(ZnPane::LineColumn, QString(reinterpret_cast<const QChar *>(out), length));
}

void CMainFrame::setBinaryOffsetPane(qint64 offset, int byte)
{
    // Both kinds of position share one pane. Forgetting the last line and column makes the next
    // setLineColumnPane() write again even if its numbers are the same.
    m_lineColumnShown.reset();
    // Offset 255 with byte 65 reads "000000ff:41(65)". The mask keeps a byte passed as a negative
    // int to two hex digits: -1 shows as ff(255).
    m_statusBar->setPaneText(
        ZnPane::LineColumn, QString::asprintf("%08llx:%02x(%d)", (unsigned long long)offset, byte & 0xFF, byte & 0xFF));
}

void CMainFrame::updateModePanes()
{
    if (!m_statusBar || !m_app)
        return;
    QString text;
    // Box selection wins over ruled lines, and both win over the vi mode, so the pane shows the
    // state that most changes what the keys do.
    if (m_app->boxSelectMode) {
        text = QStringLiteral("BOX ");
    } else if (m_app->ruledLineMode) {
        text = QStringLiteral("罫線");
    } else {
        // The visual-mode kind of the vi engine: " vi ", "visu" (v) or "VISU" (V).
        const CViState *vi = viState(m_app->viEngine());
        const int vm = vi ? vi->visualMode : 0;
        const QString visual = vm == 1   ? QStringLiteral("visu")
                               : vm == 2 ? QStringLiteral("VISU")
                                         : QStringLiteral(" vi ");
        switch (m_app->viMode()) {
        case EViMode::Insert:
            text = QStringLiteral("挿入");
            break;
        case EViMode::Overwrite:
            text = QStringLiteral("上書");
            break;
        case EViMode::CommandLine: {
            ICommandLineHost *h = m_app->commandLineHost();
            // Only a line that starts with ':' is shown as ex; a search line keeps the text of the
            // visual mode it was started from.
            text = h && h->commandLineText().startsWith(u':') ? QStringLiteral(" ex ") : visual;
            break;
        }
        case EViMode::Command:
            text = visual;
            break;
        }
    }
    m_statusBar->setPaneText(ZnPane::Mode, text);
    m_statusBar->setPaneText(ZnPane::MacroRec, m_app->macroRecording ? QStringLiteral("REC") : QStringLiteral("   "));
}

void CMainFrame::updateEditProtectPane()
{
    // Without the hook, or with an unprotected text, the pane is emptied.
    const bool protectedText = activeTextProtected && activeTextProtected();
    m_statusBar->setPaneText(ZnPane::EditProtect, protectedText ? QStringLiteral("編禁") : QString());
}

void CMainFrame::placeCommandLineIme()
{
    m_statusBar->placeImeWindow();
}

// ---------------------------------------------------------------- key tables

void CMainFrame::selectAccelTableForMode()
{
    if (!m_app)
        return;
    // The stored index picks the key table for findModeKeyForCommand(), commandForKeyEvent() and
    // runKeyEvent(). After a change of mode this must run, or keys would still be looked up in the
    // former mode's table.
    m_keyModeIndex = keyMapIndexForViMode(m_app->viMode(), m_app->ruledLineMode);
    layCommandLineEditForMode();
}

void CMainFrame::layCommandLineEditForMode()
{
    // The edit lies over pane 0 while the command line is open.
    const bool open = m_app->viMode() == EViMode::CommandLine;
    if (!m_statusBar || open == m_statusBar->editShown())
        return;
    // Asked before showEdit(), since a widget that is hidden loses the focus and the answer would
    // then be false.
    const bool hadFocus = m_statusBar->edit()->hasFocus();
    m_statusBar->showEdit(open);
    // The line ended while its edit had the keys: they go back to the view.
    if (!open && hadFocus)
        if (QWidget *v = getActiveView())
            v->setFocus(Qt::OtherFocusReason);
}

// Answers for the key mode in force now, so the same command can have another key, or none, after
// a change of mode.
const SKeyBinding *CMainFrame::findModeKeyForCommand(int id) const
{
    if (!m_app)
        return nullptr;
    return m_app->keyMaps().findKeyForCommand(m_keyModeIndex, quint16(id));
}

int CMainFrame::commandForKeyEvent(const QKeyEvent *e) const
{
    if (!m_app)
        return 0;
    return ::commandForKeyEvent(m_app->accelTable(m_keyModeIndex), *e);
}

// The two results differ: bound says the key table has the key, the return value says its command
// was also handled. A caller that must decide whether to consume the key needs bound.
bool CMainFrame::runKeyEvent(const QKeyEvent *e, bool *bound)
{
    const SKeyBinding *b = m_app ? bindingForKeyEvent(m_app->accelTable(m_keyModeIndex), *e) : nullptr;
    if (bound)
        *bound = b;
    // The binding's own judge goes along, so the command runs as whoever assigned the key.
    return b && runCommand(b->cmd, true, keyBindingJudge(m_keyModeIndex, b));
}

bool CMainFrame::onTabBarWheel(const QPoint &globalPos, int delta, Qt::KeyboardModifiers modifiers)
{
    // The position is checked against the tab bar, so false hands the wheel back for scrolling
    // elsewhere.
    if (!m_mdiTabs || !m_mdiTabs->isVisible() || !m_mdiTabs->rect().contains(m_mdiTabs->mapFromGlobal(globalPos)))
        return false;
    // With Ctrl the row of tabs scrolls four steps and the active tab stays; without it the wheel
    // moves to the next tab (downward) or the previous one.
    if (modifiers & Qt::ControlModifier) {
        for (int i = 0; i < 4; ++i)
            m_mdiTabs->scroll(delta <= 0 ? CScrollPos::SB_LINEDOWN : CScrollPos::SB_LINEUP, 0);
    } else if (delta < 0) {
        m_mdiTabs->activateNextTab();
    } else {
        m_mdiTabs->activatePreviousTab();
    }
    return true;
}

// Sees a key before its widget does; true means it was consumed. The order of the tests is the
// rule: a pending control code first, then the Ctrl shortcuts of the command line, then keys
// without a view, then the views that handle their own keys, and the mode's key table last.
bool CMainFrame::preTranslateKeyPress(QObject *receiver, QKeyEvent *e)
{
    auto *w = qobject_cast<QWidget *>(receiver);
    // Dialogs and popups are windows of their own and keep their keys.
    if (!w || w->window() != this)
        return false;
    // The output bar's pane runs its own pre-translation and the key table.
    if (m_outputBar && (w == m_outputBar || m_outputBar->isAncestorOf(w)))
        return false;
    const SVirtualKeyStroke s = translateKeyEvent(*e);
    const QString text = e->text();
    // Only a single printable character counts as typed. Ctrl+A, whose text is 0x01, gives 0 here,
    // and so does Delete's 0x7F.
    const char16_t typed =
        text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f ? text[0].unicode() : 0;
    if (!s.vk && !typed)
        return false;
    ICommandLineHost *host = m_app ? m_app->commandLineHost() : nullptr;
    const bool ctrl = s.modifiers & FCONTROL;

    // The control-code command waits for its character.
    if (host && host->awaitsControlCode()) {
        int code = -1;
        // A control character is its letter's code less 0x40: Ctrl+M is 0x4D - 0x40 = 0x0D. Escape
        // and Enter stand for themselves, and -1 means the key gives no code.
        if (ctrl && s.vk >= 0x40 && s.vk <= 0x5F)
            code = s.vk - 0x40;
        else if (ctrl && (s.vk == VK_OEM3 || s.vk == VK_SPACE))
            code = 0;
        else if (s.vk == VK_ESCAPE || s.vk == VK_RETURN)
            code = s.vk;
        if (code >= 0) {
            host->processKey(char16_t(code), 1);
            return true;
        }
        return false;  // normal handling, without the key table
    }
    if (ctrl) {
        if (s.vk == VK_RETURN && host && host->mode() == EViMode::CommandLine) {
            // Ctrl+Enter is sent as a line feed, which sets it apart from plain Enter's carriage
            // return.
            host->processKey(u'\n', 1);
            return true;
        }
        if (s.vk == VK_OEM1 && host && host->mode() != EViMode::CommandLine) {
            // Ctrl+':' opens the ex command line from any mode.
            host->openExCommandLine();
            // The mode changed outside the command dispatch, so the panes are refreshed by hand.
            updateModePanes();
            return true;
        }
    } else if (!getActiveView() && !(s.vk >= 0x5B && s.vk <= 0xA5)) {
        // With no view the keys become characters for the key interpreter
        // and never reach the key table.
        if (host) {
            // Typed text goes first, then the four control keys with their codes. A key that gives
            // neither, such as an arrow, sends nothing but is consumed all the same.
            if (typed || s.vk == VK_RETURN || s.vk == VK_ESCAPE || s.vk == VK_BACK || s.vk == VK_TAB) {
                const char16_t ch = typed ? typed
                                          : (s.vk == VK_RETURN   ? u'\r'
                                             : s.vk == VK_ESCAPE ? u'\x1b'
                                             : s.vk == VK_BACK   ? u'\b'
                                                                 : u'\t');
                host->processKey(ch, 1);
            }
            return true;
        }
        return false;
    }
    // The command line's edit, focused when the window came back while the
    // line was open, hands Enter, Esc, Backspace and Tab to the line itself.
    if (qobject_cast<CSBEdit *>(w) && host && host->mode() == EViMode::CommandLine
        && (s.vk == VK_RETURN || s.vk == VK_ESCAPE || s.vk == VK_BACK || s.vk == VK_TAB))
        return false;
    // A text view runs the mode's key table itself and keeps the keys its
    // table leaves alone as characters.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (CTextViewHandle::of(p))
            return false;
    // A directory pane routes its keys before the key table and hands back
    // the ones it leaves.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<CDirView *>(p))
            return false;
    // So do the HTML view and the start page (the command line's keys first).
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<CZHtmlView *>(p) || qobject_cast<StartPageView *>(p))
            return false;
    // The outline bar answers its own keys outside the command line (with
    // Ctrl: L, F and B).
    if ((!ctrl || s.vk == 'L' || s.vk == 'F' || s.vk == 'B') && !(host && host->mode() == EViMode::CommandLine))
        for (QWidget *p = w; p; p = p->parentWidget())
            if (qobject_cast<COutlineBar *>(p))
                return false;
    // The binary view takes Ctrl+L (its command list) and Ctrl+G (jump)
    // before the key table, outside the command line.
    if (ctrl && (s.vk == 'L' || s.vk == 'G') && !(host && host->mode() == EViMode::CommandLine))
        for (QWidget *p = w; p; p = p->parentWidget())
            if (qobject_cast<CBinView *>(p))
                return false;
    // What nobody claimed above goes to the key table. The result is bound and not the command's
    // own, so a bound key whose command is not handled does not reach the widget as a character.
    bool bound = false;
    runKeyEvent(e, &bound);
    return bound;
}

// ---------------------------------------------------------------- bars and placement

void CMainFrame::setFrameTitle(const QString &documentTitle, int windowNumber)
{
    // Title and number are kept so that refreshFrameTitle() can build the caption again after a
    // change of settings without being told the document.
    m_captionTitle = documentTitle;
    m_captionWindow = windowNumber;
    refreshFrameTitle();
}

void CMainFrame::refreshFrameTitle()
{
    m_caption = composedCaption();
    setWindowTitle(m_caption);
}

QString CMainFrame::composedCaption() const
{
    QString caption = buildFrameCaption(m_captionTitle,
                                        m_captionWindow,
                                        globalBoolOrDefault(GB::captionFNameFirst),
                                        globalBoolOrDefault(GB::captionDate),
                                        QDate::currentDate());
    // A maximised child window's text follows in brackets, as the desktop's
    // MDI frames show it.
    const QMdiSubWindow *sub = m_mdiArea ? m_mdiArea->activeSubWindow() : nullptr;
    // With the caption "Zuno" and a maximised child titled "a.txt" this gives "Zuno - [a.txt]". A
    // child without a title adds nothing.
    if (sub && sub->isMaximized() && sub->widget() && !sub->widget()->windowTitle().isEmpty())
        caption += QStringLiteral(" - [") + sub->widget()->windowTitle() + u']';
    return caption;
}

void CMainFrame::activateChildFrame(QWidget *childFrame)
{
    // Accepts the MDI window itself or any widget inside it, by climbing the parents; a widget
    // outside the MDI area changes nothing.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(childFrame);
    for (QWidget *w = childFrame; w && !sub; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow *>(w);
    if (!sub)
        return;
    // Scroll positions survive the size changes of the switch.
    const CScrollPos::ChildFrameActivation activating;
    // Switch without painting the client area in between, then redraw.
    const bool other = m_mdiArea->activeSubWindow() && m_mdiArea->activeSubWindow() != sub;
    // Activating the window that is already active needs no pause in painting. Whoever adds a
    // return between the two tests must turn updates back on, or the client area stays frozen.
    if (other)
        m_mdiArea->setUpdatesEnabled(false);
    m_mdiArea->setActiveSubWindow(sub);
    if (other)
        m_mdiArea->setUpdatesEnabled(true);
    sub->update();
    update();
}

// Gives the widget inside the active MDI window, usually a child frame, and not the text pane
// within it. Null when no window is active.
QWidget *CMainFrame::getActiveView() const
{
    if (!m_mdiArea)
        return nullptr;
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

void CMainFrame::layoutTabBarPlace()
{
    if (!m_tabBarPlace)
        return;
    // The cast relies on create() having given the central widget this kind of layout.
    auto *layout = static_cast<QVBoxLayout *>(centralWidget()->layout());
    layout->removeWidget(m_tabBarPlace);
    // Once the strip is taken out, the MDI area is alone in the layout, so index 0 puts the tabs
    // above it and 1 below.
    layout->insertWidget(globalEnumOrDefault(GE::MDITabsPos2) == 1 ? 1 : 0, m_tabBarPlace);
    m_tabBarPlace->setVisible(m_tabBarVisible);
}

void CMainFrame::setTabBarVisible(bool visible)
{
    m_tabBarVisible = visible;
    layoutTabBarPlace();
}

// setTabBarVisible() alone lasts for this run; this one also writes the setting, so the next start
// shows the same.
void CMainFrame::setTabBarVisibleAndStore(bool visible)
{
    setTabBarVisible(visible);
    if (CGlobalSettings *gs = globalSettingsInstance()) {
        gs->bools[GB::MDITabs] = visible;
        gs->saveToRegistry();
    }
}

// The argument matters only when the window comes out of the tray. If it was already out, the call
// comes from a request for a new document and one is created without looking at the argument.
void CMainFrame::restoreFromTray(bool createDocument)
{
    if (m_inTray) {
        // The document is made before show(), so the window appears with it in place.
        if (createDocument && createEmptyDocument)
            createEmptyDocument();
        show();
        if (m_outlineWasVisible)
            m_outlineBar->show();
        if (m_outputWasVisible)
            m_outputBar->show();
        m_inTray = false;
    } else {
        if (isMinimized())
            showNormal();
        if (createEmptyDocument)
            createEmptyDocument();
    }
    raise();
    activateWindow();
}

void CMainFrame::bringForward()
{
    // restoreFromTray() is used only while in the tray, as outside it that method would also
    // create a document.
    if (m_inTray) {
        restoreFromTray(false);
        return;
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Collects the settings, the saved and last placements and the screen's size, lets
// computeStartPlacement() decide, and applies the result.
void CMainFrame::showWithStartPlacement()
{
    SStartPlacementInput in;
    in.posMode = globalEnumOrDefault(GE::startWinPos);
    in.widthMode = globalEnumOrDefault(GE::startWinWidth);
    in.heightMode = globalEnumOrDefault(GE::startWinHeight);
    QSettings &reg = CProfileStore::instance().registry();
    in.saved = readWindowPlacement(reg, QStringLiteral("SavedWindowPosSize"));
    in.last = readWindowPlacement(reg, QStringLiteral("LastWindowPosSize"));
    in.defaultPosForced = m_app && m_app->defaultPosForced;
    const QScreen *screen = QGuiApplication::primaryScreen();
    in.maximal = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The system's default: most of the screen, a little in from its corner.
    in.current =
        QRect(in.maximal.topLeft() + QPoint(40, 30), QSize(in.maximal.width() * 4 / 5, in.maximal.height() * 5 / 6));
    // With a free screen area of 1920x1080 at the origin, the default passed in is 1536x900 at
    // (40, 30).
    const SStartPlacement p = computeStartPlacement(in);
    // Started just before the window is shown: resizeEvent() stays silent for two seconds from
    // here.
    m_placedAt.start();
    // Must come before the window is shown, since Qt hides a visible window when its flags change.
    if (globalBoolOrDefault(GB::wndTopMoset))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (p.maximized && !p.applyRect) {
        showMaximized();
        return;
    }
    // Set even if the window is then maximised, so that leaving the maximised state returns it to
    // this rectangle.
    setGeometry(p.applyRect ? p.rect : in.current);
    if (p.maximized)
        showMaximized();
    else
        show();
}

void CMainFrame::saveWindowPlacement(const QString &name)
{
    SWindowPlacement wp;
    wp.showCmd = isMaximized() ? SW_MAXIMIZED_CMD : SW_NORMAL_CMD;
    // For a maximised window this is the size it returns to, not the size of the screen. The plain
    // geometry stands in while Qt has no valid one.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    wp.setNormalRect(r);
    writeWindowPlacement(CProfileStore::instance().registry(), name, wp);
}

// Stores the size for the start setting that reads the "save" values; closeEvent() writes the
// "last" values, so the two never overwrite each other.
void CMainFrame::saveOutlineBarSize()
{
    writeProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("saveWidth"), m_outlineBar->width());
    writeProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("saveHeight"), m_outlineBar->height());
}

void CMainFrame::broadcastReloadRecentFiles()
{
    // Every other instance of the user re-reads its recent files.
    for (const QString &server : otherProcessServers(QCoreApplication::applicationPid()))
        postHandover(server, EHandoverKind::ReloadRecentFiles, QByteArray());
}

void CMainFrame::addClipboardTextToHistory(const QString &text)
{
    if (text.isEmpty())
        return;
    // Newest first, without duplicates and with at most 16 texts: with b, a in the list, copying a
    // again gives a, b. Empty text, as from a copied picture, is not recorded.
    m_clipboardHistory.removeAll(text);
    m_clipboardHistory.prepend(text);
    while (m_clipboardHistory.size() > 16)
        m_clipboardHistory.removeLast();
}

// ---------------------------------------------------------------- commands

bool CMainFrame::runCommand(int id, bool fromKey, const EffectJudgeRef &provenance)
{
    // A key's command runs as whoever assigned its key.
    std::optional<CReplayScope> asAssigned;
    // The scope lives in the optional until this method returns, so it covers the dispatch below.
    // Without fromKey the provenance argument is not used.
    if (fromKey)
        asAssigned.emplace(keyAssignmentStore(), provenance);
    ICommandLineHost *host = m_app ? m_app->commandLineHost() : nullptr;
    if (m_app) {
        ++m_app->executedCommands;
        // Line feed, Escape and the Backspaces of the command line and of a text
        // view are left out of the command history.
        bool record = true;
        // The same keys are filtered twice, as the command line and the text view each have their
        // own Backspace case. The count above includes the commands left out here.
        if (host && host->mode() == EViMode::CommandLine)
            record = id != ID_NEWLINE && id != ID_ESCAPE && id != ID_EX_BACKSPACE && id != ID_BACKSPACE;
        QWidget *active = getActiveView();
        if (record && ((active && active->inherits("CZnView")) || activeTextViewOf(active)))
            record = id != ID_NEWLINE && id != ID_ESCAPE && id != ID_BACKSPACE;
        // The id is added to a base that marks commands in the history: id 100 is stored as
        // 0x20000064.
        if (record)
            m_app->recordHistory(0x20000000u + quint32(id));
    }
    const bool handled = m_dispatcher.dispatch(id);
    // The mode is asked after the dispatch because the command itself may have opened or closed
    // the command line.
    if (!host || host->mode() != EViMode::CommandLine)
        return handled;
    // While an incremental search line is open only its own commands refresh it.
    const QString line = host->commandLineText();
    // Other commands leave an open search line as it is. The editing commands count only if they
    // came from a key, the paste commands however they were started.
    if (line.startsWith(u'/') || line.startsWith(u'?')) {
        const bool pasteCmd =
            id == ID_PASTE_REGEX_ESCAPED || (id >= ID_PASTE_REGEX_PREFIX_MATCH && id <= ID_PASTE_REGEX_SUFFIX_NO_MATCH);
        const bool keyCmd = fromKey
                            && (id == ID_COMPLETE_BACKWARD || id == ID_INSERT_CONTROL_CODE || id == ID_BACKSPACE
                                || (id >= ID_EX_CURSOR_LEFT && id <= ID_EX_PASTE) || id == ID_INCREMENTAL_SEARCH);
        if (!pasteCmd && !keyCmd)
            return handled;
    }
    // Posted rather than called, so the line is drawn again after the current command has unwound
    // completely.
    if (host->holdsMessage())
        postMessage({EFrameMsg::RefreshCommandLine});
    return handled;
}

// Creates the action at the first request and returns the same one from then on; the frame owns
// it. A label given later is taken only if the action still has no text.
QAction *CMainFrame::commandAction(int id, const QString &label)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end()) {
        if (!label.isEmpty() && it->second->text().isEmpty())
            it->second->setText(label);
        return it->second;
    }
    const QString name = commandNameFromId(quint32(id));
    auto *a = new QAction(label.isEmpty() ? applyMenuMnemonic(name, 0) : label, this);
    a->setData(id);
    // A command without a name shows its number, so the tip is never blank.
    a->setToolTip(name.isEmpty() ? QString::number(id) : name);
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions[id] = a;
    return a;
}

void CMainFrame::updateCommandActions(const QList<QAction *> &actions)
{
    for (QAction *a : actions) {
        const int id = commandIdOf(a);
        // Separators and items without a command have id 0, and an item that opens a submenu has
        // no state of its own.
        if (!id || a->menu())
            continue;
        const SCmdUIState s = m_dispatcher.update(id);
        a->setEnabled(s.enabled);
        // An item that was once checkable stays so. Only a check value of 1 sets the mark; another
        // nonzero value makes the item checkable but leaves it unmarked.
        a->setCheckable(s.check != 0 || a->isCheckable());
        if (a->isCheckable())
            a->setChecked(s.check == 1);
        if (s.textSet)
            a->setText(s.text);
    }
}

void CMainFrame::applyMenuKeyTexts(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        const int id = commandIdOf(a);
        if (!id || a->isSeparator() || a->menu())
            continue;
        QString text = a->text();
        // Qt shows what follows the tab as the shortcut column. The old part is cut off first, so
        // opening a menu again does not pile up key texts and a key of the former mode disappears.
        const int tab = text.indexOf(u'\t');
        if (tab >= 0)
            text.truncate(tab);
        QString key;
        if (const SKeyBinding *b = findModeKeyForCommand(id))
            key = keyBindingText(*b);
        a->setText(text + u'\t' + key);
    }
}

// Replaces one placeholder per id range by the current list of paths. It runs each time a menu
// opens, so it first removes what the last run added and then builds the list afresh.
void CMainFrame::expandDynamicMenuItems(QMenu *menu)
{
    if (!menu || !m_app || !m_app->dynamicMenuPath)
        return;
    for (const SCommandIdRange &r : kDynamicMenuIdRanges) {
        // Both ends belong to the range: 100 to 115 holds 16 items.
        const int size = r.last - r.first + 1;
        QAction *placeholder = nullptr;
        QList<QAction *> old;
        for (QAction *a : menu->actions()) {
            const int id = commandIdOf(a);
            if (a->menu() || id < r.first || id > r.last)
                continue;
            // After the first run the placeholder is known by its property; before that it is the
            // item with the range's first id. Other items of the range are left from the last run
            // and are removed.
            if (!placeholder && a->property("zunoPlaceholder").isValid())
                placeholder = a;
            else if (!placeholder && id == r.first)
                placeholder = a;
            else
                old << a;
        }
        if (!placeholder)
            continue;
        // Kept once, at the first run, because the text is overwritten by a path below and is
        // needed again when the list is empty.
        if (!placeholder->property("zunoPlaceholder").isValid())
            placeholder->setProperty("zunoPlaceholder", placeholder->text());
        for (QAction *a : old) {
            menu->removeAction(a);
            // Deleted later and not at once, because this runs inside a signal of the menu that
            // holds the action.
            a->deleteLater();
        }
        QStringList paths;
        for (int i = 0; i < size; ++i) {
            const QString p = m_app->dynamicMenuPath(r.first + i);
            // The first empty path ends the list, so the paths must be stored without gaps.
            if (p.isEmpty())
                break;
            paths << p;
        }
        // The placeholder always runs the first id, and the item for entry i gets first + i, so a
        // command finds its path by the same index that named it.
        placeholder->setData(r.first);
        if (paths.isEmpty()) {
            // An empty list shows the original text, such as "(なし)", greyed out.
            placeholder->setText(placeholder->property("zunoPlaceholder").toString());
            placeholder->setEnabled(false);
            continue;
        }
        // The folder lists show whole paths; the file lists show names in
        // the current folder by their name alone.
        const bool folders = r.first == ID_DIRECTORY_MRU_FIRST || r.first == ID_DIRECTORY_MRU_OPEN_FIRST
                             || r.first == ID_FAVORITE_DIRECTORY_FIRST || r.first == ID_FAVORITE_DIRECTORY_OPEN_FIRST;
        const QStringList texts = CZRecentFileList::menuTexts(
            paths, folders ? QString() : QDir::currentPath(), globalIntOrDefault(GI::fnameAbbrevLength));
        placeholder->setText(texts.value(0));
        placeholder->setEnabled(true);
        // All new items go in front of the same following action, which keeps them in list order.
        // When the placeholder is last in the menu this stays null, and Qt then appends.
        QAction *before = nullptr;
        const QList<QAction *> all = menu->actions();
        const qsizetype at = all.indexOf(placeholder);
        if (at >= 0 && at + 1 < all.size())
            before = all[at + 1];
        for (qsizetype i = 1; i < texts.size(); ++i) {
            auto *a = new QAction(texts[i], menu);
            const int id = r.first + int(i);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
            menu->insertAction(before, a);
        }
    }
}

void CMainFrame::showDynamicMenuPath(int id)
{
    // Ids outside the dynamic ranges have no path, and the status text then stays as it is.
    if (!isDynamicMenuId(id) || !m_app || !m_app->dynamicMenuPath)
        return;
    const QString path = m_app->dynamicMenuPath(id);
    if (!path.isEmpty())
        setStatusText(path);
}

// Fills a menu bar or a popup menu from the user's menu definition. The dispatch function is
// handed on and decides what picking an item does: the main menu runs the command at once,
// trackUserPopup() only notes it.
template <class Target>
bool CMainFrame::appendUserPopup(int popupIndex, Target *target, const std::function<void(quint16)> &dispatch)
{
    // Used only without an application. It is declared out here because menu may refer to it until
    // the method ends.
    CUserMenu stored;
    if (!m_app)
        stored.loadOrDefault();
    const CUserMenu &menu = m_app ? m_app->userMenu() : stored;
    SMenuBuildHooks hooks;
    hooks.keyTextForCommand = [this](quint16 cmd) {
        const SKeyBinding *b = findModeKeyForCommand(cmd);
        return b ? keyBindingText(*b) : QString();
    };
    hooks.dispatch = dispatch;
    return appendPopupItems(menu, popupIndex, target, false, hooks);
}

void CMainFrame::releaseMenuBar()
{
    // Cleared before the rebuild, which would otherwise just note the wish again. However many
    // rebuilds were asked for while the bar was held, one follows.
    m_menuBarHeld = false;
    if (std::exchange(m_menuBarWanted, false))
        rebuildMainMenu();
}

void CMainFrame::rebuildMainMenu()
{
    // While the bar is held its menus must not be deleted, so the request is remembered for
    // releaseMenuBar().
    if (m_menuBarHeld) {
        m_menuBarWanted = true;
        return;
    }
    QMenuBar *bar = menuBar();
    // The bar is built from nothing, so the connections below are made once for each new menu and
    // go away with it.
    bar->clear();
    if (!appendUserPopup(m_menuPopup, bar, [this](quint16 cmd) { runCommand(cmd); }))
        return;
    // Menu texts and states follow the key mode and the routing chain when a popup opens.
    const QList<QMenu *> menus = bar->findChildren<QMenu *>();
    for (QMenu *m : menus) {
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            // The expansion comes last, since it sets the text and the enabled state of the path
            // items and neither of the other steps may overwrite them.
            applyMenuKeyTexts(m);
            updateCommandActions(m->actions());
            expandDynamicMenuItems(m);
        });
        // Moving over a recent file shows its full path, as the item itself may hold a shortened
        // one.
        connect(m, &QMenu::hovered, this, [this](QAction *a) { showDynamicMenuPath(commandIdOf(a)); });
        connect(m, &QMenu::aboutToHide, this, [this] {
            // Takes away the last item's prompt, which would otherwise stay after the menu has
            // closed.
            if (m_statusBar)
                m_statusBar->setFrameworkText(QString::fromUtf16(kIdlePrompt));
        });
    }
}

// Returns false only if the popup could not be built; closing it without a choice still gives
// true.
bool CMainFrame::trackUserPopup(int popupIndex, const QPoint &globalPos)
{
    QMenu popup(this);
    int chosen = 0;
    EffectJudgeRef chosenJudge;
    if (!appendUserPopup(popupIndex, &popup, [&chosen, &chosenJudge](quint16 cmd) {
            // Only notes the command and the judge in force at the moment of the pick, because
            // that judge no longer applies once the menu has returned.
            chosen = cmd;
            chosenJudge = heldEffectJudge();
        }))
        return false;
    // The popup's own items are updated before it opens, its submenus when they open.
    updateCommandActions(popup.actions());
    for (QMenu *sub : popup.findChildren<QMenu *>())
        connect(sub, &QMenu::aboutToShow, this, [this, sub] { updateCommandActions(sub->actions()); });
    popup.exec(globalPos);
    // The command runs once the menu is gone, with the focus back where it was.
    if (chosen) {
        // As whoever placed the item (the judge its pick ran under).
        const CEffectJudgeScope asPlaced(chosenJudge);
        runCommand(chosen);
    }
    return true;
}

void CMainFrame::showMenuPopup(int popupIndex)
{
    // The same popup is not built again, which would delete menus for no change.
    if (popupIndex == m_menuPopup)
        return;
    m_menuPopup = popupIndex;
    rebuildMainMenu();
}

// ---------------------------------------------------------------- events

bool CMainFrame::event(QEvent *e)
{
    if (e->type() == QEvent::WindowTitleChange && !m_caption.isEmpty() && m_captionDepth < 4) {
        // The MDI area writes a maximised child's title into the caption in
        // its own way (and not at every change): the caption is the frame's,
        // built by its settings.
        m_caption = composedCaption();
        // Setting the title raises this event again. The nested call finds the titles equal and
        // stops there, and the depth limit ends the chain should they keep differing.
        if (windowTitle() != m_caption) {
            ++m_captionDepth;
            setWindowTitle(m_caption);
            --m_captionDepth;
            // The nested event has already told Qt the right title, so the outer one is not passed
            // on.
            return true;
        }
    }
    if (e->type() == QEvent::WindowActivate) {
        // Without a focused pane the active document's text view takes the keys.
        QWidget *f = QApplication::focusWidget();
        // The focus moves only if no real pane has it: it is nowhere, on the frame, on the MDI
        // area or on a bare child window. A focused pane or bar keeps the keyboard when the window
        // comes back.
        QWidget *view = getActiveView();
        if (view
            && (!f || f == this || f == m_mdiArea || qobject_cast<QMdiSubWindow *>(f)
                || (m_mdiArea && f->parentWidget() == m_mdiArea->viewport())))
            view->setFocus();
    }
    if (e->type() == QEvent::StatusTip) {
        // Menu prompts are framework texts; a command line in pane 0 stays.
        ICommandLineHost *host = m_app ? m_app->commandLineHost() : nullptr;
        if (!(host && host->mode() == EViMode::CommandLine && !host->commandLineText().isEmpty()) && m_statusBar)
            m_statusBar->setFrameworkText(static_cast<QStatusTipEvent *>(e)->tip());
        // Consumed here, because the base class would write the tip into the status bar in its own
        // way.
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    // The size is told while the user resizes the window, not for the
    // start's placement, which would stay in the status bar until the next
    // message.
    const bool placing = !e->oldSize().isValid() || (m_placedAt.isValid() && m_placedAt.elapsed() < 2000);
    // Tells the size as "1024x768". The first resize has no valid old size, and later ones count
    // as placement for two seconds after showWithStartPlacement() started the clock.
    if (m_created && m_statusBar && !placing)
        m_statusBar->setFrameworkText(QStringLiteral("%1x%2").arg(width()).arg(height()));
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *e)
{
    // Tabs are tested before files and always taken as a move; a drag that carries neither is not
    // accepted.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kMimeMdiTab))) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else if (e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent *e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(kMimeMdiTab))) {
        if (dropTab(e->mimeData())) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        }
        // A tab that could not be taken is not tried as a file drop.
        return;
    }
    if (dropFiles(e->mimeData()))
        e->acceptProposedAction();
}

bool CMainFrame::dropTab(const QMimeData *data)
{
    STabDragData d;
    if (!m_mdiTabs || !data || !decodeTabDrag(data->data(QString::fromLatin1(kMimeMdiTab)), d))
        return false;
    // A tab of this instance dropped outside the bar goes to a new instance;
    // one of another instance opens here.
    if (d.processId == QCoreApplication::applicationPid()) {
        // Only a flag for the tab bar: the drag began there, and the bar still holds the tab while
        // this runs.
        m_mdiTabs->droppedOutside = true;
        return true;
    }
    return m_mdiTabs->receiveForeignTab(data);
}

// Returns true if at least one local file was dropped, even if none could be opened. textView is
// the view dropped on, and only the right-button menu needs it.
bool CMainFrame::dropFiles(const QMimeData *data, QWidget *textView)
{
    // Each dropped file is opened; the last one opened becomes the current file.
    if (!data || !data->hasUrls())
        return false;
    QObject *lastFrame = nullptr;
    // Filled before anything is opened, so it is ready for the drop menu, which runs later.
    lastDroppedFiles.clear();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            lastDroppedFiles << url.toLocalFile();
    // Read and reset in one step, so a right-button drop cannot affect the next one.
    const bool rightButton = std::exchange(fileDropRightButton, false);
    if (rightButton && textView && !lastDroppedFiles.isEmpty()) {
        raise();
        activateWindow();
        textView->setFocus();
        // The menu runs once the drag has finished.
        QTimer::singleShot(0, this, [this, at = QCursor::pos()] { showFileDropMenu(this, at); });
        return true;
    }
    for (const QUrl &url : data->urls()) {
        // Addresses that are not local files are passed over without an error.
        if (!url.isLocalFile() || !m_app)
            continue;
        const QString path = url.toLocalFile();
        if (QObject *doc = m_app->documentLayer().openDocumentFile(path)) {
            m_app->updateAlternateFile(QFileInfo(path).fileName(), path, doc);
            lastFrame = doc;
        }
    }
    // One activation at the end instead of one per file, so the frames do not flash by. If nothing
    // opened, the active frame stays.
    if (auto *w = qobject_cast<QWidget *>(lastFrame))
        activateChildFrame(w);
    return !lastDroppedFiles.isEmpty();
}

void CMainFrame::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_app && m_app->viMode() == EViMode::CommandLine
        && m_statusBar) {
        // A window that regains activation with an open command line gives the keyboard back to
        // that line; otherwise typing would go to whatever Qt focuses.
        m_statusBar->showEdit(true);
        m_statusBar->focusEdit();
    }
}

// Runs in a fixed order: first the reasons to refuse, then the saving of window state and
// settings, then the choice between tray and exit. Whatever the choice, the state is already
// stored.
void CMainFrame::closeEvent(QCloseEvent *e)
{
    // The exit was decided in an earlier close, so a further close event must not save again or
    // ask again.
    if (m_closing) {
        e->accept();
        return;
    }
    // not while a grep runs: its progress dialog gets the focus instead
    if (m_app && m_app->focusGrepProgress()) {
        e->ignore();
        return;
    }
    if (m_app && m_app->printPreviewShown) {
        // Closing the main window closes the preview and stops there.
        if (CZPreviewView::currentPreview)
            CZPreviewView::currentPreview->close();
        e->ignore();
        return;
    }
    if (m_app)
        m_app->recordHistory(0xF0000000u);
    // Saved before closeToTrayOrExit(), which hides both bars; taken later, the state would record
    // them as hidden.
    writeProfileBinary(QStringLiteral("ControlBarState2"), QStringLiteral("state"), saveState());
    saveWindowPlacement(QStringLiteral("LastWindowPosSize"));
    writeProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("lastWidth"), m_outlineBar->width());
    writeProfileInt(QStringLiteral("OutlineBar"), QStringLiteral("lastHeight"), m_outlineBar->height());
    if (CGlobalSettings *gs = globalSettingsInstance())
        gs->saveToRegistry();
    if (m_app)
        m_app->closingFlag = true;
    // The open-document list and the recent files' caret lines were saved
    // before the documents closed.
    if (m_app)
        m_app->saveWordEditHistory();
    const bool exit = closeToTrayOrExit();
    if (m_app)
        m_app->closingFlag = false;
    if (exit) {
        // Generation backups still being written after their saves end
        // first, while the window shows it (Escape drops them).
        waitForGenerationBackups(true);
        m_closing = true;
        e->accept();
        // Queued, so this event and the close it belongs to are finished before the event loop
        // ends.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    } else {
        e->ignore();
    }
}

// Returns true for a real exit. Otherwise it puts the window into the tray state and the caller
// must ignore the close event.
bool CMainFrame::closeToTrayOrExit()
{
    // Without a tray icon a hidden window could not be brought back by the user, so closing then
    // means leaving.
    if (!m_tray || (m_app && m_app->trayClose))
        return true;
    // Tray mode without an exit request: hide and keep running.
    hide();
    m_outlineWasVisible = m_outlineBar->isVisible();
    m_outputWasVisible = m_outputBar->isVisible();
    m_outlineBar->hide();
    m_outputBar->hide();
    // A half-typed command line must not be waiting when the window comes back.
    if (m_app && m_app->commandLineHost())
        m_app->commandLineHost()->reset();
    // In the tray the program goes back to its home folder instead of staying in the one used
    // last.
    if (m_app && !m_app->homeDir.isEmpty())
        QDir::setCurrent(m_app->homeDir);
    if (auto *bar = qobject_cast<COutputBar *>(m_outputBar)) {
        bar->pane()->dropEngine();
        bar->pane()->resetText();
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(m_outlineBar->widget()))
        tree->clear();
    // Read by restoreFromTray() and bringForward() to tell a window in the tray from one that is
    // just minimised.
    m_inTray = true;
    return false;
}

// ---------------------------------------------------------------- timers

void CMainFrame::startOutputDrain()
{
    // Calling this while the timer runs only restarts its 20 ms interval.
    m_drainTimer->start();
}

void CMainFrame::restartAutoSaveTimer()
{
    const int minutes = globalIntOrDefault(GI::autoSaveInterval);
    m_autoSaveCountdown = minutes;
    // A setting below 1 turns automatic saving off. The countdown starts over at each call, so
    // time already passed does not count.
    if (minutes >= 1)
        m_autoSaveTimer->start();
    else
        m_autoSaveTimer->stop();
}

void CMainFrame::onCaretTick()
{
    // The timer runs every 100 ms whatever has the focus, so it also serves the tabs' hover check.
    if (m_mdiTabs)
        m_mdiTabs->checkHover();
    if (const CTextViewHandle text = CTextViewHandle::of(QApplication::focusWidget());
        text && text.widget()->window() == this) {
        // Counts 0 to 9: the caret shows for ticks 0 to 4 and is off for 5 to 9, half a second
        // each. The window test above leaves text views in other windows alone.
        if (++m_blinkCounter >= 10)
            m_blinkCounter = 0;
        text.onBlinkTimer(m_blinkCounter < 5);
        return;
    }
    QWidget *view = getActiveView();
    // Views that are not text views blink only while they have the focus themselves and only if
    // they take caret ticks.
    if (!view || !view->hasFocus())
        return;
    if (++m_blinkCounter >= 10)
        m_blinkCounter = 0;
    if (auto *t = dynamic_cast<ICaretTickTarget *>(view))
        t->onCaretTimer(m_blinkCounter < 5);
}

// Fetches on the user-interface thread what was put into the queues. Each queue is emptied in one
// step, so text added while this runs waits for the next tick.
void CMainFrame::drainOutputQueues()
{
    if (!m_app)
        return;
    QString text = toolOutputQueue.takeAll();
    if (!text.isEmpty())
        m_app->appendOutput(text, false, false);
    // The grep worker's blocks go to the view as they are (each ends a line),
    // then what other sources queued for the grep view.
    grepResults.takeEachBlock([this](const QString &block) { m_app->appendOutput(block, false, true); });
    text = grepOutputQueue.takeAll();
    if (!text.isEmpty())
        m_app->appendOutput(text, false, true);
    text = scriptOutputQueue.takeAll();
    if (!text.isEmpty()) {
        // The setting for script output is borrowed for this one call and put back, so it does not
        // decide whether other output opens the bar.
        const bool keep = m_app->forceOutputBar;
        m_app->forceOutputBar = globalBoolOrDefault(GB::outputbarForScript);
        m_app->appendOutput(text, false, false);
        m_app->forceOutputBar = keep;
    }
}

void CMainFrame::onAutoSaveTick()
{
    // These returns come before the countdown, so it pauses while a save runs, while the preview
    // is open or while nothing is modified, and later goes on from where it stood.
    if ((saveInProgress && saveInProgress()) || (m_app && m_app->printPreviewShown))
        return;
    if (!anyDocumentModified || !anyDocumentModified())
        return;
    // With an interval of 3 the third counted minute brings it to 0 and posts the save. The
    // countdown is set anew first, so the next round begins at once.
    if (--m_autoSaveCountdown <= 0) {
        m_autoSaveCountdown = globalIntOrDefault(GI::autoSaveInterval);
        postMessage({EFrameMsg::AutoSave});
    }
}

// ---------------------------------------------------------------- private messages

qint64 CMainFrame::sendMessage(const SFrameMessage &m)
{
    // Called directly on the window's own thread, because waiting there for a call that this same
    // thread must run would never end.
    if (QThread::currentThread() == thread())
        return handleMessage(m);
    qint64 result = 0;
    // The references to the message and result stay valid because the calling thread is held here
    // until the handler is done.
    callAndWait(this, [this, &m, &result] { result = handleMessage(m); });
    return result;
}

void CMainFrame::postMessage(const SFrameMessage &m)
{
    if (m.msg == EFrameMsg::OutputText) {
        // Queued output texts are merged into one write.
        QMutexLocker lock(&m_outputMutex);
        // Many short texts cost one delivery: three posts before the window's thread gets to run
        // make one queued call that takes all three. The lock is needed because other threads post
        // too.
        m_pendingOutput.append(m.text);
        if (m_outputDeliveryQueued)
            return;
        m_outputDeliveryQueued = true;
        // Sent without text, since the delivery collects the list itself and so also gets what was
        // added after this point.
        postTo(this, [this] { handleMessage({EFrameMsg::OutputText}); });
        return;
    }
    // The message is copied, as the sender goes on at once. Pointers inside it are copied as they
    // are, so what they point to must live until the delivery.
    postTo(this, [this, m] { handleMessage(m); });
}

void CMainFrame::takeMergedOutputText(QString &text)
{
    // List and flag change under one lock. If the flag were cleared separately, a text posted in
    // between could find it still set and be left without a delivery.
    QMutexLocker lock(&m_outputMutex);
    for (const QString &t : std::as_const(m_pendingOutput))
        text += t;
    m_pendingOutput.clear();
    m_outputDeliveryQueued = false;
}

qint64 CMainFrame::handleMessage(const SFrameMessage &m)
{
    CGlobalSettings *gs = globalSettingsInstance();
    // The handler for documents sees a message first and can claim it, even one with a case below;
    // its result is then final.
    if (documentMessageHandler) {
        bool handled = false;
        const qint64 r = documentMessageHandler(m, handled);
        if (handled)
            return r;
    }
    switch (m.msg) {
    case EFrameMsg::StatusText:
        setStatusText(m.text);
        return 0;
    case EFrameMsg::OutputText: {
        QString text = m.text;
        // A text sent directly comes first, then what was queued. If an earlier delivery already
        // took the queue, nothing is left and nothing is written.
        takeMergedOutputText(text);
        if (m_app && !text.isEmpty()) {
            const bool keep = m_app->forceOutputBar;
            m_app->forceOutputBar = globalBoolOrDefault(GB::outputbarForScript);
            m_app->appendOutput(text, false, false);
            m_app->forceOutputBar = keep;
        }
        return 0;
    }
    case EFrameMsg::FlushOutput:
        if (m_app)
            m_app->flushPendingOutput();
        return 0;
    case EFrameMsg::ShowOutput:
        if (m_app)
            m_app->showOutput();
        return 0;
    case EFrameMsg::HideOutput:
        if (m_app)
            m_app->hideOutput();
        return 0;
    case EFrameMsg::ClearOutput:
        if (m_app)
            m_app->clearOutput(false);
        return 0;
    case EFrameMsg::FocusOutput:
        // A hidden bar is not opened just to be focused.
        if (m_outputBar && m_outputBar->isVisible())
            m_outputBar->widget()->setFocus(Qt::OtherFocusReason);
        return 0;
    case EFrameMsg::GetOutputLineCount:
        return m_app ? m_app->getOutputLineCount() : 0;
    case EFrameMsg::GetOutputLine:
        // The text goes back through the caller's pointer; without one the request does nothing.
        if (m.outText)
            *m.outText = m_app ? m_app->getOutputLine(int(m.wParam)) : QString();
        return 0;
    case EFrameMsg::SetOutputCursor:
        if (m_app)
            m_app->setOutputCursor(int(m.wParam), int(m.lParam));
        return 0;
    case EFrameMsg::LoadOutputText:
        return m_app && m_app->loadSharedText(m.text) ? 1 : 0;
    case EFrameMsg::ScriptFinished:
        if (m_app)
            m_app->unregisterScriptRun(static_cast<CScriptRun *>(m.object));
        [[fallthrough]];
    case EFrameMsg::ScriptState:
        if (m_app)
            m_app->scriptLayer().updateScriptStatusPane();
        return 0;
    case EFrameMsg::ViCommandKeys:
    case EFrameMsg::SendKeys: {
        // The whole key queue in one locked step.
        const QString keys = keyCommandQueue.takeAll();
        ICommandLineHost *h = m_app ? m_app->commandLineHost() : nullptr;
        if (h && !keys.isEmpty()) {
            if (m.msg == EFrameMsg::ViCommandKeys)
                h->sendKeysAsViCommand(keys);
            else
                h->sendKeys(keys);
        }
        return 0;
    }
    case EFrameMsg::InputPrompt:
        if (m_app) {
            const bool keep = m_app->forceOutputBar;
            m_app->forceOutputBar = globalBoolOrDefault(GB::outputbarForScript);
            // A line break goes in front, so the prompt starts on its own line whatever was
            // written before it.
            m_app->appendOutput(QStringLiteral("\r\n") + m.text, true, false);
            m_app->forceOutputBar = keep;
        }
        return 0;
    case EFrameMsg::GetGrepTitle:
        // A copy made here, on the user-interface thread, into the caller's text.
        if (m.outText)
            *m.outText = m_app ? m_app->lastGrepTitle() : QStringLiteral("Grep0");
        return 0;
    case EFrameMsg::RefreshCommandLine:
        if (m_app && m_app->commandLineHost())
            m_app->commandLineHost()->showCommandLine(QString(), false);
        return 0;
    case EFrameMsg::ReleaseCheck:
        if (m_app)
            m_app->online().startReleaseCheck(true);
        return 0;
    case EFrameMsg::AutoSave:
        if (m_app)
            m_app->autoSaveDocuments();
        return 0;
    case EFrameMsg::IsBoxSelect:
        return m_app && m_app->boxSelectMode ? 1 : 0;
    case EFrameMsg::GetBoolSetting:
        // Settings are addressed by name in the message's text; without global settings the answer
        // is 0.
        return gs ? gs->getBoolByName(m.text) : 0;
    case EFrameMsg::SetBoolSetting:
        if (gs) {
            gs->setBoolByName(m.text, m.lParam != 0);
            // Two of the switches shape the caption (file name first, date), so it is composed
            // again after any switch is set.
            refreshFrameTitle();
        }
        return 0;
    case EFrameMsg::GetIntSetting:
        return gs ? gs->getIntByName(m.text) : 0;
    case EFrameMsg::SetIntSetting:
        if (gs)
            gs->setIntByName(m.text, int(m.lParam));
        return 0;
    case EFrameMsg::GetTextSetting:
        if (m.outText)
            *m.outText = gs ? gs->getStringByName(m.text) : QString();
        return 0;
    case EFrameMsg::SetTextSetting:
        // The first text is the setting's name, the second its new value.
        if (gs)
            gs->setStringByName(m.text, m.text2);
        return 0;
    case EFrameMsg::GetEnumSetting:
        if (m.outText)
            *m.outText = gs ? gs->getEnumValueNameByName(m.text) : QString();
        return 0;
    case EFrameMsg::SetEnumSetting:
        if (gs)
            gs->setEnumByName(m.text, m.text2);
        return 0;
    case EFrameMsg::HideToTray:
        // Takes the normal way through closeEvent(), so the state is saved and the same refusals
        // apply. Without a tray icon this ends the program.
        close();
        return 0;
    case EFrameMsg::ActivateWindowFrame:
        // The object may be the MDI window or any widget inside it, and must be a widget, as the
        // cast is unchecked. Null or an unknown object leaves the active window as it is.
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            if (m.object && (sub == m.object || sub->isAncestorOf(static_cast<QWidget *>(m.object)))) {
                m_mdiArea->setActiveSubWindow(sub);
                break;
            }
        return 0;
    case EFrameMsg::GetOpenPaths:
    case EFrameMsg::GetOpenTextDocs:
        // No document kinds are registered yet: nothing to append.
        return 0;
    case EFrameMsg::IsDocument:
    case EFrameMsg::GetLineCount:
    case EFrameMsg::GetDocView:
    case EFrameMsg::GetDocTitle:
    case EFrameMsg::IsDocModified:
        // A pointer that is not a document of the expected kind gives 0.
        return 0;
    case EFrameMsg::GetOutlineTree:
        if (m.outText) {
            // Cleared first, so without an outline bar the caller gets an empty text and not its
            // old content.
            m.outText->clear();
            if (auto *bar = qobject_cast<COutlineBar *>(m_outlineBar))
                *m.outText = bar->dumpTree();
        }
        return 0;
    case EFrameMsg::CloseDraggedTab:
        // Tabs are the MDI tab bar's; an index outside the list does nothing.
        return 0;
    case EFrameMsg::SymbolJump:
        // The character to jump by travels in the first numeric parameter.
        onSymbolJump(char16_t(m.wParam));
        return 0;
    case EFrameMsg::SetDropSource:
    case EFrameMsg::TrayNotify:
    case EFrameMsg::FreePendingPopup:
        return 0;
    default:
        // The messages of documents, views, scripts, grep, the output views
        // and the hand-over are answered once those parts exist; until then
        // they do nothing and give 0.
        return 0;
    }
}
