// The application's output: the sink, the output and grep documents, the
// output bar, and the recently active views.
#include "views/ui/outputpanes.h"

#include "document/docenv.h"
#include "document/zndoc.h"
#include "engine/enginelines.h"
#include "engine/lockedstring.h"
#include "view/ui/textviewhandle.h"
#include "view/viewlinemgr.h"
#include "views/outputsettings.h"
#include "views/outputsink.h"
#include "views/ui/outputbar.h"

#include <QApplication>

namespace {

// A QPointer turns null once its widget is destroyed, so the handle is made anew at each use and
// callers test it before calling through it.
CTextViewHandle asView(const QPointer<QWidget> &w)
{
    return CTextViewHandle::of(w.data());
}

// Null for an empty handle and also when the view's document is not a CZnDoc, so callers test the
// result as well.
CZnDoc *docOfView(CTextViewHandle v)
{
    return v ? dynamic_cast<CZnDoc *>(v.document()) : nullptr;
}

// The sink's destinations in the running application.
class CAppOutputDestination : public IOutputDestination {
public:
    explicit CAppOutputDestination(COutputPanes *app) : m_app(app) {}
    bool outputToBar() const override { return m_app->outputToBar(); }
    void appendToBar(const QString &text) override
    {
        // Without a bar the text is dropped here; it is not kept for a bar made later.
        if (COutputBar *bar = m_app->outputBar()) {
            bar->show();
            bar->appendText(text);
        }
    }
    bool hasOutputView(bool forGrep) const override
    {
        return (forGrep ? m_app->grepView : m_app->outputView) != nullptr;
    }
    void openOutputView(bool create, bool forGrep) override { m_app->openOutputView(create, forGrep); }
    void writeToView(bool forGrep, const QString &text) override
    {
        // The view is looked up for each write, as its document may have been closed since the
        // last one; the text is then dropped.
        const CTextViewHandle v = asView(forGrep ? m_app->grepView : m_app->outputView);
        CViewLineMgr *m = v ? v.lineMgr() : nullptr;
        if (!m)
            return;
        v.cancelSelection();
        SLayoutPos at = m->endPos();
        CZnDoc *doc = docOfView(v);
        // quietModified is raised around the insertion alone. The modified flag gets its final
        // value in the last step of this method.
        if (doc)
            doc->quietModified = true;
        m->insertText(at, text);
        if (doc)
            doc->quietModified = false;
        // The view follows the output: the cursor goes to the end of the text before the scroll
        // bars and the visible part are brought up to date.
        v.setCursorPos(at);
        v.updateScrollBars();
        v.ensureCursorVisible(true);
        v.redraw();
        // What the output view receives leaves it unmodified unless the
        // output is to count as an edit.
        if (doc)
            doc->setModifiedFlag(outputSetsModified());
    }

private:
    COutputPanes *m_app;
};

}  // namespace

COutputPanes::COutputPanes(IOutputPanesHost &host) : m_host(host) {}

// The focus handler captures this object, but its connection hangs on the application. Qt would
// not cut it when this object goes, and the next focus change would run on freed memory.
COutputPanes::~COutputPanes()
{
    QObject::disconnect(m_focusTracking);
}

// A true outputInView() means bar mode, as everywhere in this class. forceOutputBar redirects only
// the text: openOutputView and the readers test outputInView() alone.
bool COutputPanes::outputToBar() const
{
    return forceOutputBar || outputInView();
}

// A test hook set in outputSink takes the call whole. Otherwise the sink and its destination are
// made together at the first output and then kept, because text waits in the sink between calls
// for its line end.
void COutputPanes::appendOutput(const QString &text, bool flush, bool grep)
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

// In bar mode both arguments are without effect. Otherwise a document is made when create is set
// or when the slot holds no living view, so create = false still makes the first one.
void COutputPanes::openOutputView(bool create, bool forGrep)
{
    if (outputInView()) {
        if (COutputBar *bar = outputBar())
            bar->show();
        return;
    }
    QPointer<QWidget> &slot = forGrep ? grepView : outputView;
    if (!create && slot) {
        if (CZnDoc *doc = docOfView(asView(slot)))
            m_host.activateDocument(doc);
        return;
    }
    // The slot is emptied first: if no document can be made it stays null, and the next call tries
    // again. With create set, the earlier document stays open but gets no more output.
    slot = nullptr;
    creatingOutputView.creating = true;
    creatingOutputView.forGrep = forGrep;
    SDocEnvironment &env = docEnv();
    // The document environment is shared, so the two values changed for newDocument() are put back
    // right after it, before the null test, and a failure leaves them as they were.
    const bool keepOutput = env.nextDocIsOutput;
    const QString keepExt = env.newDocumentExt;
    env.nextDocIsOutput = true;
    env.newDocumentExt.clear();
    CZnDoc *doc = m_host.newDocument();
    env.nextDocIsOutput = keepOutput;
    env.newDocumentExt = keepExt;
    creatingOutputView.creating = false;
    creatingOutputView.forGrep = false;
    if (!doc)
        return;
    // Output documents keep the numbers of untitled documents free.
    m_host.giveBackUntitledNumber();
    doc->isConsole = true;
    // The counters advance only once a document exists. With grepCounter at 2 the new title is
    // "Grep3", which lastGrepTitle() then returns too.
    doc->setTitle(forGrep ? QStringLiteral("Grep%1").arg(++grepCounter)
                          : QStringLiteral("Output%1").arg(++outputCounter));
    QWidget *v = CTextViewHandle(m_host.firstTextView(doc)).widget();
    slot = v;
    // Unlike the slot, lastOutputView keeps its earlier view when the new document has none.
    if (v)
        lastOutputView = v;
}

void COutputPanes::showOutput()
{
    if (outputInView()) {
        if (COutputBar *bar = outputBar())
            bar->show();
        return;
    }
    openOutputView(false, false);
}

// In document mode this closes the output document and leaves a grep document open. The slot is
// not reset here; its QPointer clears itself when the widget is destroyed.
void COutputPanes::hideOutput()
{
    if (outputInView()) {
        if (COutputBar *bar = outputBar())
            bar->hide();
        outputPaneFocused = false;
        return;
    }
    if (CZnDoc *doc = docOfView(asView(outputView)))
        m_host.closeDocument(doc);
}

// The bar is cleared in either mode and whatever forGrep says; forGrep only picks which document
// view is emptied as well.
void COutputPanes::clearOutput(bool forGrep)
{
    if (COutputBar *bar = outputBar())
        bar->clear();
    const CTextViewHandle v = asView(forGrep ? grepView : outputView);
    CViewLineMgr *m = v ? v.lineMgr() : nullptr;
    if (!m)
        return;
    v.cancelSelection();
    // Lines count from 1 and offsets from 0, so (1, 0) is the start of the text.
    SLayoutPos from(1, 0);
    m->deleteText(from, m->endPos());
    v.setCursorPos(SLayoutPos(1, 0));
    v.updateScrollBars();
    v.redraw();
    if (CZnDoc *doc = docOfView(v))
        doc->setModifiedFlag(false);
}

// The view is opened first, so that there is a line manager to hold the undo group. In bar mode
// the bar is shown and no group is begun.
void COutputPanes::beginOutputBlock()
{
    openOutputView(false, false);
    if (outputInView())
        return;
    if (const CTextViewHandle v = asView(outputView); v && v.lineMgr())
        v.lineMgr()->beginUndoGroup();
}

// Callers pair this with beginOutputBlock. The same mode test keeps bar mode from ending a group
// that was not begun.
void COutputPanes::endOutputBlock()
{
    if (outputInView())
        return;
    if (const CTextViewHandle v = asView(outputView); v && v.lineMgr())
        v.lineMgr()->endUndoGroup();
}

// Tool output goes out before script output. For each text forceOutputBar takes the script
// setting, even if that lowers it, because outputToBar() reads it while the sink writes; the
// earlier value returns afterwards.
void COutputPanes::flushPendingOutput()
{
    QString text = toolOutputQueue.takeAll();
    const bool keep = forceOutputBar;
    if (!text.isEmpty()) {
        forceOutputBar = outputBarForScript();
        appendOutput(text, true, false);
        forceOutputBar = keep;
    }
    text = scriptOutputQueue.takeAll();
    if (!text.isEmpty()) {
        forceOutputBar = outputBarForScript();
        appendOutput(text, true, false);
        forceOutputBar = keep;
    }
}

int COutputPanes::getOutputLineCount() const
{
    if (outputInView()) {
        // The bar's pane answers with its own lines.
        COutputBar *bar = outputBar();
        return bar && bar->pane()->lineMgr() ? bar->pane()->lineMgr()->lineCount() : 0;
    }
    const CTextViewHandle v = asView(outputView);
    return v && v.lineMgr() ? v.lineMgr()->lineCount() : 0;
}

// Lines count from 1. With three lines, n = 0 and n = 4 give an empty string, as a missing bar or
// view does, so the result alone does not tell these from an empty line.
QString COutputPanes::getOutputLine(int n) const
{
    const CEngineLines *e = nullptr;
    if (outputInView()) {
        if (COutputBar *bar = outputBar())
            e = bar->pane()->engineLines();
    } else if (const CTextViewHandle v = asView(outputView)) {
        e = v.engineLines();
    }
    if (e && n >= 1 && n <= e->lineCount())
        return e->lineContent(n).toString();
    return QString();
}

QString COutputPanes::getOutputText() const
{
    if (outputInView()) {
        COutputBar *bar = outputBar();
        return bar ? bar->pane()->getText() : QString();
    }
    const CTextViewHandle v = asView(outputView);
    return v && v.engineLines() ? v.engineLines()->text() : QString();
}

// Showing the output comes first and may create the document. In bar mode nothing more happens,
// and a line outside 1 to lineCount() leaves the cursor where it was.
void COutputPanes::setOutputCursor(int column, int line)
{
    showOutput();
    if (outputInView())
        return;
    const CTextViewHandle v = asView(outputView);
    CViewLineMgr *m = v ? v.lineMgr() : nullptr;
    if (!m || line < 1 || line > m->lineCount())
        return;
    // Invalidated once before and once after the move, so that the cursor is repainted at its old
    // place and at its new one.
    v.invalidateCursor(true);
    int col = column;
    const int offset = m->columnToOffset(line, col);
    v.setCursorPos(SLayoutPos(line, offset));
    v.invalidateCursor(true);
    v.ensureCursorVisible(true);
}

bool COutputPanes::loadOutputText(int kind, const QString &text)
{
    // Kind 1 is grep; any other value is treated as plain output.
    const bool grep = kind == 1;
    openOutputView(true, grep);
    // Output lines go to the sink unflushed, while grep lines are only put into grepOutputQueue
    // here and are not written by this method.
    forEachOutputLine(text, [&](const QString &line) {
        if (grep)
            grepOutputQueue.appendString(line);
        else
            appendOutput(line, false, false);
    });
    return true;
}

// ---------------------------------------------------------------- recently active views

void COutputPanes::trackActiveViews(QApplication *app)
{
    // The connection is kept so that the destructor can cut it.
    m_focusTracking = QObject::connect(app, &QApplication::focusChanged, app, [this](QWidget *, QWidget *now) {
        const CTextViewHandle view = CTextViewHandle::of(now);
        // Focus going to no widget, to a widget that is no text view or to the bar's pane changes
        // neither the list nor lastOutputView.
        if (!view || view.isOutputPane())
            return;
        QWidget *v = view.widget();
        moveViewToFront(v);
        // Grep documents are consoles too, so a focused grep view also becomes lastOutputView.
        CZnDoc *doc = docOfView(view);
        if (doc && doc->isConsole)
            lastOutputView = v;
        // The current and previous documents (the previous-file command).
        if (doc)
            if (QObject *frame = m_host.textFrameOf(v))
                m_host.updateAlternateFile(doc->title(), doc->pathName(), frame);
    });
}

// Removing the view first keeps it in the list once: with A, B, C in the list, focusing C gives C,
// A, B.
void COutputPanes::moveViewToFront(QWidget *view)
{
    if (!view)
        return;
    removeViewFromList(view);
    m_recentViews.push_front(view);
}

// Entries whose widget has been destroyed are dropped on the same pass, which keeps the list from
// filling with dead pointers.
void COutputPanes::removeViewFromList(QWidget *view)
{
    for (auto it = m_recentViews.begin(); it != m_recentViews.end();)
        if (!*it || it->data() == view)
            it = m_recentViews.erase(it);
        else
            ++it;
}

// Dead entries can remain until the next removal, so they are skipped here.
std::vector<QWidget *> COutputPanes::recentViews() const
{
    std::vector<QWidget *> out;
    for (const QPointer<QWidget> &w : m_recentViews)
        if (w)
            out.push_back(w.data());
    return out;
}

// The id lives in a dynamic property of the widget. The first one is 1, which leaves 0 to mean no
// id.
quint32 COutputPanes::viewId(const QWidget *view)
{
    // Ids are handed out on first use and never reused within a run.
    static quint32 next = 0;
    if (!CTextViewHandle::of(const_cast<QWidget *>(view)))
        return 0;
    const QVariant v = view->property("znViewId");
    if (v.isValid())
        return v.toUInt();
    const quint32 id = ++next;
    const_cast<QWidget *>(view)->setProperty("znViewId", id);
    return id;
}

bool COutputPanes::activateViewFromToken(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const quint32 id = parts[0].toUInt(&ok1, 16);
    const int line = parts[1].toInt(&ok2);
    const int offset = parts[2].toInt(&ok3);
    // Id 0 must be refused: a view that never got an id reads its missing property as 0 and would
    // match.
    if (!ok1 || !ok2 || !ok3 || id == 0 || parts[0].size() > 8)
        return false;
    for (CZnDoc *doc : m_host.documents())
        for (QObject *o : doc->views()) {
            const CTextViewHandle v = m_host.textViewOf(o);
            // The property is read directly, as viewId() would hand out ids to the views merely
            // searched.
            if (!v || v.widget()->property("znViewId").toUInt() != id)
                continue;
            m_host.activateView(v.get(), doc);
            // Values below the first line or offset are raised to 1 and 0; no upper limit is
            // applied here.
            if (v.lineMgr())
                v.jumpToPos(std::max(1, line), false, std::max(0, offset));
            v.ensureCursorVisible();
            v.redraw();
            return true;
        }
    return false;
}
