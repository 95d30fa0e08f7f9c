#include "engine/linemgr.h"

#include "engine/threadrun.h"

#include "engine/asciichar.h"
#include "engine/delayedread.h"
#include "engine/fileload.h"
#include "engine/textpos.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <thread>
#include <cstring>
#include <new>

// Records are moved within a page and between pages of the same origin as
// plain bytes (a record names its side entry by index, which nothing points
// back at); between pages of different origins their offsets are counted
// again. An all-zero record is a valid empty one. The free records of a
// page are raw memory: a record is made where a line goes in.
static_assert(sizeof(SLineRecord) == 8, "a line record is a flag word and a reference");
static_assert(sizeof(SLineText) == 16, "a line text is a flag word, a length and a pointer");
static_assert(alignof(QChar) <= 8, "the characters of a shared text follow its head");

namespace {

CLineMgrImpl::ColumnIndexProc g_columnIndexProc = nullptr;

inline bool isNewlineChar(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

inline void moveRecords(SLineRecord *dst, SLineRecord *src, int count)
{
    if (count > 0)
        std::memmove(static_cast<void *>(dst), static_cast<const void *>(src), sizeof(SLineRecord) * size_t(count));
}

// Calls apply(record, i) for the records of lines line … line + count - 1,
// stopping at the end of the text.
template <typename Apply> void forEachRecordFrom(CLineMgrImpl &mgr, int line, size_t count, Apply apply)
{
    for (size_t i = 0; i < count; ++i) {
        SLineRecord *r = mgr.lineRecord(line + int(i));
        if (!r)
            break;
        apply(*r, i);
    }
}

}  // namespace

// ---- SLineText ----

void SLineText::releaseHead(const SSharedHead *head)
{
    auto *h = const_cast<SSharedHead *>(head);
    if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        char *start = reinterpret_cast<char *>(h) - sizeof(QChar) * size_t(h->lead);
        h->~SSharedHead();
        ::operator delete(static_cast<void *>(start));
    }
}

QChar *SLineText::makeBlock(int len, int before, int after)
{
    constexpr size_t align = alignof(SSharedHead);
    const size_t headAt = (sizeof(QChar) * size_t(before) + align - 1) & ~(align - 1);
    char *raw = static_cast<char *>(
        ::operator new(headAt + sizeof(SSharedHead) + sizeof(QChar) * (size_t(len) + size_t(after))));
    auto *head = new (raw + headAt) SSharedHead;
    head->refs.store(1, std::memory_order_relaxed);
    head->length = len;
    head->room = len + after;
    head->lead = int(headAt / sizeof(QChar));
    return reinterpret_cast<QChar *>(head + 1);
}

const char *SLineText::blockStart() const
{
    const SSharedHead *head = headOf(text);
    return reinterpret_cast<const char *>(head) - sizeof(QChar) * size_t(head->lead);
}

void SLineText::placeHead(QChar *chars, int len, int room, const char *start)
{
    // The old head may lie where the new one goes (or the characters may
    // have moved over it): nothing else holds it.
    auto *head = new (const_cast<SSharedHead *>(headOf(chars))) SSharedHead;
    head->refs.store(1, std::memory_order_relaxed);
    head->length = len;
    head->room = room;
    head->lead = int((reinterpret_cast<const char *>(head) - start) / qsizetype(sizeof(QChar)));
    text = chars;
}

SLineText::SLineText(const SLineText &other) : SLineFlags(other), length(other.length), text(other.text)
{
    if (isShared())
        const_cast<SSharedHead *>(headOf(text))->refs.fetch_add(1, std::memory_order_relaxed);
}

SLineText &SLineText::operator=(const SLineText &other)
{
    if (this != &other) {
        if (other.isShared())
            const_cast<SSharedHead *>(headOf(other.text))->refs.fetch_add(1, std::memory_order_relaxed);
        releaseShared();
        text = other.text;
        length = other.length;
        flags = other.flags;
    }
    return *this;
}

SLineText::SLineText(SLineText &&other) noexcept : SLineFlags(other), length(other.length), text(other.text)
{
    other.text = nullptr;
    other.length = 0;
}

SLineText &SLineText::operator=(SLineText &&other) noexcept
{
    if (this != &other) {
        releaseShared();
        text = other.text;
        length = other.length;
        flags = other.flags;
        other.text = nullptr;
        other.length = 0;
    }
    return *this;
}

QString SLineText::toString() const
{
    return text ? QString(text, textLength()) : QString();
}

void SLineText::setShared(const QString &s)
{
    setShared(s.constData(), int(s.size()));
}

void SLineText::setShared(const QChar *chars, int len)
{
    if (len <= 0 || !chars) {
        clearText();
        return;
    }
    // The new block is made before the old one goes: the characters may be
    // the old text's own.
    QChar *dst = makeBlock(len, 0, 0);
    std::memcpy(static_cast<void *>(dst), chars, sizeof(QChar) * size_t(len));
    releaseShared();
    text = dst;
    length = 0;
}

namespace {

// Room kept on each side of a long line's text that is edited in place: a
// little for a short line (none below a few thousand units), up to a
// megabyte for a very long one, so that typing reallocates a long line
// seldom and the room costs at most a few percent of the text.
int roomFor(int len)
{
    return len < 4096 ? 0 : std::min(len / 32, 1 << 19);
}

}  // namespace

void SLineText::removeUnits(int offset, int count)
{
    const int len = textLength();
    const int tail = len - offset - count;
    if (isShared() && headOf(text)->refs.load(std::memory_order_acquire) == 1) {
        // The only reference: the shorter side moves within the block.
        QChar *t = const_cast<QChar *>(text);
        const int room = headOf(text)->room;
        if (offset < tail) {
            const char *start = blockStart();
            std::memmove(static_cast<void *>(t + count), t, sizeof(QChar) * size_t(offset));
            placeHead(t + count, len - count, room - count, start);
        } else {
            std::memmove(static_cast<void *>(t + offset), t + offset + count, sizeof(QChar) * size_t(tail));
            const_cast<SSharedHead *>(headOf(text))->length = len - count;
        }
        return;
    }
    // A copy of its own, with room for the next edits when the line is long.
    const int room = roomFor(len - count);
    QChar *dst = makeBlock(len - count, room, room);
    if (offset > 0)
        std::memcpy(static_cast<void *>(dst), text, sizeof(QChar) * size_t(offset));
    if (tail > 0)
        std::memcpy(static_cast<void *>(dst + offset), text + offset + count, sizeof(QChar) * size_t(tail));
    releaseShared();
    text = dst;
    length = 0;
}

void SLineText::insertUnits(int offset, const QChar *chars, int count)
{
    const int len = textLength();
    const int tail = len - offset;
    if (isShared() && headOf(text)->refs.load(std::memory_order_acquire) == 1) {
        QChar *t = const_cast<QChar *>(text);
        const SSharedHead *head = headOf(text);
        const int room = head->room;
        const char *start = blockStart();
        const quintptr from = reinterpret_cast<quintptr>(chars);
        if (from + sizeof(QChar) * size_t(count) > reinterpret_cast<quintptr>(start)
            && from < reinterpret_cast<quintptr>(t + room)) {
            // Characters of this very block would move under the copy.
            const QString copy(chars, count);
            insertUnits(offset, copy.constData(), count);
            return;
        }
        const bool roomBefore = reinterpret_cast<const char *>(headOf(t - count)) >= start;
        const bool roomAfter = room - len >= count;
        // The shorter side moves where it has room. Where it has none, a
        // long line gets a new block with room on both sides rather than
        // its longer side moved: the copy costs what the move would, once
        // for many more keys at that end of the line.
        const bool headSide = offset < tail;
        if (!(headSide ? roomBefore : roomAfter) && roomFor(len + count) > 0) {
            growInto(offset, chars, count);
            return;
        }
        if (roomBefore && (headSide || !roomAfter)) {
            std::memmove(static_cast<void *>(t - count), t, sizeof(QChar) * size_t(offset));
            std::memcpy(static_cast<void *>(t - count + offset), chars, sizeof(QChar) * size_t(count));
            placeHead(t - count, len + count, room + count, start);
            return;
        }
        if (roomAfter) {
            std::memmove(static_cast<void *>(t + offset + count), t + offset, sizeof(QChar) * size_t(tail));
            std::memcpy(static_cast<void *>(t + offset), chars, sizeof(QChar) * size_t(count));
            const_cast<SSharedHead *>(head)->length = len + count;
            return;
        }
    }
    growInto(offset, chars, count);
}

void SLineText::growInto(int offset, const QChar *chars, int count)
{
    const int len = textLength();
    const int tail = len - offset;
    const int room = roomFor(len + count);
    QChar *dst = makeBlock(len + count, room, room);
    if (offset > 0)
        std::memcpy(static_cast<void *>(dst), text, sizeof(QChar) * size_t(offset));
    std::memcpy(static_cast<void *>(dst + offset), chars, sizeof(QChar) * size_t(count));
    if (tail > 0)
        std::memcpy(static_cast<void *>(dst + offset + count), text + offset, sizeof(QChar) * size_t(tail));
    releaseShared();
    text = dst;
    length = 0;
}

void SLineText::overwriteUnits(int offset, const QChar *chars, int count)
{
    if (!(isShared() && headOf(text)->refs.load(std::memory_order_acquire) == 1)) {
        // A copy of its own first (with room when the line is long).
        const int len = textLength();
        const int room = roomFor(len);
        QChar *dst = makeBlock(len, room, room);
        std::memcpy(static_cast<void *>(dst), text, sizeof(QChar) * size_t(len));
        // The characters may be the old text's own: they are written before it goes.
        std::memmove(static_cast<void *>(dst + offset), chars, sizeof(QChar) * size_t(count));
        releaseShared();
        text = dst;
        length = 0;
        return;
    }
    std::memmove(static_cast<void *>(const_cast<QChar *>(text) + offset), chars, sizeof(QChar) * size_t(count));
}

bool SLineText::ownIfLong(int least)
{
    if (isShared() || !text || length < least)
        return false;
    const int room = roomFor(length);
    QChar *dst = makeBlock(length, room, room);
    std::memcpy(static_cast<void *>(dst), text, sizeof(QChar) * size_t(length));
    text = dst;
    length = 0;
    return true;
}

void SLineText::setBorrowed(const QChar *chars, int len)
{
    releaseShared();
    if (len <= 0 || !chars) {
        text = nullptr;
        length = 0;
        return;
    }
    text = chars;
    length = len;
}

void SLineText::clearText()
{
    releaseShared();
    text = nullptr;
    length = 0;
}

// ---- CLineMgrImpl ----

// What stands before the records of a block: how many pages use it. Pages
// cut from one run share its block, which goes when the last of them does.
struct CLineMgrImpl::SBlock {
    int users;
    int capacity;
    qint64 unused;  // the records that follow stay 16-byte aligned
};

void CLineMgrImpl::setColumnIndexProc(ColumnIndexProc proc)
{
    g_columnIndexProc = proc;
}

CLineMgrImpl::CLineMgrImpl(int capacity)
{
    reset(capacity);
}

CLineMgrImpl::~CLineMgrImpl()
{
    freeAll();
}

CLineMgrImpl::SPage CLineMgrImpl::newPage(int room)
{
    static_assert(sizeof(SBlock) % alignof(SLineRecord) == 0 && sizeof(SBlock) == 16, "records follow the head");
    room = std::max(room, 1);
    const size_t bytes = sizeof(SBlock) + sizeof(SLineRecord) * size_t(room);
    // The records are raw memory, touched only as lines go in.
    void *raw = ::operator new(bytes);
    adviseHugePages(raw, qint64(bytes));
    auto *block = new (raw) SBlock{1, room, 0};
    allocSize += room;
    return SPage{reinterpret_cast<SLineRecord *>(block + 1), 0, room, block, nullptr};
}

void CLineMgrImpl::releaseBlock(SBlock *block)
{
    if (--block->users == 0) {
        block->~SBlock();
        ::operator delete(static_cast<void *>(block));
    }
}

void CLineMgrImpl::freeAll()
{
    // Records own nothing but through the side list, which goes whole.
    for (SPage &p : m_pages)
        releaseBlock(p.block);
    m_pages.clear();
    m_first.clear();
    std::vector<SLineText>().swap(m_side);
    std::vector<quint32>().swap(m_freeSide);
    m_hint.store(0, std::memory_order_relaxed);
    allocSize = 0;
    nLines = 0;
    syncCounts();
}

void CLineMgrImpl::renumberFrom(int p)
{
    p = std::max(p, 0);
    const int n = int(m_pages.size());
    int first = p == 0 ? 0 : m_first[size_t(p - 1)] + m_pages[size_t(p - 1)].count;
    for (int q = p; q < n; ++q) {
        m_first[size_t(q)] = first;
        first += m_pages[size_t(q)].count;
    }
}

int CLineMgrImpl::locateFrom(int index, int &offset) const
{
    // The page found last, or the next one: a walk from line to line finds
    // its pages without searching.
    const int n = int(m_pages.size());
    int p = m_hint.load(std::memory_order_relaxed);
    if (p < n && index >= m_first[size_t(p)]) {
        if (index < m_first[size_t(p)] + m_pages[size_t(p)].count) {
            offset = index - m_first[size_t(p)];
            return p;
        }
        if (p + 1 < n && index >= m_first[size_t(p + 1)]
            && index < m_first[size_t(p + 1)] + m_pages[size_t(p + 1)].count) {
            ++p;
            m_hint.store(p, std::memory_order_relaxed);
            offset = index - m_first[size_t(p)];
            return p;
        }
    }
    // The last page (the end of the text is read often beside the lines
    // worked on) is found without a search and leaves the hint where it is.
    if (n > 0 && index >= m_first[size_t(n - 1)]) {
        offset = index - m_first[size_t(n - 1)];
        return n - 1;
    }
    // The last page starting at or before the index: an empty page shares
    // its first line with the page after it, so it is never the one found.
    p = int(std::upper_bound(m_first.begin(), m_first.end(), index) - m_first.begin()) - 1;
    m_hint.store(p, std::memory_order_relaxed);
    offset = index - m_first[size_t(p)];
    return p;
}

// ---- where a record's text is ----

quint32 CLineMgrImpl::offsetRef(SPage &page, const QChar *chars, int length)
{
    if (!chars || length < 1 || quint32(length) > LengthMask)
        return 0;
    if (!page.base)
        page.base = chars;
    const qintptr bytes = reinterpret_cast<qintptr>(chars) - reinterpret_cast<qintptr>(page.base);
    if (bytes < 0 || bytes / qintptr(sizeof(QChar)) >= OffsetLimit)
        return 0;
    return (quint32(bytes / qintptr(sizeof(QChar))) << LengthBits) | quint32(length);
}

quint32 CLineMgrImpl::newSide(SLineText &&t)
{
    quint32 i;
    if (!m_freeSide.empty()) {
        i = m_freeSide.back();
        m_freeSide.pop_back();
        m_side[i] = std::move(t);
    } else {
        i = quint32(m_side.size());
        m_side.push_back(std::move(t));
    }
    return i | SideBit;
}

void CLineMgrImpl::dropText(SLineRecord &r)
{
    if (r.ref & SideBit) {
        const quint32 i = r.ref & ~SideBit;
        m_side[i].clearText();
        m_freeSide.push_back(i);
    }
    r.ref = 0;
}

void CLineMgrImpl::setBorrowedText(SPage &page, SLineRecord &r, const QChar *chars, int length)
{
    dropText(r);
    if (!chars || length <= 0)
        return;
    if (const quint32 ref = offsetRef(page, chars, length)) {
        r.ref = ref;
        return;
    }
    SLineText t;
    t.setBorrowed(chars, length);
    r.ref = newSide(std::move(t));
}

void CLineMgrImpl::setText(SPage &page, SLineRecord &r, SLineText &&t)
{
    if (!t.text) {
        dropText(r);
    } else if (!t.isShared()) {
        setBorrowedText(page, r, t.text, t.length);
        t.clearText();
    } else if (r.ref & SideBit) {
        m_side[r.ref & ~SideBit] = std::move(t);
    } else {
        r.ref = newSide(std::move(t));
    }
}

SLineText &CLineMgrImpl::sideText(const SPage &page, SLineRecord &r)
{
    if (!(r.ref & SideBit)) {
        int length = 0;
        const QChar *chars = textOf(page.base, r, length);
        SLineText t;
        t.setBorrowed(chars, length);
        r.ref = newSide(std::move(t));
    }
    return m_side[r.ref & ~SideBit];
}

SLineText CLineMgrImpl::takeText(const QChar *base, SLineRecord &r)
{
    SLineText out;
    if (r.ref & SideBit) {
        const quint32 i = r.ref & ~SideBit;
        out = std::move(m_side[i]);
        m_freeSide.push_back(i);
    } else if (r.ref) {
        int length = 0;
        const QChar *chars = textOf(base, r, length);
        out.setBorrowed(chars, length);
    }
    out.flags = r.flags;
    r.ref = 0;
    return out;
}

void CLineMgrImpl::rebase(SPage &page, SLineRecord *at, int count, const QChar *from)
{
    // Records from a page without origin hold no offsets; a page without
    // one holds none either and takes the records' origin.
    if (!from || from == page.base)
        return;
    if (!page.base) {
        page.base = from;
        return;
    }
    for (int i = 0; i < count; ++i) {
        SLineRecord &r = at[i];
        if (!r.ref || (r.ref & SideBit))
            continue;
        const QChar *chars = from + (r.ref >> LengthBits);
        const int length = int(r.ref & LengthMask);
        if (const quint32 ref = offsetRef(page, chars, length)) {
            r.ref = ref;
        } else {
            SLineText t;
            t.setBorrowed(chars, length);
            r.ref = newSide(std::move(t));
        }
    }
}

void CLineMgrImpl::place(SPage &page, SLineRecord *at, const SLoose &loose)
{
    *at = loose.rec;
    rebase(page, at, 1, loose.base);
}

// ---- pages ----

void CLineMgrImpl::dropPage(int p)
{
    allocSize -= m_pages[size_t(p)].room;
    releaseBlock(m_pages[size_t(p)].block);
    m_pages.erase(m_pages.begin() + p);
    m_first.erase(m_first.begin() + p);
}

void CLineMgrImpl::cutPage(int p)
{
    // Pages of PageLines records over the same block and with the same
    // origin, the last with the rest of the room: no record moves.
    const SPage big = m_pages[size_t(p)];
    const int pieces = (big.count + PageLines - 1) / PageLines;
    std::vector<SPage> cut(static_cast<size_t>(pieces));
    for (int i = 0; i < pieces; ++i) {
        const int start = i * PageLines;
        cut[size_t(i)] =
            SPage{big.recs + start, std::min(PageLines, big.count - start), PageLines, big.block, big.base};
    }
    cut.back().room = big.room - (pieces - 1) * PageLines;
    big.block->users += pieces - 1;
    m_pages[size_t(p)] = cut.front();
    m_pages.insert(m_pages.begin() + p + 1, cut.begin() + 1, cut.end());
    m_first.insert(m_first.begin() + p + 1, size_t(pieces - 1), 0);
    renumberFrom(p);
}

void CLineMgrImpl::splitPage(int p)
{
    SPage right = newPage(PageLines);
    SPage &left = m_pages[size_t(p)];
    const int half = left.count / 2;
    right.count = left.count - half;
    right.base = left.base;
    moveRecords(right.recs, left.recs + half, right.count);
    left.count = half;
    const int first = m_first[size_t(p)] + half;
    m_pages.insert(m_pages.begin() + p + 1, right);
    m_first.insert(m_first.begin() + p + 1, first);
}

void CLineMgrImpl::relocatePage(int p, int room)
{
    SPage fresh = newPage(room);
    SPage &page = m_pages[size_t(p)];
    moveRecords(fresh.recs, page.recs, page.count);
    fresh.count = page.count;
    fresh.base = page.base;
    allocSize -= page.room;
    releaseBlock(page.block);
    page = fresh;
}

void CLineMgrImpl::mergeSmallPage(int p)
{
    // A page left with few lines joins a neighbour, so that many deletions
    // do not leave a long list of small pages.
    const int n = int(m_pages.size());
    if (p < 0 || p >= n || m_pages[size_t(p)].count >= PageLines / 8)
        return;
    const int count = m_pages[size_t(p)].count;
    if (p > 0 && m_pages[size_t(p - 1)].count + count <= PageLines) {
        if (m_pages[size_t(p - 1)].room - m_pages[size_t(p - 1)].count < count)
            relocatePage(p - 1, PageLines);
        SPage &prev = m_pages[size_t(p - 1)];
        SPage &page = m_pages[size_t(p)];
        moveRecords(prev.recs + prev.count, page.recs, count);
        rebase(prev, prev.recs + prev.count, count, page.base);
        prev.count += count;
        page.count = 0;
        dropPage(p);
        renumberFrom(p);
    } else if (p + 1 < n && m_pages[size_t(p + 1)].count + count <= PageLines) {
        if (m_pages[size_t(p + 1)].room - m_pages[size_t(p + 1)].count < count)
            relocatePage(p + 1, PageLines);
        SPage &next = m_pages[size_t(p + 1)];
        SPage &page = m_pages[size_t(p)];
        moveRecords(next.recs + count, next.recs, next.count);
        moveRecords(next.recs, page.recs, count);
        rebase(next, next.recs, count, page.base);
        next.count += count;
        page.count = 0;
        dropPage(p);
        renumberFrom(p);
    }
}

SLineRecord *CLineMgrImpl::openRun(int index, int count, int &pageOut)
{
    if (index >= nLines) {
        // After the last line: in the last page's room, or a new page.
        if (m_pages.empty() || m_pages.back().room - m_pages.back().count < count) {
            if (!m_pages.empty() && m_pages.back().count == 0)
                dropPage(int(m_pages.size()) - 1);
            const int step = std::clamp(allocSize / 2, int(GrowStep), int(PageLines));
            m_pages.push_back(newPage(std::max(count, step)));
            m_first.push_back(nLines);
        }
        SPage &last = m_pages.back();
        SLineRecord *slot = last.recs + last.count;
        last.count += count;
        nLines += count;
        syncCounts();
        pageOut = int(m_pages.size()) - 1;
        return slot;
    }
    for (;;) {
        int offset = 0;
        int p = locate(index, offset);
        if (offset == 0 && p > 0 && m_pages[size_t(p - 1)].room - m_pages[size_t(p - 1)].count >= count) {
            // At the start of a page: the end of the one before has room.
            --p;
            offset = m_pages[size_t(p)].count;
        }
        SPage &page = m_pages[size_t(p)];
        if (page.count > PageLines) {
            cutPage(p);
            continue;
        }
        if (page.room - page.count >= count) {
            SLineRecord *at = page.recs + offset;
            moveRecords(at + count, at, page.count - offset);
            page.count += count;
            nLines += count;
            renumberFrom(p + 1);
            syncCounts();
            pageOut = p;
            return at;
        }
        if (page.count + count <= PageLines) {
            relocatePage(p, PageLines);
            continue;
        }
        if (count <= PageLines / 2) {
            splitPage(p);
            continue;
        }
        // A long run gets a page of its own, the page cut at the offset.
        int at = p;
        if (offset > 0) {
            const SPage tail{page.recs + offset, page.count - offset, page.room - offset, page.block, page.base};
            ++page.block->users;
            page.count = offset;
            page.room = offset;
            m_pages.insert(m_pages.begin() + p + 1, tail);
            m_first.insert(m_first.begin() + p + 1, 0);
            at = p + 1;
        }
        SPage run = newPage(count);
        run.count = count;
        m_pages.insert(m_pages.begin() + at, run);
        m_first.insert(m_first.begin() + at, 0);
        nLines += count;
        renumberFrom(at);
        syncCounts();
        pageOut = at;
        return run.recs;
    }
}

void CLineMgrImpl::closeRun(int index, int count, SLoose *out)
{
    if (count <= 0)
        return;
    int offset = 0;
    // A large page with lines after the run is cut first, so that only the
    // lines of one page of PageLines move down.
    const int lastPage = locate(index + count - 1, offset);
    if (m_pages[size_t(lastPage)].count > PageLines && offset + 1 < m_pages[size_t(lastPage)].count)
        cutPage(lastPage);
    const int first = locate(index, offset);
    int p = first;
    for (int left = count; left > 0; ++p, offset = 0) {
        SPage &page = m_pages[size_t(p)];
        const int take = std::min(left, page.count - offset);
        SLineRecord *at = page.recs + offset;
        if (out) {
            for (int i = 0; i < take; ++i)
                out[i] = SLoose{at[i], page.base};
            out += take;
        } else {
            for (int i = 0; i < take; ++i)
                dropText(at[i]);
        }
        moveRecords(at, at + take, page.count - offset - take);
        page.count -= take;
        if (page.count == 0)
            page.base = nullptr;
        left -= take;
    }
    nLines -= count;
    // Pages left empty go; an empty table keeps one page.
    int nonEmpty = 0;
    for (int q = first; q < p; ++q)
        nonEmpty += m_pages[size_t(q)].count > 0 ? 1 : 0;
    const bool keepOne = int(m_pages.size()) - (p - first) + nonEmpty == 0;
    int kept = first;
    for (int q = first; q < p; ++q) {
        if (m_pages[size_t(q)].count == 0 && !(keepOne && q == first)) {
            allocSize -= m_pages[size_t(q)].room;
            releaseBlock(m_pages[size_t(q)].block);
        } else {
            m_pages[size_t(kept++)] = m_pages[size_t(q)];
        }
    }
    if (kept < p) {
        m_pages.erase(m_pages.begin() + kept, m_pages.begin() + p);
        m_first.erase(m_first.begin() + kept, m_first.begin() + p);
    }
    renumberFrom(first);
    mergeSmallPage(std::min(first, int(m_pages.size()) - 1));
    syncCounts();
}

template <typename F> void CLineMgrImpl::forRange(int first, int end, F f)
{
    if (end <= first)
        return;
    int offset = 0;
    int p = locate(first - 1, offset);
    for (int i = 0; i < end - first; ++p, offset = 0) {
        SPage &page = m_pages[size_t(p)];
        for (; offset < page.count && i < end - first; ++offset, ++i)
            f(page, page.recs[offset], i);
    }
}

template <typename S> void CLineMgrImpl::placeRange(int first, int end, const std::vector<SLoose> &aside, S source)
{
    if (end <= first)
        return;
    const int n = end - first;
    int offset = 0;
    // A page of a loader's run spans as much of the text as offsets reach:
    // cut into pages of PageLines records, each can take an origin of its
    // own that reaches the lines it gets.
    for (int p = locate(first - 1, offset); p < int(m_pages.size()) && m_first[size_t(p)] < end - 1; ++p)
        if (m_pages[size_t(p)].count > PageLines)
            cutPage(p);
    int p = locate(first - 1, offset);
    for (int i = 0; i < n; ++p, offset = 0) {
        SPage &page = m_pages[size_t(p)];
        const int from = offset, to = std::min(page.count, offset + (n - i));
        // The span of the texts the page's records will name: those placed
        // here and those of the page's other lines, which stay.
        const QChar *low = nullptr, *high = nullptr;
        const auto widen = [&](const QChar *base, const SLineRecord &r) {
            if (!base || !r.ref || (r.ref & SideBit))
                return;
            const QChar *chars = base + (r.ref >> LengthBits);
            if (!low || chars < low)
                low = chars;
            if (!high || chars > high)
                high = chars;
        };
        for (int k = 0; k < page.count; ++k) {
            if (k < from || k >= to) {
                widen(page.base, page.recs[k]);
            } else {
                const SLoose &loose = aside[size_t(source(i + k - from))];
                widen(loose.base, loose.rec);
            }
        }
        if (low && low != page.base && high - low < OffsetLimit) {
            const QChar *old = page.base;
            page.base = low;
            for (int k = 0; k < page.count; ++k) {
                SLineRecord &r = page.recs[k];
                if ((k < from || k >= to) && r.ref && !(r.ref & SideBit))
                    r.ref = offsetRef(page, old + (r.ref >> LengthBits), int(r.ref & LengthMask));
            }
        }
        for (int k = from; k < to; ++k, ++i)
            place(page, &page.recs[k], aside[size_t(source(i))]);
    }
}

namespace {

// Room for n records out of their pages, in large pages where it is large:
// a table of a million lines is written at once, and four-kilobyte pages
// would cost a fault each.
template <typename T> std::vector<T> looseRecords(int n)
{
    std::vector<T> out;
    out.reserve(size_t(n));
    adviseHugePages(out.data(), qint64(sizeof(T)) * n);
    out.resize(size_t(n));
    return out;
}

}  // namespace

void CLineMgrImpl::copyRange(int first, int end, SLoose *out, bool back)
{
    forRange(first, end, [&](SPage &page, SLineRecord &r, int i) {
        if (back)
            place(page, &r, out[i]);
        else
            out[i] = SLoose{r, page.base};
    });
}

bool CLineMgrImpl::isConsistent() const
{
    qint64 lines = 0, room = 0;
    // Each side entry is named by one record or is free, never both.
    std::vector<char> named(m_side.size(), 0);
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const SPage &page = m_pages[p];
        if (m_first[p] != lines || page.count < 0 || page.count > page.room || page.block->users < 1)
            return false;
        if (page.count == 0 && m_pages.size() > 1 && p + 1 < m_pages.size())
            return false;
        for (int i = 0; i < page.count; ++i) {
            const quint32 ref = page.recs[i].ref;
            if (ref & SideBit) {
                const quint32 s = ref & ~SideBit;
                if (s >= m_side.size() || named[s] || !m_side[s].text)
                    return false;
                named[s] = 1;
            } else if (ref && (!page.base || (ref & LengthMask) == 0)) {
                return false;
            }
        }
        lines += page.count;
        room += page.room;
    }
    for (const quint32 s : m_freeSide) {
        if (s >= m_side.size() || named[s] || m_side[s].text)
            return false;
        named[s] = 2;
    }
    if (std::find(named.begin(), named.end(), 0) != named.end())
        return false;
    return m_first.size() == m_pages.size() && lines == nLines && room == allocSize && gapSize == allocSize - nLines
           && gapBegin == nLines;
}

CLineMgrImpl::SUse CLineMgrImpl::use() const
{
    SUse u;
    u.sideBytes = qint64(m_side.capacity() * sizeof(SLineText) + m_freeSide.capacity() * sizeof(quint32));
    for (const SLineText &t : m_side) {
        if (!t.text)
            continue;
        ++u.sideLines;
        if (t.isShared()) {
            ++u.ownLines;
            u.ownBytes += 16 + qint64(t.textLength()) * qint64(sizeof(QChar));
        }
    }
    return u;
}

void CLineMgrImpl::reset(int capacity)
{
    if (capacity < 1)
        capacity = GrowStep;
    if (nLines == 0 && m_pages.size() == 1 && m_pages[0].room >= capacity && m_pages[0].block->users == 1) {
        // Keep the page; it holds no line.
        m_pages[0].base = nullptr;
        std::vector<SLineText>().swap(m_side);
        std::vector<quint32>().swap(m_freeSide);
    } else {
        freeAll();
        m_pages.push_back(newPage(capacity));
        m_first.push_back(0);
    }
    endsWithNewline = true;
    nLines = 0;
    syncCounts();
}

void CLineMgrImpl::grow(int extra)
{
    if (extra <= 0)
        extra = std::max(int(GrowStep), allocSize / 2);
    int room = extra;
    if (!m_pages.empty() && m_pages.back().count == 0) {
        // An empty last page is replaced by a larger one.
        room += m_pages.back().room;
        dropPage(int(m_pages.size()) - 1);
    }
    m_pages.push_back(newPage(room));
    m_first.push_back(nLines);
    syncCounts();
}

SLineRecord &CLineMgrImpl::recordIn(int index, int &page)
{
    int offset = 0;
    page = locate(index, offset);
    return m_pages[size_t(page)].recs[offset];
}

bool CLineMgrImpl::appendText(const QString &text, bool unmarked)
{
    if (text.isEmpty())
        return false;
    SLineText t;
    int p = 0;
    if (endsWithNewline || nLines == 0) {
        SLineRecord &r = *new (openRun(nLines, 1, p)) SLineRecord;
        t.setShared(text);
        setText(m_pages[size_t(p)], r, std::move(t));
        if (!unmarked)
            r.flags |= LineFlags::ChangeMarks;
    } else {
        SLineRecord &r = recordIn(nLines - 1, p);
        t.setShared(lineString(nLines) + text);
        setText(m_pages[size_t(p)], r, std::move(t));
        if (!unmarked)
            r.flags |= LineFlags::ChangeMarks;
    }
    endsWithNewline = isNewlineChar(text.back());
    return true;
}

bool CLineMgrImpl::appendChars(const QChar *chars, int length)
{
    if (!chars || length <= 0)
        return false;
    int p = 0;
    if (endsWithNewline || nLines == 0) {
        SLineRecord &r = *new (openRun(nLines, 1, p)) SLineRecord;
        setBorrowedText(m_pages[size_t(p)], r, chars, length);
        r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    } else {
        SLineRecord &r = recordIn(nLines - 1, p);
        SLineText t;
        t.setShared(lineString(nLines) + QString(chars, length));
        setText(m_pages[size_t(p)], r, std::move(t));
        r.resetFlags();
        r.flags |= LineFlags::ChangeMarks;
    }
    endsWithNewline = isNewlineChar(chars[length - 1]);
    return true;
}

bool CLineMgrImpl::insertLine(int index, const QString &text)
{
    if (text.isEmpty() || index < 0)
        return false;
    if (index >= nLines)
        return appendText(text, false);
    return insertLineCopy(index, text.constData(), int(text.size()));
}

bool CLineMgrImpl::insertLineCopy(int index, const QChar *chars, int length)
{
    if (!chars || length <= 0 || index < 0)
        return false;
    if (index >= nLines)
        return appendText(QString(chars, length), false);
    int p = 0;
    SLineRecord &r = *new (openRun(index, 1, p)) SLineRecord;
    SLineText t;
    t.setShared(chars, length);
    setText(m_pages[size_t(p)], r, std::move(t));
    r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::insertLineText(int index, SLineText &&t)
{
    const int len = t.textLength();
    if (len <= 0 || index < 0 || index > nLines || (index == nLines && nLines > 0 && !endsWithNewline))
        return false;
    const bool nl = isNewlineChar(t.text[len - 1]);
    if (index < nLines && !nl)
        return false;
    int p = 0;
    SLineRecord &r = *new (openRun(index, 1, p)) SLineRecord;
    setText(m_pages[size_t(p)], r, std::move(t));
    r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    if (index == nLines - 1)
        endsWithNewline = nl;
    return true;
}

bool CLineMgrImpl::insertChars(int index, const QChar *chars, int length)
{
    if (!chars || length <= 0 || index < 0)
        return false;
    if (index >= nLines)
        return appendChars(chars, length);
    int p = 0;
    SLineRecord &r = *new (openRun(index, 1, p)) SLineRecord;
    setBorrowedText(m_pages[size_t(p)], r, chars, length);
    r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::removeLine(int line, QString &removed)
{
    if (line < 1 || line > nLines)
        return false;
    const bool wasLast = line == nLines;
    removed = lineString(line);
    closeRun(line - 1, 1, nullptr);
    if (wasLast)
        endsWithNewline = true;
    return true;
}

bool CLineMgrImpl::setLineText(int line, const QString &text, QString &old)
{
    return setLineText(line, text, &old);
}

bool CLineMgrImpl::setLineText(int line, const QString &text, QString *old)
{
    if (line < 1 || line > nLines || text.isEmpty())
        return false;
    const bool nl = isNewlineChar(text.back());
    if (line == nLines)
        endsWithNewline = nl;
    else if (!nl)
        return false;
    if (old)
        *old = lineString(line);
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    SLineText t;
    t.setShared(text);
    setText(m_pages[size_t(p)], r, std::move(t));
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

template <typename Check, typename Edit>
bool CLineMgrImpl::editUnits(int line, int offset, int count, Check check, Edit edit)
{
    if (line < 1 || line > nLines || offset < 0 || count <= 0)
        return false;
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    int len = 0;
    const QChar *text = textOf(m_pages[size_t(p)].base, r, len);
    if (offset > len || !check(text, len))
        return false;
    edit(sideText(m_pages[size_t(p)], r));
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::insertUnits(int line, int offset, const QChar *chars, int count)
{
    return chars
           && editUnits(
               line,
               offset,
               count,
               [&](const QChar *text, int len) {
                   if (count > INT_MAX - len || std::any_of(chars, chars + count, isNewlineChar))
                       return false;
                   // Within a line its line end stays last; only the
                   // last line without one may grow at its end.
                   return !(offset == len && len > 0 && isNewlineChar(text[len - 1]));
               },
               [&](SLineText &t) { t.insertUnits(offset, chars, count); });
}

bool CLineMgrImpl::overwriteUnits(int line, int offset, const QChar *chars, int count)
{
    return chars
           && editUnits(
               line,
               offset,
               count,
               [&](const QChar *text, int len) {
                   return count <= len - offset && !std::any_of(chars, chars + count, isNewlineChar)
                          && !std::any_of(text + offset, text + offset + count, isNewlineChar);
               },
               [&](SLineText &t) { t.overwriteUnits(offset, chars, count); });
}

bool CLineMgrImpl::replaceLineEnd(int line, int offset, const QChar *chars, int count)
{
    if (line < 1 || line > nLines || offset <= 0 || count <= 0 || !chars)
        return false;
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    int len = 0;
    textOf(m_pages[size_t(p)].base, r, len);
    if (offset > len || count > INT_MAX - offset)
        return false;
    const bool nl = isNewlineChar(chars[count - 1]);
    if (line != nLines && !nl)
        return false;
    if (line == nLines)
        endsWithNewline = nl;
    SLineText &t = sideText(m_pages[size_t(p)], r);
    if (offset < len)
        t.removeUnits(offset, len - offset);
    t.insertUnits(offset, chars, count);
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::removeUnits(int line, int offset, int count)
{
    if (line < 1 || line > nLines || offset < 0 || count <= 0)
        return false;
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    int len = 0;
    const QChar *text = textOf(m_pages[size_t(p)].base, r, len);
    if (count >= len || offset > len - count)
        return false;
    const QChar last = offset + count == len ? text[offset - 1] : text[len - 1];
    const bool nl = isNewlineChar(last);
    if (line != nLines && !nl)
        return false;
    if (line == nLines)
        endsWithNewline = nl;
    sideText(m_pages[size_t(p)], r).removeUnits(offset, count);
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

void CLineMgrImpl::reserveSideTexts(size_t more)
{
    const size_t want = m_side.size() + (more - std::min(more, m_freeSide.size()));
    if (want <= m_side.capacity())
        return;
    std::vector<SLineText> grown;
    grown.reserve(want);
    adviseHugePages(grown.data(), qint64(sizeof(SLineText)) * qint64(want));
    for (SLineText &t : m_side)
        grown.push_back(std::move(t));
    m_side.swap(grown);
}

SLineRecord *CLineMgrImpl::exchangeText(int line, SLineText &other, quint32 *flagsBefore, bool endKnown)
{
    if (line < 1 || line > nLines || other.textLength() == 0)
        return nullptr;
    if (line == nLines)
        endsWithNewline = isNewlineChar(other.text[other.textLength() - 1]);
    else if (!endKnown && !isNewlineChar(other.text[other.textLength() - 1]))
        return nullptr;
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    if (flagsBefore)
        *flagsBefore = r.flags;
    SPage &page = m_pages[size_t(p)];
    const quint32 otherFlags = other.flags;
    SLineText old = takeText(page.base, r);
    setText(page, r, std::move(other));
    other = std::move(old);
    other.flags = otherFlags;
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return &r;
}

bool CLineMgrImpl::takeLines(const std::vector<int> &lines, std::vector<SLineText> &taken)
{
    if (lines.empty())
        return true;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 1 || lines[i] > nLines || (i > 0 && lines[i] <= lines[i - 1]))
            return false;
    // The span from the first line to the last comes out whole; the taken
    // lines go to `taken`, the kept ones back in one run.
    const int first = lines.front(), span = lines.back() - first + 1;
    std::vector<SLoose> buf(static_cast<size_t>(span));
    closeRun(first - 1, span, buf.data());
    taken.reserve(taken.size() + lines.size());
    size_t next = 0;
    int kept = 0;
    for (int i = 0; i < span; ++i) {
        if (next < lines.size() && lines[next] == first + i) {
            taken.push_back(takeText(buf[size_t(i)].base, buf[size_t(i)].rec));
            ++next;
        } else {
            buf[size_t(kept++)] = buf[size_t(i)];
        }
    }
    if (kept > 0) {
        int p = 0;
        SLineRecord *dst = openRun(first - 1, kept, p);
        for (int i = 0; i < kept; ++i)
            place(m_pages[size_t(p)], dst + i, buf[size_t(i)]);
    }
    return true;
}

bool CLineMgrImpl::putLines(const std::vector<int> &lines, std::vector<SLineText> &in)
{
    if (lines.empty())
        return true;
    const int count = int(lines.size());
    if (in.size() != lines.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 1 || lines[i] > nLines + count || (i > 0 && lines[i] <= lines[i - 1]))
            return false;
    // The lines now in the span the put ones will cover come out, and the
    // span goes back in one run with the put lines between them.
    const int first = lines.front(), span = lines.back() - first + 1, present = span - count;
    std::vector<SLoose> buf(static_cast<size_t>(present));
    closeRun(first - 1, present, buf.data());
    int p = 0;
    SLineRecord *dst = openRun(first - 1, span, p);
    size_t next = 0;
    int from = 0;
    for (int i = 0; i < span; ++i) {
        if (next < lines.size() && lines[next] == first + i) {
            SLineRecord &r = *new (dst + i) SLineRecord;
            r.flags = in[next].flags;
            setText(m_pages[size_t(p)], r, std::move(in[next++]));
        } else {
            place(m_pages[size_t(p)], dst + i, buf[size_t(from++)]);
        }
    }
    return true;
}

bool CLineMgrImpl::appendAll(CLineMgrImpl &other)
{
    if (other.nLines == 0)
        return false;
    // The other table's side list joins this one's: taken whole when this
    // one names no entry, else after it, with the other's records renumbered.
    if (!other.m_side.empty()) {
        if (m_side.size() == m_freeSide.size()) {
            m_side.swap(other.m_side);
            m_freeSide.swap(other.m_freeSide);
        } else {
            const quint32 shift = quint32(m_side.size());
            for (SPage &page : other.m_pages)
                for (int i = 0; i < page.count; ++i)
                    if (page.recs[i].ref & SideBit)
                        page.recs[i].ref += shift;
            m_side.reserve(m_side.size() + other.m_side.size());
            for (SLineText &t : other.m_side)
                m_side.push_back(std::move(t));
            for (const quint32 s : other.m_freeSide)
                m_freeSide.push_back(s + shift);
        }
        std::vector<SLineText>().swap(other.m_side);
        std::vector<quint32>().swap(other.m_freeSide);
    }
    // Its pages join this one's after the last page (an empty last page
    // goes): no record is copied.
    while (!m_pages.empty() && m_pages.back().count == 0)
        dropPage(int(m_pages.size()) - 1);
    const int from = int(m_pages.size());
    for (const SPage &page : other.m_pages) {
        if (page.count == 0) {
            releaseBlock(page.block);
            continue;
        }
        m_pages.push_back(page);
        m_first.push_back(0);
        allocSize += page.room;
    }
    renumberFrom(from);
    nLines += other.nLines;
    endsWithNewline = other.endsWithNewline;
    syncCounts();
    // The other table is left without pages, empty and usable.
    other.m_pages.clear();
    other.m_first.clear();
    other.m_hint.store(0, std::memory_order_relaxed);
    other.allocSize = 0;
    other.nLines = 0;
    other.syncCounts();
    other.endsWithNewline = true;
    return true;
}

bool CLineMgrImpl::appendCopyOf(const CLineMgrImpl &source, int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, source.nLines);
    if (last < first || (nLines > 0 && !endsWithNewline) || &source == this)
        return false;
    const int count = last - first + 1;
    // The lines go in pages of PageLines records; each page takes the
    // lowest of its borrowed texts for its origin where all of them then
    // fit in offsets (an edited text's lines lie in other buffers than the
    // loaded ones), else the first.
    struct SLine {
        const QChar *chars;
        int length;
        quint32 flags;
        const SLineText *shared;
    };
    std::vector<SLine> lines;
    lines.reserve(size_t(std::min(count, int(PageLines))));
    std::vector<SPage> run;
    const auto putPage = [&] {
        const QChar *low = nullptr, *high = nullptr;
        for (const SLine &l : lines)
            if (!l.shared && l.chars) {
                low = !low || l.chars < low ? l.chars : low;
                high = !high || l.chars + l.length > high ? l.chars + l.length : high;
            }
        SPage page = newPage(int(lines.size()));
        page.base = low && high - low < OffsetLimit ? low : nullptr;
        page.count = int(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            SLineRecord &r = *new (page.recs + k) SLineRecord;
            r.flags = lines[k].flags;
            if (lines[k].shared)
                r.ref = newSide(SLineText(*lines[k].shared));
            else
                setBorrowedText(page, r, lines[k].chars, lines[k].length);
        }
        run.push_back(page);
        lines.clear();
    };
    int offset = 0;
    for (int p = source.locate(first - 1, offset), left = count; left > 0; ++p, offset = 0) {
        const SPage &from = source.m_pages[size_t(p)];
        for (; offset < from.count && left > 0; ++offset, --left) {
            const SLineRecord &r = from.recs[offset];
            SLine l{nullptr, 0, r.flags, nullptr};
            if (r.ref & SideBit) {
                const SLineText &t = source.m_side[r.ref & ~SideBit];
                if (t.isShared())
                    l.shared = &t;
                else
                    l.chars = t.text, l.length = t.length;
            } else if (r.ref) {
                l.chars = from.base + (r.ref >> LengthBits);
                l.length = int(r.ref & LengthMask);
            }
            lines.push_back(l);
            if (int(lines.size()) == PageLines)
                putPage();
        }
    }
    if (!lines.empty())
        putPage();
    const int at = runPlace(nLines);
    placeRun(at, run, count);
    int length = 0;
    const QChar *text = source.getLineText(last, length);
    endsWithNewline = text && length > 0 && isNewlineChar(text[length - 1]);
    return true;
}

bool CLineMgrImpl::appendBorrowedRun(const QChar *text, const qint32 *lengths, int count, quint32 flags)
{
    return insertBorrowedRun(nLines, text, lengths, count, flags);
}

bool CLineMgrImpl::insertBorrowedRun(int index, const QChar *text, const qint32 *lengths, int count, quint32 flags)
{
    if (count < 1 || !text || !lengths || index < 0 || index > nLines || count > INT_MAX / 2 - nLines)
        return false;
    qint64 units = 0;
    for (int i = 0; i < count; ++i) {
        if (lengths[i] < 1)
            return false;
        units += lengths[i];
    }
    const bool append = index == nLines;
    const bool endsWithLineEnd = isNewlineChar(text[units - 1]);
    if (append ? !endsWithNewline : !endsWithLineEnd)
        return false;
    const int at = runPlace(index);
    // A page per run of lines whose offsets from its first line fit a
    // record; a line too long for one gets a side entry in its page.
    std::vector<SPage> run;
    qint64 from = 0;  // units from `text` to the line
    for (int i = 0; i < count;) {
        int n = 0;
        for (qint64 span = 0; i + n < count && span < OffsetLimit; ++n)
            span += lengths[i + n];
        SPage page = newPage(n);
        page.base = text + from;
        page.count = n;
        for (int k = 0; k < n; ++k) {
            const qint32 len = lengths[i + k];
            SLineRecord &r = page.recs[k];
            r.flags = flags;
            if (quint32(len) <= LengthMask) {
                r.ref = (quint32(from - (page.base - text)) << LengthBits) | quint32(len);
            } else {
                SLineText t;
                t.setBorrowed(text + from, len);
                r.ref = newSide(std::move(t));
            }
            from += len;
        }
        run.push_back(page);
        i += n;
    }
    placeRun(at, run, count);
    if (append)
        endsWithNewline = endsWithLineEnd;
    return true;
}

int CLineMgrImpl::runPlace(int index)
{
    if (index >= nLines) {
        while (!m_pages.empty() && m_pages.back().count == 0)
            dropPage(int(m_pages.size()) - 1);
        return int(m_pages.size());
    }
    int offset = 0;
    int at = locate(index, offset);
    if (offset > 0) {
        SPage &page = m_pages[size_t(at)];
        const SPage tail{page.recs + offset, page.count - offset, page.room - offset, page.block, page.base};
        ++page.block->users;
        page.count = offset;
        page.room = offset;
        ++at;
        m_pages.insert(m_pages.begin() + at, tail);
        m_first.insert(m_first.begin() + at, 0);
    }
    return at;
}

void CLineMgrImpl::placeRun(int at, const std::vector<SPage> &run, int count)
{
    m_pages.insert(m_pages.begin() + at, run.begin(), run.end());
    m_first.insert(m_first.begin() + at, run.size(), 0);
    nLines += count;
    renumberFrom(at);
    syncCounts();
}

bool CLineMgrImpl::removeRun(int first, int count)
{
    if (count < 1 || first < 1 || first > nLines - count + 1)
        return false;
    const bool throughLast = first + count - 1 == nLines;
    closeRun(first - 1, count, nullptr);
    // The line now last was an inner one.
    if (throughLast)
        endsWithNewline = true;
    return true;
}

bool CLineMgrImpl::appendBorrowedText(const QChar *text, qsizetype size, quint32 flags)
{
    return insertBorrowedText(nLines, text, size, flags);
}

bool CLineMgrImpl::insertBorrowedText(int index, const QChar *text, qsizetype size, quint32 flags)
{
    if (!text || size < 1 || index < 0 || index > nLines)
        return false;
    const bool append = index == nLines;
    const bool endsWithLineEnd = isNewlineChar(text[size - 1]);
    if (append ? !endsWithNewline : !endsWithLineEnd)
        return false;
    const QChar *const end = text + size;
    // First the lines of each page (a run whose offsets from its first line
    // fit a record), then the records, each page allocated once.
    std::vector<int> pageLines;
    qint64 lines = 0;
    for (const QChar *p = text, *pageStart = text; p < end;) {
        if (pageLines.empty() || p - pageStart >= OffsetLimit) {
            pageLines.push_back(0);
            pageStart = p;
        }
        p += lineLengthAt(p, end);
        ++pageLines.back();
        ++lines;
    }
    if (lines > INT_MAX / 2 - nLines)
        return false;
    const int at = runPlace(index);
    std::vector<SPage> run;
    const QChar *p = text;
    for (const int n : pageLines) {
        SPage page = newPage(n);
        page.base = p;
        page.count = n;
        for (int k = 0; k < n; ++k) {
            const qsizetype len = lineLengthAt(p, end);
            SLineRecord &r = page.recs[k];
            r.flags = flags;
            if (quint64(len) <= LengthMask) {
                r.ref = (quint32(p - page.base) << LengthBits) | quint32(len);
            } else {
                SLineText t;
                t.setBorrowed(p, int(std::min<qsizetype>(len, INT_MAX)));
                r.ref = newSide(std::move(t));
            }
            p += len;
        }
        run.push_back(page);
    }
    placeRun(at, run, int(lines));
    if (append)
        endsWithNewline = endsWithLineEnd;
    return true;
}

bool CLineMgrImpl::ownBorrowedLine(int line, const QChar *chars, int length)
{
    if (line < 1 || line > nLines || !chars || length < 1)
        return false;
    int p = 0;
    SLineRecord &r = recordIn(line - 1, p);
    if (r.ref & SideBit) {
        SLineText &t = m_side[r.ref & ~SideBit];
        return !t.isShared() && t.text == chars && t.length == length && t.ownIfLong(1);
    }
    int len = 0;
    if (textOf(m_pages[size_t(p)].base, r, len) != chars || len != length)
        return false;
    return sideText(m_pages[size_t(p)], r).ownIfLong(1);
}

bool CLineMgrImpl::permuteLines(int first, int end, const std::vector<int> &p, bool inverse)
{
    if (first < 1 || end > nLines + 1 || end - first < 1 || int(p.size()) < end - first)
        return false;
    const int n = end - first;
    // Only a true permutation of the range may move records: anything else
    // would lose one line and duplicate another.
    std::vector<bool> seen(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        const int target = p[size_t(i)];
        if (target < first || target >= end || seen[size_t(target - first)])
            return false;
        seen[size_t(target - first)] = true;
    }
    std::vector<SLoose> aside = looseRecords<SLoose>(n);
    copyRange(first, end, aside.data(), false);
    if (!inverse) {
        // The permutation names the old line of each place: no table of
        // its own (fresh memory is what a million lines cost most).
        placeRange(first, end, aside, [&](int i) { return p[size_t(i)] - first; });
        return true;
    }
    // Which old line each place gets.
    std::vector<int> source(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        source[size_t(p[size_t(i)] - first)] = i;
    placeRange(first, end, aside, [&](int i) { return source[size_t(i)]; });
    return true;
}

namespace {

// A line's sort key: its text and, packed into two words, the eight units
// from the depth its group has reached (a unit per 16 bits, the first unit
// highest, units past the end zero).
struct SSortKey {
    quint64 head[2];
    const QChar *start;
    int length;
    int index;
};

constexpr int PackedUnits = 8;

void packHead(SSortKey &k, int depth)
{
    k.head[0] = k.head[1] = 0;
    const int m = std::min(k.length - depth, PackedUnits);
    for (int u = 0; u < m; ++u)
        k.head[u / 4] |= quint64(k.start[depth + u].unicode()) << (48 - 16 * (u % 4));
}

// How many units of the packed part a key at this depth still has
// (PackedUnits + 1: it goes on past them).
int unitsLeft(const SSortKey &k, int depth)
{
    return std::min(k.length - depth, PackedUnits + 1);
}

// The order of keys packed at one depth: packed units, then units left, then
// line index. It is strict, so any sorting method gives the same result.
struct SPackedLess {
    int depth;
    bool operator()(const SSortKey &a, const SSortKey &b) const
    {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        const int ra = unitsLeft(a, depth), rb = unitsLeft(b, depth);
        if (ra != rb)
            return ra < rb;
        return a.index < b.index;
    }
};

struct SKeyGroup {
    size_t begin, end;
    int depth;
};

// Appends to `groups` each run of sorted keys [begin, end) that is equal at
// this depth and goes on past it (two keys or more).
void collectGroups(const std::vector<SSortKey> &keys, size_t begin, size_t end, int depth,
                   std::vector<SKeyGroup> &groups)
{
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        if (unitsLeft(keys[i], depth) > PackedUnits) {
            while (j < end && keys[j].head[0] == keys[i].head[0] && keys[j].head[1] == keys[i].head[1])
                ++j;
            if (j - i > 1)
                groups.push_back({i, j, depth + PackedUnits});
        }
        i = j;
    }
}

// Sorts a group of keys equal up to its depth, and the groups inside it.
void sortGroup(std::vector<SSortKey> &keys, SKeyGroup top)
{
    std::vector<SKeyGroup> work{top};
    while (!work.empty()) {
        const SKeyGroup g = work.back();
        work.pop_back();
        const auto first = keys.begin() + qsizetype(g.begin), last = keys.begin() + qsizetype(g.end);
        for (auto it = first; it != last; ++it)
            packHead(*it, g.depth);
        std::sort(first, last, SPackedLess{g.depth});
        collectGroups(keys, g.begin, g.end, g.depth, work);
    }
}

// Orders the keys by their units compared as unsigned values, a key that is
// a prefix of another first, equal keys by line index (a stable sort).
// Instead of comparing texts all over memory, the keys are sorted by their
// packed eight units; each group of keys equal so far that still goes on is
// packed again from eight units further and sorted alone. Packed words order
// as their units do: where two differ, either both units exist or one key's
// missing unit (zero) meets a real unit, and that key, being shorter with an
// equal start, comes first anyway. Among keys whose packed units are equal,
// those that end within them come first, shorter before longer (each is a
// prefix of the rest).
// A large range is shared out to a few threads: the first packing is sorted
// in slices that are then merged, and the groups below it are taken one at a
// time by whichever thread is free.
void sortKeys(std::vector<SSortKey> &keys)
{
    const size_t n = keys.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = n < 200000 ? 1 : std::min<size_t>(4, cores);
    if (threads == 1) {
        sortGroup(keys, {0, n, 0});
        return;
    }
    const auto runAll = [threads](const std::function<void(size_t)> &job) {
        runOnThreads(int(threads), [&](int t) { job(size_t(t)); });
    };
    const SPackedLess less{0};
    std::vector<size_t> bounds(threads + 1);
    for (size_t t = 0; t <= threads; ++t)
        bounds[t] = n * t / threads;
    runAll([&](size_t t) {
        for (size_t i = bounds[t]; i < bounds[t + 1]; ++i)
            packHead(keys[i], 0);
        std::sort(keys.begin() + qsizetype(bounds[t]), keys.begin() + qsizetype(bounds[t + 1]), less);
    });
    // Merge neighbouring slices pairwise until one is left.
    std::vector<SSortKey> buffer(n);
    for (size_t width = 1; width < threads; width *= 2) {
        const size_t pairs = (threads - width + 2 * width - 1) / (2 * width);
        runOnThreads(int(pairs), [&](int k) {
            const size_t t = size_t(k) * 2 * width;
            const size_t a = bounds[t], m = bounds[t + width], e = bounds[std::min(t + 2 * width, threads)];
            std::merge(keys.begin() + qsizetype(a),
                       keys.begin() + qsizetype(m),
                       keys.begin() + qsizetype(m),
                       keys.begin() + qsizetype(e),
                       buffer.begin() + qsizetype(a),
                       less);
            std::copy(buffer.begin() + qsizetype(a), buffer.begin() + qsizetype(e), keys.begin() + qsizetype(a));
        });
    }
    buffer = {};
    std::vector<SKeyGroup> groups;
    collectGroups(keys, 0, n, 0, groups);
    std::atomic<size_t> next{0};
    runAll([&](size_t) {
        for (size_t i = next++; i < groups.size(); i = next++)
            sortGroup(keys, groups[i]);
    });
}

}  // namespace

void CLineMgrImpl::sortLines(std::vector<int> &permutation, const CTypeSettings *ts, bool ascending, int first, int end,
                             CLineBits &v23, CLineBits &v24, int keyColumn)
{
    permutation.clear();
    if (first < 1 || end > nLines + 1 || end - first < 1)
        return;
    const int n = end - first;
    std::vector<SSortKey> keys;
    keys.reserve(size_t(n));
    forRange(first, end, [&](SPage &page, SLineRecord &r, int i) {
        v23.push_back(r.changedSinceLoad());
        v24.push_back(r.changedSinceSave());
        r.flags |= LineFlags::ChangeMarks;
        int len = 0;
        const QChar *text = textOf(page.base, r, len);
        int skip = 0;
        if (keyColumn > 1 && len > 0) {
            if (g_columnIndexProc)
                skip = g_columnIndexProc(ts, text, text + len, keyColumn);
            else
                skip = std::min(len, keyColumn - 1);
            skip = std::clamp(skip, 0, len);
        }
        keys.push_back(SSortKey{{0, 0}, text ? text + skip : nullptr, len - skip, first - 1 + i});
    });
    sortKeys(keys);
    std::vector<SLoose> aside = looseRecords<SLoose>(n);
    copyRange(first, end, aside.data(), false);
    permutation.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        permutation[size_t(i)] = (ascending ? keys[size_t(i)] : keys[size_t(n - 1 - i)]).index + 1;
    placeRange(first, end, aside, [&](int i) { return permutation[size_t(i)] - first; });
}

void CLineMgrImpl::reverseLines(std::vector<int> &permutation, int first, int end, CLineBits &v23, CLineBits &v24)
{
    permutation.clear();
    if (first < 1 || end > nLines + 1 || end - first < 1)
        return;
    const int n = end - first;
    forRange(first, end, [&](SPage &, SLineRecord &r, int) {
        v23.push_back(r.changedSinceLoad());
        v24.push_back(r.changedSinceSave());
        r.flags |= LineFlags::ChangeMarks;
    });
    std::vector<SLoose> aside = looseRecords<SLoose>(n);
    copyRange(first, end, aside.data(), false);
    placeRange(first, end, aside, [&](int i) { return n - 1 - i; });
    permutation.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        permutation[size_t(i)] = end - 1 - i;
}

bool CLineMgrImpl::trimTrailingBlanks()
{
    bool changed = false;
    for (SPage &page : m_pages) {
        for (int i = 0; i < page.count; ++i) {
            SLineRecord &r = page.recs[i];
            int len = 0;
            const QChar *text = textOf(page.base, r, len);
            if (len == 0)
                continue;
            int contentEnd = len;
            while (contentEnd > 0 && isNewlineChar(text[contentEnd - 1]))
                --contentEnd;
            int blankStart = contentEnd;
            while (blankStart > 0 && isSpaceOrTab(text[blankStart - 1]))
                --blankStart;
            if (blankStart == contentEnd)
                continue;
            changed = true;
            // The trimmed text becomes a string of its own, so neither a shared
            // string used elsewhere nor a decoded buffer is written to.
            QString s(text, blankStart);
            s.append(text + contentEnd, len - contentEnd);
            SLineText t;
            t.setShared(s);
            setText(page, r, std::move(t));
        }
    }
    if (nLines > 0 && lineLength(nLines) == 0) {
        QString dummy;
        removeLine(nLines, dummy);
        // The new last line still ends with its newline.
    }
    return changed;
}

SLineRecord *CLineMgrImpl::lineRecord(int line)
{
    if (line < 1 || line > nLines)
        return nullptr;
    return recordAt(line - 1);
}

const SLineRecord *CLineMgrImpl::lineRecord(int line) const
{
    if (line < 1 || line > nLines)
        return nullptr;
    return recordAt(line - 1);
}

bool CLineMgrImpl::findRecord(int line, SLineRecord *&record)
{
    record = lineRecord(line);
    return record != nullptr;
}

bool CLineMgrImpl::copyRecord(int line, SLineText &record) const
{
    if (line < 1 || line > nLines)
        return false;
    int offset = 0;
    const SPage &page = m_pages[size_t(locate(line - 1, offset))];
    const SLineRecord &r = page.recs[offset];
    if (r.ref & SideBit) {
        record = m_side[r.ref & ~SideBit];
    } else {
        int length = 0;
        const QChar *text = textOf(page.base, r, length);
        record.setBorrowed(text, length);
    }
    record.flags = r.flags;
    return true;
}

int CLineMgrImpl::lineLength(int line) const
{
    int length = 0;
    getLineText(line, length);
    return length;
}

QString CLineMgrImpl::lineString(int line) const
{
    int length = 0;
    const QChar *text = getLineText(line, length);
    return text ? QString(text, length) : QString();
}

bool CLineMgrImpl::isLineChanged(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r && (r->flags & LineFlags::ChangeMarks) != 0;
}

bool CLineMgrImpl::getChangeMarks(int line, bool &sinceLoad, bool &sinceSave) const
{
    const SLineRecord *r = lineRecord(line);
    if (!r) {
        sinceLoad = sinceSave = false;
        return false;
    }
    sinceLoad = r->changedSinceLoad();
    sinceSave = r->changedSinceSave();
    return true;
}

bool CLineMgrImpl::setChangeMarks(int line, bool sinceLoad, bool sinceSave)
{
    SLineRecord *r = lineRecord(line);
    if (!r)
        return false;
    r->setFlag(LineFlags::ChangedSinceLoad, sinceLoad);
    r->setFlag(LineFlags::ChangedSinceSave, sinceSave);
    return true;
}

void CLineMgrImpl::saveChangeMarks(int first, int last, CLineBits &v23, CLineBits &v24) const
{
    for (int line = first; line <= last; ++line) {
        const SLineRecord *r = lineRecord(line);
        if (!r)
            continue;
        v23.push_back(r->changedSinceLoad());
        v24.push_back(r->changedSinceSave());
    }
}

void CLineMgrImpl::getUnsavedMarks(int first, int end, CLineBits &v24) const
{
    for (int line = first; line < end; ++line) {
        const SLineRecord *r = lineRecord(line);
        if (r)
            v24.push_back(r->changedSinceSave());
    }
}

void CLineMgrImpl::getUnsavedMarksOfSpan(const STextPos &from, const STextPos &to, CLineBits &v24) const
{
    getUnsavedMarks(from.line, to.offset != 0 ? to.line + 1 : to.line, v24);
}

void CLineMgrImpl::restoreChangeMarks(int line, const CLineBits &v23, const CLineBits &v24)
{
    forEachRecordFrom(*this, line, std::min(v23.size(), v24.size()), [&](SLineRecord &r, size_t i) {
        r.setFlag(LineFlags::ChangedSinceLoad, v23[i]);
        r.setFlag(LineFlags::ChangedSinceSave, v24[i]);
    });
}

void CLineMgrImpl::restoreChangedSinceLoad(int line, const CLineBits &v23)
{
    forEachRecordFrom(
        *this, line, v23.size(), [&](SLineRecord &r, size_t i) { r.setFlag(LineFlags::ChangedSinceLoad, v23[i]); });
}

void CLineMgrImpl::restoreChangedSinceSave(int line, const CLineBits &v24)
{
    forEachRecordFrom(
        *this, line, v24.size(), [&](SLineRecord &r, size_t i) { r.setFlag(LineFlags::ChangedSinceSave, v24[i]); });
}

void CLineMgrImpl::clearChangeMarks()
{
    forEachRecord([](SLineRecord &r) { r.flags &= ~LineFlags::ChangeMarks; });
}

void CLineMgrImpl::markAllLinesSaved()
{
    forEachRecord([](SLineRecord &r) { r.flags &= ~LineFlags::ChangedSinceSave; });
}

void CLineMgrImpl::describe(QString &out) const
{
    out = QStringLiteral(" allocSize = %1, nLines = %2, gapBegin = %3, gapEnd = %4, gapSize = %5")
              .arg(allocSize)
              .arg(nLines)
              .arg(gapBegin)
              .arg(gapBegin + gapSize)
              .arg(gapSize);
}

void makeLineTexts(std::vector<QString> &out, int n)
{
    out.clear();
    for (int i = 1; i <= n; ++i)
        out.push_back(QStringLiteral("line-%1\n").arg(i));
}
