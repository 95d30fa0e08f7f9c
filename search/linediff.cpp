#include "linediff.h"

#include "engine/asciichar.h"
#include "engine/charclass.h"
#include "engine/charwidth.h"
#include "engine/enginetext.h"
#include "engine/keypeek.h"
#include "engine/lineend.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace {

constexpr int kLineIterationLimit = 2000;
constexpr int kUnitDistanceLimit = 1000;

inline char16_t foldUnit(char16_t c, bool fold)
{
    return fold && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A hash of n units, eight bytes at a time (the passes confirm every
// equal hash by comparing the texts).
std::uint64_t hashUnits(const char16_t *p, int n)
{
    constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
    std::uint64_t h = std::uint64_t(n) * k;
    const char *b = reinterpret_cast<const char *>(p);
    size_t bytes = size_t(n) * sizeof(char16_t);
    for (; bytes >= 8; bytes -= 8, b += 8) {
        std::uint64_t w;
        std::memcpy(&w, b, 8);
        h = (std::rotl(h, 5) ^ w) * k;
    }
    if (bytes > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, b, bytes);
        h = (std::rotl(h, 5) ^ w) * k;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// ---- line comparators ----

struct SDiffLineText {
    const char16_t *p = nullptr;
    int n = 0;
};

SDiffLineText lineOf(const CEngineText &doc, int line, bool withLineEnd = false)
{
    SDiffLineText t;
    if (line < 1 || line > doc.lineCount())
        return t;
    int len = 0;
    const QChar *q = doc.getLineText(line, len);
    if (!q)
        return t;
    t.p = reinterpret_cast<const char16_t *>(q);
    t.n = withLineEnd ? len : lengthWithoutLineEnd(t.p, len);
    return t;
}

bool compareLinesExact(SDiffLineText a, SDiffLineText b, bool fold)
{
    if (a.n != b.n)
        return false;
    if (!fold)
        return std::equal(a.p, a.p + a.n, b.p);
    for (int i = 0; i < a.n; ++i)
        if (foldUnit(a.p[i], true) != foldUnit(b.p[i], true))
            return false;
    return true;
}

bool compareLinesIgnoringBlanks(SDiffLineText a, SDiffLineText b, bool fold)
{
    int i = 0, j = 0;
    for (;;) {
        while (i < a.n && isSpaceOrTab(a.p[i]))
            ++i;
        while (j < b.n && isSpaceOrTab(b.p[j]))
            ++j;
        if (i >= a.n)
            return j >= b.n;
        if (j >= b.n)
            return false;
        if (foldUnit(a.p[i], fold) != foldUnit(b.p[j], fold))
            return false;
        ++i;
        ++j;
    }
}

void trimBlanks(SDiffLineText &t)
{
    while (t.n > 0 && (isSpaceOrTab(t.p[0])))
        ++t.p, --t.n;
    while (t.n > 0 && (isSpaceOrTab(t.p[t.n - 1]) || t.p[t.n - 1] == u'\r' || t.p[t.n - 1] == u'\n'))
        --t.n;
}

bool compareLinesTrimmed(SDiffLineText a, SDiffLineText b, int options)
{
    const bool fold = options & DiffIgnoreCase;
    if (options & DiffIgnoreHeadTailBlanks) {
        trimBlanks(a);
        trimBlanks(b);
    }
    if (!(options & DiffIgnoreBlankChange))
        return compareLinesExact(a, b, fold);
    int i = 0, j = 0;
    while (i < a.n && j < b.n) {
        if (isSpaceOrTab(a.p[i])) {
            if (!isSpaceOrTab(b.p[j]))
                return false;
            while (i < a.n && isSpaceOrTab(a.p[i]))
                ++i;
            while (j < b.n && isSpaceOrTab(b.p[j]))
                ++j;
            continue;
        }
        if (foldUnit(a.p[i], fold) != foldUnit(b.p[j], fold))
            return false;
        ++i;
        ++j;
    }
    return i >= a.n && j >= b.n;
}

// The comparator of one line comparison, fixed before it starts.
class CLineComparator {
public:
    CLineComparator(int options, const CEngineText &x, const CEngineText &y)
        : m_options(options), m_x(x), m_y(y), m_endX(diffEndLine(x)), m_endY(diffEndLine(y))
    {
    }
    // Line a of x against line b of y.
    bool equal(int a, int b) const
    {
        if ((a == m_endX) != (b == m_endY))
            return false;
        const SDiffLineText ta = text(m_x, a), tb = text(m_y, b);
        if (!ta.p || !tb.p)
            return false;
        return equalTexts(ta, tb);
    }
    // The text of a line as the options compare it.
    SDiffLineText text(const CEngineText &doc, int line) const
    {
        return lineOf(doc, line, m_options & DiffCompareLineEnds);
    }
    // Two line texts (from text()) under the options.
    bool equalTexts(SDiffLineText ta, SDiffLineText tb) const
    {
        const bool fold = m_options & DiffIgnoreCase;
        if (m_options & DiffIgnoreBlanks)
            return compareLinesIgnoringBlanks(ta, tb, fold);
        if (m_options & (DiffIgnoreHeadTailBlanks | DiffIgnoreBlankChange))
            return compareLinesTrimmed(ta, tb, m_options);
        return compareLinesExact(ta, tb, fold);
    }
    // A hash that is equal for every two texts equalTexts finds equal: the
    // units it compares, folded, with blanks left out (option 4), trimmed
    // (option 1) and each run of blanks as one (option 2).
    std::uint64_t hash(SDiffLineText t) const
    {
        if ((m_options & ~DiffCompareLineEnds) == 0)
            return hashUnits(t.p, t.n);
        const bool fold = m_options & DiffIgnoreCase;
        std::uint64_t h = 1469598103934665603ull;
        auto add = [&h](char16_t c) { h = (h ^ c) * 1099511628211ull; };
        if (m_options & DiffIgnoreBlanks) {
            for (int i = 0; i < t.n; ++i)
                if (!isSpaceOrTab(t.p[i]))
                    add(foldUnit(t.p[i], fold));
            return h;
        }
        if (m_options & DiffIgnoreHeadTailBlanks)
            trimBlanks(t);
        const bool runs = m_options & DiffIgnoreBlankChange;
        for (int i = 0; i < t.n; ++i) {
            if (runs && isSpaceOrTab(t.p[i])) {
                while (i + 1 < t.n && isSpaceOrTab(t.p[i + 1]))
                    ++i;
                add(u' ');
            } else {
                add(foldUnit(t.p[i], fold));
            }
        }
        return h;
    }
    int endX() const { return m_endX; }
    int endY() const { return m_endY; }

private:
    int m_options;
    const CEngineText &m_x;
    const CEngineText &m_y;
    int m_endX;
    int m_endY;
};

// ---- the O(NP) passes ----

// B is the longer sequence (length n), A the shorter (m); eq(y, x) compares
// element y of B with element x of A (0-based within the ranges).
template <class Eq> class CNpDiff {
public:
    CNpDiff(int n, int m, const Eq &eq) : N(n), M(m), delta(n - m), m_eq(eq) {}

    // The distance pass: P (D = delta + 2P), or -1 after `iterations`
    // iterations without reaching the end (with maxDistance >= 0, as soon as
    // delta + 2p would exceed it).
    int distance(int iterations, int maxDistance)
    {
        reset();
        for (int p = 0; p < iterations; ++p) {
            if (maxDistance >= 0 && delta + 2 * p > maxDistance)
                return -1;
            iterate(p, nullptr);
            if (fp(delta) == N)
                return p;
        }
        return -1;
    }

    // The path pass over iterations 0..P, recording one byte per point.
    bool record(int P)
    {
        const std::int64_t size = std::int64_t(P + 1) * (std::int64_t(P) + 1 + delta);
        if (size > kDiffDirectionTableCap)
            return false;
        try {
            m_dir.assign(size_t(size), 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        reset();
        std::uint8_t *out = m_dir.data();
        for (int p = 0; p <= P; ++p)
            iterate(p, out);
        m_P = P;
        return fp(delta) == N;
    }

    // Traces the recorded path back from (N, M); calls onRun(y, x, count)
    // for every run found, last run first, with (y, x) its start.
    template <class OnRun> void traceback(const OnRun &onRun) const
    {
        int y = N, x = M, p = m_P;
        auto walk = [&] {
            int n = 0;
            while (x > 0 && y > 0 && m_eq(y - 1, x - 1)) {
                --x;
                --y;
                ++n;
            }
            if (n > 0)
                onRun(y, x, n);
        };
        walk();
        while (p >= 0 && x >= 1 && y >= 1) {
            const int k = y - x;
            if (k < -p || k > delta + p)
                break;
            const std::uint8_t b = m_dir[size_t(index(p, k))];
            int nk;
            if (b == 1) {
                --x;
                nk = k + 1;
            } else {
                --y;
                nk = k - 1;
            }
            const bool sameIteration = (k >= delta && nk == k + 1) || (k <= delta && nk == k - 1);
            if (!sameIteration)
                --p;
            walk();
        }
    }

    const int N, M, delta;

private:
    int fp(int k) const { return m_fp.get(size_t(k + M + 1)); }
    void setFp(int k, int y) { m_fp.set(size_t(k + M + 1), y); }
    void reset() { m_fp.assign(size_t(M) + N + 3); }

    int snake(int k, int y) const
    {
        int x = y - k;
        while (y < N && x < M && m_eq(y, x)) {
            ++y;
            ++x;
        }
        return y;
    }

    void point(int k, std::uint8_t *&out)
    {
        const int down = fp(k - 1) + 1, right = fp(k + 1);
        if (out)
            *out++ = down < right ? 1 : 2;
        setFp(k, snake(k, std::max(down, right)));
    }

    void iterate(int p, std::uint8_t *out)
    {
        std::uint8_t *o = out ? out + index(p, -p) : nullptr;
        for (int k = -p; k <= delta - 1; ++k)
            point(k, o);
        for (int k = delta + p; k >= delta + 1; --k)
            point(k, o);
        point(delta, o);
    }

    // Position of the byte of diagonal k in iteration p (computation order).
    std::int64_t index(int p, int k) const
    {
        const std::int64_t base = std::int64_t(p) * (std::int64_t(p) + delta);
        if (k < delta)
            return base + k + p;
        if (k > delta)
            return base + (delta + p) + (delta + p - k);
        return base + delta + 2 * std::int64_t(p);
    }

    // The furthest point of every diagonal, plus one (0: none yet, -1), in
    // zeroed storage of its own: a pass that gives up after a few
    // iterations touches only the diagonals near delta, however long the
    // sequences are, and no page of the others is ever made resident.
    class CFurthest {
    public:
        CFurthest() = default;
        CFurthest(const CFurthest &) = delete;
        CFurthest &operator=(const CFurthest &) = delete;
        ~CFurthest() { release(); }
        // n entries, all -1.
        void assign(size_t n)
        {
            if (n != m_n || !m_p) {
                release();
                const size_t bytes = n * sizeof(int);
                if (bytes >= kMappedFrom) {
                    void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    if (p == MAP_FAILED)
                        throw std::bad_alloc();
                    m_p = static_cast<int *>(p);
                } else {
                    m_p = static_cast<int *>(std::calloc(std::max<size_t>(n, 1), sizeof(int)));
                    if (!m_p)
                        throw std::bad_alloc();
                }
                m_n = n;
                m_bytes = bytes;
            } else if (m_used) {
                if (m_bytes >= kMappedFrom)
                    ::madvise(m_p, m_bytes, MADV_DONTNEED);  // zero pages again, on demand
                else
                    std::memset(m_p, 0, m_bytes);
            }
            m_used = true;
        }
        int get(size_t i) const { return m_p[i] - 1; }
        void set(size_t i, int v) { m_p[i] = v + 1; }

    private:
        static constexpr size_t kMappedFrom = size_t(1) << 16;  // bytes
        void release()
        {
            if (!m_p)
                return;
            if (m_bytes >= kMappedFrom)
                ::munmap(m_p, m_bytes);
            else
                std::free(m_p);
            m_p = nullptr;
            m_n = 0;
            m_bytes = 0;
            m_used = false;
        }
        int *m_p = nullptr;
        size_t m_n = 0;
        size_t m_bytes = 0;
        bool m_used = false;
    };

    const Eq &m_eq;
    CFurthest m_fp;
    std::vector<std::uint8_t> m_dir;
    int m_P = 0;
};

// ---- slide rules ----

// A line's text without its line end is empty, or starts with '}' after blanks.
bool textIsEmpty(SDiffLineText t)
{
    return t.p && t.n == 0;
}

bool textStartsWithBrace(SDiffLineText t)
{
    for (int i = 0; i < t.n; ++i) {
        if (!isSpaceOrTab(t.p[i]))
            return t.p[i] == u'}';
    }
    return false;
}

bool lineIsEmpty(const CEngineText &doc, int line)
{
    return textIsEmpty(lineOf(doc, line));
}

bool lineStartsWithBrace(const CEngineText &doc, int line)
{
    return textStartsWithBrace(lineOf(doc, line));
}

// Extends H by c pairs that also match after it, merging or shortening its
// successors; `choose(c)` gives how many of them to take when the gap is not
// swallowed whole (0: none).
template <class Choose> void slideMatch(SDiffMatch *h, int c, const Choose &choose)
{
    SDiffMatch *r = h->next;
    if (!r || c <= 0)
        return;
    if (c < r->count) {
        const int s = choose(c);
        if (s <= 0)
            return;
        h->count += s;
        r->line1 += s;
        r->line2 += s;
        r->count -= s;
        return;
    }
    while (r && c >= r->count) {
        h->count += r->count;
        c -= r->count;
        h->next = r->next;
        delete r;
        r = h->next;
    }
    if (c >= 1 && r) {
        h->count += c;
        r->line1 += c;
        r->line2 += c;
        r->count -= c;
    }
}

// Lines: line1 is in B, line2 in A (line numbers from 1, B's lines 1 to
// bCount, A's 1 to aCount); equal(bl, al) compares a line of B with one of
// A, empty(z) and brace(z) tell whether line z of B is empty or starts with
// '}' after blanks.
template <class Equal, class Empty, class Brace>
void slideLines(SDiffMatch *h, int bCount, int aCount, const Equal &equal, const Empty &empty, const Brace &brace)
{
    if (!h->next)
        return;
    const int e = h->line1 + h->count - 1;
    if (e >= bCount)
        return;
    int c = 0;
    for (;;) {
        const int bl = e + 1 + c, al = h->line2 + h->count + c;
        if (al > aCount || bl > bCount || !equal(bl, al))
            break;
        ++c;
    }
    slideMatch(h, c, [&](int c) {
        for (int z = e + c; z >= e + 1; --z)
            if (empty(z))
                return z - e;
        for (int z = e + c; z >= e + 1; --z)
            if (brace(z))
                return z - e;
        return 0;
    });
}

void slideLineMatch(SDiffMatch *h, const CEngineText &bDoc, const CEngineText &aDoc, const CLineComparator &cmp)
{
    slideLines(
        h,
        bDoc.lineCount(),
        aDoc.lineCount(),
        [&](int bl, int al) { return cmp.equal(bl, al); },
        [&](int z) { return lineIsEmpty(bDoc, z); },
        [&](int z) { return lineStartsWithBrace(bDoc, z); });
}

bool isCharBoundaryPunct(char16_t c)
{
    return c == u',' || c == u'.' || c == u';' || c == u':' || c == u')' || c == u']' || c == u'}';
}

// Units: line1 indexes b, line2 indexes a.
void slideCharMatch(SDiffMatch *h, const char16_t *b, int nb, const char16_t *a, int na)
{
    if (!h->next)
        return;
    const int e = h->line1 + h->count;
    int c = 0;
    while (e + c < nb && h->line2 + h->count + c < na && b[e + c] == a[h->line2 + h->count + c])
        ++c;
    slideMatch(h, c, [&](int c) {
        for (int z = e + c - 1; z >= e; --z)
            if (isSpaceOrTab(b[z]))
                return z - e + 1;
        for (int z = e + c - 1; z >= e; --z)
            if (isCharBoundaryPunct(b[z]))
                return z - e + 1;
        return c;
    });
}

// Runs the unit/record diff shared by diffChars and diffRecords.
template <class Eq, class Slide> SDiffMatch *diffSequences(int n1, int n2, const Eq &eq12, bool &ok, const Slide &slide)
{
    ok = false;
    const bool swapped = n2 > n1;
    const int N = swapped ? n2 : n1, M = swapped ? n1 : n2;
    if (N - M > kUnitDistanceLimit)
        return nullptr;
    auto eq = [&](int y, int x) { return swapped ? eq12(x, y) : eq12(y, x); };
    CNpDiff<decltype(eq)> np(N, M, eq);
    if (M == 0) {
        ok = true;
        return nullptr;
    }
    const int P = np.distance(kUnitDistanceLimit + 1, kUnitDistanceLimit);
    if (P < 0 || !np.record(P))
        return nullptr;
    SDiffMatch *head = nullptr;
    np.traceback([&](int y, int x, int count) {
        head = new SDiffMatch{y, x, count, head};
        slide(head, swapped);
    });
    if (swapped)
        swapDiffMatchList(head);
    ok = true;
    return head;
}

QString numbers(int first, int last)
{
    return first == last ? QString::number(first) : QString::number(first) + u',' + QString::number(last);
}

}  // namespace

int diffEndLine(const CEngineText &doc)
{
    const int n = doc.lineCount();
    return n + ((doc.endsWithNewline() || n == 0) ? 1 : 0);
}

namespace {

struct SLineRanges {
    const CEngineText *bDoc, *aDoc;
    int bFirst, aFirst, N, M;
    bool swapped;
};

SLineRanges orderRanges(const CEngineText &doc1, int first1, int end1, const CEngineText &doc2, int first2, int end2)
{
    const int n1 = std::max(0, end1 - first1), n2 = std::max(0, end2 - first2);
    if (n2 > n1)
        return {&doc2, &doc1, first2, first1, n2, n1, true};
    return {&doc1, &doc2, first1, first2, n1, n2, false};
}

}  // namespace

namespace {

// The lines of both ranges numbered by equivalence under the comparator:
// two lines get the same number exactly when the comparator finds them
// equal, so that the passes compare numbers instead of texts. Each line is
// hashed once; lines of one hash are told apart by the comparator, their
// texts read again from the documents (a line's text is a look-up), so that
// nothing per line is held beyond its hash and its number.
struct SLineClasses {
    std::vector<int> b, a;  // B's and A's lines, 0-based within the ranges

    SLineClasses(const SLineRanges &r, const CLineComparator &cmp)
    {
        const size_t total = size_t(r.N) + size_t(r.M);
        auto lineAt = [&r](size_t i, bool &inB) {
            inB = i < size_t(r.N);
            return inB ? r.bFirst + int(i) : r.aFirst + int(i - size_t(r.N));
        };
        auto textAt = [&](size_t i, bool &end) {
            bool inB = false;
            const int line = lineAt(i, inB);
            end = line == (inB ? cmp.endX() : cmp.endY());
            return cmp.text(inB ? *r.bDoc : *r.aDoc, line);
        };
        // Every line hashed first (in order), then numbered; 0 stands for an
        // unreadable line (a readable one never hashes to 0 here).
        std::vector<std::uint64_t> hashes(total);
        for (size_t i = 0; i < total; ++i) {
            bool end = false;
            const SDiffLineText t = textAt(i, end);
            hashes[i] = t.p ? (cmp.hash(t) ^ (end ? 0x9e3779b97f4a7c15ull : 0)) | 1 : 0;
        }
        // Open addressing, at most half full: a slot holds the upper half of
        // the hash and the number of the line that began the class plus one
        // (0: free).
        size_t size = 16;
        while (size < 2 * total)
            size *= 2;
        std::vector<std::uint64_t> slots(size, 0);
        auto home = [size](std::uint64_t h) { return size_t(h ^ (h >> 29)) & (size - 1); };
        b.resize(size_t(r.N));
        a.resize(size_t(r.M));
        auto number = [&](size_t i) -> int & { return i < size_t(r.N) ? b[i] : a[i - size_t(r.N)]; };
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < total; ++i) {
            if (i + kAhead < total)
                __builtin_prefetch(&slots[home(hashes[i + kAhead])]);
            const std::uint64_t h = hashes[i], tag = h >> 32;
            if (h == 0) {
                number(i) = -1 - int(i);  // unreadable: never equal to anything
                continue;
            }
            bool end = false;
            const SDiffLineText t = textAt(i, end);
            for (size_t k = home(h);; k = (k + 1) & (size - 1)) {
                const std::uint64_t slot = slots[k];
                if (slot == 0) {
                    slots[k] = (tag << 32) | (i + 1);
                    number(i) = int(i);
                    break;
                }
                const size_t c = size_t(slot & 0xffffffffu) - 1;
                if ((slot >> 32) != tag || hashes[c] != h)
                    continue;
                bool endC = false;
                const SDiffLineText tc = textAt(c, endC);
                if (endC == end && cmp.equalTexts(tc, t)) {
                    number(i) = int(c);
                    break;
                }
            }
        }
    }
};

// The line diff over two sequences of line classes, N lines of B against M
// of A (eq(y, x): B's line y against A's line x, from 0): match(next, y, x,
// count) makes the list entry of each common run, last first. Null with
// tooMany set when the lines differ past the iteration limit.
template <class Eq, class Match> SDiffMatch *diffLineClasses(int N, int M, Eq eq, bool &tooMany, Match match)
{
    CNpDiff<Eq> np(N, M, eq);
    const int P = np.distance(kLineIterationLimit, -1);
    if (P < 0 || !np.record(P)) {
        tooMany = true;
        return nullptr;
    }
    SDiffMatch *head = nullptr;
    np.traceback([&](int y, int x, int count) { head = match(head, y, x, count); });
    return head;
}

}  // namespace

int diffLines(int options, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2, int first2, int end2,
              bool &tooMany)
{
    tooMany = false;
    const SLineRanges r = orderRanges(doc1, first1, end1, doc2, first2, end2);
    if (r.M == 0)
        return r.N;
    const CLineComparator cmp(options, *r.bDoc, *r.aDoc);
    const SLineClasses ids(r, cmp);
    auto eq = [&](int y, int x) { return ids.b[size_t(y)] == ids.a[size_t(x)]; };
    CNpDiff<decltype(eq)> np(r.N, r.M, eq);
    const int P = np.distance(kLineIterationLimit, -1);
    if (P < 0) {
        tooMany = true;
        return -1;
    }
    return np.delta + 2 * P;
}

SDiffMatch *diffLineRanges(int options, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2,
                           int first2, int end2, bool &tooMany)
{
    tooMany = false;
    const SLineRanges r = orderRanges(doc1, first1, end1, doc2, first2, end2);
    if (r.M == 0)
        return nullptr;
    const CLineComparator cmp(options, *r.bDoc, *r.aDoc);
    const SLineClasses ids(r, cmp);
    auto eq = [&](int y, int x) { return ids.b[size_t(y)] == ids.a[size_t(x)]; };
    SDiffMatch *head = diffLineClasses(r.N, r.M, eq, tooMany, [&](SDiffMatch *next, int y, int x, int count) {
        auto *m = new SDiffMatch{r.bFirst + y, r.aFirst + x, count, next};
        slideLineMatch(m, *r.bDoc, *r.aDoc, cmp);
        return m;
    });
    if (r.swapped)
        swapDiffMatchList(head);
    return head;
}

SDiffMatch *diffDocuments(int options, const CEngineText &doc1, const CEngineText &doc2, bool &tooMany)
{
    return diffLineRanges(options, doc1, 1, doc1.lineCount() + 1, doc2, 1, doc2.lineCount() + 1, tooMany);
}

namespace {

// Storage for the large per-line tables of a comparison run on a thread of
// its own (a save's backup): whole pages from the system, given back as the
// table goes, where the allocator would keep the freed memory of that
// thread's heap for it. Small tables come from the allocator.
template <class T> struct SPageAllocator {
    using value_type = T;
    static constexpr size_t kFromPages = size_t(1) << 16;  // bytes

    SPageAllocator() = default;
    template <class U> SPageAllocator(const SPageAllocator<U> &) {}
    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kFromPages)
            return static_cast<T *>(::operator new(bytes));
        void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kFromPages)
            ::operator delete(p);
        else
            ::munmap(p, bytes);
    }
    template <class U> bool operator==(const SPageAllocator<U> &) const { return true; }
};
template <class T> using PageVector = std::vector<T, SPageAllocator<T>>;

}  // namespace

SDiffMatch *diffSourceWithDocument(int options, IDiffLineSource &first, const CEngineText &second, int &firstLines,
                                   bool &tooMany, bool &failed)
{
    tooMany = false;
    failed = false;
    firstLines = 0;
    const CLineComparator cmp(options, second, second);
    const bool withEnds = options & DiffCompareLineEnds;
    constexpr std::uint64_t kEndMark = 0x9e3779b97f4a7c15ull;
    // The lines of `second` numbered by class as SLineClasses numbers them:
    // a slot of 32 bits holds its class's first line's index plus one in
    // its low indexBits (0: free) and as many bits of the class's hash as
    // are left above them; equal bits are told apart by the texts. Unreadable lines (never equal to anything) get numbers below
    // -firstLines-1 that no line of the source gets.
    const int n2 = second.lineCount();
    const int end2 = diffEndLine(second);
    PageVector<int> ids2(static_cast<size_t>(n2));
    PageVector<int> ids1;
    PageVector<std::uint8_t> shape1;  // per source line: bit 0 empty, bit 1 starts with '}'
    {
        // At most three quarters full; a hash picks its first slot by
        // multiplying its low half by the size.
        const size_t size = std::max<size_t>(16, size_t(n2) + size_t(n2) / 3 + 1);
        PageVector<std::uint32_t> slots(size, 0);
        auto home = [size](std::uint64_t h) { return size_t(((h & 0xffffffffu) * std::uint64_t(size)) >> 32); };
        const int indexBits = std::max(1, int(std::bit_width(unsigned(n2))));
        const std::uint32_t indexMask = indexBits >= 32 ? ~0u : (1u << indexBits) - 1;
        // The slot's bits of a hash: from its upper half, which picks no slot.
        auto tagOf = [indexBits](std::uint64_t h) {
            return indexBits >= 32 ? 0u : std::uint32_t(h >> 32) << indexBits;
        };
        // A line to look up: its text as compared, its hash.
        struct SPending {
            SDiffLineText t;
            std::uint64_t h = 0;
            bool end = false;
        };
        constexpr int kBatch = 32;
        SPending batch[kBatch];
        auto hashed = [&](SPending &p, SDiffLineText t, bool end) {
            p.t = t;
            p.end = end;
            p.h = t.p ? (cmp.hash(t) ^ (end ? kEndMark : 0)) | 1 : 0;
            __builtin_prefetch(&slots[home(p.h)]);
        };
        // The class of a pending line, or -1; `insert` adds a new class for
        // line `index` of second.
        auto lookup = [&](const SPending &p, bool insert, int index) {
            const std::uint32_t tag = tagOf(p.h);
            for (size_t k = home(p.h);; k = k + 1 < size ? k + 1 : 0) {
                const std::uint32_t slot = slots[k];
                if (slot == 0) {
                    if (insert)
                        slots[k] = tag | std::uint32_t(index + 1);
                    return -1;
                }
                if ((slot & ~indexMask) != tag)
                    continue;
                const int c = int(slot & indexMask) - 1;
                if ((c + 1 == end2) == p.end && cmp.equalTexts(cmp.text(second, c + 1), p.t))
                    return c;
            }
        };
        // A batch is hashed ahead of its look-ups, so that the slots they
        // read are on their way meanwhile.
        int unreadable = 0;
        for (int i0 = 0; i0 < n2; i0 += kBatch) {
            const int count = std::min(kBatch, n2 - i0);
            for (int j = 0; j < count; ++j)
                hashed(batch[j], cmp.text(second, i0 + j + 1), i0 + j + 1 == end2);
            for (int j = 0; j < count; ++j) {
                const int i = i0 + j;
                if (!batch[j].t.p) {
                    ids2[size_t(i)] = INT_MIN + unreadable++;
                    continue;
                }
                const int c = lookup(batch[j], true, i);
                ids2[size_t(i)] = c >= 0 ? c : i;
            }
        }
        if (!first.rewind()) {
            failed = true;
            return nullptr;
        }
        // The file mostly has about as many lines as the text saved over it.
        ids1.reserve(size_t(n2) + size_t(n2) / 8);
        shape1.reserve(ids1.capacity());
        std::vector<QStringView> lines;
        while (first.nextLines(lines)) {
            if (ids1.size() + lines.size() >= size_t(INT_MAX / 2)) {
                failed = true;
                return nullptr;
            }
            for (size_t j0 = 0; j0 < lines.size(); j0 += kBatch) {
                const int count = int(std::min(size_t(kBatch), lines.size() - j0));
                for (int j = 0; j < count; ++j) {
                    const QStringView line = lines[j0 + size_t(j)];
                    const SDiffLineText t{reinterpret_cast<const char16_t *>(line.data()), int(line.size())};
                    const bool end = line.isEmpty() || (line.back() != u'\n' && line.back() != u'\r');
                    SDiffLineText content = t;
                    content.n = lengthWithoutLineEnd(t.p, t.n);
                    shape1.push_back(
                        std::uint8_t((textIsEmpty(content) ? 1 : 0) | (textStartsWithBrace(content) ? 2 : 0)));
                    hashed(batch[j], withEnds ? t : content, end);
                }
                for (int j = 0; j < count; ++j) {
                    const int c = lookup(batch[j], false, 0);
                    ids1.push_back(c >= 0 ? c : -1 - int(ids1.size()));
                }
            }
        }
    }
    const int n1 = int(ids1.size());
    firstLines = n1;
    // B is the longer side, the first when both are as long (orderRanges).
    const bool swapped = n2 > n1;
    const PageVector<int> &bIds = swapped ? ids2 : ids1;
    const PageVector<int> &aIds = swapped ? ids1 : ids2;
    const int N = swapped ? n2 : n1, M = swapped ? n1 : n2;
    if (M == 0)
        return nullptr;
    auto eq = [&](int y, int x) { return bIds[size_t(y)] == aIds[size_t(x)]; };
    SDiffMatch *head = diffLineClasses(N, M, eq, tooMany, [&](SDiffMatch *next, int y, int x, int count) {
        auto *m = new SDiffMatch{1 + y, 1 + x, count, next};
        slideLines(
            m,
            N,
            M,
            [&](int bl, int al) { return bIds[size_t(bl - 1)] == aIds[size_t(al - 1)]; },
            [&](int z) { return swapped ? lineIsEmpty(second, z) : (shape1[size_t(z - 1)] & 1) != 0; },
            [&](int z) { return swapped ? lineStartsWithBrace(second, z) : (shape1[size_t(z - 1)] & 2) != 0; });
        return m;
    });
    if (swapped)
        swapDiffMatchList(head);
    return head;
}

SDiffMatch *diffChars(const char16_t *a, int na, const char16_t *b, int nb, bool &ok)
{
    // eq12(i, j): unit i of the first text against unit j of the second.
    auto eq12 = [&](int i, int j) { return a[i] == b[j]; };
    return diffSequences(na, nb, eq12, ok, [&](SDiffMatch *head, bool swapped) {
        if (swapped)
            slideCharMatch(head, b, nb, a, na);
        else
            slideCharMatch(head, a, na, b, nb);
    });
}

SDiffMatch *diffCharStrings(const QString &a, const QString &b, bool &ok)
{
    const std::u16string ua(reinterpret_cast<const char16_t *>(a.constData()), size_t(a.size()));
    const std::u16string ub(reinterpret_cast<const char16_t *>(b.constData()), size_t(b.size()));
    return diffChars(ua.data(), int(ua.size()), ub.data(), int(ub.size()), ok);
}

QString rangeText(const CEngineText &doc, int first, int end)
{
    QString out;
    for (int l = std::max(1, first); l < end && l <= doc.lineCount(); ++l) {
        int len = 0;
        const QChar *t = doc.getLineText(l, len);
        if (t)
            out.append(t, len);
    }
    return out;
}

SDiffMatch *diffRangesByChar(int, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2, int first2,
                             int end2, bool &ok)
{
    return diffCharStrings(rangeText(doc1, first1, end1), rangeText(doc2, first2, end2), ok);
}

bool wordRecordsEqual(const SDiffWord &a, const SDiffWord &b)
{
    return a.length == b.length && std::equal(a.text, a.text + a.length, b.text);
}

void collectWordRecords(std::vector<SDiffWord> &words, const CEngineText &doc, int first, int end)
{
    words.clear();
    for (int l = std::max(1, first); l < end && l <= doc.lineCount(); ++l) {
        int len = 0;
        const QChar *t = doc.getLineText(l, len);
        if (!t)
            continue;
        const int n = lengthWithoutLineEnd(t, len);
        int i = 0;
        while (i < n) {
            if (isSpaceOrTab(t[i])) {
                ++i;
                continue;
            }
            const int c = getCharClassAt(t + i);
            const bool japanese = c >= kCharClassHiragana && c <= kCharClassIteration;
            int j = i + 1;
            while (j < n) {
                const int d = getCharClassAt(t + j);
                if (d != c && !(japanese && d == kCharClassIteration))
                    break;
                ++j;
            }
            words.push_back(SDiffWord{t + i, j - i, l, i});
            i = j;
        }
    }
}

SDiffMatch *diffRecords(const std::vector<SDiffWord> &a, const std::vector<SDiffWord> &b, bool &ok)
{
    auto eq12 = [&](int i, int j) { return wordRecordsEqual(a[size_t(i)], b[size_t(j)]); };
    return diffSequences(int(a.size()), int(b.size()), eq12, ok, [](SDiffMatch *, bool) {});
}

namespace {

// A listed line: "$ " and the text and a newline for the last line of a
// block that has no line end, else the prefix and the text.
void listLine(const DiffTextSink &sink, QStringView text, bool lastOfBlock, QStringView prefix)
{
    const bool open = text.isEmpty() || (text.back() != u'\n' && text.back() != u'\r');
    if (lastOfBlock && open) {
        sink(u"$ ");
        sink(text);
        sink(u"\n");
    } else {
        sink(prefix);
        sink(text);
    }
}

// The listing over lines [first1, end1) and [first2, end2); lines1(from,
// end, prefix) and lines2 list lines of each side (in ascending order).
template <class Lines1, class Lines2>
int writeListing(const SDiffMatch *list, int first1, int end1, int first2, int end2, const Lines1 &lines1,
                 const Lines2 &lines2, const DiffTextSink &sink)
{
    int a = first1, b = first2, count = 0;
    for (const SDiffMatch *r = list;; r = r->next) {
        const int g = r ? r->line1 : end1, f = r ? r->line2 : end2;
        if (a < g || b < f) {
            if (peekKeyDown(VK_ESCAPE_KEY))
                return -1;
            ++count;
            if (sink) {
                if (a < g && b < f) {
                    sink(numbers(a, g - 1));
                    sink(u"c");
                    sink(numbers(b, f - 1));
                    sink(u"\r\n");
                    lines1(a, g, u"< ");
                    sink(u"---\r\n");
                    lines2(b, f, u"> ");
                } else if (a < g) {
                    sink(numbers(a, g - 1));
                    sink(u"d");
                    sink(QString::number(b - 1));
                    sink(u"\r\n");
                    lines1(a, g, u"< ");
                } else {
                    sink(QString::number(a - 1));
                    sink(u"a");
                    sink(numbers(b, f - 1));
                    sink(u"\r\n");
                    lines2(b, f, u"> ");
                }
            }
        }
        if (!r)
            break;
        a = r->line1 + r->count;
        b = r->line2 + r->count;
    }
    return count;
}

// Lists lines of a document.
struct SDocumentLines {
    const CEngineText &doc;
    const DiffTextSink &sink;
    void operator()(int from, int end, QStringView prefix) const
    {
        for (int l = from; l < end; ++l) {
            int len = 0;
            const QChar *t = doc.getLineText(l, len);
            listLine(sink, t ? QStringView(t, len) : QStringView(), l == end - 1, prefix);
        }
    }
};

}  // namespace

int writeDiffListing(const SDiffMatch *list, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2,
                     int first2, int end2, const DiffTextSink &sink)
{
    return writeListing(list, first1, end1, first2, end2, SDocumentLines{doc1, sink}, SDocumentLines{doc2, sink}, sink);
}

int writeDocumentDiffListing(const SDiffMatch *list, const CEngineText &doc1, const CEngineText &doc2,
                             const DiffTextSink &sink)
{
    return writeDiffListing(list, doc1, 1, doc1.lineCount() + 1, doc2, 1, doc2.lineCount() + 1, sink);
}

int writeSourceDiffListing(const SDiffMatch *list, IDiffLineSource &first, int firstLines, const CEngineText &second,
                           const DiffTextSink &sink)
{
    // The source's lines are read once, in order: the blocks ascend.
    const bool readable = sink && first.rewind();
    std::vector<QStringView> piece;
    size_t at = 0;
    auto nextText = [&] {
        while (readable && at >= piece.size()) {
            at = 0;
            if (!first.nextLines(piece)) {
                piece.clear();
                break;
            }
        }
        return at < piece.size() ? piece[at++] : QStringView();
    };
    int next = 1;  // the source line nextText gives next
    auto lines1 = [&](int from, int end, QStringView prefix) {
        for (; next < from; ++next)
            nextText();
        for (int l = from; l < end; ++l, ++next)
            listLine(sink, nextText(), l == end - 1, prefix);
    };
    return writeListing(list, 1, firstLines + 1, 1, second.lineCount() + 1, lines1, SDocumentLines{second, sink}, sink);
}

namespace {

// One column group of the character listing: what each of the three lines
// shows there, all as wide as `width` columns.
struct SCharListingCell {
    QString first, second, marker;
    int width = 0;
};

// The text and width of the unit at i in the listing (a surrogate pair is
// taken whole when both halves lie before `end`); i moves past it.
int listingUnit(QStringView text, int &i, int end, QString &out)
{
    const char16_t u = text[i].unicode();
    out.clear();
    ++i;
    if (u == u'\t' || u == u'\n' || u == u'\r') {
        out = u == u'\t' ? QStringLiteral("\\t") : u == u'\n' ? QStringLiteral("\\n") : QStringLiteral("\\r");
        return 2;
    }
    out.append(QChar(u));
    int w = getCharWidth(u);
    if (QChar::isHighSurrogate(u) && i < end && text[i].isLowSurrogate()) {
        out.append(text[i++]);
        w = std::max(w, 1);
    }
    return w;
}

}  // namespace

int writeCharDiffListing(QStringView a, QStringView b, const SDiffMatch *list, const DiffTextSink &sink, int width)
{
    std::vector<SCharListingCell> cells;
    QString piece;
    // Units [from, to) of one text: on its own line, spaces on the other and
    // carets (a difference) or spaces (a run) on the marker line.
    auto unmatched = [&](QStringView text, int from, int to, bool firstSide) {
        for (int i = from; i < to;) {
            const int w = listingUnit(text, i, to, piece);
            SCharListingCell c;
            (firstSide ? c.first : c.second) = piece;
            (firstSide ? c.second : c.first) = QString(w, u' ');
            c.marker = QString(w, u'^');
            c.width = w;
            cells.push_back(std::move(c));
        }
    };
    int i = 0, j = 0, count = 0;
    for (const SDiffMatch *r = list;; r = r->next) {
        const int g = r ? std::min(int(a.size()), r->line1) : int(a.size());
        const int f = r ? std::min(int(b.size()), r->line2) : int(b.size());
        if (i < g || j < f) {
            if (peekKeyDown(VK_ESCAPE_KEY)) {
                if (sink)
                    sink(u"\r\n");
                return -1;
            }
            ++count;
            unmatched(a, i, g, true);
            unmatched(b, j, f, false);
        }
        if (!r)
            break;
        i = g;
        j = f;
        const int n = std::min({r->count, int(a.size()) - i, int(b.size()) - j});
        for (int k = i; k < i + n;) {
            const int w = listingUnit(a, k, i + n, piece);
            cells.push_back(SCharListingCell{piece, piece, QString(w, u' '), w});
        }
        i += n;
        j += n;
    }
    if (!sink || (width > 0 && width < 3))
        return count;
    // The text columns of a block: the line less its two-column prefix.
    const int columns = width > 0 ? width - 2 : INT_MAX;
    sink(u"\r\n");
    size_t c = 0;
    do {
        QString l1 = QStringLiteral("< "), l2 = QStringLiteral("> "), l3 = QStringLiteral("  ");
        int used = 0;
        // A block takes at least one cell, so a wide unit never stalls it.
        while (c < cells.size() && (used == 0 || used + cells[c].width <= columns)) {
            l1 += cells[c].first;
            l2 += cells[c].second;
            l3 += cells[c].marker;
            used += cells[c].width;
            ++c;
        }
        for (QString *l : {&l1, &l2, &l3}) {
            l->append(u"\r\n");
            sink(*l);
        }
    } while (c < cells.size());
    return count;
}
