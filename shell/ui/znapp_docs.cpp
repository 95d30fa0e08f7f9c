// The application's services over the open documents of every kind: the
// registry queries, the walks that close, save and refresh them, new
// documents for a path, keys for the vi engine, the printer defaults and
// the reset of the stored settings.
#include "shell/applayers.h"
#include "shell/ui/znapp.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/engineedit.h"
#include "engine/fileload.h"
#include "engine/pathquery.h"
#include "engine/profile.h"
#include "engine/syserror.h"
#include "settings/cmdids_cursor.h"
#include "settings/colorstate.h"
#include "settings/globalvalues.h"
#include "settings/typevalues.h"
#include "textwin/cmdlinehost.h"
#include "shell/openrequest.h"
#include "shell/docrescue.h"
#include "textwin/ui/childframe.h"
#include "textwin/ui/viewvihost.h"
#include "edit/viengine.h"
#include "compare/ui/compare.h"
#include "edit/ui/viewdispcmds.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "document/recentlist.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/textviewapp.h"
#include "document/docui.h"
#include "document/docenv.h"
#include "document/slicedopen.h"
#include "view/ui/textviewhandle.h"
#include "views/bindoc.h"
#include "views/dirdoc.h"
#include "views/projectdoc.h"
#include "views/ui/binframe.h"
#include "views/ui/binview.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/zpreviewview.h"
#include "outline/ui/documentproject.h"
#include "view/ui/arglistwnd.h"
#include "view/ui/colorref.h"
#include "view/layoutpos.h"
#include "view/viewcursor.h"

#include <QDir>
#include <QDockWidget>
#include <QTimer>
#include <QPointer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPrinterInfo>
#include <QSettings>
#include <QTableView>

namespace {

// May give null, so callers test the result before they use it.
CDocManager *docs()
{
    return CDocManager::instance();
}

const CGlobalValues *globals()
{
    return globalValues();
}

// The text views of a text document's frames, each frame's panes in order.
std::vector<CZnView *> textViewsOf(const CZnDoc *doc)
{
    std::vector<CZnView *> out;
    if (CDocManager *m = docs())
        for (CChildFrame *f : m->framesOf(doc))
            for (CViewPane *pane : f->findChildren<CViewPane *>())
                if (pane->textView())
                    out.push_back(pane->textView());
    return out;
}

// Every frame of every kind, in creation order of their documents.
std::vector<CZMDIChildWnd *> allFrames()
{
    // The kinds follow one another: text frames, then binary, then directory frames.
    // getFrameNumber() counts in this order when there are no tabs.
    std::vector<CZMDIChildWnd *> out;
    CDocManager *m = docs();
    if (!m)
        return out;
    for (CZnDoc *d : m->documents())
        for (CChildFrame *f : m->framesOf(d))
            out.push_back(f);
    for (CBinDoc *d : m->binaryDocuments())
        for (CBinChildFrame *f : m->binaryFramesOf(d))
            out.push_back(f);
    for (CDirDoc *d : m->directoryDocuments())
        for (CDirFrame *f : m->directoryFramesOf(d))
            out.push_back(f);
    return out;
}

bool isOutputDocument(const CZnDoc *doc)
{
    return doc && doc->isConsole;
}

}  // namespace

// ---------------------------------------------------------------- registry queries

CZnDoc *CZnApp::findDocumentByPath(const QString &text) const
{
    CDocManager *m = docs();
    if (!m || text.isEmpty())
        return nullptr;
    // A text with this mark is a title only: "* Notes" looks for "Notes" in any letter case and
    // never goes on to the path search. Without the mark, a path or an exact title matches, and
    // the first document in the list wins.
    if (text.startsWith(QLatin1String("* "))) {
        const QString title = text.mid(2);
        for (CZnDoc *d : m->documents())
            if (d->getTitleWithoutModifiedMark().compare(title, Qt::CaseInsensitive) == 0)
                return d;
        return nullptr;
    }
    for (CZnDoc *d : m->documents())
        if ((!d->pathName().isEmpty() && (d->pathName() == text || isSamePath(d->pathName(), text)))
            || d->getTitleWithoutModifiedMark() == text)
            return d;
    return nullptr;
}

// Searches text documents, then binary ones, then directories. The view is optional and cleared
// first; it can stay null although the result is true, for example for a directory document
// without a frame.
bool CZnApp::findOpenDocument(const QString &path, QWidget **firstView) const
{
    CDocManager *m = docs();
    if (firstView)
        *firstView = nullptr;
    if (!m || path.isEmpty())
        return false;
    if (CZnDoc *d = m->findOpenDocument(path)) {
        if (firstView)
            *firstView = CTextViewHandle(m->firstTextView(d)).widget();
        return true;
    }
    if (CBinDoc *d = m->findOpenBinary(path)) {
        if (firstView)
            *firstView = d->findBinView();
        return true;
    }
    for (CDirDoc *d : m->directoryDocuments()) {
        // A directory document is known by the directory in its pane 0 alone; a path shown only in
        // another pane does not match.
        const QString shown = d->getPaneDir(0);
        if (shown.isEmpty() || !isSamePath(shown, path))
            continue;
        if (firstView) {
            const std::vector<CDirFrame *> frames = m->directoryFramesOf(d);
            *firstView = frames.empty() ? nullptr : frames.front()->view(0);
        }
        return true;
    }
    return false;
}

// Unlike findUntitledDocByTitle(), this also matches documents that have a path, and directories.
// Titles must agree in letter case.
QObject *CZnApp::findDocumentByTitle(const QString &text) const
{
    CDocManager *m = docs();
    if (!m)
        return nullptr;
    for (CZnDoc *d : m->documents())
        if (d->getTitleWithoutModifiedMark() == text)
            return d;
    for (CBinDoc *d : m->binaryDocuments())
        if (d->title() == text)
            return d;
    for (CDirDoc *d : m->directoryDocuments())
        if (d->title() == text)
            return d;
    return nullptr;
}

QObject *CZnApp::findUntitledDocByTitle(const QString &text) const
{
    CDocManager *m = docs();
    if (!m)
        return nullptr;
    for (CZnDoc *d : m->documents())
        if (d->pathName().isEmpty() && d->title() == text)
            return d;
    for (CBinDoc *d : m->binaryDocuments())
        if (d->pathName().isEmpty() && d->title() == text)
            return d;
    return nullptr;
}

// True when nothing but the given document is open, which includes an empty list. With a null
// document, any counted document makes it false.
bool CZnApp::isOnlyOpenDocument(bool ignoreDirectories, const QObject *doc) const
{
    CDocManager *m = docs();
    if (!m)
        return true;
    for (CZnDoc *d : m->documents())
        if (d != doc)
            return false;
    for (CBinDoc *d : m->binaryDocuments())
        if (d != doc)
            return false;
    if (!ignoreDirectories)
        for (CDirDoc *d : m->directoryDocuments())
            if (d != doc)
                return false;
    return true;
}

bool CZnApp::noDocumentsOpen() const
{
    CDocManager *m = docs();
    return !m || (m->documents().empty() && m->binaryDocuments().empty() && m->directoryDocuments().empty());
}

bool CZnApp::anyDocumentModified() const
{
    CDocManager *m = docs();
    return m && m->anyModified();
}

// Compares the pointers, so an equal copy of the settings does not count as in use.
bool CZnApp::isTypeSettingsInUse(const CTypeSettings *ts) const
{
    if (CDocManager *m = docs(); m && ts)
        for (CZnDoc *d : m->documents())
            if (d->typeSettings() == ts)
                return true;
    return false;
}

bool CZnApp::isTypeNameInUse(const QString &name) const
{
    if (CDocManager *m = docs(); m && !name.isEmpty())
        for (CZnDoc *d : m->documents())
            if (d->typeName().compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

int CZnApp::getFrameNumber(const QWidget *frame) const
{
    if (!frame)
        return -1;
    // Where tabs exist they alone decide: the number is the tab's index from 0, and a frame
    // without a tab gets -1 even if allFrames() would list it.
    if (CMDITabs *tabs = m_frame ? m_frame->mdiTabs() : nullptr) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->getTabFrame(i) == frame)
                return i;
        return -1;
    }
    const std::vector<CZMDIChildWnd *> frames = allFrames();
    const auto it = std::find(frames.begin(), frames.end(), frame);
    return it == frames.end() ? -1 : int(it - frames.begin());
}

// Appends to the list without clearing it, and adds just the first frame of each output document.
void CZnApp::listOutputFrames(std::vector<QWidget *> &out) const
{
    if (CDocManager *m = docs())
        for (CZnDoc *d : m->documents()) {
            if (!isOutputDocument(d))
                continue;
            const std::vector<CChildFrame *> frames = m->framesOf(d);
            if (!frames.empty())
                out.push_back(frames.front());
        }
}

// ---------------------------------------------------------------- walks

bool CZnApp::closeAllDocuments(bool noPrompt)
{
    CDocManager *m = docs();
    if (!m)
        return true;
    // While this is up, closeDocumentsUnder() does nothing, so a project closed by this walk
    // starts no second walk over its members. The guard lowers it on each way out, an exception
    // included.
    closingAllDocuments = true;
    const auto lower = qScopeGuard([this] { closingAllDocuments = false; });
    return m->closing().closeEverything(noPrompt);
}

// Uses the same places as tellRescuedTexts(), which looks there for something to report; the two
// must stay in step.
void CZnApp::rescueUnsavedDocuments()
{
    if (CDocManager *m = docs())
        rescueModifiedDocuments(m->documents(), m->binaryDocuments(), m->projectDocuments(), rescuePlacesOfProfile());
}

void CZnApp::abandonBackgroundReads()
{
    if (CDocManager *m = docs())
        for (CZnDoc *d : m->documents())
            if (CEditEngine *e = d->engine(); e && e->isDelayedReadRunning())
                e->abandonDelayedRead();
}

// With no document manager there is nothing to ask about, and the answer is true.
bool CZnApp::askToSaveForLogOut()
{
    CDocManager *m = docs();
    return !m || m->closing().askToSaveAll();
}

void CZnApp::tellRescuedTexts()
{
    if (const QString message = takeRescueMessage(rescuePlacesOfProfile()); !message.isEmpty())
        appServices().showMessage(message);
}

// The condition handed to the walk reads the flags and docs() again whenever it is called, instead
// of relying on m. An exit that begins during the closing, or a manager that has gone, is noticed
// that way.
void CZnApp::closeDocumentsUnder(const CProjectDoc *project)
{
    CDocManager *m = docs();
    if (!m || !project || closingFlag || closingAllDocuments)
        return;
    // An exit closes the rest itself.
    m->closing().closeProjectMembers(project, m, [this] { return closingFlag || closingAllDocuments || !docs(); });
}

CProjectDoc *CZnApp::findProjectDocByMember(const QString &path) const
{
    CDocManager *m = docs();
    if (!m || path.isEmpty())
        return nullptr;
    for (CProjectDoc *p : m->projectDocuments())
        if (p->hasMember(path))
            return p;
    return nullptr;
}

void CZnApp::markProjectMember(QWidget *childFrame, QChar mark)
{
    auto *frame = qobject_cast<CChildFrame *>(childFrame);
    CZnDoc *doc = frame ? frame->document() : nullptr;
    // The separators are changed in a copy, so "C:\src\a.c" is looked up as "C:/src/a.c" while the
    // document keeps its own path. Frames of other kinds and documents outside a project are
    // passed over.
    if (CProjectDoc *project = doc ? getDocumentProject(doc) : nullptr)
        project->setMemberMark(QString(doc->pathName()).replace(u'\\', u'/'), mark);
}

void CZnApp::closeUnusedUntitledDocs(const QObject *keep)
{
    CDocManager *m = docs();
    // Nothing is closed while the find dialog is open.
    if (m && !findDialogOpen)
        m->closing().closeUntouchedUntitled(keep);
}

bool CZnApp::autoSaveDocuments()
{
    // A hook, when set, replaces the whole walk, and its run counts as success.
    if (autoSaveHook) {
        autoSaveHook();
        return true;
    }
    CDocManager *m = docs();
    if (!m)
        return true;
    // A failed save is remembered but does not stop the walk, so the remaining documents still get
    // their turn.
    bool ok = true;
    for (CZnDoc *d : m->documents()) {
        // A document passed over here does not count as a failure. An emptied text is among them,
        // so it is not written over its file.
        if (d->isTemporary || isOutputDocument(d) || d->pathName().isEmpty() || d->isEmpty() || !d->isModified())
            continue;
        if (!d->doFileSave())
            ok = false;
    }
    // The save stands last in the condition: it runs only for a changed, writable document with a
    // path, and only its failure changes the result.
    for (CBinDoc *d : m->binaryDocuments())
        if (d->isModified() && !d->pathName().isEmpty() && !d->readOnly() && !m->saveBinary(d, false))
            ok = false;
    return ok;
}

void CZnApp::reapplySettingsToDocuments(CZnView *hint)
{
    reapplySettingsToViews(hint);
    if (ITextViewApp *app = textViewApp())
        app->viewsReapplied();
}

// Null settings mean every text document; otherwise only those that use exactly this settings
// object are renewed. The final redraw covers all views in either case.
void CZnApp::reapplySettingsToDocuments(const CTypeSettings *ts, bool fullOutline)
{
    CDocManager *m = docs();
    if (!m)
        return;
    for (CZnDoc *d : m->documents()) {
        if (ts && d->typeSettings() != ts)
            continue;
        // Colours and heading levels worked out under the former settings no longer hold, so both
        // are dropped before the views are drawn again.
        resetColorStates(*d->engine());
        CEngineEdit *e = d->engineEdit();
        e->invalidateHeadingLevels();
        // The outline bar compares this count with the one it saw last.
        e->noteMeaningChanged();
        d->outlineFullRebuild = fullOutline;
        // The CSV blocks are rebuilt only for a type that has the CSV view mode on.
        if (const STypeValues *own = typeValuesOf(d->typeSettings()); own && own->bools[TB::ViewCSVMode])
            d->rebuildCsvBlocks(false);
    }
    invalidateAllViews();
}

// Chooses the type again from the file's extension. Documents without a path, and those whose type
// was forced or chosen by name, keep what they have.
void CZnApp::reassignTypeSettings()
{
    CDocManager *m = docs();
    IDocTypeProvider *types = docTypeProvider();
    if (!m || !types)
        return;
    for (CZnDoc *d : m->documents()) {
        CEngineEdit *e = d->engineEdit();
        if (d->pathName().isEmpty() || e->typeForced() || d->typeChosenByName())
            continue;
        // suffix() takes what follows the last dot, so "a.tar.gz" is looked up as "gz".
        CTypeSettings *ts = types->typeForExt(QFileInfo(d->pathName()).suffix());
        if (!ts || ts == e->typeSettings())
            continue;
        // The new type must be in place before the colour states are reset, and both before the
        // signal, so that its receivers and the redraw see the new state.
        e->setTypeSettings(ts, false);
        resetColorStates(*d->engine());
        Q_EMIT d->typeSettingsChanged();
        d->redrawViews();
    }
}

void CZnApp::invalidateAllViews()
{
    CDocManager *m = docs();
    if (!m)
        return;
    for (CZnDoc *d : m->documents())
        d->redrawViews();
    // Text frames are skipped, since their documents have just redrawn their views; binary and
    // directory frames are updated as widgets.
    for (CZMDIChildWnd *f : allFrames())
        if (!qobject_cast<CChildFrame *>(f))
            f->update();
}

void CZnApp::invalidateAllOverviewImages()
{
    if (CDocManager *m = docs())
        for (CZnDoc *d : m->documents())
            d->invalidateOverviewImages();
}

void CZnApp::refreshAllFrameTitles()
{
    if (m_frame)
        m_frame->refreshFrameTitle();
    for (CZMDIChildWnd *f : allFrames())
        f->updateFrameTitle();
}

void CZnApp::endAllComparisons()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    if (CDocManager *m = docs())
        ::endAllComparisons(m->documents());
}

// Called with the engine whose background read has ended. It redraws the document that owns the
// engine, refreshes its titles and moves carets that were meant for the end of the text, each view
// by itself.
void CZnApp::onDelayedReadDone(CEditEngine *engine)
{
    CDocManager *m = docs();
    if (!m || !engine)
        return;
    for (CZnDoc *d : m->documents()) {
        if (d->engine() != engine)
            continue;
        d->redrawViews();
        for (CChildFrame *f : m->framesOf(d))
            f->updateFrameTitle();
        const STypeValues *ts = typeValuesOf(d->typeSettings());
        const bool toEnd = ts && ts->bools[TB::EOFatOpen];
        // A caret sent to the end while the rest was being read stands on
        // the last line read then (G, :$) or after it (Ctrl+End, the text
        // read so far ending with a line end): it goes on to the end of the
        // whole text, G and :$ to the first non-blank of its last line.
        const int lastRead = engine->linesBeforeDelayedMerge();
        for (CZnView *v : textViewsOf(d)) {
            const CTextViewHandle h(v);
            const STextPos caret = h.toLogical(h.cursorPos());
            const bool afterLast = caret.line == lastRead + 1 && caret.offset == 0;
            // A single line read so far proves nothing, as a caret that never moved stands there
            // too. If the merge added no lines, there is nowhere further to go.
            const bool wentToEnd =
                lastRead > 1 && (caret.line == lastRead || afterLast) && lastRead < engine->lineCount();
            if (!toEnd && !wentToEnd)
                continue;
            // Tells the two kinds of jump apart: on a line of 10 characters, offset 10 goes on to
            // the end of the text, while offset 3 goes to the first non-blank. Offset 0 on the
            // last line read counts as the second kind.
            const bool lineEnd =
                toEnd || afterLast || (caret.offset > 0 && caret.offset >= engine->lineContentLength(caret.line));
            h.runCommand(ID_DOCUMENT_END);
            if (!lineEnd)
                if (CViewCursor *c = h.cursor()) {
                    // A logical line can take up several layout lines, so the last line's start is
                    // converted first; the caret goes to its column 0 and from there to the first
                    // non-blank.
                    c->moveTo(h.toLayout(STextPos(engine->lineCount(), 0)).line, 0);
                    c->moveToFirstNonBlank(true);
                    h.ensureCursorVisible();
                    h.redraw();
                    h.emitCursorMoved();
                }
        }
    }
    // This part runs whichever document has finished, and gives the directory lists their
    // background colour from the settings.
    if (const CGlobalValues *gs = globals())
        for (CDirDoc *d : m->directoryDocuments())
            for (CDirFrame *f : m->directoryFramesOf(d))
                for (int column : {0, 1})
                    if (CDirView *v = f->view(column); v && v->list()) {
                        QPalette pal = v->list()->palette();
                        pal.setColor(QPalette::Base, colorFromRef(uint32_t(gs->ints[GI::dirViewBgColor])));
                        v->list()->setPalette(pal);
                    }
}

// ---------------------------------------------------------------- new documents

QObject *CZnApp::newDocumentForPath(const QString &typeHint, const QString &path)
{
    // The choice goes by order: a document already open for the path is activated and returned,
    // then come a binary document, a project, and last a text document.
    CDocManager *m = docs();
    if (!m)
        return nullptr;
    if (!path.isEmpty()) {
        if (CZnDoc *open = m->findOpenDocument(path)) {
            m->activate(open);
            return open;
        }
        if (CBinDoc *open = m->findOpenBinary(path)) {
            m->activateBinary(open);
            return open;
        }
    }
    const CGlobalValues *gs = globals();
    const QString binExt = gs ? gs->strings[GS::binExt] : QString();
    // forceText outweighs both the list of binary extensions and openAsBinary. Without a path no
    // binary document is made.
    if (!path.isEmpty() && (extensionInList(typeHint, binExt) || m->openAsBinary) && !m->forceText)
        return m->newBinaryDocument(path);
    // Projects are made by a callback; while it is unset, a project extension yields null.
    if (gs && !typeHint.isEmpty() && gs->isProjectType(typeHint))
        return newProjectDocument ? newProjectDocument(path) : nullptr;
    // The hint names the new document's type (an extension).
    SDocEnvironment &env = docEnv();
    // The extension lives in an environment shared with other code, so it is lent to newDocument()
    // for this one call and put back before the result is looked at.
    const QString keepExt = env.newDocumentExt;
    if (path.isEmpty())
        env.newDocumentExt = typeHint;
    CZnDoc *doc = m->newDocument(path);
    env.newDocumentExt = keepExt;
    if (!doc)
        return nullptr;
    // A document for a file not yet on disk holds text only when its new-file
    // template filled it: that text is not saved yet.
    if (!path.isEmpty() && !doc->isEmpty())
        doc->setModifiedFlag(true);
    if (path.isEmpty() && !typeHint.isEmpty())
        if (IDocTypeProvider *types = docTypeProvider())
            if (CTypeSettings *ts = types->typeForExt(typeHint); ts && ts != doc->typeSettings()) {
                // The type found for the hint replaces the one the new document came with, in the
                // same order as in reassignTypeSettings().
                doc->engineEdit()->setTypeSettings(ts, false);
                resetColorStates(*doc->engine());
                Q_EMIT doc->typeSettingsChanged();
            }
    const std::vector<CChildFrame *> frames = m->framesOf(doc);
    // The alternate file is updated only when the new frame is not already recorded as the current
    // one.
    if (!frames.empty() && currentDocument.frame != frames.front())
        updateAlternateFile(doc->getTitleWithoutModifiedMark(), doc->pathName(), frames.front());
    return doc;
}

// True only when the path already exists on disk. After a new document has been made the result is
// still false, since there is no file to open and the document is already there.
bool CZnApp::fileExistsOrOfferCreate(const QString &pathIn, bool quiet)
{
    // A relative path is taken from the current directory and tidied: "sub/../a.txt" in /work
    // becomes "/work/a.txt".
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(pathIn));
    if (QFileInfo::exists(path))
        return true;
    if (quiet)
        return false;
    // exists() follows links, so a link with a missing target gets this far too. It is reported as
    // broken instead of being offered as a new file.
    if (const int error = unresolvedLinkError(path)) {
        docUi().message(brokenLinkMessage(path, error));
        return false;
    }
    if (docUi().ask(QStringLiteral("'%1' は存在しません。新規作成しますか?").arg(path)) != EDocAnswer::Yes)
        return false;
    QObject *doc = newDocumentForPath(QFileInfo(path).suffix(), path);
    closeUnusedUntitledDocs(doc);
    return false;
}

// ---------------------------------------------------------------- keys and jumps

void CZnApp::targetActiveViewForKeys()
{
    // The engine learns its view from the keyboard focus; a window started
    // hidden or never activated by the desktop has given it none yet.
    if (!m_vi || m_vi->targetView() || !m_frame)
        return;
    if (auto *frame = qobject_cast<CChildFrame *>(m_frame->getActiveView()))
        if (CViewPane *pane = frame->activeView(); pane && pane->viHost())
            pane->viHost()->activate();
}

void CZnApp::runViCommandKeys(const QString &keys)
{
    // The window leaves the tray first, then a view is made the target, and only then are the keys
    // sent. sendKeys() leaves the tray alone.
    if (m_frame && m_frame->inTray()) {
        m_frame->restoreFromTray(false);
        m_frame->update();
    }
    targetActiveViewForKeys();
    if (m_cmdLineHost)
        m_cmdLineHost->sendKeysAsViCommand(keys);
}

void CZnApp::sendKeys(const QString &keys)
{
    targetActiveViewForKeys();
    if (m_cmdLineHost)
        m_cmdLineHost->sendKeys(keys);
}

// ---------------------------------------------------------------- printer

void CZnApp::loadPrinterDefaults()
{
    // A callback, when set, takes the place of the system's default printer.
    if (defaultPrinterPaper) {
        m_printerPaper = defaultPrinterPaper();
    } else {
        // The paper stays unset when there is no default printer or its size is not valid;
        // getPaperSize() then keeps its own values.
        m_printerPaper.reset();
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (!printer.isNull()) {
            const QPageSize size = printer.defaultPageSize();
            if (size.isValid())
                m_printerPaper = size.size(QPageSize::Millimeter);
        }
    }
    // Set even when no paper was found, so that later calls do not ask the printer again.
    m_printerDefaultsLoaded = true;
}

void CZnApp::setPrintOrientation(int orientation)
{
    if (!m_printerDefaultsLoaded)
        loadPrinterDefaults();
    // Only 2 means landscape; any other value gives portrait.
    m_printLandscape = orientation == 2;
}

bool CZnApp::isLandscape() const
{
    return m_printLandscape;
}

bool CZnApp::getPaperSize(int &width, int &height)
{
    if (!m_printerDefaultsLoaded)
        loadPrinterDefaults();
    // These values stand unless a paper with positive sides is known. They are in the same unit as
    // below, tenths of a millimetre.
    width = 2003;
    height = 2873;
    if (m_printerPaper && m_printerPaper->width() > 0 && m_printerPaper->height() > 0) {
        // A paper of 210 x 297 mm gives 2100 and 2970. The swap comes last, so in landscape this
        // becomes 2970 x 2100, and the preset values are turned as well.
        width = qRound(m_printerPaper->width() * 10);
        height = qRound(m_printerPaper->height() * 10);
    }
    if (m_printLandscape)
        std::swap(width, height);
    return true;
}

// ---------------------------------------------------------------- stored settings

void CZnApp::resetRegistrySettings()
{
    if (docUi().ask(QStringLiteral("レジストリのセッティング情報を削除します。\nいいですか？")) != EDocAnswer::Yes)
        return;
    QSettings &reg = CProfileStore::instance().registry();
    const QString section = QStringLiteral("Settings");
    // A section that does not exist skips the deletion and ends in the failure message.
    bool ok = regKeyExists(section);
    if (ok) {
        reg.beginGroup(section);
        const QStringList keys = reg.childGroups();
        // The group is closed before anything is removed, because the store takes keys relative to
        // the open group and the paths below are written from the root.
        reg.endGroup();
        for (const QString &key : keys)
            reg.remove(section + u'/' + key);
        reg.remove(section);
        // Writes the changes out, so that the status and the check for the key describe the store
        // after the deletion.
        reg.sync();
        ok = reg.status() == QSettings::NoError && !regKeyExists(section);
    }
    docUi().message(ok ? QStringLiteral("セッティング情報を削除しました。")
                       : QStringLiteral("セッティング情報の削除に失敗しました。"));
}

// Deletes the key parent/name with every key below it, deepest first; false
// when the key is missing or the store could not drop it.
bool deleteRegistryTree(const QString &parent, const QString &name)
{
    if (name.isEmpty())
        return false;
    // The parent "Settings" and the name "Colors" give the key "Settings/Colors"; with an empty
    // parent the name is a key at the root.
    const QString key = parent.isEmpty() ? name : parent + u'/' + name;
    if (!regKeyExists(key))
        return false;
    QSettings &reg = CProfileStore::instance().registry();
    reg.beginGroup(key);
    const QStringList subkeys = reg.childGroups();
    reg.endGroup();
    // The first failure ends the walk: this key stays, while subkeys deleted before it are already
    // gone.
    for (const QString &sub : subkeys)
        if (!deleteRegistryTree(key, sub))
            return false;
    reg.remove(key);
    reg.sync();
    return reg.status() == QSettings::NoError && !regKeyExists(key);
}

// ---------------------------------------------------------------- outline bar, popups, other instances

bool CZnApp::isOutlineBarFocused() const
{
    QDockWidget *bar = m_frame ? m_frame->outlineBar() : nullptr;
    if (!bar)
        return false;
    // Climbs from the focused widget through its parents, so focus on anything inside the bar
    // counts. With no focused widget the answer is false.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == bar)
            return true;
    return false;
}

bool CZnApp::showAndFocusOutlineBar()
{
    QDockWidget *bar = m_frame ? m_frame->outlineBar() : nullptr;
    if (!bar)
        return false;
    // The bar is shown and raised before it gets the focus, as a hidden widget cannot take it. The
    // focus goes to the bar's content, or to the bar itself when it has none.
    bar->show();
    bar->raise();
    (bar->widget() ? bar->widget() : bar)->setFocus(Qt::OtherFocusReason);
    return true;
}

QString CZnApp::recentFileSlot(int n) const
{
    return recentFileList().getAt(n);
}

QString CZnApp::isFileHeldElsewhere(const QString &path, const QString &skip) const
{
    CDocManager *m = docs();
    return m ? m->heldElsewhere(path, skip) : QString();
}

// The result tells whether a preview exists, so a call with false is a pure query.
bool CZnApp::closePrintPreviews(bool close)
{
    CZPreviewView *preview = CZPreviewView::currentPreview;
    if (!preview)
        return false;
    // Queued, so the preview closes when the event loop runs next and not inside this call; it is
    // still there when true is returned.
    if (close)
        QMetaObject::invokeMethod(preview, &QWidget::close, Qt::QueuedConnection);
    return true;
}

void CZnApp::releaseKeyTicker()
{
    keyTicker.clear();
}

bool CZnApp::prepareCompletionPopup(QWidget *owner)
{
    return completionPopups().prepareCompletionPopup(owner);
}

bool CZnApp::closeCompletionPopup()
{
    return completionPopups().closeCompletionPopup();
}

bool CZnApp::closeArgListWnd()
{
    return completionPopups().closeArgListWnd();
}

bool IAppCompletionPopups::closeArgListWnd()
{
    CArgListWnd *w = CArgListWnd::existing();
    // True is returned only when a visible window was hidden, so the caller can tell whether there
    // was anything to close.
    if (!w || !w->isVisible())
        return false;
    w->hidePopup();
    return true;
}
