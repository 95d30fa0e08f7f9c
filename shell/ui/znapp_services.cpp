// The application services the text engine reaches through IAppServices.
#include "shell/ui/znapp.h"

#include "engine/appservices.h"
#include "engine/plantedkeys.h"
#include "engine/profile.h"
#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/cmdids_file.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typevalueservices.h"
#include "settings/typesettingsmgr.h"
#include "textwin/cmdlinehost.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "shell/rcfile.h"
#include "shell/framestatus.h"
#include "shell/ui/opendoc.h"
#include "view/layoutparams.h"
#include "document/docenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QLibrary>
#include <QUrl>

namespace {

// Type settings come from the application's type-settings manager, global
// settings from the settings it holds; status texts go to the main frame
// and messages to a message box (the status bar in headless runs).
class CZnAppServices : public CTypeValueServices<IAppServices> {
public:
    explicit CZnAppServices(CZnApp *app) : m_app(app) {}

    CTypeSettingsMgr *mgr() const { return m_app ? m_app->getTypeSettingsMgr() : nullptr; }
    const CGlobalSettings *globals() const
    {
        const CGlobalSettings *gs = globalSettingsInstance();
        return gs ? gs : (m_app ? m_app->getGlobalSettings() : nullptr);
    }

    CTypeSettings *typeSettings(const QString &name) override
    {
        CTypeSettingsMgr *m = mgr();
        if (!m)
            return nullptr;
        return m->typeSettings(name.isEmpty() ? QStringLiteral("Default") : name);
    }
    void destroyTypeSettings(CTypeSettings *ts) override
    {
        if (!ts)
            return;
        // Objects the manager keeps are not the engine's to free.
        if (CTypeSettingsMgr *m = mgr())
            for (const auto &[name, kept] : m->types)
                if (kept == ts)
                    return;
        delete ts;
    }
    int indexAtColumn(const CTypeSettings *ts, const QChar *first, const QChar *last, int column) override
    {
        return indexAtColumnOfType(ts, first, last, column);
    }
    bool globalBool(const QString &name, bool fallback) override
    {
        const CGlobalSettings *gs = globals();
        if (!gs || CGlobalSettings::boolIndex(name) < 0)
            return fallback;
        return gs->getBoolByName(name);
    }
    int globalEnum(const QString &name, int fallback) override
    {
        const CGlobalSettings *gs = globals();
        const int n = CGlobalSettings::enumIndex(name);
        return gs && n >= 0 ? gs->getEnum(n) : fallback;
    }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            setFrameStatusText(f, text);
    }

    bool hasSettingsManager() override { return mgr() != nullptr; }
    int globalInt(const QString &name, int fallback) override
    {
        const CGlobalSettings *gs = globals();
        return gs && CGlobalSettings::intIndex(name) >= 0 ? gs->getIntByName(name) : fallback;
    }
    QString globalString(const QString &name, const QString &fallback) override
    {
        const CGlobalSettings *gs = globals();
        return gs && CGlobalSettings::stringIndex(name) >= 0 ? gs->getStringByName(name) : fallback;
    }
    CTypeSettings *typeSettingsForPath(const QString &path) override
    {
        CTypeSettingsMgr *m = mgr();
        return m ? m->typeSettingsForExt(QFileInfo(path).suffix()) : nullptr;
    }
    QString diffLogPathOf(const QString &path) override
    {
        const CGlobalSettings *gs = globals();
        return gs ? gs->diffLogPathOf(path) : QString();
    }
    void showMessage(const QString &text) override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            // A headless run cannot answer a box.
            setStatusText(text);
            return;
        }
        QMessageBox::information(frameWindow(getMainFrame()), QStringLiteral("Zuno"), text);
    }

private:
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<IAppServices> makeAppServices(CZnApp *app)
{
    return std::make_unique<CZnAppServices>(app);
}

// ---------------------------------------------------------------- documents

void CZnApp::installDocumentHooks()
{
    docEnv().documentDestroyed = [this](CZnDoc *doc) { onDocumentDestroyed(doc); };
}

void CZnApp::onDocumentDestroyed(QObject *doc)
{
    if (closingFlag || reloadingDocument || !mainFrame())
        return;
    if (CDocManager *mgr = CDocManager::instance())
        for (CZnDoc *d : mgr->documents())
            if (d != doc)
                return;
    const CGlobalSettings *gs = globalSettingsInstance();
    if ((!gs || gs->bools[GB::cdHomeAtAllClosed]) && !homeDir.isEmpty())
        QDir::setCurrent(homeDir);
    if (!gs || gs->bools[GB::newdocAllclosed]) {
        // After the destructor: the frame's file-new command.
        CMainFrame *frame = mainFrame();
        QPointer<QWidget> frameAlive = frameWindow(frame);
        QMetaObject::invokeMethod(
            this,
            [this, frame, frameAlive] {
                CDocManager *mgr = CDocManager::instance();
                if (!frameAlive || closingFlag || !mgr || !mgr->documents().empty())
                    return;
                newAfterAllClosed = true;
                runFrameCommand(frame, ID_FILE_NEW);
                newAfterAllClosed = false;
            },
            Qt::QueuedConnection);
        return;
    }
    // Without vi commands the reset's start modes stand: no view is in vi
    // command mode then.
    if (ICommandLineHost *h = commandLineHost()) {
        h->reset();
        if (!gs || gs->bools[GB::vi])
            h->setMode(EViMode::Command);
    }
}

// ---------------------------------------------------------------- rc file

namespace {

// The files the program reads commands, keys or settings from later
// (engine/plantedkeys.h): the rc files, each type's abbreviation files and
// the settings stores (the key and menu assignments, the capability
// policies, the type settings).
CPlantedFiles g_plantedFiles("rc, abbreviation and settings files", [] {
    QStringList paths;
    auto *app = qobject_cast<CZnApp *>(QCoreApplication::instance());
    if (!app)
        return paths;
    const QString home = app->homeDir.isEmpty() ? QDir::homePath() : app->homeDir;
    for (const char *name : {"/.zunorc", "/.exrc"})
        paths << home + QLatin1String(name);
    if (CTypeSettingsMgr *types = app->getTypeSettingsMgr())
        for (const auto &[name, ts] : types->types)
            if (ts)
                for (const QString &file : splitFieldList(ts->strings[TS::abFile]))
                    if (!file.trimmed().isEmpty())
                        paths << programRelativePath(file.trimmed());
    CProfileStore &store = CProfileStore::instance();
    paths << store.profile().fileName() << store.registry().fileName() << QSettings().fileName();
    paths << CSettingsStore::instance().typeSettingsDir();
    return paths;
});

}  // namespace

void CZnApp::runRcFile()
{
    const QString home = homeDir.isEmpty() ? QDir::homePath() : homeDir;
    const QString path = rcFileToRun(home);
    if (path.isEmpty() || !m_vi)
        return;
    QString why;
    if (!rcFileIsTrusted(path, &why)) {
        setFrameStatusText(mainFrame(), QStringLiteral("%1 は実行しません (%2)").arg(path, why));
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = rcFileCommands(f.readAll());
    CViState *vi = viState(m_vi.get());
    const bool keep = vi->recordExHistory;
    vi->recordExHistory = false;
    for (const QString &line : lines) {
        viExecuteExCommand(*m_vi, line);
        // A shell command's output is read while it runs: the next line
        // waits for it (Esc ends it), as one typed after it would.
        while (shellCommandRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    vi->recordExHistory = keep;
}

void CZnApp::playSound(const QString &file)
{
    // The media library plays only RIFF wave files, and its loader thread
    // waits without end on one cut short before its format block: a file
    // that cannot be one is a quiet failure here.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 44)
        return;
    const QByteArray head = f.read(12);
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return;
    f.close();
    // The player's module lies beside the program (a module it cannot load
    // is a quiet failure too).
    using PlayWave = QObject *(*)(QObject *parent, QObject *player, const QString &path);
    static const PlayWave play = [] {
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/zn_sound"));
        return reinterpret_cast<PlayWave>(module.resolve("znPlayWave"));
    }();
    if (play)
        m_sound = play(this, m_sound, QFileInfo(file).absoluteFilePath());
}
