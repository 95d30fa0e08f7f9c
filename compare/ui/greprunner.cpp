#include "compare/ui/greprunner.h"

#include "document/recentlist.h"
#include "engine/effectgate.h"
#include "engine/engineedit.h"
#include "engine/lockedstring.h"
#include "engine/pathutil.h"
#include "engine/uithreadcall.h"
#include "search/grep.h"
#include "search/grepoutput.h"
#include "search/ui/grepdlg.h"
#include "document/zndoc.h"
#include "search/programpattern.h"
#include "search/searchpattern.h"
#include "settings/globalvalues.h"
#include "view/ui/textviewhandle.h"
#include "view/viewlinemgr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

CGlobalValues *settings()
{
    return globalValues();
}

bool gsBool(int index)
{
    const CGlobalValues *gs = settings();
    return gs && gs->bools[index] != 0;
}

}  // namespace

// The worker's requests, done on the user-interface thread. Each request is
// posted while the host's lock is held and takes that lock first when it
// runs, and the worker's wait for an opened file is a promise: the hand-over
// between the threads goes through the standard library, where thread
// checkers see it (Qt's own event queue and semaphores they cannot see).
class CGrepRunner::CWorkerHost : public IGrepHost {
public:
    explicit CWorkerHost(CGrepRunner *runner) : m_runner(runner) {}
    void grepProgress(const QString &folder) override
    {
        post([runner = m_runner, folder] {
            if (CTermGrepDlg *d = runner->progressDialog())
                d->showFolder(folder);
        });
    }
    void grepOpenDocument(const QString &path) override
    {
        // the worker waits until the file is open; the user-interface thread
        // never waits for the worker without running its event loop
        auto opened = std::make_shared<std::promise<void>>();
        std::future<void> done = opened->get_future();
        post([runner = m_runner, path, opened, judge = judge] {
            // opened as the request that started the run would have
            const CEffectJudgeScope asRequested(judge);
            runner->m_host.openResultFile(path);
            opened->set_value();
        });
        done.wait();
    }
    void grepCloseProgress() override
    {
        post([runner = m_runner] {
            if (CTermGrepDlg *d = runner->progressDialog())
                d->hide();
        });
    }
    void grepDone() override
    {
        post([runner = m_runner] { runner->finished(); });
    }

private:
    void post(std::function<void()> f) { postTo(m_runner, std::move(f)); }

    CGrepRunner *m_runner;

public:
    // The judge of the request that started the run (engine/effectgate.h);
    // set before the worker starts, read by the worker's requests only.
    EffectJudgeRef judge;
};

struct CGrepRunner::SState {
    CGrepJob job;
    std::unique_ptr<CWorkerHost> host;
    std::thread worker;
    QPointer<CTermGrepDlg> progress;
    QPointer<QWidget> undoView;  // the grep view whose undo group spans the run
    QElapsedTimer clock;
    // The judge of the request that started the run (engine/effectgate.h).
    EffectJudgeRef judge;

    ~SState()
    {
        if (worker.joinable())
            worker.detach();  // a run still going when the program ends
    }
};

CGrepRunner::CGrepRunner(IGrepRunHost &host) : m_host(host), m_state(std::make_unique<SState>()) {}

CGrepRunner::~CGrepRunner() = default;

CGrepJob &CGrepRunner::job()
{
    return m_state->job;
}

CTermGrepDlg *CGrepRunner::progressDialog() const
{
    return m_state->progress;
}

bool CGrepRunner::busy() const
{
    return m_state->job.busy;
}

bool CGrepRunner::focusProgress()
{
    if (!busy())
        return false;
    if (CTermGrepDlg *d = m_state->progress) {
        d->show();
        d->raise();
        d->activateWindow();
    }
    return true;
}

void CGrepRunner::stopAndWait()
{
    SState &s = *m_state;
    if (!s.job.busy)
        return;
    s.job.abortRequested = true;
    // the worker may wait for this thread (a file to open): keep serving it
    QEventLoop loop;
    while (s.job.busy) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

std::vector<SGrepDocument> CGrepRunner::openDocumentCopies() const
{
    std::vector<SGrepDocument> out;
    for (CZnDoc *doc : m_host.openDocuments()) {
        if (!doc || doc->isConsole || !doc->engine())
            continue;
        SGrepDocument d;
        d.name = doc->pathName().isEmpty() ? QStringLiteral("* ") + doc->title() : doc->pathName();
        if (d.name.endsWith(QLatin1String(" *")))
            d.name.chop(2);
        const CEngineText *e = doc->engineText();
        const int n = e->lineCount();
        for (int line = 1; line <= n; ++line) {
            QString text = e->lineString(line);
            if (line < n || e->endsWithNewline())
                text += QLatin1Char('\n');
            d.lines << text;
        }
        out.push_back(std::move(d));
    }
    return out;
}

void CGrepRunner::start(const QString &pattern, const QString &folder, const QString &fileTypes,
                        const QString &excludedTypes, bool openDocumentsOnly)
{
    SState &s = *m_state;
    if (s.job.busy || pattern.isEmpty())
        return;
    // The run reads the folder's files on a thread of its own, where no
    // judge answers: the folder is asked about here, for all of them.
    if (!openDocumentsOnly && !effectAllowed(EEffect::File, folder))
        return;
    s.judge = heldEffectJudge();
    CGlobalValues *gs = settings();
    m_host.searchForward(pattern, gsBool(GB::findRegexp));

    SGrepStart start;
    start.pattern = pattern;
    start.folder = folder;
    start.fileTypes = fileTypes;
    start.excludedTypes = excludedTypes;
    start.openDocumentsOnly = openDocumentsOnly;
    start.printNotMatching = gsBool(GB::grepPrNotMatchLine);
    start.firstMatchOnly = gsBool(GB::grepPrFirstMatched);
    uint32_t flags = 0;
    if (gs && gs->ignoreCaseFor(pattern))
        flags |= 0x2;
    if (gsBool(GB::findRegexp))
        flags |= gsBool(GB::regexpViParen) ? 0x80001 : 0x1;
    if (gsBool(GB::wordSearch))
        flags |= 0x60000;
    if (gsBool(GB::ingZenHan))
        flags |= 0x4;
    start.flags = flags;

    // the output: a new grep view, or the existing one emptied or with an
    // empty line between runs, brought forward
    if (gsBool(GB::grepNewOutputview) && !m_host.outputToBar()) {
        m_host.openOutputView(true, true);
    } else {
        if (gsBool(GB::clearOutputAtGrep))
            m_host.clearOutput(true);
        else
            s.job.queue(QStringLiteral("\n"));
        if (m_host.outputToBar() || m_host.hasGrepView())
            m_host.openOutputView(false, true);
    }
    s.job.options.subfolders = gsBool(GB::grepSubdir);
    s.job.options.onlyFileName = gsBool(GB::grepOnlyFileName);
    s.job.options.fileNameTogether = gsBool(GB::grepFileNameTogether);
    s.job.options.openMatchedFiles = gsBool(GB::openMatchedFiles);
    s.job.options.ansiKanaSjis = gsBool(GB::ANSIKanaSJIS);
    s.job.options.charCode = gs ? gs->getEnum(GE::grepCharCode) : 0;
    s.job.options.excludedFolders = gs ? gs->strings[GS::noGrepDir] : QString();
    QString error;
    if (!prepareGrepRun(s.job, start, error)) {
        if (!error.isEmpty())
            m_host.appendOutput(error, true, true);
        return;
    }
    if (openDocumentsOnly)
        s.job.documents = openDocumentCopies();
    // the whole run's output is undone in one step
    s.undoView = nullptr;
    if (gs && gs->getEnum(GE::insUndoUnit) == 0 && !m_host.outputToBar()) {
        if (!m_host.hasGrepView())
            m_host.openOutputView(false, true);
        const CTextViewHandle grepView(m_host.grepTextView());
        s.undoView = grepView ? grepView.widget() : nullptr;
        if (grepView && grepView.lineMgr())
            grepView.lineMgr()->beginUndoGroup();
    }
    m_running = true;
    CTextViewHandle::setGrepRunning(true);
    s.job.queue(grepHeaderText(s.job));
    if (!s.host)
        s.host = std::make_unique<CWorkerHost>(this);
    s.host->judge = s.judge;
    s.job.host = s.host.get();
    s.progress = new CTermGrepDlg(&s.job, m_host.grepWindow());
    s.progress->setAttribute(Qt::WA_DeleteOnClose, false);
    s.progress->setPattern(pattern);
    s.job.workerRunning = true;
    s.clock.start();
    CGrepJob *job = &s.job;
    s.worker = std::thread([job] {
        // the lowest time-sharing priority of this thread alone: Linux's idle
        // class would starve the run behind any busy process
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
        grepThreadProc(job);
    });
}

void CGrepRunner::finished()
{
    SState &s = *m_state;
    if (!s.job.busy)
        return;
    if (s.worker.joinable())
        s.worker.join();  // the worker has returned from its last call already
    const CEffectJudgeScope asRequested(std::exchange(s.judge, nullptr));
    // What the window has not taken yet of the run's text, a block at a time
    // as the window takes it (each ends a line; a long listing is not joined
    // into one string first), then the summary.
    grepResults.takeEachBlock([this](const QString &block) { m_host.appendOutput(block, false, true); });
    QString text = grepOutputQueue.takeAll();
    text += grepSummaryText(s.job, s.clock.elapsed() / 1000.0);
    m_host.appendOutput(text, true, true);
    s.job.busy = false;
    s.job.documents.clear();
    m_running = false;
    CTextViewHandle::setGrepRunning(false);
    if (const CTextViewHandle v = CTextViewHandle::of(s.undoView.data())) {
        if (v.lineMgr())
            v.lineMgr()->endUndoGroup();
        v.redraw();
    }
    s.undoView = nullptr;
    // the program-wide pattern becomes the grep pattern: its matches are
    // highlighted and find-next finds them
    programSearchPattern().setPattern(s.job.pattern, uint32_t(s.job.compileFlags));
    m_host.repaintActiveView();
    if (CTermGrepDlg *d = s.progress) {
        s.progress = nullptr;
        delete d;
    }
    m_host.setStatusText(QString());
}

void CGrepRunner::runDialog(const QString &patternIn, bool patternIsRegex, const QString &folderIn,
                            const QString &fileTypesIn)
{
    if (focusProgress())
        return;
    CGlobalValues *gs = settings();
    CGrepDlg dlg(m_host.grepWindow());
    QString folder = folderIn;
    if (folder.isEmpty())
        folder = !gsBool(GB::grepCurDir) && !grepDirectoryHistory().isEmpty() ? grepDirectoryHistory().getAt(0)
                                                                              : QDir::currentPath();
    normalizePath(folder, false);
    dlg.folder = folder;
    dlg.excludedTypes = gs ? gs->strings[GS::noGrepExt] : QString();
    dlg.excludedFolders = gs ? gs->strings[GS::noGrepDir] : QString();
    dlg.subfolders = gsBool(GB::grepSubdir);
    dlg.wholeWords = gsBool(GB::wordSearch);
    dlg.widthAlike = gsBool(GB::ingZenHan);
    dlg.onlyFileName = gsBool(GB::grepOnlyFileName);
    dlg.fileNameTogether = gsBool(GB::grepFileNameTogether);
    dlg.firstMatched = gsBool(GB::grepPrFirstMatched);
    dlg.notMatching = gsBool(GB::grepPrNotMatchLine);
    dlg.newOutputView = gsBool(GB::grepNewOutputview);
    dlg.openedDocs = gsBool(GB::grepOpenedDocs);
    dlg.openMatched = gsBool(GB::openMatchedFiles);
    dlg.outputToBar = gsBool(GB::outputViewOrBar);
    dlg.fileTypes = fileTypesIn.isEmpty() ? m_lastTypes : fileTypesIn;
    if (gsBool(GB::grepCrntExt) && fileTypesIn.isEmpty() && gs)
        if (CZnDoc *doc = m_host.activeDocument())
            if (!doc->pathName().isEmpty())
                grepExtGroupFor(dlg.fileTypes, doc->pathName(), gs->strings[GS::grepExtList]);
    if (!patternIn.isEmpty()) {
        dlg.regex = patternIsRegex || gsBool(GB::findRegexp);
        dlg.pattern =
            gsBool(GB::findRegexp) && !patternIsRegex ? CSearchPattern::escapeRegexMeta(patternIn) : patternIn;
    } else {
        dlg.regex = !m_host.lastSearchText().isEmpty() ? m_host.lastSearchIsRegex() : gsBool(GB::findRegexp);
    }
    dlg.caseMode = gsBool(GB::ignorecase) ? 2 : gsBool(GB::iclower) ? 1 : 0;
    dlg.charCode = gs ? gs->getEnum(GE::grepCharCode) : 0;
    dlg.searchHistory = m_host.searchHistory();
    dlg.extGroups = gs ? gs->strings[GS::grepExtList].split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    dlg.dirHistory = grepDirectoryHistory().entries();
    dlg.favoriteDirs = favoriteGrepDirectoryList().entries();
    const int result = dlg.exec();
    if (dlg.favoritesChanged) {
        CZRecentFileList &favourites = favoriteGrepDirectoryList();
        favourites.clear();
        for (auto it = dlg.favoriteDirs.crbegin(); it != dlg.favoriteDirs.crend(); ++it)
            favourites.add(*it);
        favourites.writeList();
    }
    if (result != QDialog::Accepted || !gs)
        return;
    gs->bools[GB::findRegexp] = dlg.regex;
    m_host.setLastSearchIsRegex(dlg.regex);
    gs->bools[GB::grepSubdir] = dlg.subfolders;
    gs->bools[GB::wordSearch] = dlg.wholeWords;
    gs->bools[GB::ingZenHan] = dlg.widthAlike;
    gs->bools[GB::grepOpenedDocs] = dlg.openedDocs;
    gs->bools[GB::openMatchedFiles] = dlg.openMatched;
    gs->bools[GB::ignorecase] = dlg.caseMode == 2;
    gs->bools[GB::iclower] = dlg.caseMode == 1;
    gs->setEnum(GE::grepCharCode, dlg.charCode);
    gs->strings[GS::noGrepExt] = dlg.excludedTypes;
    gs->strings[GS::noGrepDir] = dlg.excludedFolders;
    gs->bools[GB::grepOnlyFileName] = dlg.onlyFileName;
    gs->bools[GB::grepFileNameTogether] = dlg.fileNameTogether;
    gs->bools[GB::grepPrNotMatchLine] = dlg.notMatching;
    gs->bools[GB::grepPrFirstMatched] = dlg.firstMatched;
    gs->bools[GB::grepNewOutputview] = dlg.newOutputView;
    start(dlg.pattern, dlg.folder, dlg.fileTypes, dlg.excludedTypes, dlg.openedDocs);
    QString dir = dlg.folder;
    normalizePath(dir, false);
    grepDirectoryHistory().add(dir);
    grepDirectoryHistory().writeList();
    m_lastTypes = dlg.fileTypes;
    gs->saveToRegistry();
    m_host.repaintActiveView();
}
