/*
 * Shows a binary document as addresses, digits and decoded text, and turns keys, mouse, scroll
 * bars, menus and the clipboard into calls on CBinViewCore. The core holds the caret, selection
 * and scroll position and calls back into redraw, which updates the viewport, the outline and the
 * caret status. IBinViewEnv supplies the editing mode and search settings and takes the keys meant
 * for the vi command line. The order of construction matters: the core is handed the environment's
 * pointer, and the command handlers capture both.
 */
#include "views/ui/binview.h"

#include "edit/exregistry.h"
#include "engine/codec.h"
#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/menu.h"
#include "view/ui/scrollbarlink.h"
#include "views/binhex.h"
#include "views/binsettings.h"
#include "views/ui/bindialogs.h"
#include "view/ui/colorref.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstring>

// Set this before a view is built, as the constructor is where it is read. A view made without it,
// or given null by it, falls back to a plain IBinViewEnv.
std::function<std::unique_ptr<IBinViewEnv>(CBinView *)> CBinView::makeEnv;

namespace {

constexpr const char *kFontFamily = "Noto Sans Mono CJK JP";


ClipFormat binDataFormat()
{
    static const ClipFormat f = registerClipboardFormat(QStringLiteral("CF_BIN_DATA"));
    return f;
}

// Maps the text column's encoding to the number decodeText takes. The numbers agree with the
// suffix table in binFrameCaption, where 2 is EUC and 6 is UTF-8; a value not listed falls to 1,
// the SJIS entry there.
int codeOfTextCode(int textCode)
{
    switch (textCode) {
    case BinTextEuc:
        return 2;
    case BinTextUtf16Le:
        return 4;
    case BinTextUtf16Be:
        return 5;
    case BinTextUtf8:
        return 6;
    default:
        return 1;
    }
}

}  // namespace

CBinView::CBinView(CBinDoc *doc, QWidget *parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    if (makeEnv)
        m_env = makeEnv(this);
    if (!m_env)
        m_env = std::make_unique<IBinViewEnv>();
    m_viLink = makeViewViLink(this);
    CExCommandRegistry::instance().installOnce("binary view", registerBinaryViewExCommands);
    m_core = std::make_unique<CBinViewCore>(doc, m_env.get());
    m_core->takeDocumentCode();
    m_core->redrawProc = [this] { redraw(); };
    m_core->scrollRangeProc = [this] { syncScrollBar(); };
    // The vertical bar is the core's scroll position's; the user's clicks and
    // drags on it arrive as scroll codes.
    m_vBarLink = std::make_unique<CScrollBarLink>(verticalScrollBar(), [this](int code, int thumb) {
        if (m_core->onScroll(code, thumb))
            redraw();
    });
    m_vBarLink->forwardWheelTo(viewport());
    // The core gets a raw pointer to the link, which the destructor takes back before the link
    // goes.
    m_core->setScrollBar(m_vBarLink.get());
    m_font = QFont(QString::fromLatin1(kFontFamily));
    m_font.setPixelSize(18);
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setRange(0, 0);
    connect(doc, &CBinDoc::contentChanged, this, [this] { m_core->contentChanged(); });
    // Ten ticks of 100 ms make one blink: ticks 0 to 4 show the caret and 5 to 9 hide it, half a
    // second each. The short period also serves scrolling during a drag. Setting the interval does
    // not start the timer; focusInEvent does.
    m_caretTimer.setInterval(100);
    connect(&m_caretTimer, &QTimer::timeout, this, [this] {
        m_blinkTicks = (m_blinkTicks + 1) % 10;
        onCaretTimer(m_blinkTicks < 5);
    });
    // The handlers capture the addresses of the core and the environment, so neither may be
    // replaced after this call.
    buildCommands();
    if (doc)
        doc->attachView(this);
}

CBinView::~CBinView()
{
    m_core->setScrollBar(nullptr);
    if (m_doc)
        m_doc->detachView(this);
}

QString CBinView::viewTitle() const
{
    return m_doc ? m_doc->plainTitle() : QString();
}

// A count of 1 or less leaves the core's count alone, so a value already set there still applies.
// The key is reported as handled in every case.
bool CBinView::viewKey(char16_t ch, int count)
{
    if (count > 1)
        m_core->count = count;
    m_core->onChar(ch);
    return true;
}

bool CBinView::viewSearch(const QString &text, bool forward)
{
    if (m_env->visualChar() != u'V')
        m_core->setVisualMode(false);
    if (!m_core->findHexString(text, forward, m_env->wrapScan()))
        return false;
    // Stored after a hit, so a failed search leaves the previous direction and pattern in place.
    m_env->setViSearchForward(forward);
    m_env->setSearchPattern(text);
    return true;
}

void CBinView::redraw()
{
    viewport()->update();
    if (overviewRedraw)
        overviewRedraw();
    syncScrollBar();
    const CBinViewCore &c = *m_core;
    // Panes that are neither focused nor active stay silent, so they do not overwrite the status
    // of the one in use. The caret may stand just past the last byte, where there is nothing to
    // read and 0 is reported.
    if (caretPane && (hasFocus() || m_env->isActiveView())) {
        const quint32 off = c.caret.caret;
        caretPane(off, off < c.size() ? c.buffer().byteAt(off) : 0);
    }
}

void CBinView::syncScrollBar()
{
    // Changing the range can move the bar's value, which makes Qt call scrollContentsBy; m_syncing
    // stops that and any nested call here.
    if (m_syncing)
        return;
    m_syncing = true;
    const int textWidth = (m_core->displayMode ? CBinViewCore::kBitTextX : CBinViewCore::kTextX) + 16 * 18 + 9;
    // The range is the part of the row that does not fit: a row 800 pixels wide in a 600 pixel
    // viewport scrolls from 0 to 200, and a viewport wider than the row gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, textWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    m_syncing = false;
}

void CBinView::scrollContentsBy(int, int)
{
    // The horizontal bar scrolls by pixels; the vertical one goes through
    // the core's scroll position.
    if (m_syncing)
        return;
    viewport()->update();
    if (overviewRedraw)
        overviewRedraw();
}

void CBinView::takeStateFrom(const CBinView *other)
{
    if (!other)
        return;
    m_core->textCode = other->m_core->textCode;
    m_core->displayMode = other->m_core->displayMode;
}

void CBinView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    m_core->setClientSize(viewport()->width(), viewport()->height());
    syncScrollBar();
}

// ---------------------------------------------------------------- painting

void CBinView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int w = viewport()->width(), h = viewport()->height();
    const SBinViewColors colors = binViewColors();
    // Filled before the shift so that it covers the viewport at any scroll position; with
    // WA_OpaquePaintEvent Qt clears nothing itself.
    p.fillRect(0, 0, w, h, colorFromRef(colors.background));
    // From here on x is counted from the left edge of the unscrolled row. The caret is painted
    // before the text, so the digit stays readable on top of it.
    p.translate(-horizontalScrollBar()->value(), 0);
    p.fillRect(0, 0, CBinViewCore::kAddressWidth, h, colorFromRef(colors.addressBackground));
    drawCaret(p);
    paintRows(p);
}

void CBinView::drawCaret(QPainter &p)
{
    CBinViewCore &c = *m_core;
    int x = 0, y = 0;
    if (!c.caretShown || !c.caretCell(x, y))
        return;
    const QColor red(255, 0, 0);
    // The shape tells the mode: a thin bar for Insert, a full cell for Overwrite, the lower half
    // of the cell for Command. In command line mode no caret is drawn here.
    switch (m_env->viMode()) {
    case EViMode::Insert:
        p.fillRect(x, y, 2, 18, red);
        break;
    case EViMode::Overwrite:
        p.fillRect(x, y, 9, 18, red);
        break;
    case EViMode::Command:
        p.fillRect(x, y + 9, 9, 9, red);
        break;
    case EViMode::CommandLine:
        break;
    }
}

void CBinView::paintRows(QPainter &p)
{
    CBinViewCore &c = *m_core;
    const CBinBuffer &buf = c.buffer();
    const int h = viewport()->height();
    const quint32 bpr = quint32(c.bytesPerRow());
    const int cpb = c.columnsPerByte();
    const int cellW = CBinViewCore::kCellWidth;
    p.setFont(m_font);
    // A row's text stands in the middle of its row: its baseline is placed
    // so that the digits (the font's cap height) keep as much room above
    // as below, whatever ascent the font declares (a Japanese font's is
    // larger than its glyphs and would push the text into the row below).
    // The bands behind the digits cover the row exactly, from its top
    // pixel to its bottom one.
    const int baseline = (CBinViewCore::kRowHeight + QFontMetrics(m_font).capHeight() + 1) / 2;
    auto text = [&](int x, int y, const QString &s) { p.drawText(x, y + baseline, s); };
    const qint64 first = c.topRow() * bpr;
    const qint64 size = buf.size();
    // One row beyond the page is included for a row cut off at the bottom, and the end stops at
    // the size. From byte 160, with 16 bytes a row and a page of 20, it is 160 + 21 * 16 = 496 at
    // most.
    const qint64 visibleEnd = std::min<qint64>(first + qint64(c.page() + 1) * bpr, size);
    // Matches are collected anew at each paint for the visible bytes alone, so a large document is
    // not searched whole. A top row past the end clears the old ranges.
    if (first < size)
        c.matches.collect(buf, parseHexBytes(m_env->lastSearchText()), quint32(first), quint32(visibleEnd));
    else
        c.matches.ranges.clear();
    p.setPen(palette().color(QPalette::WindowText));
    text(9, 0, QString::fromUtf16(c.displayMode ? kBinBitHeader : kBinHexHeader));
    quint32 selFirst = 0, selLast = 0;
    const bool sel = c.caret.hasSelection();
    if (sel)
        c.caret.getSelection(selFirst, selLast);
    const SBinViewColors colors = binViewColors();
    const QColor adrText = colorFromRef(colors.addressText);
    const QColor dataText = colorFromRef(colors.text);
    const QColor matchedBack = colorFromRef(colors.matchedBackground);
    const QColor selectedBack = colorFromRef(colors.selectedBackground);
    const QColor selectedText = colorFromRef(colors.selectedText);
    // Fills behind the hex digits of [from, to) within the row at r.
    auto band = [&](qint64 r, qint64 rowEnd, qint64 from, qint64 to, int y, const QColor &color) {
        // Clips the range to the row. With nothing in common it returns false, which tells the
        // caller that no fill covered the caret.
        const qint64 s = std::max(from, r), e = std::min(to, rowEnd);
        if (s >= e)
            return false;
        // The column after the last byte's digits stays unfilled. With 3 columns a byte and 9
        // pixel cells, bytes 2 to 4 of a row start at 99 + 54 = 153 and are 81 - 9 = 72 wide.
        p.fillRect(int(99 + cpb * cellW * (s - r)), y, int(cpb * cellW * (e - s) - cellW), CBinViewCore::kRowHeight,
                   color);
        return true;
    };
    qint64 r = first;
    for (int y = CBinViewCore::kRowHeight; y < h; y += CBinViewCore::kRowHeight, r += bpr) {
        p.setPen(adrText);
        // The address comes before the end test, so the position after the last row gets an
        // address without data: 20 bytes at 16 a row show 00000000, 00000010 and a bare 00000020.
        text(9, y, QStringLiteral("%1").arg(quint32(r), 8, 16, QLatin1Char('0')));
        if (r >= size)
            break;
        const qint64 rowEnd = std::min<qint64>(r + bpr, size);
        int caretX = 0, caretY = 0;
        // A band fills the whole height of the row and would hide the caret painted earlier, so
        // the caret is drawn again after each fill in its row.
        const bool caretInRow = c.caretCell(caretX, caretY) && caretY == y;
        if (m_env->showMatches())
            for (const SBinMatchList::SRange &m : c.matches.ranges)
                if (band(r, rowEnd, m.start, m.end, y, matchedBack) && caretInRow)
                    drawCaret(p);
        const QString row = c.displayMode ? formatBitRow(buf, quint32(r), c.textCode)
                                          : formatRow(buf, quint32(r), int(bpr), c.textCode);
        bool selected = false;
        // Filled after the matches, so the selection's colour wins where they overlap. The
        // selection is half-open: the byte at selLast is not part of it.
        if (sel && band(r, rowEnd, selFirst, selLast, y, selectedBack)) {
            selected = true;
            if (caretInRow)
                drawCaret(p);
        }
        p.setPen(dataText);
        text(99, y, row);
        if (selected) {
            // The selected part is drawn a second time in its own colour. The same byte offset
            // gives both the character index and the pixel position, which holds as long as a row
            // has cpb characters a byte and the font advances one cell for each.
            const qint64 s = std::max<qint64>(selFirst, r), e = std::min<qint64>(selLast, rowEnd);
            p.setPen(selectedText);
            text(int(99 + cpb * cellW * (s - r)), y, row.mid(qsizetype(cpb * (s - r)), qsizetype(cpb * (e - s))));
        }
    }
}

void CBinView::onCaretTimer(bool show)
{
    CBinViewCore &c = *m_core;
    // A mouse held still outside the view sends no move events, so the timer asks for the pointer
    // itself. Above the first data row each tick is passed on as a move; below the view that
    // happens when autoScroll returns true.
    if (c.dragging) {
        const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
        if (pt.y() < CBinViewCore::kRowHeight)
            c.mouseMove(pt.x(), pt.y());
        else if (pt.y() >= viewport()->height() && c.autoScroll(pt.x(), pt.y()))
            c.mouseMove(pt.x(), pt.y());
    }
    if (show != c.caretShown) {
        c.caretShown = show;
        viewport()->update();
    }
}

// ---------------------------------------------------------------- input

bool CBinView::event(QEvent *e)
{
    // Tab and Backtab are characters here, not focus moves.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CBinView::keyPressEvent(QKeyEvent *e)
{
    CBinViewCore &c = *m_core;
    const EViMode mode = m_env->viMode();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (ctrl && mode != EViMode::CommandLine && e->key() == Qt::Key_L) {
        openCommandList();
        return;
    }
    if (ctrl && mode != EViMode::CommandLine && e->key() == Qt::Key_G) {
        openJumpDialog();
        return;
    }
    // Keys the key table did not turn into commands (or no main frame).
    // With Shift a move is its selecting form.
    const auto moveOrSelect = [shift](int selecting, int plain) { return shift ? selecting : plain; };
    int id = 0;
    switch (e->key()) {
    case Qt::Key_Right:
        id = moveOrSelect(ID_SELECT_RIGHT, ID_CURSOR_RIGHT);
        break;
    case Qt::Key_Left:
        id = moveOrSelect(ID_SELECT_LEFT, ID_CURSOR_LEFT);
        break;
    case Qt::Key_Up:
        id = moveOrSelect(ID_SELECT_UP, ID_CURSOR_UP);
        break;
    case Qt::Key_Down:
        id = moveOrSelect(ID_SELECT_DOWN, ID_CURSOR_DOWN);
        break;
    case Qt::Key_Home:
        id = ctrl ? moveOrSelect(ID_SELECT_DOCUMENT_START, ID_DOCUMENT_START)
                  : moveOrSelect(ID_SELECT_LINE_START, ID_LINE_START);
        break;
    case Qt::Key_End:
        id = ctrl ? moveOrSelect(ID_SELECT_DOCUMENT_END, ID_DOCUMENT_END)
                  : moveOrSelect(ID_SELECT_LINE_END, ID_LINE_END);
        break;
    case Qt::Key_PageUp:
        id = ID_PAGE_UP;
        break;
    case Qt::Key_PageDown:
        id = ID_PAGE_DOWN;
        break;
    case Qt::Key_Delete:
        id = ID_DELETE;
        break;
    case Qt::Key_Backspace:
        id = ID_BACKSPACE;
        break;
    case Qt::Key_Escape:
        id = ID_ESCAPE;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        id = ID_NEWLINE;
        break;
    case Qt::Key_Insert:
        id = ID_TOGGLE_OVERWRITE;
        break;
    default:
        break;
    }
    // 0 stands for no command, so a key that was given an id does not also reach onChar.
    if (id) {
        onCommand(id);
        return;
    }
    const QString t = e->text();
    // Takes a single UTF-16 unit from space upwards, except DEL (0x7F). Ctrl combinations and text
    // of several units go to the base class.
    if (t.size() == 1 && !ctrl && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F) {
        c.onChar(t[0].unicode());
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CBinView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Focus comes first, so that focusInEvent can make this the frame's active pane before the
    // core moves the caret.
    setFocus(Qt::MouseFocusReason);
    // Undoes the shift made in paintEvent: with the bar at 40, a click at x 100 is position 140 in
    // the row.
    const QPoint pt = e->position().toPoint() + QPoint(horizontalScrollBar()->value(), 0);
    m_core->mousePress(pt.x(), pt.y(), e->modifiers() & Qt::ShiftModifier);
}

void CBinView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint() + QPoint(horizontalScrollBar()->value(), 0);
    m_core->mouseMove(pt.x(), pt.y());
}

void CBinView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_core->mouseRelease();
}

void CBinView::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier)
        return;
    m_core->wheel(e->angleDelta().y());
    e->accept();
}

void CBinView::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    m_caretTimer.start();
    if (focused)
        focused(this);
    m_env->activated();
    m_env->focusGained();
    redraw();
}

void CBinView::contextMenuEvent(QContextMenuEvent *e)
{
    // The user menu's "バイナリビュー右ボタン"; the built-in menu without it.
    const QPoint at =
        e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5)) : e->globalPos();
    if (m_env->trackUserPopup(MenuBinaryViewContext, at.x(), at.y()))
        return;
    QMenu menu(this);
    struct SItem {
        int id;
        const char16_t *text;
    } const items[] = {{ID_EDIT_UNDO, u"元に戻す(&U)"},
                       {ID_EDIT_REDO, u"やり直し(&R)"},
                       {0, nullptr},
                       {ID_EDIT_CUT, u"切り取り(&T)"},
                       {ID_EDIT_COPY, u"コピー(&C)"},
                       {ID_EDIT_PASTE, u"貼り付け(&P)"},
                       {ID_SELECT_ALL, u"すべて選択(&A)"}};
    for (const SItem &it : items) {
        if (!it.text) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(QString::fromUtf16(it.text));
        // An entry stays enabled when updateCommandUI returns false; otherwise it follows the
        // state of its command, as Copy does with the selection.
        SCmdUIState st;
        st.id = it.id;
        if (updateCommandUI(it.id, st))
            a->setEnabled(st.enabled);
        connect(a, &QAction::triggered, this, [this, id = it.id] { onCommand(id); });
    }
    menu.exec(at);
}

// ---------------------------------------------------------------- clipboard

void CBinView::copyBytes()
{
    const std::vector<quint8> b = m_core->selectedBytes();
    if (b.empty())
        return;
    // The block is a 4 byte length, low byte first, then the bytes and two zero bytes: three
    // selected bytes give 03 00 00 00, the data and 00 00, 9 bytes in all. The length lets
    // pasteBytes leave out what follows the data.
    QByteArray data(4, '\0');
    const quint32 n = quint32(b.size());
    for (int i = 0; i < 4; ++i)
        data[i] = char((n >> (8 * i)) & 0xFF);
    data.append(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    data.append(2, '\0');
    if (!setClipboardData(binDataFormat(), data, false))
        return;
    // The text beside the bytes only when they decode in the view's code.
    const SDecodeResult text = decodeText(QByteArrayView(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())),
                                          codeOfTextCode(m_core->textCode));
    // Bytes that hold an invalid sequence or decode to a NUL go out in the private format alone.
    if (text.invalidCount == 0 && !text.text.contains(QChar(0))) {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.text.utf16());
        setClipboardWideText(units, units + text.text.size(), 0, true);
    }
}

void CBinView::cutBytes()
{
    if (!m_core->caret.hasSelection())
        return;
    // Copying and reading the range must come before dropSelection, which removes what both depend
    // on.
    copyBytes();
    quint32 first, last;
    m_core->caret.getSelection(first, last);
    m_core->dropSelection();
    m_env->setVisualChar(0);
    m_core->eraseRange(first, last);
}

void CBinView::pasteBytes()
{
    CBinViewCore &c = *m_core;
    if (c.caret.hasSelection()) {
        quint32 first, last;
        c.caret.getSelection(first, last);
        c.dropSelection();
        m_env->setVisualChar(0);
        c.eraseRange(first, last);
    }
    std::vector<quint8> bytes;
    QByteArray data;
    if (getClipboardData(binDataFormat(), data) && data.size() >= 4) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i)
            n = n << 8 | quint8(data[i]);
        // The length is widened to 64 bits, so a value near 0xFFFFFFFF cannot wrap past the check.
        // A length of 3 needs a block of at least 7 bytes; a zero or too large one is refused, and
        // the ordinary clipboard bytes are tried instead.
        if (n != 0 && qint64(n) + 4 <= data.size())
            bytes.assign(data.begin() + 4, data.begin() + 4 + n);
    }
    if (bytes.empty()) {
        QByteArray text;
        if (getClipboardBytes(text))
            bytes.assign(text.begin(), text.end());
    }
    c.insertBytes(bytes, true);
}

void CBinView::copyHexText()
{
    const QString t = m_core->hexCopy();
    if (!t.isEmpty())
        setClipboardText(t);
}

void CBinView::copyDump()
{
    const QString t = m_core->dumpCopy();
    if (!t.isEmpty())
        setClipboardText(t);
}

// ---------------------------------------------------------------- dialogs

void CBinView::openFindDialog()
{
    CBinFindDlg dlg(this);
    dlg.exec();
}

void CBinView::openJumpDialog()
{
    CBinJumpDlg dlg(m_core->caret.caret, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Choice 1 is the start, 2 the end just past the last byte, and any other takes the typed
    // address.
    const quint32 target = dlg.target == 1 ? 0 : dlg.target == 2 ? m_core->size() : dlg.addressValue();
    m_core->moveCaretTo(target, 0);
}

void CBinView::openCommandList()
{
    const QString keys = runBinCommandList(this);
    // The returned keys are replayed one by one through onChar, the same path as typed characters;
    // an empty string does nothing.
    for (QChar ch : keys)
        m_core->onChar(ch.unicode());
}

// ---------------------------------------------------------------- commands

void CBinView::buildCommands()
{
    CCommandMap &m = commandMap();
    CBinViewCore *c = m_core.get();
    IBinViewEnv *env = m_env.get();
    auto hasSel = [c](SCmdUIState &s) { s.enable(c->caret.hasSelection()); };
    m.on(ID_EDIT_UNDO, [c] { c->undo(); });
    m.onUpdate(ID_EDIT_UNDO, [c](SCmdUIState &s) { s.enable(c->buffer().canUndo() && c->editable()); });
    m.on(ID_EDIT_REDO, [c] { c->redo(); });
    m.onUpdate(ID_EDIT_REDO, [c](SCmdUIState &s) { s.enable(c->buffer().canRedo() && c->editable()); });
    m.on(ID_EDIT_COPY, [this] { copyBytes(); });
    m.onUpdate(ID_EDIT_COPY, hasSel);
    m.on(ID_EDIT_CUT, [this] { cutBytes(); });
    m.onUpdate(ID_EDIT_CUT, hasSel);
    m.on(ID_EDIT_PASTE, [this] { pasteBytes(); });
    m.on(ID_BINARY_COPY_HEX, [this] { copyHexText(); });
    m.on(ID_BINARY_COPY_DUMP, [this] { copyDump(); });
    m.onUpdate(ID_BINARY_COPY_DUMP, hasSel);
    m.on(ID_DELETE, [c] { c->deleteForward(1, false); });
    m.on(ID_BACKSPACE, [c] { c->deleteBackward(1, false); });
    m.on(ID_FIND, [this] { openFindDialog(); });
    m.on(ID_FIND_NEXT, [c] { c->findNext(2); });
    m.on(ID_FIND_PREV, [c] { c->findNext(3); });
    m.on(ID_GOTO_LINE, [this] { openJumpDialog(); });
    m.on(ID_BINARY_JUMP_LE_ADDRESS, [c] { c->jumpToDataAddress(false); });
    m.on(ID_BINARY_JUMP_BE_ADDRESS, [c] { c->jumpToDataAddress(true); });
    // The handler captures id by value, so each entry tests its own byte order. The label gets the
    // address as 8 hex digits, 0x1234 as 00001234, and stays unchanged when no address can be
    // read.
    for (int id : {ID_BINARY_JUMP_LE_ADDRESS, ID_BINARY_JUMP_BE_ADDRESS})
        m.onUpdate(id, [c, id](SCmdUIState &s) {
            quint32 v = 0;
            const bool ok = c->dataAddress(id == ID_BINARY_JUMP_BE_ADDRESS, v);
            s.enable(ok);
            if (ok)
                s.setText(QString::fromUtf16(id == ID_BINARY_JUMP_BE_ADDRESS ? u"&BEデータアドレス(%1)にジャンプ"
                                                                             : u"&LEデータアドレス(%1)にジャンプ")
                              .arg(v, 8, 16, QLatin1Char('0')));
        });
    m.on(ID_BINARY_JUMP_BACK, [c] { c->jumpBack(); });
    m.onUpdate(ID_BINARY_JUMP_BACK, [c](SCmdUIState &s) {
        // 0xFFFFFFFF marks that there is no address to jump back to.
        s.enable(c->caret.jumpBack != 0xFFFFFFFFu);
        if (c->caret.jumpBack != 0xFFFFFFFFu)
            s.setText(
                QStringLiteral("ジャンプ元アドレス(%1)にジャンプ(&R)").arg(c->caret.jumpBack, 8, 16, QLatin1Char('0')));
    });
    // Cursor and selection.
    m.on(ID_CURSOR_RIGHT, [c] { c->moveRight(1, false); });
    m.on(ID_SELECT_RIGHT, [c] { c->moveRight(1, true); });
    m.on(ID_CURSOR_LEFT, [c] { c->moveLeft(1, false); });
    m.on(ID_SELECT_LEFT, [c] { c->moveLeft(1, true); });
    m.on(ID_CURSOR_UP, [c] { c->moveUp(1, false); });
    m.on(ID_SELECT_UP, [c] { c->moveUp(1, true); });
    m.on(ID_CURSOR_DOWN, [c] { c->moveDown(1, false); });
    m.on(ID_SELECT_DOWN, [c] { c->moveDown(1, true); });
    // The plain line and document moves first leave visual and row selection; their selecting
    // forms skip this step to keep the range.
    auto plain = [c, env] {
        env->setVisualChar(0);
        c->caret.rowSelect = false;
    };
    m.on(ID_LINE_START, [c, plain] {
        plain();
        c->rowStart(false);
    });
    m.on(ID_SELECT_LINE_START, [c] { c->rowStart(true); });
    m.on(ID_LINE_END, [c, plain] {
        plain();
        c->rowEnd(false);
    });
    // Selections are half-open, as paintRows shows, so the range has to reach the start of the
    // next row to take in the last byte of this one.
    m.on(ID_SELECT_LINE_END, [c] { c->rowsDownToStart(1, true); });
    m.on(ID_DOCUMENT_START, [c, plain] {
        plain();
        c->documentStart(false);
    });
    m.on(ID_SELECT_DOCUMENT_START, [c] { c->documentStart(true); });
    m.on(ID_DOCUMENT_END, [c, plain] {
        plain();
        c->documentEnd(false);
    });
    m.on(ID_SELECT_DOCUMENT_END, [c] { c->documentEnd(true); });
    m.on(ID_PAGE_UP, [c] { c->pageUp(); });
    m.on(ID_PAGE_DOWN, [c] { c->pageDown(); });
    m.on(ID_HALF_PAGE_UP, [c] { c->halfPageUp(); });
    m.on(ID_HALF_PAGE_DOWN, [c] { c->halfPageDown(); });
    m.on(ID_SELECT_ALL, [c] { c->selectAll(); });
    // The key's effect depends on the mode: Command gets a carriage return, the command line a
    // line feed, and in Insert and Overwrite nothing happens.
    m.on(ID_NEWLINE, [c, env] {
        if (env->viMode() == EViMode::Command)
            c->onViKey(u'\r');
        else if (env->viMode() == EViMode::CommandLine)
            env->passToViEngine(u'\n');
    });
    m.on(ID_ESCAPE, [c, env] {
        if (env->viMode() == EViMode::CommandLine)
            env->passToViEngine(27);
        else
            c->onViKey(27);
    });
    // Goes from Insert to Overwrite, and from Command or Overwrite to Insert; the command line
    // keeps its mode.
    m.on(ID_TOGGLE_OVERWRITE, [c, env] {
        const EViMode mode = env->viMode();
        if (mode == EViMode::Insert)
            c->enterMode(EViMode::Overwrite);
        else if (mode == EViMode::Command || mode == EViMode::Overwrite)
            c->enterMode(EViMode::Insert);
    });
    m.on(ID_BINARY_SHOW_HEX, [c] {
        c->displayMode = 0;
        c->updateScrollRange();
        c->redraw();
    });
    m.onUpdate(ID_BINARY_SHOW_HEX, [c](SCmdUIState &s) { s.setCheck(c->displayMode == 0); });
    m.on(ID_BINARY_SHOW_BINARY, [c] {
        c->displayMode = 1;
        c->updateScrollRange();
        c->redraw();
    });
    m.onUpdate(ID_BINARY_SHOW_BINARY, [c](SCmdUIState &s) { s.setCheck(c->displayMode == 1); });
    // The text code is the distance from the first id, so the ids must stay consecutive and in the
    // order of the text code values.
    m.onRange(ID_BINARY_TEXT_ASCII, ID_BINARY_TEXT_UTF8, [c](int id) {
        c->textCode = id - ID_BINARY_TEXT_ASCII;
        c->redraw();
    });
    m.onUpdateRange(ID_BINARY_TEXT_ASCII, ID_BINARY_TEXT_UTF8, [c](SCmdUIState &s) {
        s.setCheck(c->textCode == s.id - ID_BINARY_TEXT_ASCII);
    });
}
