#include "search/grep.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/lockedstring.h"
#include "engine/linereader.h"
#include "engine/pathname.h"
#include "engine/wildcard.h"
#include "search/grepoutput.h"
#include "search/unitscan.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#define ZN_GREP_AVX2 1
#include <immintrin.h>
#endif
#endif
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef ZN_GREP_AVX2
bool haveAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Folders nested deeper than this are not entered (the walk follows no links,
// so only a pathological tree gets there).
constexpr int kMaxDepth = 256;

// No byte at or above 0x80, no NUL and no ESC (JIS and UTF-16 need those).
bool isPlainAscii(const char *p, int n)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), esc = _mm_set1_epi8(0x1B);
    __m128i bad = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        bad = _mm_or_si128(bad, _mm_or_si128(x, _mm_or_si128(_mm_cmpeq_epi8(x, zero), _mm_cmpeq_epi8(x, esc))));
    }
    // the high bit of a byte: one at or above 0x80, or a NUL or ESC found
    if (_mm_movemask_epi8(bad))
        return false;
#endif
    for (; i < n; ++i)
        if (b[i] >= 0x80 || b[i] == 0 || b[i] == 0x1B)
            return false;
    return true;
}

// Bytes below 0x80 as the units they stand for.
void widenAscii(const char *p, int n, char16_t *out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(x, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(x, zero));
    }
#endif
    for (; i < n; ++i)
        out[i] = char16_t(static_cast<unsigned char>(p[i]));
}

bool isLineEndUnit(unsigned u)
{
    return u == 10 || u == 13;
}

// Just after the previous CR or LF before p, not before floor.
const char16_t *lineStartBefore(const char16_t *p, const char16_t *floor)
{
    while (p > floor && !isLineEndUnit(p[-1]))
        --p;
    return p;
}

bool isLineEndByte(char c)
{
    return c == '\n' || c == '\r';
}

// The first CR or LF in [p, e), or e.
const char *lineEndByteAfter(const char *p, const char *e)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; e - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr))))
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    while (p < e && !isLineEndByte(*p))
        ++p;
    return p;
}

// Just after the last CR or LF in [floor, p), or floor.
const char *lineStartByteBefore(const char *p, const char *floor)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; p - floor >= 16; p -= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 16));
        if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr))))
            return p - 16 + (31 - __builtin_clz(unsigned(m))) + 1;
    }
#endif
    while (p > floor && !isLineEndByte(p[-1]))
        --p;
    return p;
}

#ifdef ZN_GREP_AVX2
// countByte's rounds of 32 bytes; p moves past them.
__attribute__((target("avx2"))) long countByte256(const char *&p, const char *e, char c)
{
    long n = 0;
    const __m256i v = _mm256_set1_epi8(c), zero = _mm256_setzero_si256();
    while (e - p >= 32) {
        // at most 255 rounds per lane before the sums are taken
        __m256i acc = zero;
        const long rounds = std::min<long>((e - p) / 32, 255);
        for (long r = 0; r < rounds; ++r, p += 32)
            acc = _mm256_sub_epi8(acc, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), v));
        const __m256i sums = _mm256_sad_epu8(acc, zero);
        n += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2)
             + _mm256_extract_epi64(sums, 3);
    }
    return n;
}
#endif

// How many bytes of [p, e) equal c.
long countByte(const char *p, const char *e, char c)
{
    long n = 0;
#ifdef ZN_GREP_AVX2
    if (e - p >= 256 && haveAvx2())
        n += countByte256(p, e, c);
#endif
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(c), zero = _mm_setzero_si128();
    while (e - p >= 16) {
        // at most 255 rounds per lane before the sums are taken
        __m128i acc = zero;
        const long rounds = std::min<long>((e - p) / 16, 255);
        for (long r = 0; r < rounds; ++r, p += 16)
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), v));
        const __m128i sums = _mm_sad_epu8(acc, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; p < e; ++p)
        n += *p == c;
    return n;
}

// How common a byte is in text files (higher: more common).
int byteCommonness(unsigned char b)
{
    if (b < 0x80)
        return zn_search::unitCommonness(b);
    // the lead bytes of kana and kanji in UTF-8, Shift_JIS and EUC-JP
    if ((b >= 0xE3 && b <= 0xE9) || b == 0x82 || b == 0x83 || b == 0xA4 || b == 0xA5)
        return 45;
    return 25;
}

// A byte string found through two of its rarest bytes, sixteen places a step.
class CByteScan {
public:
    // The offsets of two of the word's rarest bytes (different bytes where
    // the word has two).
    static void pickRare(const QByteArray &word, int &rare1, int &rare2)
    {
        const int n = int(word.size());
        const auto *w = reinterpret_cast<const unsigned char *>(word.constData());
        rare1 = 0;
        for (int i = 1; i < n; ++i)
            if (byteCommonness(w[i]) < byteCommonness(w[rare1]))
                rare1 = i;
        rare2 = rare1;
        for (int i = 0; i < n; ++i)
            if (w[i] != w[rare1] && (rare2 == rare1 || byteCommonness(w[i]) < byteCommonness(w[rare2])))
                rare2 = i;
    }
    void set(const QByteArray &word, int rare1, int rare2)
    {
        m_word = word;
        m_rare1 = rare1;
        m_rare2 = rare2;
    }
    // The first place in [p, e) where the whole string stands, or null.
    const char *find(const char *p, const char *e) const
    {
        const int n = int(m_word.size());
        if (n <= 0 || e - p < n)
            return nullptr;
        const char *w = m_word.constData();
        const char *last = e - n;
#ifdef ZN_GREP_AVX2
        if (last - p >= 64 && haveAvx2()) {
            if (const char *q = find256(p, last))
                return q;
        }
#endif
#if defined(__SSE2__)
        const __m128i v1 = _mm_set1_epi8(w[m_rare1]), v2 = _mm_set1_epi8(w[m_rare2]);
        while (last - p >= 15) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m_rare1));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m_rare2));
            unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2))));
            while (m) {
                const char *q = p + __builtin_ctz(m);
                if (std::memcmp(q, w, size_t(n)) == 0)
                    return q;
                m &= m - 1;
            }
            p += 16;
        }
#endif
        for (; p <= last; ++p)
            if (p[m_rare1] == w[m_rare1] && p[m_rare2] == w[m_rare2] && std::memcmp(p, w, size_t(n)) == 0)
                return p;
        return nullptr;
    }
    bool empty() const
    {
        return m_word.isEmpty();
    }

private:
#ifdef ZN_GREP_AVX2
    // Thirty-two candidate starts a step while they end before last + 1;
    // the first whole occurrence, or null with p where the steps stopped.
    __attribute__((target("avx2"))) const char *find256(const char *&p, const char *last) const
    {
        const int n = int(m_word.size());
        const char *w = m_word.constData();
        const __m256i v1 = _mm256_set1_epi8(w[m_rare1]), v2 = _mm256_set1_epi8(w[m_rare2]);
        // 64 candidates a step while none has both bytes (one test for two rounds)
        while (last - p >= 63) {
            const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + m_rare1));
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + m_rare2));
            const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 + m_rare1));
            const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 + m_rare2));
            const __m256i both =
                _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a0, v1), _mm256_cmpeq_epi8(b0, v2)),
                                _mm256_and_si256(_mm256_cmpeq_epi8(a1, v1), _mm256_cmpeq_epi8(b1, v2)));
            if (_mm256_movemask_epi8(both))
                break;  // the rounds of 32 below look at them
            p += 64;
        }
        while (last - p >= 31) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + m_rare1));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + m_rare2));
            unsigned m =
                unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, v1), _mm256_cmpeq_epi8(b, v2))));
            while (m) {
                const char *q = p + __builtin_ctz(m);
                if (std::memcmp(q, w, size_t(n)) == 0)
                    return q;
                m &= m - 1;
            }
            p += 32;
        }
        return nullptr;
    }
#endif
    QByteArray m_word;
    int m_rare1 = 0;
    int m_rare2 = 0;
};

}  // namespace

void CGrepJob::queue(const QString &text) const
{
    flushOutput();
    (output ? *output : grepResults).append(text);
}

void CGrepJob::flushOutput() const
{
    if (pending.isEmpty())
        return;
    (output ? *output : grepResults).append(pending);
    pending.resize(0);
}

void queueGrepOutput(const QString &text)
{
    grepOutputQueue.appendString(text);
}

// ---- reader ----

void CByteBlock::resize(int n)
{
    if (n > m_allocated) {
        std::unique_ptr<char[]> bigger(new char[size_t(n)]);
        if (m_size > 0)
            std::memcpy(bigger.get(), m_data.get(), size_t(m_size));
        m_data = std::move(bigger);
        m_allocated = n;
    }
    m_size = n;
}

void CByteBlock::eraseFront(int n)
{
    n = std::min(n, m_size);
    if (n <= 0)
        return;
    std::memmove(m_data.get(), m_data.get() + n, size_t(m_size - n));
    m_size -= n;
}

CGrepFileReader::CGrepFileReader(int cap) : capacity(std::max(4, cap)), head(16384) {}

CGrepFileReader::~CGrepFileReader()
{
    close();
}

bool CGrepFileReader::open(const QString &path)
{
    return openAt(AT_FDCWD, QFile::encodeName(path).constData());
}

bool CGrepFileReader::openAt(int folderFd, const char *name)
{
    close();
    buffer.clear();
    atEnd = false;
    const int f = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0)
        return false;
    struct stat st;
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        return false;
    }
    fd = f;
    fileSize = st.st_size;
    offset = 0;
    endMarkDropped = false;
    return true;
}

void CGrepFileReader::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool CGrepFileReader::read(int kept)
{
    kept = std::min(kept, buffer.size());
    buffer.resize(capacity);
    const int want = capacity - kept - 1;
    int got = 0;
    bool ended = false;
    while (got < want) {
        const ssize_t n = ::read(fd, buffer.data() + kept + got, size_t(want - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffer.resize(kept + got);
            return false;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        got += int(n);
        offset += n;
        // the whole file as it was opened: no read of nothing after it (a
        // file of no size may still give bytes: those of /proc)
        if (fileSize > 0 && offset >= fileSize && got < want) {
            ended = true;
            break;
        }
    }
    buffer.resize(kept + got);
    if (ended) {
        atEnd = true;
        if (!buffer.empty() && buffer.back() == 0x1A) {
            buffer.popBack();
            endMarkDropped = true;
        }
    }
    return true;
}

void CGrepFileReader::consume(int n)
{
    buffer.eraseFront(n);
}

bool CGrepFileReader::rewind()
{
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    buffer.clear();
    atEnd = false;
    endMarkDropped = false;
    offset = 0;
    return true;
}

int lastLineBoundary(const char *data, int length, int code, bool atEnd)
{
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    if (code == CharCodeUtf16Le || code == CharCodeUtf16Be) {
        const bool le = code == CharCodeUtf16Le;
        for (int i = (length & ~1) - 2; i >= 0; i -= 2) {
            const unsigned u = le ? unsigned(b[i]) | unsigned(b[i + 1]) << 8 : unsigned(b[i]) << 8 | unsigned(b[i + 1]);
            if (!isLineEndUnit(u))
                continue;
            if (u == 13 && i + 2 >= (length & ~1) && !atEnd)
                continue;  // perhaps the CR of a CR LF split by the block
            return i + 2;
        }
        return 0;
    }
    for (int i = length - 1; i >= 0; --i) {
        if (!isLineEndUnit(b[i]))
            continue;
        if (b[i] == 13 && i + 1 >= length && !atEnd)
            continue;
        return i + 1;
    }
    return 0;
}

// ---- detection ----

namespace {

// The index of the first byte of [p, p + n) at or above 0x80 or an escape, or n.
#ifdef ZN_GREP_AVX2
// firstHighOrEscape's rounds of 32 bytes: the index found, or n with i past the rounds.
__attribute__((target("avx2"))) ssize_t firstHighOrEscape256(const char *p, ssize_t n, ssize_t &i)
{
    const __m256i esc = _mm256_set1_epi8(0x1B);
    // 128 bytes a step while none is found (one test for four rounds)
    for (; i + 128 <= n; i += 128) {
        const auto *q = reinterpret_cast<const __m256i *>(p + i);
        const __m256i a = _mm256_loadu_si256(q), b = _mm256_loadu_si256(q + 1), c = _mm256_loadu_si256(q + 2),
                      d = _mm256_loadu_si256(q + 3);
        const __m256i escapes = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, esc), _mm256_cmpeq_epi8(b, esc)),
                                                _mm256_or_si256(_mm256_cmpeq_epi8(c, esc), _mm256_cmpeq_epi8(d, esc)));
        const __m256i highs = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_movemask_epi8(_mm256_or_si256(escapes, highs)))
            break;  // the rounds of 32 below find it
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        if (const unsigned m = unsigned(_mm256_movemask_epi8(_mm256_or_si256(x, _mm256_cmpeq_epi8(x, esc)))))
            return i + __builtin_ctz(m);
    }
    return n;
}
#endif

ssize_t firstHighOrEscape(const char *p, ssize_t n)
{
    ssize_t i = 0;
#ifdef ZN_GREP_AVX2
    if (n >= 64 && haveAvx2()) {
        const ssize_t at = firstHighOrEscape256(p, n, i);
        if (at < n)
            return at;
    }
#endif
#if defined(__SSE2__)
    const __m128i esc = _mm_set1_epi8(0x1B);
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // the high bit of a byte: one at or above 0x80, or an escape found
        if (const int m = _mm_movemask_epi8(_mm_or_si128(x, _mm_cmpeq_epi8(x, esc))))
            return i + __builtin_ctz(unsigned(m));
    }
#endif
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80 || b == 0x1B)
            return i;
    }
    return n;
}

// Just after the last CR or LF of [p, p + n), or -1 when there is none.
ssize_t afterLastLineEnd(const char *p, ssize_t n)
{
    for (ssize_t i = n; i > 0; --i)
        if (isLineEndByte(p[i - 1]))
            return i;
    return -1;
}

// Where the detection window of `window` bytes that holds the first byte at
// or after `from` that is not plain ASCII (above 0x7F, or an escape) starts
// (detectionWindowStart), or -1; not before lineStart (where the line that
// goes on at `from` began, if later).
qint64 firstNonAsciiWindow(int fd, qint64 from, qint64 size, qint64 lineStart, qint64 window)
{
    std::vector<char> chunk(1 << 16);
    qint64 at = from;
    while (at < size) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), off_t(at));
        if (got <= 0)
            return -1;
        const ssize_t bad = firstHighOrEscape(chunk.data(), got);
        const ssize_t after = afterLastLineEnd(chunk.data(), bad);
        if (after >= 0)
            lineStart = at + after;
        if (bad < got)
            return detectionWindowStart(lineStart, at + bad, window);
        at += got;
    }
    return -1;
}

}  // namespace

int firstBinaryByte(const char *data, int length, int code)
{
    if (code != CharCodeUtf16Le && code != CharCodeUtf16Be) {
        const void *nul = std::memchr(data, 0, size_t(std::max(length, 0)));
        return nul ? int(static_cast<const char *>(nul) - data) : -1;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    const int hi = code == CharCodeUtf16Le ? 1 : 0;
    for (int i = 0; i + 1 < length; i += 2) {
        if (b[i + hi] != 0)
            continue;
        const unsigned u = b[i + 1 - hi];
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != 0x0C && u != 0x1A && u != 0x1B)
            return i;
    }
    return -1;
}

bool looksBinary(const char *head, int length, int code, int bomLength)
{
    return bomLength == 0 && firstBinaryByte(head, length, code) >= 0;
}

int binaryTextCode(const char *head, int n)
{
    // Twice the detector's window: where that holds only ASCII it looks on
    // into the rest.
    std::string bytes(head, size_t(std::clamp(n, 0, 2 * 65536)));
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    const int c = decidedCharCode(bytes.data(), bytes.data() + bytes.size());
    if (isConcreteCharCode(c) && c != CharCodeUtf16Le && c != CharCodeUtf16Be) {
        // Checked over as many bytes as the detector looks at.
        const size_t checked = std::min<size_t>(bytes.size(), 65536);
        CTextDecoder decoder(c);
        QString text;
        decoder.decode(bytes.data(), bytes.data() + checked, text, false);
        if (decoder.invalidCount() == 0)
            return c;
    }
    return CharCodeUtf8;
}

int dataTextCode(const char *head, int n, const SCharCodeDetectSettings &detect)
{
    int bom = 0;
    const int code = detectCharCode(0, head, head + std::max(n, 0), bom, &detect);
    return n > 0 && looksBinary(head, n, code, bom) ? binaryTextCode(head, n) : code;
}

// ---- output ----

namespace {

// Results reach the output in runs of about this many units.
constexpr qsizetype kFlushSize = 32768;

// Writes what goes before a result's text (opening the file first when the
// settings ask for it) and makes room for the text and a line end after it:
// returns where the text goes, or null when the result shows no text: only
// the file's name, or the one line that a binary file matches.
char16_t *beginGrepMatch(CGrepJob &job, const QString &name, int line, int length)
{
    if (job.options.openMatchedFiles && job.host)
        job.host->grepOpenDocument(name);
    if (job.options.onlyFileName) {
        if (name != job.lastFile) {
            job.lastFile = name;
            job.queue(QLatin1Char('"') + name + QStringLiteral("\"\n"));
        }
        return nullptr;
    }
    QString &out = job.pending;
    if (job.binaryFile) {
        // A binary file's lines are no text to show: one line says it matches.
        if (!job.binaryReported) {
            job.binaryReported = true;
            out += QStringLiteral("Binary file %1 matches\n").arg(name);
        }
        return nullptr;
    }
    if (job.options.fileNameTogether) {
        if (name != job.lastFile) {
            job.lastFile = name;
            out += QStringLiteral("\n\"") + name + QStringLiteral("\"\n");
        }
        out += QStringLiteral("%1:").arg(line, 6);
        const qsizetype at = out.size();
        out.resize(at + length + 1);
        return reinterpret_cast<char16_t *>(out.data()) + at;
    }
    // "name(line):" written straight into the room made for the whole result
    char16_t digits[16];
    int n = 0;
    for (unsigned v = unsigned(std::max(line, 0)); n == 0 || v; v /= 10)
        digits[15 - n++] = char16_t(u'0' + v % 10);
    const qsizetype at = out.size();
    out.resize(at + name.size() + n + 3 + length + 1);
    char16_t *p = reinterpret_cast<char16_t *>(out.data()) + at;
    std::memcpy(p, name.constData(), size_t(name.size()) * sizeof(char16_t));
    p += name.size();
    *p++ = u'(';
    std::memcpy(p, digits + 16 - n, size_t(n) * sizeof(char16_t));
    p += n;
    *p++ = u')';
    *p++ = u':';
    return p;
}

// Ends a result whose text of length units stands at text. Every result
// ends a line of the output: also a file's last line without a line end, and
// a line ended by a lone CR (the room made for the line end takes one);
// otherwise the room goes.
void endGrepMatch(CGrepJob &job, char16_t *text, int length)
{
    if (length > 0 && text[length - 1] == u'\n')
        job.pending.chop(1);
    else
        text[length] = u'\n';
    if (job.pending.size() >= kFlushSize && !job.holdOutput)
        job.flushOutput();
}

// A result whose line is plain ASCII bytes: its units are the bytes, in
// every code that grep searches in bytes.
void outputGrepMatchAscii(CGrepJob &job, const QString &name, int line, const char *text, int length)
{
    char16_t *at = beginGrepMatch(job, name, line, length);
    if (!at)
        return;
    widenAscii(text, length, at);
    endGrepMatch(job, at, length);
}

}  // namespace

void outputGrepMatch(CGrepJob &job, const QString &name, int line, const QChar *text, int length)
{
    char16_t *at = beginGrepMatch(job, name, line, length);
    if (!at)
        return;
    if (length > 0)
        std::memcpy(at, text, size_t(length) * sizeof(char16_t));
    endGrepMatch(job, at, length);
}

// ---- searching text ----

namespace {

// Normal mode over one decoded block. Lines are numbered by counting the
// counted character (the file's line end) lazily: only up to each result, and
// past the rest of a block only when another block follows, so a file without
// a result is never counted. Returns false when the file's search ends here
// (one result is enough).
bool scanBlock(CGrepJob &job, const QString &name, const QString &text, char16_t counted, bool lastBlock, int &line,
               int &count)
{
    CSearchPattern &pat = job.searchPattern;
    const auto *b = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *e = b + text.size();
    const char16_t *from = b;
    const char16_t *countedTo = b;
    auto countTo = [&](const char16_t *p) {
        if (counted)
            line += int(zn_search::countUnit(countedTo, p, counted));
        countedTo = p;
    };
    while (from <= e) {
        if (!pat.find(from, e, from))
            break;
        const char16_t *ls = lineStartBefore(pat.matchBegin, from);
        const char16_t *next = nextLineStart(pat.matchBegin, e);
        if (!next)
            next = e;
        countTo(ls);
        outputGrepMatch(job, name, line, reinterpret_cast<const QChar *>(ls), int(next - ls));
        ++count;
        if (job.options.onlyFileName || job.firstMatchOnly || job.binaryFile)
            return false;
        countTo(next);  // the reported line's own line end
        if (next >= e)
            break;
        from = next;
    }
    if (!lastBlock)
        countTo(e);
    return true;
}

// Normal mode over one block in the file's own bytes (Shift_JIS, EUC-JP or
// UTF-8: codes whose line ends are the bytes CR and LF, never part of another
// character, and which decode line by line as they decode whole). Every
// match of the plain pattern holds the needle's bytes, so only the lines
// where the needle stands are decoded and searched, each as scanBlock would
// search it (with the unit before the line when scanBlock's range holds it).
// Lines are numbered by counting the counted byte, as scanBlock counts units.
bool scanBlockBytes(CGrepJob &job, const QString &name, const char *b, const char *e, int code, const CByteScan &needle,
                    char counted, bool lastBlock, int &line, int &count, QString &text)
{
    CSearchPattern &pat = job.searchPattern;
    // Without word conditions a plain pattern matches a line of ASCII bytes
    // exactly where its bytes stand.
    const bool plainLines = !pat.isRegex() && !(pat.flagsWord() & (zn_search::FlagWordStart | zn_search::FlagWordEnd));
    const char *from = b;   // where the needle is looked for next (a line start)
    const char *begin = b;  // the start of scanBlock's range: after the last reported line
    const char *countedTo = b;
    auto countTo = [&](const char *p) {
        if (counted)
            line += int(countByte(countedTo, p, counted));
        countedTo = p;
    };
    while (from < e) {
        const char *hit = needle.find(from, e);
        if (!hit)
            break;
        const char *ls = lineStartByteBefore(hit, from);
        const char *next = lineEndByteAfter(hit, e);
        if (next < e)
            next += (*next == '\r' && next + 1 < e && next[1] == '\n') ? 2 : 1;
        if (plainLines && isPlainAscii(ls, int(next - ls))) {
            // The line's units are its bytes, so the pattern stands where its
            // bytes do: nothing to decode or search again.
            countTo(ls);
            outputGrepMatchAscii(job, name, line, ls, int(next - ls));
            ++count;
            if (job.options.onlyFileName || job.firstMatchOnly || job.binaryFile)
                return false;
            countTo(next);
            from = begin = next;
            continue;
        }
        const char *decodeFrom = ls > begin ? ls - 1 : ls;
        text.resize(0);
        decodeAppend(decodeFrom, next, code, text);
        const auto *tb = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *te = tb + text.size();
        const char16_t *tl = tb + (ls - decodeFrom);
        if (!pat.find(tb, te, tl)) {
            from = next;  // the needle stood across characters
            continue;
        }
        countTo(ls);
        outputGrepMatch(job, name, line, reinterpret_cast<const QChar *>(tl), int(te - tl));
        ++count;
        if (job.options.onlyFileName || job.firstMatchOnly || job.binaryFile)
            return false;
        countTo(next);
        from = begin = next;
    }
    if (!lastBlock)
        countTo(e);
    return true;
}

// The repeats written after the atom that ends before i: i moves past them;
// false when they let the atom be absent, or cannot be read here.
bool readRepeats(const QString &p, int &i, bool &required)
{
    required = true;
    const int n = int(p.size());
    while (i < n) {
        const char16_t c = p[i].unicode();
        if (c == u'+') {
            ++i;
        } else if (c == u'?' || c == u'*') {
            required = false;
            ++i;
        } else if (c == u'{') {
            int j = i + 1, least = 0;
            bool digits = false;
            while (j < n && p[j].unicode() >= u'0' && p[j].unicode() <= u'9') {
                least = std::min(least * 10 + (p[j].unicode() - u'0'), 1000);
                digits = true;
                ++j;
            }
            if (j < n && p[j] == QLatin1Char(','))
                ++j;
            while (j < n && p[j].unicode() >= u'0' && p[j].unicode() <= u'9')
                ++j;
            if (j >= n || p[j] != QLatin1Char('}'))
                return false;
            if (!digits || least == 0)
                required = false;
            i = j + 1;
        } else {
            break;
        }
    }
    return true;
}

}  // namespace

QString grepRequiredLiteral(const QString &p)
{
    // Kept to a dialect whose items never match a line end: literal
    // characters, groups of alternatives ("(?:" too), bracket sets of
    // letters, digits, "_" and ranges of them, and the repeats. Every run of
    // literal characters outside groups, each present once in every match,
    // is held by every match; the one with the rarest character (the
    // longest of those) lets the fewest lines through.
    QString best, run;
    int bestRarity = INT_MAX;
    auto closeRun = [&] {
        if (run.isEmpty())
            return;
        int rarity = INT_MAX;
        for (QChar u : run)
            rarity = std::min(rarity, zn_search::unitCommonness(u.unicode()));
        if (rarity < bestRarity || (rarity == bestRarity && run.size() > best.size())) {
            best = run;
            bestRarity = rarity;
        }
        run.clear();
    };
    const int n = int(p.size());
    int depth = 0;
    for (int i = 0; i < n;) {
        const char16_t c = p[i].unicode();
        bool required = true;
        if (c == u'(') {
            if (i + 1 < n && p[i + 1] == QLatin1Char('?')) {
                if (i + 2 >= n || p[i + 2] != QLatin1Char(':'))
                    return {};
                ++i;
                ++i;
            }
            closeRun();
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            if (depth == 0)
                return {};
            --depth;
            ++i;
            if (!readRepeats(p, i, required))
                return {};
            continue;
        }
        if (c == u'|') {
            if (depth == 0)
                return {};
            ++i;
            continue;
        }
        if (c == u'[') {
            int j = i + 1;
            if (j < n && (p[j] == QLatin1Char('^') || p[j] == QLatin1Char(']')))
                return {};
            for (; j < n && p[j] != QLatin1Char(']'); ++j) {
                const char16_t u = p[j].unicode();
                const bool dash = u == u'-' && j > i + 1 && j + 1 < n && p[j + 1] != QLatin1Char(']');
                if (!(zn_search::isAsciiAlnum(u) || u == u'_' || dash))
                    return {};
            }
            if (j >= n)
                return {};
            closeRun();
            i = j + 1;
            if (!readRepeats(p, i, required))
                return {};
            continue;
        }
        if (c < 0x20 || c == u'.' || c == u'\\' || c == u'^' || c == u'$' || c == u']' || c == u'}' || c == u'{'
            || c == u'?' || c == u'*' || c == u'+' || QChar::isSurrogate(c))
            return {};
        const int atomEnd = ++i;
        if (!readRepeats(p, i, required))
            return {};
        if (depth > 0)
            continue;
        const bool repeated = i != atomEnd;
        if (required)
            run += QChar(c);
        if (!required || repeated)
            closeRun();
    }
    if (depth != 0)
        return {};
    closeRun();
    return best;
}

namespace {

// The needle of a plain pattern in the given code, or null when the file's
// blocks must be decoded before they are searched.
const CByteScan *byteNeedleFor(CGrepJob &job, int code, CByteScan &scan)
{
    if (!job.scanBytes || job.printNotMatching
        || (code != CharCodeSjis && code != CharCodeEucJp && code != CharCodeUtf8))
        return nullptr;
    const CSearchPattern &pat = job.searchPattern;
    SGrepNeedles &n = job.needles;
    if (!n.ready || n.flags != pat.flagsWord() || n.pattern != pat.patternText()) {
        n = SGrepNeedles();
        n.pattern = pat.patternText();
        n.flags = pat.flagsWord();
        n.ready = true;
        const bool plain = pat.hasPattern() && !pat.isRegex() && !(n.flags & zn_search::FlagFoldingMask)
                           && pat.words.empty() && !n.pattern.contains(QLatin1Char('\n'))
                           && !n.pattern.contains(QLatin1Char('\r'));
        // A regular expression is looked for through a literal every match
        // holds; each line that holds it is then searched by the expression.
        const QString needle =
            plain ? n.pattern
            : pat.hasPattern() && pat.isRegex() && !(n.flags & (zn_search::FlagFoldingMask | zn_search::FlagViParen))
                ? grepRequiredLiteral(n.pattern)
                : QString();
        for (int c : {int(CharCodeSjis), int(CharCodeEucJp), int(CharCodeUtf8)}) {
            n.usable[c] = !needle.isEmpty() && uniqueByteForm(needle, c, n.bytes[c]) && !n.bytes[c].isEmpty();
            if (n.usable[c])
                CByteScan::pickRare(n.bytes[c], n.rare1[c], n.rare2[c]);
        }
    }
    if (!n.usable[code])
        return nullptr;
    scan.set(n.bytes[code], n.rare1[code], n.rare2[code]);
    return &scan;
}

// Every byte code reads plain ASCII alike: the detector's answer for such
// text, found once.
int asciiCode()
{
    static const int code = [] {
        int b = 0;
        return int(detectCharCode(0, "a\n", "a\n" + 2, b));
    }();
    return code;
}

// The start of the line that holds the byte at `at` of a block in the given
// code (just after the CR or LF before it).
int lineStartAt(const char *data, int at, int code)
{
    if (code == CharCodeUtf16Le || code == CharCodeUtf16Be) {
        const auto *b = reinterpret_cast<const unsigned char *>(data);
        const int lo = code == CharCodeUtf16Le ? 0 : 1;
        int i = at & ~1;
        while (i >= 2 && !(b[i - 2 + 1 - lo] == 0 && isLineEndUnit(b[i - 2 + lo])))
            i -= 2;
        return i;
    }
    while (at > 0 && !isLineEndByte(data[at - 1]))
        --at;
    return at;
}

// The code the detector reads in the file's bytes from offset at (as many as
// it looks at), or 0.
int codeOfWindow(const CGrepFileReader &reader, qint64 at, const SCharCodeDetectSettings &detect)
{
    std::vector<char> window(reader.head.size());
    const ssize_t got = ::pread(reader.fd, window.data(), window.size(), off_t(at));
    int ignoredBom = 0;
    return got > 0 ? detectCharCode(0, window.data(), window.data() + got, ignoredBom, &detect) : 0;
}

// A file whose first bytes (those the detector looks at) are plain ASCII
// decides nothing by them: its code is told by the line of its first byte
// above 0x7F or escape. That byte is looked for in the blocks as they are
// read, so the file is read once; the blocks before it are searched at once
// in the ASCII code, which every byte code agrees with. Only UTF-16 reads
// them otherwise: their results are held back until the code is known, and
// when the held results grow large or the search of the file ends early, the
// rest of the file is looked through for that byte first.
struct SAsciiLead {
    bool open = false;       // the code is not known yet
    qint64 checkedTo = 0;    // the bytes before it are plain
    qint64 lineStart = 0;    // where the detection window starts if the byte is on the line going on there
    qsizetype heldFrom = 0;  // the file's results start here in pending
    QString lastFile;        // the job's, when the file's results began
};

// Inverted mode over one decoded block: lines are numbered here.
void scanBlockInverted(CGrepJob &job, const QString &name, const QString &text, int &lineNo, int &count)
{
    CSearchPattern &pat = job.searchPattern;
    const auto *b = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *e = b + text.size();
    const char16_t *ls = b;
    while (ls < e) {
        const char16_t *next = nextLineStart(ls, e);
        if (!next)
            next = e;
        if (pat.find(ls, next, ls))
            ++count;
        else
            outputGrepMatch(job, name, lineNo, reinterpret_cast<const QChar *>(ls), int(next - ls));
        ++lineNo;
        ls = next;
    }
}

}  // namespace

int grepFile(CGrepJob &job, const QString &path, CGrepFileReader &reader, int folderFd, const QByteArray &name)
{
    QString ext;
    getExtension(path, ext);
    ext = ext.toLower();
    if (!job.extensions.contains(ext))
        job.extensions.append(ext);
    if (!(folderFd >= 0 ? reader.openAt(folderFd, name.constData()) : reader.open(path))) {
        job.queue(QStringLiteral("\r\n*** can't open '%1'\r\n").arg(path));
        job.unreadable.append(path);
        return 0;
    }
    job.binaryFile = false;
    job.binaryReported = false;
    int code = job.options.charCode;
    CSearchPattern &pat = job.searchPattern;
    pat.setLineCounter(1);
    pat.setCountedChar(0);  // grep counts lines itself, lazily
    char16_t counted = 0;
    int line = 1;
    int count = 0, invertedLine = 1;
    bool first = true;
    SCharCodeDetectSettings detect;
    detect.ansiKanaSjis = job.options.ansiKanaSjis;
    // The code is detected once over the file's first bytes (as many as the
    // detector looks at), whatever the block size.
    int bom = 0;
    bool haveBlock = false;
    SAsciiLead lazy;
    const qint64 window = qint64(reader.head.size());
    // A file with a byte-order mark is text; any other is judged binary
    // over its first bytes (from its start, as GNU grep judges its first
    // buffer) and then block by block (from the line of a NUL byte on).
    bool marked = false;
    if (code == 0) {
        const char *head = reader.head.data();
        ssize_t n;
        if (reader.capacity > int(reader.head.size())) {
            // the first block holds the bytes the detector looks at
            if (!reader.read(0)) {
                reader.close();
                reader.buffer.clear();
                job.unreadable.append(path);
                return 0;
            }
            haveBlock = true;
            head = reader.data();
            n = std::min<ssize_t>(reader.size() + (reader.endMarkDropped ? 1 : 0), ssize_t(reader.head.size()));
        } else {
            n = ::pread(reader.fd, reader.head.data(), reader.head.size(), 0);
        }
        const bool asciiHead = n > 0 && isPlainAscii(head, int(n));
        if (asciiHead && reader.fileSize > n && !job.options.onlyFileName && !job.options.openMatchedFiles) {
            // Told as the blocks are read (see below), not by reading ahead.
            lazy.open = true;
            lazy.checkedTo = lazy.lineStart = n;
            lazy.heldFrom = job.pending.size();
            lazy.lastFile = job.lastFile;
            job.holdOutput = true;
            code = asciiCode();
        } else if (asciiHead && reader.fileSize > n) {
            const qint64 further = firstNonAsciiWindow(reader.fd, n, reader.fileSize, n, window);
            code = further >= 0 ? codeOfWindow(reader, further, detect) : asciiCode();
        } else if (asciiHead) {
            code = asciiCode();
        } else if (n > 0) {
            // Plain ASCII up to late in the head: the window that holds
            // what follows the first other byte tells the code.
            const qint64 late = reader.fileSize > n ? lateDetectionWindow(head, head + n, window) : 0;
            code = late > 0 ? codeOfWindow(reader, late, detect) : detectCharCode(0, head, head + n, bom, &detect);
        }
        if (n > 0 && looksBinary(head, int(n), code, bom)) {
            // (Runs of NUL bytes read as UTF-16 make no UTF-16 text of it.)
            job.binaryFile = true;
            code = binaryTextCode(head, int(n));
        }
        if (n <= 0 || !isConcreteCharCode(code)) {
            code = CharCodeSjis;
            bom = 0;
        }
    } else {
        const ssize_t n = ::pread(reader.fd, reader.head.data(), reader.head.size(), 0);
        if (n > 0) {
            const char *head = reader.head.data();
            if (looksBinary(head, int(n), code, getBomLength(code, head, head + n)))
                job.binaryFile = true;
        }
    }
    CByteScan scan;
    const CByteScan *needle = byteNeedleFor(job, code, scan);
    // Settles the code of a file with a plain ASCII head at the detection
    // window at windowAt (-1: the file is ASCII to its end). Every byte code
    // reads the blocks searched so far as they were read; UTF-16 does not,
    // and then the file is searched again from its start (false when it
    // cannot be read again).
    enum class Settled { Go, Again, Failed };
    auto settle = [&](qint64 windowAt) {
        int c = windowAt >= 0 ? codeOfWindow(reader, windowAt, detect) : asciiCode();
        if (!isConcreteCharCode(c))
            c = CharCodeSjis;
        lazy.open = false;
        job.holdOutput = false;
        code = c;
        needle = byteNeedleFor(job, code, scan);
        if (code != CharCodeUtf16Le && code != CharCodeUtf16Be)
            return Settled::Go;
        job.pending.truncate(lazy.heldFrom);
        job.lastFile = lazy.lastFile;
        job.binaryFile = job.binaryReported = false;
        line = invertedLine = 1;
        count = 0;
        counted = 0;
        first = true;
        haveBlock = false;
        if (reader.rewind())
            return Settled::Again;
        job.unreadable.append(path);
        return Settled::Failed;
    };
    // The same after the bytes read so far, from the rest of the file.
    auto settleAhead = [&] {
        return settle(firstNonAsciiWindow(reader.fd, lazy.checkedTo, reader.fileSize, lazy.lineStart, window));
    };
    QString text;
    // JIS is read on from block to block: a two-byte run goes on over a
    // line end.
    CTextDecoder jisText(CharCodeJis);
    while (!reader.atEnd || reader.size() > 0) {
        if (job.abortRequested)
            break;
        if (!haveBlock && !reader.atEnd && !reader.read(reader.size())) {
            job.unreadable.append(path);  // a read error ends the file
            break;
        }
        haveBlock = false;
        if (reader.size() == 0)
            break;
        const char *data = reader.data();
        int length = reader.size();
        if (lazy.open) {
            // The bytes not looked at yet, up to the first one above 0x7F or
            // an escape: the code is told from its line.
            const qint64 at = reader.bufferOffset();
            const qint64 from = std::max(lazy.checkedTo, at);
            if (from < at + length) {
                const char *p = data + (from - at);
                const ssize_t rest = ssize_t(at + length - from);
                const ssize_t bad = firstHighOrEscape(p, rest);
                const ssize_t after = afterLastLineEnd(p, bad);
                if (after >= 0)
                    lazy.lineStart = from + after;
                lazy.checkedTo = from + bad;
                if (bad < rest) {
                    const Settled s = settle(detectionWindowStart(lazy.lineStart, lazy.checkedTo, window));
                    if (s == Settled::Failed)
                        break;
                    if (s == Settled::Again)
                        continue;
                }
            }
        }
        if (first) {
            first = false;
            int skip = bom;
            if (code == CharCodeUtf16Le)
                skip = hasUtf16LeBom(data, data + length) ? 2 : 0;
            else if (code == CharCodeUtf16Be)
                skip = hasUtf16BeBom(data, data + length) ? 2 : 0;
            else if (code == CharCodeUtf8)
                skip = hasUtf8Bom(data, data + length) ? 3 : 0;
            if (skip) {
                reader.consume(skip);
                data = reader.data();
                length = reader.size();
            }
            marked = skip > 0;
        }
        int boundary = reader.atEnd ? length : lastLineBoundary(data, length, code, false);
        if (boundary == 0) {
            if (reader.atEnd)
                break;
            reader.grow();  // one line longer than the block
            continue;
        }
        if (!job.binaryFile && !marked) {
            // The lines before the one that holds a NUL byte are text; the
            // file is binary from that line on (the next round).
            const int at = firstBinaryByte(data, boundary, code);
            if (at >= 0) {
                const int from = lineStartAt(data, at, code);
                if (from == 0)
                    job.binaryFile = true;
                else
                    boundary = from;
            }
        }
        const bool lastBlock = reader.atEnd && boundary == length;
        if (needle) {
            if (!counted) {
                const char *end = data + boundary;
                const char *at = std::find_if(data, end, isLineEndByte);
                if (at < end) {
                    while (at + 1 < end && isLineEndByte(at[1]))
                        ++at;
                    counted = char16_t(*at);
                }
            }
            const bool more = scanBlockBytes(
                job, path, data, data + boundary, code, *needle, char(counted), lastBlock, line, count, text);
            reader.consume(boundary);
            if (lazy.open && (!more || job.pending.size() - lazy.heldFrom >= kFlushSize)) {
                const Settled s = settleAhead();
                if (s == Settled::Failed)
                    break;
                if (s == Settled::Again)
                    continue;
                job.flushOutput();
            }
            if (!more)
                break;
            continue;
        }
        // the block's text goes into the capacity of the last one
        text.resize(0);
        if (code == CharCodeUtf16Le || !isConcreteCharCode(code)) {
            text.resize(boundary / 2);
            std::memcpy(text.data(), data, size_t(boundary / 2) * 2);
        } else if (code != CharCodeJis && code != CharCodeUtf16Be && isPlainAscii(data, boundary)) {
            text.resize(boundary);  // the same units in every byte code
            widenAscii(data, boundary, reinterpret_cast<char16_t *>(text.data()));
        } else if (code == CharCodeJis) {
            jisText.decode(data, data + boundary, text, lastBlock);  // a run goes on into the next block
        } else {
            decodeAppend(data, data + boundary, code, text);
        }
        if (code == CharCodeUtf16Le && (boundary & 1))
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(data[boundary - 1])));
        if (!counted) {
            const int at =
                int(std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isLineEndUnit(c.unicode()); })
                    - text.cbegin());
            if (at < text.size()) {
                int last = at;
                while (last + 1 < text.size() && isLineEndUnit(text.at(last + 1).unicode()))
                    ++last;
                counted = text.at(last).unicode();
            }
        }
        bool more = true;
        if (job.printNotMatching)
            scanBlockInverted(job, path, text, invertedLine, count);
        else
            more = scanBlock(job, path, text, counted, lastBlock, line, count);
        reader.consume(boundary);
        if (lazy.open && (!more || job.pending.size() - lazy.heldFrom >= kFlushSize)) {
            const Settled s = settleAhead();
            if (s == Settled::Failed)
                break;
            if (s == Settled::Again)
                continue;
            job.flushOutput();
        }
        if (!more)
            break;
    }
    job.holdOutput = false;
    reader.close();
    reader.buffer.clear();
    job.binaryFile = false;
    job.flushOutput();
    return count;
}

int grepDocuments(CGrepJob &job)
{
    int count = 0;
    CSearchPattern &pat = job.searchPattern;
    for (const SGrepDocument &doc : job.documents) {
        int lineNo = 1;
        for (const QString &line : doc.lines) {
            const auto *b = reinterpret_cast<const char16_t *>(line.constData());
            const bool hit = pat.find(b, b + line.size(), b);
            if (hit)
                ++count;
            if (hit != job.printNotMatching)
                outputGrepMatch(job, doc.name, lineNo, line.constData(), int(line.size()));
            ++lineNo;
        }
        job.flushOutput();
    }
    return count;
}

// ---- the walk ----

bool grepNameMatches(const QString &name, const QString &pattern)
{
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    return matchWildcard(name, pattern);
}

SGrepFolder::~SGrepFolder()
{
    if (fd >= 0)
        ::close(fd);
}

bool SGrepFolder::open(int parentFd, const QByteArray &native, const QString &folderPath, bool followLink)
{
    path = folderPath;
    QString chopped = path;
    if (chopped.size() > 1 && (chopped.endsWith(QLatin1Char('/')) || chopped.endsWith(QLatin1Char('\\'))))
        chopped.chop(1);
    prefix = chopped == QLatin1String("/") ? chopped : chopped + QLatin1Char('/');
    files.clear();
    folders.clear();
    listed = true;
    fd = ::openat(parentFd, native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    const int listFd = ::dup(fd);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        listed = false;
        return true;  // open, but nothing can be listed
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG || type == DT_DIR) {
            const QByteArray bytes(n);
            (type == DT_REG ? files : folders).push_back(SEntry{QFile::decodeName(bytes), bytes});
        }
    }
    ::closedir(dir);
    for (std::vector<SEntry> *list : {&files, &folders})
        std::sort(list->begin(), list->end(), [](const SEntry &a, const SEntry &b) {
            return QStringView(a.name).compare(QStringView(b.name), Qt::CaseSensitive) < 0;
        });
    return true;
}

int grepFolderPattern(CGrepJob &job, const SGrepFolder &folder, const QString *pattern, CGrepFileReader &reader,
                      int depth)
{
    if (job.host)
        job.host->grepProgress(folder.path);
    int count = 0;
    if (pattern) {
        for (const SGrepFolder::SEntry &e : folder.files) {
            if (job.abortRequested)
                break;
            if (!grepNameMatches(e.name, *pattern))
                continue;
            if (!job.excludedTypes.isEmpty() && matchWildcardList(e.name, job.excludedTypes))
                continue;
            count += grepFile(job, folder.prefix + e.name, reader, folder.fd, e.native);
        }
        return count;
    }
    for (const SGrepFolder::SEntry &e : folder.folders) {
        if (job.abortRequested)
            break;
        if (!job.options.subfolders)
            break;
        if (!job.options.excludedFolders.isEmpty() && matchWildcardList(e.name, job.options.excludedFolders))
            continue;
        count += grepFolder(job, folder.prefix + e.name, reader, depth + 1, folder.fd, e.native);
    }
    return count;
}

int grepFolder(CGrepJob &job, const QString &path, CGrepFileReader &reader, int depth, int parentFd,
               const QByteArray &name)
{
    if (depth > kMaxDepth)
        return 0;
    // the folder asked for may be a link; those met on the way are never followed
    SGrepFolder folder;
    const bool opened = parentFd < 0 ? folder.open(AT_FDCWD, QFile::encodeName(path), path, true)
                                     : folder.open(parentFd, name, path, false);
    if (!opened || !folder.listed)
        job.unreadable.append(path);
    int count = 0;
    for (const QString &p : job.fileTypes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pat = p.trimmed();
        if (!pat.isEmpty())
            count += grepFolderPattern(job, folder, &pat, reader, depth);
    }
    if (job.options.subfolders)
        count += grepFolderPattern(job, folder, nullptr, reader, depth);
    return count;
}

void grepThreadProc(CGrepJob *job)
{
    CGrepFileReader reader(job->blockSize);
    job->matchCount = job->openDocumentsOnly ? grepDocuments(*job) : grepFolder(*job, job->folder, reader);
    job->flushOutput();
    job->workerRunning = false;
    if (job->abortRequested)
        job->queue(QStringLiteral("\r\ngrepを中断しました。\r\n"));
    if (job->host) {
        if (!job->dialogGone)
            job->host->grepCloseProgress();
        job->host->grepDone();
    }
}

// ---- presets ----

QString grepCharCodeName(int code)
{
    static const char16_t *names[] = {
        u"自動", u"SJIS", u"EUC", u"JIS", u"UTF-16 Little Endian", u"UTF-16 Big Endian", u"UTF-8"};
    return code >= 0 && code <= 6 ? QString::fromUtf16(names[code]) : QString::fromUtf16(names[0]);
}

bool extGroupMatches(QString &out, const QString &name, const QString &group)
{
    if (group.trimmed() == QLatin1String("*.*"))
        return false;
    for (const QString &p : group.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (matchWildcard(name, p.trimmed())) {
            out = group;
            return true;
        }
    return false;
}

bool grepExtGroupFor(QString &out, const QString &path, const QString &extList)
{
    const QString name = QFileInfo(path).fileName();
    for (const QString &group : extList.split(QLatin1Char(',')))
        if (extGroupMatches(out, name, group))
            return true;
    return false;
}

// ---- starting and ending a run ----

bool prepareGrepRun(CGrepJob &job, const SGrepStart &start, QString &error)
{
    error.clear();
    if (job.busy || start.pattern.isEmpty())
        return false;
    job.pattern = start.pattern;
    QString folder = start.folder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    job.folder = folder;
    job.openDocumentsOnly = start.openDocumentsOnly;
    job.fileTypes = start.fileTypes;
    job.excludedTypes = start.excludedTypes;
    job.matchCount = 0;
    job.lastFile.clear();
    job.extensions.clear();
    job.unreadable.clear();
    job.printNotMatching = start.printNotMatching;
    job.firstMatchOnly = start.firstMatchOnly;
    job.compileFlags = int(start.flags);
    if (!job.searchPattern.setPattern(start.pattern, start.flags)) {
        error = (job.searchPattern.errorText.isEmpty() ? QStringLiteral("正規表現に誤りがあります。")
                                                       : job.searchPattern.errorText)
                + QStringLiteral("\r\n");
        return false;
    }
    job.abortRequested = false;
    job.dialogGone = false;
    job.busy = true;
    return true;
}

QString grepHeaderText(const CGrepJob &job)
{
    if (job.openDocumentsOnly)
        return QStringLiteral("■ '%1' を検索中...\r\n").arg(job.pattern);
    return QStringLiteral("■ '%1' を '%2' 以下の '%3' から 文字コード：%4 で検索中...\r\n")
        .arg(job.pattern, job.folder, job.fileTypes, grepCharCodeName(job.options.charCode));
}

QString grepSummaryText(const CGrepJob &job, double seconds)
{
    QString out;
    if (job.openDocumentsOnly)
        out = QStringLiteral("\r\n  '%1' を検索しました。\r\n").arg(job.pattern);
    else
        out = QStringLiteral("\r\n  '%1' を '%2' 以下の '%3' から 文字コード：%4 で検索しました。\r\n")
                  .arg(job.pattern, job.folder, job.fileTypes, grepCharCodeName(job.options.charCode));
    if (!job.extensions.isEmpty()) {
        QStringList ext = job.extensions;
        std::sort(ext.begin(), ext.end(), [](const QString &a, const QString &b) {
            return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
        });
        out += QStringLiteral("  検索したファイル拡張子：") + ext.join(QStringLiteral(", ")) + QStringLiteral("\r\n");
    }
    for (const QString &path : job.unreadable)
        out += QStringLiteral("  読み込めませんでした：%1\r\n").arg(path);
    if (job.matchCount != 0)
        out += QStringLiteral("  %1 行がマッチしました。").arg(job.matchCount);
    else
        out += QStringLiteral("  パターンにマッチする行はありませんでした。");
    out += QString::asprintf("(%5.2f sec.)\r\n", seconds);
    return out;
}
