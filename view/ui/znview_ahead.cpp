// The pages a page turn shows next, painted while the view waits for keys
// (see CZnView::SPageAhead): a turn then copies their rows instead of
// painting a whole screen of text.

#include "view/ui/znview.h"

#include "engine/linemgr.h"
#include "view/viewglobals.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// How long the view waits for keys after a paint before it paints the pages
// ahead: a page takes about as long as a whole paint, which a key that
// comes meanwhile waits for; keys typed or repeated come closer together.
constexpr int kAheadWaitMs = 40;

}  // namespace

void CZnView::askPagesAhead()
{
    // Told at every paint, before the window's pixels go out: it notes the
    // time; the timer, once set, looks at the pages when the view has been
    // still for the wait (or waits for the rest of it).
    m_lastPaint.start();
    if (!m_aheadTimer) {
        m_aheadTimer = new QTimer(this);
        m_aheadTimer->setSingleShot(true);
        connect(m_aheadTimer, &QTimer::timeout, this, [this] {
            const qint64 still = m_lastPaint.isValid() ? m_lastPaint.elapsed() : kAheadWaitMs;
            if (still < kAheadWaitMs)
                m_aheadTimer->start(int(kAheadWaitMs - still));
            else
                keepPagesAhead();
        });
    }
    if (!m_aheadTimer->isActive())
        m_aheadTimer->start(kAheadWaitMs);
}

void CZnView::dropPagesAhead()
{
    takeTurnIntoKept();
    m_pagesAhead[0] = m_pagesAhead[1] = SPageAhead();
}

int CZnView::pageTurnTop(bool down) const
{
    // The core's page turn moves the vertical position by the bar's page.
    CScrollPos probe = core->vScroll;
    probe.setBar(nullptr);
    probe.onScroll(down ? CScrollPos::SB_PAGEDOWN : CScrollPos::SB_PAGEUP);
    return probe.pos();
}

bool CZnView::pageAheadCurrent(const SPageAhead &page, int top)
{
    if (page.frame == 0 || page.top != top || page.frame != framePaintKey() || page.image.size() != viewport()->size())
        return false;
    for (size_t r = 0; r < page.rows.size(); ++r)
        if (!rowAheadStands(page, r, nullptr, nullptr))
            return false;
    return true;
}

bool CZnView::rowAheadStands(const SPageAhead &page, size_t r, uint64_t *key, uint64_t *look)
{
    const int n = page.top + 1 + int(r);
    uint64_t rowLook = 0;
    const uint64_t rowKey = rowPaintKey(n, &rowLook);
    if (key)
        *key = rowKey;
    if (look)
        *look = rowLook;
    if (rowLook != page.looks[r])
        return false;
    // Only the matches differ: the row stands if its bands do (a pattern
    // that finds nothing on it leaves it as it was).
    QRegion bands;
    return rowKey == page.rows[r] || (rowBands(n, bands) && bands == page.bands[r]);
}

void CZnView::keepPagesAhead()
{
    // (A page's pixels a turn left to take go into the kept image first.)
    takeTurnIntoKept();
    if (!isVisible() || !isActiveView() || !lineMgr() || !core->cursor || framePaintKey() == 0
        || softwareScrollSetting(globals())) {
        dropPagesAhead();
        return;
    }
    // (The paint brings the brackets' marks up to date first.)
    if (bracketHighlightStale())
        return;
    for (const bool down : {true, false}) {
        SPageAhead &page = m_pagesAhead[down ? 0 : 1];
        const int top = pageTurnTop(down);
        if (top == core->topLine()) {
            page = SPageAhead();
            continue;
        }
        if (pageAheadCurrent(page, top)) {
            if (page.againstTop != m_paintedRows.top || page.against != m_paintedRows.rows)
                diffPageAhead(page);
            continue;
        }
        paintPageAhead(page, top);
        diffPageAhead(page);
        // One page a turn of the event loop: a key waits for one at most.
        if (m_aheadTimer && down)
            m_aheadTimer->start(0);
        return;
    }
}

QRegion CZnView::copyRowsAhead(uchar *bits, qsizetype bytesPerLine, QSize size, int &copied)
{
    copied = 0;
    const QRegion everything(QRect(QPoint(0, 0), size));
    const int top = core->topLine();
    SPageAhead *page = nullptr;
    for (SPageAhead &p : m_pagesAhead)
        if (p.frame != 0 && p.top == top && p.image.size() == size)
            page = &p;
    if (!page || !lineMgr() || !core->cursor)
        return everything;
    // The keys are taken as the paint would take them: with the brackets'
    // marks for the caret where it is now.
    core->onSize(size.width(), size.height());
    if (bracketHighlightStale())
        updateBracketHighlight();
    const uint64_t frame = framePaintKey();
    if (frame == 0 || frame != page->frame)
        return everything;
    const int lh = m_lineHeight;
    const int textTop = core->options().ruler ? lh : 0;
    SPaintedRows record;
    record.valid = true;
    record.frame = frame;
    record.top = top;
    record.rulerMark = m_paintedRows.rulerMark;
    record.resize(page->rows.size());
    QRegion rest = everything;
    const size_t rowBytes = size_t(size.width()) * 4;
    for (size_t r = 0; r < page->rows.size(); ++r) {
        const int y = textTop + int(r) * lh;
        uint64_t key = 0, look = 0;
        if (!rowAheadStands(*page, r, &key, &look)) {
            record.rows[r] = record.looks[r] = ~++m_matchKeySerial;
            continue;
        }
        for (int k = y; k < std::min(y + lh, size.height()); ++k)
            std::memcpy(bits + qsizetype(k) * bytesPerLine, page->image.constScanLine(k), rowBytes);
        record.rows[r] = key;
        record.looks[r] = look;
        record.bands[r] = page->bands[r];
        rest -= QRect(0, y, size.width(), lh);
        ++copied;
    }
    if (copied == 0)
        return everything;
    m_paintedRows = std::move(record);
    return rest;
}

void CZnView::diffPageAhead(SPageAhead &page)
{
    takeKeptFromScreen();
    page.againstTop = -1;
    page.against.clear();
    page.change = QRect();
    const SPaintedRows &painted = m_paintedRows;
    const QSize size = page.image.size();
    if (!painted.valid || painted.frame != page.frame || m_paintImage.size() != size
        || m_paintImage.format() != page.image.format())
        return;
    const int textTop = core->options().ruler ? m_lineHeight : 0;
    const int w = size.width();
    int x0 = w, x1 = 0, y0 = size.height(), y1 = 0;
    for (int y = textTop; y < size.height(); ++y) {
        const auto *a = reinterpret_cast<const quint32 *>(page.image.constScanLine(y));
        const auto *b = reinterpret_cast<const quint32 *>(m_paintImage.constScanLine(y));
        if (std::memcmp(a, b, size_t(w) * 4) == 0)
            continue;
        int l = 0, r = w;
        while (a[l] == b[l])
            ++l;
        while (a[r - 1] == b[r - 1])
            --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x0 < x1)
        page.change = QRect(x0, y0, x1 - x0, y1 - y0);
    page.againstTop = painted.top;
    page.against = painted.rows;
}

bool CZnView::turnToPageAhead()
{
    SPaintedRows &painted = m_paintedRows;
    const QSize size = viewport()->size();
    if (!painted.valid || m_paintImage.size() != size)
        return false;
    const int top = core->topLine();
    SPageAhead *page = nullptr;
    for (SPageAhead &p : m_pagesAhead)
        if (p.frame != 0 && p.top == top && p.image.size() == size)
            page = &p;
    if (!page || page->againstTop != painted.top || page->against != painted.rows)
        return false;
    const uint64_t frame = framePaintKey();
    if (frame == 0 || frame != page->frame || frame != painted.frame)
        return false;
    // A turn that changes most of the screen copies the page whole (see
    // copyRowsAhead): copying a part twice (into the kept image, onto the
    // screen) costs more then.
    const int textTop = core->options().ruler ? m_lineHeight : 0;
    const qint64 area = qint64(size.width()) * std::max(0, size.height() - textTop);
    if (qint64(page->change.width()) * page->change.height() * 2 > area)
        return false;
    const size_t n = page->rows.size();
    std::vector<uint64_t> rows(n), looks(n);
    for (size_t r = 0; r < n; ++r)
        if (!rowAheadStands(*page, r, &rows[r], &looks[r]))
            return false;
    const QRect change = page->change;
    m_turnPending.pending = !change.isEmpty();
    m_turnPending.page = int(page - m_pagesAhead);
    m_turnPending.change = change;
    painted.top = top;
    painted.rows = std::move(rows);
    painted.looks = std::move(looks);
    painted.bands = page->bands;
    painted.bandsOnly.assign(n, 0);
    QRegion region(change);
    region += overlayChange();
    if (textTop > 0) {
        const QRect mark = rulerMarkRect();
        if (mark != painted.rulerMark)
            region += QRegion(mark) + painted.rulerMark;
    }
    // The kept image differs from the page nowhere now.
    page->againstTop = -1;
    page->against.clear();
    m_turnedRows = qint64(n);
    if (!region.isEmpty())
        viewport()->update(region);
    return true;
}

void CZnView::takeTurnIntoKept()
{
    STurnPending &turn = m_turnPending;
    if (!turn.pending)
        return;
    turn.pending = false;
    const QImage &from = m_pagesAhead[turn.page].image;
    const QRect change = turn.change & m_paintImage.rect() & from.rect();
    for (int y = change.top(); y <= change.bottom(); ++y)
        std::memcpy(m_paintImage.scanLine(y) + qsizetype(change.x()) * 4,
                    from.constScanLine(y) + qsizetype(change.x()) * 4,
                    size_t(change.width()) * 4);
}
