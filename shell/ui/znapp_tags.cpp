// Tags jumps and the tag jump from the cursor: the application's side, which
// opens documents and moves views for the decisions of search/tags and
// shell/tagjump.

#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/pathutil.h"
#include "search/enginesearch.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "shell/session.h"
#include "outline/tagjump.h"
#include "outline/ui/outlinebar.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "handover/ui/handoverlink.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "views/bindoc.h"
#include "views/dirdoc.h"
#include "views/projectdoc.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {

// Null for a null view and also for a view whose document is of another kind, so callers need just
// one test.
CZnDoc *docOfView(const CZnView *view)
{
    return view ? dynamic_cast<CZnDoc *>(view->document()) : nullptr;
}

// This is the first text view of the active document, which need not be the one with the focus
// when the document has several.
CZnView *activeTextView()
{
    CDocManager *mgr = CDocManager::instance();
    CZnDoc *doc = mgr ? mgr->activeDocument() : nullptr;
    return doc ? mgr->firstTextView(doc) : nullptr;
}

// Moves the document's view to a logical position, focuses it and brings its
// frame to the front.
void showPosition(CZnDoc *doc, int line, int column)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr || !doc)
        return;
    mgr->activate(doc);
    if (line > 0)
        mgr->gotoPosition(doc, line, column);
    if (CZnView *v = mgr->firstTextView(doc))
        v->setFocus();
}

// The common way in for the jumps below. The request asks to keep the position and, with handOver,
// to switch without a question. Gives null for an empty name or when the open fails.
CZnDoc *openTextFile(const QString &file, int line, bool handOver)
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

// An open document named by its path or, for untitled documents, by its
// title (grep writes "* title").
CZnDoc *findDocumentByPath(QString text)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return nullptr;
    // The marker is cut before both lookups: "* note" is searched as "note".
    if (text.startsWith(QStringLiteral("* ")))
        text.remove(0, 2);
    // Titles are tried before paths. In the other order makeFullPath would turn a bare title into
    // a path in some folder, which could name a different document.
    if (CZnDoc *d = mgr->findUntitled(text))
        return d;
    return mgr->findOpenDocument(makeFullPath(text));
}

// Carries out what tagJumpAtLine decides. The bool results say whether the target was reached, so
// a false must come back when nothing was opened.
class CAppTagJumpActions : public ITagJumpActions {
public:
    explicit CAppTagJumpActions(CZnApp *app) : m_app(app) {}

    bool openAtLine(const QString &file, int line) override
    {
        CZnDoc *doc = openTextFile(file, line, true);
        if (!doc)
            return false;
        showPosition(doc, line, 0);
        return true;
    }
    // Moves the caret in the view found by findViewInTwoPaneCompare rather than in the document's
    // first text view, which is why showPosition is not used. Without such a view it returns
    // false, although the file may have been opened by then.
    bool openDiffTarget(const QString &file, int line) override
    {
        CZnDoc *doc = openTextFile(file, 0, true);
        auto *view = doc ? qobject_cast<CZnView *>(doc->findViewInTwoPaneCompare()) : nullptr;
        if (!view || !view->lineMgr())
            return false;
        const STextPos p = doc->engine()->clampPosition(STextPos(std::max(1, line), 0));
        view->viewCore().setCursorPos(view->lineMgr()->toLayout(p));
        view->ensureCursorVisible();
        // Has to follow the cursor move, since the linked carets are brought in line with the new
        // position.
        view->syncLinkedCarets();
        view->redraw();
        if (CDocManager *mgr = CDocManager::instance())
            mgr->activate(doc);
        // Focus is set last, after the document's activation, so that it ends up in the compare
        // view.
        view->setFocus();
        return true;
    }
    bool jumpToTagLine(const QString &text) override { return m_app->jumpToTagLine(text); }
    // Works only on documents that are already open; it never opens a file, and an unknown name
    // returns false.
    bool jumpInDocument(const QString &text, int line, int column) override
    {
        CZnDoc *doc = findDocumentByPath(text);
        if (!doc)
            return false;
        showPosition(doc, line, column);
        return true;
    }
    bool openAtPosition(const QString &file, int line, int column) override
    {
        // The file is opened without a line, because the request has no column; showPosition then
        // sets both together.
        CZnDoc *doc = openTextFile(file, 0, true);
        if (!doc)
            return false;
        showPosition(doc, line, column);
        return true;
    }
    bool openHtml(const QString &file, const QString &anchorExpression) override
    {
        CZnDoc *doc = openTextFile(file, 0, false);
        if (!doc)
            return false;
        // Without an anchor the line is 0, and the page keeps the position it was opened with.
        const int line = anchorExpression.isEmpty() ? 0 : findFirstMatchingLine(*doc->engine(), anchorExpression, true);
        showPosition(doc, line, 0);
        return true;
    }
    bool openFile(const QString &file, bool handOver) override
    {
        // A plain open; the application's flag hands a file held by another
        // instance over without a question while it is raised.
        CDocManager *mgr = CDocManager::instance();
        if (!mgr)
            return false;
        const bool keep = mgr->switchWithoutAsking;
        // Only ever raises the flag: if it was already set, handOver = false does not lower it.
        // The earlier value returns right after the open.
        mgr->switchWithoutAsking = keep || handOver;
        QObject *doc = m_app->openDocumentByPath(file, true);
        mgr->switchWithoutAsking = keep;
        return qobject_cast<CZnDoc *>(doc) != nullptr;
    }
    void openWeb(const QString &url) override
    {
        const CGlobalSettings *g = m_app->getGlobalSettings();
        if (g && g->bools[GB::openWebByZuno]) {
            openTextFile(url, 0, false);
            return;
        }
        // Only web addresses go to the desktop's browser.
        const QUrl u(url);
        const QString scheme = u.scheme().toLower();
        // The scheme is tested first, so openUrl is not called for other addresses, such as file:.
        // A refused scheme and a failed start give the same message.
        if ((scheme != u"http" && scheme != u"https") || !QDesktopServices::openUrl(u))
            docUi().message(QStringLiteral("ブラウザの起動に失敗してしまいました。"));
    }
    void message(const QString &text) override { docUi().message(text); }

private:
    CZnApp *m_app;
};

}  // namespace

// ---------------------------------------------------------------- jump-back records

void CZnApp::pushJumpPosition(QObject *viewObject, int layoutLine, int column)
{
    // Records where a view stands so that jumpBack can return there. Objects that are not text
    // views, and views without a document or line manager, are ignored.
    auto *view = qobject_cast<CZnView *>(viewObject);
    CZnDoc *doc = docOfView(view);
    if (!doc || !view->lineMgr())
        return;
    SJumpBackEntry e;
    // The process id lets jumpBack tell its own positions from those of other instances.
    e.process = quint32(QCoreApplication::applicationPid());
    e.view = viewId(view);
    e.hasPath = !doc->pathName().isEmpty();
    // An untitled document is remembered by its title. The modified mark is removed because it may
    // change before the return, and findUntitled would then miss the document.
    e.path = e.hasPath ? doc->pathName() : doc->getTitleWithoutModifiedMark();
    // The caller gives layout coordinates; the record keeps logical ones, which is what
    // showPosition expects on the way back.
    const STextPos p = view->lineMgr()->toLogical(SLayoutPos(layoutLine, column));
    e.line = p.line;
    e.column = p.offset;
    pushJumpBack(e);
}

bool CZnApp::jumpBack()
{
    if (jumpBackStack.empty())
        return false;
    // A copy, not a reference: the record is still needed while the stack is changed.
    const SJumpBackEntry e = jumpBackStack.back();
    // A record with process 0 is not sent anywhere; it goes to jumpBackToNewest, which drops it
    // and tries the one below.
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
                f->setStatusText(QStringLiteral("戻り先の Zuno が見つかりません。"));
        }
        // Removed even when the other instance was not found. Otherwise the same dead record would
        // stay on top and block the older ones. The result is true in both cases, as the record
        // was dealt with.
        jumpBackStack.pop_back();
        return true;
    }
    return jumpBackToNewest();
}

// Moves through the matches left by the last jumpToTag without wrapping round. With 3 matches and
// current at 2, a step of 1 gives 3, which is out of range: it returns false and current stays.
bool CZnApp::stepDefinition(int step)
{
    const int count = int(tagList.matches.size());
    const int next = tagList.current + step;
    if (count == 0 || next < 0 || next >= count)
        return false;
    // Stored before the target is opened, so a match that cannot be opened is still passed and the
    // next step goes beyond it.
    tagList.current = next;
    const STagMatch &m = tagList.matches[size_t(next)];
    bool opened = false;
    // An empty file means a match in the text itself; its address is "line|column" and is applied
    // to the active text view's document.
    if (m.file.isEmpty()) {
        const QStringList parts = m.address.split(u'|');
        if (CZnDoc *doc = docOfView(activeTextView()); doc && parts.size() == 2) {
            showPosition(doc, parts[0].toInt(), parts[1].toInt());
            opened = true;
        }
    } else if (CDocManager *mgr = CDocManager::instance()) {
        opened = mgr->openAndSearchPattern(m.file, m.address);
    }
    // The index counts from 0 and the display from 1: current 1 of 3 shows "#2/3".
    if (CMainFrame *f = mainFrame())
        f->setStatusText(QStringLiteral("#%1/%2 %3").arg(next + 1).arg(count).arg(tagList.name));
    return opened;
}

bool CZnApp::previousDefinition()
{
    return stepDefinition(-1);
}

bool CZnApp::nextDefinition()
{
    return stepDefinition(1);
}

// Returns to the newest position of this process. Records of other processes found on top are
// discarded on the way. False means the stack ran out or the document could not be brought back.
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
        // A closed document with a path is opened again; an untitled one that was closed cannot
        // be.
        if (!doc && e.hasPath)
            doc = openTextFile(e.path, 0, false);
        // Without its document the record stays for a later try.
        if (!doc)
            return false;
        // Removed only now that the document is there, and before the caret moves.
        jumpBackStack.pop_back();
        showPosition(doc, e.line, e.column);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- tags

QStringList CZnApp::tagsFileList(const QString &tagsFiles) const
{
    QStringList list;
    // Names given by the caller replace the configured ones entirely. They are separated by
    // commas, and blank parts are dropped: "tags, ../lib/tags,," gives two files.
    if (!tagsFiles.isEmpty()) {
        for (const QString &e : tagsFiles.split(u','))
            if (!e.trimmed().isEmpty())
                list << e.trimmed();
    } else if (const CGlobalSettings *g = getGlobalSettings()) {
        // The tags file in the folder of the active document's project joins.
        CDocManager *mgr = CDocManager::instance();
        const CProjectDoc *project = mgr ? getDocumentProject(mgr->activeDocument()) : nullptr;
        g->tagsFileList(list, project ? project->projectFolder() : QString());
    }
    // Made absolute at the end, for both sources.
    for (QString &e : list)
        e = makeFullPath(e);
    return list;
}

// Jumps to the first match, or prints the matches when there are several and tagsJumpListDef is
// on. True means that a jump was made; after printing a list the result is false, because the
// caret has not moved.
bool CZnApp::jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *given,
                       QObject *viewObject, bool classesOnly, const QString &tagsFiles)
{
    // Visual mode is ended before the search, so it is off even when no match turns up.
    if (CViEngine *vi = viEngine())
        vi->visualMode = 0;
    std::vector<STagMatch> matches;
    QString error;
    // An empty list from the caller counts as none, and the tags files are searched instead.
    const bool found = given && !given->empty();
    if (found)
        matches = *given;
    else if (!collectTagJumpMatches(matches, error, scope, name, tagsFileList(tagsFiles), classesOnly)) {
        docUi().message(error);
        return false;
    }
    auto *view = qobject_cast<CZnView *>(viewObject);
    if (!view)
        view = activeTextView();
    const CGlobalSettings *g = getGlobalSettings();
    const bool listThem = g && g->bools[GB::tagsJumpListDef];
    // The starting point must be recorded before the jump, or the record would hold the
    // destination. It is also recorded when only a list is printed.
    if (view && view->lineMgr()) {
        const SLayoutPos at = view->viewCore().getCursorPos();
        pushJumpPosition(view, at.line, at.offset);
    }
    if (matches.size() == 1 || !listThem) {
        const STagMatch &m = matches.front();
        if (m.file.isEmpty()) {
            // A match in the view's own text: "line|column".
            const QStringList parts = m.address.split(u'|');
            if (CZnDoc *doc = docOfView(view); doc && parts.size() == 2)
                showPosition(doc, parts[0].toInt(), parts[1].toInt());
        } else if (!CDocManager::instance() || !CDocManager::instance()->openAndSearchPattern(m.file, m.address)) {
            return false;
        }
        // Filled only after the target file was opened, so a failed jump leaves the earlier list
        // to previousDefinition and nextDefinition. All matches are kept, not just the one shown,
        // with current on the first.
        tagList.name = name;
        tagList.matches = matches;
        tagList.current = 0;
        if (!listThem)
            if (CMainFrame *f = mainFrame())
                f->setStatusText(QStringLiteral("#1/%1 %2").arg(matches.size()).arg(name));
        return true;
    }
    QString text = QStringLiteral("\n");
    const CZnDoc *doc = docOfView(view);
    // Each match is copied because its file may be filled in for the printout. Matches in the
    // view's own text get the document's path; in an untitled document they have none and are left
    // out.
    for (STagMatch m : matches) {
        if (m.file.isEmpty())
            m.file = doc ? doc->pathName() : QString();
        if (!m.file.isEmpty())
            text += formatTagMatchLine(m);
    }
    appendOutput(text, true, false);
    return false;
}

// Reads a printed match: a name, a file and a search address, divided by tabs. "main", "src/a.c"
// and "/^int main/" put the tabs at 4 and 12, so the file is the 7 characters from 5 on.
bool CZnApp::jumpToTagLine(const QString &textIn)
{
    QString text = textIn;
    if (text.startsWith(QStringLiteral("tag: ")))
        text.remove(0, 5);
    // Line ends have to go first, or they would become part of the search address.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const qsizetype tab1 = text.indexOf(u'\t');
    // Guarded, because with tab1 at -1 the search would start again at 0. Fewer than two tabs end
    // in false.
    const qsizetype tab2 = tab1 < 0 ? -1 : text.indexOf(u'\t', tab1 + 1);
    if (tab2 < 0)
        return false;
    const QString file = text.mid(tab1 + 1, tab2 - tab1 - 1);
    CDocManager *mgr = CDocManager::instance();
    // All that follows the second tab is the address, further tabs included.
    return mgr && mgr->openAndSearchPattern(makeFullPath(file), text.mid(tab2 + 1));
}

// Prints the matches without jumping. The old output is cleared only when there is something to
// print, so an error or an empty result leaves it in place.
void CZnApp::printTagMatches(const QString &name, const QString &tagsFiles)
{
    std::vector<STagMatch> matches;
    QString error;
    if (!findTagInTagsList(matches, error, {}, name, tagsFileList(tagsFiles), false)) {
        docUi().message(error);
        return;
    }
    if (matches.empty())
        return;
    clearOutput(false);
    QString text;
    for (const STagMatch &m : matches)
        text += formatTagMatchLine(m);
    appendOutput(text, true, false);
}

bool CZnApp::tagJumpAtCursor(QObject *source, int layoutLine, const std::function<bool(int n, QString &text)> &lineAt)
{
    Q_UNUSED(source);
    STagJumpSettings s;
    // Without global settings the three strings keep their defaults, and the jump is still tried.
    if (const CGlobalSettings *g = getGlobalSettings()) {
        s.tagjumpRegexp = g->getStringByIndex(GS::tagjumpRegexp);
        s.htdocsPath = g->getStringByIndex(GS::htdocsPath);
        s.includePath = g->getStringByIndex(GS::includePath);
    }
    s.currentDir = QDir::currentPath();
    // Lives only for this call, so tagJumpAtLine must not keep a reference to it.
    CAppTagJumpActions actions(this);
    return tagJumpAtLine(lineAt, layoutLine, s, actions);
}

// ---------------------------------------------------------------- opening by path

QObject *CZnApp::openDocumentByPath(const QString &path, bool closeUntitled)
{
    CDocManager *mgr = CDocManager::instance();
    // Nothing is opened while the print preview is shown; callers get null, just as for an empty
    // path.
    if (!mgr || printPreviewShown || path.isEmpty())
        return nullptr;
    const bool keepRestore = mgr->restoreRememberedPosition;
    // Raised only around openPath and restored before the null test.
    mgr->restoreRememberedPosition = true;
    CZnDoc *doc = mgr->openPath(makeFullPath(path));
    mgr->restoreRememberedPosition = keepRestore;
    if (!doc)
        return nullptr;
    if (closeUntitled) {
        for (CZnDoc *d : mgr->documents())
            if (d != doc && d->pathName().isEmpty() && !d->isModified() && d->isEmpty())
                mgr->closeDocument(d, false);
    }
    const CTypeSettings *ts = doc->engine() ? doc->engine()->typeSettings : nullptr;
    // The headings are refreshed only if the document's type asks for it and the outline bar
    // exists.
    if (COutlineBar *bar = getOutlineBar(); bar && ts && ts->bools[TB::outlineAnalizeAtOpen]) {
        for (CChildFrame *frame : mgr->framesOf(doc))
            if (QTreeWidgetItem *item = bar->findFrameItem(frame))
                bar->refreshHeadings(item);
    }
    return doc;
}

void CZnApp::listOpenDocumentPositions(std::vector<SSessionEntry> &out) const
{
    out.clear();
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return;
    for (CZnDoc *doc : mgr->documents()) {
        if (doc->pathName().isEmpty())
            continue;
        STextPos caret(1, 0);
        mgr->caretOf(doc, caret);
        out.push_back({doc->pathName(), std::max(1, caret.line)});
    }
    for (CBinDoc *doc : mgr->binaryDocuments())
        if (!doc->pathName().isEmpty())
            out.push_back({doc->pathName(), 0});
    for (CDirDoc *doc : mgr->directoryDocuments())
        if (!doc->pathName().isEmpty() && !doc->pathName().startsWith(u'*'))
            out.push_back({doc->pathName(), 0});
}
