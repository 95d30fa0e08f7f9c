/*
 * Holds the caret, selection, scrolling, editing and vi-style keys of one binary view and leaves
 * painting to its owner, told through redrawProc. Characters enter at onChar and the mouse at
 * mousePress, mouseMove and mouseRelease; they move the caret or edit the document's CBinBuffer.
 * An edit first passes guardEdit, then changes the buffer, then calls setModified, which emits the
 * document's contentChanged, and last places the caret. The mode, visual character, register and
 * search text are kept in the IBinViewEnv. Other panes can edit the same document, so the row
 * count can go stale between calls.
 */
#include "views/binviewcore.h"

#include "views/binhex.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

const QString kOutOfMemory = QStringLiteral("メモリが不足しているため、編集できませんでした。");
const QString kReadOnly = QStringLiteral("この文書は読み取り専用です。");

}  // namespace

// ---------------------------------------------------------------- caret

bool SBinCaret::hasSelection() const
{
    // Visual mode counts as a selection even when caret and anchor are equal, because getSelection
    // then widens the empty range to the byte or row at the caret.
    const char16_t vis = view->env()->visualChar();
    return caret != anchor || rowSelect || view->rowDrag || vis == u'v' || vis == u'V';
}

// Gives a half-open range [first, last) cut to the data, whichever side of the anchor the caret is
// on. With 16 bytes a row, a row selection from 0x25 to 0x13 becomes [0x10, 0x30). In the visual
// mode v the byte under the caret belongs to the selection, so last goes up by one unless it is at
// the end already.
void SBinCaret::getSelection(quint32 &first, quint32 &last) const
{
    const quint32 size = view->size();
    const quint32 bpr = quint32(view->bytesPerRow());
    first = std::min(anchor, caret);
    last = std::max(anchor, caret);
    if (rowSelect || view->rowDrag) {
        first -= first % bpr;
        last = std::min<quint32>(last - last % bpr + bpr, size);
    } else if (view->env()->visualChar() == u'v' && last != size) {
        ++last;
    }
    last = std::min(last, size);
    first = std::min(first, last);
}

void SBinCaret::setCaret(quint32 offset, bool extend)
{
    caret = std::min(offset, view->size());
    if (!extend)
        anchor = caret;
}

// Finds the pattern from the caret and puts caret and anchor on its first byte; on failure neither
// moves. Mode 2 stops at the end of the data, mode 1 asks through askWrap first, and other values
// go on from the far end without asking.
bool SBinCaret::search(const std::vector<quint8> &pattern, bool forward, int wrapMode)
{
    const CBinBuffer &b = view->buffer();
    const qint64 size = b.size();
    // Starting one past the caret lets a repeated forward search leave the match it stands on.
    qint64 at = forward ? b.findForward(pattern, qint64(caret) + 1, size) : b.findBackward(pattern, 0, caret);
    if (at < 0) {
        if (wrapMode == 2)
            return false;
        if (wrapMode == 1 && !view->env()->askWrap())
            return false;
        at = forward ? b.findForward(pattern, 0, caret) : b.findBackward(pattern, caret, size);
    }
    if (at < 0)
        return false;
    caret = anchor = quint32(at);
    return true;
}

// Collects the matches that lie wholly inside [first, last) as sorted ranges without overlap; a
// match that crosses either edge is not seen.
void SBinMatchList::collect(const CBinBuffer &buffer, const std::vector<quint8> &pattern, quint32 first, quint32 last)
{
    ranges.clear();
    const qint64 m = qint64(pattern.size());
    if (m == 0 || last <= first)
        return;
    const std::vector<quint8> bytes = buffer.bytes(first, last);
    const auto end = bytes.end();
    for (auto it = bytes.begin(); (it = std::search(it, end, pattern.begin(), pattern.end())) != end; ++it) {
        const quint32 s = first + quint32(it - bytes.begin());
        const quint32 e = s + quint32(m);
        // The search steps on by one byte, so matches can overlap; those that overlap or touch
        // become one range. For the pattern aa aa in aa aa aa, [0, 2) and [1, 3) become [0, 3).
        if (!ranges.empty() && ranges.back().end >= s)
            ranges.back().end = e;
        else
            ranges.push_back({s, e});
    }
}

// ---------------------------------------------------------------- view core

CBinViewCore::CBinViewCore(CBinDoc *doc, IBinViewEnv *env) : m_doc(doc), m_env(env)
{
    caret.view = this;
}

void CBinViewCore::takeDocumentCode()
{
    switch (m_doc->code()) {
    case 1:
        textCode = BinTextSjis;
        break;
    case 2:
        textCode = BinTextEuc;
        break;
    case 4:
        textCode = BinTextUtf16Le;
        break;
    case 5:
        textCode = BinTextUtf16Be;
        break;
    case 6:
        textCode = BinTextUtf8;
        break;
    default:
        break;
    }
}

void CBinViewCore::redraw()
{
    ++revision;
    if (redrawProc)
        redrawProc();
}

// For use after the size, the row width or the window height changes: it sets the new range,
// applies the top row again and tells the owner. syncScrollRange below only brings the numbers up
// to date, without calling scrollRangeProc.
void CBinViewCore::updateScrollRange()
{
    m_scroll.setRange(int(std::clamp<qint64>(rowCount(), 0, INT_MAX)), page());
    setTopRow(topRow());
    if (scrollRangeProc)
        scrollRangeProc();
}

void CBinViewCore::syncScrollRange()
{
    const int rows = int(std::clamp<qint64>(rowCount(), 0, INT_MAX));
    if (rows != m_scroll.count() || page() != m_scroll.page())
        m_scroll.setRange(rows, page());
}

void CBinViewCore::setClientSize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    m_width = width;
    m_height = height;
    m_rowsVisible = std::max(1, height / kRowHeight);
    updateScrollRange();
}

// The document counts one row more than its full rows, so the caret has a place after the last
// byte. With scrolling past the end, 100 bytes at 16 a row and 20 visible rows give 7 + 18 = 25.
qint64 CBinViewCore::rowCount() const
{
    qint64 rows = m_doc->rowCount(bytesPerRow());
    if (m_env->scrollBeyondEOF())
        rows += m_rowsVisible - 2;
    return rows;
}

qint64 CBinViewCore::maxTopRow() const
{
    return std::max<qint64>(0, rowCount() - page());
}

void CBinViewCore::setTopRow(qint64 row)
{
    // The document may have changed through another pane since this one's
    // range was set.
    syncScrollRange();
    m_scroll.setPos(int(std::clamp<qint64>(row, 0, INT_MAX)));
}

bool CBinViewCore::onScroll(int code, int thumb)
{
    syncScrollRange();
    const int before = m_scroll.pos();
    return m_scroll.onScroll(code, thumb) && m_scroll.pos() != before;
}

// Returns the rows really moved, negative for up, which can be fewer than asked; pageDown and the
// half-page commands move the caret by this result.
qint64 CBinViewCore::scrollBy(qint64 rows)
{
    const qint64 before = topRow();
    setTopRow(before + rows);
    return topRow() - before;
}

// The header takes one of the visible rows, so 20 visible rows show data rows 0 to 18 with the top
// row at 0. Row 19 then scrolls by one line, while row 20 or beyond becomes the new top row, as
// does a row above the top.
void CBinViewCore::ensureCaretVisible()
{
    const qint64 row = caret.caret / quint32(bytesPerRow());
    if (row >= topRow()) {
        if (row == topRow() + m_rowsVisible - 1)
            setTopRow(topRow() + 1);
        else if (row > topRow() + m_rowsVisible - 1)
            setTopRow(row);
    } else {
        setTopRow(row);
    }
    caretShown = true;
}

// Maps a point to a byte. The header strip gives the top row, so a caller that must not accept it
// tests y first, as mousePress does. The column is not limited to the row, so callers must check
// it against bytesPerRow.
SBinHit CBinViewCore::hitTest(int x, int y) const
{
    SBinHit h;
    const int byteWidth = columnsPerByte() * kCellWidth;
    h.row = topRow() + (y - kRowHeight) / kRowHeight;
    h.rowStart = quint32(std::min<qint64>(std::max<qint64>(h.row, 0) * bytesPerRow(), 0xFFFFFFFFLL));
    h.inAddress = x < 95;
    int xr = x - 95;
    if (xr < 0 || h.row < 0)
        xr = 0;
    h.column = xr / byteWidth;
    h.nibble = (xr % byteWidth) * 2 / byteWidth;
    return h;
}

bool CBinViewCore::caretCell(int &x, int &y) const
{
    const quint32 bpr = quint32(bytesPerRow());
    y = int((qint64(caret.caret / bpr) - topRow() + 1) * kRowHeight);
    if (y < kRowHeight || y >= m_height)
        return false;
    // Command mode works on whole bytes, so the caret stands on the first digit whatever nibble
    // holds.
    const int n = m_env->viMode() == EViMode::Command ? 0 : nibble;
    x = (columnsPerByte() * int(caret.caret % bpr) + n + 11) * kCellWidth;
    return true;
}

void CBinViewCore::wheel(int delta)
{
    const qint64 rows = qint64(delta) * std::max(1, m_env->wheelScrollLines()) / 120;
    setTopRow(std::max<qint64>(0, topRow() - rows));
    redraw();
}

// ---- caret moves ----

void CBinViewCore::prelude(bool extend)
{
    // A move that does not extend ends visual mode, and row selection survives only while V is on.
    // This runs before the caret moves because hasSelection and getSelection read both.
    if (!extend)
        m_env->setVisualChar(0);
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
}

void CBinViewCore::moveRight(int n, bool extend)
{
    prelude(extend);
    const EViMode mode = m_env->viMode();
    quint32 c = caret.caret;
    for (int i = 0; i < n; ++i) {
        // Command modes step by bytes; the editing modes step by digits, so two steps pass one
        // byte. The caret may reach size(), one past the last byte, where typing appends.
        if (mode == EViMode::Command || mode == EViMode::CommandLine) {
            if (c >= size())
                break;
            ++c;
            nibble = 0;
        } else {
            if (c >= size())
                break;
            if (nibble == 0) {
                nibble = 1;
            } else {
                nibble = 0;
                ++c;
            }
        }
    }
    caret.setCaret(c, extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::moveLeft(int n, bool extend)
{
    prelude(extend);
    const EViMode mode = m_env->viMode();
    quint32 c = caret.caret;
    for (int i = 0; i < n; ++i) {
        if (mode == EViMode::Command || mode == EViMode::CommandLine) {
            if (c == 0)
                break;
            --c;
            nibble = 0;
        } else if (nibble == 1) {
            nibble = 0;
        } else {
            if (c == 0)
                break;
            --c;
            nibble = 1;
        }
    }
    caret.setCaret(c, extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::moveUp(int n, bool extend)
{
    prelude(extend);
    const qint64 bpr = bytesPerRow();
    if (caret.caret >= bpr) {
        // Too many rows up keeps the column in the first row: from 0x25 with 5 rows of 16, 37 - 80
        // is negative and the caret goes to 0x25 % 16 = 5.
        const qint64 to = qint64(caret.caret) - bpr * n;
        caret.setCaret(quint32(to < 0 ? caret.caret % bpr : to), extend);
    }
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::moveDown(int n, bool extend)
{
    prelude(extend);
    if (size() == 0)
        return;
    caret.setCaret(quint32(std::min<qint64>(qint64(caret.caret) + qint64(bytesPerRow()) * n, size())), extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::rowStart(bool extend)
{
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
    caret.setCaret(caret.caret - caret.caret % quint32(bytesPerRow()), extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::rowEnd(bool extend)
{
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
    // The OR sets the low bits, so 0x23 goes to 0x2f at 16 bytes a row; it needs a row width that
    // is a power of two.
    caret.setCaret(std::min(caret.caret | quint32(bytesPerRow() - 1), size()), extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::rowsDownToStart(int n, bool extend)
{
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
    const qint64 bpr = bytesPerRow();
    const qint64 to = (qint64(caret.caret) + bpr * n) / bpr * bpr;
    caret.setCaret(quint32(std::min<qint64>(to, size())), extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::rowsUpToStart(int n, bool extend)
{
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
    const qint64 bpr = bytesPerRow();
    const qint64 back = bpr * n;
    const qint64 to = back >= qint64(caret.caret) ? 0 : (qint64(caret.caret) - back) / bpr * bpr;
    caret.setCaret(quint32(to), extend);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::documentStart(bool extend)
{
    setTopRow(0);
    caret.jumpBack = caret.caret;
    caret.setCaret(0, extend);
    nibble = 0;
    caretShown = true;
    redraw();
}

void CBinViewCore::documentEnd(bool extend)
{
    setTopRow(maxTopRow());
    caret.jumpBack = caret.caret;
    caret.setCaret(size(), extend);
    nibble = 0;
    caretShown = true;
    redraw();
}

void CBinViewCore::pageUp()
{
    caret.rowSelect = false;
    setTopRow(std::max<qint64>(0, topRow() - page()));
    const qint64 to = qint64(caret.caret) - qint64(bytesPerRow()) * page();
    caret.setCaret(quint32(std::max<qint64>(0, to)), false);
    redraw();
}

void CBinViewCore::pageDown()
{
    caret.rowSelect = false;
    // The caret moves by the rows the view really scrolled, so it keeps its screen line unless the
    // data ends first; when the view is already at its last top row the caret stays.
    const qint64 rows = scrollBy(page());
    caret.setCaret(quint32(std::min<qint64>(qint64(caret.caret) + rows * bytesPerRow(), size())), false);
    redraw();
}

void CBinViewCore::halfPageUp()
{
    caret.rowSelect = false;
    const qint64 rows = -scrollBy(-(page() / 2));
    caret.setCaret(quint32(std::max<qint64>(0, qint64(caret.caret) - rows * bytesPerRow())), false);
    redraw();
}

void CBinViewCore::halfPageDown()
{
    caret.rowSelect = false;
    const qint64 rows = scrollBy(page() / 2);
    caret.setCaret(quint32(std::min<qint64>(qint64(caret.caret) + rows * bytesPerRow(), size())), false);
    redraw();
}

void CBinViewCore::selectAll()
{
    caret.anchor = 0;
    caret.caret = size();
    redraw();
}

// An offset past the data stands for the end, where there is no digit to choose. The old caret is
// stored for jumpBack; with no data, nothing changes except that row selection ends.
void CBinViewCore::moveCaretTo(quint32 offset, int nib)
{
    caret.rowSelect = false;
    if (size() == 0)
        return;
    if (offset >= size()) {
        offset = size();
        nib = 0;
    }
    caret.jumpBack = caret.caret;
    caret.caret = caret.anchor = offset;
    nibble = m_env->viMode() == EViMode::Command ? 0 : nib;
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::dropSelection()
{
    caret.anchor = caret.caret;
    caret.rowSelect = false;
}

// ---- mouse ----

void CBinViewCore::mousePress(int x, int y, bool shift)
{
    if (!shift)
        dropSelection();
    if (y < kRowHeight) {
        redraw();
        return;
    }
    const SBinHit h = hitTest(x, y);
    if (h.column >= bytesPerRow()) {
        redraw();
        return;
    }
    // A press on the address selects whole rows: the anchor goes to the row start, and rowDrag
    // makes getSelection round both ends to rows. mouseRelease clears rowDrag but leaves
    // rowSelect, so the selection stays in rows after the drag.
    if (h.inAddress) {
        caret.caret = caret.anchor = std::min(h.rowStart, size());
        rowDrag = caret.rowSelect = true;
    } else if (shift) {
        caret.setCaret(h.rowStart + quint32(h.column), true);
    } else {
        moveCaretTo(h.rowStart + quint32(h.column), h.nibble);
    }
    dragging = true;
    redraw();
}

void CBinViewCore::mouseMove(int x, int y)
{
    if (!dragging)
        return;
    // Scrolling comes first, since hitTest counts from the top row and would otherwise give the
    // row from before the scroll.
    autoScroll(x, y);
    const SBinHit h = hitTest(x, y);
    // bytesPerRow itself is allowed as the column, so that a drag past the right edge takes the
    // row's last byte into the half-open range.
    caret.setCaret(h.rowStart + quint32(std::min(h.column, bytesPerRow())), true);
    redraw();
}

void CBinViewCore::mouseRelease()
{
    dragging = false;
    rowDrag = false;
}

// Scrolls one row when the pointer is on or beyond the first or the last full data row and there
// is more to show, and moves the caret one row with it. False means no scroll was needed or
// possible.
bool CBinViewCore::autoScroll(int x, int y)
{
    const SBinHit h = hitTest(x, y);
    const qint64 bpr = bytesPerRow();
    const qint64 rs = std::max<qint64>(h.row, 0) * bpr;
    if (topRow() > 0 && rs < topRow() * bpr + bpr) {
        scrollBy(-1);
        caret.setCaret(quint32(std::max<qint64>(0, qint64(caret.caret) - bpr)), true);
        return true;
    }
    if (topRow() < maxTopRow() && rs >= (topRow() + m_rowsVisible - 2) * bpr) {
        scrollBy(1);
        caret.setCaret(quint32(std::min<qint64>(size(), qint64(caret.caret) + bpr)), true);
        return true;
    }
    return false;
}

// ---- editing ----

bool CBinViewCore::editable() const
{
    return m_doc && !m_doc->readOnly();
}

// The methods below that change the buffer call this before the change. checkSource can turn the
// document read-only at this very moment, so the flag is tested again after it.
bool CBinViewCore::guardEdit()
{
    if (!m_doc)
        return false;
    if (!m_doc->readOnly())
        m_doc->checkSource();
    if (m_doc->readOnly()) {
        m_env->setStatusText(kReadOnly);
        return false;
    }
    return true;
}

// The flag can be false: undo and redo pass on what the buffer returns, so a step can also clear
// the modified mark.
void CBinViewCore::setModified(bool on)
{
    m_env->edited();
    m_doc->setModifiedFlag(on);
    Q_EMIT m_doc->contentChanged();
}

void CBinViewCore::contentChanged()
{
    caret.caret = std::min(caret.caret, size());
    caret.anchor = std::min(caret.anchor, size());
    updateScrollRange();
    redraw();
}

// Sets one digit at the caret. In Insert mode typing 4 then a first inserts the byte 40, then
// replaces its low digit to make 4a. In Overwrite mode the other digit of the byte is kept, so f
// on the first digit of 12 gives f2.
void CBinViewCore::typeHexDigit(char16_t ch, bool insert)
{
    const int v = hexDigitValue(ch);
    if (v < 0 || !guardEdit())
        return;
    try {
        // At the end of the data there is no byte to overwrite, so one is added first; insertByte
        // makes its own room and needs no resize. The size limit is tested only when the data
        // would grow.
        const bool grow = caret.caret >= size() && (!insert || nibble == 1);
        if ((grow || (insert && nibble == 0)) && size() >= CBinBuffer::kMaxSize) {
            m_env->message(kBinTooLarge);
            return;
        }
        if (grow)
            buffer().resize(size() + 1, 0);
        if (insert && nibble == 0) {
            buffer().insertByte(caret.caret, quint8(v << 4));
            updateScrollRange();
        } else {
            const quint8 old = buffer().byteAt(caret.caret);
            buffer().replaceByte(caret.caret, nibble == 0 ? quint8(v << 4 | (old & 15)) : quint8((old & 0xF0) | v));
        }
    } catch (const std::bad_alloc &) {
        m_env->message(kOutOfMemory);
        return;
    }
    setModified(true);
    // Comes after the data has grown, because moveRight does not step past size().
    moveRight(1, false);
}

// An empty range, or one that starts past the data, returns before guardEdit and so gives no
// message. The caret ends at first, where the bytes after the range now begin.
void CBinViewCore::eraseRange(quint32 first, quint32 last)
{
    if (first >= size() || first >= last || !guardEdit())
        return;
    last = std::min(last, size());
    try {
        buffer().erase(first, last);
    } catch (const std::bad_alloc &) {
        m_env->message(kOutOfMemory);
        return;
    }
    setModified(true);
    updateScrollRange();
    caret.setCaret(first, false);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::insertBytes(const std::vector<quint8> &bytes, bool moveCaret)
{
    if (bytes.empty() || !guardEdit())
        return;
    if (qint64(size()) + qint64(bytes.size()) > CBinBuffer::kMaxSize) {
        m_env->message(kBinTooLarge);
        return;
    }
    try {
        buffer().insertBytes(caret.caret, bytes.data(), bytes.data() + bytes.size());
    } catch (const std::bad_alloc &) {
        m_env->message(kOutOfMemory);
        return;
    }
    setModified(true);
    updateScrollRange();
    if (moveCaret) {
        caret.setCaret(caret.caret + quint32(bytes.size()), false);
        ensureCaretVisible();
    }
    redraw();
}

void CBinViewCore::deleteForward(int n, bool toRegister)
{
    quint32 first = caret.caret, last = quint32(std::min<qint64>(qint64(caret.caret) + n, 0xFFFFFFFFLL));
    if (caret.hasSelection()) {
        // The range is read before dropSelection and setVisualChar, since both change what
        // getSelection gives.
        caret.getSelection(first, last);
        dropSelection();
    }
    m_env->setVisualChar(0);
    caret.rowSelect = false;
    if (toRegister && first < size())
        m_env->setRegisterText(bytesToRegister(buffer().bytes(first, std::min(last, size()))));
    eraseRange(first, last);
}

void CBinViewCore::deleteBackward(int n, bool viForm)
{
    if (caret.hasSelection()) {
        quint32 first, last;
        caret.getSelection(first, last);
        dropSelection();
        m_env->setVisualChar(0);
        eraseRange(first, last);
        return;
    }
    const EViMode mode = m_env->viMode();
    // With nibble 1 the byte under the caret, perhaps half typed, is removed; with nibble 0 it is
    // the byte before the caret.
    if (mode == EViMode::Insert) {
        if (nibble == 1) {
            nibble = 0;
            eraseRange(caret.caret, caret.caret + 1);
        } else if (caret.caret > 0) {
            eraseRange(caret.caret - 1, caret.caret);
        }
    } else if (mode == EViMode::Command && viForm) {
        if (caret.caret > 0)
            eraseRange(quint32(std::max<qint64>(0, qint64(caret.caret) - n)), caret.caret);
    } else {
        moveLeft(n, false);
    }
}

bool CBinViewCore::setDataSize(qint64 n)
{
    if (n < 0 || n > CBinBuffer::kMaxSize) {
        m_env->message(kBinTooLarge);
        return false;
    }
    if (!guardEdit())
        return false;
    try {
        buffer().resize(quint32(n), 0);
    } catch (const std::bad_alloc &) {
        m_env->message(kOutOfMemory);
        return false;
    }
    setModified(true);
    updateScrollRange();
    if (caret.caret > size())
        caret.setCaret(size(), false);
    ensureCaretVisible();
    redraw();
    return true;
}

void CBinViewCore::fillBytes(quint32 first, quint32 last, quint8 value)
{
    last = std::min(last, size());
    if (first >= last || !guardEdit())
        return;
    try {
        buffer().fill(first, last, value);
    } catch (const std::bad_alloc &) {
        m_env->message(kOutOfMemory);
        return;
    }
    setModified(true);
    caret.setCaret(first, false);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::undo()
{
    // canUndo is asked first, so an empty history ends here without a source check or a message.
    if (!buffer().canUndo() || !guardEdit())
        return;
    quint32 off = 0;
    const bool m = buffer().undo(off);
    setModified(m);
    updateScrollRange();
    caret.setCaret(std::min(off, size()), false);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::redo()
{
    if (!buffer().canRedo() || !guardEdit())
        return;
    quint32 off = 0;
    const bool m = buffer().redo(off);
    setModified(m);
    updateScrollRange();
    caret.setCaret(std::min(off, size()), false);
    ensureCaretVisible();
    redraw();
}

std::vector<quint8> CBinViewCore::selectedBytes() const
{
    if (!caret.hasSelection())
        return {};
    quint32 first, last;
    caret.getSelection(first, last);
    return buffer().bytes(first, last);
}

void CBinViewCore::yank()
{
    if (!caret.hasSelection())
        return;
    const std::vector<quint8> b = selectedBytes();
    dropSelection();
    m_env->setVisualChar(0);
    m_env->setRegisterText(bytesToRegister(b));
    redraw();
}

void CBinViewCore::put(bool after)
{
    // The caret steps past its byte first, so p inserts after that byte and P before it.
    if (after)
        moveRight(1, false);
    const QString text = m_env->registerText();
    if (text.isEmpty())
        return;
    insertBytes(registerToBytes(text), true);
}

// Each byte becomes one unit from DC00 to DCFF, so 41 is stored as DC41. registerToBytes turns
// those units back into single bytes and splits any other unit into two, low byte first: the
// letter A gives 41 00.
QString CBinViewCore::bytesToRegister(const std::vector<quint8> &bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (quint8 b : bytes)
        out += QChar(char16_t(0xDC00 + b));
    return out;
}

std::vector<quint8> CBinViewCore::registerToBytes(const QString &text)
{
    std::vector<quint8> out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xDC00 && u <= 0xDCFF) {
            out.push_back(quint8(u - 0xDC00));
        } else {
            out.push_back(quint8(u & 0xFF));
            out.push_back(quint8(u >> 8));
        }
    }
    return out;
}

QString CBinViewCore::hexCopy() const
{
    quint32 first = caret.caret, last = caret.caret + 1;
    if (caret.hasSelection())
        caret.getSelection(first, last);
    if (first >= size())
        return QString();
    return hexCopyText(buffer(), first, std::min(last, size()));
}

QString CBinViewCore::dumpCopy() const
{
    if (!caret.hasSelection())
        return QString();
    quint32 first, last;
    caret.getSelection(first, last);
    return dumpText(buffer(), first, last, textCode);
}

// ---- search and jumps ----

bool CBinViewCore::findHexString(const QString &text, bool forward, int wrapMode)
{
    const std::vector<quint8> pattern = parseHexBytes(text);
    if (pattern.empty() || !caret.search(pattern, forward, wrapMode))
        return false;
    m_env->setLastSearchText(text);
    ensureCaretVisible();
    redraw();
    return true;
}

void CBinViewCore::findNext(int kind)
{
    if (m_env->visualChar() != u'V')
        caret.rowSelect = false;
    const QString text = m_env->lastSearchText();
    if (text.isEmpty())
        return;
    bool forward = true;
    switch (kind) {
    case 0:
        forward = m_env->viSearchForward();
        break;
    case 1:
        forward = !m_env->viSearchForward();
        break;
    case 2:
        forward = true;
        break;
    default:
        forward = false;
        break;
    }
    if (findHexString(text, forward, m_env->wrapScan()))
        m_env->setShowMatches(true);
    else
        m_env->setStatusText(QStringLiteral("検索データが見つかりませんでした（%1）。").arg(text));
}

void CBinViewCore::starSearch()
{
    QString text;
    if (caret.hasSelection()) {
        // Bytes are written as separate pairs, such as 12 ab, so parseHexBytes reads each as one
        // byte whatever the byte order setting.
        for (quint8 b : selectedBytes())
            text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
    } else if (caret.caret < size()) {
        text = QStringLiteral("%1").arg(buffer().byteAt(caret.caret), 2, 16, QLatin1Char('0'));
    }
    if (!text.isEmpty() && findHexString(text, true, m_env->wrapScan()))
        m_env->setSearchPattern(text);
}

// Near the end of the data fewer bytes than asked are used. 12 34 gives 1234 big-endian and 3412
// little-endian. From more than four bytes the shifts keep the low 32 bits: the last four bytes
// big-endian, the first four little-endian.
bool CBinViewCore::readValue(quint32 offset, quint32 length, bool bigEndian, quint32 &value) const
{
    if (offset >= size())
        return false;
    const std::vector<quint8> b = buffer().bytes(offset, std::min<qint64>(qint64(offset) + length, size()));
    value = 0;
    if (bigEndian)
        for (quint8 v : b)
            value = value << 8 | v;
    else
        for (auto it = b.rbegin(); it != b.rend(); ++it)
            value = value << 8 | *it;
    return true;
}

bool CBinViewCore::dataAddress(bool bigEndian, quint32 &value) const
{
    quint32 first = caret.caret, last = quint32(std::min<qint64>(qint64(caret.caret) + 4, 0xFFFFFFFFLL));
    if (caret.hasSelection())
        caret.getSelection(first, last);
    return readValue(first, last - first, bigEndian, value);
}

void CBinViewCore::jumpToDataAddress(bool bigEndian)
{
    quint32 value = 0;
    if (!dataAddress(bigEndian, value))
        return;
    caret.jumpBack = caret.caret;
    caret.setCaret(std::min(value, size()), false);
    ensureCaretVisible();
    redraw();
}

void CBinViewCore::jumpBack()
{
    // The value with all bits set means that no place is stored. moveCaretTo stores the present
    // offset in turn, so a second call goes back again.
    if (caret.jumpBack != 0xFFFFFFFFu)
        moveCaretTo(caret.jumpBack, 0);
}

void CBinViewCore::setVisualMode(bool on)
{
    caret.rowSelect = on;
}

// ---- keys ----

void CBinViewCore::enterMode(EViMode mode)
{
    m_env->setViMode(mode);
    m_env->modeChanged();
    nibble = 0;
    redraw();
}

void CBinViewCore::escape()
{
    dropSelection();
    EViMode next = EViMode::Command;
    if (!m_env->viCommandsOn()) {
        // With vi commands off, escape does not enter Command mode: Insert stays as it is and the
        // other modes become Overwrite.
        const EViMode mode = m_env->viMode();
        next = mode == EViMode::Insert ? EViMode::Insert : EViMode::Overwrite;
    }
    m_env->setViMode(next);
    m_env->setVisualChar(0);
    m_env->modeChanged();
    nibble = 0;
    redraw();
}

void CBinViewCore::onChar(char16_t ch)
{
    switch (m_env->viMode()) {
    case EViMode::Command:
        onViKey(ch);
        break;
    case EViMode::CommandLine:
        m_env->passToViEngine(ch);
        break;
    case EViMode::Insert:
        typeHexDigit(ch, true);
        break;
    case EViMode::Overwrite:
        typeHexDigit(ch, false);
        break;
    }
}

void CBinViewCore::onViKey(char16_t ch)
{
    // 0 is a digit only after another digit; alone it is the command for the row start. The cap
    // keeps count * 10 + 9 at 1000000009 or less, within a 32-bit int.
    if ((ch >= u'1' && ch <= u'9') || (ch == u'0' && count > 0)) {
        count = std::min(count * 10 + (ch - u'0'), 100000000);
        m_env->setStatusText(QString::number(count));
        return;
    }
    const int n = count > 0 ? count : 1;
    const char16_t vis = m_env->visualChar();
    const bool extend = vis == u'v' || vis == u'V';
    bool keeps = false;
    switch (ch) {
    case u'\r':
    case u'+':
        rowsDownToStart(n, extend);
        break;
    case u'-':
        rowsUpToStart(n, extend);
        break;
    case 27:
        escape();
        break;
    case u' ':
    case u'l':
        moveRight(n, extend);
        break;
    case u'h':
        moveLeft(n, extend);
        break;
    case u'j':
        moveDown(n, extend);
        break;
    case u'k':
        moveUp(n, extend);
        break;
    case u'0':
    case u'^':
        rowStart(extend);
        break;
    case u'$':
        rowEnd(extend);
        break;
    case u'G':
        documentEnd(extend);
        break;
    case u'g':
        if (pendingKey == u'g') {
            moveCaretTo(0, 0);
        } else {
            pendingKey = u'g';
            keeps = true;
        }
        break;
    case u'\'':
        if (pendingKey == u'\'') {
            jumpBack();
            pendingKey = 0;
        } else {
            pendingKey = u'\'';
        }
        keeps = true;
        break;
    case u'v':
        if (pendingKey == u'v') {
            // vv selects four bytes: from 0x10 the caret goes to 0x13, and visual mode adds the
            // byte under it, giving [0x10, 0x14). The w case below selects two bytes in the same
            // way. Near the end the data cuts both short.
            caret.anchor = caret.caret;
            for (int i = 0; i < 3; ++i)
                moveRight(1, true);
        } else {
            m_env->setVisualChar(u'v');
            pendingKey = u'v';
            redraw();
            keeps = true;
        }
        break;
    case u'w':
        if (pendingKey == u'v') {
            caret.anchor = caret.caret;
            moveRight(1, true);
        }
        break;
    case u'V':
        caret.rowSelect = true;
        m_env->setVisualChar(u'V');
        redraw();
        keeps = true;
        break;
    case u'i':
        enterMode(EViMode::Insert);
        break;
    case u'a':
        // The move comes before the mode change: in Insert mode moveRight would step only one
        // digit.
        moveRight(1, false);
        enterMode(EViMode::Insert);
        break;
    case u'R':
        enterMode(EViMode::Overwrite);
        break;
    case u'x':
        deleteForward(n, true);
        break;
    case u'X':
        deleteBackward(n, true);
        break;
    case u'y':
        yank();
        break;
    case u'p':
        put(true);
        break;
    case u'P':
        put(false);
        break;
    case u'u':
        undo();
        break;
    case u'U':
        redo();
        break;
    case u'n':
        findNext(0);
        break;
    case u'N':
        findNext(1);
        break;
    case u'*':
        starSearch();
        break;
    case u'J':
    case u'K':
        dropSelection();
        jumpToDataAddress(ch == u'K');
        break;
    case u'/':
    case u'?':
        m_env->passToViEngine(ch, count);
        break;
    case u':':
        m_env->passToViEngine(ch);
        break;
    case u'q':
        m_env->showOutlineBar();
        break;
    default:
        break;
    }
    // A key that does not continue a sequence ends it, so g followed by j only moves down.
    if (!keeps) {
        count = 0;
        pendingKey = 0;
        m_env->setStatusText(QString());
    }
}
