// The window of a text document.
#include "textwin/ui/childframe.h"
#include "compare/ui/compare.h"
#include "textwin/ui/textwinglobals.h"
#include "frame/cmdregistry.h"

#include "outline/outlinebuild.h"
#include "engine/enginetext.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_window.h"
#include "settings/menu.h"
#include "settings/typevalues.h"
#include "document/zndoc_rules.h"
#include "edit/vistate.h"
#include "engine/appnotices.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/tagjumpview.h"
#include "edit/ui/viewtoolcmds.h"
#include "textwin/ui/textwinhost.h"
#include "textwin/ui/viewvihost.h"
#include "frame/ui/repaintafter.h"
#include "view/ui/znview.h"
#include "view/viewcsv.h"
#include "view/ui/colorref.h"
#include "document/docui.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>
#include <QScrollBar>
#include <QSplitterHandle>

#include <QStyle>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// diffViewPosition: the comparison partner in a second column of the frame.
constexpr int kDiffTwoPane = 5;

// "全体イメージ設定": the type settings at the overview page.
constexpr int kOverviewPageKey = 102;

const QString kSplitRefused = QStringLiteral("diff 状態では画面分割できません。\r\ndiff 解除しますか？");

// The outer splitter: a double click on the bar left of the text gives the
// overview column its configured width again.
class COuterSplitterHandle : public QSplitterHandle {
public:
    COuterSplitterHandle(Qt::Orientation o, QSplitter *parent, std::function<void()> reset)
        : QSplitterHandle(o, parent), m_reset(std::move(reset))
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (m_reset)
            m_reset();
    }

private:
    std::function<void()> m_reset;
};

class COuterSplitter : public QSplitter {
public:
    COuterSplitter(QWidget *parent, std::function<void()> reset)
        : QSplitter(Qt::Horizontal, parent), m_reset(std::move(reset))
    {
    }

protected:
    QSplitterHandle *createHandle() override { return new COuterSplitterHandle(orientation(), this, m_reset); }

private:
    std::function<void()> m_reset;
};

// The splitters of the panes: a split bar dragged to the edge takes that
// row or column away once the mouse button is released.
class CPaneSplitterHandle : public QSplitterHandle {
public:
    CPaneSplitterHandle(Qt::Orientation o, QSplitter *parent, std::function<void()> released)
        : QSplitterHandle(o, parent), m_released(std::move(released))
    {
    }

    // The handle being dragged, if any (there is one mouse): Enter and Esc
    // ask for it with every key, so it is not looked for among the widgets.
    static CPaneSplitterHandle *tracking() { return s_tracking; }
    // Ends the drag now: the bar stays where it is, or goes back to where
    // the drag started. Later moves of the held button do nothing.
    void stopTracking(bool accept)
    {
        if (!m_tracking)
            return;
        setTracking(false);
        if (!accept)
            splitter()->setSizes(m_startSizes);
        if (accept && m_released)
            QTimer::singleShot(0, splitter(), m_released);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        QSplitterHandle::mousePressEvent(e);
        if (e->button() == Qt::LeftButton) {
            m_startSizes = splitter()->sizes();
            setTracking(true);
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_tracking || !(e->buttons() & Qt::LeftButton))
            QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool tracking = m_tracking;
        setTracking(false);
        if (!tracking) {
            // The drag was stopped from the keyboard.
            e->accept();
            return;
        }
        QSplitterHandle::mouseReleaseEvent(e);
        if (m_released)
            QTimer::singleShot(0, splitter(), m_released);
    }

private:
    void setTracking(bool on)
    {
        m_tracking = on;
        if (on)
            s_tracking = this;
        else if (s_tracking == this)
            s_tracking = nullptr;
    }

    std::function<void()> m_released;
    QList<int> m_startSizes;
    bool m_tracking = false;
    static inline QPointer<CPaneSplitterHandle> s_tracking;
};

class CPaneSplitter : public QSplitter {
public:
    CPaneSplitter(Qt::Orientation o, std::function<void()> released, QWidget *parent = nullptr)
        : QSplitter(o, parent), m_released(std::move(released))
    {
        // A pane may be pushed to nothing by its bar; the frame then takes
        // it away.
        setChildrenCollapsible(true);
    }

protected:
    QSplitterHandle *createHandle() override { return new CPaneSplitterHandle(orientation(), this, m_released); }

private:
    std::function<void()> m_released;
};

}  // namespace

// ---------------------------------------------------------------- view pane

CViewPane::CViewPane(CZnDoc *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new CZnView(this);
    // The horizontal scroll bar only where the global setting asks for it.
    if (frameHidesHScrollBar())
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_view);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_view);
    setMinimumSize(10, 10);
    m_view->installEventFilter(this);
    // The outline bar selects the outline item that holds the caret.
    auto lastOutlineIndex = std::make_shared<int>(-2);
    connect(m_view, &CZnView::cursorMoved, this, [this, lastOutlineIndex] {
        COutlineBar *bar = getOutlineBar();
        CEditEngine *e = m_view->getEditEngine();
        const CEngineLines *lines = m_view->getEngineLines();
        if (!bar || !e || !m_view->lineMgr() || engineOutline(*e).items.empty() || !lines->typeSettings()
            || !typeValuesOf(lines->typeSettings())->bools[TB::selOlItemAtCursor])
            return;
        const int line = m_view->lineMgr()->toLogical(m_view->viewCore().getCursorPos()).line;
        // The item starting nearest above the line (headings follow the
        // parser's items in the list, so the list is not in line order).
        int best = -1;
        for (int i = 0, bestLine = 0; i < int(engineOutline(*e).items.size()); ++i) {
            const int l = engineOutline(*e).items[size_t(i)].line;
            if (l <= line && l >= bestLine) {
                best = i;
                bestLine = l;
            }
        }
        if (best == *lastOutlineIndex)
            return;
        *lastOutlineIndex = best;
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<CZMDIChildWnd *>(w)) {
                bar->syncToView(w, best);
                break;
            }
        }
    });
    // Every view kind's pane: printing, comparison, generation backups.
    CCommandRegistry::instance().bind(ECmdScope::ViewPane, commandMap(), this);
    ITextWinApp *app = textWinApp();
    if (CKeyMapSet *keys = app ? app->keyMaps() : nullptr)
        m_view->setKeyMaps(keys);
    // Keys of the mode's table run through the main frame's dispatcher; what
    // it does not handle the view runs itself.
    m_view->setFrameHost(this);
    if (CViEngine *vi = app ? app->viEngine() : nullptr) {
        m_viHost = std::make_unique<CViewViHost>(m_view, vi);
        m_view->setViMode(viState(vi)->mode);
    }
    bindEngine();
    if (doc) {
        // The view's check for a file changed on disk goes through the document.
        m_view->setDocument(doc);
        doc->addView(this);
        connect(doc, &CZnDoc::updateAllViews, m_view, &CZnView::redrawWhole);
        // Every update of the document's views shows or hides the frame's
        // overview column by its type and its comparison.
        connect(doc, &CZnDoc::updateAllViews, this, [this] {
            m_view->invalidateOverviewImage();
            if (CChildFrame *f = frame()) {
                f->syncOverviewColumn();
                f->overviewPane()->update();
            }
        });
        connect(doc, &CZnDoc::engineReplaced, this, &CViewPane::bindEngine);
        connect(doc, &CZnDoc::typeSettingsChanged, this, [this] {
            m_view->applyTypeSettings();
            m_view->redraw();
            if (CChildFrame *f = frame())
                f->syncOverviewColumn();
        });
    }
    // The overview image is as wide as the frame's overview column allows
    // (overviewColumnWidth); the column shows where the view has scrolled to.
    connect(m_view, &CZnView::overviewPaneInvalidated, this, [this] { updateOverviewPane(); });
    connect(m_view, &CZnView::overviewMarkChanged, this, [this] { updateOverviewPane(); });
    connect(m_view, &CZnView::pointerRested, this, [this] { updateOverviewPane(); });
    // An aborted background read leaves the text read-only.
    connect(m_view, &CZnView::delayedReadAborted, this, [] {
        if (ITextWinFrame *f = textWinApp() ? textWinApp()->frame() : nullptr)
            f->updateEditProtectPane();
    });
    connect(m_view, &CZnView::caretPainted, this, [](int line, int column) {
        if (ITextWinFrame *f = textWinApp() ? textWinApp()->frame() : nullptr)
            f->setLineColumnPane(line, column);
    });
    connect(m_view, &CZnView::cursorMoved, this, [this] {
        // The word-edit tip waits for the caret to rest; the prediction
        // popup's flag goes with every move.
        m_view->lastMoveTick = CZnView::tickCount();
        // The document notes the words around the caret for word-edit
        // recording: the next edit is measured against them. While a command
        // line is open the caret only shows where the search typed so far
        // matches; the key that closes the line gives it back or moves it,
        // and tells that once the line is closed.
        if (m_doc && m_view->lineMgr() && m_view->viMode() != EViMode::CommandLine)
            m_doc->noteCursorWords(m_view->lineMgr()->toLogical(m_view->viewCore().getCursorPos()));
        ITextWinFrame *f = textWinApp() ? textWinApp()->frame() : nullptr;
        if (f && m_view->hasFocus()) {
            int line = 0, column = 0;
            m_view->cursorLineColumn(line, column);
            f->setLineColumnPane(line, column);
        }
    });
}

CViewPane::~CViewPane()
{
    m_viHost.reset();
    m_view->setFrameHost(nullptr);
    if (m_doc)
        m_doc->removeView(this);
}

bool CViewPane::runViewCommand(int commandId)
{
    ITextWinFrame *f = textWinApp() ? textWinApp()->frame() : nullptr;
    return f && f->runKeyCommand(commandId);
}

bool CViewPane::boxSelectionMode() const
{
    ITextWinApp *app = textWinApp();
    return m_viHost && app && app->boxSelectMode();
}

qint64 CViewPane::viewMessage(EViewMsg message, const SViewParams &params)
{
    return m_viHost ? answerViewMessage(m_viHost.get(), message, params) : 0;
}

int CViewPane::overviewColumnWidth() const
{
    const CChildFrame *f = frame();
    return f ? f->overviewPane()->width() : 0;
}

bool CViewPane::doubleClickAction()
{
    return m_viHost && textWinApp() && tagJumpFromView(m_view, textWinApp()->tools().tagJumps());
}

void CViewPane::endComparison()
{
    if (m_viHost)
        m_viHost->endCompare();
}

CChildFrame *CViewPane::frame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *f = qobject_cast<CChildFrame *>(w))
            return f;
    return nullptr;
}

ICompareWindow *CViewPane::compareWindow() const
{
    return frame();
}

void CViewPane::invalidateOverviewImage()
{
    m_view->invalidateOverviewImage();
    updateOverviewPane();
}

void CViewPane::invalidateOverviewLines(int first, int last)
{
    m_view->invalidateOverviewLines(first, last);
    updateOverviewPane();
}

void CViewPane::updateOverviewPane()
{
    // The pane follows a key's scroll a turn after the text it scrolled.
    if (CChildFrame *f = frame(); f && f->overviewShown())
        repaintAfterWindowPaint(f->overviewPane());
}

void CViewPane::bindEngine()
{
    m_view->setEngine(m_doc ? m_doc->engine() : nullptr);
    m_view->applyTypeSettings();
    m_view->redraw();
}

void CViewPane::setLinkedView(CViewPane *other)
{
    linkedView = other;
    m_view->linkedView = other ? other->textView() : nullptr;
}

QObject *CViewPane::activePaneOfFrame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<CChildFrame *>(w))
            return frame->activeView();
    return nullptr;
}

void CViewPane::alignLinkedViews()
{
    if (linkedView)
        m_view->syncLinkedCarets();
}

bool CViewPane::isLayoutedMode() const
{
    const CViewLineMgr *m = m_view->lineMgr();
    return m && m->isLayoutMode();
}

void CViewPane::rebuildLayoutLines()
{
    if (CViewLineMgr *m = m_view->lineMgr()) {
        m->rebuild(m->isLayoutMode(), m->getWrapWidth(), false, true);
        m_view->redraw();
    }
}

// The view measures its blocks again whenever the text or the type changed;
// asking for them brings them up to date.
void CViewPane::rebuildCsvBlocks(bool)
{
    m_view->csvBlocks();
    m_view->redraw();
}

int CViewPane::csvBlockCount()
{
    const CViewCsvBlocks *csv = m_view->csvBlocks();
    return csv ? int(csv->blocks().size()) : 0;
}

bool CViewPane::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Esc end a drag of a split bar (keeping or undoing it).
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            for (QWidget *w = parentWidget(); w; w = w->parentWidget())
                if (auto *frame = qobject_cast<CChildFrame *>(w)) {
                    if (frame->stopTrackingIfActive(key != Qt::Key_Escape))
                        return true;
                    break;
                }
    }
    if (watched == m_view && event->type() == QEvent::FocusIn) {
        if (m_viHost) {
            m_viHost->activate();
            m_viHost->syncMode();
        }
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *frame = qobject_cast<CChildFrame *>(w)) {
                frame->paneFocused(this);
                break;
            }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- overview pane

COverviewPane::COverviewPane(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(20);
    // The paint fills the whole pane: nothing behind it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

CChildFrame *COverviewPane::frame() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *f = qobject_cast<CChildFrame *>(w))
            return f;
    return nullptr;
}

double COverviewPane::scale(CZnView *active) const
{
    const int usable = std::max(1, height() - 8);
    int n = active && active->lineMgr() ? active->lineMgr()->lineCount() : 0;
    if (frameScrollBeyondEOF() && active)
        n += active->viewCore().visibleLines;
    return n > usable ? double(n) / usable : 1.0;
}

void COverviewPane::scrollToHeight(int y)
{
    CChildFrame *f = frame();
    CViewPane *pane = f ? f->activeView() : nullptr;
    CZnView *v = pane ? pane->textView() : nullptr;
    if (!v || !v->lineMgr())
        return;
    CViewCore &core = v->viewCore();
    const int visible = std::max(1, core.visibleLines);
    const int row = core.getCursorPos().line - core.topLine();
    const int t = std::clamp(int((y - 4) * scale(v)) - visible / 2, 0, std::max(0, core.maxTopLine() - 1));
    v->setTopLine(t);
    v->keepCursorInPage(row);
    v->syncLinkedScroll();
    update();
}

void COverviewPane::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_dragging = true;
    scrollToHeight(int(e->position().y()));
}

void COverviewPane::mouseMoveEvent(QMouseEvent *e)
{
    // Qt hands over only the last of the queued moves.
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        scrollToHeight(int(e->position().y()));
}

void COverviewPane::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}

void COverviewPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face(232, 236, 244);
    p.fillRect(rect(), face);
    CChildFrame *frame = this->frame();
    CViewPane *firstPane = frame ? frame->viewAt(0, 0) : nullptr;
    CZnView *first = firstPane ? firstPane->textView() : nullptr;
    if (!first || !first->lineMgr() || !first->getEditEngine())
        return;
    CViewPane *activePane = frame->activeView();
    CZnView *active = activePane && activePane->textView()->lineMgr() ? activePane->textView() : first;
    CZnView *second = first->isComparing() ? first->linkedView.data() : nullptr;
    // Comparing: both sides of the first view; otherwise the active view.
    CZnView *pictured = second ? first : active;
    const STypeValues *ts = typeValuesOf(pictured->getTypeSettings());
    auto tc = [&](int index, QColor fallback) { return ts ? colorFromRef(uint32_t(ts->ints[index])) : fallback; };
    const int h = width() / 2;
    const double s = scale(active);
    // While comparing: one strip per side with a row per layout line.
    auto strip = [&](CZnView *v, int x, int w) {
        CViewLineMgr *m = v->lineMgr();
        const CEngineText *e = v->getEngineText();
        if (!m || !e || w <= 0)
            return;
        const int count = m->lineCount();
        p.fillRect(x, 4, w, int(count / s), tc(TI::olimgBgColor, Qt::white));
        for (int i = 1; i <= count; ++i) {
            const int logical = m->logicalLineOf(i);
            const int y = int((i - 1) / s) + 4;
            if (logical <= 0) {
                p.fillRect(x, y, w, 1, face);
                continue;
            }
            const int mark = e->getLineDiffMark(logical);
            if (mark & 1)
                p.fillRect(x, y, w, 1, tc(TI::olimgModifiedColor, QColor(255, 160, 0)));
            else if (mark & 2)
                p.fillRect(x, y, w, 1, tc(TI::olimgInsertedColor, QColor(0, 160, 255)));
        }
    };
    if (second) {
        strip(first, 7, h - 7);
        strip(second, h + 1, h - 7);
    } else {
        // The view's overview image, stretched when the lines outnumber the
        // rows; none above "olimgMaxLine" lines.
        const int count = active->lineMgr()->lineCount();
        const int high = int(count / s);
        p.fillRect(7, 4, 2 * (h - 7) + 1, high, tc(TI::olimgBgColor, Qt::white));
        if (count <= frameOverviewMaxLines()) {
            active->buildOverviewBitmap();
            const QImage &image = active->overviewBitmap();
            if (!image.isNull()) {
                if (s > 1)
                    p.drawImage(QRect(7, 4, image.width(), high), image);
                else
                    p.drawImage(7, 4, image);
            }
        }
        // The fold or bracket pair the first view marks at its caret.
        int from = 0, to = 0;
        if (first->overviewMarkedRange(from, to)) {
            p.setPen(Qt::black);
            p.drawLine(4, int((from - 1) / s) + 4, 4, int((to - 1) / s) + 4);
        }
    }
    // The part the view shows.
    const CViewCore &core = pictured->viewCore();
    const int t = int(core.topLine() / s) + 3;
    p.setPen(tc(TI::olimgFrameColor, Qt::black));
    p.setBrush(Qt::NoBrush);
    p.drawRect(6, t, 2 * (h - 7) + 4, int(std::max(1, core.visibleLines) / s) + 2);
}

void COverviewPane::contextMenuEvent(QContextMenuEvent *e)
{
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : e->globalPos();
    // The user menu's "全体イメージ右ボタン", run for this frame; without it
    // the built-in menu.
    CChildFrame *f = frame();
    if (CViewPane *pane = f ? f->activeView() : nullptr)
        pane->setFocus(Qt::PopupFocusReason);
    if (ITextWinFrame *main = textWinApp() ? textWinApp()->frame() : nullptr;
        main && main->trackUserPopup(MenuOverviewContext, at))
        return;
    QMenu menu(this);
    QAction *settings = menu.addAction(QStringLiteral("設定(&Y)"));
    if (menu.exec(at) == settings)
        Q_EMIT commandChosen(ID_OVERVIEW_SETTINGS);
}

// ---------------------------------------------------------------- frame

CChildFrame::CChildFrame(CZnDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_outer = new COuterSplitter(this, [this] { resetOverviewWidth(); });
    m_outer->setObjectName(QStringLiteral("outerSplitter"));
    m_overview = new COverviewPane(m_outer);
    m_inner = new CPaneSplitter(
        Qt::Horizontal, [this] { removeCollapsedPanes(); }, m_outer);
    m_inner->setObjectName(QStringLiteral("innerSplitter"));
    m_outer->addWidget(m_overview);
    m_outer->addWidget(m_inner);
    m_outer->setStretchFactor(1, 1);
    m_inner->addWidget(makeColumn(doc, 1));
    layout->addWidget(m_outer);
    // The frame's focus goes to its first text view, which joins the
    // recently active views at their head (the view steps find it before it
    // was ever focused).
    setFocusProxy(viewAt(0, 0));
    if (ITextWinApp *app = textWinApp(); app && viewAt(0, 0))
        app->windows().moveViewToFront(viewAt(0, 0)->textView());
    // The overview column starts hidden; a type with an overview image or a
    // comparison shows it.
    hideOverviewColumn();
    syncOverviewColumn();
    // Splitting the panes: left and right, upper and lower.
    commandMap().on(ID_SPLIT_COLUMNS, [this] { toggleSplitColumns(activeView()); });
    commandMap().on(ID_SPLIT_ROWS, [this] { toggleSplitRows(activeView()); });
    commandMap().onUpdate(ID_SPLIT_COLUMNS, [this](SCmdUIState &st) { st.setCheck(columnCount() > 1 ? 1 : 0); });
    commandMap().onUpdate(ID_SPLIT_ROWS, [this](SCmdUIState &st) { st.setCheck(rowCount() > 1 ? 1 : 0); });
    // F6 and Shift+F6: the next or previous pane, along the row and then to
    // the next row, wrapping round.
    commandMap().on(ID_NEXT_PANE, [this] { activateNextPane(false); });
    commandMap().on(ID_PREV_PANE, [this] { activateNextPane(true); });
    commandMap().on(ID_OVERVIEW_SETTINGS, [this] {
        CViewPane *first = viewAt(0, 0);
        CZnDoc *doc = first ? first->document() : m_doc.data();
        const QString type = doc ? doc->typeName() : QString();
        if (openTypeSettingsDialog)
            openTypeSettingsDialog(type, kOverviewPageKey);
        else
            setAppStatusText(QStringLiteral("タイプ別設定のダイアログはまだありません。"));
    });
    connect(m_overview, &COverviewPane::commandChosen, this, [this](int id) { onCommand(id); });
    if (doc) {
        connect(doc, &CZnDoc::titleChanged, this, &CChildFrame::updateFrameTitle);
        connect(doc, &CZnDoc::modifiedChanged, this, &CChildFrame::updateFrameTitleAfterPaint);
        connect(doc, &CZnDoc::engineReplaced, this, &CChildFrame::updateFrameTitle);
    }
}

CChildFrame::~CChildFrame() = default;

QSplitter *CChildFrame::makeColumn(CZnDoc *doc, int rows)
{
    auto *col = new CPaneSplitter(Qt::Vertical, [this] { removeCollapsedPanes(); });
    for (int r = 0; r < rows; ++r)
        col->addWidget(new CViewPane(doc, col));
    return col;
}

QSplitter *CChildFrame::columnAt(int column) const
{
    return column >= 0 && column < m_inner->count() ? qobject_cast<QSplitter *>(m_inner->widget(column)) : nullptr;
}

int CChildFrame::columnCount() const
{
    return m_inner->count();
}

int CChildFrame::rowCount() const
{
    QSplitter *c = columnAt(0);
    return c ? c->count() : 0;
}

CViewPane *CChildFrame::viewAt(int row, int column) const
{
    QSplitter *c = columnAt(column);
    return c && row >= 0 && row < c->count() ? qobject_cast<CViewPane *>(c->widget(row)) : nullptr;
}

CViewPane *CChildFrame::activeView() const
{
    QWidget *f = focusWidget();
    for (QWidget *w = f; w && w != this; w = w->parentWidget())
        if (auto *v = qobject_cast<CViewPane *>(w))
            return v;
    // Without a focused pane: this document's first pane.
    for (int c = 0; c < columnCount(); ++c)
        if (CViewPane *v = viewAt(0, c); v && v->document() == m_doc)
            return v;
    return viewAt(0, 0);
}

void CChildFrame::activateNextPane(bool previous)
{
    std::vector<CViewPane *> panes;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (CViewPane *v = viewAt(r, c))
                panes.push_back(v);
    if (panes.size() < 2)
        return;
    const auto at = std::find(panes.begin(), panes.end(), activeView());
    const qsizetype n = qsizetype(panes.size());
    const qsizetype i = at == panes.end() ? 0 : qsizetype(at - panes.begin());
    CViewPane *next = panes[size_t((i + (previous ? n - 1 : 1)) % n)];
    QWidget *target = next->textView() ? static_cast<QWidget *>(next->textView()) : next;
    target->setFocus(Qt::OtherFocusReason);
}

QWidget *CChildFrame::activePane() const
{
    return activeView();
}

bool CChildFrame::overviewShown() const
{
    return !m_overview->isHidden();
}

void CChildFrame::setOverviewWidth()
{
    const int w = std::max(20, frameOutlineWidth());
    QList<int> sizes = m_outer->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), width());
    m_outer->setSizes({w, std::max(0, total - w)});
}

void CChildFrame::hideOverviewColumn()
{
    m_overview->hide();
}

void CChildFrame::resetOverviewWidth()
{
    if (overviewShown())
        setOverviewWidth();
}

void CChildFrame::showComparisonOverview()
{
    m_comparisonOverviewShown = true;
    showOverviewColumn();
}

void CChildFrame::repaintOverview()
{
    m_overview->update();
}

void CChildFrame::syncOverviewColumn()
{
    const bool comparing = isComparing() || (m_doc && m_doc->compareDoc);
    if (!comparing)
        m_comparisonOverviewShown = false;
    const STypeValues *ts = typeValuesOf(m_doc ? m_doc->typeSettings() : nullptr);
    if ((comparing && m_comparisonOverviewShown) || (ts && ts->bools[TB::outlineImage]))
        showOverviewColumn();
    else if (overviewShown())
        hideOverviewColumn();
}

void CChildFrame::showOverviewColumn()
{
    if (overviewShown())
        return;
    m_overview->show();
    setOverviewWidth();
}

bool CChildFrame::splitAllowed()
{
    // In the two-pane arrangement a partner column refuses the split; in the
    // others a first pane that shows a comparison does.
    CViewPane *first = viewAt(0, 0);
    const bool twoPane = frameDiffTwoPane(kDiffTwoPane);
    const bool viewComparing = !twoPane && first && first->textView()->isComparing();
    if (!isComparing() && !viewComparing)
        return true;
    const EDocAnswer a = question ? question(kSplitRefused) : docUi().ask(kSplitRefused);
    if (a == EDocAnswer::Yes)
        endFrameComparisons();
    return false;
}

void CChildFrame::setDiffMark(bool on)
{
    if (m_diffMark == on)
        return;
    m_diffMark = on;
    Q_EMIT diffMarkChanged(on);
}

void CChildFrame::endFrameComparisons()
{
    // Each comparison a pane of this frame takes part in (the partner
    // column's too) ends as the clear command ends it: the spacer lines,
    // the difference marks and the links go on both sides. Ending one
    // changes the panes: look again after each.
    const auto comparedPane = [](const std::vector<CViewPane *> &panes) -> CViewPane * {
        for (CViewPane *p : panes)
            if (p && partnerPane(p))
                return p;
        return nullptr;
    };
    // The last column first: in the two-pane layout that is this
    // document's, whose pane outlives the partner column.
    const auto framePanes = [this] {
        std::vector<CViewPane *> out;
        for (int c = columnCount() - 1; c >= 0; --c)
            for (int r = 0; r < rowCount(); ++r)
                out.push_back(viewAt(r, c));
        return out;
    };
    for (int guard = 0; guard < 8; ++guard) {
        CViewPane *p = comparedPane(framePanes());
        if (!p)
            break;
        endCompare(p);
    }
    // The document's comparison shown in its other windows or only in the
    // partner's: the partner document's views end it.
    CZnDoc *partner = m_doc ? m_doc->compareDoc.data() : nullptr;
    const auto docPanes = [](CZnDoc *d) {
        std::vector<CViewPane *> out;
        if (d)
            for (QObject *o : d->views())
                out.push_back(qobject_cast<CViewPane *>(o));
        return out;
    };
    for (int guard = 0; partner && guard < 8; ++guard) {
        CViewPane *p = comparedPane(docPanes(partner));
        if (!p)
            p = comparedPane(docPanes(m_doc));
        if (!p)
            break;
        endCompare(p);
    }
    // A partner column or a link left without views that show it.
    clearDiffLayout();
    partner = m_doc ? m_doc->compareDoc.data() : nullptr;
    for (CZnDoc *d : {m_doc.data(), partner})
        for (CViewPane *v : docPanes(d))
            if (v)
                v->textView()->setComparing(false);
    if (partner && partner->compareDoc == m_doc)
        partner->compareDoc = nullptr;
    if (m_doc)
        m_doc->compareDoc = nullptr;
}

bool CChildFrame::splitRow()
{
    if (!splitAllowed() || rowCount() >= 2)
        return false;
    CViewPane *active = activeView();
    for (int c = 0; c < columnCount(); ++c) {
        QSplitter *col = columnAt(c);
        auto *upper = qobject_cast<CViewPane *>(col->widget(0));
        auto *lower = new CViewPane(upper ? upper->document() : m_doc.data(), col);
        col->addWidget(lower);
        const int h = col->height();
        col->setSizes({h / 2, h - h / 2});
        // The lower pane starts where the upper one's visible lines end,
        // with its cursor there.
        if (upper) {
            CZnView *uv = upper->textView();
            CZnView *lv = lower->textView();
            const int top = uv->viewCore().topLine() + std::max(1, uv->viewCore().visibleLines);
            lv->setTopLine(top);
            if (lv->lineMgr()) {
                const int line = std::min(lv->viewCore().topLine() + 1, lv->lineMgr()->lastLine());
                lv->viewCore().setCursorPos(SLayoutPos(std::max(1, line), 0));
            }
        }
    }
    // In a two-pane comparison the new lower panes follow each other.
    if (columnCount() == 2 && viewAt(0, 0) && viewAt(0, 0)->linkedView) {
        CViewPane *a = viewAt(1, 0), *b = viewAt(1, 1);
        if (a && b) {
            a->setLinkedView(b);
            b->setLinkedView(a);
        }
    }
    if (active)
        active->setFocus();
    return true;
}

bool CChildFrame::splitColumn()
{
    if (!splitAllowed() || columnCount() >= 2)
        return false;
    CViewPane *active = activeView();
    QSplitter *left = columnAt(0);
    auto *col = makeColumn(m_doc, 0);
    for (int r = 0; r < left->count(); ++r) {
        auto *v = new CViewPane(m_doc, col);
        col->addWidget(v);
    }
    m_inner->addWidget(col);
    const int w = m_inner->width();
    m_inner->setSizes({w / 2, w - w / 2});
    // Each new right pane takes the left pane's top line and cursor.
    for (int r = 0; r < left->count(); ++r) {
        auto *lp = qobject_cast<CViewPane *>(left->widget(r));
        auto *rp = qobject_cast<CViewPane *>(col->widget(r));
        if (!lp || !rp)
            continue;
        CZnView *lv = lp->textView(), *rv = rp->textView();
        rv->setTopLine(lv->viewCore().topLine());
        if (rv->lineMgr())
            rv->viewCore().setCursorPos(lv->viewCore().getCursorPos());
    }
    if (active)
        active->setFocus();
    return true;
}

bool CChildFrame::stopTrackingIfActive(bool accept)
{
    CPaneSplitterHandle *h = CPaneSplitterHandle::tracking();
    if (!h || !isAncestorOf(h))
        return false;
    h->stopTracking(accept);
    return true;
}

void CChildFrame::removeCollapsedPanes()
{
    // A column pushed to nothing goes (during a two-pane comparison that
    // ends the comparison instead); then a row pushed to nothing.
    const QList<int> widths = m_inner->sizes();
    if (widths.size() == 2)
        for (int c = 0; c < 2; ++c)
            if (widths[c] == 0) {
                deleteColumn(c);
                break;
            }
    for (int c = 0, done = 0; c < columnCount() && !done; ++c) {
        const QList<int> heights = columnAt(c)->sizes();
        for (int r = 0; r < heights.size() && heights.size() == 2; ++r)
            if (heights[r] == 0) {
                deleteRow(r);
                done = 1;
                break;
            }
    }
    // What is left shares the room again.
    for (QSplitter *sp : {m_inner, columnAt(0), columnAt(1)})
        if (sp && sp->count() == 2 && sp->sizes().contains(0)) {
            const int total = sp->orientation() == Qt::Horizontal ? sp->width() : sp->height();
            sp->setSizes({total / 2, total - total / 2});
        }
}

bool CChildFrame::deleteRow(int row)
{
    if (rowCount() < 2 || row < 0 || row >= rowCount())
        return false;
    // A focused pane in the row that goes hands the focus to the pane of
    // its column in the row that stays.
    int activeRow = -1, activeColumn = 0;
    CViewPane *active = activeView();
    const bool focused = active && active->textView()->hasFocus() && paneCell(active, activeRow, activeColumn);
    for (int c = 0; c < columnCount(); ++c)
        delete columnAt(c)->widget(row);
    refreshFocusProxy();
    if (focused && activeRow == row)
        if (CViewPane *next = viewAt(0, activeColumn))
            next->setFocus();
    return true;
}

void CChildFrame::refreshFocusProxy()
{
    // The frame's focus goes to this document's first pane that is left.
    for (int c = 0; c < columnCount(); ++c)
        if (CViewPane *v = viewAt(0, c); v && v->document() == m_doc) {
            setFocusProxy(v);
            return;
        }
    setFocusProxy(viewAt(0, 0));
}

bool CChildFrame::paneCell(const CViewPane *pane, int &row, int &column) const
{
    for (int c = 0; c < columnCount(); ++c)
        for (int r = 0; r < rowCount(); ++r)
            if (viewAt(r, c) == pane) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

void CChildFrame::toggleSplitRows(CViewPane *from)
{
    if (rowCount() < 2) {
        splitRow();
        return;
    }
    int row = 0, column = 0;
    if (!paneCell(from, row, column))
        row = 0;
    const bool hadFocus = from && from->textView()->hasFocus();
    deleteRow(row == 0 ? 1 : 0);
    if (hadFocus && from)
        from->setFocus();
}

void CChildFrame::toggleSplitColumns(CViewPane *from)
{
    if (columnCount() < 2) {
        splitColumn();
        return;
    }
    int row = 0, column = 0;
    if (!paneCell(from, row, column))
        column = 0;
    const bool hadFocus = from && from->textView()->hasFocus();
    deleteColumn(column == 0 ? 1 : 0);
    if (hadFocus && from && !isComparing())
        from->setFocus();
}

void CChildFrame::paneFocused(CViewPane *pane)
{
    int row = 0, column = 0;
    if (rowCount() < 2 || !paneCell(pane, row, column))
        return;
    for (int c = 0; c < columnCount(); ++c)
        if (CViewPane *other = viewAt(row == 0 ? 1 : 0, c))
            other->textView()->redraw();
}

bool CChildFrame::deleteColumn(int column)
{
    if (columnCount() < 2 || column < 0 || column >= columnCount())
        return false;
    // Taking away a column of a comparison ends the comparison instead.
    if (isComparing()) {
        clearDiffLayout();
        return true;
    }
    int activeRow = 0, activeColumn = -1;
    CViewPane *active = activeView();
    const bool focused = active && active->textView()->hasFocus() && paneCell(active, activeRow, activeColumn);
    delete columnAt(column);
    refreshFocusProxy();
    if (focused && activeColumn == column)
        if (CViewPane *next = viewAt(activeRow, 0))
            next->setFocus();
    return true;
}

bool CChildFrame::openDiffPartnerColumn(CZnDoc *partner, int totalWidth)
{
    if (!partner)
        return false;
    if (isComparing())
        clearDiffLayout();
    // Any second column of this document goes first.
    while (columnCount() > 1)
        delete columnAt(columnCount() - 1);
    const int rows = rowCount();
    QSplitter *col = makeColumn(partner, rows);
    m_inner->insertWidget(0, col);
    for (int r = 0; r < rows; ++r) {
        CViewPane *mine = viewAt(r, 1), *theirs = viewAt(r, 0);
        mine->setLinkedView(theirs);
        theirs->setLinkedView(mine);
    }
    m_partner = partner;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int usable = std::max(0, totalWidth - (scrollBar + 2 * m_inner->handleWidth() + 40));
    const int partnerWidth = usable * frameDiffSplitRatio() / 100;
    m_inner->setSizes({partnerWidth, usable - partnerWidth});
    showComparisonOverview();
    return true;
}

void CChildFrame::clearDiffLayout()
{
    if (!isComparing())
        return;
    // The partner's column is the first one.
    delete columnAt(0);
    refreshFocusProxy();
    for (int r = 0; r < rowCount(); ++r)
        if (CViewPane *v = viewAt(r, 0))
            v->setLinkedView(nullptr);
    if (m_partner && m_partner->compareDoc == m_doc)
        m_partner->compareDoc = nullptr;
    if (m_doc && m_doc->compareDoc == m_partner)
        m_doc->compareDoc = nullptr;
    m_partner = nullptr;
    syncOverviewColumn();
    m_overview->update();
}

void CChildFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    const CEngineLines *e = m_doc->engineLines();
    SFrameTitleInput in;
    in.captionFullPath = frameCaptionFullPath();
    in.captionCharCode = frameCaptionCharCode();
    in.captionNewlineCode = frameCaptionNewlineCode();
    in.path = m_doc->pathName();
    in.title = m_doc->title();
    in.modified = m_doc->isModified();
    in.charCode = e->charCode();
    in.newlineCode = e->newlineCode();
    in.windowNumber = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = frameWindowText(in);
    m_listTitle = frameListTitle(in, true);
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    // The outline bar's item and the tab: the numbered title and the path.
    const QString titleN = in.windowNumber > 0 ? in.title + QStringLiteral(":%1").arg(in.windowNumber) : in.title;
    reportToOutlineBar(0, m_doc, frameListTitle(in, false), titleN, in.path);
    // The tab shows the modified mark itself (no state icon is drawn).
    m_tabTitle = m_listTitle;
    m_tabPath = in.path;
    m_titleSet = true;
    Q_EMIT titleUpdated(m_windowText);
}

void CChildFrame::updateFrameTitleAfterPaint()
{
    if (m_titleUpdatePending)
        return;
    m_titleUpdatePending = true;
    // A timer runs after the posted events, the window's update request
    // among them.
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
        m_titleUpdatePending = false;
        updateFrameTitle();
    });
}

void CChildFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    if (CViewPane *v = activeView())
        chain.push_back(v);
    if (m_doc)
        chain.push_back(m_doc.data());
    chain.push_back(this);
}

void CChildFrame::closeEvent(QCloseEvent *e)
{
    if (canClose && !canClose(this)) {
        e->ignore();
        return;
    }
    isClosing = true;
    // Comparisons end before the views go.
    endFrameComparisons();
    e->accept();
}
