// The text window: sizing, scrolling, keeping the caret in view, the mode
// and the way keys, characters and input-method text reach the text.

#include "view/ui/znview.h"
#include "view/ui/znview_p.h"
#include "view/viewcsv.h"

#include "engine/editengine.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/keymap.h"
#include "settings/typesettings.h"
#include "settings/ui/keybinding_event.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kFallbackFontFamily = "Noto Sans Mono CJK JP";

// Command ids of the page commands of the view.
constexpr int kCmdPageDown = 32782;
constexpr int kCmdPageUp = 32781;
constexpr int kCmdPageDownExtend = 33034;
constexpr int kCmdPageUpExtend = 33035;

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

} // namespace

// The connection to the engine's change signal lives beside the window.
struct SZnViewEngineLink {
    boost::signals2::scoped_connection connection;
};

CZnView::CZnView(QWidget *parent) : QAbstractScrollArea(parent)
{
    core = std::make_unique<CViewCore>(true, this, nullptr);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncingBars && v != core->topLine())
            setTopLine(v);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncingBars && v != core->leftColumn())
            setLeftColumn(v);
    });
}

CZnView::~CZnView()
{
    m_engineLink.reset();
    core.reset();
}

void CZnView::setEngine(CEditEngine *engine)
{
    m_engineLink.reset();
    ++m_textGeneration;
    m_engine = engine;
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
    m_engineLink->connection = engine->textChangedSignal.connect([this](const STextPos &pos, int, int) {
        ++m_textGeneration;
        if (m_engine && m_engine->typeSettings)
            updateColorStatesFrom(*m_engine, std::max(1, pos.line));
        viewport()->update();
    });
    if (engine->typeSettings)
        resetColorStates(*engine);
    applyTypeSettings();
    core->createScrollBars();
    core->setCursorPos(STextPos(1, 0));
    syncScrollBars();
}

CEditEngine *CZnView::getEditEngine() const { return m_engine; }

void CZnView::onForeignEdit(int phase, int firstLogical, int newLines, int oldLines)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !core->cursor || !m_engine)
        return;
    if (phase == 0) {
        // Positions as logical ones while the table still matches them.
        m_foreignCursor = core->getCursorPos();
        m->layoutToLogicalPos(m_foreignCursor);
        m_foreignTop = STextPos(core->topLine() + 1, 0);
        m->layoutToLogicalPos(m_foreignTop);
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
        const STextPos end = m_engine->endPosition();
        if (p.line >= end.line) {
            p.line = end.line;
            p.offset = std::min(p.offset, end.offset);
        }
        p.line = std::max(1, p.line);
        int len = 0;
        const QChar *t = m_engine->getLineText(p.line, len);
        while (t && len > 0 && (t[len - 1] == QLatin1Char('\n') || t[len - 1] == QLatin1Char('\r')))
            --len;
        p.offset = std::clamp(p.offset, 0, std::max(0, len));
        m->logicalToLayoutPos(p);
        return p;
    };
    if (newLines != oldLines && core->selectionKind != SelectionNone)
        core->cancelSelection();
    const STextPos top = follow(m_foreignTop);
    core->setCursorPos(follow(m_foreignCursor));
    core->updateScrollBars();
    core->scrollTo(std::max(0, top.line - 1), core->leftColumn());
    syncScrollBars();
    viewport()->update();
}

void CZnView::syncLinkedScroll()
{
    CZnView *other = linkedView.data();
    if (!other || m_syncingLinked || !other->lineMgr() || !lineMgr())
        return;
    m_syncingLinked = true;
    other->m_syncingLinked = true;
    other->core->scrollTo(core->topLine(), core->leftColumn());
    other->syncScrollBars();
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
    other->syncScrollBars();
    other->viewport()->update();
    other->m_syncingLinked = false;
    m_syncingLinked = false;
}

CTypeSettings *CZnView::getTypeSettings() const { return m_engine ? m_engine->typeSettings : nullptr; }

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

const CGlobalSettings *CZnView::globals() const { return paintSettings().global; }

void CZnView::applyTypeSettings()
{
    CTypeSettings *ts = getTypeSettings();
    if (ts && ts->fontHeight <= 0)
        ts->setDpi(std::max(72, logicalDpiY()));
    QFont f = ts ? ts->font : QFont();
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
    if (const CGlobalSettings *g = globals()) {
        o.ruler = g->bools[GB::ruler] != 0;
        o.scrollBeyondEOF = g->bools[GB::scrollBeyondEOF] != 0;
        o.cursorScroll = g->enums[GE::cursorScroll];
    }
    if (CViewLineMgr *m = lineMgr()) {
        m->refreshParams();
        const QSize s = viewport()->size();
        core->onSize(std::max(1, s.width()), std::max(1, s.height()), true);
        core->applyLayoutSetting();
        core->updateScrollBars();
    }
    setAttribute(Qt::WA_InputMethodEnabled, m_viMode != ViewMode::Command || m_awaitingChar);
    viewport()->update();
}

int CZnView::marginColumnX(int column, int width) const
{
    const int w = width > 0 ? width : m_charWidth;
    return w * (column + (core->options().showLineNumbers ? 7 : 2));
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

void CZnView::syncScrollBars()
{
    m_syncingBars = true;
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, core->maxTopLine()));
    v->setPageStep(std::max(1, core->vScroll.page));
    v->setValue(core->topLine());
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, core->hScroll.count - core->hScroll.page));
    h->setPageStep(std::max(1, core->hScroll.page));
    h->setValue(core->leftColumn());
    m_syncingBars = false;
}

void CZnView::scrollBarsChanged() { syncScrollBars(); }

void CZnView::scrollContentsBy(int, int) { viewport()->update(); }

void CZnView::ensureCursorVisible(bool minimal)
{
    if (!lineMgr() || !core->cursor)
        return;
    // Vertically: a cursor just outside the page scrolls by one line, one
    // further away is put 8 lines from the top (unless minimal).
    const int L = core->cursor->line;
    const int P = core->topLine();
    const int H = std::max(1, core->visibleLines);
    int top = P;
    if (L <= P)
        top = (minimal || L == P) ? L - 1 : L - 8;
    else if (L > P + H)
        top = (minimal || L == P + H + 1) ? L - H : L - 8;
    // Horizontally: 8 columns of context on the side the cursor left.
    const int C = core->cursor->column + core->imeCompositionWidth;
    const int Q = core->leftColumn();
    const int W = core->visibleColumns;
    const int G = std::max(1, core->hScroll.page > 0 ? core->hScroll.page : W);
    int left = Q;
    bool changed = false;
    if (C <= Q) {
        left = C - 9;
        changed = true;
    } else if (W > 0 && C > W + Q + 1) {
        left = C - G + 8;
    }
    top = std::clamp(top, 0, std::max(0, core->maxTopLine()));
    left = std::clamp(left, 0, std::max(0, std::max(core->hScroll.count - core->hScroll.page, C)));
    if (changed || top != P || left != Q) {
        core->scrollTo(top, left);
        if (core->leftColumn() != left) { // beyond the scroll range: the cursor still has to show
            core->hScroll.pos = left;
            invalidateAll();
        }
    }
    syncScrollBars();
    viewport()->update();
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

void CZnView::setLeftColumn(int column)
{
    if (!lineMgr())
        return;
    core->setLeftColumn(column);
    viewport()->update();
    syncLinkedScroll();
}

void CZnView::redraw() { viewport()->update(); }

void CZnView::invalidateRect(int x, int y, int w, int h) { viewport()->update(x, y, w, h); }
void CZnView::invalidateAll() { viewport()->update(); }

void CZnView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize s = viewport()->size();
    if (s.width() > 0 && s.height() > 0 && lineMgr()) {
        core->onSize(s.width(), s.height());
        core->updateScrollBars();
        syncScrollBars();
    }
}

void CZnView::wheelEvent(QWheelEvent *event)
{
    if (!lineMgr())
        return;
    const int dy = event->angleDelta().y();
    if (dy != 0) {
        core->scrollLines(dy);
        syncScrollBars();
        viewport()->update();
        syncLinkedScroll();
    }
    event->accept();
}

void CZnView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (!lineMgr() || event->button() != Qt::LeftButton)
        return;
    STextPos pos;
    bool left = false, edge = false, beyond = false;
    const QPoint p = event->position().toPoint();
    if (core->hitTest(p.x(), p.y(), pos, left, edge, beyond)) {
        core->cancelSelection();
        core->setCursorPos(pos);
        ensureCursorVisible(true);
        Q_EMIT cursorMoved();
    }
}

// ---------------------------------------------------------------------------
// Focus, mode and caret

bool CZnView::focusNextPrevChild(bool) { return false; }

void CZnView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    core->hasFocus = true;
    m_caretShown = true;
    core->cursorShown = true;
    if (lineMgr() && core->cursor && core->getEndPos() < core->getCursorPos())
        core->setCursorPos(core->getEndPos());
    updateInputMethodState();
    viewport()->update();
    checkFileChangedOnDisk();
}

bool CZnView::checkFileChangedOnDisk()
{
    IViewDocument *doc = m_document;
    if (!doc || !lineMgr() || doc->reloadCheckRunning || doc->delayedReadRunning())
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
        const CGlobalSettings *g = globals();
        const bool ask = doc->isModified() || (g && g->bools[GB::confirmReload]);
        bool yes = true;
        if (ask) {
            const QString question = QStringLiteral("ファイルが他のアプリで更新されています。読み込みますか？");
            if (m_ask) {
                yes = m_ask(question);
            } else {
                yes = QMessageBox::question(this, QCoreApplication::applicationName(), question,
                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
            }
        }
        if (!yes) {
            doc->storeFileTime(now); // not asked again until the file changes again
        } else if (doc->reloadFile()) {
            reloaded = true;
            ++m_textGeneration;
            core->cancelSelection();
            STextPos c = core->getCursorPos();
            lineMgr()->layoutToLogicalPos(c);
            if (m_engine && m_engine->typeSettings)
                resetColorStates(*m_engine);
            core->applyLayoutSetting();
            if (m_engine)
                c = m_engine->clampPosition(c);
            lineMgr()->logicalToLayoutPos(c);
            core->setCursorPos(c);
            if (core->getEndPos() < core->getCursorPos())
                core->setCursorPos(core->getEndPos());
            core->updateScrollBars();
            syncScrollBars();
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
    core->hasFocus = false;
    core->imeCompositionWidth = 0;
    viewport()->update();
}

bool CZnView::isActiveView() const { return m_forceActive || hasFocus(); }

void CZnView::onBlinkTimer(bool shown)
{
    if (shown != m_caretShown) {
        m_caretShown = shown;
        core->cursorShown = shown;
        viewport()->update(cursorRect().adjusted(-2, -2, 2 * m_charWidth + 2, 2));
    }
}

void CZnView::setPresentationMode(bool on)
{
    m_presentation = on;
    viewport()->update();
}

void CZnView::setViMode(int mode, bool awaitingCharArgument)
{
    m_viMode = mode;
    m_awaitingChar = awaitingCharArgument;
    updateInputMethodState();
    viewport()->update();
}

void CZnView::updateInputMethodState()
{
    // The input method closes in vi command mode unless a command waits
    // for its character; every other mode opens it again.
    const bool enable = !(m_viMode == ViewMode::Command && !m_awaitingChar);
    if (testAttribute(Qt::WA_InputMethodEnabled) != enable) {
        setAttribute(Qt::WA_InputMethodEnabled, enable);
        if (!enable && !m_preedit.isEmpty()) {
            m_preedit.clear();
            core->imeCompositionWidth = 0;
        }
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

int CZnView::caretShape() const
{
    const CGlobalSettings *g = globals();
    if (!g)
        return CaretIbeam;
    if (core->selectionKind == SelectionBox)
        return g->enums[GE::cusorRep];
    switch (m_viMode) {
    case ViewMode::Insert: return g->enums[GE::cusorInd];
    case ViewMode::Overwrite: return g->enums[GE::cusorRep];
    default: return g->enums[GE::cusorCmd];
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

bool CZnView::isEditable() const { return !m_readOnly && m_engine && m_engine->isEditable(); }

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
    const CGlobalSettings *g = globals();
    const int tabWidth = std::max(1, m->params().tabWidth);
    const QString step = (g && g->bools[GB::indentToSpace]) ? QString(tabWidth, QLatin1Char(' ')) : QStringLiteral("\t");
    bool changed = false;
    core->cancelSelection();
    m->beginUndoGroup();
    for (int line = lf; line <= ll && line <= m_engine->lineCount(); ++line) {
        int length = 0;
        const QChar *text = m_engine->getLineText(line, length);
        if (!text)
            continue;
        int content = length;
        while (content > 0 && (text[content - 1] == QLatin1Char('\n') || text[content - 1] == QLatin1Char('\r')))
            --content;
        STextPos at(line, 0);
        m->logicalToLayoutPos(at);
        if (!unindent) {
            if (content == 0)
                continue; // empty lines stay empty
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
            STextPos to(line, n);
            m->logicalToLayoutPos(to);
            if (m->deleteText(at, to))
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

bool CZnView::processChar(char16_t ch, int count)
{
    if (!lineMgr())
        return false;
    // Tab over a stream selection of several lines shifts those lines.
    if (ch == 9 && core->selectionKind == SelectionStream && m_viMode != ViewMode::CommandLine
        && !(m_viMode == ViewMode::Command && m_awaitingChar)) {
        const STextPos s = core->getSelStart(), e = core->getSelEnd();
        if (s.line != e.line) {
            const int last = e.offset == 0 ? e.line - 1 : e.line;
            if (last >= s.line) {
                shiftLineBlock(s.line, last, m_shiftHeld, true);
                return true;
            }
        }
    }
    if (ch == 27)
        core->imeCompositionWidth = 0;
    for (IViewInputSink *sink : m_sinks)
        if (sink->viewChar(ch, count)) {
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
            done = core->insertAtCursor(m_engine->newlineString());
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

bool CZnView::commitText(const QString &text)
{
    if (text.isEmpty() || !lineMgr())
        return false;
    core->imeCompositionWidth = 0;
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
    if (m_commandHandler && m_commandHandler(commandId))
        return true;
    if (!lineMgr())
        return false;
    switch (commandId) {
    case kCmdPageDown:
    case kCmdPageDownExtend:
        core->pageDown(true, commandId == kCmdPageDownExtend);
        break;
    case kCmdPageUp:
    case kCmdPageUpExtend:
        core->pageUp(true, commandId == kCmdPageUpExtend);
        break;
    default:
        if (!core->cursorKeyCommand(commandId))
            return false;
        break;
    }
    syncScrollBars();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    Q_EMIT cursorMoved();
    return true;
}

bool CZnView::handleKeyCommand(QKeyEvent *event)
{
    const CKeyMapSet &maps = m_keyMaps ? *m_keyMaps : defaultKeyMaps();
    const int index = keyMapIndexForViMode(m_viMode, m_ruledLineMode);
    if (index < 0 || index >= KeyMapCount)
        return false;
    const quint16 cmd = commandForKeyEvent(maps.map(index), *event);
    return cmd != 0 && runCommand(cmd);
}

bool CZnView::fallbackCursorKey(QKeyEvent *event)
{
    int vk = 0;
    switch (event->key()) {
    case Qt::Key_Left: vk = ViewKey::Left; break;
    case Qt::Key_Right: vk = ViewKey::Right; break;
    case Qt::Key_Up: vk = ViewKey::Up; break;
    case Qt::Key_Down: vk = ViewKey::Down; break;
    case Qt::Key_Home: vk = ViewKey::Home; break;
    case Qt::Key_End: vk = ViewKey::End; break;
    case Qt::Key_PageDown:
        return runCommand(event->modifiers() & Qt::ShiftModifier ? kCmdPageDownExtend : kCmdPageDown);
    case Qt::Key_PageUp:
        return runCommand(event->modifiers() & Qt::ShiftModifier ? kCmdPageUpExtend : kCmdPageUp);
    default: return false;
    }
    int bits = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        bits |= ViewKeyBits::Shift;
    if (event->modifiers() & Qt::ControlModifier)
        bits |= ViewKeyBits::Ctrl;
    core->doCursorKey(vk, bits);
    syncScrollBars();
    viewport()->update();
    Q_EMIT cursorMoved();
    return true;
}

void CZnView::keyPressEvent(QKeyEvent *event)
{
    if (!lineMgr()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    m_caretShown = true;
    core->cursorShown = true;
    m_shiftHeld = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (handleKeyCommand(event) || fallbackCursorKey(event)) {
        event->accept();
        return;
    }
    // Keys without a command arrive as characters, as Enter, Backspace,
    // Tab and Esc do.
    QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: text = QStringLiteral("\r"); break;
    case Qt::Key_Backspace: text = QStringLiteral("\b"); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: text = QStringLiteral("\t"); break;
    case Qt::Key_Escape: text = QString(QChar(27)); break;
    case Qt::Key_Delete: text = QString(QChar(127)); break;
    default: break;
    }
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier) && text[0].unicode() >= 32)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int count = 1;
    for (int i = 0; i < text.size(); ++i) {
        const int n = charUnitsAt(text.constData(), i, int(text.size()));
        if (n == 2) {
            commitText(text.mid(i, 2));
            ++i;
        } else {
            processChar(text[i].unicode(), count);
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
        m_preedit.clear();
        core->imeCompositionWidth = 0;
        commitText(event->commitString());
    }
    m_preedit = event->preeditString();
    // The text after the caret moves right by the width of the preedit
    // text while it is composed in insert mode without a selection.
    int width = 0;
    if (!m_preedit.isEmpty() && isEditable() && core->selectionKind == SelectionNone
        && m_viMode == ViewMode::Insert) {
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
        QRect r = cursorRect();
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
    case Qt::ImAnchorPosition:
        return core->cursor ? core->cursor->offset : 0;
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
// Painting entry

void CZnView::paintEvent(QPaintEvent *event)
{
    // Everything is composed in one image and copied at once.
    const QImage image = renderImage();
    QPainter p(viewport());
    const CGlobalSettings *g = globals();
    if (g && g->bools[GB::SWScrollMode]) {
        // Every row moves in the projection: a partial repaint becomes a whole one.
        if (event->rect() != viewport()->rect())
            viewport()->update();
        blitPerspective(p, image);
    } else {
        p.drawImage(0, 0, image);
    }
}

QImage CZnView::renderImage()
{
    const QSize s = viewport()->size().expandedTo(QSize(1, 1));
    QImage image(s, QImage::Format_RGB32);
    QPainter p(&image);
    paintView(p);
    return image;
}
