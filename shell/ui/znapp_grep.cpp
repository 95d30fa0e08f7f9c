// The application's side of grep: starting a run from the dialog or the ex
// command, the worker thread, the host that turns the worker's requests into
// calls on the user-interface thread, and the completion.

#include "doc/recentlist.h"
#include "shell/ui/znapp.h"

#include "engine/editengine.h"
#include "engine/lockedstring.h"
#include "engine/pathutil.h"
#include "engine/uithreadcall.h"
#include "search/ui/grepdlg.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "doc/zndoc.h"
#include "edit/viengine.h"
#include "search/searchpattern.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <future>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Gives null while there is no application object, so callers must test the result before using
// it.
CGlobalSettings *settings()
{
    return znApp() ? znApp()->getGlobalSettings() : nullptr;
}

// A missing settings object reads as false, so options read through here are off rather than a
// crash.
bool gsBool(int index)
{
    const CGlobalSettings *gs = settings();
    return gs && gs->bools[index] != 0;
}

// The worker's requests, done on the user-interface thread. Each request is
// posted while the host's lock is held and takes that lock first when it
// runs, and the worker's wait for an opened file is a promise: the hand-over
// between the threads goes through the standard library, where thread
// checkers see it (Qt's own event queue and semaphores they cannot see).
class CGrepHost : public IGrepHost {
public:
    explicit CGrepHost(CZnApp *app) : m_app(app) {}
    void grepProgress(const QString &folder) override
    {
        // The folder is captured by value because the worker moves on before the call runs. The
        // dialog is looked up inside the call, not when posting: onGrepFinished may have deleted
        // it by then, and the call then does nothing.
        post([app = m_app, folder] {
            if (CTermGrepDlg *d = app->grepProgressDialog())
                d->showFolder(folder);
        });
    }
    void grepOpenDocument(const QString &path) override
    {
        // the worker waits until the file is open; the user-interface thread
        // never waits for the worker without running its event loop
        auto opened = std::make_shared<std::promise<void>>();
        // The promise is shared because std::function needs a copyable callable and a promise
        // cannot be copied. Sharing also keeps it alive for whichever thread lets go of it last.
        std::future<void> done = opened->get_future();
        post([app = m_app, path, opened] {
            app->documentLayer().openDocumentFile(path);
            opened->set_value();
        });
        done.wait();
    }
    void grepCloseProgress() override
    {
        post([app = m_app] {
            if (CTermGrepDlg *d = app->grepProgressDialog())
                d->hide();
        });
    }
    void grepDone() override
    {
        // This must be the worker's last request. onGrepFinished joins the worker on the
        // user-interface thread, so a later grepOpenDocument would wait for a thread that is
        // itself waiting in the join.
        post([app = m_app] { app->onGrepFinished(); });
    }

private:
    void post(std::function<void()> f) { postTo(m_app, std::move(f)); }

    CZnApp *m_app;
};

// The state of the single run the program can have at a time. The worker and the user-interface
// thread both use the job. The two QPointers turn null when their widget is destroyed, so the
// completion can test them.
struct SGrepState {
    CGrepJob job;
    std::unique_ptr<CGrepHost> host;
    std::thread worker;
    QPointer<CTermGrepDlg> progress;
    QPointer<CZnView> undoView;  // the grep view whose undo group spans the run
    QElapsedTimer clock;

    // Destroying a std::thread that is still joinable calls std::terminate, hence the detach.
    ~SGrepState()
    {
        if (worker.joinable())
            worker.detach();  // a run still going when the program ends
    }
};

SGrepState &state()
{
    static SGrepState s;
    return s;
}

}  // namespace

CGrepJob &CZnApp::grepJob()
{
    return state().job;
}

CTermGrepDlg *CZnApp::grepProgressDialog() const
{
    return state().progress;
}

// Stays true past the worker's end, until onGrepFinished has joined it and written the last
// output.
bool CZnApp::grepBusy() const
{
    return state().job.busy;
}

// The result tells whether a run is on, not whether a dialog was shown: it is true during a run
// even when the progress dialog is gone. runGrepDialog relies on this to refuse a second run.
bool CZnApp::focusGrepProgress()
{
    if (!grepBusy())
        return false;
    if (CTermGrepDlg *d = state().progress) {
        d->show();
        d->raise();
        d->activateWindow();
    }
    return true;
}

// Asks the run to stop and returns once onGrepFinished has cleared the busy flag. That completion
// arrives as a posted call, so a plain join here would not do: events have to be processed for it
// to run.
void CZnApp::stopGrepAndWait()
{
    SGrepState &s = state();
    if (!s.job.busy)
        return;
    s.job.abortRequested = true;
    // the worker may wait for this thread (a file to open): keep serving it
    QEventLoop loop;
    while (s.job.busy) {
        // Nothing else quits this loop, so the timer ends each pass after about 10 ms and lets the
        // busy flag be tested again.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Copies the text of the open documents on the user-interface thread, so that the job carries its
// own lines. Consoles and documents without an engine are left out.
std::vector<SGrepDocument> CZnApp::grepOpenDocuments() const
{
    std::vector<SGrepDocument> out;
    CDocManager *dm = CDocManager::instance();
    if (!dm)
        return out;
    for (CZnDoc *doc : dm->documents()) {
        if (!doc || doc->isConsole || !doc->engine())
            continue;
        SGrepDocument d;
        d.name = doc->pathName().isEmpty() ? QStringLiteral("* ") + doc->title() : doc->pathName();
        // A trailing " *" is cut from the name: an unsaved document titled "Memo *" first becomes
        // "* Memo *" and then "* Memo".
        if (d.name.endsWith(QLatin1String(" *")))
            d.name.chop(2);
        const CEditEngine *e = doc->engine();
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

// Does nothing during a run or for an empty pattern. Otherwise it fills the job from the arguments
// and the settings, prepares the output, and starts the thread last, when the worker can find
// everything in place.
void CZnApp::startGrep(const QString &pattern, const QString &folder, const QString &fileTypes,
                       const QString &excludedTypes, bool openDocumentsOnly)
{
    SGrepState &s = state();
    if (s.job.busy || pattern.isEmpty())
        return;
    CGlobalSettings *gs = getGlobalSettings();
    setSearchPattern(pattern, gsBool(GB::findRegexp));
    if (m_vi)
        m_vi->searchForward = true;

    SGrepStart start;
    start.pattern = pattern;
    start.folder = folder;
    start.fileTypes = fileTypes;
    start.excludedTypes = excludedTypes;
    start.openDocumentsOnly = openDocumentsOnly;
    start.printNotMatching = gsBool(GB::grepPrNotMatchLine);
    start.firstMatchOnly = gsBool(GB::grepPrFirstMatched);
    // The options add their bits independently, except that regexpViParen counts only while
    // findRegexp is on. Ignoring case, a regular expression without regexpViParen, wordSearch and
    // ingZenHan together give 0x2 | 0x1 | 0x60000 | 0x4 = 0x60007; with regexpViParen it is
    // 0xE0007.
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
    if (gsBool(GB::grepNewOutputview) && !outputToBar()) {
        openOutputView(true, true);
    } else {
        if (gsBool(GB::clearOutputAtGrep))
            clearOutput(true);
        else
            s.job.queue(QStringLiteral("\n"));
        // With neither the bar nor an existing grep view, no view is opened here; the undo step
        // below opens one if it needs it.
        if (outputToBar() || grepView)
            openOutputView(false, true);
    }
    s.job.options.subfolders = gsBool(GB::grepSubdir);
    s.job.options.onlyFileName = gsBool(GB::grepOnlyFileName);
    s.job.options.fileNameTogether = gsBool(GB::grepFileNameTogether);
    s.job.options.openMatchedFiles = gsBool(GB::openMatchedFiles);
    s.job.options.ansiKanaSjis = gsBool(GB::ANSIKanaSJIS);
    s.job.options.charCode = gs ? gs->getEnum(GE::grepCharCode) : 0;
    s.job.options.excludedFolders = gs ? gs->strings[GS::noGrepDir] : QString();
    QString error;
    // A refusal can return directly, since the undo group, the running flags, the dialog and the
    // thread all come later. An empty error text means the run ends without a message.
    if (!prepareGrepRun(s.job, start, error)) {
        if (!error.isEmpty())
            appendOutput(error, true, true);
        return;
    }
    if (openDocumentsOnly)
        s.job.documents = grepOpenDocuments();
    // the whole run's output is undone in one step
    s.undoView = nullptr;
    if (gs && gs->getEnum(GE::insUndoUnit) == 0 && !outputToBar()) {
        if (!grepView)
            openOutputView(false, true);
        // The view is remembered so that onGrepFinished closes the group on the view where it was
        // opened, even if grepView has changed meanwhile.
        s.undoView = qobject_cast<CZnView *>(grepView.data());
        if (s.undoView && s.undoView->lineMgr())
            s.undoView->lineMgr()->beginUndoGroup();
    }
    grepRunning = true;
    CZnView::setGrepRunning(true);
    s.job.queue(grepHeaderText(s.job));
    // Made for the first run and kept for later ones. The job holds only a plain pointer, so the
    // state must go on owning the host.
    if (!s.host)
        s.host = std::make_unique<CGrepHost>(this);
    s.job.host = s.host.get();
    s.progress = new CTermGrepDlg(&s.job, mainFrame());
    // A dialog the user closes must survive, because focusGrepProgress can show it again;
    // onGrepFinished deletes it.
    s.progress->setAttribute(Qt::WA_DeleteOnClose, false);
    s.progress->setPattern(pattern);
    s.job.workerRunning = true;
    s.clock.start();
    CGrepJob *job = &s.job;
    // Assigning to a thread that is still joinable would terminate the program. The busy test at
    // the top prevents that, because busy is cleared only after the join.
    s.worker = std::thread([job] {
        // the lowest time-sharing priority of this thread alone: Linux's idle
        // class would starve the run behind any busy process
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
        grepThreadProc(job);
    });
}

// Completes a run on the user-interface thread; a call without a run does nothing. The order
// matters: join, take the remaining output, add the summary, and only then close the undo group,
// so that the summary belongs to the same undo step.
void CZnApp::onGrepFinished()
{
    SGrepState &s = state();
    if (!s.job.busy)
        return;
    if (s.worker.joinable())
        s.worker.join();  // the worker has returned from its last call already
    // Taken after the join, when the worker can add nothing more, so the summary ends the output.
    // The clock counts milliseconds: 2500 is passed on as 2.5 seconds.
    QString text = grepOutputQueue.takeAll();
    text += grepSummaryText(s.job, s.clock.elapsed() / 1000.0);
    appendOutput(text, true, true);
    // This is what lets stopGrepAndWait leave its loop.
    s.job.busy = false;
    s.job.documents.clear();
    grepRunning = false;
    CZnView::setGrepRunning(false);
    if (CZnView *v = s.undoView) {
        if (v->lineMgr())
            v->lineMgr()->endUndoGroup();
        v->redraw();
    }
    s.undoView = nullptr;
    // the program-wide pattern becomes the grep pattern: its matches are
    // highlighted and find-next finds them
    programSearchPattern().setPattern(s.job.pattern, uint32_t(s.job.compileFlags));
    if (QWidget *v = getActiveView())
        v->update();
    if (CTermGrepDlg *d = s.progress) {
        // Cleared before the delete, so that grepProgressDialog already gives null while the
        // dialog is being destroyed.
        s.progress = nullptr;
        delete d;
    }
    if (m_frame)
        m_frame->setStatusText(QString());
}

// Fills the dialog from the arguments, the settings and the histories, and on acceptance writes
// the choices back and starts the run. An empty folder or type list means that a remembered value
// is used.
void CZnApp::runGrepDialog(const QString &patternIn, bool patternIsRegex, const QString &folderIn,
                           const QString &fileTypesIn)
{
    if (focusGrepProgress())
        return;
    CGlobalSettings *gs = getGlobalSettings();
    CGrepDlg dlg(mainFrame());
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
    dlg.fileTypes = fileTypesIn.isEmpty() ? lastGrepTypes : fileTypesIn;
    // The active document's extension may change the types only when the caller gave none.
    if (gsBool(GB::grepCrntExt) && fileTypesIn.isEmpty() && gs && CDocManager::instance())
        if (CZnDoc *doc = CDocManager::instance()->activeDocument())
            if (!doc->pathName().isEmpty())
                grepExtGroupFor(dlg.fileTypes, doc->pathName(), gs->strings[GS::grepExtList]);
    if (!patternIn.isEmpty()) {
        dlg.regex = patternIsRegex || gsBool(GB::findRegexp);
        // A plain pattern is escaped when findRegexp is on, because the dialog then opens in
        // regular expression mode: the dot in "a.b" would otherwise match any character. A pattern
        // that already is a regular expression passes unchanged.
        dlg.pattern =
            gsBool(GB::findRegexp) && !patternIsRegex ? CSearchPattern::escapeRegexMeta(patternIn) : patternIn;
    } else {
        dlg.regex = !lastSearchText.isEmpty() ? lastSearchIsRegex : gsBool(GB::findRegexp);
    }
    // Two settings become one choice, and ignorecase wins if both are on. Accepting the dialog
    // writes back at most one of them.
    dlg.caseMode = gsBool(GB::ignorecase) ? 2 : gsBool(GB::iclower) ? 1 : 0;
    dlg.charCode = gs ? gs->getEnum(GE::grepCharCode) : 0;
    dlg.searchHistory = findHistory.entries();
    dlg.extGroups = gs ? gs->strings[GS::grepExtList].split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    dlg.dirHistory = grepDirectoryHistory().entries();
    dlg.favoriteDirs = favoriteGrepDirectoryList().entries();
    const int result = dlg.exec();
    // Stands before the test of the result, so edited favourites are kept even if the dialog is
    // cancelled.
    if (dlg.favoritesChanged) {
        CZRecentFileList &favourites = favoriteGrepDirectoryList();
        favourites.clear();
        // Added from last to first, A, B, C as C, B, A, which keeps the dialog's order in a list
        // that puts new entries in front.
        for (auto it = dlg.favoriteDirs.crbegin(); it != dlg.favoriteDirs.crend(); ++it)
            favourites.add(*it);
        favourites.writeList();
    }
    if (result != QDialog::Accepted || !gs)
        return;
    // The settings must be written before startGrep, which reads most options from them and takes
    // only five values as arguments.
    gs->bools[GB::findRegexp] = dlg.regex;
    lastSearchIsRegex = dlg.regex;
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
    startGrep(dlg.pattern, dlg.folder, dlg.fileTypes, dlg.excludedTypes, dlg.openedDocs);
    QString dir = dlg.folder;
    normalizePath(dir, false);
    grepDirectoryHistory().add(dir);
    grepDirectoryHistory().writeList();
    lastGrepTypes = dlg.fileTypes;
    gs->saveToRegistry();
    if (QWidget *v = getActiveView())
        v->update();
}
