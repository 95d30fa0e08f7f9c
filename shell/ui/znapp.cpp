// The application object and its start-up.
#include "shell/ui/znapp.h"
#include "shell/applayers.h"
#include "shell/appparts.h"
#include "shell/ui/grephost.h"
#include "shell/ui/onlinehost.h"
#include "shell/ui/outputhost.h"
#include "frame/cmdregistry.h"
#include "shell/ui/appcmds.h"
#include "frame/ui/afterfirstpaint.h"
#include "frame/ui/popupshadow.h"
#include "frame/ui/toolicon.h"
#include "shell/ui/exappwiring.h"

#include "outline/ui/outlinebar.h"
#include "outline/ui/popupwnd.h"
#include <QDockWidget>
#include <QSessionManager>
#include "document/recentlist.h"
#include "shell/exitreport.h"
#include "shell/termination.h"
#include "shell/sharedmemfile.h"

#include "search/programpattern.h"

#include "engine/appservices.h"
#include "engine/fileload.h"
#include "engine/keypeek.h"
#include "engine/ui/escapepeek.h"
#include "search/difflog.h"
#include "search/romajisearch.h"
#include "engine/lockedstring.h"
#include "engine/profile.h"
#include "engine/ui/clipboard.h"
#include "engine/ui/messageboxlimits.h"
#include "engine/ui/qttranslations.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_window.h"
#include "settings/commands_env.h"
#include "settings/globalsettings.h"
#include "view/listctrl.h"
#include "settings/menu.h"
#include "settings/globalsettings_store.h"
#include "settings/typesettingsmgr.h"
#include "shell/appstartup.h"
#include "online/crashreport.h"
#include "online/ui/crashcapture.h"
#include "automation/ui/automation.h"
#include "automation/ui/automationhost.h"
#include "shell/ui/automationhost.h"
#include "textwin/cmdlinehost.h"
#include "settings/ui/commands_env_ui.h"
#include "online/ui/aboutdlg.h"
#include "online/ui/onlineservices.h"
#include "textwin/ui/childframe.h"
#include "views/ui/printwiring.h"
#include "handover/ui/instancelock.h"
#include "handover/ui/handoverlink.h"
#include "engine/ui/httpfetch.h"
#include "handover/handover.h"
#include "shell/openrequest.h"
#include "views/outputsink.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/tagjumphost.h"
#include "shell/ui/textviewapp.h"
#include "edit/ui/finddialogs.h"
#include "view/ui/textviewhandle.h"
#include "edit/viengine.h"
#include "edit/viewinfo.h"
#include "frame/ui/zstatusbar.h"
#include "view/viewcursor.h"

#include <QAbstractEventDispatcher>
#include <QtEndian>
#include <QDir>
#include <QDockWidget>
#include <QSessionManager>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QThread>
#include <QTimer>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTranslator>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include "script/ui/shellrun.h"
#include "shell/ui/scriptwiring.h"
#include <QToolBar>


#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <utility>

namespace {

// The mode of the application's vi engine for the layers below it.
class CAppViModeHost : public IViModeHost {
public:
    explicit CAppViModeHost(CViEngine *vi) : m_vi(vi) {}
    EViMode viMode() const override { return m_vi->mode; }
    void setViMode(EViMode mode) override { m_vi->setMode(mode); }

private:
    CViEngine *m_vi;
};

}  // namespace

namespace {

CZnApp *g_app = nullptr;

QString messageTitle()
{
    return QStringLiteral("Zuno");
}

}  // namespace

CZnApp *znApp()
{
    return g_app;
}

CAppState *appState()
{
    return g_app;
}

IAppDocuments *appDocuments()
{
    return g_app;
}

IAppShellCommands *appShellCommands()
{
    return g_app;
}

ISearchPatterns *appSearchPatterns()
{
    return g_app;
}

COutputPanes *appOutputPanes()
{
    return g_app ? &g_app->outputPanes() : nullptr;
}

CViEngine *appViEngine()
{
    return g_app ? g_app->viEngine() : nullptr;
}

CGlobalSettings *appGlobalSettings()
{
    return g_app ? g_app->getGlobalSettings() : nullptr;
}

CGlobalValues *appGlobalValues()
{
    return g_app ? g_app->getGlobalValues() : nullptr;
}

CTypeSettingsMgr *appTypeSettingsMgr()
{
    return g_app ? g_app->getTypeSettingsMgr() : nullptr;
}

CGrepRunner *appGrepRunner()
{
    return g_app ? &g_app->grep() : nullptr;
}

CMainFrame *appMainFrame()
{
    return g_app ? g_app->mainFrame() : nullptr;
}

QWidget *appActiveView()
{
    return g_app ? g_app->getActiveView() : nullptr;
}

CTagJumper *appTagJumper()
{
    return g_app ? &g_app->tagJumps() : nullptr;
}

CZnApp::CZnApp(int &argc, char **argv)
    : QApplication(argc, argv), m_outputHost(makeOutputPanesHost(this, [this] { return mainFrame(); })),
      m_output(std::make_unique<COutputPanes>(*m_outputHost)), outputView(m_output->outputView),
      grepView(m_output->grepView), lastOutputView(m_output->lastOutputView), outputCounter(m_output->outputCounter),
      grepCounter(m_output->grepCounter), creatingOutputView(m_output->creatingOutputView),
      outputPaneFocused(m_output->outputPaneFocused), forceOutputBar(m_output->forceOutputBar),
      outputSink(m_output->outputSink)
{
    g_app = this;
    m_recentHost = makeRecentFilesHost(this);
    m_recent = std::make_unique<CRecentFiles>(*m_recentHost);
    m_crashHost = makeCrashHost(this);
    m_crash = std::make_unique<CCrashCapture>(*m_crashHost);
    // The interface speaks Japanese, Qt's own dialogs and buttons too.
    installQtJapaneseTranslations();
    installMessageBoxLimits();
    setOrganizationName(QString::fromUtf16(ZnApp::kOrganization));
    setApplicationName(QString::fromUtf16(ZnApp::kProfileName));
    setQuitOnLastWindowClosed(false);
    setWindowIcon(programIcon());
    for (int i = 0; i < 5; ++i)
        clipboardFormats[size_t(i)] = registerClipboardFormat(clipboardFormatNames()[i]);
    creationTime = QDateTime::currentDateTime();
    findHistory.setSection(QStringLiteral("RecentFindStr"));
    openGrepDialog = [this](const QString &pattern) { runGrepDialog(pattern, false, QString(), QString()); };
    scriptFileHist.setSection(QStringLiteral("scriptFileHist"));
    empMenuStrHist.setSection(QStringLiteral("empMenuStrHist"));
    m_typeMgr = std::make_unique<CTypeSettingsMgr>();
    m_keyMaps.nameStandardMaps();
    m_programPath = applicationFilePath();
    m_programDir = programDirOf(m_programPath);
    m_onlineHost = makeOnlineHost();
    m_online = new COnlineServices(*m_onlineHost, this);
    m_grepHost = makeGrepRunHost();
    m_grep = std::make_unique<CGrepRunner>(*m_grepHost);
    m_tagHost = std::make_unique<CAppTagJumpHost>(this);
    m_tagJumps = std::make_unique<CTagJumper>(*m_tagHost, *m_tagHost);
    installFindApp(appFindApp());
    buildCommandMap();
    m_services = makeAppServices(this);
    setAppServices(m_services.get());
    // Saves keep generation backups; long listings stop on Escape.
    installDiffLogBackupWriter();
    // While a save's threads run the window repaints what asks for it, and
    // nothing else runs: keys, timers, queued calls and requests of other
    // processes wait for the save to end.
    setSaveWaitPump([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    });
    installKeyDownPeeker();
    m_output->trackActiveViews(this);
    // The completion popup casts a shadow where the desktop composites.
    installPopupShadows(CPopupWnd::staticMetaObject);
    installDocumentHooks();
    installEventFilter(this);
#ifndef QT_NO_SESSIONMANAGER
    // The session may end the program without an exit of its own.
    // The desktop's log-out is where the save questions belong: one the
    // user cancels cancels the log-out.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &session) {
        if (session.allowsInteraction()) {
            const bool go = askToSaveForLogOut();
            session.release();
            if (!go)
                session.cancel();
        }
        CProfileStore::instance().sync();
    });
#endif
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &CZnApp::askIdleLoop);
}

CZnApp::~CZnApp()
{
    releaseStartWrites();
    setCrashCommandHistory(nullptr);
    installFindApp(nullptr);
    if (viModeHost() == m_viModeHost.get())
        setViModeHost(nullptr);
    stopGrepAndWait();
    removeEventFilter(this);
    // Backups after saves end before the application does (Escape drops them).
    waitForGenerationBackups(true);
    setGenerationBackupTask(nullptr);
    setGenerationBackupWriter(nullptr);
    setSaveWaitPump(nullptr);
    setKeyDownPeeker(nullptr);
    setAppServices(nullptr);
    if (m_startedUp)
        writeProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), executedCommands);
    delete m_frame.data();
    // Documents refer to type settings the manager owns: they go first.
    delete CDocManager::instance();
    // The histories written later than their commands reach the profile
    // file before another instance may start on it. When the file cannot
    // be written that is reported where it can be read later (no box: the
    // program is ending, perhaps by a signal with no one there).
    if (const QString failure = CProfileStore::instance().syncFailure(); !failure.isEmpty())
        reportAtExit({settingsNotSavedMessage(failure)});
    m_handover.reset();
    m_trayLock.reset();
    m_instanceLock.reset();
    // Script extension libraries are told about the exit by the script layer once it exists.
    if (g_app == this)
        g_app = nullptr;
}

IAppDocumentLayer &CZnApp::documentLayer() const
{
    static IAppDocumentLayer none;
    return m_documentLayer ? *m_documentLayer : none;
}

IAppScriptLayer &CZnApp::scriptLayer() const
{
    static IAppScriptLayer none;
    return m_scriptLayer ? *m_scriptLayer : none;
}

IAppTabTransfer &CZnApp::tabTransfer() const
{
    static IAppTabTransfer none;
    return m_tabTransfer ? *m_tabTransfer : none;
}

IAppCompletionPopups &CZnApp::completionPopups() const
{
    static IAppCompletionPopups none;
    return m_completionPopups ? *m_completionPopups : none;
}

IAppDialogs &CZnApp::dialogs() const
{
    static IAppDialogs none;
    return m_dialogs ? *m_dialogs : none;
}

void CZnApp::buildCommandMap()
{
    CCommandMap &m = commandMap();
    // The features' rows first (the mode switches); the application's own follow.
    CCommandRegistry::instance().bind(ECmdScope::Application, m, this);
    m.on(ID_HIGHLIGHT_STRINGS_SETTINGS, [this] { OnEmphasisStringSettings(); });
    m.on(ID_APP_ABOUT, [this] {
        CAboutDlg dlg(m_frame);
        dlg.exec();
    });
    m.on(ID_APP_EXIT, [this] {
        if (m_frame)
            m_frame->close();
    });
    // Save all and exit (ZZ, :x): the exit only when every save succeeded.
    m.on(ID_FILE_SAVE_ALL_EXIT, [this] {
        if (autoSaveDocuments() && m_frame)
            m_frame->runCommand(ID_APP_EXIT);
    });
    m.on(ID_FILE_PRINT_SETUP, [this] {
        CViewPane *pane = nullptr;
        if (m_frame && m_frame->mdiArea())
            if (QMdiSubWindow *sub = m_frame->mdiArea()->activeSubWindow())
                if (auto *frame = qobject_cast<CChildFrame *>(sub->widget()))
                    pane = frame->activeView();
        runPrintSetup(pane && pane->document() ? pane->document()->engineText() : nullptr, getMainFrame());
    });
    m.on(ID_GREP, [this] {
        if (openGrepDialog)
            openGrepDialog(QString());
    });
    m.on(ID_TRAY_EXIT, [this] {
        trayClose = true;
        if (m_frame)
            m_frame->close();
    });
    m.on(ID_RUN_EXTERNAL_COMMAND, [this] { runExternalCommand(nullptr); });
    // Alt+F3: the match band goes until the next search.
    m.on(ID_CLEAR_MATCH_HIGHLIGHT, [this] {
        setSearchHighlight(false);
        invalidateAllOverviewImages();
        if (CDocManager *d = CDocManager::instance())
            for (CZnDoc *doc : d->documents())
                doc->redrawViews();
    });
    registerRecentFileCommands(m, *m_recent, dynamicMenuPath);
    m.on(ID_FILE_PREVIOUS, [this] { OnPreviousFile(); });
    installSessionCommands();
    installMacroCommands();
    bindOnlineCommands(m, online());
}

void CZnApp::setSearchPattern(const QString &text, bool regex)
{
    highlightAllMatches = false;
    // While an incremental romaji search runs, the pattern looks for its words.
    if (m_vi && m_vi->incSearchActive && !m_vi->romajiWords.isEmpty())
        programSearchPattern().setWordList(m_vi->romajiWords);
    storeSearchPattern(text, regex);
}

void CZnApp::setSearchPatternCompiled(const QString &text, uint32_t flags)
{
    if (!(m_vi && m_vi->incSearchActive) && !text.isEmpty())
        programSearchPattern().setPattern(text, flags);
    storeSearchPattern(text, flags & 0x1);
}

void CZnApp::setSearchHighlight(bool on)
{
    searchHighlight = on;
    CTextViewHandle::setMatchHighlightOn(on);
}

void CZnApp::storeSearchPattern(const QString &text, bool regex)
{
    lastSearchText = text;
    lastSearchIsRegex = regex;
    // The overview images show the matches: they are drawn again, unless an
    // incremental search is still changing the pattern.
    if (!(m_vi && m_vi->incSearchActive))
        invalidateAllOverviewImages();
    setSearchHighlight(true);
    if (!text.isEmpty()) {
        findHistory.add(text);
        findHistory.saveLater();
    }
}

void CZnApp::restoreLastSearch(bool highlight)
{
    if (!findHistory.isEmpty()) {
        const QString text = findHistory.getAt(0);
        programSearchPattern().setPattern(text,
                                          uint32_t(searchFlagsFor(text, getGlobalValues(), true, 0, false, false)));
        lastSearchText = text;
        // The find dialogs' regex box keeps the setting's default.
        lastSearchIsRegex = getGlobalSettings()->bools[GB::findRegexp] != 0;
        if (m_vi) {
            m_vi->lastSearchText = text;
            m_vi->lastSearchIsRegex = true;
        }
    }
    setSearchHighlight(highlight);
}

void CZnApp::installSettingsHandlers()
{
    installSettingsMessageBoxes(nullptr);
    m_typeMgr->setMessageSink([](const QString &text) { QMessageBox::warning(getMainFrame(), messageTitle(), text); });
    // A search that reaches the end under the wrap rule "confirm" asks.
    setSearchWrapQuestion([] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return false;
        return QMessageBox::question(getMainFrame(),
                                     messageTitle(),
                                     QStringLiteral("先頭または末尾から検索しますか？"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
               == QMessageBox::Yes;
    });
    getGlobalSettings()->setFirstStartQuestion([](const QString &text) {
        const auto r = QMessageBox::question(
            nullptr, messageTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return r == QMessageBox::Yes  ? EYesNoCancel::Yes
               : r == QMessageBox::No ? EYesNoCancel::No
                                      : EYesNoCancel::Cancel;
    });
}

void CZnApp::parseCommandLineInto(CZCommandLineInfo &info, SCommandLineEnv &env, bool showMessages)
{
    env.cmdArgSpcSep = getGlobalSettings()->bools[GB::cmdArgSpcSep] != 0;
    // Names on the command line are relative to the folder the editor was
    // started in, also after start-up moves to the home folder.
    if (env.currentDir.isEmpty())
        env.currentDir = QDir::currentPath();
    if (showMessages)
        env.message = [](const QString &text) { QMessageBox::warning(getMainFrame(), messageTitle(), text); };
    QStringList args = arguments();
    if (!args.isEmpty())
        args.removeFirst();
    parseCommandLine(args, info, env);
    pendingLine = env.pendingLine;
}

void CZnApp::rebuildAccelerators()
{
    for (int i = 0; i < KeyMapCount; ++i)
        m_accelTables[size_t(i)] = m_keyMaps.map(i);
}

void CZnApp::setCommandLineHost(ICommandLineHost *host)
{
    m_cmdLineHost = host;
    if (m_frame && m_frame->zStatusBar())
        m_frame->zStatusBar()->setHost(host);
}

EViMode CZnApp::viMode() const
{
    return m_cmdLineHost ? m_cmdLineHost->mode() : EViMode::Insert;
}

const SKeyBinding *CZnApp::findMenuKeyForCommand(int id) const
{
    return m_frame ? m_frame->findModeKeyForCommand(id) : nullptr;
}

CMainFrame *CZnApp::mainFrame() const
{
    return m_frame.data();
}

CGlobalSettings *CZnApp::getGlobalSettings() const
{
    return m_typeMgr ? m_typeMgr->globalSettings() : nullptr;
}

CGlobalValues *CZnApp::getGlobalValues() const
{
    return getGlobalSettings();
}

QWidget *CZnApp::getActiveView() const
{
    // From the outline bar: the frame of its selected item.
    if (isOutlineBarFocused()) {
        if (auto *tree = qobject_cast<COutlineBar *>(m_frame->outlineBar()))
            if (QTreeWidgetItem *item = tree->currentItem())
                return tree->getItemFrame(tree->documentItemOf(item));
    }
    return m_frame ? m_frame->getActiveView() : nullptr;
}

void CZnApp::loadHistories()
{
    findHistory.loadFromProfile();
    scriptFileHist.loadFromProfile();
    empMenuStrHist.loadFromProfile();
    if (!empMenuStrHist.isEmpty())
        emphasisString = empMenuStrHist.getAt(0);
    loadWordEditHistory();
    // The find state's regex flag and the vi engine's two histories belong to
    // the search and vi layers.
}

bool CZnApp::takeInstanceLock()
{
    // Without a private runtime folder no process may talk to another:
    // this one runs on its own.
    if (instanceServerName(QString::fromUtf16(ZnApp::kInstanceMutexName)).isEmpty())
        return true;
    m_instanceLock = std::make_unique<CInstanceLock>(QString::fromUtf16(ZnApp::kInstanceMutexName), true);
    if (m_instanceLock->acquire())
        return true;
    m_instanceLock.reset();
    // Another instance runs. Unless several instances are allowed, the
    // request goes to it (the hand-over protocol) and this process ends.
    const bool multi =
        m_cmdInfo.hasOption(ZnOpt::MultiInstance)
        || (getGlobalSettings()->bools[GB::multiInstance] && !m_cmdInfo.hasOption(ZnOpt::SingleInstance));
    if (multi)
        return true;
    if (handOverToRunningInstance()) {
        m_exitCode = 0;
        return false;
    }
    // The running instance did not take the request: say so and end with
    // a failure, rather than as if the files had been opened.
    const QString text = QStringLiteral("起動中の Zuno が応答しないため、要求を渡せませんでした。");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Warning, messageTitle(), text, QMessageBox::Ok);
    QTimer::singleShot(10000, &box, &QMessageBox::accept);
    box.exec();
    m_exitCode = 1;
    return false;
}

bool CZnApp::handOverToRunningInstance()
{
    CZCommandLineInfo info;
    SCommandLineEnv env;
    parseCommandLineInto(info, env, false);
    const QString lockName = QString::fromUtf16(ZnApp::kInstanceMutexName);
    const QString server = instanceServerName(lockName);
    // An instance that holds the lock may still be starting: its server
    // comes up shortly.
    for (QDeadlineTimer wait(3000); !CInstanceLock::isRunning(lockName, 200) && !wait.hasExpired();)
        QThread::msleep(100);
    // The running process's new-document command also brings it back from the tray.
    const auto command = [&server](int id) {
        QByteArray payload(4, '\0');
        qToLittleEndian<quint32>(quint32(id), payload.data());
        return sendHandover(server, EHandoverKind::Command, payload);
    };
    if (info.shellCommand == EShellCommand::FileOpen) {
        const QStringList tokens = startupHandoverTokens(info, env.pendingLine, env.typeName, QDir::currentPath());
        if (env.diagLevel == 'a')
            QMessageBox::information(nullptr, messageTitle(), tokens.join(u' '));
        return sendHandover(server, EHandoverKind::StartupTokens, encodeHandoverTokens(tokens)) >= 0;
    }
    if (command(ID_TRAY_NEW_DOCUMENT) < 0)
        return false;
    if (info.shellCommand == EShellCommand::FileNew && info.hasOption(ZnOpt::Cmd) && !info.exCommand.isEmpty())
        return sendHandoverTokens(server, {QStringLiteral("x=") + info.exCommand}) >= 0;
    return true;
}

qint64 CZnApp::receiveHandover(int kind, const QByteArray &payload)
{
    const quint32 value = payload.size() == 4 ? qFromLittleEndian<quint32>(payload.constData()) : 0;
    switch (EHandoverKind(kind)) {
    case EHandoverKind::Command:
        // Only the new-document command travels this way.
        if (payload.size() == 4 && value == quint32(ID_TRAY_NEW_DOCUMENT) && m_frame)
            m_frame->runCommand(ID_TRAY_NEW_DOCUMENT);
        return 0;
    case EHandoverKind::ReloadRecentFiles:
        reloadRecentFiles();
        return 0;
    case EHandoverKind::SetDropSource:
        if (payload.size() == 4)
            tabTransfer().setDropSource(qint64(value));
        return 0;
    case EHandoverKind::CloseDraggedTab:
        if (payload.size() == 4)
            tabTransfer().closeDraggedTab(int(value));
        return 0;
    case EHandoverKind::FetchBlock:
        return 0;  // answered by the server itself
    case EHandoverKind::Tokens:
    case EHandoverKind::StartupTokens:
        break;
    }
    // Keys typed before the request came (held while a long command ran)
    // were meant for the window as it was: they go first, so that a typed
    // :w saves the document it was typed in, not the one the request opens.
    if (!CViewViHost::inputTrapped())
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    CDocManager *mgr = CDocManager::instance();
    return mgr ? mgr->receiveHandover(parseHandoverTokens(payload)) : 0;
}

void CZnApp::startHandoverServer()
{
    if (m_handover)
        return;
    m_handover = std::make_unique<CHandoverServer>();
    m_handover->receiver = [this](EHandoverKind kind, const QByteArray &payload) {
        return receiveHandover(int(kind), payload);
    };
    m_handover->blockFetcher = [](const QString &name) { return CSharedMemFile::fetch(name); };
    m_handover->holdRequests = [] { return CViewViHost::pausing(); };
    m_handover->listenOwn();
    if (m_instanceLock)
        m_handover->serve(m_instanceLock->server());
}

void CZnApp::decideTray()
{
    trayWanted = trayIconWanted(m_cmdInfo.hasOption(ZnOpt::Tray),
                                m_cmdInfo.hasOption(ZnOpt::NoTray),
                                getGlobalSettings()->bools[GB::systemTray] != 0,
                                m_cmdInfo.runEmbedded || m_cmdInfo.runAutomated);
    if (!trayWanted)
        return;
    m_trayLock = std::make_unique<CInstanceLock>(QString::fromUtf16(ZnApp::kTrayMutexName), false);
    if (!m_trayLock->acquire()) {
        m_trayLock.reset();
        trayWanted = false;
    }
}

// The session ending (SIGTERM, SIGHUP, SIGINT) closes the frame as an exit
// request would, so that the settings and placements are written.
void CZnApp::installTerminationHandler()
{
    installTerminationSignals(this, [this] { endSession(); });
}

void CZnApp::endSession()
{
    // What the start kept goes to the profile first (a failure to write it
    // is then told as at any end).
    releaseStartWrites();
    // A modal dialog or a menu runs its own loop, often from an object on
    // the stack whose parent is the frame: the frame may go only once every
    // such loop has returned, or the dialog would be deleted twice.
    // A long operation that takes the queued input (and stops on Esc) holds
    // the close back until it has stopped; it stops at its next look.
    // So does one that pauses only to let the window paint: it ends at its
    // next pause when it sees the session ending (or runs to its end).
    if (CViewViHost::inputTrapped() || CViewViHost::pausing()) {
        QTimer::singleShot(20, this, &CZnApp::endSession);
        return;
    }
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()
        || QApplication::activePopupWidget()) {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        QTimer::singleShot(20, this, &CZnApp::endSession);
        return;
    }
    // Taken: a close the user cancels leaves later operations running.
    takeTerminationSignal();
    m_endedBySignal = true;
    // No one is there to answer a save question: the unsaved texts are
    // kept instead, beside the settings or wherever they fit.
    rescueUnsavedDocuments();
    trayClose = true;
    if (m_frame && m_frame->isVisible())
        m_frame->close();
    else
        quit();
}

bool CZnApp::initInstance()
{
    startingUp = true;
    std::srand(unsigned(std::time(nullptr)));

    // The command line, first pass (its messages are shown by the last pass only).
    parseCommandLineInto(m_cmdInfo, m_cmdEnv, false);
    if (m_cmdEnv.diagLevel == 'a')
        QMessageBox::information(nullptr, messageTitle(), arguments().join(u' '));

    // Where the settings live.
    m_iniMode = chooseSettingsStore(m_programDir, m_cmdInfo.useRegistry);
    // Every write of the start reaches the profile's file at once, after the
    // window's first paint (each rewrite of the file costs milliseconds).
    CProfileStore::instance().holdWrites();
    recentFiles().holdWrites();
    m_startWritesHeld = true;
    installSettingsHandlers();
    getGlobalSettings()->loadFromRegistry();
    executedCommands = checkSettingsVersion();
    m_startedUp = true;
    // Saves list themselves beside the registry while they run; what one of
    // a process that died left is removed now.
    setSaveJournalFolder(QFileInfo(CProfileStore::instance().registry().fileName()).absolutePath()
                         + QStringLiteral("/zuno4-saving"));
    removeSaveLeftovers();

    // Key maps and their tables. The recent lists and the vi engine's
    // character equivalences are loaded by their own parts.
    m_keyMaps.loadKeyMaps();
    rebuildAccelerators();
    // File types: the type map; the recent and favourite lists.
    m_typeMgr->loadTypeMap();
    loadRecentLists();

    // Single instance.
    if (!takeInstanceLock())
        return false;
    // Once the lock's server listens another process may find it and end
    // the session at once: the signal ends it as at any later time.
    installTerminationHandler();
    loadHistories();

    // The command line again, into a fresh request, now that the settings
    // (cmdArgSpcSep) are known.
    m_cmdInfo = CZCommandLineInfo();
    m_cmdEnv = SCommandLineEnv();
    parseCommandLineInto(m_cmdInfo, m_cmdEnv, true);
    defaultPosForced = m_cmdInfo.hasOption(ZnOpt::DefaultPos);
    // "-nostrexc": neither the event guard nor the fatal-signal handlers.
    exceptionGuard = !m_cmdInfo.hasOption(ZnOpt::NoStrExc);
    if (exceptionGuard) {
        installFatalSignalHandlers(crash().crashFolderPath());
        setCrashCommandHistory(&cmdHistory);
    }
    addToRecentFiles = !m_cmdInfo.hasOption(ZnOpt::NoMRU);

    decideTray();
    clipboardHistoryOn = getGlobalSettings()->bools[GB::clipBoardHist] != 0;

    m_frame = new CMainFrame(this);
    // What the frame and the start leave for later runs after its first paint.
    holdUntilFirstPaint(m_frame);
    afterFirstPaint(this, [this] { releaseStartWrites(); });
    m_frame->holdMenuBar();
    if (!m_frame->create(trayWanted))
        return false;
    createViEngine();
    installDocumentLayer(this, m_frame);
    installScriptLayer(this, m_frame);
    if (m_cmdInfo.hasOption(ZnOpt::Initialize)) {
        // The question needs the document layer's boxes.
        resetRegistrySettings();
        recentFileList().clear();
        recentFileList().writeList();
        loadRecentLists();
    }
    installNetworkHttpFetcher();
    startHandoverServer();
    // Other programs reach the editor over the session bus; the service name
    // stays with the instance that took it first.
    startAutomationServer(makeAutomationHost(this), this, true);
    if (m_cmdInfo.hasOption(ZnOpt::Cmd))
        pendingCommand = m_cmdInfo.exCommand;

    homeDir = getGlobalSettings()->strings[GS::homeDir];
    if (!homeDir.isEmpty() && m_cmdInfo.shellCommand != EShellCommand::FileOpen) {
        QDir::setCurrent(homeDir);
        if (getGlobalSettings()->bools[GB::autoOpenHomeDir] && !m_cmdInfo.hasOption(ZnOpt::NoOpenHomeDirView)) {
            if (!homeDir.endsWith(u'/'))
                homeDir += u'/';
            m_frame->postMessage({EFrameMsg::OpenHomeDirView});
        }
    }
    if (m_cmdInfo.runEmbedded || m_cmdInfo.runAutomated) {
        m_frame->releaseMenuBar();
        return true;
    }

    // The documents of the command line (files, read-only request, type,
    // line, diff) are opened by the document layer; a failure ends start-up.
    if (!documentLayer().openCommandLineDocuments(m_cmdInfo, m_cmdEnv))
        return false;
    m_frame->releaseMenuBar();
    restoreLastSearch(m_cmdInfo.moreFlags & ZnOpt2::EmpMatch);

    if (m_cmdInfo.hasOption(ZnOpt::Tray) && m_frame->trayIcon()) {
        // Without a tray on this desktop the window is shown instead of
        // being hidden where nobody could bring it back.
        m_frame->postMessage({EFrameMsg::HideToTray});
    } else {
        m_frame->showWithStartPlacement();
    }
    if (m_cmdLineHost && (!getGlobalSettings()->bools[GB::vi] || !getGlobalSettings()->bools[GB::cmdModeAtStart]))
        m_cmdLineHost->setMode(EViMode::Insert);
    runRcFile();
    m_frame->updateModePanes();
    m_frame->startOutputDrain();
    m_cmdEnv.typeName.clear();

    if (!getGlobalSettings()->strings[GS::startupScript].isEmpty())
        m_frame->postMessage({EFrameMsg::RunStartupScript});
    if (!m_cmdInfo.hasOption(ZnOpt::NoOpenOpenedDocs)
        && (getGlobalSettings()->bools[GB::openOpenedDocs] || m_cmdInfo.hasOption(ZnOpt::OpenOpenedDocs))) {
        // The view of the command line's file stays active (an empty
        // untitled one is not kept).
        QPointer<QWidget> active = getActiveView();
        if (const CTextViewHandle v = CTextViewHandle::of(active.data()))
            if (auto *doc = dynamic_cast<CZnDoc *>(v.document()); !doc || (doc->pathName().isEmpty() && doc->isEmpty()))
                active = nullptr;
        m_frame->runCommand(ID_FILE_OPEN_LAST_SESSION_FILES);
        if (active)
            m_frame->activateChildFrame(active);
    }
    if (!m_cmdInfo.sharedMemName.isEmpty()) {
        SFrameMessage m{EFrameMsg::LoadOutputText};
        m.text = m_cmdInfo.sharedMemName;
        m_frame->postMessage(m);
    }
    if (exceptionGuard)
        QTimer::singleShot(0, this, [this] { crash().checkCrashLog(); });
    QTimer::singleShot(0, this, &CZnApp::tellRescuedTexts);
    onceAYear = onceAYearFlag(QDate::currentDate());
    // The first page down of the day that scrolls a view turns the page
    // (the text views' application host takes the request).
    startingUp = false;
    pendingLine = 0;
    countExecution();
    online().releaseCheckPending =
        updateReleaseCheckCounters(getGlobalSettings()->ints[GI::checkReleaseFreq], QDate::currentDate());
    // The start page opens at start-up once its information check succeeds
    // (which also posts the pending release check), unless a file is named
    // or -nosp is given.
    if (m_cmdInfo.files.isEmpty() && !(m_cmdInfo.moreFlags & ZnOpt2::NoSp))
        online().startInfoCheck();
    return true;
}

void CZnApp::releaseStartWrites()
{
    if (!std::exchange(m_startWritesHeld, false))
        return;
    // The profile first: the recent list's write tells the other instances
    // to read the file again.
    CProfileStore::instance().releaseWrites();
    recentFiles().releaseWrites();
}

bool CZnApp::initHeadless(bool createFrame)
{
    m_keyMaps.loadKeyMaps();
    rebuildAccelerators();
    m_typeMgr->loadTypeMap();
    if (!createFrame)
        return true;
    trayWanted = false;
    m_frame = new CMainFrame(this);
    if (!m_frame->create(false))
        return false;
    createViEngine();
    return true;
}

void CZnApp::createViEngine()
{
    if (!m_vi) {
        m_vi = std::make_unique<CViEngine>(getGlobalSettings());
        m_vi->reset();
        m_vi->exApp = zunoExApplication(this);
        m_viCmdHost = std::make_unique<CViCommandLineHost>(m_vi.get());
        m_viModeHost = std::make_unique<CAppViModeHost>(m_vi.get());
        setViModeHost(m_viModeHost.get());
        // The list windows search with the program's pattern and direction;
        // while the vi command line is open their Up and Down browse its history.
        SListViHooks &lists = listViHooks();
        const auto vi = [] { return znApp() ? znApp()->viEngine() : nullptr; };
        lists.commandLineOpen = [vi] { return vi() && vi()->mode == EViMode::CommandLine; };
        lists.commandLineKey = [vi](int virtualKey) {
            if (vi())
                vi()->commandLineKeyDown(virtualKey, 0);
        };
        lists.commandLineText = [vi] { return vi() ? vi()->commandLine : QString(); };
        lists.searchForward = [vi] { return !vi() || vi()->searchForward; };
        lists.setSearchDirection = [vi](bool forward) {
            if (vi())
                vi()->searchForward = forward;
        };
        lists.programPattern = [vi] { return vi() ? vi()->lastSearchText : QString(); };
        lists.setProgramPattern = [vi](const QString &pattern) {
            if (vi()) {
                vi()->lastSearchText = pattern;
                vi()->lastSearchIsRegex = true;
            }
            if (znApp())
                znApp()->setSearchPattern(pattern, true);
        };
        lists.ignoreCaseFor = [](const QString &pattern) {
            const CGlobalSettings *gs = globalSettingsInstance();
            return gs && gs->ignoreCaseFor(pattern);
        };
        // The romaji search line reads the dictionary named by romajiSearchDic;
        // without one (or when it cannot be read) the query finds its kana.
        CViEngine::romajiDictionary = [](const QString &dictionary, const QString &query) {
            QString regex;
            const CGlobalSettings *gs = globalSettingsInstance();
            const bool viParen = gs && gs->bools[GB::regexpViParen] != 0;
            if (loadRomajiDictionary(dictionary))
                romajiSearchRegex(query, regex, viParen);
            else
                romajiKanaRegex(query, regex, viParen);
            return regex;
        };
    }
    // A key interpreter set before start-up (tests) stays.
    if (!m_cmdLineHost)
        setCommandLineHost(m_viCmdHost.get());
    else
        setCommandLineHost(m_cmdLineHost);
    if (m_frame) {
        m_frame->selectAccelTableForMode();
        m_frame->updateModePanes();
    }
}

int CZnApp::exitInstance()
{
    // The user is told why (the program ends all the same: the documents
    // were asked about already). Without a user the destructor reports it.
    if (m_endedBySignal || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return m_exitCode;
    if (const QString failure = CProfileStore::instance().syncFailure(); !failure.isEmpty())
        QMessageBox::warning(nullptr, messageTitle(), settingsNotSavedMessage(failure));
    return m_exitCode;
}

void CZnApp::pushJumpPosition(QWidget *view, const SLayoutPos &pos)
{
    const CTextViewHandle v = CTextViewHandle::of(view);
    auto *doc = v ? dynamic_cast<CZnDoc *>(v.document()) : nullptr;
    if (!doc || !v.lineMgr())
        return;
    const STextPos at = v.toLogical(pos);
    SJumpBackEntry e;
    e.process = quint32(QCoreApplication::applicationPid());
    e.view = quint32(doc->id());
    e.hasPath = !doc->pathName().isEmpty();
    e.path = doc->pathName();
    if (!e.hasPath) {
        e.path = doc->title();
        if (e.path.size() >= 2 && e.path.endsWith(QLatin1String(" *")))
            e.path.chop(2);
    }
    e.line = at.line;
    e.column = at.offset;
    pushJumpBack(e);
}

QString CZnApp::previousDocumentPath() const
{
    return activeDocumentHistory.count() >= 2 ? activeDocumentHistory.getAt(1) : QString();
}

void CZnApp::OnPreviousFile()
{
    if (auto *frame = qobject_cast<QWidget *>(previousDocument.frame.data())) {
        if (m_frame)
            m_frame->activateChildFrame(frame);
        return;
    }
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return;
    if (!previousDocument.path.isEmpty()) {
        mgr->openDocumentFile(previousDocument.path);
        return;
    }
    if (previousDocument.title.isEmpty())
        return;
    CZnDoc *doc = mgr->findOpenDocument(previousDocument.title);
    if (!doc)
        doc = mgr->findUntitled(previousDocument.title);
    if (doc)
        mgr->activate(doc);
}

IScriptConsole *CZnApp::firstScriptConsole()
{
    QMutexLocker lock(&criticalSection);
    if (runningScripts.empty())
        return nullptr;
    return scriptLayer().scriptConsoleOf(runningScripts.front());
}

void CZnApp::registerScriptRun(CScriptRun *run)
{
    QMutexLocker lock(&criticalSection);
    runningScripts.push_back(run);
}

bool CZnApp::unregisterScriptRun(CScriptRun *run)
{
    QMutexLocker lock(&criticalSection);
    const auto it = std::find(runningScripts.begin(), runningScripts.end(), run);
    if (it == runningScripts.end())
        return false;
    runningScripts.erase(it);
    return true;
}

bool CZnApp::onIdle(int count)
{
    if (count == 0 && m_frame && m_frame->toolBar() && m_frame->toolBar()->isVisible())
        m_frame->updateCommandActions(m_frame->toolBar()->actions());
    if (count == 0 && m_frame)
        m_frame->clearStaleStatusText();
    // At count 50 a text view shows its folded-lines status when the
    // status bar's message pane is empty (the tab bar's stale hover
    // highlight belongs to the tab bar).
    if (count == 50 && m_frame && m_frame->zStatusBar() && m_frame->zStatusBar()->paneText(ZnPane::Message).isEmpty())
        if (auto *frame = qobject_cast<CChildFrame *>(m_frame->getActiveView()))
            if (CViewPane *pane = frame->activeView(); pane && pane->viHost() && pane->textView())
                showFoldedLinesStatus(pane->viHost(), CTextViewHandle(pane->textView()).core());
    return count < 100;
}

namespace {
// The event that runs the idle pass: posted at the loop's turn, behind what
// the input asked for.
const QEvent::Type kIdlePassEvent = QEvent::Type(QEvent::registerEventType());
}

void CZnApp::askIdleLoop()
{
    // The loop turns while the paint a key asked for still waits in the
    // queue (at low priority): the idle pass waits behind it, so that the
    // key's pixels go to the display before the command states are asked.
    if (!m_idlePending || m_inIdle || m_idlePassPosted)
        return;
    m_idlePassPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kIdlePassEvent), Qt::LowEventPriority);
}

void CZnApp::customEvent(QEvent *e)
{
    if (e->type() != kIdlePassEvent) {
        QApplication::customEvent(e);
        return;
    }
    m_idlePassPosted = false;
    runIdleLoop();
}

void CZnApp::runIdleLoop()
{
    if (!m_idlePending || m_inIdle)
        return;
    m_inIdle = true;
    for (int count = 0; onIdle(count); ++count) {
    }
    m_idlePending = false;
    m_inIdle = false;
}

bool CZnApp::eventFilter(QObject *watched, QEvent *e)
{
    // Input that comes while a save writes in the background runs at once:
    // the save writes from its own copy of the lines, and an edit waits in
    // the engine only until that copy is taken.
    switch (e->type()) {
    case QEvent::Timer:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::LayoutRequest:
        break;
    default:
        // (The idle pass's own event asks for no other.)
        if (e->type() != kIdlePassEvent)
            m_idlePending = true;
        break;
    }
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
         || e->type() == QEvent::MouseButtonDblClick)
        && m_frame) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(e);
        // An event passed on to a parent is recorded once.
        const bool repeat = m_lastMouse.type == int(e->type()) && m_lastMouse.time == me->timestamp()
                            && m_lastMouse.button == int(me->button());
        if (w && w->window() == m_frame && !repeat) {
            m_lastMouse = {int(e->type()), me->timestamp(), int(me->button())};
            // Button messages: left 0x201-0x203, right 0x204-0x206, middle 0x207-0x209.
            const Qt::MouseButton b = me->button();
            const int base = b == Qt::LeftButton     ? 0x201
                             : b == Qt::RightButton  ? 0x204
                             : b == Qt::MiddleButton ? 0x207
                                                     : 0x20B;
            const int offset = e->type() == QEvent::MouseButtonPress     ? 0
                               : e->type() == QEvent::MouseButtonRelease ? 1
                                                                         : 2;
            recordHistory(0x30000000u + quint32(base + offset));
        }
    }
    if (e->type() == QEvent::Wheel && m_frame) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *we = static_cast<QWheelEvent *>(e);
        const int delta = we->angleDelta().y() ? we->angleDelta().y() : we->angleDelta().x();
        if (w && w->window() == m_frame && delta != 0) {
            // Over the tab bar the wheel goes through the tabs; elsewhere Alt
            // with the wheel steps through the recently active views.
            if (m_frame->onTabBarWheel(we->globalPosition().toPoint(), delta, we->modifiers()))
                return true;
            if (we->modifiers() & Qt::AltModifier) {
                m_frame->runCommand(delta > 0 ? ID_NEWER_FREQUENT_WINDOW : ID_OLDER_FREQUENT_WINDOW);
                return true;
            }
        }
    }
    if (e->type() == QEvent::KeyPress && m_frame) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Shift+F4 with no document open opens the grep dialog with an empty pattern.
        auto *w = qobject_cast<QWidget *>(watched);
        if (k->key() == Qt::Key_F4 && (k->modifiers() & Qt::ShiftModifier) && !(k->modifiers() & Qt::ControlModifier)
            && w && w->window() == m_frame && m_frame->mdiArea()->subWindowList().isEmpty() && openGrepDialog) {
            openGrepDialog(QString());
            return true;
        }
        if (m_frame->preTranslateKeyPress(watched, k))
            return true;
    }
    return QApplication::eventFilter(watched, e);
}
