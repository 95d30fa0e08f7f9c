// The text window: sizing, scrolling, keeping the caret in view, the mode
// and the way keys, characters and input-method text reach the text.

#include "view/ui/znview.h"

#include "engine/unitaccess.h"
#include "view/readinghistory.h"
#include "view/viewglobals.h"
#include "view/ui/arglistwnd.h"
#include "frame/ui/windowupdated.h"
#include "frame/typedtextsink.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_select.h"
#include "view/ui/znview_p.h"
#include "view/viewcsv.h"

#include "engine/enginecsv.h"
#include "engine/engineio.h"
#include "engine/engineside.h"
#include "engine/plantedkeys.h"
#include "engine/enginesignals.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/keyassignjudge.h"
#include "settings/keymap.h"
#include "settings/typesettings.h"
#include "settings/ui/displaymetrics_qt.h"
#include "settings/ui/keybinding_event.h"

#include <QBackingStore>
#include <QCursor>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QFileInfo>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr const char *kFallbackFontFamily = "Noto Sans Mono CJK JP";

// The built-in key tables, for a view that was given none.
const CKeyMapSet &defaultKeyMaps()
{
    static const CKeyMapSet *maps = [] {
        auto *set = new CKeyMapSet(CKeyMapSet::withStandardNames());
        for (int i = 0; i < KeyMapCount; ++i)
            buildDefaultKeyMap(set->map(i), i, false);
        return set;
    }();
    return *maps;
}

}  // namespace

// The connection to the engine's change signal lives beside the window.
struct SZnViewEngineLink {
    CScopedSignalConnection connection;
};

CZnView::CZnView(QWidget *parent) : CZnView(parent, true) {}

CZnView::CZnView(QWidget *parent, bool textView) : QAbstractScrollArea(parent)
{
    core = std::make_unique<CViewCore>(textView, this, nullptr);
    lastMoveTick = tickCount();
    registerView();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // What the user does on the bars arrives as scroll codes; the core's
    // positions put the bars where they belong.
    m_vBarLink =
        std::make_unique<CScrollBarLink>(verticalScrollBar(), [this](int code, int thumb) { onVScroll(code, thumb); });
    m_vBarLink->forwardWheelTo(viewport());
    m_hBarLink = std::make_unique<CScrollBarLink>(horizontalScrollBar(),
                                                  [this](int code, int thumb) { onHScroll(code, thumb); });
}

CZnView::~CZnView()
{
    if (m_rowsWindow)
        m_rowsWindow->removeEventFilter(this);
    unregisterView();
    closeHintWindows();
    m_engineLink.reset();
    core.reset();
}

void CZnView::setEngine(CEditEngine *engine)
{
    m_engineLink.reset();
    ++m_paintEpoch;
    ++m_textGeneration;
    m_engine = engine;
    m_engineText = engineSide<CEngineCsv>(engine);
    if (!engine) {
        core->attachLineMgr(nullptr);
        viewport()->update();
        return;
    }
    core->attachLineMgr(new CViewLineMgr(engine));
    lineMgr()->foreignEditHandler = [this](int phase, int first, int newLines, int oldLines) {
        onForeignEdit(phase, first, newLines, oldLines);
    };
    // The cell view mode's column widths come from the view's table blocks.
    lineMgr()->csvLineInfo = [this](int line, SCsvLineInfo &info) {
        const CViewCsvBlocks *csv = csvBlocks();
        return csv && csv->lineInfo(line, info);
    };
    m_engineLink = std::make_unique<SZnViewEngineLink>();
    // The line manager keeps the layout and the colouring states current;
    // the view repaints and drops what it measured of the old text.
    m_engineLink->connection = engineChangeSignal(*engine).connect([this](const STextChange &) {
        ++m_textGeneration;
        updateChangedRows();
    });
    if (m_engineText->typeSettings())
        resetColorStates(*engine);
    applyTypeSettings();
    core->createScrollBars();
    core->setCursorPos(SLayoutPos(1, 0));
}

CEditEngine *CZnView::getEditEngine() const
{
    return m_engine;
}

const CEngineText *CZnView::getEngineText() const
{
    return getEngineCsv();
}

const CEngineLines *CZnView::getEngineLines() const
{
    return getEngineCsv();
}

CEngineEdit *CZnView::getEngineEdit() const
{
    return getEngineCsv();
}

CEngineCsv *CZnView::getEngineCsv() const
{
    return m_engineText;
}

void CZnView::onForeignEdit(int phase, int firstLogical, int newLines, int oldLines)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor || !m_engine)
        return;
    if (phase == 0) {
        // Positions as logical ones while the table still matches them.
        m_foreignCursor = m->toLogical(core->getCursorPos());
        m_foreignTop = m->toLogical(SLayoutPos(core->topLine() + 1, 0));
        return;
    }
    ++m_textGeneration;
    // Lines after the edited ones move with it; a position inside lines
    // that went away goes to the end of what is left of them.
    auto follow = [&](STextPos p) {
        if (p.line > firstLogical + oldLines)
            p.line += newLines - oldLines;
        else if (p.line > firstLogical + newLines)
            p = STextPos(firstLogical + newLines, kLineEndOffset);
        const STextPos end = m_engineText->endPosition();
        if (p.line >= end.line) {
            p.line = end.line;
            p.offset = std::min(p.offset, end.offset);
        }
        p.line = std::max(1, p.line);
        p.offset = std::clamp(p.offset, 0, std::max(0, m_engineText->lineContentLength(p.line)));
        return m->toLayout(p);
    };
    if (newLines != oldLines && core->selectionKind != SelectionNone)
        core->cancelSelection();
    const SLayoutPos top = follow(m_foreignTop);
    core->setCursorPos(follow(m_foreignCursor));
    core->updateScrollBars();
    core->scrollTo(std::max(0, top.line - 1), core->leftColumn());
    updateChangedRows();
}

void CZnView::syncLinkedScroll()
{
    CZnView *other = linkedView.data();
    if (!other || m_syncingLinked || !other->lineMgr() || !lineMgr())
        return;
    m_syncingLinked = true;
    other->m_syncingLinked = true;
    other->core->scrollTo(core->topLine(), core->leftColumn());
    other->viewport()->update();
    other->m_syncingLinked = false;
    m_syncingLinked = false;
}

void CZnView::syncLinkedCarets()
{
    CZnView *other = linkedView.data();
    if (!other || m_syncingLinked || !other->lineMgr() || !lineMgr() || !core->cursor)
        return;
    m_syncingLinked = true;
    other->m_syncingLinked = true;
    other->core->setCursorPos(core->getCursorPos());
    other->core->scrollTo(core->topLine(), core->leftColumn());
    other->viewport()->update();
    other->m_syncingLinked = false;
    m_syncingLinked = false;
}

CTypeSettings *CZnView::getTypeSettings() const
{
    return m_engine ? m_engineText->typeSettings() : nullptr;
}

const CTypeSettings &CZnView::paintSettings() const
{
    if (CTypeSettings *ts = getTypeSettings())
        return *ts;
    if (!m_fallbackType) {
        auto *self = const_cast<CZnView *>(this);
        // Settings made here would replace the application's as the shared
        // instance (and clear it when the view goes): use those when present.
        CGlobalSettings *gs = globalSettingsInstance();
        if (!gs) {
            self->m_fallbackGlobal = std::make_unique<CGlobalSettings>();
            gs = self->m_fallbackGlobal.get();
        }
        self->m_fallbackType = std::make_unique<CTypeSettings>(QStringLiteral("Default"), gs);
        self->m_fallbackType->setBuiltinDefaults();
    }
    return *m_fallbackType;
}

const CGlobalValues *CZnView::globals() const
{
    return paintSettings().global;
}

void CZnView::applyTypeSettings()
{
    CTypeSettings *ts = getTypeSettings();
    if (ts && ts->fontHeight <= 0)
        ts->setDpi(std::max(72, logicalDpiY()));
    QFont f = ts ? fontOfSpec(ts->font) : QFont();
    if (!ts || ts->fontHeight <= 0) {
        f = QFont(QString::fromLatin1(kFallbackFontFamily));
        f.setPixelSize(std::max(8, 13 * std::max(72, logicalDpiY()) / 96));
    }
    // A face that this machine does not have falls back to the monospace
    // face with Japanese glyphs.
    if (!QFontInfo(f).exactMatch() || !QFontInfo(f).fixedPitch()) {
        const int px = f.pixelSize() > 0 ? f.pixelSize() : 14;
        f = QFont(QString::fromLatin1(kFallbackFontFamily));
        f.setPixelSize(px);
    }
    f.setStyleHint(QFont::Monospace);
    f.setKerning(false);
    // Narrow characters advance by a whole number of pixels, so that a run
    // drawn at once lands on the same cells as one drawn cell by cell.
    const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('a'));
    const int cw = std::max(1, int(std::lround(advance)));
    f.setLetterSpacing(QFont::AbsoluteSpacing, cw - advance);
    m_font = f;
    ++m_textGeneration;
    ++m_paintEpoch;
    m_rawFont = QRawFont::fromFont(m_font);
    m_narrowRuns.clear();
    m_narrowGlyphs.clear();
    m_narrowGlyphsAbove.clear();
    m_shapedChars.clear();
    const QFontMetrics fm(m_font);
    m_charWidth = cw;
    m_fontHeight = std::max(2, fm.height());
    m_fontAscent = fm.ascent();
    int lh = m_fontHeight;
    if (ts)
        lh = std::max(m_fontHeight, m_fontHeight * (int(ts->ints[TI::lineSpace]) + 100) / 100);
    m_lineHeight = lh;

    SViewOptions &o = core->options();
    o.charWidth = m_charWidth;
    o.lineHeight = m_lineHeight;
    o.showLineNumbers = ts ? ts->bools[TB::number] != 0 : false;
    o.maxLineLength = ts ? std::max(1, int(ts->ints[TI::maxLineLength])) : 1024;
    if (SGlobalViewOptions g; globalViewOptionsOf(globals(), g)) {
        // Only text views show the ruler (the output pane's core counts no ruler row).
        o.ruler = core->isTextView && g.ruler;
        o.scrollBeyondEOF = g.scrollBeyondEOF;
        o.cursorScroll = g.cursorScroll;
        o.cursorViCompatiblePaging = g.cursorViCompatiblePaging;
    }
    if (CViewLineMgr *m = lineMgr()) {
        countImageRowsInViewLines(*m, m_lineHeight, ts && ts->bools[TB::dispImage]);
        m->refreshParams();
        const QSize s = viewport()->size();
        core->onSize(std::max(1, s.width()), std::max(1, s.height()), true);
        core->applyLayoutSetting();
        core->updateScrollBars();
    }
    setAttribute(Qt::WA_InputMethodEnabled, m_viMode != EViMode::Command || m_awaitingChar);
    viewport()->update();
}

int CZnView::marginColumnX(int column, int width) const
{
    const int w = width > 0 ? width : m_charWidth;
    return w * (column + (core->options().showLineNumbers ? core->lineNumberDigits() + 1 : 2));
}

void CZnView::cursorLineColumn(int &line, int &column) const
{
    line = 1;
    column = 1;
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return;
    line = core->cursor->line;
    column = core->cursor->column;
    if (m->isLayoutMode()) {
        column += std::max(0, m->getWrapWidth()) * m->segmentIndexOf(line);
        const int logical = m->logicalLineOf(line);
        line = logical > 0 ? logical : std::max(1, m->nearestLogicalLine(line, -1));
    }
}

QRect CZnView::cursorRect() const
{
    if (!core->cursor)
        return QRect();
    const int x = columnToX(core->cursor->column);
    const int y = lineToY(core->cursor->line) + (m_lineHeight - m_fontHeight) / 2;
    return QRect(x, y, 2, m_fontHeight);
}

// ---------------------------------------------------------------------------
// Scrolling

void CZnView::onVScroll(int code, int thumb)
{
    m_placeCaretWhenSized = false;
    if (!lineMgr() || !core->onVScroll(code, thumb))
        return;
    redraw();
    syncLinkedScroll();
}

void CZnView::onHScroll(int code, int thumb)
{
    m_placeCaretWhenSized = false;
    if (!lineMgr() || !core->onHScroll(code, thumb))
        return;
    viewport()->update();
    syncLinkedScroll();
}

IScrollBarSink *CZnView::scrollBarSink(bool vertical)
{
    return vertical ? m_vBarLink.get() : m_hBarLink.get();
}

void CZnView::scrollContentsBy(int, int)
{
    updateChangedRows();
}

void CZnView::ensureCursorVisible(bool minimal)
{
    if (!lineMgr() || !core->cursor)
        return;
    m_placeCaretWhenSized = !isVisible();
    core->ensureCursorVisible(minimal);
    updateChangedRows();
    if (isActiveView())
        syncLinkedCarets();
}

void CZnView::setTopLine(int line)
{
    if (!lineMgr())
        return;
    core->setTopLine(line);
    redraw();
    syncLinkedScroll();
}

void CZnView::keepCursorInPage(int row)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor)
        return;
    // After the overview column moved the view: "cursorScroll" together (0)
    // leaves the cursor, stay (1) keeps it inside the page, relative (2)
    // keeps its row.
    const int T = core->topLine(), H = std::max(1, core->visibleLines);
    const int line = core->cursor->line;
    switch (core->options().cursorScroll) {
    case 1:
        if (line <= T)
            core->setCursorPos(SLayoutPos(T + 1, 0));
        else if (line >= T + H)
            core->setCursorPos(SLayoutPos(std::max(1, T + H - 1), 0));
        break;
    case 2:
        core->setCursorPos(SLayoutPos(std::clamp(T + row, 1, m->displayLineCount()), 0));
        break;
    default:
        return;
    }
    viewport()->update();
    Q_EMIT cursorMoved();
}

void CZnView::setLeftColumn(int column)
{
    if (!lineMgr())
        return;
    core->setLeftColumn(column);
    viewport()->update();
    syncLinkedScroll();
}

void CZnView::redraw()
{
    updateChangedRows();
}

void CZnView::invalidateRect(int, int, int, int)
{
    // The core's cells and rows (the caret's, its line, a selection) are
    // compared with what the screen shows, as everything is: only what
    // differs is painted and sent, not the whole of the caret's row.
    updateChangedRows();
}
void CZnView::invalidateAll()
{
    updateChangedRows();
}

void CZnView::redrawWhole()
{
    viewport()->update();
}

void CZnView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize s = viewport()->size();
    if (s.width() > 0 && s.height() > 0 && lineMgr()) {
        core->onSize(s.width(), s.height());
        if (m_placeCaretWhenSized && isVisible() && core->cursor) {
            // Scrolled for the size the view had then: placed anew from the
            // start of the text for this one.
            core->setTopLine(0);
            core->setLeftColumn(0);
            core->ensureCursorVisible(false);
        }
        core->updateScrollBars();
        invalidateOverviewImage();
    }
}

void CZnView::wheelEvent(QWheelEvent *event)
{
    if (!lineMgr())
        return;
    const int dy = event->angleDelta().y();
    if (event->modifiers() & Qt::AltModifier) {
        // The main window steps to the newer or the older view.
        event->ignore();
        return;
    }
    if (dy != 0 && (event->modifiers() & Qt::ControlModifier)) {
        changeFontSize(dy > 0 ? 1 : -1);
    } else if (dy != 0) {
        // Five lines whatever the delta's size; the cursor by "cursorScroll".
        core->scrollLines(dy);
        m_bracketBox[0] = SLayoutPos(0, 0);
        updateChangedRows();
        syncLinkedCarets();
        Q_EMIT cursorMoved();
    }
    event->accept();
}

void CZnView::changeFontSize(int step)
{
    CTypeSettings *ts = getTypeSettings();
    if (!ts)
        return;
    const int size = std::max(1, int(ts->ints[TI::fontSize]) + step);
    ts->ints[TI::fontSize] = size;
    ts->setDpi(std::max(72, logicalDpiY()));
    ts->parseTabPositions();
    // Every view of a document of this type takes the new font.
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (auto *v = qobject_cast<CZnView *>(w); v && v->getTypeSettings() == ts) {
            const int visible = v->core->visibleLines;
            v->applyTypeSettings();
            if (v->core->visibleLines != visible)
                v->ensureCursorVisible(false);
        }
    ts->save();
    showStatus(QStringLiteral("フォントサイズ = %1").arg(size));
}

void CZnView::showStatus(const QString &text)
{
    if (s_appHost)
        s_appHost->showStatus(text);
}

bool CZnView::clickOnlyActivates() const
{
    if (hasFocus())
        return false;
    // The view had the focus when its window stopped being the active one
    // (a dialog opened, the user went to another program) and nothing took
    // it since: a click into it acts as in the active window, also when it
    // comes before the window is active again and the press has given the
    // focus to the child window around the view first.
    if (m_focusLeftWithWindow)
        return false;
    // The window itself is not the active one (a dialog just closed, the
    // user comes from another program): a click into the view that has
    // its focus acts as it would in the active window.
    QWidget *anyFocused = QApplication::focusWidget();
    if (!anyFocused || anyFocused->window() != window())
        return window()->focusWidget() != this;
    // A click into an unfocused pane of the same splitter moves the cursor
    // there; into any other unfocused view it only activates the view.
    auto *focused = qobject_cast<CZnView *>(anyFocused);
    if (!focused || focused == this)
        return true;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QSplitter *>(w) && w->isAncestorOf(focused))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Focus, mode and caret

bool CZnView::focusNextPrevChild(bool)
{
    return false;
}

void CZnView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_focusLeftWithWindow = false;
    core->hasFocus = true;
    m_caretShown = true;
    core->cursorShown = true;
    if (lineMgr() && core->cursor && core->getEndPos() < core->getCursorPos())
        core->setCursorPos(core->getEndPos());
    updateInputMethodState();
    viewport()->update();
    // The overview pane pictures the active view: it follows this one from
    // its next paint.
    m_overviewPaneKey = 0;
    checkFileChangedOnDisk();
    // The frame's caret-position pane shows this view's caret from now on.
    Q_EMIT cursorMoved();
}

bool CZnView::checkFileChangedOnDisk()
{
    IViewDocument *doc = m_document;
    if (!doc || !lineMgr() || doc->reloadCheckRunning || doc->delayedReadRunning() || doc->backgroundSaveRunning())
        return false;
    const QString path = doc->filePath();
    const QDateTime known = doc->knownFileTime();
    if (path.isEmpty() || !known.isValid())
        return false;
    bool reloaded = false;
    doc->reloadCheckRunning = true;
    const QFileInfo info(path);
    const QDateTime now = info.exists() ? info.lastModified() : QDateTime();
    if (now.isValid() && now != known) {
        const bool ask = doc->isModified() || confirmReloadSetting(globals());
        bool yes = true;
        if (ask) {
            const QString question = QStringLiteral("ファイルが他のアプリで更新されています。読み込みますか？");
            if (m_ask) {
                yes = m_ask(question);
            } else {
                yes = QMessageBox::question(
                          this, QCoreApplication::applicationName(), question, QMessageBox::Yes | QMessageBox::No)
                      == QMessageBox::Yes;
            }
        }
        if (!yes) {
            doc->storeFileTime(now);  // not asked again until the file changes again
        } else if (doc->reloadFile()) {
            reloaded = true;
            ++m_textGeneration;
            core->cancelSelection();
            STextPos c = lineMgr()->toLogical(core->getCursorPos());
            if (m_engine && m_engineText->typeSettings())
                resetColorStates(*m_engine);
            core->applyLayoutSetting();
            if (m_engine)
                c = m_engineText->clampPosition(c);
            core->setCursorPos(lineMgr()->toLayout(c));
            if (core->getEndPos() < core->getCursorPos())
                core->setCursorPos(core->getEndPos());
            core->updateScrollBars();
            viewport()->update();
        }
    }
    doc->refreshReadOnly();
    doc->reloadCheckRunning = false;
    return reloaded;
}

void CZnView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_focusLeftWithWindow = event->reason() == Qt::ActiveWindowFocusReason;
    core->hasFocus = false;
    core->imeCompositionWidth = 0;
    if (lineMgr() && core->cursor && core->getEndPos() < core->getCursorPos())
        core->setCursorPos(core->getEndPos());
    viewport()->update();
}

Qt::CursorShape CZnView::mouseShapeAt(const QPoint &p) const
{
    // Right of the line-number margin: an arrow over a selection that can
    // be dragged, the hand over a link (a URL, a wiki link or a shell link)
    // below the ruler, else the I-beam; the margin keeps the arrow.
    if (!lineMgr() || p.x() < textLeftX())
        return Qt::ArrowCursor;
    if (isInStreamSelection(p) || isInBoxSelection(p))
        return Qt::ArrowCursor;
    if (p.y() >= (core->options().ruler ? m_lineHeight : 0)) {
        SLayoutPos pos;
        bool left = false, edge = false, beyond = false;
        hitTest(p, pos, left, edge, beyond);
        QString text, tag;
        if (!left && !beyond && getLinkAtPos(pos, text, tag) != 0)
            return Qt::PointingHandCursor;
    }
    return Qt::IBeamCursor;
}

bool CZnView::isActiveView() const
{
    return m_forceActive || hasFocus();
}

void CZnView::onBlinkTimer(bool shown)
{
    // Without "blinkCursor" the caret stays in its visible phase.
    if (!caretBlinks(globals()))
        shown = true;
    wordTipTick();
    // A mouse drag scrolls on while the pointer is held outside the text.
    if (core->dragMode != 0)
        onDragTick(viewport()->mapFromGlobal(QCursor::pos()));
    if (shown != m_caretShown) {
        m_caretShown = shown;
        core->cursorShown = shown;
        viewport()->update(cursorRect().adjusted(-2, -2, 2 * m_charWidth + 2, 2));
    }
}

void CZnView::wordTipTick()
{
    const CGlobalValues *g = globals();
    const int shownFor = wordTipShowDuration(g);
    const int delay = wordTipDelay(g) * 100;
    if (shownFor == 0)
        return;
    if (m_wordTipStamp != lastMoveTick) {
        m_wordTipStamp = lastMoveTick;
        m_wordTipChecked = false;
    }
    const quint32 rested = tickCount() - lastMoveTick;
    if (!m_wordTipChecked && rested >= quint32(delay)) {
        m_wordTipChecked = true;
        updateWordPrediction();
    } else if (m_wordTipShown && rested >= quint32(delay + shownFor * 1000)) {
        m_wordTipShown = false;
        paintState.wordPrediction = false;
        viewport()->update();
    }
}

void CZnView::updateWordPrediction()
{
    m_wordTipShown = s_appHost && s_appHost->offerWordTip(*this);
    paintState.wordPrediction = m_wordTipShown;
    viewport()->update();
}

void CZnView::setPresentationMode(bool on)
{
    m_presentation = on;
    viewport()->update();
}

void CZnView::setViMode(EViMode mode, bool awaitingCharArgument, int visualMode)
{
    m_viMode = mode;
    m_awaitingChar = awaitingCharArgument;
    m_viVisual = visualMode;
    updateInputMethodState();
    updateChangedRows();
}

void CZnView::updateInputMethodState()
{
    // The input method closes in vi command mode unless a command waits
    // for its character; every other mode opens it again.
    const bool enable = !(m_viMode == EViMode::Command && !m_awaitingChar);
    if (testAttribute(Qt::WA_InputMethodEnabled) != enable) {
        setAttribute(Qt::WA_InputMethodEnabled, enable);
        if (!enable && !m_preedit.isEmpty()) {
            m_preedit.clear();
            core->imeCompositionWidth = 0;
        }
        // Qt tells the input method itself when the view is its focus
        // object.
        if (hasFocus() && QGuiApplication::focusObject() != this)
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    // The caret's rectangle is told when the event loop turns: the keys of
    // one turn may change the mode several times, and the input method
    // wants where the caret ends.
    if (hasFocus()) {
        m_caretRectUntold = true;
        askLoopTurn();
    }
}

int CZnView::caretShape() const
{
    SCaretShapes shapes;
    if (!caretShapesOf(globals(), shapes))
        return CaretIbeam;
    if (core->selectionKind == SelectionBox)
        return shapes.replace;
    switch (m_viMode) {
    case EViMode::Insert:
        return shapes.insert;
    case EViMode::Overwrite:
        return shapes.replace;
    default:
        return shapes.command;
    }
}

// ---------------------------------------------------------------------------
// Input

void CZnView::addInputSink(IViewInputSink *sink)
{
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void CZnView::removeInputSink(IViewInputSink *sink)
{
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

bool CZnView::isEditable() const
{
    return !m_readOnly && m_engine && m_engineText->isEditable();
}

void CZnView::afterEdit()
{
    if (core->cursor)
        core->cursor->updateColumn();
    core->updateScrollBars();
    ensureCursorVisible(true);
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText);
    Q_EMIT cursorMoved();
}

bool CZnView::shiftLineBlock(int first, int last, bool unindent, bool keepSelection)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m_engine || !isEditable() || first > last)
        return false;
    const int lf = std::max(1, m->nearestLogicalLine(first, -1));
    const int ll = std::max(lf, m->nearestLogicalLine(last, -1));
    const int tabWidth = std::max(1, m->params().tabWidth);
    const QString step = indentWithSpaces(globals()) ? QString(tabWidth, QLatin1Char(' ')) : QStringLiteral("\t");
    bool changed = false;
    core->cancelSelection();
    m->beginUndoGroup();
    const CEngineLines *lines = m_engineText;
    for (int line = lf; line <= ll && line <= lines->lineCount(); ++line) {
        const QStringView lineText = lines->lineContent(line);
        const QChar *text = lineText.data();
        if (!text)
            continue;
        const int content = int(lineText.size());
        SLayoutPos at = m->toLayout(STextPos(line, 0));
        if (!unindent) {
            if (content == 0)
                continue;  // empty lines stay empty
            if (m->insertText(at, step))
                changed = true;
        } else {
            int n = 0;
            if (content > 0 && text[0] == QLatin1Char('\t'))
                n = 1;
            else
                while (n < content && n < tabWidth && text[n] == QLatin1Char(' '))
                    ++n;
            if (n == 0)
                continue;
            if (m->deleteText(at, m->toLayout(STextPos(line, n))))
                changed = true;
        }
    }
    m->endUndoGroup();
    if (!changed)
        return false;
    if (keepSelection) {
        const int a = m->layoutLineOf(lf);
        const int b = m->lastSegmentOf(m->layoutLineOf(ll));
        core->selectLines(a, b, true);
    } else {
        core->cursor->moveToFirstNonBlank(true);
    }
    afterEdit();
    viewport()->update();
    return true;
}

bool CZnView::insertTabIntoBox()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable() || core->selectionKind != SelectionBox)
        return false;
    core->normalizeBoxSelection(core->boxPainted);
    const int first = core->boxFirstLine, last = std::min(core->boxLastLine, m->lastLine());
    const int left = core->boxFirstColumn, width = core->boxLastColumn - core->boxFirstColumn;
    core->selectionKind = SelectionNone;
    int topOffset = 0;
    m->beginUndoGroup();
    for (int n = last; n >= first; --n) {
        const QChar *text = nullptr;
        int content = 0;
        if (!m->getLineContent(n, text, content))
            continue;
        int column = left;
        const int offset = std::min(m->textColumnToOffset(n, text, text + content, column, m->lineIndent(n)), content);
        SLayoutPos at(n, offset);
        m->insertText(at, QStringLiteral("\t"));
        if (n == first)
            topOffset = offset;
    }
    m->endUndoGroup();
    // The caret on the top line after the new tab; the box keeps its lines
    // and width and starts at the column after the tab.
    core->setCursorPos(SLayoutPos(first, topOffset + 1));
    const int start = core->cursor->column;
    core->boxAnchorLine = first;
    core->boxAnchorColumn = start;
    core->boxCornerLine = last;
    core->boxCornerColumn = start + width;
    core->selectionKind = SelectionBox;
    core->normalizeBoxSelection(core->boxPainted);
    afterEdit();
    viewport()->update();
    return true;
}

bool CZnView::processChar(char16_t ch, int count)
{
    if (!lineMgr())
        return false;
    // Tab over a stream selection of several lines shifts those lines.
    if (ch == 9 && core->selectionKind == SelectionStream && m_viMode != EViMode::CommandLine
        && !(m_viMode == EViMode::Command && m_awaitingChar)) {
        const SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
        if (s.line != e.line) {
            const int last = e.offset == 0 ? e.line - 1 : e.line;
            if (last >= s.line) {
                if (s_appHost)
                    s_appHost->recordCommand(0x20000000u + (m_shiftHeld ? 33367u : 33365u));
                shiftLineBlock(s.line, last, m_shiftHeld, true);
                return true;
            }
        }
    }
    // Tab over a box selection in vi command mode puts a tab into every
    // line of the box.
    if (ch == 9 && core->selectionKind == SelectionBox && m_viMode == EViMode::Command) {
        insertTabIntoBox();
        return true;
    }
    // Tab moves between the cells of a table line in the cell view mode.
    if (ch == 9 && csvModeOn() && m_viMode != EViMode::Insert && core->selectionKind == SelectionNone && core->cursor) {
        SCsvLineInfo info;
        const CViewCsvBlocks *csv = csvBlocks();
        if (csv && csv->lineInfo(lineMgr()->nearestLogicalLine(core->cursor->line, -1), info)) {
            const SLayoutPos before = core->getCursorPos();
            if (m_shiftHeld)
                core->cursor->prevCell(1);
            else
                core->cursor->nextCell(1);
            if (core->getCursorPos() != before) {
                ensureCursorVisible(false);
                Q_EMIT cursorMoved();
            }
            return true;
        }
    }
    if (ch == 27)
        core->imeCompositionWidth = 0;
    // The key may close the view's own document (":q" and Enter).
    const QPointer<CZnView> alive(this);
    for (IViewInputSink *sink : m_sinks)
        if (sink->viewChar(ch, count)) {
            if (!alive)
                return true;
            // Left alone, the view still tells where its caret is now.
            if (sink->viewCharLeftViewAlone())
                Q_EMIT cursorMoved();
            else
                afterEdit();
            return true;
        }
    // Straight insertion, until an input handler is wired.
    if (ch == 27) {
        core->cancelSelection();
        viewport()->update();
        return true;
    }
    if (!isEditable())
        return false;
    bool done = false;
    lineMgr()->beginUndoGroup();
    for (int i = 0; i < std::max(1, count); ++i) {
        if (ch == 8) {
            done = core->selectionKind != SelectionNone ? core->deleteSelection() : core->deleteCharBeforeCursor();
        } else if (ch == 13 || ch == 10) {
            done = core->insertAtCursor(m_engineText->newlineString());
        } else if (ch == 127) {
            done = core->selectionKind != SelectionNone ? core->deleteSelection() : core->deleteCharAtCursor();
        } else if (ch == 9 || ch >= 32) {
            done = core->insertAtCursor(QString(QChar(ch)));
        }
    }
    lineMgr()->endUndoGroup();
    afterEdit();
    return done;
}

bool CZnView::flashMatchingBracket(char16_t ch)
{
    if (m_viMode != EViMode::Insert || !lineMgr() || !core->cursor)
        return false;
    if (!showMatchSetting(globals()))
        return false;
    char16_t open = 0;
    switch (ch) {
    case u')':
        open = u'(';
        break;
    case u']':
        open = u'[';
        break;
    case u'}':
        open = u'{';
        break;
    default:
        return false;
    }
    CViewCursor c = *core->cursor;
    if (!c.moveLeft(1, false, false) || c.getChar() != ch)
        return false;
    if (!c.jumpToMatchingBracket(open, ch, true, 0))
        return false;
    const int top = core->topLine(), left = core->leftColumn();
    if (c.line <= top || c.line > top + std::max(1, core->visibleLines) || c.column <= left
        || (core->visibleColumns > 0 && c.column > left + core->visibleColumns))
        return false;
    // The caret stands on the opener for a moment, then comes back.
    const CViewCursor kept = *core->cursor;
    *core->cursor = c;
    m_caretShown = true;
    core->cursorShown = true;
    viewport()->repaint();
    QThread::msleep(100);
    *core->cursor = kept;
    viewport()->repaint();
    return true;
}

bool CZnView::commitText(const QString &input)
{
    if (input.isEmpty() || !lineMgr())
        return false;
    core->imeCompositionWidth = 0;
    QString text = input;
    if (m_viMode == EViMode::Command) {
        // In vi command mode only the character that r, f, F, t or T waits
        // for is taken, and only the first of the text; other command
        // states ignore input-method text.
        if (!m_awaitingChar)
            return false;
        text = input.left(charUnitsAt(input.constData(), 0, int(input.size())));
    }
    for (IViewInputSink *sink : m_sinks)
        if (sink->viewCommitText(text)) {
            afterEdit();
            return true;
        }
    if (!isEditable())
        return false;
    lineMgr()->beginUndoGroup();
    const bool done = core->insertAtCursor(text);
    lineMgr()->endUndoGroup();
    afterEdit();
    return done;
}

bool CZnView::runCommand(int commandId)
{
    if (m_frameHost)
        return m_frameHost->runViewCommand(commandId);
    return runCursorCommand(commandId);
}

bool CZnView::runCursorCommand(int commandId)
{
    if (!lineMgr())
        return false;
    // The word steps are Ctrl(+Shift)+Right and Left.
    switch (commandId) {
    case ID_NEXT_WORD:
        commandId = ID_CTRL_RIGHT;
        break;
    case ID_PREV_WORD:
        commandId = ID_CTRL_LEFT;
        break;
    case ID_SELECT_NEXT_WORD:
        commandId = ID_CTRL_SHIFT_RIGHT;
        break;
    case ID_SELECT_PREV_WORD:
        commandId = ID_CTRL_SHIFT_LEFT;
        break;
    default:
        break;
    }
    switch (commandId) {
    case ID_PAGE_DOWN:
    case ID_PAGE_DOWN_EXTEND: {
        closeHintWindows();
        const int top = core->topLine();
        core->pageDown(true, commandId == ID_PAGE_DOWN_EXTEND);
        if (commandId == ID_PAGE_DOWN && core->topLine() != top && s_appHost && s_appHost->takePageTurnRequest())
            startPageTurn();
        break;
    }
    case ID_PAGE_UP:
    case ID_PAGE_UP_EXTEND:
        closeHintWindows();
        core->pageUp(true, commandId == ID_PAGE_UP_EXTEND);
        break;
    default:
        if (!core->cursorKeyCommand(commandId))
            return false;
        // Keys other than Left and Right close the argument-list window.
        if (commandId != ID_CURSOR_RIGHT && commandId != ID_CURSOR_LEFT)
            closeHintWindows();
        break;
    }
    // The rows the move changed (the caret's, a selection's, those a scroll
    // brought in) are painted at the window's next paint.
    updateChangedRows();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    Q_EMIT cursorMoved();
    return true;
}

bool CZnView::handleKeyCommand(QKeyEvent *event, bool &bound)
{
    bound = false;
    const CKeyMapSet &maps = m_keyMaps ? *m_keyMaps : defaultKeyMaps();
    const int index = keyMapIndexForViMode(m_viMode, m_ruledLineMode);
    if (index < 0 || index >= KeyMapCount)
        return false;
    const SKeyBinding *b = bindingForKeyEvent(maps.map(index), *event);
    bound = b != nullptr;
    if (!b)
        return false;
    // The command runs as whoever assigned its key.
    const CReplayScope asAssigned(keyAssignmentStore(), keyBindingJudge(index, b));
    return runCommand(b->cmd);
}

namespace {

// The view's own code of a cursor key (0: not one), and its modifier bits.
int viewCursorKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left:
        return ViewKey::Left;
    case Qt::Key_Right:
        return ViewKey::Right;
    case Qt::Key_Up:
        return ViewKey::Up;
    case Qt::Key_Down:
        return ViewKey::Down;
    case Qt::Key_Home:
        return ViewKey::Home;
    case Qt::Key_End:
        return ViewKey::End;
    default:
        return 0;
    }
}

int viewKeyBitsOf(const QKeyEvent &event)
{
    int bits = 0;
    if (event.modifiers() & Qt::ShiftModifier)
        bits |= ViewKeyBits::Shift;
    if (event.modifiers() & Qt::ControlModifier)
        bits |= ViewKeyBits::Ctrl;
    return bits;
}

}  // namespace

bool CZnView::commandLineKey(QKeyEvent *event)
{
    const int vk = event->key() == Qt::Key_Delete ? 0x2E : viewCursorKeyOf(event->key());
    if (vk == 0)
        return false;
    const int bits = viewKeyBitsOf(*event);
    for (IViewInputSink *sink : m_sinks)
        if (sink->viewCommandLineKey(vk, bits))
            return true;
    return false;
}

void CZnView::caretMovedByUser()
{
    for (IViewInputSink *sink : m_sinks)
        sink->viewCaretMovedByUser();
}

bool CZnView::fallbackCursorKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageDown)
        return runCommand(event->modifiers() & Qt::ShiftModifier ? ID_PAGE_DOWN_EXTEND : ID_PAGE_DOWN);
    if (event->key() == Qt::Key_PageUp)
        return runCommand(event->modifiers() & Qt::ShiftModifier ? ID_PAGE_UP_EXTEND : ID_PAGE_UP);
    const int vk = viewCursorKeyOf(event->key());
    if (vk == 0)
        return false;
    const int bits = viewKeyBitsOf(*event);
    core->doCursorKey(vk, bits);
    viewport()->update();
    Q_EMIT cursorMoved();
    return true;
}

bool CZnView::event(QEvent *event)
{
    // A character typed without Ctrl, Alt or Meta is the view's own: no
    // shortcut takes it (menu mnemonics come with Alt), so it is not offered
    // to every window above the view first. Escape, Return and Enter
    // without them are the view's too (they end every search and command
    // line typed into it).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString text = k->text();
        const bool typed = text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f;
        const bool lineEnd = k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if ((typed || lineEnd) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            k->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CZnView::eventFilter(QObject *watched, QEvent *event)
{
    // The window is about to paint: the rows a search step changed join it.
    if (event->type() == QEvent::UpdateRequest && watched == m_rowsWindow)
        compareRows();
    return QAbstractScrollArea::eventFilter(watched, event);
}

// A released key means nothing to the view or the windows above it.
void CZnView::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

// Keys that come faster than they are handled (key repeat, a burst queued
// while a command ran) are handled one after another without a turn of the
// event loop, which would paint between them: the view then paints itself
// before the next key once a frame's time has gone by since the first key
// it has not shown. A key after the loop has turned paints nothing here.
namespace {
constexpr qint64 kBurstFrameMs = 30;
}

void CZnView::showKeysOfABurst()
{
    if (m_keysUnshown.isValid() && m_keysUnshown.elapsed() >= kBurstFrameMs && isVisible())
        viewport()->repaint();
    if (!m_keysUnshown.isValid())
        m_keysUnshown.start();
    askLoopTurn();
}

// What waits for the event loop's next turn: the keys handled since it last
// turned count as shown (it paints then), and the input method learns where
// the caret is.
void CZnView::askLoopTurn()
{
    if (m_loopTurnAsked)
        return;
    m_loopTurnAsked = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_loopTurnAsked = false;
            m_keysUnshown.invalidate();
            if (m_caretRectUntold) {
                m_caretRectUntold = false;
                if (hasFocus())
                    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
            }
        },
        Qt::QueuedConnection);
}

void CZnView::keyPressEvent(QKeyEvent *event)
{
    if (!lineMgr()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    showKeysOfABurst();
    // Esc while a large file is still read in the background stops that
    // read and does nothing else.
    if (event->key() == Qt::Key_Escape && m_engine && engineIO(*m_engine).isDelayedReadRunning()) {
        abortDelayedRead();
        event->accept();
        return;
    }
    m_caretShown = true;
    core->cursorShown = true;
    m_shiftHeld = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (m_viMode == EViMode::CommandLine && commandLineKey(event)) {
        event->accept();
        return;
    }
    // A cursor key the table binds is its command's alone; one it leaves
    // unbound still moves the cursor.
    bool bound = false;
    if (handleKeyCommand(event, bound) || (!bound && fallbackCursorKey(event))) {
        event->accept();
        return;
    }
    // Keys without a command arrive as characters, as Enter, Backspace,
    // Tab and Esc do.
    QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        text = QStringLiteral("\r");
        break;
    case Qt::Key_Backspace:
        text = QStringLiteral("\b");
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        text = QStringLiteral("\t");
        break;
    case Qt::Key_Escape:
        text = QString(QChar(27));
        break;
    case Qt::Key_Delete:
        text = QString(QChar(127));
        break;
    default:
        break;
    }
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier) && text[0].unicode() >= 32)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int count = 1;
    // A key may close the view's own document (":q" and Enter).
    const QPointer<CZnView> alive(this);
    for (int i = 0; i < text.size() && alive; ++i) {
        const int n = charUnitsAt(text.constData(), i, int(text.size()));
        if (n == 2) {
            commitText(text.mid(i, 2));
            ++i;
        } else {
            processChar(text[i].unicode(), count);
            if (alive)
                flashMatchingBracket(text[i].unicode());
        }
    }
    event->accept();
}

void CZnView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!lineMgr()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty()) {
        readingHistory().committed(event->commitString());
        m_preedit.clear();
        core->imeCompositionWidth = 0;
        if (ITypedTextSink *ticker = typedTextSink())
            ticker->pushText(event->commitString());
        commitText(event->commitString());
    }
    m_preedit = event->preeditString();
    readingHistory().preeditShown(m_preedit);
    // The text after the caret moves right by the width of the preedit
    // text while it is composed in insert mode without a selection.
    int width = 0;
    if (!m_preedit.isEmpty() && isEditable() && core->selectionKind == SelectionNone && m_viMode == EViMode::Insert) {
        width = columnAfterText(lineMgr()->params(), m_preedit.constData(), int(m_preedit.size()), 0) - 1;
    }
    core->imeCompositionWidth = width;
    viewport()->update();
    event->accept();
}

QVariant CZnView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return testAttribute(Qt::WA_InputMethodEnabled);
    case Qt::ImCursorRectangle: {
        // The composition stands at the caret; in the cell view mode half
        // a character further right, where the cells show the text.
        QRect r = cursorRect();
        if (csvModeOn())
            r.translate(m_charWidth / 2, 0);
        r.translate(viewport()->pos());
        return r;
    }
    case Qt::ImFont:
        return m_font;
    case Qt::ImSurroundingText: {
        if (!lineMgr() || !core->cursor)
            return QString();
        return lineMgr()->getLineString(core->cursor->line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    }
    case Qt::ImCursorPosition:
        return core->cursor ? core->cursor->offset : 0;
    case Qt::ImAnchorPosition: {
        // The other end of a stream selection on the caret's line (the
        // text an input method may convert again), else the caret.
        if (!core->cursor)
            return 0;
        if (core->selectionKind == SelectionStream) {
            const SLayoutPos s = core->getSelStart(), e = core->getSelEnd();
            if (s.line == e.line && s.line == core->cursor->line)
                return core->cursor->pos() == s ? e.offset : s.offset;
        }
        return core->cursor->offset;
    }
    case Qt::ImCurrentSelection: {
        QString s;
        if (core->selectionKind != SelectionNone)
            core->getSelectionText(s);
        return s;
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------------------
// Hint windows

QPoint CZnView::popupPosition(const SLayoutPos &pos, const QSize &size) const
{
    // Below the position's line, from the column after it; above the line
    // when that would leave the screen in its lower half.
    const int column = lineMgr() ? lineMgr()->offsetToColumn(pos.line, pos.offset) : 1;
    const QPoint below = viewport()->mapToGlobal(QPoint(columnToX(column + 1), lineToY(pos.line + 1)));
    QPoint at = below;
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        if (below.y() + size.height() > area.bottom() && below.y() > area.center().y())
            at.setY(viewport()->mapToGlobal(QPoint(0, lineToY(pos.line))).y() - size.height() - 10);
    }
    return at;
}

void CZnView::showArgListWindow(const SLayoutPos &pos, const QString &text)
{
    closeHintWindows();
    CArgListWnd *w = CArgListWnd::instance();
    if (w->owner && w->owner != this)
        w->hidePopup();
    const QSize size = w->setText(text, m_font);
    w->resize(size);
    w->move(popupPosition(pos, size));
    w->owner = this;
    // A click closes it and whatever word tip the view showed.
    w->onLeftClick = [view = QPointer<CZnView>(this)] {
        if (view)
            view->closeHintWindows();
    };
    w->show();
    w->update();
    m_argList = w;
    setFocus(Qt::OtherFocusReason);
}

void CZnView::closeHintWindows()
{
    if (m_argList && m_argList->owner == this)
        m_argList->hidePopup();
    m_argList = nullptr;
    if (m_wordTipShown) {
        m_wordTipShown = false;
        paintState.wordPrediction = false;
        viewport()->update();
    }
}

QString CZnView::memberWarningText(const QString &expression, bool endsInCall, bool typedArrow)
{
    const QString call = endsInCall ? QStringLiteral("()") : QString();
    if (typedArrow)
        return QStringLiteral("警告： '%1%2' はポインターではないので \"->\" ではなく \".\" を使用してください。")
            .arg(expression, call);
    return QStringLiteral("警告： '%1%2' はポインターなので \".\" ではなく \"->\" を使用してください。")
        .arg(expression, call);
}

void CZnView::showMemberWarning(const SLayoutPos &pos, const QString &expression, bool endsInCall, bool typedArrow)
{
    showArgListWindow(pos, memberWarningText(expression, endsInCall, typedArrow));
}

// ---------------------------------------------------------------------------
// Painting entry

void CZnView::startPageTurn()
{
    // The page that comes into view is what turns.
    m_pageTurnImage = renderImage();
    m_pageTurnAngle = 5;
    if (!m_pageTurnTimer) {
        m_pageTurnTimer = new QTimer(this);
        m_pageTurnTimer->setInterval(30);
        connect(m_pageTurnTimer, &QTimer::timeout, this, [this] {
            m_pageTurnAngle += 5;
            if (m_pageTurnAngle > 85) {
                m_pageTurnAngle = 0;
                m_pageTurnImage = QImage();
                m_pageTurnTimer->stop();
            }
            viewport()->update();
        });
    }
    m_pageTurnTimer->start();
    viewport()->update();
}

void CZnView::reportPaintedCaret()
{
    if (!hasFocus() || !lineMgr() || !core->cursor)
        return;
    int line = 0, column = 0;
    cursorLineColumn(line, column);
    if (line == m_paintedCaretLine && column == m_paintedCaretColumn)
        return;
    m_paintedCaretLine = line;
    m_paintedCaretColumn = column;
    Q_EMIT caretPainted(line, column);
}

void CZnView::paintEvent(QPaintEvent *event)
{
    m_keysUnshown.invalidate();
    reportPaintedCaret();
    if (m_pageTurnAngle > 0 && !m_pageTurnImage.isNull()) {
        QPainter p(viewport());
        blitPageTurn(p, m_pageTurnImage, m_pageTurnAngle);
        return;
    }
    if (softwareScrollSetting(globals())) {
        // Everything is composed in one image and copied at once. Every row
        // moves in the projection: a partial repaint becomes a whole one.
        const QImage image = renderImage();
        QPainter p(viewport());
        if (event->rect() != viewport()->rect())
            viewport()->update();
        blitPerspective(p, image);
        m_screenCaret = m_screenUnderline = QRect();
        return;
    }
    // The rows of the region are composed in the kept image and copied;
    // the caret is drawn over them. Of what the kept image already shows
    // as it stands (the caret moved along its row, or blinked) the paint
    // only copies it.
    const QRegion &dirty = event->region();
    // (The region's bounding rectangle may span the view while the region
    // is a few cells of many rows.)
    const bool whole = QRegion(viewport()->rect()).subtracted(dirty).isEmpty();
    // (The part a page turn takes into the kept image waits, see below.)
    if (whole || !m_turnPending.pending)
        takeKeptFromScreen();
    // Rows a search step changed and no update request has compared yet
    // (the view painted on its own) are compared now and painted next.
    compareRows(false);
    QPainter p(viewport());
    if (!whole || !paintWholeOnScreen(p)) {
        // A caret move moves the ruler's mark in the kept image without a
        // paint of the ruler.
        if (!whole)
            moveRulerMarkInKept();
        const QRegion stale = whole ? QRegion() : staleRegion(dirty);
        if (!whole && stale.isEmpty()) {
            // Nothing is drawn, only copied: the figures say so (the kept
            // image read back for it stays counted).
            const qint64 readBack = m_stats.keptReadBack;
            m_stats = SViewPaintStats();
            m_stats.keptReadBack = readBack;
        }
        if (!whole && stale.isEmpty() && m_turnPending.pending) {
            // A page turn's part comes from the page it turned to; the kept
            // image takes it once the window's update has gone out.
            const STurnPending &turn = m_turnPending;
            for (const QRect &r : dirty.subtracted(turn.change))
                p.drawImage(r.topLeft(), m_paintImage, r);
            for (const QRect &r : dirty.intersected(turn.change))
                p.drawImage(r.topLeft(), m_pagesAhead[turn.page].image, r);
            // (Its own owner: the view's read-back of a whole paint is not
            // replaced by it.)
            if (m_aheadTimer)
                whenWindowUpdated(window(), m_aheadTimer, [this] { takeTurnIntoKept(); });
        } else {
            takeTurnIntoKept();
            const QImage &image = !whole && stale.isEmpty() ? m_paintImage : renderRows(stale);
            if (whole) {
                p.drawImage(0, 0, image);
            } else {
                for (const QRect &r : dirty)
                    p.drawImage(r.topLeft(), image, r);
            }
        }
    }
    drawCaretOver(p);
    // Where the screen shows the caret now; what this paint did not reach of
    // its old cells and its new ones is painted next.
    if (const QRegion rest = overlayChange().subtracted(dirty); !rest.isEmpty())
        viewport()->update(rest);
    m_screenCaret = caretCellsRect();
    m_screenCaretLook = caretLookKey();
    m_screenUnderline = caretUnderlineRect();
    if (m_turnedRows > 0)
        m_stats.rowsAhead = std::exchange(m_turnedRows, 0);
    askPagesAhead();
}

namespace {

// The formats of a window's image whose opaque pixels have the kept
// image's bytes.
bool opaqueFormat(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
        || image.format() == QImage::Format_ARGB32;
}

// Whether nothing else can paint over the viewport: no child shown on it,
// no widget over it.
bool shownWhole(const QWidget &viewport)
{
    if (!QRegion(viewport.rect()).subtracted(viewport.visibleRegion()).isEmpty())
        return false;
    for (const QObject *child : viewport.children())
        if (child->isWidgetType() && static_cast<const QWidget *>(child)->isVisible())
            return false;
    return true;
}

}  // namespace

bool CZnView::paintWholeOnScreen(QPainter &p)
{
    QWidget *vp = viewport();
    QBackingStore *store = vp->backingStore();
    QPaintEngine *engine = p.paintEngine();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || !engine || engine->paintDevice() != device || device->devType() != QInternal::Image)
        return false;
    // Only the caret and its underline are drawn over the rows.
    if ((m_blockRangeA > 0 && m_blockRangeB > 0 && !m_presentation) || paintState.dropInProgress)
        return false;
    auto *screen = static_cast<QImage *>(device);
    const QSize size = vp->size();
    const QTransform &t = p.deviceTransform();
    const QPoint at(qRound(t.dx()), qRound(t.dy()));
    const QPoint inWindow = vp->mapTo(vp->window(), QPoint(0, 0));
    if (!opaqueFormat(*screen) || screen->devicePixelRatio() != 1.0 || !screen->isDetached()
        || t.type() > QTransform::TxTranslate || QPointF(at) != QPointF(t.dx(), t.dy()) || at != inWindow
        || !QRect(QPoint(0, 0), screen->size()).contains(QRect(at, size)))
        return false;
    if (!shownWhole(*vp))
        return false;
    const qsizetype bpl = screen->bytesPerLine();
    uchar *bits = screen->bits();
    {
        // The rows are opaque: painted as the kept image's format, their
        // bytes are those of the window's format too.
        uchar *origin = bits + qsizetype(at.y()) * bpl + qsizetype(at.x()) * 4;
        QImage rows(origin, size.width(), size.height(), bpl, QImage::Format_RGB32);
        m_keepingRows = true;
        // The rows a page painted ahead holds as they stand are copied; the
        // rest is painted.
        int copied = 0;
        const QRegion rest = copyRowsAhead(origin, bpl, size, copied);
        QPainter q(&rows);
        if (copied > 0 && !rest.isEmpty())
            q.setClipRegion(rest);
        paintViewIn(q, copied > 0 ? &rest : nullptr, true);
        m_stats.rowsAhead = copied;
        m_keepingRows = false;
        SKeptOnScreen &k = m_keptOnScreen;
        k.under.clear();
        for (const QRect &r : {caretCellsRect(), caretUnderlineRect()})
            if (const QRect cells = r & rows.rect(); !cells.isEmpty())
                k.under.emplace_back(cells, rows.copy(cells));
    }
    SKeptOnScreen &k = m_keptOnScreen;
    k.pending = true;
    k.device = device;
    k.bits = bits;
    k.bytesPerLine = bpl;
    k.at = at;
    k.inWindow = inWindow;
    k.size = size;
    k.window = vp->window();
    whenWindowUpdated(vp->window(), this, [this] { takeKeptFromScreen(); });
    ++m_stats.screenPaints;
    return true;
}

void CZnView::takeKeptFromScreen()
{
    takeTurnIntoKept();
    SKeptOnScreen &k = m_keptOnScreen;
    if (!k.pending)
        return;
    k.pending = false;
    QWidget *vp = viewport();
    QBackingStore *store = vp->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    const auto *screen = device && device->devType() == QInternal::Image ? static_cast<const QImage *>(device) : nullptr;
    // The pixels are where the paint left them, unless the window's image
    // or the view's place in it changed since, or a widget shown over the
    // view since may have painted there.
    if (!screen || device != k.device || screen->constBits() != k.bits || screen->bytesPerLine() != k.bytesPerLine
        || !opaqueFormat(*screen) || vp->window() != k.window || vp->size() != k.size
        || vp->mapTo(vp->window(), QPoint(0, 0)) != k.inWindow
        || !QRect(QPoint(0, 0), screen->size()).contains(QRect(k.at, k.size)) || !shownWhole(*vp)) {
        m_paintedRows.valid = false;
        vp->update();
        return;
    }
    if (m_paintImage.size() != k.size || m_paintImage.format() != QImage::Format_RGB32)
        m_paintImage = QImage(k.size, QImage::Format_RGB32);
    const size_t rowBytes = size_t(k.size.width()) * 4;
    for (int y = 0; y < k.size.height(); ++y)
        std::memcpy(m_paintImage.scanLine(y), screen->constScanLine(k.at.y() + y) + qsizetype(k.at.x()) * 4, rowBytes);
    for (const auto &[cells, pixels] : k.under)
        for (int y = 0; y < cells.height(); ++y)
            std::memcpy(m_paintImage.scanLine(cells.y() + y) + qsizetype(cells.x()) * 4, pixels.constScanLine(y),
                        size_t(cells.width()) * 4);
    k.under.clear();
    ++m_stats.keptReadBack;
}

QImage CZnView::screenImage()
{
    takeKeptFromScreen();
    QImage image = m_paintImage.copy();
    QPainter p(&image);
    drawCaretOver(p);
    return image;
}

const QImage &CZnView::renderRows(const QRegion &dirty)
{
    // What the rows outside dirty keep is what the screen shows.
    takeKeptFromScreen();
    const QSize s = viewport()->size().expandedTo(QSize(1, 1));
    QRegion rows = dirty;
    if (m_paintImage.size() != s) {
        m_paintImage = QImage(s, QImage::Format_RGB32);
        rows = QRegion();
    }
    QPainter p(&m_paintImage);
    if (!rows.isEmpty())
        p.setClipRegion(rows);
    m_keepingRows = true;
    paintView(p, rows, true);
    m_keepingRows = false;
    return m_paintImage;
}

QImage CZnView::renderImage()
{
    const QSize s = viewport()->size().expandedTo(QSize(1, 1));
    QImage image(s, QImage::Format_RGB32);
    QPainter p(&image);
    paintView(p);
    return image;
}

void CZnView::abortDelayedRead()
{
    if (!m_engine)
        return;
    engineIO(*m_engine).abortDelayedRead();
    showStatus(QStringLiteral("遅延リードを中断しました。"));
    Q_EMIT delayedReadAborted();
}

double CZnView::drawBenchmark(int count)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSize s = viewport()->size().expandedTo(QSize(1, 1));
    QImage image(s, QImage::Format_RGB32);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= count; ++i) {
        QPainter p(&image);
        paintView(p);
        p.end();
        if (i % 10 == 0)
            showStatus(QString::number(i));
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    showStatus(QStringLiteral("所要時間 = %1 秒").arg(seconds, 0, 'f', 2));
    QApplication::restoreOverrideCursor();
    return seconds;
}

bool CZnView::argListShown() const
{
    return m_argList && m_argList->owner == this;
}

QString CZnView::argListText() const
{
    return m_argList ? m_argList->shownLines().join(QLatin1Char('\n')) : QString();
}
