// The tag jumps' side of the application, and the jump-back records the
// tag and search jumps leave (another instance's record goes back to it).

#include "shell/framestatus.h"
#include "shell/ui/tagjumphost.h"
#include "view/layoutpos.h"

#include "engine/pathutil.h"
#include "handover/ui/handoverlink.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "view/ui/textviewhandle.h"
#include "outline/ui/documentproject.h"
#include "views/projectdoc.h"

#include <QCoreApplication>

namespace {

// Gives null for an empty handle and also when the view's document is not a CZnDoc, so callers
// need only one test for both cases.
CZnDoc *docOfView(CTextViewHandle view)
{
    return view ? dynamic_cast<CZnDoc *>(view.document()) : nullptr;
}

}  // namespace

CZnView *CAppTagJumpHost::activeTextView()
{
    CDocManager *mgr = CDocManager::instance();
    CZnDoc *doc = mgr ? mgr->activeDocument() : nullptr;
    return doc ? mgr->firstTextView(doc) : nullptr;
}

// Brings the document to the front before moving the caret and focusing, so the later steps work
// on the window the user now sees. Without a document manager or a document it does nothing.
void CAppTagJumpHost::showPosition(CZnDoc *doc, int line, int column)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr || !doc)
        return;
    mgr->activate(doc);
    // A line of zero or less means that no position is wanted: the document is still activated and
    // focused, but no caret move is asked for.
    if (line > 0)
        mgr->gotoPosition(doc, line, column);
    if (CZnView *v = mgr->firstTextView(doc))
        CTextViewHandle(v).widget()->setFocus();
}

// Opens through the manager's request record instead of its flags, so nothing has to be restored
// afterwards. handOver becomes switchWithoutAsking for this one request. The result is null
// without a manager or for an empty name; otherwise it is whatever openPath returns.
CZnDoc *CAppTagJumpHost::openTextFile(const QString &file, int line, bool handOver)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr || file.isEmpty())
        return nullptr;
    SOpenRequest r;
    r.path = makeFullPath(file);
    r.keepPosition = true;
    r.line = line;
    r.switchWithoutAsking = handOver;
    r.sendJumpBack = true;
    return mgr->openPath(r);
}

// Takes either a title or a path. The title lookup comes first because it needs the bare text,
// while the path lookup works on the completed path.
CZnDoc *CAppTagJumpHost::findDocument(const QString &pathOrTitle)
{
    // Grep writes an untitled document as "* title".
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return nullptr;
    // The mark is cut from a copy, so "* memo" is looked up as "memo", and text without the mark
    // passes unchanged.
    QString text = pathOrTitle;
    if (text.startsWith(QStringLiteral("* ")))
        text.remove(0, 2);
    if (CZnDoc *d = mgr->findUntitled(text))
        return d;
    return mgr->findOpenDocument(makeFullPath(text));
}

bool CAppTagJumpHost::openAndSearchPattern(const QString &file, const QString &address)
{
    CDocManager *mgr = CDocManager::instance();
    return mgr && mgr->openAndSearchPattern(file, address);
}

bool CAppTagJumpHost::openFile(const QString &file, bool handOver)
{
    // The application's flag hands a file held by another instance over
    // without a question while it is raised.
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    // The flag is shared by the whole manager, so its old value is kept and put back after the
    // open. The "or" means that handOver = false never lowers a flag that a caller has already
    // raised.
    const bool keep = mgr->switchWithoutAsking;
    mgr->switchWithoutAsking = keep || handOver;
    QObject *doc = m_app->openDocumentByPath(file, true);
    mgr->switchWithoutAsking = keep;
    // An open that yields no object, or an object that is not a CZnDoc, counts as a failure.
    return qobject_cast<CZnDoc *>(doc) != nullptr;
}

void CAppTagJumpHost::activateDocument(CZnDoc *doc)
{
    if (CDocManager *mgr = CDocManager::instance())
        mgr->activate(doc);
}

QString CAppTagJumpHost::activeProjectFolder()
{
    CDocManager *mgr = CDocManager::instance();
    const CProjectDoc *project = mgr ? getDocumentProject(mgr->activeDocument()) : nullptr;
    return project ? project->projectFolder() : QString();
}

const CGlobalValues *CAppTagJumpHost::globalSettings()
{
    return m_app->getGlobalValues();
}

CViEngine *CAppTagJumpHost::viEngine()
{
    return m_app->viEngine();
}

void CAppTagJumpHost::appendOutput(const QString &text)
{
    m_app->appendOutput(text, true, false);
}

void CAppTagJumpHost::clearOutput()
{
    m_app->clearOutput(false);
}

void CAppTagJumpHost::setStatusText(const QString &text)
{
    if (CMainFrame *f = m_app->mainFrame())
        setFrameStatusText(f, text);
}

void CAppTagJumpHost::pushJumpPosition(QObject *view, int layoutLine, int column)
{
    m_app->pushJumpPosition(view, layoutLine, column);
}

void CAppTagJumpHost::pushJumpPosition(QWidget *view, const SLayoutPos &pos)
{
    m_app->pushJumpPosition(view, pos);
}

bool CAppTagJumpHost::jumpBack()
{
    return m_app->jumpBack();
}

// ---------------------------------------------------------------- jump-back records

void CZnApp::pushJumpPosition(QObject *viewObject, int layoutLine, int column)
{
    // Records where a jump starts. Views that are not text views, have no CZnDoc or have no line
    // manager leave no record, so a later jump back simply goes to an older one.
    const CTextViewHandle view = CTextViewHandle::of(viewObject);
    CZnDoc *doc = docOfView(view);
    if (!doc || !view.lineMgr())
        return;
    SJumpBackEntry e;
    e.process = quint32(QCoreApplication::applicationPid());
    e.view = viewId(view.widget());
    // hasPath tells jumpBackToNewest how to read the path field: as a file that can be reopened,
    // or as the title of an untitled document that can only be found while it is open.
    e.hasPath = !doc->pathName().isEmpty();
    e.path = e.hasPath ? doc->pathName() : doc->getTitleWithoutModifiedMark();
    // The caller's layout position is turned into a logical line and offset, because layout lines
    // shift when the wrapping changes between the jump and the return.
    const STextPos p = view.toLogical(SLayoutPos(layoutLine, column));
    e.line = p.line;
    e.column = p.offset;
    pushJumpBack(e);
}

// Handles only the newest record. One from another instance is sent there and consumed; the others
// go on to jumpBackToNewest, including a record whose process is 0.
bool CZnApp::jumpBack()
{
    if (jumpBackStack.empty())
        return false;
    // This is a copy, because the fields are still needed while the stack entry may be removed.
    const SJumpBackEntry e = jumpBackStack.back();
    if (e.process != 0 && e.process != quint32(QCoreApplication::applicationPid())) {
        // The position lies in another instance: it gets the view's opaque
        // id and the position through the hand-over channel.
        const QString server = processServerName(qint64(e.process));
        if (!otherProcessServers(QCoreApplication::applicationPid()).contains(server)
            || sendHandoverTokens(
                   server,
                   {QStringLiteral("v=%1 %2 %3").arg(e.view, 8, 16, QLatin1Char('0')).arg(e.line).arg(e.column)})
                   < 0) {
            if (CMainFrame *f = mainFrame())
                setFrameStatusText(f, QStringLiteral("戻り先の Zuno が見つかりません。"));
        }
        // The record goes even when the other instance was not found. Otherwise each further jump
        // back would stop at the same dead record and never reach the older ones.
        jumpBackStack.pop_back();
        return true;
    }
    return jumpBackToNewest();
}

// Returns to the newest record of this process and discards the foreign ones above it. A record
// with process 0 is discarded here too, as it never equals the own process id.
bool CZnApp::jumpBackToNewest()
{
    CDocManager *mgr = CDocManager::instance();
    while (mgr && !jumpBackStack.empty()) {
        const SJumpBackEntry e = jumpBackStack.back();
        if (e.process != quint32(QCoreApplication::applicationPid())) {
            jumpBackStack.pop_back();
            continue;
        }
        CZnDoc *doc = e.hasPath ? mgr->findOpenDocument(e.path) : mgr->findUntitled(e.path);
        if (!doc && e.hasPath)
            doc = m_tagHost->openTextFile(e.path, 0, false);
        // Without its document the record stays for a later try.
        if (!doc)
            return false;
        // The record is removed only once its document is at hand; e is a copy and stays valid
        // after the pop.
        jumpBackStack.pop_back();
        m_tagHost->showPosition(doc, e.line, e.column);
        return true;
    }
    return false;
}
