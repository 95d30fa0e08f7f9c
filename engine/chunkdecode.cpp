#include "engine/chunkdecode.h"

#include "engine/threadrun.h"

#include "engine/conddirective.h"
#include "engine/delayedread.h"
#include "engine/fileload.h"
#include "engine/freedmemory.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

void splitLineLengths(const QString &text, std::vector<qint32> &lengths)
{
    const QChar *t = text.constData();
    const QChar *end = t + text.size();
    // Room for lines of 16 units on average at once: a table that grows
    // copies itself and writes fresh memory again each time.
    lengths.reserve(lengths.size() + size_t(text.size() / 16) + 16);
    while (t < end) {
        const qsizetype len = lineLengthAt(t, end);
        lengths.push_back(qint32(len));
        t += len;
    }
}

namespace {

// Codes in which a byte below 0x80 is that character, and only such bytes
// make one: a run of them decodes to itself. (JIS is not one: its escapes
// are such bytes.)
bool asciiReadsAsItself(int code)
{
    return code == CharCodeUtf8 || code == CharCodeSjis || code == CharCodeEucJp;
}

// Reads `want` bytes at `pos` of the file; false when it is shorter.
bool readAt(int fd, char *to, qint64 pos, qint64 want)
{
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, to + got, size_t(want - got), off_t(pos + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got == want;
}

// The first CR or LF in [p, end), or end.
const char *findCrOrLfByte(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return p;
    return end;
}

}  // namespace

void splitByteLines(const char *text, qsizetype size, std::vector<qint32> &lengths)
{
    lengths.reserve(lengths.size() + size_t(size / 16) + 16);
    const char *const end = text + size;
    for (const char *p = text; p < end;) {
        const char *q = findCrOrLfByte(p, end);
        if (q < end && *q++ == '\r' && q < end && *q == '\n')
            ++q;
        lengths.push_back(qint32(q - p));
        p = q;
    }
}

void noteByteDirectives(const char *text, const std::vector<qint32> &lengths, std::vector<qint32> &directives)
{
    // Only a line whose first unit after blanks is '#' can be one; that
    // line is read as UTF-16 units to be sure.
    std::vector<QChar> units;
    const char *t = text;
    for (size_t i = 0; i < lengths.size(); t += lengths[i], ++i) {
        const qint32 len = lengths[i];
        qint32 k = 0;
        while (k < len && (t[k] == ' ' || t[k] == '\t'))
            ++k;
        if (k == len || t[k] != '#')
            continue;
        units.resize(size_t(len));
        for (qint32 j = 0; j < len; ++j)
            units[size_t(j)] = QLatin1Char(t[j]);
        if (isConditionalDirective(units.data(), len))
            directives.push_back(qint32(i));
    }
}

int CChunkDecoder::threadCountFor(int chunks, int code)
{
    if (code == CharCodeJis || chunks <= 1)
        return 1;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(std::min(cores, chunks), 1, 8);
}

CChunkDecoder::CChunkDecoder(const uchar *data, qint64 start, qint64 end, int code, qint64 chunkBytes, int steps,
                             int fd, const std::atomic<bool> *abort, CTextDecoder *serial, bool releasePages,
                             std::optional<quint32> lineFlags)
    : m_data(data), m_code(code), m_fd(fd), m_end(end), m_abort(abort),
      m_serial(code == CharCodeJis ? serial : nullptr), m_releasePages(releasePages), m_lineFlags(lineFlags),
      m_narrow(CNarrowText::wanted(end - start))
{
    const SNewlineScanner scan{data, end, code};
    chunkBytes = std::max<qint64>(2, chunkBytes);
    const int unit = scan.unitSize();
    qint64 pos = start;
    // Where the last look for a line end started: a chunk without one grows
    // to the next aim, and only its new part is read again (a file that is
    // one long line costs one pass, not one per aim).
    qint64 scannedFrom = start;
    for (qint64 k = 1; pos < end; ++k) {
        const qint64 aim = start + k * chunkBytes;
        qint64 boundary = end;
        if (aim < end && (steps <= 0 || k < steps)) {
            const qint64 from = pos + std::max<qint64>(0, scannedFrom - pos) / unit * unit;
            boundary = scan.boundaryBefore(from, aim);
            if (boundary < 0) {
                // The pages just looked through are not needed again until
                // the chunk is decoded (a file that is one run without line
                // ends would otherwise be held in memory whole before that).
                if (releasePages)
                    releaseMappedPages(data, from, aim);
                scannedFrom = aim;
                continue;
            }
        }
        SDecodedChunk c;
        c.step = int(std::min<qint64>(k, INT_MAX));
        c.from = pos;
        c.to = boundary;
        m_chunks.push_back(std::move(c));
        pos = boundary;
    }
    m_ready.assign(m_chunks.size(), 0);
    // A range of one chunk (any small file) is decoded here, without a thread.
    if (m_chunks.size() == 1) {
        work();
        return;
    }
    const int threads = m_chunks.empty() ? 0 : threadCountFor(int(m_chunks.size()), code);
    try {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // No thread can be started (the address space is full): the
        // workers there are do it all, or, with none, this thread.
        if (m_threads.empty())
            work();
    }
}

std::exception_ptr CChunkDecoder::error()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_error;
}

CChunkDecoder::~CChunkDecoder()
{
    m_stopped = true;
    join();
}

void CChunkDecoder::join()
{
    for (std::thread &t : m_threads)
        if (t.joinable())
            t.join();
}

bool CChunkDecoder::decodeChunk(SDecodedChunk &c, bool last, std::vector<char> &block)
{
    if (m_stopped.load() || (m_abort && m_abort->load()))
        return false;
    const qsizetype size = qsizetype(c.to - c.from);
    if (block.empty())
        block.resize(kReadBlockBytes);
    // A large load in a code whose bytes below 0x80 are those characters
    // keeps a chunk of nothing else as the bytes themselves: read whole
    // (when its first block says it may be), told, and held in one byte.
    // A chunk of other characters is decoded from what was read.
    const char *plain = nullptr;
    std::unique_ptr<char[]> owned;
    if (m_narrow && !m_serial && asciiReadsAsItself(m_code)) {
        if (m_fd < 0) {
            plain = reinterpret_cast<const char *>(m_data + c.from);
        } else {
            const qint64 first = std::min<qint64>(size, qint64(block.size()));
            if (!readAt(m_fd, block.data(), c.from, first)) {
                c.shrunk = true;
                return false;
            }
            if (CNarrowText::allAscii(block.data(), first)) {
                owned.reset(new char[size_t(size)]);
                std::memcpy(owned.get(), block.data(), size_t(first));
                for (qint64 pos = first; pos < size; pos += kReadBlockBytes) {
                    if (m_abort && m_abort->load())
                        return false;
                    if (!readAt(m_fd, owned.get() + pos, c.from + pos, std::min<qint64>(size - pos, kReadBlockBytes))) {
                        c.shrunk = true;
                        return false;
                    }
                }
                plain = owned.get();
            }
        }
    }
    // A chunk that is one line is decoded as it is: that line gets a text
    // of its own.
    if (plain && CNarrowText::allAscii(plain, size)) {
        splitByteLines(plain, size, c.lineLengths);
        if (c.lineLengths.size() > 1) {
            if (!owned) {
                owned.reset(new char[size_t(size)]);
                std::memcpy(owned.get(), plain, size_t(size));
            }
            const char *bytes = owned.get();
            if (std::shared_ptr<const CNarrowText> narrow = CNarrowText::adopt(owned, size, true)) {
                noteByteDirectives(bytes, c.lineLengths, c.directives);
                keepNarrow(c, std::move(narrow));
                if (m_releasePages)
                    releaseMappedPages(m_data, c.from, c.to);
                return true;
            }
        }
        c.lineLengths.clear();
    }
    // No code gives more units than bytes: the text is made at its full
    // size once, before anything is written to it.
    c.text.reserve(size + 1);
    adviseHugePages(c.text.constData(), qint64(c.text.capacity()) * qint64(sizeof(QChar)));
    // Cut after a line end, a chunk holds no partial character: decoded on
    // its own it gives what a decoder over the whole range gives. JIS
    // continues with the caller's decoder, which counts and notes for it.
    std::optional<CTextDecoder> own;
    if (!m_serial)
        own.emplace(m_code);
    CTextDecoder &decoder = m_serial ? *m_serial : *own;
    if (plain) {
        decoder.decode(plain, plain + size, c.text, own || last);
        owned.reset();
    } else if (m_fd >= 0) {
        // A file is read, not touched through its mapping: a page of the
        // mapping beyond a new end that another program cut the file to
        // would fault, a read just comes back short. The reads go through
        // one small block of this worker's, used again for every piece: a
        // copy of the whole chunk would be as much fresh memory again as
        // the file.
        for (qint64 pos = c.from; pos < c.to;) {
            // A chunk can be the whole of a long run without line ends: a stop
            // is heard between blocks, not only between chunks.
            if (m_abort && m_abort->load())
                return false;
            const qint64 want = std::min<qint64>(c.to - pos, qint64(block.size()));
            if (!readAt(m_fd, block.data(), pos, want)) {
                c.shrunk = true;
                return false;
            }
            pos += want;
            // A character cut at the block's end is held by the decoder
            // and finished with the next block.
            decoder.decode(block.data(), block.data() + want, c.text, pos == c.to && (own || last));
        }
    } else {
        decoder.decode(reinterpret_cast<const char *>(m_data + c.from),
                       reinterpret_cast<const char *>(m_data + c.to),
                       c.text,
                       own || last);
    }
    if (own) {
        c.invalid = own->invalidCount();
        c.forms = std::move(own->forms());
    }
    // The lines borrow from this text: trimmed now, it never moves later.
    if (c.text.capacity() > c.text.size() + c.text.size() / 4 + 16)
        c.text.squeeze();
    // The directive index is made here too, while the text is fresh.
    const auto noteDirective = [&c](const QChar *t, int len, qint32 line) {
        if (*t == QLatin1Char('#') || *t == QLatin1Char(' ') || *t == QLatin1Char('\t'))
            if (isConditionalDirective(t, len))
                c.directives.push_back(line);
    };
    // Other characters below U+0100 are held in one byte too, once the lines
    // are cut and the directives found in the decoded text. A chunk that is
    // one line is not: that line gets a text of its own.
    const QChar *const text = c.text.constData();
    std::shared_ptr<const CNarrowText> narrow = m_narrow && lineLengthAt(text, text + c.text.size()) < c.text.size()
                                                    ? CNarrowText::make(text, c.text.size())
                                                    : nullptr;
    if (narrow) {
        splitLineLengths(c.text, c.lineLengths);
        const QChar *t = text;
        for (size_t i = 0; i < c.lineLengths.size(); ++i) {
            noteDirective(t, int(c.lineLengths[i]), qint32(i));
            t += c.lineLengths[i];
        }
        keepNarrow(c, std::move(narrow));
    } else if (m_lineFlags) {
        // The lines go straight into a table of the chunk's own.
        c.lines = std::make_unique<CLineMgrImpl>(1);
        c.lines->appendBorrowedText(c.text.constData(), c.text.size(), *m_lineFlags);
        const int n = c.lines->lineCount();
        for (int line = 1; line <= n; ++line) {
            int len = 0;
            const QChar *t = c.lines->getLineText(line, len);
            noteDirective(t, len, qint32(line - 1));
        }
    } else {
        splitLineLengths(c.text, c.lineLengths);
        const QChar *t = c.text.constData();
        for (size_t i = 0; i < c.lineLengths.size(); ++i) {
            noteDirective(t, int(c.lineLengths[i]), qint32(i));
            t += c.lineLengths[i];
        }
    }
    if (m_releasePages)
        releaseMappedPages(m_data, c.from, c.to);
    return true;
}

void CChunkDecoder::keepNarrow(SDecodedChunk &c, std::shared_ptr<const CNarrowText> narrow)
{
    c.text = QString::fromRawData(narrow->view(), narrow->length());
    c.narrow = std::move(narrow);
    fillOwnTable(c);
}

void CChunkDecoder::fillOwnTable(SDecodedChunk &c)
{
    if (!m_lineFlags || c.lineLengths.empty())
        return;
    c.lines = std::make_unique<CLineMgrImpl>(1);
    c.lines->appendBorrowedRun(c.text.constData(), c.lineLengths.data(), int(c.lineLengths.size()), *m_lineFlags);
    std::vector<qint32>().swap(c.lineLengths);
}

void CChunkDecoder::work()
{
    const int count = int(m_chunks.size());
    std::vector<char> block;
    for (;;) {
        const int i = m_next.fetch_add(1);
        if (i >= count) {
            // What this worker freed (its read block, the decoder's
            // temporaries) goes back to the system: a thread's arena keeps
            // freed memory resident beside the text for as long as the
            // editor runs.
            if (count > 1) {
                std::vector<char>().swap(block);
                releaseFreedMemory();
            }
            return;
        }
        SDecodedChunk &c = m_chunks[size_t(i)];
        std::exception_ptr failure;
        try {
            c.decoded = decodeChunk(c, i == count - 1, block);
        } catch (...) {
            // Out of memory, most likely: the chunk is not decoded, and the
            // caller hears why.
            failure = std::current_exception();
            c.decoded = false;
            c.text = QString();
            c.narrow.reset();
            std::vector<qint32>().swap(c.lineLengths);
            c.lines.reset();
        }
        if (!c.decoded)
            m_stopped = true;  // nothing after a gap is of use
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_ready[size_t(i)] = 1;
            if (failure && !m_error)
                m_error = failure;
        }
        m_done.notify_all();
    }
}

SDecodedChunk &CChunkDecoder::wait(int i)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_done.wait(guard, [&] { return m_ready[size_t(i)] != 0; });
    return m_chunks[size_t(i)];
}

void CChunkDecoder::fillRecords(int count, CLineMgrImpl &table, quint32 flags)
{
    count = std::clamp(count, 0, chunkCount());
    qint64 lines = 0;
    for (int i = 0; i < count; ++i)
        lines += qint64(m_chunks[size_t(i)].lineLengths.size());
    // Each chunk's lines go into a table of their own (unless its worker
    // made one), in pages whose records count from the chunk's text; the
    // tables then join `table` in order, their pages taken over as they are.
    std::atomic<int> next{0};
    const auto fill = [&] {
        for (int i = next++; i < count; i = next++) {
            SDecodedChunk &c = m_chunks[size_t(i)];
            if (c.lines)
                continue;
            c.lines = std::make_unique<CLineMgrImpl>(1);
            if (!c.lineLengths.empty())
                c.lines->appendBorrowedRun(c.text.constData(), c.lineLengths.data(), int(c.lineLengths.size()), flags);
            std::vector<qint32>().swap(c.lineLengths);
        }
    };
    constexpr qint64 kLinesPerThread = 1 << 16;
    const int threads = int(std::min<qint64>(threadCountFor(count, CharCodeUtf8), lines / kLinesPerThread));
    runOnThreads(threads, [&](int) { fill(); });
    for (int i = 0; i < count; ++i) {
        SDecodedChunk &c = m_chunks[size_t(i)];
        if (c.lines->lineCount() > 0)
            table.appendAll(*c.lines);
        c.lines.reset();
    }
}
