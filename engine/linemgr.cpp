#include "engine/linemgr.h"

#include "engine/strutil.h"
#include "engine/delayedread.h"

#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <thread>
#include <cstring>
#include <new>

// Records are moved across the gap as plain bytes (a record owns its shared
// text through its text pointer, which nothing points back at), and an
// all-zero record is a valid empty one. The records of the gap are raw
// memory: a gap move shifts the lines over it and writes nothing else, a
// record is made where a line goes into the gap, and only the lines' records
// are destroyed.
static_assert(sizeof(SLineRecord) == 16, "a line record is a pointer, a length and flags");
static_assert(alignof(QChar) <= 8, "the characters of a shared text follow its head");

namespace {

CLineMgrImpl::ColumnIndexProc g_columnIndexProc = nullptr;

inline bool isNewlineChar(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

inline void zeroRecords(SLineRecord *p, int count)
{
    if (count > 0)
        std::memset(static_cast<void *>(p), 0, sizeof(SLineRecord) * size_t(count));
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

// ---- SLineRecord ----

void SLineRecord::releaseHead(const SSharedHead *head)
{
    auto *h = const_cast<SSharedHead *>(head);
    if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        h->~SSharedHead();
        ::operator delete(static_cast<void *>(h));
    }
}

SLineRecord::SLineRecord(const SLineRecord &other) : text(other.text), length(other.length), flags(other.flags)
{
    if (isShared())
        const_cast<SSharedHead *>(headOf(text))->refs.fetch_add(1, std::memory_order_relaxed);
}

SLineRecord &SLineRecord::operator=(const SLineRecord &other)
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

SLineRecord::SLineRecord(SLineRecord &&other) noexcept : text(other.text), length(other.length), flags(other.flags)
{
    other.text = nullptr;
    other.length = 0;
}

SLineRecord &SLineRecord::operator=(SLineRecord &&other) noexcept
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

QString SLineRecord::toString() const
{
    return text ? QString(text, textLength()) : QString();
}

void SLineRecord::setShared(const QString &s)
{
    setShared(s.constData(), int(s.size()));
}

void SLineRecord::setShared(const QChar *chars, int len)
{
    if (len <= 0 || !chars) {
        clearText();
        return;
    }
    // The new block is made before the old one goes: the characters may be
    // the old text's own.
    void *raw = ::operator new(sizeof(SSharedHead) + sizeof(QChar) * size_t(len));
    auto *head = new (raw) SSharedHead;
    head->refs.store(1, std::memory_order_relaxed);
    head->length = len;
    QChar *dst = reinterpret_cast<QChar *>(head + 1);
    std::memcpy(static_cast<void *>(dst), chars, sizeof(QChar) * size_t(len));
    releaseShared();
    text = dst;
    length = 0;
}

void SLineRecord::removeUnits(int offset, int count)
{
    const int len = textLength();
    if (isShared() && headOf(text)->refs.load(std::memory_order_acquire) == 1) {
        // The only reference: the tail moves down within the block.
        QChar *t = const_cast<QChar *>(text);
        std::memmove(static_cast<void *>(t + offset), t + offset + count, sizeof(QChar) * size_t(len - offset - count));
        const_cast<SSharedHead *>(headOf(text))->length = len - count;
        return;
    }
    QString s = toString();
    s.remove(offset, count);
    setShared(s);
}

void SLineRecord::setBorrowed(const QChar *chars, int len)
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

void SLineRecord::clearText()
{
    releaseShared();
    text = nullptr;
    length = 0;
}

// ---- CLineMgrImpl ----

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
    if (records) {
        forEachRecord([](SLineRecord &r) { r.~SLineRecord(); });
        ::operator delete(static_cast<void *>(records));
    }
}

void CLineMgrImpl::allocate(int capacity)
{
    if (capacity < 1)
        capacity = GrowStep;
    // The whole array is gap: raw memory, touched only as lines go in.
    void *raw = ::operator new(sizeof(SLineRecord) * size_t(capacity));
    adviseHugePages(raw, qint64(sizeof(SLineRecord)) * capacity);
    records = static_cast<SLineRecord *>(raw);
    allocSize = capacity;
}

void CLineMgrImpl::reset(int capacity)
{
    if (capacity < 1)
        capacity = GrowStep;
    if (records && nLines == 0 && allocSize >= capacity) {
        // Keep the array; the gap already covers it and holds no text.
    } else {
        if (records) {
            forEachRecord([](SLineRecord &r) { r.~SLineRecord(); });
            ::operator delete(static_cast<void *>(records));
            records = nullptr;
        }
        allocate(capacity);
    }
    endsWithNewline = true;
    nLines = 0;
    gapBegin = 0;
    gapSize = allocSize;
}

void CLineMgrImpl::moveGapTo(int index)
{
    if (index == gapBegin)
        return;
    if (index < gapBegin) {
        // Records index … gapBegin-1 go behind the gap.
        const int count = gapBegin - index;
        moveRecords(records + index + gapSize, records + index, count);
    } else {
        // Records after the gap, up to the new position, come down.
        const int count = index - gapBegin;
        moveRecords(records + gapBegin, records + gapBegin + gapSize, count);
    }
    gapBegin = index;
}

void CLineMgrImpl::grow(int extra)
{
    // Grow by at least the fixed step, and by half the table once it is
    // large, so that appending line after line stays linear overall.
    if (extra <= 0)
        extra = std::max(int(GrowStep), allocSize / 2);
    moveGapTo(nLines);
    const int newSize = allocSize + extra;
    SLineRecord *old = records;
    void *raw = ::operator new(sizeof(SLineRecord) * size_t(newSize));
    adviseHugePages(raw, qint64(sizeof(SLineRecord)) * newSize);
    records = static_cast<SLineRecord *>(raw);
    moveRecords(records, old, nLines);
    ::operator delete(static_cast<void *>(old));
    allocSize = newSize;
    gapSize += extra;
}

bool CLineMgrImpl::appendText(const QString &text, bool unmarked)
{
    if (text.isEmpty())
        return false;
    if (gapSize > 0)
        moveGapTo(nLines);
    else
        grow(0);
    if (endsWithNewline) {
        SLineRecord &r = *new (records + gapBegin) SLineRecord;
        r.setShared(text);
        r.flags = LineFlags::Default;
        if (!unmarked)
            r.flags |= LineFlags::ChangeMarks;
        ++gapBegin;
        --gapSize;
        ++nLines;
    } else {
        SLineRecord &r = records[indexOfLine(nLines)];
        r.setShared(r.toString() + text);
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
    if (gapSize > 0)
        moveGapTo(nLines);
    else
        grow(0);
    if (endsWithNewline) {
        SLineRecord &r = *new (records + gapBegin) SLineRecord;
        r.setBorrowed(chars, length);
        r.flags = LineFlags::Default | LineFlags::ChangeMarks;
        ++gapBegin;
        --gapSize;
        ++nLines;
    } else {
        SLineRecord &r = records[indexOfLine(nLines)];
        r.setShared(r.toString() + QString(chars, length));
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
    if (gapSize == 0)
        grow(0);
    moveGapTo(index);
    SLineRecord &r = *new (records + gapBegin) SLineRecord;
    r.setShared(text);
    r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    ++gapBegin;
    ++nLines;
    --gapSize;
    return true;
}

bool CLineMgrImpl::insertChars(int index, const QChar *chars, int length)
{
    if (!chars || length <= 0 || index < 0)
        return false;
    if (index >= nLines)
        return appendChars(chars, length);
    if (gapSize == 0)
        grow(0);
    moveGapTo(index);
    SLineRecord &r = *new (records + gapBegin) SLineRecord;
    r.setBorrowed(chars, length);
    r.flags = LineFlags::Default | LineFlags::ChangeMarks;
    ++gapBegin;
    ++nLines;
    --gapSize;
    return true;
}

bool CLineMgrImpl::removeLine(int line, QString &removed)
{
    if (line < 1 || line > nLines)
        return false;
    const bool wasLast = line == nLines;
    const int idx = line - 1;
    removed = records[indexOfLine(line)].toString();
    SLineRecord *rec;
    if (idx < gapBegin) {
        // Before the gap: the gap moves to just after it and extends backwards.
        moveGapTo(idx + 1);
        --gapBegin;
        rec = &records[gapBegin];
    } else {
        // After the gap: the gap moves up to it and extends forwards.
        moveGapTo(idx);
        rec = &records[gapBegin + gapSize];
    }
    rec->~SLineRecord();
    ++gapSize;
    --nLines;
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
    SLineRecord &r = records[indexOfLine(line)];
    if (old)
        *old = r.toString();
    r.setShared(text);
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::removeUnits(int line, int offset, int count)
{
    if (line < 1 || line > nLines || offset < 0 || count <= 0)
        return false;
    SLineRecord &r = records[indexOfLine(line)];
    const int len = r.textLength();
    if (count >= len || offset > len - count)
        return false;
    const QChar last = offset + count == len ? r.text[offset - 1] : r.text[len - 1];
    const bool nl = isNewlineChar(last);
    if (line != nLines && !nl)
        return false;
    if (line == nLines)
        endsWithNewline = nl;
    r.removeUnits(offset, count);
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::exchangeText(int line, SLineRecord &other)
{
    if (line < 1 || line > nLines || other.textLength() == 0)
        return false;
    const QChar last = other.text[other.textLength() - 1];
    if (line == nLines)
        endsWithNewline = isNewlineChar(last);
    else if (!isNewlineChar(last))
        return false;
    SLineRecord &r = records[indexOfLine(line)];
    std::swap(r.text, other.text);
    std::swap(r.length, other.length);
    r.setHeadingLevel(LineFlags::HeadingLevelUnknown);
    r.flags |= LineFlags::ChangeMarks;
    return true;
}

bool CLineMgrImpl::takeLines(const std::vector<int> &lines, std::vector<SLineRecord> &taken)
{
    if (lines.empty())
        return true;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 1 || lines[i] > nLines || (i > 0 && lines[i] <= lines[i - 1]))
            return false;
    // With the gap just before the first line, the span of lines up to the
    // last one is walked once: kept records come down over the gap, taken
    // ones go out, and the gap grows by what was taken.
    moveGapTo(lines.front() - 1);
    int dst = gapBegin, src = gapBegin + gapSize;
    size_t next = 0;
    for (int line = lines.front(); line <= lines.back(); ++line, ++src) {
        if (next < lines.size() && lines[next] == line) {
            taken.push_back(std::move(records[src]));
            ++next;
        } else {
            if (dst != src)
                moveRecords(records + dst, records + src, 1);
            ++dst;
        }
    }
    zeroRecords(records + dst, src - dst);
    const int count = int(lines.size());
    gapBegin = dst;
    gapSize += count;
    nLines -= count;
    return true;
}

bool CLineMgrImpl::putLines(const std::vector<int> &lines, std::vector<SLineRecord> &in)
{
    if (lines.empty())
        return true;
    const int count = int(lines.size());
    if (in.size() != lines.size())
        return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 1 || lines[i] > nLines + count || (i > 0 && lines[i] <= lines[i - 1]))
            return false;
    if (gapSize < count)
        grow(std::max(count - gapSize, std::max(int(GrowStep), allocSize / 2)));
    // The reverse walk: with the gap before the first line, records come
    // down from after the gap and the put ones go in between.
    moveGapTo(lines.front() - 1);
    int dst = gapBegin, src = gapBegin + gapSize;
    size_t next = 0;
    for (int line = lines.front(); line <= lines.back(); ++line, ++dst) {
        if (next < lines.size() && lines[next] == line) {
            new (&records[dst]) SLineRecord(std::move(in[next]));
            ++next;
        } else {
            moveRecords(records + dst, records + src, 1);
            ++src;
        }
    }
    zeroRecords(records + dst, src - dst);
    gapBegin = dst;
    gapSize -= count;
    nLines += count;
    return true;
}

bool CLineMgrImpl::appendAll(CLineMgrImpl &other)
{
    if (other.nLines == 0)
        return false;
    const int count = other.nLines;
    if (nLines <= count && other.allocSize - count >= nLines) {
        // A small table before a large one (the first lines of a file before
        // the rest read in the background): this table's lines go in front
        // of the other's and the other's array becomes this one's (the other
        // keeps this one's old array), so that two large tables are never
        // alive at once.
        other.moveGapTo(count);
        moveRecords(other.records + nLines, other.records, count);
        moveGapTo(nLines);
        moveRecords(other.records, records, nLines);
        zeroRecords(records, nLines);
        std::swap(records, other.records);
        std::swap(allocSize, other.allocSize);
        gapSize = allocSize - nLines;
    } else {
        grow(count);
        // grow() put the gap at the end; the other table's lines go in order.
        for (int line = 1; line <= count; ++line) {
            SLineRecord &src = other.records[other.indexOfLine(line)];
            moveRecords(records + gapBegin + line - 1, &src, 1);
            zeroRecords(&src, 1);
        }
    }
    nLines += count;
    gapBegin = nLines;
    gapSize -= count;
    endsWithNewline = other.endsWithNewline;
    // The other table keeps only empty records now.
    other.nLines = 0;
    other.gapBegin = 0;
    other.gapSize = other.allocSize;
    other.endsWithNewline = true;
    return true;
}

SLineRecord *CLineMgrImpl::appendRecords(int count)
{
    if (count < 1 || !endsWithNewline || count > INT_MAX / 2 - nLines)
        return nullptr;
    if (gapSize < count)
        grow(count - gapSize);
    else
        moveGapTo(nLines);
    SLineRecord *first = records + gapBegin;
    zeroRecords(first, count);
    gapBegin += count;
    gapSize -= count;
    nLines += count;
    return first;
}

void CLineMgrImpl::bringRangeBeforeGap(int end)
{
    // Lines [first, end) are 1-based; they lie before the gap when the gap
    // begins at record index end-1 or later.
    if (gapBegin < end - 1)
        moveGapTo(std::min(end - 1, nLines));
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
    bringRangeBeforeGap(end);
    std::vector<char> saved(sizeof(SLineRecord) * size_t(n));
    SLineRecord *aside = reinterpret_cast<SLineRecord *>(saved.data());
    moveRecords(aside, records + first - 1, n);
    for (int i = 0; i < n; ++i) {
        const int target = p[size_t(i)];
        if (!inverse)
            moveRecords(records + first - 1 + i, aside + (target - first), 1);
        else
            moveRecords(records + target - 1, aside + i, 1);
    }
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
        std::vector<std::thread> pool;
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(job, t);
        job(0);
        for (std::thread &t : pool)
            t.join();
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
        std::vector<std::thread> merges;
        for (size_t t = 0; t + width < threads; t += 2 * width) {
            const size_t a = bounds[t], m = bounds[t + width], e = bounds[std::min(t + 2 * width, threads)];
            merges.emplace_back([&keys, &buffer, a, m, e, less] {
                std::merge(keys.begin() + qsizetype(a),
                           keys.begin() + qsizetype(m),
                           keys.begin() + qsizetype(m),
                           keys.begin() + qsizetype(e),
                           buffer.begin() + qsizetype(a),
                           less);
                std::copy(buffer.begin() + qsizetype(a), buffer.begin() + qsizetype(e), keys.begin() + qsizetype(a));
            });
        }
        for (std::thread &t : merges)
            t.join();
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
    bringRangeBeforeGap(end);
    std::vector<SSortKey> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        SLineRecord &r = records[first - 1 + i];
        v23.push_back(r.changedSinceLoad());
        v24.push_back(r.changedSinceSave());
        r.flags |= LineFlags::ChangeMarks;
        const int len = r.textLength();
        int skip = 0;
        if (keyColumn > 1 && len > 0) {
            if (g_columnIndexProc)
                skip = g_columnIndexProc(ts, r.text, r.text + len, keyColumn);
            else
                skip = std::min(len, keyColumn - 1);
            skip = std::clamp(skip, 0, len);
        }
        keys.push_back(SSortKey{{0, 0}, r.text ? r.text + skip : nullptr, len - skip, first - 1 + i});
    }
    sortKeys(keys);
    std::vector<char> saved(sizeof(SLineRecord) * size_t(n));
    SLineRecord *aside = reinterpret_cast<SLineRecord *>(saved.data());
    moveRecords(aside, records + first - 1, n);
    permutation.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const SSortKey &k = ascending ? keys[size_t(i)] : keys[size_t(n - 1 - i)];
        permutation[size_t(i)] = k.index + 1;
        moveRecords(records + first - 1 + i, aside + (k.index - (first - 1)), 1);
    }
}

void CLineMgrImpl::reverseLines(std::vector<int> &permutation, int first, int end, CLineBits &v23, CLineBits &v24)
{
    permutation.clear();
    if (first < 1 || end > nLines + 1 || end - first < 1)
        return;
    const int n = end - first;
    bringRangeBeforeGap(end);
    for (int i = 0; i < n; ++i) {
        SLineRecord &r = records[first - 1 + i];
        v23.push_back(r.changedSinceLoad());
        v24.push_back(r.changedSinceSave());
        r.flags |= LineFlags::ChangeMarks;
    }
    for (int a = first - 1, b = end - 2; a < b; ++a, --b) {
        char tmp[sizeof(SLineRecord)];
        std::memcpy(tmp, static_cast<void *>(records + a), sizeof(SLineRecord));
        moveRecords(records + a, records + b, 1);
        std::memcpy(static_cast<void *>(records + b), tmp, sizeof(SLineRecord));
    }
    permutation.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        permutation[size_t(i)] = end - 1 - i;
}

bool CLineMgrImpl::trimTrailingBlanks()
{
    bool changed = false;
    for (int line = 1; line <= nLines; ++line) {
        SLineRecord &r = records[indexOfLine(line)];
        const int len = r.textLength();
        if (len == 0)
            continue;
        int contentEnd = len;
        while (contentEnd > 0 && isNewlineChar(r.text[contentEnd - 1]))
            --contentEnd;
        int blankStart = contentEnd;
        while (blankStart > 0 && isSpaceOrTab(r.text[blankStart - 1]))
            --blankStart;
        if (blankStart == contentEnd)
            continue;
        changed = true;
        // The trimmed text becomes a string of its own, so neither a shared
        // string used elsewhere nor a decoded buffer is written to.
        QString s(r.text, blankStart);
        s.append(r.text + contentEnd, len - contentEnd);
        if (s.isEmpty())
            r.clearText();
        else
            r.setShared(s);
    }
    if (nLines > 0 && records[indexOfLine(nLines)].textLength() == 0) {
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
    return &records[indexOfLine(line)];
}

const SLineRecord *CLineMgrImpl::lineRecord(int line) const
{
    if (line < 1 || line > nLines)
        return nullptr;
    return &records[indexOfLine(line)];
}

bool CLineMgrImpl::findRecord(int line, SLineRecord *&record)
{
    record = lineRecord(line);
    return record != nullptr;
}

bool CLineMgrImpl::copyRecord(int line, SLineRecord &record) const
{
    const SLineRecord *r = lineRecord(line);
    if (!r)
        return false;
    record = *r;
    return true;
}

const QChar *CLineMgrImpl::getLineText(int line, int &length) const
{
    const SLineRecord *r = lineRecord(line);
    if (!r) {
        length = 0;
        return nullptr;
    }
    length = r->textLength();
    return r->text;
}

int CLineMgrImpl::lineLength(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r ? r->textLength() : 0;
}

QString CLineMgrImpl::lineString(int line) const
{
    const SLineRecord *r = lineRecord(line);
    return r ? r->toString() : QString();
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
