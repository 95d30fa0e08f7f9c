// The application's output: the sink, the output and grep documents, the
// output bar, and the recently active views.
#include "shell/ui/znapp.h"

#include "engine/editengine.h"
#include "engine/lockedstring.h"
#include "engine/strutil.h"
#include "settings/globalsettings.h"
#include "shell/outputsink.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QMdiSubWindow>

namespace {

// Yields false while no global settings exist, so output then goes to a document view, not to the
// bar. The index is used unchecked, so pass a GB constant.
bool globalOn(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs && gs->bools[index];
}

// A closed view and a widget of another class both come back as null, so callers need a single
// test.
CZnView *asView(const QPointer<QWidget> &w)
{
    return qobject_cast<CZnView *>(w.data());
}

CZnDoc *docOfView(const CZnView *v)
{
    return v ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
}

// The sink's destinations in the running application.
class CAppOutputDestination : public IOutputDestination {
public:
    explicit CAppOutputDestination(CZnApp *app) : m_app(app) {}
    bool outputToBar() const override { return m_app->outputToBar(); }
    void appendToBar(const QString &text) override
    {
        if (COutputBar *bar = m_app->outputBar()) {
            bar->show();
            bar->appendText(text);
        }
    }
    bool hasOutputView(bool forGrep) const override
    {
        // The slots are QPointers, so a view the user has closed counts as absent without any
        // bookkeeping here.
        return (forGrep ? m_app->grepView : m_app->outputView) != nullptr;
    }
    void openOutputView(bool create, bool forGrep) override { m_app->openOutputView(create, forGrep); }
    void writeToView(bool forGrep, const QString &text) override
    {
        CZnView *v = asView(forGrep ? m_app->grepView : m_app->outputView);
        CViewLineMgr *m = v ? v->lineMgr() : nullptr;
        if (!m)
            return;
        // The text goes in at the end wherever the user's cursor stood, and the cursor then
        // follows it so that the newest output is in sight.
        CViewCore &core = v->viewCore();
        core.cancelSelection();
        SLayoutPos at = m->endPos();
        CZnDoc *doc = docOfView(v);
        // quietModified is raised only around the insertion. It must be down again before
        // setModifiedFlag() below, which settles the flag explicitly on every write, in both
        // directions.
        if (doc)
            doc->quietModified = true;
        m->insertText(at, text);
        if (doc)
            doc->quietModified = false;
        core.setCursorPos(at);
        core.updateScrollBars();
        v->ensureCursorVisible(true);
        v->redraw();
        // What the output view receives leaves it unmodified unless the
        // output is to count as an edit.
        if (doc)
            doc->setModifiedFlag(globalOn(GB::outputSetModflag));
    }

private:
    CZnApp *m_app;
};

}  // namespace

COutputBar *CZnApp::outputBar() const
{
    return m_frame ? qobject_cast<COutputBar *>(m_frame->outputBar()) : nullptr;
}

// forceOutputBar counts here and so for what the sink writes. The methods that open, show, hide or
// read the output test outputViewOrBar alone.
bool CZnApp::outputToBar() const
{
    return forceOutputBar || globalOn(GB::outputViewOrBar);
}

IScriptConsole *CZnApp::firstScriptConsole()
{
    // The lock is held until the console has been fetched, so the front script cannot leave the
    // list in between through code that takes the same mutex.
    QMutexLocker lock(&criticalSection);
    if (runningScripts.empty())
        return nullptr;
    return scriptLayer().scriptConsoleOf(runningScripts.front());
}

// An installed outputSink takes the text whole and the application's own sink never sees it.
// Otherwise the sink and its destination are made together on first use, which is why testing
// m_sink covers both.
void CZnApp::appendOutput(const QString &text, bool flush, bool grep)
{
    if (outputSink) {
        outputSink(text, flush, grep);
        return;
    }
    if (!m_sink) {
        m_sink = std::make_unique<COutputSink>();
        m_outputDest = std::make_unique<CAppOutputDestination>(this);
    }
    m_sink->append(text, flush, grep, *m_outputDest);
}

// With create false an open view is merely activated, but an empty slot still leads to a new
// document. With create true a new document is made and takes over the slot, while the earlier one
// is not closed here. In bar mode neither argument matters.
void CZnApp::openOutputView(bool create, bool forGrep)
{
    if (globalOn(GB::outputViewOrBar)) {
        if (COutputBar *bar = outputBar())
            bar->show();
        return;
    }
    // This has to be a reference: the assignments below must reach the member itself.
    QPointer<QWidget> &slot = forGrep ? grepView : outputView;
    CDocManager *mgr = CDocManager::instance();
    if (!create && slot) {
        if (CZnDoc *doc = docOfView(asView(slot)); doc && mgr)
            mgr->activate(doc);
        return;
    }
    // Emptied before the attempt, so that a failed creation leaves no slot pointing at the former
    // view.
    slot = nullptr;
    if (!mgr)
        return;
    // These marks and the two environment values apply to the one newDocument() call. All are put
    // back before the result is tested, so a failure cannot make the next ordinary document an
    // output document.
    creatingOutputView.creating = true;
    creatingOutputView.forGrep = forGrep;
    SDocEnvironment &env = docEnv();
    const bool keepOutput = env.nextDocIsOutput;
    const QString keepExt = env.newDocumentExt;
    env.nextDocIsOutput = true;
    env.newDocumentExt.clear();
    CZnDoc *doc = mgr->newDocument();
    env.nextDocIsOutput = keepOutput;
    env.newDocumentExt = keepExt;
    creatingOutputView.creating = false;
    creatingOutputView.forGrep = false;
    if (!doc)
        return;
    // Output documents keep the numbers of untitled documents free.
    mgr->giveBackUntitledNumber();
    doc->isConsole = true;
    // Grep and output documents are numbered separately: with grepCounter at 2 the next title is
    // Grep3, whatever outputCounter holds.
    doc->setTitle(forGrep ? QStringLiteral("Grep%1").arg(++grepCounter)
                          : QStringLiteral("Output%1").arg(++outputCounter));
    CZnView *v = mgr->firstTextView(doc);
    slot = v;
    if (v)
        lastOutputView = v;
}

void CZnApp::showOutput()
{
    if (globalOn(GB::outputViewOrBar)) {
        if (COutputBar *bar = outputBar())
            bar->show();
        return;
    }
    // Showing can create: without an open output view this makes a new output document.
    openOutputView(false, false);
}

// In bar mode the pane is only hidden and keeps its place; in view mode the output document itself
// is closed. The grep document is left alone either way.
void CZnApp::hideOutput()
{
    if (globalOn(GB::outputViewOrBar)) {
        if (COutputBar *bar = outputBar())
            bar->hide();
        outputPaneFocused = false;
        return;
    }
    CDocManager *mgr = CDocManager::instance();
    if (CZnDoc *doc = docOfView(asView(outputView)); doc && mgr)
        mgr->closeDocument(doc, false);
}

void CZnApp::clearOutput(bool forGrep)
{
    // The bar is cleared whatever the mode and whichever kind was asked for; the view is cleared
    // only if that kind is open.
    if (COutputBar *bar = outputBar())
        bar->clear();
    CZnView *v = asView(forGrep ? grepView : outputView);
    CViewLineMgr *m = v ? v->lineMgr() : nullptr;
    if (!m)
        return;
    v->viewCore().cancelSelection();
    // Lines count from 1 and offsets from 0, so (1, 0) is the very start of the text.
    SLayoutPos from(1, 0);
    m->deleteText(from, m->endPos());
    v->viewCore().setCursorPos(SLayoutPos(1, 0));
    v->viewCore().updateScrollBars();
    v->redraw();
    // Lowered last, because the deletion above could otherwise leave the emptied document marked
    // as modified.
    if (CZnDoc *doc = docOfView(v))
        doc->setModifiedFlag(false);
}

// Opens the view first so that there is something to group. Each call needs a matching
// endOutputBlock(), or the undo group stays open.
void CZnApp::beginOutputBlock()
{
    openOutputView(false, false);
    if (globalOn(GB::outputViewOrBar))
        return;
    if (CZnView *v = asView(outputView); v && v->lineMgr())
        v->lineMgr()->beginUndoGroup();
}

void CZnApp::endOutputBlock()
{
    if (globalOn(GB::outputViewOrBar))
        return;
    // Unlike the beginning of a block, the end opens no view: if it was closed meanwhile, there is
    // no group left to end.
    if (CZnView *v = asView(outputView); v && v->lineMgr())
        v->lineMgr()->endUndoGroup();
}

// Tool output goes out before script output. Around each append forceOutputBar is replaced by the
// outputbarForScript setting, not combined with it: if it was true and the setting is off, it is
// false for that append and true again afterwards.
void CZnApp::flushPendingOutput()
{
    QString text = toolOutputQueue.takeAll();
    const bool keep = forceOutputBar;
    if (!text.isEmpty()) {
        forceOutputBar = globalOn(GB::outputbarForScript);
        appendOutput(text, true, false);
        forceOutputBar = keep;
    }
    text = scriptOutputQueue.takeAll();
    if (!text.isEmpty()) {
        forceOutputBar = globalOn(GB::outputbarForScript);
        appendOutput(text, true, false);
        forceOutputBar = keep;
    }
}

int CZnApp::getOutputLineCount() const
{
    if (globalOn(GB::outputViewOrBar)) {
        // The bar's pane answers with its own lines.
        COutputBar *bar = outputBar();
        return bar && bar->pane()->lineMgr() ? bar->pane()->lineMgr()->lineCount() : 0;
    }
    CZnView *v = asView(outputView);
    return v && v->lineMgr() ? v->lineMgr()->lineCount() : 0;
}

// Lines count from 1. With three lines, 0 and 4 both give an empty string, just as a blank line
// does, so callers need getOutputLineCount() to tell them apart.
QString CZnApp::getOutputLine(int n) const
{
    CEditEngine *e = nullptr;
    if (globalOn(GB::outputViewOrBar)) {
        if (COutputBar *bar = outputBar())
            e = bar->pane()->engine();
    } else if (CZnView *v = asView(outputView)) {
        e = v->getEditEngine();
    }
    QString text;
    if (e && n >= 1 && n <= e->lineCount())
        e->getLineString(n, text);
    return withoutLineEnd(text);
}

void CZnApp::setOutputCursor(int column, int line)
{
    showOutput();
    if (globalOn(GB::outputViewOrBar))
        return;
    CZnView *v = asView(outputView);
    CViewLineMgr *m = v ? v->lineMgr() : nullptr;
    if (!m || line < 1 || line > m->lineCount())
        return;
    // Invalidated before and after the move, so that both the place the cursor leaves and the one
    // it reaches are repainted.
    v->invalidateCursor(true);
    int col = column;
    const int offset = m->columnToOffset(line, col);
    v->viewCore().setCursorPos(SLayoutPos(line, offset));
    v->invalidateCursor(true);
    v->ensureCursorVisible(true);
}

bool CZnApp::loadOutputText(int kind, const QString &text)
{
    // Kind 1 is grep and every other value is plain output. Grep lines are only queued here, and
    // flushPendingOutput() does not empty that queue.
    const bool grep = kind == 1;
    openOutputView(true, grep);
    forEachOutputLine(text, [&](const QString &line) {
        if (grep)
            grepOutputQueue.appendString(line);
        else
            appendOutput(line, false, false);
    });
    return true;
}

// ---------------------------------------------------------------- recently active views

void CZnApp::trackActiveViews()
{
    connect(this, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus moving to nothing, to a dialog or to the bar's pane changes no record, so the last
        // real view stays in front.
        auto *v = qobject_cast<CZnView *>(now);
        if (!v || v->isOutputPane())
            return;
        moveViewToFront(v);
        CZnDoc *doc = docOfView(v);
        // openOutputView() sets isConsole for both kinds, so this may be a grep view as well.
        if (doc && doc->isConsole)
            lastOutputView = v;
        // The current and previous documents (the previous-file command).
        if (doc) {
            // The view sits somewhere below its child frame, so the parents are climbed until one
            // is found. Without one the alternate file stays as it was.
            QWidget *frame = v;
            while (frame && !qobject_cast<CChildFrame *>(frame))
                frame = frame->parentWidget();
            if (frame)
                updateAlternateFile(doc->title(), doc->pathName(), frame);
        }
    });
}

// Removing before inserting keeps each view in the list once, latest first: A, B, C becomes C, A,
// B when C gets the focus.
void CZnApp::moveViewToFront(QWidget *view)
{
    if (!view)
        return;
    removeViewFromList(view);
    m_recentViews.push_front(view);
}

void CZnApp::removeViewFromList(QWidget *view)
{
    // Entries of destroyed views are swept out on the same pass. The iterator advances only when
    // nothing was erased, since erase() already returns the next one.
    for (auto it = m_recentViews.begin(); it != m_recentViews.end();)
        if (!*it || it->data() == view)
            it = m_recentViews.erase(it);
        else
            ++it;
}

std::vector<QWidget *> CZnApp::recentViews() const
{
    std::vector<QWidget *> out;
    for (const QPointer<QWidget> &w : m_recentViews)
        if (w)
            out.push_back(w.data());
    return out;
}

// The id is kept as a property on the widget, so it lasts as long as the view. The first one is 1,
// which leaves 0 to mean "no text view".
quint32 CZnApp::viewId(const QWidget *view)
{
    // Ids are handed out on first use and never reused within a run.
    static quint32 next = 0;
    if (!qobject_cast<const CZnView *>(view))
        return 0;
    const QVariant v = view->property("znViewId");
    if (v.isValid())
        return v.toUInt();
    const quint32 id = ++next;
    const_cast<QWidget *>(view)->setProperty("znViewId", id);
    return id;
}

bool CZnApp::activateViewFromToken(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const quint32 id = parts[0].toUInt(&ok1, 16);
    const int line = parts[1].toInt(&ok2);
    const int offset = parts[2].toInt(&ok3);
    // Eight hexadecimal digits fill 32 bits; the length test also turns away longer forms padded
    // with zeros.
    if (!ok1 || !ok2 || !ok3 || id == 0 || parts[0].size() > 8)
        return false;
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    for (CZnDoc *doc : mgr->documents())
        for (QObject *o : doc->views()) {
            auto *pane = qobject_cast<CViewPane *>(o);
            CZnView *v = pane ? pane->textView() : qobject_cast<CZnView *>(o);
            // Reads the property directly, because viewId() would give ids to views that have
            // none. Those read as 0 here, which was refused above and so cannot match.
            if (!v || v->property("znViewId").toUInt() != id)
                continue;
            if (CMainFrame *f = getMainFrame())
                f->activateChildFrame(v);
            else
                mgr->activate(doc);
            // A line below 1 becomes 1 and a negative offset becomes 0.
            if (v->lineMgr())
                v->viewCore().jumpToPos(std::max(1, line), false, std::max(0, offset));
            v->ensureCursorVisible();
            v->redraw();
            return true;
        }
    return false;
}
