// The open core and the document manager.
#include "settings/globalvalues.h"
#include "shell/ui/opendoc.h"
#include "shell/openrequest.h"
#include "shell/docmanagerenv.h"
#include "shell/ui/projectapphost.h"

#include "engine/effectgate.h"
#include "shell/ui/viewshostadapter.h"
#include "views/bindoc.h"
#include "views/projectdoc.h"
#include "views/ui/projectframe.h"
#include "views/ui/binframe.h"
#include "views/ui/binview.h"

#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/pathquery.h"
#include "engine/profile.h"
#include "engine/syserror.h"
#include "search/difflog.h"
#include "compare/ui/compare.h"
#include "compare/ui/difflogcmds.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_views.h"
#include "settings/cmdids_window.h"
#include "settings/menu.h"
#include "settings/typevalues.h"
#include "settings/typesettingsmgr.h"
#include "shell/commandline.h"
#include "document/docregistry.h"
#include "document/mrufilelines.h"
#include "document/recentlist.h"
#include "shell/session.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/comparewiring.h"
#include "shell/ui/mditabswiring.h"
#include "shell/ui/textviewapp.h"
#include "view/ui/winlistdlg.h"
#include "frame/ui/zfiledialog.h"
#include "shell/ui/textwinwiring.h"
#include "textwin/ui/viewvihost.h"
#include "handover/ui/dupopendlg.h"
#include "handover/ui/handoverlink.h"
#include "view/ui/textviewhandle.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "outline/ui/outlinebar.h"
#include "textwin/cmdlinehost.h"
#include "shell/ui/znapp.h"
#include "edit/vientry.h"
#include "document/zndoc_rules.h"
#include "shell/windowplacement.h"
#include "document/docenv.h"
#include "document/docui.h"
#include "document/doctypes.h"
#include "document/ui/docboxes.h"
#include "engine/ui/desktopopen.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <map>

namespace {

// How long a request handed to another process waits for its answer.
constexpr int kHandoverWait = 5000;

// The first manager built, or null before it and after its destruction. The free functions and
// CDocManager::instance() reach the manager through it.
CDocManager *g_manager = nullptr;

// The application and the document manager as documents see them.
class CDocAppHooks final : public IDocAppHooks {
public:
    // Neither pointer is owned. The object sits behind docEnv().app, through which documents reach
    // the application and the manager.
    CDocAppHooks(CZnApp *app, CDocManager *mgr) : m_app(app), m_mgr(mgr) {}
    std::optional<int> executedCommands() override { return m_app->executedCommands; }
    CZnDoc *findOpenDocument(const QString &path, CZnDoc *self) override { return m_mgr->findOpenDocument(path, self); }
    // The text document asked to close first, in a queued call: the binary
    // open is queued behind it, so that it does not find the text document
    // still open (and keeps the judge of the request that asked for it).
    // That close is a reload's: the last text document closed leaves no new
    // empty one in front of the binary window.
    void reopenAsBinary(const QString &path) override
    {
        CDocManager *mgr = m_mgr;
        CZnApp *app = m_app;
        // Raised here and lowered as the queued call starts, so it covers the text document's
        // close, which is queued earlier.
        app->reloadingDocument = true;
        QMetaObject::invokeMethod(
            mgr,
            [mgr, app, path, judge = heldEffectJudge()] {
                app->reloadingDocument = false;
                CEffectJudgeScope scope(judge);
                // openPath copies the flag into its context and also skips the project route while
                // it is set. It is raised for this single open.
                mgr->openAsBinary = true;
                mgr->openPath(path);
                mgr->openAsBinary = false;
            },
            Qt::QueuedConnection);
    }
    void addRecentFile(const QString &path) override { m_app->AddToRecentFileList(path); }
    void addRecentFolder(const QString &folder) override
    {
        recentDirectoryList().add(folder);
        recentDirectoryList().writeList();
    }
    void activateDocument(CZnDoc *doc) override { m_mgr->activate(doc); }
    void appendOutput(const QString &text) override { m_app->appendOutput(text, true, false); }

private:
    CZnApp *m_app;
    CDocManager *m_mgr;
};
std::unique_ptr<CDocAppHooks> g_appHooks;

// The document manager as the application sees it.
class CAppDocumentLayer final : public IAppDocumentLayer {
public:
    explicit CAppDocumentLayer(CDocManager *mgr) : m_mgr(mgr) {}
    bool openCommandLineDocuments(const CZCommandLineInfo &info, const SCommandLineEnv &env) override
    {
        // The environment given is const, so a copy receives the current directory when none was
        // named; relative file names need a base.
        SCommandLineEnv e = env;
        if (e.currentDir.isEmpty())
            e.currentDir = QDir::currentPath();
        return m_mgr->openCommandLineFiles(info, e);
    }
    // Returns a frame, not the document. Null also covers a path that opened as a binary,
    // directory, project or web window, since openPath returns no text document for these.
    QObject *openDocumentFile(const QString &path) override
    {
        CZnDoc *d = m_mgr->openDocumentFile(path);
        const std::vector<CChildFrame *> frames = d ? m_mgr->framesOf(d) : std::vector<CChildFrame *>();
        return frames.empty() ? nullptr : frames.front();
    }

private:
    CDocManager *m_mgr;
};
std::unique_ptr<CAppDocumentLayer> g_documentLayer;

// The document manager's environment in the editor: its boxes, the ex
// interpreter and the question about a file another process holds.
class CAppDocManagerEnv final : public IDocManagerEnv {
public:
    CZnApp *app = nullptr;
    void runExCommand(const QString &command) override
    {
        if (CViEngine *vi = app ? app->viEngine() : nullptr)
            viExecuteExCommand(*vi, command);
    }
    // The dialog's close button sends "c=" to the holder.
    bool askSwitchToHolder(const QString &server, const QString &path) override
    {
        // The wait is 30 seconds, against 5 for an open request: the holder handles "c=" with
        // saveModified, which may have to ask its user first. Just an accepted dialog means
        // switching to the holder.
        CDupOpenDlg dlg(
            path, [server, path] { sendHandoverTokens(server, {QStringLiteral("c=") + path}, 30000); }, getMainFrame());
        return dlg.exec() == QDialog::Accepted;
    }
};

}  // namespace

// ---------------------------------------------------------------- manager

CDocManager::CDocManager(QObject *parent)
    : QObject(parent), m_secondary(std::make_unique<CSecondaryDocuments>(this, static_cast<IFrameHost &>(*this),
                                                                         static_cast<ISecondaryDocsHost &>(*this))),
      m_projectApp(makeProjectAppHost()),
      m_projects(std::make_unique<CProjectDocuments>(this, static_cast<IFrameHost &>(*this),
                                                     static_cast<IProjectDocsHost &>(*this), *m_projectApp)),
      m_closing(std::make_unique<CDocClosing>(static_cast<IDocClosingHost &>(*this)))
{
    // A later manager does not replace the first one.
    if (!g_manager)
        g_manager = this;
    // A binary document reloads through the manager that holds it.
    CBinDoc::reloadProc = [](CBinDoc *doc, int code) {
        // The callback is a static of CBinDoc, so it captures no manager; the document's parent
        // leads to the right one. A document with another parent is left as it is.
        if (auto *owner = qobject_cast<CDocManager *>(doc->parent()))
            owner->reloadBinary(doc, code);
    };
}

CDocManager::~CDocManager()
{
    // The documents are children of this object, and the QObject base would delete them only after
    // the members, such as the frame list, are gone. They are deleted here while the members still
    // exist. An entry whose document is already gone holds null, which delete ignores.
    for (const QPointer<CZnDoc> &d : m_docs)
        delete d.data();
    if (g_manager == this)
        g_manager = nullptr;
}

CDocManager *CDocManager::instance()
{
    return g_manager;
}

// ---------------------------------------------------------------- environment

EDocAnswer IDocManagerEnv::question(const QString &text)
{
    return docUi().ask(text);
}

void IDocManagerEnv::statusText(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

void IDocManagerEnv::message(const QString &text)
{
    docUi().message(text);
}

void IDocManagerEnv::outputText(const QString &text)
{
    if (CZnApp *app = znApp())
        app->appendOutput(text, true, false);
}

QStringList IDocManagerEnv::openDialog(const QString &initialName, bool readOnly, bool &binary)
{
    (void)readOnly;
    return runDocumentOpenDialog(initialName, binary);
}

QString IDocManagerEnv::folderDialog()
{
    return QFileDialog::getExistingDirectory(
        getMainFrame(), QStringLiteral("ディレクトリを選択してください"), QDir::currentPath());
}

qint64 IDocManagerEnv::sendTokens(const QString &server, const QStringList &tokens, int waitMs)
{
    return sendHandoverTokens(server, tokens, waitMs);
}

IDocManagerEnv *docManagerEnvironment()
{
    CDocManager *mgr = CDocManager::instance();
    // Null without a manager; with one there is an environment even before one has been set.
    return mgr ? &mgr->environment() : nullptr;
}

IDocManagerEnv &CDocManager::environment() const
{
    // The base class has working versions of its methods, so a plain instance serves until
    // setEnvironment is called. Callers can use the reference without a check.
    static IDocManagerEnv none;
    return m_env ? *m_env : none;
}

EDocAnswer CDocManager::ask(const QString &text)
{
    return environment().question(text);
}

void CDocManager::say(const QString &text)
{
    environment().statusText(text);
}

// ---------------------------------------------------------------- the secondary documents' host

CZnDoc *CDocManager::openAsText(const QString &path)
{
    // forceText makes openPath skip the project route and is passed on to the classification. The
    // earlier value comes back, so a nested call does not end an outer request early.
    const bool keepForce = forceText;
    forceText = true;
    CZnDoc *text = openPath(path);
    forceText = keepForce;
    return text;
}

void CDocManager::showBinaryOffset(quint32 offset, int byte)
{
    if (CMainFrame *f = getMainFrame())
        f->setBinaryOffsetPane(offset, byte);
}

void CDocManager::openSettingsPage(int page)
{
    if (CMainFrame *mf = getMainFrame())
        mf->openGlobalSettingsDialog(page);
}

bool CDocManager::activateInMainFrame(QWidget *frame)
{
    CMainFrame *f = getMainFrame();
    if (f)
        f->activateChildFrame(frame);
    // Tells whether there was a main frame to ask, not whether the activation took place.
    return f != nullptr;
}

void CDocManager::addRecentFile(const QString &path)
{
    if (CZnApp *app = znApp())
        app->AddToRecentFileList(path);
}

void CDocManager::addRecentFolder(const QString &folder)
{
    docApp().addRecentFolder(folder);
}

// ---------------------------------------------------------------- the projects' host

void CDocManager::openAtLine(const QString &path, int line)
{
    CZnDoc *d = openPath(path);
    if (d && line > 0)
        gotoLine(d, line);
}

// Opens many documents in slices through CSlicedOpener and returns before they are all open. What
// the steps share lives in a shared_ptr that their lambdas hold. The manager's flags are changed
// just during a slice, and one window is activated at the end instead of one per document.
void CDocManager::openRowBehind(SOpenRow row, QObject *owner)
{
    struct SRowState {
        QPointer<QObject> owner;
        bool owned = false;
        // Maximised like the window active when the row began.
        bool maximize = false;
        // The manager's state outside the running slice.
        bool wasBehind = false;
        bool wasMaximize = false;
        QPointer<CZnDoc> last;
        // Ended by the user: what the row did not open stays closed.
        bool cancelled = false;
    };
    auto state = std::make_shared<SRowState>();
    state->owner = owner;
    // A null QPointer alone could mean "no owner given" or "owner deleted". This flag keeps the
    // two apart, so ownerThere is true without an owner and false once a given one has died.
    state->owned = owner != nullptr;
    QMdiSubWindow *active = m_mdi ? m_mdi->activeSubWindow() : nullptr;
    state->maximize = active ? active->isMaximized() : globalBoolOrDefault(GB::maximizeChFrame);
    auto ownerThere = [state] { return !state->owned || state->owner; };
    CSlicedOpener::SSteps steps;
    // True goes on with the next document, also after a refused or failed one; false ends the row.
    steps.open = [this, state, accept = row.accept, named = row.asNamedFile](const SSessionDocument &d) {
        if (accept && !accept(d.path))
            return true;
        // Cleared before the open so that just this document's question can set it; openPath sets
        // it when a missing file is answered with Cancel during a row.
        rowCancelled = false;
        // openDocumentFile also restores the remembered caret position and closes untouched
        // untitled documents; openPath alone does neither of these by itself.
        CZnDoc *doc = named ? openDocumentFile(d.path) : openPath(d.path);
        // キャンセル to a question about one of the row's files ends the row.
        if (std::exchange(rowCancelled, false)) {
            state->cancelled = true;
            return false;
        }
        if (!doc)
            return true;
        // Just text documents are remembered here, so a directory or binary window is not the
        // fallback that gets activated at the end.
        state->last = doc;
        if (d.line > 0)
            gotoLine(doc, d.line);
        return true;
    };
    steps.beginSlice = [this, state, ownerThere, begin = row.beginSlice] {
        // Set for the slice alone, so a file the user opens between two slices is activated and
        // maximised in the normal way. The old values are kept per slice because they may differ
        // from one slice to the next.
        state->wasBehind = std::exchange(openingBehind, true);
        state->wasMaximize = std::exchange(m_behindMaximize, state->maximize);
        if (begin && ownerThere())
            begin();
    };
    steps.endSlice = [this, state, ownerThere, end = row.endSlice] {
        // The caller's own end step runs while the flags still stand, the mirror image of
        // beginSlice.
        if (end && ownerThere())
            end();
        openingBehind = state->wasBehind;
        m_behindMaximize = state->wasMaximize;
    };
    steps.finished = [this, state, activePath = row.activePath] {
        if (!activePath.isEmpty() && !state->cancelled && QFileInfo::exists(activePath)) {
            // As a plain open of the path would (a project or a folder too);
            // a missing file is not asked about a second time.
            const bool keepRestore = std::exchange(restoreRememberedPosition, true);
            // For a file the row has already opened this finds it open and activates it. The
            // switch around it lets a file that was not in the row go to its remembered caret
            // position.
            openPath(activePath);
            restoreRememberedPosition = keepRestore;
        } else if (state->last) {
            activate(state->last);
        }
        QMdiSubWindow *now = m_mdi ? m_mdi->activeSubWindow() : nullptr;
        if (!now)
            return;
        // addToMdiArea left the row's windows unmaximised, so the one that ends up active is
        // maximised here. The window is then followed explicitly, because the activation handler
        // skips windows while openingBehind is set.
        if (state->maximize && !now->isMaximized())
            now->showMaximized();
        // It may have been the active one all along.
        followActiveSubWindow(now);
    };
    // The recent files are written once for the row (when it ends or
    // stops), not once for each document: a write asks the disk.
    CZnApp *app = znApp();
    // Taken before the opener exists and given back when it is destroyed, so the hold ends for a
    // finished row as well as for one that was stopped.
    if (app)
        app->recentFiles().holdWrites();
    ++m_rows;
    // The owner is the parent where there is one: deleting it deletes the opener, which stops the
    // row and still runs the handler below.
    auto *opener = new CSlicedOpener(std::move(row.documents), std::move(steps), owner ? owner : this);
    connect(opener, &QObject::destroyed, this, [this, app = QPointer<CZnApp>(app)] {
        --m_rows;
        // Apart from the row's last steps (the active window maximised).
        if (app)
            QTimer::singleShot(0, app, [app] { app->recentFiles().releaseWrites(); });
    });
    // Started after the destroyed signal is connected, so the row count and the held writes are
    // released however soon the row ends.
    opener->start();
}

void CDocManager::activateSubWindowOf(QWidget *frame)
{
    if (m_mdi)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(frame->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
}

QWidget *CDocManager::firstTextFrame(const CZnDoc *doc) const
{
    const std::vector<CChildFrame *> frames = framesOf(doc);
    return frames.empty() ? nullptr : frames.front();
}

const SViewsHost &CDocManager::viewsHost() const
{
    return secondaryViewsHost();
}

// Returns a copy without the entries whose document is gone. Callers may therefore close documents
// while they loop over the result, as CloseUntitled does.
std::vector<CZnDoc *> CDocManager::documents() const
{
    std::vector<CZnDoc *> out;
    for (const QPointer<CZnDoc> &d : m_docs)
        if (d)
            out.push_back(d.data());
    return out;
}

// Two passes: equal strings first, which needs no disk access, then the identity of the file
// behind the path. The document passed as except is skipped in both. An untitled document has an
// empty path and matches nothing.
CZnDoc *CDocManager::findOpenDocument(const QString &path, const CZnDoc *except) const
{
    if (path.isEmpty())
        return nullptr;
    const std::vector<CZnDoc *> docs = documents();
    for (CZnDoc *d : docs)
        if (d != except && d->pathName() == path)
            return d;
    // A web address has no file identity, so it matches by its exact text or not at all.
    if (path.contains(QLatin1String("://")))
        return nullptr;
    // Another spelling of an open file: the keys of existing files are
    // kept; a path that names nothing yet is compared as isSamePath does.
    const QString key = pathIdentityKey(path);
    // A leading '=' marks the key of an existing file. Two spellings that reach the same file then
    // share one key, while a path without such a key goes through isSamePath.
    const bool exists = key.startsWith(u'=');
    for (CZnDoc *d : docs)
        if (d != except && !d->pathName().isEmpty()
            && (exists ? existingPathKey(d) == key : isSamePath(d->pathName(), path)))
            return d;
    return nullptr;
}

QString CDocManager::existingPathKey(const CZnDoc *doc) const
{
    // The cached key is stored with the path it was computed for. After a save under another name
    // the paths differ, and the key is computed again.
    const auto it = m_pathKeys.constFind(doc->id());
    if (it != m_pathKeys.constEnd() && it->first == doc->pathName())
        return it->second;
    const QString key = pathIdentityKey(doc->pathName());
    // Just the key of an existing file is kept. A path that names nothing yet may name a file a
    // moment later, so its key is worked out at each call.
    if (key.startsWith(u'='))
        m_pathKeys.insert(doc->id(), {doc->pathName(), key});
    else
        m_pathKeys.remove(doc->id());
    return key;
}

CZnDoc *CDocManager::findUntitled(const QString &title) const
{
    for (CZnDoc *d : documents())
        if (d->pathName().isEmpty() && d->getTitleWithoutModifiedMark() == title)
            return d;
    return nullptr;
}

CZnDoc *CDocManager::findById(quint64 id) const
{
    CZnDoc *d = CDocRegistry::instance().findAs<CZnDoc>(id);
    // The registry can know a document that this manager does not hold, so membership in m_docs is
    // checked too. An unknown id gives null.
    return d && std::find(m_docs.begin(), m_docs.end(), d) != m_docs.end() ? d : nullptr;
}

std::vector<CChildFrame *> CDocManager::framesOf(const CZnDoc *doc) const
{
    // The frames come in the order of their creation, so front() is the oldest one left.
    // Activation, caret lookup and comparison treat that one as the document's first frame.
    std::vector<CChildFrame *> out;
    for (const QPointer<QObject> &f : m_frames)
        if (CChildFrame *frame = qobject_cast<CChildFrame *>(f.data()); frame && frame->document() == doc)
            out.push_back(frame);
    return out;
}

int CDocManager::windowNumberOf(const CChildFrame *frame) const
{
    return windowNumberAmong(childWnds(framesOf(frame->document())), frame);
}

void CDocManager::adopt(CZnDoc *doc)
{
    doc->setParent(this);
    m_docs.emplace_back(doc);
    // Queued because the document emits this from its own code, and closing can lead to its
    // deletion; the close runs once that code has returned.
    connect(
        doc, &CZnDoc::closeRequested, this, [this, doc] { closeDocument(doc, false); }, Qt::QueuedConnection);
    connect(doc, &CZnDoc::gotoLineRequested, this, [this, doc](int line) {
        gotoLine(doc, line);
        if (QWidget *v = CTextViewHandle(firstTextView(doc)).widget())
            v->setFocus();
    });
}

void CDocManager::forget(CZnDoc *doc)
{
    // The id is read first and is what the signal carries. When receivers hear of it, the document
    // is already out of the list. The document itself is not deleted here; that is left to the
    // caller.
    const quint64 id = doc->id();
    m_pathKeys.remove(id);
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
    Q_EMIT documentClosed(id);
}

CChildFrame *CDocManager::createFrame(CZnDoc *doc)
{
    auto *frame = new CChildFrame(doc);
    // The callbacks are set before adoptFrame, which updates titles and shows the frame.
    frame->windowNumberOf = [this](const CChildFrame *f) { return windowNumberOf(f); };
    frame->question = [this](const QString &t) { return ask(t); };
    frame->openTypeSettingsDialog = [doc](const QString &, int page) {
        if (CMainFrame *mf = getMainFrame())
            mf->openTypeSettingsDialog(doc->typeSettings(), doc, page);
    };
    frame->canClose = [this](CChildFrame *f) { return m_closing->frameMayClose(f); };
    // The functions below are kept by the frame's connections and may run after the document has
    // gone, so they check this guard. Without a document they give no frames and an empty title.
    QPointer<CZnDoc> guard(doc);
    SFrameOwner owner;
    owner.frames = [this, guard] { return guard ? childWnds(framesOf(guard)) : std::vector<CZMDIChildWnd *>(); };
    owner.title = [guard] { return guard ? guard->getTitleWithoutModifiedMark() : QString(); };
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            // Taken off the list at once but deleted later: this runs inside the last frame's
            // destroyed signal. Until the deletion, lookups no longer find the document.
            forget(guard);
            guard->deleteLater();
        }
    };
    adoptFrame(frame, m_frames, owner);
    return frame;
}

// Puts a new frame into the list, the tab bar and the MDI area and ties its document's life to it.
// The destroyed handler keeps a reference to list, which must therefore live as long as the
// manager, while owner is copied. Text frames and the start page both come through here.
void CDocManager::adoptFrame(CZMDIChildWnd *frame, std::vector<QPointer<QObject>> &list, const SFrameOwner &owner)
{
    // Listed first, because owner.frames() reads this list for the window numbers and titles
    // further down.
    list.emplace_back(frame);
    // The main frame's caption follows the active document's title (and,
    // while the frame is maximised, its window text).
    connect(frame, &CZMDIChildWnd::titleUpdated, this, [this, frame, owner] {
        CMainFrame *mf = getMainFrame();
        QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
        if (mf && sub && sub->widget() == frame)
            mf->setFrameTitle(owner.title(), windowNumberAmong(owner.frames(), frame));
    });
    // The frame's tab follows its title updates.
    CMDITabs *tabs = getMDITabs();
    if (tabs) {
        connect(frame, &CZMDIChildWnd::titleUpdated, tabs, [tabs, frame] {
            tabs->setTabTitle(frame, frame->tabTitle(), frame->tabPath());
        });
        // While destroyed is emitted, the object is no longer a child frame; the pointer serves
        // just as the key of its tab.
        connect(frame, &QObject::destroyed, tabs, [tabs, frame] { tabs->removeTab(frame); });
        // The tab exists before the frame enters the MDI area, because the activation there
        // selects the frame's tab.
        tabs->addTab(frame, frame->tabTitle(), frame->tabPath());
    }
    connect(frame, &QObject::destroyed, this, [&list, owner](QObject *gone) {
        list.erase(std::remove_if(
                       list.begin(), list.end(), [gone](const QPointer<QObject> &f) { return !f || f.data() == gone; }),
                   list.end());
        // The document goes with its last frame.
        const std::vector<CZMDIChildWnd *> frames = owner.frames();
        // The list has already lost the dying frame, so an empty result means that it was the
        // last. Otherwise the remaining frames refresh their titles, since their window numbers
        // may have changed.
        if (frames.empty()) {
            owner.lastFrameGone();
            return;
        }
        for (CZMDIChildWnd *other : frames)
            other->updateFrameTitle();
    });
    addToMdiArea(frame);
    // The document's other frames are updated too: a second window can change the number shown on
    // the first.
    for (CZMDIChildWnd *f : owner.frames())
        f->updateFrameTitle();
    // During a row the focus and the outline bar stay alone; the row's finished step sets them
    // once for the window that stays active.
    if (openingBehind)
        return;
    // The frame was activated before its outline bar item existed.
    if (COutlineBar *bar = getOutlineBar();
        bar && m_mdi && m_mdi->currentSubWindow() && m_mdi->currentSubWindow()->widget() == frame)
        bar->selectFrameItem(frame);
    if (QWidget *pane = frame->activePane())
        pane->setFocus();
}

void CDocManager::addToMdiArea(QWidget *frame)
{
    if (!m_mdi)
        return;
    // Maximised like the active frame (or by maximizeChFrame without one).
    // Frames placed beside each other for a comparison stand for the state
    // they had before it.
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    // Read before addSubWindow, so the new window has no say in its own state.
    bool maximize = active ? active->isMaximized() : globalBoolOrDefault(GB::maximizeChFrame);
    for (QMdiSubWindow *s : m_mdi->subWindowList())
        if (auto *f = qobject_cast<CChildFrame *>(s->widget()); f && f->maximizedBeforeCompare)
            maximize = true;
    QMdiSubWindow *sub = m_mdi->addSubWindow(frame);
    // Closing the sub-window destroys the frame in it, and that starts the chain in adoptFrame
    // that ends with the document's removal.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this, sub](Qt::WindowStates, Qt::WindowStates now) {
        // The state is tracked just while the window is visible. What changes as it goes away must
        // not overwrite the value, because the activation handler uses it to decide whether the
        // next window is maximised.
        if (sub == m_lastActiveSub && sub->isVisible())
            m_lastActiveMaximized = now.testFlag(Qt::WindowMaximized);
        // Maximised or not, the caption names the child or not.
        if (CMainFrame *mf = getMainFrame())
            mf->refreshFrameTitle();
    });
    // Two thirds of the area, but at least 400 by 300: an area of 1200 by 900 gives 800 by 600,
    // and a width of 500 gives 400 instead of 333.
    sub->resize(std::max(400, m_mdi->width() * 2 / 3), std::max(300, m_mdi->height() * 2 / 3));
    // Without an active window the first of a row takes the normal path below and is maximised
    // there if need be.
    if (openingBehind && active) {
        // One of many opened in a row: a shown sub-window makes itself the
        // active one, but it is neither maximised nor is the window before
        // it restored (that pair of changes grows with the number of
        // windows); the last one is maximised when the row ends
        // (openRowBehind). It is placed before it is shown: the area's
        // own placement looks for the least overlap with every other window.
        // Where a maximised one would be, covering the others (a paint of
        // the area then need not draw them).
        if (maximize || m_behindMaximize) {
            sub->setGeometry(QRect(QPoint(0, 0), m_mdi->viewport()->size()));
        } else {
            // The new window is already counted, so the first is offset by 24 pixels, the seventh
            // by 168 and the eighth by 0, after which the cascade starts again.
            const int step = 24 * int(m_mdi->subWindowList().size() % 8);
            sub->setGeometry(fitChildRect(QRect(QPoint(step, step), sub->size()), m_mdi->viewport()->size()));
        }
        // While an active window is maximised, Qt would maximise the newly activated one too. The
        // option stops that for this one activation, and its earlier value is put back.
        const bool noMaximize = m_mdi->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        sub->show();
        m_mdi->setActiveSubWindow(sub);
        m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, noMaximize);
        return;
    }
    if (maximize) {
        // Placed where it shows once it is restored (the area's own placement
        // may push it past its edge), in a cascade from the corner; at the
        // start the area may not have its size yet.
        const int step = 24 * int(m_mdi->subWindowList().size() % 8);
        // Set before showMaximized, so that this becomes the geometry the window returns to when
        // it is restored.
        sub->setGeometry(QRect(QPoint(step, step), sub->size()));
        sub->showMaximized();
    } else {
        sub->show();
        // The area's own placement may push the window past its edge.
        sub->setGeometry(fitChildRect(sub->geometry(), m_mdi->viewport()->size()));
    }
    m_mdi->setActiveSubWindow(sub);
}

void CDocManager::setMdiArea(QMdiArea *area)
{
    // Just the activation signal is disconnected. A null area leaves the manager without windows
    // to place or follow, and its methods check for that.
    if (m_mdi)
        disconnect(m_mdi, &QMdiArea::subWindowActivated, this, nullptr);
    m_mdi = area;
    if (!area)
        return;
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // Null arrives when no window is active. What is known about the last window stays, since
        // the next activation needs it to see whether that window was closed while maximised.
        if (!sub)
            return;
        // The window before went away (closed) while maximised: the next
        // one takes its place maximised.
        const bool closedMaximized = m_lastActiveMaximized && m_lastActiveSub != sub
                                     && (m_lastActiveSub.isNull() || !m_lastActiveSub->isVisible());
        // The window before counts as closed when it is deleted or hidden. Merely switching away
        // from a visible one does not maximise the next.
        if (closedMaximized && !sub->isMaximized())
            sub->showMaximized();
        // Updated after the comparison above, which still needs the window before. The state is
        // read after a possible showMaximized, so it passes on through a run of closings.
        m_lastActiveSub = sub;
        m_lastActiveMaximized = sub->isMaximized();
        // A row opening behind follows only its last window, once.
        if (!openingBehind)
            followActiveSubWindow(sub);
    });
}

void CDocManager::followActiveSubWindow(QMdiSubWindow *sub)
{
    // The activated frame's active pane takes the keys, however the frame
    // was activated (Ctrl+Tab, the window list, a click).
    if (auto *frame = qobject_cast<CZMDIChildWnd *>(sub->widget())) {
        if (QWidget *pane = frame->activePane())
            pane->setFocus();
        // Its tab and its outline bar item follow.
        if (CMDITabs *tabs = getMDITabs())
            tabs->selectTabOf(frame);
        if (COutlineBar *bar = getOutlineBar())
            bar->selectFrameItem(frame);
    }
}

void CDocManager::activateFirstFrame(QWidget *frame)
{
    if (!frame)
        return;
    // The main frame's own activation is preferred; without a main frame the MDI area is told
    // directly. A null frame does nothing, so callers can pass the result of an empty list.
    if (CMainFrame *mf = getMainFrame())
        mf->activateChildFrame(frame);
    else if (m_mdi)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(frame->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
}

void CDocManager::activate(CZnDoc *doc)
{
    const std::vector<CChildFrame *> frames = framesOf(doc);
    activateFirstFrame(frames.empty() ? nullptr : frames.front());
}

CZnDoc *CDocManager::activeDocument() const
{
    // currentSubWindow still names the window while the application itself is inactive, when
    // activeSubWindow can be null. A binary or project window gives null here.
    QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    if (!sub)
        return nullptr;
    auto *f = qobject_cast<CChildFrame *>(sub->widget());
    return f ? f->document() : nullptr;
}

void CDocManager::holdProjectViews(CProjectDoc *project, bool hold)
{
    if (hold)
        project->holdViewUpdates();
    else
        project->releaseViewUpdates();
}

bool CDocManager::anyModified() const
{
    // Text and binary documents live in separate lists, so both are searched.
    for (CZnDoc *d : documents())
        if (d->isModified())
            return true;
    for (CBinDoc *d : binaryDocuments())
        if (d->isModified())
            return true;
    return false;
}

void CDocManager::saveAllModified()
{
    // Leaves out what has no file to go to: untitled and temporary documents, and below them
    // read-only binaries. The save-all command does not filter like this and passes each modified
    // document on.
    for (CZnDoc *d : documents())
        if (d->isModified() && !d->pathName().isEmpty() && !d->isTemporary)
            d->doFileSave();
    for (CBinDoc *d : binaryDocuments())
        if (d->isModified() && !d->pathName().isEmpty() && !d->readOnly())
            saveBinary(d, false);
}

// ---------------------------------------------------------------- opening

CZnDoc *CDocManager::newDocument(const QString &pathForNew)
{
    // A path that is already open is activated and returned; no second document is made for the
    // same file.
    if (!pathForNew.isEmpty())
        if (CZnDoc *open = findOpenDocument(pathForNew)) {
            activate(open);
            return open;
        }
    auto *doc = new CZnDoc;
    // On failure the document is deleted before it is adopted or has a frame, so nothing else has
    // to be undone.
    if (!doc->onNewDocument()) {
        delete doc;
        return nullptr;
    }
    if (pathForNew.isEmpty()) {
        doc->setTitle(untitledTitle(++m_untitledCount));
    } else {
        doc->setPathName(pathForNew, false);
        // The template needs the path and its suffix, so it comes after setPathName. Clearing the
        // flag afterwards makes the text it inserted count as unmodified.
        doc->applyNewFileTemplate(QFileInfo(pathForNew).suffix(), pathForNew);
        doc->setModifiedFlag(false);
    }
    // Listed first, then framed, then announced: a receiver of documentOpened finds the document
    // in the manager and with a window.
    adopt(doc);
    createFrame(doc);
    Q_EMIT documentOpened(doc);
    return doc;
}

CZnDoc *CDocManager::newTemporaryDocument(const QString &title, const QString &text, const QString &ext)
{
    auto *doc = new CZnDoc;
    if (!doc->onNewDocument()) {
        delete doc;
        return nullptr;
    }
    // The type comes from the extension given, as there is no path to derive it from. An extension
    // without a type leaves the default.
    if (IDocTypeProvider *types = docTypeProvider()) {
        const QString type = types->typeNameOfExt(ext);
        if (!type.isEmpty())
            doc->setDocumentType(type);
    }
    if (!text.isEmpty()) {
        STextPos end = doc->engine()->endPosition();
        doc->engine()->insertRaw(end, text, true);
    }
    doc->setTitle(title);
    // saveAllModified skips documents with this mark. The modified flag is cleared after the
    // insertion, so the text passed in does not count as an edit.
    doc->isTemporary = true;
    doc->setModifiedFlag(false);
    adopt(doc);
    createFrame(doc);
    Q_EMIT documentOpened(doc);
    return doc;
}

CZnDoc *CDocManager::createForMissing(const QString &path)
{
    // A name with one of the listed binary extensions gets a new binary document. The null
    // returned then means "no text document", not a failure.
    if (extensionInList(QFileInfo(path).suffix(), globalStringOrDefault(GS::binExt))) {
        newBinaryDocument(path);
        return nullptr;
    }
    return newDocument(path);
}

CZnDoc *CDocManager::openExisting(const SOpenDecision &d)
{
    auto *doc = new CZnDoc;
    // A one-shot flag set by openPath. It is copied before the load and cleared on both ways out,
    // so it cannot reach a later open.
    const bool keepPos = keepPositionForFirstView;
    if (!doc->onOpenDocument(d.path)) {
        delete doc;
        keepPositionForFirstView = false;
        return nullptr;
    }
    adopt(doc);
    docApp().addRecentFile(doc->pathName());
    createFrame(doc);
    // Comes after createFrame because the caret belongs to the document's first text view.
    placeFirstCursor(doc, keepPos);
    keepPositionForFirstView = false;
    Q_EMIT documentOpened(doc);
    // An opened file starts in vi command mode when asked to.
    if (globalBoolOrDefault(GB::vi) && globalBoolOrDefault(GB::cmdModeAtOPen))
        if (CZnApp *app = znApp(); app && app->commandLineHost())
            app->commandLineHost()->setMode(EViMode::Command);
    return doc;
}

// Classifies the request and sends it to the matching kind of window. The result is a text
// document or null, and null also covers directories, projects, binaries, web pages and files
// handed to another process. A caller must not read it as an error.
CZnDoc *CDocManager::openPath(const SOpenRequest &request)
{
    openRefused = false;
    SOpenContext ctx;
    ctx.currentDir = QDir::currentPath();
    // The classification works with ids, where 0 means nothing found. The id is turned back into a
    // document with findById further down.
    ctx.findOpenByPath = [this](const QString &p) -> quint64 {
        CZnDoc *d = findOpenDocument(p);
        return d ? d->id() : 0;
    };
    ctx.findUntitled = [this](const QString &t) -> quint64 {
        CZnDoc *d = findUntitled(t);
        return d ? d->id() : 0;
    };
    ctx.openAsBinary = openAsBinary;
    ctx.forceText = forceText;
    ctx.binExt = globalStringOrDefault(GS::binExt);
    // A local page ("file:///") goes to the HTML view as it is.
    if (request.path.startsWith(QLatin1String("file:///"))) {
        // The local page is checked under its file path, not its address. The function returns
        // null whether the page was shown or refused.
        if (effectAllowed(EEffect::File, QUrl(request.path).toLocalFile()))
            openHtmlView(request.path);
        return nullptr;
    }
    const SOpenDecision d = classifyOpenRequest(request.path, ctx);
    // A file read from disk (not one already open) is a file effect.
    if ((d.kind == EOpenKind::Text || d.kind == EOpenKind::Binary) && !effectAllowed(EEffect::File, d.path))
        return nullptr;
    // A project file opens in its own frame unless a kind was chosen.
    if ((d.kind == EOpenKind::Text || d.kind == EOpenKind::Binary) && !openAsBinary && !forceText
        && isProjectPath(d.path)) {
        openProject(d.path);
        return nullptr;
    }
    switch (d.kind) {
    case EOpenKind::Nothing:
        return nullptr;
    case EOpenKind::Directory:
        openDirectoryView(d.path);
        return nullptr;
    case EOpenKind::Untitled:
    case EOpenKind::AlreadyOpen: {
        CZnDoc *doc = findById(d.docId);
        // Within a row a document already open is returned without being brought to the front.
        if (doc && !openingBehind)
            activate(doc);
        return doc;
    }
    case EOpenKind::BrokenLink:
        environment().message(brokenLinkMessage(d.path, d.error));
        return nullptr;
    case EOpenKind::Missing:
    case EOpenKind::Binary:
    case EOpenKind::Text:
        // A file another process holds goes there when the user says so.
        if (!d.htmlFile && handToHolder(request, d.path))
            return nullptr;
        break;
    case EOpenKind::Web:
        openHtmlView(d.path);
        return nullptr;
    }
    switch (d.kind) {
    case EOpenKind::Missing: {
        // A session being restored makes the file without a question for each one.
        if (reopeningSession)
            return createForMissing(d.path);
        const EDocAnswer answer = ask(QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(d.path));
        // Cancel ends a whole row, while for a single open it means the same as No.
        if (answer == EDocAnswer::Cancel && openingBehind)
            rowCancelled = true;
        return answer == EDocAnswer::Yes ? createForMissing(d.path) : nullptr;
    }
    case EOpenKind::Binary:
        // A comparison needs two text views, so a binary file is refused with a message while one
        // is being set up.
        if (comparing) {
            environment().message(QStringLiteral("通常ビュー以外との文書比較は出来ません。"));
            return nullptr;
        }
        openBinaryDocument(d.path);
        return nullptr;
    case EOpenKind::Text:
        // openExisting takes this value over and clears it again.
        keepPositionForFirstView = request.keepPosition;
        {
            // The first view goes to the file's remembered caret position
            // (unless a start line or EOFatOpen says otherwise).
            const bool keepRestore = restoreRememberedPosition;
            restoreRememberedPosition = true;
            CZnDoc *doc = openExisting(d);
            restoreRememberedPosition = keepRestore;
            // An open may come from another process or a menu while the main frame sits in the
            // tray; the window comes back so that the document can be seen.
            if (doc && getMainFrame() && getMainFrame()->inTray())
                getMainFrame()->restoreFromTray(false);
            return doc;
        }
    default:
        return nullptr;
    }
}

void CDocManager::openFolderListEntry(CZRecentFileList &list, int n, bool favourite, bool fileDialog)
{
    // The entry is chosen by its place in the list. A place without a folder gives an empty string
    // and ends the call.
    const QString entry = list.useFolderEntry(n, favourite);
    if (entry.isEmpty())
        return;
    if (favourite)
        if (CMainFrame *f = getMainFrame(); f && f->inTray())
            f->restoreFromTray(false);
    // cleanPath removes a trailing slash and one is added again, so "/a//b" and "/a/b/" both
    // become "/a/b/". The root stays "/", as it already ends with one.
    QString folder = QDir::cleanPath(entry);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (fileDialog) {
        // The file dialog is opened without a name, so the folder is passed on as the current
        // directory.
        QDir::setCurrent(folder);
        openFileDialog();
        return;
    }
    // A favourite moves the current directory along with the view; a recent folder shown as a view
    // leaves it alone.
    if (favourite)
        QDir::setCurrent(folder);
    openDirectoryView(folder);
}

bool CDocManager::restoreGeneration(const QString &path, bool byDate, const QString &dateOrTag)
{
    CZnApp *app = znApp();
    CGlobalValues *settings = app ? app->getGlobalValues() : globalValues();
    // The restoring code gets its ways to find, open and report as functions, so it works on this
    // manager's documents. Without settings nothing is tried and the result is false.
    SRevisionTarget to;
    to.find = [this](const QString &full) { return findOpenDocument(full); };
    to.open = [this](const QString &full) { return openPath(full); };
    to.output = [this](const QString &line) { environment().outputText(line); };
    return settings && restoreFileRevision(*settings, path, byDate, dateOrTag, to);
}

void CDocManager::chooseDirectoryView()
{
    const QString folder = environment().folderDialog();
    if (!folder.isEmpty())
        openDirectoryView(folder);
}

// True means that another process has been sent the file and the caller must not open it here.
// False covers both "nobody holds it" and "the user wants it here".
bool CDocManager::handToHolder(const SOpenRequest &request, const QString &path)
{
    CZnApp *app = znApp();
    // No other process is asked during start-up, nor while a handover is served: a file just sent
    // here would otherwise be sent on again.
    if ((app && app->startingUp) || receivingHandover)
        return false;
    // An environment without an answer gives nullopt, and the other processes are asked. A present
    // but empty string is an answer too: nobody holds the file.
    const std::optional<QString> held = environment().findHolder(path);
    const QString server = held ? *held : heldElsewhere(path);
    if (server.isEmpty())
        return false;
    // Evaluated from left to right, so the question appears just when neither the request nor the
    // manager allows the switch.
    const bool switchTo =
        request.switchWithoutAsking || switchWithoutAsking || environment().askSwitchToHolder(server, path);
    if (!switchTo)
        return false;
    SJumpBackOrigin origin;
    // Describes where the caret is now, so the other process can offer a way back. Without a text
    // view the origin stays invalid and the file is sent all the same.
    if (request.sendJumpBack)
        if (CZnDoc *active = activeDocument()) {
            const std::vector<CChildFrame *> frames = framesOf(active);
            CViewPane *pane = frames.empty() ? nullptr : frames.front()->activeView();
            if (const CTextViewHandle view = pane ? pane->textView() : nullptr; view && view.lineMgr()) {
                // The logical position is sent, not the one on screen, because wrapping depends on
                // the view's layout.
                const STextPos caret = view.toLogical(view.cursorPos());
                origin.valid = true;
                origin.process = quint32(QCoreApplication::applicationPid());
                // An opaque id the way back looks up among the live views.
                origin.view = CZnApp::viewId(view.widget());
                origin.line = caret.line;
                origin.offset = caret.offset;
            }
        }
    const QStringList tokens = openHandoverTokens(path, request.line, request.tagsAddress, origin);
    environment().sendTokens(server, tokens, kHandoverWait);
    return true;
}

QString CDocManager::heldElsewhere(const QString &path, const QString &skip) const
{
    const QStringList query{QStringLiteral("o=") + path};
    for (const QString &server : otherProcessServers(QCoreApplication::applicationPid())) {
        if (!skip.isEmpty() && server == skip)
            continue;
        // An "o=" query opens nothing; receiveHandover answers it with 1 when the file is open
        // there. The wait applies to one server at a time, so three silent ones can take 4.5
        // seconds.
        const qint64 answer = environment().sendTokens(server, query, 1500);
        if (answer > 0)
            return server;
    }
    return QString();
}

int &CDocManager::pendingLine()
{
    CZnApp *app = znApp();
    // Returns a reference, so setting it to 0 clears the value where it is kept: in the
    // application, or in the manager when there is none.
    return app ? app->pendingLine : m_pendingLine;
}

void CDocManager::gotoLine(CZnDoc *doc, int line)
{
    gotoPosition(doc, line, 0);
}

void CDocManager::gotoPosition(CZnDoc *doc, int line, int offset)
{
    const CTextViewHandle view = firstTextView(doc);
    // Lines count from 1, so 0 means that no line was asked for and the caret stays.
    if (!view || !view.lineMgr() || line < 1)
        return;
    STextPos p(line, std::max(0, offset));
    // A line or offset past the text is brought back into it. The view then needs the position in
    // its own layout, hence the conversion before the caret is set.
    p = doc->engine()->clampPosition(p);
    view.setCursorPos(view.toLayout(p));
    view.ensureCursorVisible();
    view.redraw();
    view.emitCursorMoved();
}

CZnView *CDocManager::firstTextView(const CZnDoc *doc) const
{
    const std::vector<CChildFrame *> frames = doc ? framesOf(doc) : std::vector<CChildFrame *>();
    // The active pane of the oldest frame decides. Null comes back for a document without frames
    // and for a pane that holds no text view.
    CViewPane *pane = frames.empty() ? nullptr : frames.front()->activeView();
    return pane ? pane->textView() : nullptr;
}

bool CDocManager::caretOf(const CZnDoc *doc, STextPos &out) const
{
    const CTextViewHandle view = firstTextView(doc);
    if (!view || !view.lineMgr())
        return false;
    // out is written just on success; after false it still has the caller's value.
    out = view.toLogical(view.cursorPos());
    return true;
}

void CDocManager::placeFirstCursor(CZnDoc *doc, bool keepPosition)
{
    // The first rule that applies wins: a start line asked for, then the end of the text, then the
    // remembered position. The start line is used once and cleared through the reference.
    if (int &pending = pendingLine(); pending >= 1) {
        gotoLine(doc, pending);
        pending = 0;
        return;
    }
    const STypeValues *ts = typeValuesOf(doc->typeSettings());
    // keepPosition turns off the jump to the end, but a remembered position below may still apply.
    if (ts && ts->bools[TB::EOFatOpen] && !keepPosition) {
        const STextPos end = doc->engine()->endPosition();
        gotoPosition(doc, end.line, end.offset);
        return;
    }
    // A setting of 0 or less turns remembered positions off. So does an open that did not ask for
    // them, such as a plain openPath outside the cases that raise the flag.
    if (!restoreRememberedPosition || doc->pathName().isEmpty() || globalIntOrDefault(GI::nFilePos) <= 0)
        return;
    SMruFileLine remembered;
    if (lookupMruFileLine(readMruFileLines(), doc->pathName(), remembered))
        gotoPosition(doc, remembered.line, remembered.offset);
}

// Works through the tokens in their order, and that order carries meaning: a line, type or option
// token affects the files after it, while a tag address acts on the file before it. The result is
// 1 when an "o" query finds its document open and 0 otherwise.
qint64 CDocManager::receiveHandover(const std::vector<SHandoverToken> &tokens)
{
    CZnApp *app = znApp();
    std::unique_ptr<QMutexLocker<QRecursiveMutex>> lock;
    // Held until the function returns. The mutex is recursive, so code called from here on this
    // thread may lock it again.
    if (app)
        lock = std::make_unique<QMutexLocker<QRecursiveMutex>>(&app->criticalSection);
    // A query about an open file must not bring the window to the front, so a list that starts
    // with 'o' leaves it where it is.
    if (!tokens.empty() && tokens.front().key != u'o')
        if (CMainFrame *f = getMainFrame())
            f->bringForward();
    const bool keepRecent = app ? app->addToRecentFiles : true;
    if (app)
        app->addToRecentFiles = true;
    SDocEnvironment &env = docEnv();
    // The type, the recent-files switch and the handover flag are saved here and put back on both
    // ways out. What one request sets does not reach the next.
    const QString keepType = env.requestedTypeName;
    env.requestedTypeName.clear();
    const bool keepReceiving = receivingHandover;
    receivingHandover = true;
    QPointer<CZnDoc> first, last;
    bool noBackups = false, compare = false;
    qint64 result = 0;
    // Another process may name any number of files: beyond a window's
    // worth the user is asked first.
    const auto files =
        std::count_if(tokens.begin(), tokens.end(), [](const SHandoverToken &t) { return t.key == u'f'; });
    if (files > handoverDocumentLimit
        && ask(QStringLiteral("%1 個のファイルを開こうとしています。開きますか？").arg(files)) != EDocAnswer::Yes) {
        // This early way out has to undo the same three values as the normal end.
        receivingHandover = keepReceiving;
        env.requestedTypeName = keepType;
        if (app)
            app->addToRecentFiles = keepRecent;
        return 0;
    }
    for (const SHandoverToken &t : tokens) {
        // Another process's values are outside input: what does not fit
        // its token's form is dropped.
        if (!handoverTokenAcceptable(t))
            continue;
        switch (t.key) {
        case u'?':
            if (t.value == QLatin1String("M") && app)
                app->addToRecentFiles = false;
            else if (t.value == QLatin1String("N"))
                noBackups = true;
            else if (t.value == QLatin1String("D"))
                compare = true;
            break;
        case u'c': {
            CZnDoc *doc = findOpenDocument(t.value);
            if (!doc)
                doc = findUntitled(t.value);
            // saveModified is false when the user cancels, and the document then stays open.
            if (doc && doc->saveModified())
                closeDocument(doc, false);
            break;
        }
        case u'f': {
            CZnDoc *doc = nullptr;
            // A web address does not exist as a file either, so it is kept out of this branch and
            // goes to openDocumentFile.
            if (!QFileInfo::exists(t.value) && !t.value.contains(QLatin1String("://"))) {
                // A file that does not exist is made without asking.
                doc = newDocument(t.value);
            } else {
                doc = openDocumentFile(t.value);
                if (!doc)
                    break;
                // A freshly opened file has already used the line in placeFirstCursor. What is
                // left here belongs to a file that was open before, where that step does not run.
                if (int &pending = pendingLine(); pending > 0) {
                    gotoLine(doc, pending);
                    pending = 0;
                }
            }
            if (doc) {
                // Just the last two documents are kept: after a and b, first is a and last is b,
                // and one more file moves both on.
                first = last;
                last = doc;
                if (noBackups)
                    doc->engine()->setBackupAllowed(false);
            }
            break;
        }
        case u'j':
            if (last)
                last->jumpToTagsAddress(t.value);
            break;
        case u'l':
            // Text that is not a number gives 0, which means no line.
            pendingLine() = t.value.toInt();
            break;
        case u'o':
            if (findOpenDocument(t.value) || findUntitled(t.value))
                result = 1;
            break;
        case u't':
            env.requestedTypeName = t.value;
            break;
        case u'x':
            environment().runExCommand(t.value);
            break;
        case u'r':
            // A jump back into the sending process.
            if (app)
                app->pushJumpRecordFromText(t.value);
            break;
        case u'v':
            // A jump back into a view of this process.
            if (app)
                app->activateViewFromToken(t.value);
            break;
        case u'm':
            // A text block another process hands over.
            if (app)
                app->loadSharedText(t.value);
            break;
        default:
            break;
        }
    }
    // Put back before the comparison starts, which then runs under the normal settings.
    env.requestedTypeName = keepType;
    if (app)
        app->addToRecentFiles = keepRecent;
    receivingHandover = keepReceiving;
    // "?=D": the first text view of the first document compared with the last.
    if (compare && first && last && first != last) {
        const CGlobalValues *gs = globalValues();
        compareDocuments(first, last, gs && gs->bools[GB::diffOutput], first);
    }
    return result;
}

CZnDoc *CDocManager::openDocumentFile(const QString &path)
{
    // Nothing opens while the application is busy (the print preview).
    if (CZnApp *app = znApp(); app && app->printPreviewShown)
        return nullptr;
    // Named files go to their remembered caret position. The old value comes back afterwards,
    // because an outer open may be running.
    const bool keepRestore = restoreRememberedPosition;
    restoreRememberedPosition = true;
    CZnDoc *doc = openPath(path);
    restoreRememberedPosition = keepRestore;
    // The document just opened is passed along so that it is kept. A null result can still mean
    // success as a binary window, which the second branch finds out by its path.
    if (doc)
        m_closing->closeUntouchedUntitled(doc);
    else if (findOpenBinary(path))
        closeUntitledForBinary();
    return doc;
}

void CDocManager::closeUntitledForBinary()
{
    CZnApp *app = znApp();
    // Raising this flag makes the close count as part of a reload, so no new empty document
    // replaces the last one in front of the binary window. The earlier value is restored, since a
    // real reload may be under way.
    const bool keep = app && app->reloadingDocument;
    if (app)
        app->reloadingDocument = true;
    m_closing->closeUntouchedUntitled(nullptr);
    if (app)
        app->reloadingDocument = keep;
}

bool CDocManager::openCommandLineFiles(const CZCommandLineInfo &info, const SCommandLineEnv &env)
{
    // A comparison left from an earlier command line must not start with this one's files.
    compareFirst = compareLast = nullptr;
    if (info.shellCommand == EShellCommand::FileNew) {
        // A start without files shows one empty document.
        newDocument();
        return true;
    }
    if (info.shellCommand == EShellCommand::FilePrint || info.shellCommand == EShellCommand::FilePrintTo) {
        // Each file is opened and printed from its first text view.
        for (const QString &f : expandFileArguments(info.files, env.currentDir)) {
            if (f.isEmpty())
                continue;
            CZnDoc *doc = openDocumentFile(
                QDir(env.currentDir.isEmpty() ? QDir::currentPath() : env.currentDir).absoluteFilePath(f));
            // A file without a text view is opened but not printed. The print is queued so that it
            // runs from the event loop, and the view is watched because it may be closed before
            // that.
            if (QWidget *view = CTextViewHandle(firstTextView(doc)).widget())
                QMetaObject::invokeMethod(
                    view,
                    [this, view = QPointer<QWidget>(view)] {
                        if (view && !CTextViewHandle::of(view.data()).runCommand(ID_FILE_PRINT_DIRECT))
                            say(QStringLiteral("印刷はまだできません。"));
                    },
                    Qt::QueuedConnection);
        }
        return true;
    }
    // Other commands have nothing to open here and count as done. An open command without files
    // returns false, so the caller can tell it from the rest.
    if (info.shellCommand != EShellCommand::FileOpen)
        return true;
    if (info.files.isEmpty())
        return false;
    QStringList files = expandFileArguments(info.files, env.currentDir);
    // A file another process holds goes there when the user says so.
    if (!receivingHandover)
        files.removeIf([&](const QString &f) {
            if (f.isEmpty() || f.contains(QLatin1String("://")))
                return false;
            const QString full = QDir::cleanPath(
                QDir(env.currentDir.isEmpty() ? QDir::currentPath() : env.currentDir).absoluteFilePath(f));
            // Directories, missing files and broken links stay in the list; the loop below handles
            // them here.
            if (!QFileInfo(full).isFile())
                return false;
            const std::optional<QString> held = environment().findHolder(full);
            const QString server = held ? *held : heldElsewhere(full);
            if (server.isEmpty() || !environment().askSwitchToHolder(server, full))
                return false;
            environment().sendTokens(server, {QStringLiteral("f=") + full}, kHandoverWait);
            return true;
        });
    SDocEnvironment &de = docEnv();
    const bool keepRo = de.openReadOnly;
    const QString keepType = de.requestedTypeName;
    // Both values apply to the documents opened in the loop and are put back after it.
    de.openReadOnly = info.openReadOnly();
    de.requestedTypeName = env.typeName;
    // In the order named, so that the tabs stand in that order; the window
    // of the first file named becomes the active one at the end.
    QPointer<QMdiSubWindow> firstShown;
    std::vector<QPointer<CZnDoc>> opened;
    for (const QString &f : files) {
        CZnDoc *doc = nullptr;
        bool shown = true;
        if (f.isEmpty()) {
            doc = newDocument();
        } else {
            const QString full =
                QDir(env.currentDir.isEmpty() ? QDir::currentPath() : env.currentDir).absoluteFilePath(f);
            const bool address = f.startsWith(QLatin1String("http://")) || f.startsWith(QLatin1String("https://"))
                                 || f.startsWith(QLatin1String("file:///"));
            // The order of the tests matters: a directory also exists, so it is tested before the
            // file, and a broken link counts as not existing, so it is looked for just before the
            // question about a new file.
            if (!address && QFileInfo(full).isDir()) {
                openDirectoryView(full);
            } else if (address || QFileInfo::exists(full)) {
                doc = openDocumentFile(address ? f : full);
            } else if (const int error = unresolvedLinkError(full)) {
                docUi().message(brokenLinkMessage(full, error));
                shown = false;
            } else {
                QString text = QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(full);
                // A lone word after '/' was probably meant as an option.
                if (f.startsWith(u'/') && f.count(u'/') == 1)
                    text += QStringLiteral("\r\n（起動時オプション指定を行いたい場合は、\r\n　　zuno -initialize\r\n"
                                           "　の様に“-”を使用してください。）");
                if (ask(text) == EDocAnswer::Yes)
                    doc = newDocument(full);
                shown = doc != nullptr;
            }
        }
        // Taken from the MDI area and not from the document, because a directory or binary file
        // shows a window without giving a text document.
        if (shown && !firstShown && m_mdi)
            firstShown = m_mdi->activeSubWindow();
        if (doc) {
            if (info.hasOption(ZnOpt::NoDiffLog))
                doc->engine()->setBackupAllowed(false);
            opened.emplace_back(doc);
        }
    }
    if (firstShown)
        activateFirstFrame(firstShown->widget());
    // "-diff a b": the first two named; b is compared with a.
    compareLast = opened.size() >= 2 ? opened[0] : nullptr;
    compareFirst = opened.size() >= 2 ? opened[1] : nullptr;
    de.openReadOnly = keepRo;
    de.requestedTypeName = keepType;
    if (!info.hasOption(ZnOpt::Diff)) {
        compareFirst = compareLast = nullptr;
    } else if (compareFirst && compareLast) {
        // Once the frames are laid out; a, named first, goes on the left.
        QTimer::singleShot(0, this, [this] {
            // Checked again because either document may have been closed before the timer fires.
            if (compareFirst && compareLast)
                compareDocuments(compareFirst, compareLast, true, compareLast);
        });
    }
    return true;
}

CZnDoc *CDocManager::openFileDialog(const QString &initialName, bool readOnly)
{
    bool binary = false;
    QStringList names;
    {
        // Automatic saving waits while the dialog is open.
        const bool keepPrompt = docEnv().modalPrompt;
        docEnv().modalPrompt = true;
        names = environment().openDialog(initialName, readOnly, binary);
        docEnv().modalPrompt = keepPrompt;
    }
    if (names.isEmpty())
        return nullptr;
    CZnDoc *last = nullptr;
    // One choice in the dialog holds for each of the files picked. It is set back to false when
    // the loop ends.
    openAsBinary = binary;
    const bool keepRo = docEnv().openReadOnly;
    docEnv().openReadOnly = readOnly;
    for (const QString &n : names) {
        if (QFileInfo(n).isDir())
            continue;
        // The last file that opened as text is returned; binary files and projects do not change
        // it.
        if (CZnDoc *d = openDocumentFile(n))
            last = d;
    }
    docEnv().openReadOnly = keepRo;
    openAsBinary = false;
    return last;
}

bool CDocManager::openAndSearchPattern(const QString &path, const QString &tagsAddress)
{
    SOpenRequest r;
    r.path = path;
    r.tagsAddress = tagsAddress;
    // Another process that holds the file gets it without a question, together with this view's
    // position for the way back.
    r.switchWithoutAsking = true;
    r.sendJumpBack = true;
    CZnDoc *doc = openPath(r);
    // A null document can also mean that the file went to another process; the address travels
    // with that request, and the local result is false.
    if (doc && doc->jumpToTagsAddress(tagsAddress))
        return true;
    // The jump did not happen here: the record pushed for it goes.
    if (CZnApp *app = znApp())
        app->dropNewestJumpBack();
    return false;
}

bool CDocManager::openSessionFile(const QString &sessionPath, QString *messageOut)
{
    auto fail = [&](const QString &text) {
        if (messageOut)
            *messageOut = text;
        return false;
    };
    if (!QFileInfo(sessionPath).isFile())
        return fail(QStringLiteral("'%1' は存在していません。").arg(sessionPath));
    QFile f(sessionPath);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("'%1' をオープンできませんでした。").arg(sessionPath));
    // A file named on many lines opens once, its caret on the last line
    // given for it; the document of the last line ends up the active one.
    int last = -1;
    SOpenRow row;
    row.documents = sessionDocuments(sessionFileText(f.readAll()), &last);
    // last is an index into the documents, or -1 when the text named none. It is checked against
    // both ends before it is used.
    if (last >= 0 && last < int(row.documents.size()))
        row.activePath = row.documents[size_t(last)].path;
    row.asNamedFile = true;
    // Returns while the documents are still being opened, so true means that the session was read
    // and its row started.
    openRowBehind(std::move(row));
    recentSessionList().add(QFileInfo(sessionPath).absoluteFilePath());
    recentSessionList().writeList();
    return true;
}

CZnDoc *CDocManager::reopenDocument(CZnDoc *doc)
{
    if (!doc || doc->pathName().isEmpty())
        return nullptr;
    // Copied before the close, after which the document may no longer exist. If the user refuses
    // the close, nothing is opened.
    const QString path = doc->pathName();
    if (!closeDocument(doc, true))
        return nullptr;
    return openDocumentFile(path);
}

bool CDocManager::openInNewInstance(const QString &path, int line, const QString &blockName)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!effectAllowed(EEffect::Program, program))
        return false;
    // The new instance reads the histories written later than their commands.
    CProfileStore::instance().sync();
    // The new process is independent of this one. True says that it was started, not that it
    // opened the file.
    return QProcess::startDetached(program, newInstanceArguments(path, line, blockName, false));
}

bool CDocManager::associateFile(const QString &path)
{
    if (path.isEmpty() || !effectAllowed(EEffect::File, path))
        return false;
    // Places named by the environment take priority over the current user's. A missing program
    // path is filled in with this program in both cases.
    const std::optional<SAssociationPlaces> given = environment().associationPlaces();
    SAssociationPlaces places = given ? *given : currentAssociationPlaces();
    if (places.programPath.isEmpty())
        places.programPath = QCoreApplication::applicationFilePath();
    const QString ext = QFileInfo(path).suffix();
    const SAssociationResult r = registerFileAssociation(ext, associationVerbFor(ext), QString(), places);
    // A type of our own reaches the desktop through its MIME database.
    if (r.newMimeType && !given)
        QProcess::startDetached(QStringLiteral("update-mime-database"),
                                {QDir(places.dataHome).filePath(QStringLiteral("mime"))});
    environment().message(r.message);
    return r.ok;
}

qint64 CDocManager::handleDocumentMessage(const SFrameMessage &m, bool &handled)
{
    // Set first and taken back in the default branch, so a message known here counts as handled
    // even when its document is not found.
    handled = true;
    // Most messages name their document by id. An id that matches nothing gives null, and the
    // cases below check for that.
    CZnDoc *doc = findById(quint64(m.wParam));
    switch (m.msg) {
    case EFrameMsg::OpenDocument: {
        CZnDoc *d = nullptr;
        static const QRegularExpression grepTitle(QStringLiteral("^Grep\\d+$"));
        // An empty text asks the user for a file. A title such as "Grep12" names an untitled
        // document already here, while "Grep" or "grep12" is taken as a path.
        if (m.text.isEmpty())
            d = openFileDialog();
        else if (grepTitle.match(m.text).hasMatch())
            d = findUntitled(m.text);
        else
            d = openDocumentFile(m.text);
        return d ? qint64(d->id()) : 0;
    }
    case EFrameMsg::CloseDocument:
        if (doc)
            closeDocument(doc, false);
        return 0;
    case EFrameMsg::NewDocument: {
        CZnDoc *d = newDocument(m.text);
        return d ? qint64(d->id()) : 0;
    }
    case EFrameMsg::GetOpenPaths:
        if (m.outList)
            for (CZnDoc *d : documents())
                if (!d->pathName().isEmpty())
                    m.outList->append(d->pathName());
        return 0;
    case EFrameMsg::GetOpenTextDocs:
        if (m.outList)
            for (CZnDoc *d : documents())
                m.outList->append(QString::number(d->id()));
        return 0;
    case EFrameMsg::CloseUntitled:
        // Walks a copy of the list, since closing changes the manager's own. Modified documents
        // are left alone, so no text is lost.
        for (CZnDoc *d : documents())
            if (d->pathName().isEmpty() && !d->isModified())
                closeDocument(d, false);
        return 0;
    case EFrameMsg::GetLineText:
        // Lines count from 1 up to and including the line count. Outside that range the caller's
        // text stays as it was.
        if (doc && m.outText && m.lParam >= 1 && m.lParam <= doc->engine()->lineCount()) {
            *m.outText = doc->engine()->lineContent(int(m.lParam)).toString();
        }
        return 0;
    case EFrameMsg::GetLineCount:
        return doc ? doc->engine()->lineCount() : 0;
    case EFrameMsg::GetDocPath:
        if (doc && m.outText && !doc->pathName().isEmpty())
            *m.outText = doc->pathName();
        return 0;
    case EFrameMsg::IsDocument:
        return doc ? 1 : 0;
    case EFrameMsg::GetDocTitle:
        if (!doc)
            return 0;
        if (m.outText)
            *m.outText = doc->title();
        return 1;
    case EFrameMsg::IsDocModified:
        return doc && doc->isModified() ? 1 : 0;
    case EFrameMsg::UpdateAllViews:
        for (CZnDoc *d : documents())
            d->redrawViews();
        return 0;
    default:
        handled = false;
        return 0;
    }
}

// ---------------------------------------------------------------- installation

void installDocumentLayer(CZnApp *app, CMainFrame *frame)
{
    installDocumentBoxes([] { return static_cast<QWidget *>(getMainFrame()); });
    if (app->getTypeSettingsMgr())
        takeDocumentTypesFrom(app->getTypeSettingsMgr());
    // The application is the parent and deletes the manager. The MDI area may be null without a
    // frame, and the manager then places no windows.
    auto *mgr = new CDocManager(app);
    mgr->setMdiArea(frame ? frame->mdiArea() : nullptr);
    SDocEnvironment &env = docEnv();
    env.programDir = app->programDir();
    // A background read: status texts and the merge go to the user-interface
    // thread; the finished text redraws the views of its documents.
    static CQueuedDelayedReadNotify readNotify(
        qApp,
        [](const QString &text) {
            if (CMainFrame *f = getMainFrame())
                f->setStatusText(text);
        },
        [](CEditEngine *engine) {
            if (CZnApp *a = znApp())
                a->onDelayedReadDone(engine);
        });
    env.readNotify = &readNotify;
    // Kept in a file-level pointer for the same reason: the environment refers to it but does not
    // own it.
    g_appHooks = std::make_unique<CDocAppHooks>(app, mgr);
    env.app = g_appHooks.get();
    installSecondaryViewsHost();
    CBinDoc::messageProc = [](const QString &text) { docUi().message(text); };
    g_documentLayer = std::make_unique<CAppDocumentLayer>(mgr);
    app->setDocumentLayer(g_documentLayer.get());
    // "-cmd=": the first paint of a text view takes the command and runs it;
    // a view that shows its caret at once restarts the frame's blink.
    installViewAppHost(app, frame);
    installViewPointerApp(frame);
    installMdiTabs(app, frame);
    installWindowListCommand(app, frame);
    CCommandMap &m = app->commandMap();
    installComparisonHost(m);
    // Recent and favourite folders.
    m.onRange(ID_DIRECTORY_MRU_FIRST, ID_DIRECTORY_MRU_LAST, [mgr](int id) {
        mgr->openFolderListEntry(recentDirectoryList(), id - ID_DIRECTORY_MRU_FIRST, false, false);
    });
    m.onRange(ID_DIRECTORY_MRU_OPEN_FIRST, ID_DIRECTORY_MRU_OPEN_LAST, [mgr](int id) {
        mgr->openFolderListEntry(recentDirectoryList(), id - ID_DIRECTORY_MRU_OPEN_FIRST, false, true);
    });
    m.onRange(ID_FAVORITE_DIRECTORY_FIRST, ID_FAVORITE_DIRECTORY_LAST, [mgr](int id) {
        mgr->openFolderListEntry(favoriteDirectoryList(), id - ID_FAVORITE_DIRECTORY_FIRST, true, false);
    });
    m.onRange(ID_FAVORITE_DIRECTORY_OPEN_FIRST, ID_FAVORITE_DIRECTORY_OPEN_LAST, [mgr](int id) {
        mgr->openFolderListEntry(favoriteDirectoryList(), id - ID_FAVORITE_DIRECTORY_OPEN_FIRST, true, true);
    });
    m.onUpdateRange(ID_FAVORITE_DIRECTORY_OPEN_FIRST, ID_FAVORITE_DIRECTORY_OPEN_LAST, [app](SCmdUIState &s) {
        s.enable(!app->printPreviewShown);
    });
    m.on(ID_DIRVIEW_OPEN_VIEW, [mgr] { mgr->chooseDirectoryView(); });
    m.on(ID_ASSOCIATE_FILE, [mgr, frame] {
        if (frame && !frame->lastDroppedFiles.isEmpty())
            mgr->associateFile(frame->lastDroppedFiles.front());
    });
    // The handler set before is captured while the new one is built, so ids outside the four
    // ranges still reach it. Without an earlier handler they give an empty path.
    app->dynamicMenuPath = [previous = app->dynamicMenuPath](int id) -> QString {
        if (id >= ID_DIRECTORY_MRU_FIRST && id <= ID_DIRECTORY_MRU_LAST)
            return recentDirectoryList().getAt(id - ID_DIRECTORY_MRU_FIRST);
        if (id >= ID_DIRECTORY_MRU_OPEN_FIRST && id <= ID_DIRECTORY_MRU_OPEN_LAST)
            return recentDirectoryList().getAt(id - ID_DIRECTORY_MRU_OPEN_FIRST);
        if (id >= ID_FAVORITE_DIRECTORY_FIRST && id <= ID_FAVORITE_DIRECTORY_LAST)
            return favoriteDirectoryList().getAt(id - ID_FAVORITE_DIRECTORY_FIRST);
        if (id >= ID_FAVORITE_DIRECTORY_OPEN_FIRST && id <= ID_FAVORITE_DIRECTORY_OPEN_LAST)
            return favoriteDirectoryList().getAt(id - ID_FAVORITE_DIRECTORY_OPEN_FIRST);
        return previous ? previous(id) : QString();
    };
    m.on(ID_FILE_NEW, [mgr] { mgr->newDocument(); });
    registerProjectCommands(m, mgr->projects());
    // A member opened anyhow (the tree, :e, the file dialog, the command
    // line) is marked open in its project.
    QObject::connect(
        mgr, &CDocManager::documentOpened, mgr, [mgr](CZnDoc *doc) { mgr->projects().documentOpened(doc); });
    m.on(ID_FILE_OPEN, [mgr] { mgr->openFileDialog(); });
    // Passes untitled documents on as well, unlike saveAllModified.
    m.on(ID_FILE_SAVE_ALL, [mgr] {
        for (CZnDoc *d : mgr->documents())
            if (d->isModified())
                d->doFileSave();
        for (CBinDoc *d : mgr->binaryDocuments())
            if (d->isModified())
                mgr->saveBinary(d, false);
    });
    m.on(ID_FILE_CLOSE, [mgr] {
        if (CZnDoc *d = mgr->activeDocument())
            mgr->closeDocument(d, true);
    });
    m.onUpdate(ID_FILE_CLOSE, [mgr](SCmdUIState &s) { s.enable(mgr->activeDocument() != nullptr); });
    m.on(ID_EDIT_RC_FILE,
         [mgr, app] { mgr->openPath(rcFileToEdit(app->homeDir.isEmpty() ? QDir::homePath() : app->homeDir)); });
    // A second window on the active document; output documents have one.
    m.on(ID_WINDOW_NEW, [mgr] {
        if (CZnDoc *d = mgr->activeDocument(); d && !d->isConsole)
            mgr->createFrame(d);
    });
    m.onUpdate(ID_WINDOW_NEW, [mgr](SCmdUIState &s) {
        CZnDoc *d = mgr->activeDocument();
        s.enable(d && !d->isConsole);
    });
    // Static because the manager keeps its address. Until this point the manager runs on the
    // default environment.
    static CAppDocManagerEnv managerEnv;
    managerEnv.app = app;
    mgr->setEnvironment(&managerEnv);
    if (frame) {
        // The other untouched untitled documents go.
        frame->createEmptyDocument = [mgr] { mgr->closing().closeUntouchedUntitled(mgr->newDocument()); };
        frame->anyDocumentModified = [mgr] { return mgr->anyModified(); };
        // A save that waits (its questions included) or one writing in the
        // background: the automatic save skips its turn.
        frame->saveInProgress = [] { return savesInProgress() > 0; };
        frame->activeTextProtected = [mgr] {
            CZnDoc *d = mgr->activeDocument();
            return d && d->engine()->readOnly();
        };
        app->toggleEditProtect = [mgr] {
            if (CZnDoc *d = mgr->activeDocument())
                d->setEditProtected(!d->engine()->readOnly());
        };
        // The engine's address and its change serial together identify a state of the text. An
        // edit changes the serial and another document changes the address; no text document gives
        // null and 0.
        frame->activeTextSerial = [mgr] {
            CZnDoc *d = mgr->activeDocument();
            return d ? std::pair<const void *, quint64>(d->engine(), d->engine()->changeSerial())
                     : std::pair<const void *, quint64>(nullptr, 0);
        };
        QObject::connect(mgr, &CDocManager::documentOpened, frame, [frame](CZnDoc *doc) {
            // Connected for each opened document, so the pane follows a later change of its
            // read-only state. It is also refreshed at once for the new document.
            QObject::connect(doc, &CZnDoc::readOnlyChanged, frame, &CMainFrame::updateEditProtectPane);
            frame->updateEditProtectPane();
        });
        // The open documents and the caret positions of the open files are
        // remembered first; hiding in the tray keeps the list of the last
        // real exit.
        guardWindowClose(frame, mgr, mgr->closing(), [app, frame](bool before) {
            // Set just before the close and only with a tray icon in use; the second call, after
            // the close, passes false and clears it. It stands before saveOpenedDocuments runs,
            // which may depend on it.
            app->closingToTray = before && frame->trayIcon() && !app->trayClose;
            if (before)
                app->saveOpenedDocuments();
        });
        frame->documentMessageHandler = [mgr](const SFrameMessage &msg, bool &handled) {
            return mgr->handleDocumentMessage(msg, handled);
        };
        // Shared so that the value survives from one activation to the next. Being a QPointer, it
        // turns null when that window is deleted, so a new window at the same address is not
        // mistaken for it.
        auto last = std::make_shared<QPointer<QMdiSubWindow>>();
        QObject::connect(frame->mdiArea(), &QMdiArea::subWindowActivated, frame, [frame, last](QMdiSubWindow *sub) {
            // The message of the document before is not this one's.
            if (sub && sub != last->data()) {
                frame->clearEarlierStatusText();
                *last = sub;
            }
            auto *cf = sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
            // The menu bar shows the text view's menu while a document frame
            // is active and the main frame's own once the last one is gone.
            auto *bf = sub ? qobject_cast<CBinChildFrame *>(sub->widget()) : nullptr;
            auto *pf = sub ? qobject_cast<CProjectFrame *>(sub->widget()) : nullptr;
            // When no window is active although some remain, none of the branches applies and the
            // menu stays as it is.
            if (cf)
                frame->showMenuPopup(MenuTextView);
            else if (bf)
                frame->showMenuPopup(MenuBinaryView);
            else if (pf)
                frame->showMenuPopup(MenuProjectView);
            else if (frame->mdiArea()->subWindowList().isEmpty())
                frame->showMenuPopup(MenuMainFrame);
            frame->updateEditProtectPane();
            // Text windows show their title with the window number, binary ones pass 0 as the
            // number. The plain caption returns once the area has no windows left.
            if (cf && cf->document())
                frame->setFrameTitle(cf->document()->getTitleWithoutModifiedMark(),
                                     CDocManager::instance() ? CDocManager::instance()->windowNumberOf(cf) : 0);
            if (bf && bf->document())
                frame->setFrameTitle(bf->document()->plainTitle(), 0);
            else if (!cf && frame->mdiArea()->subWindowList().isEmpty())
                frame->setFrameTitle();
        });
    }
}
