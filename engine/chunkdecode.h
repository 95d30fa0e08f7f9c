#pragma once
// Decoding a large byte range on several threads. The range is cut after
// line ends into chunks of about the given size; worker threads decode the
// chunks and split them into lines, and the caller takes them in order.
//
// Chunks cut after a line end decode the same on their own as in one run
// for every code but JIS, whose escapes carry from line to line: JIS is
// decoded by one worker with the caller's decoder, in order. A chunk decoded
// on its own has its own invalid-byte count and forms; the caller adds them
// to its decoder's in order (CCodecForms::append), which gives what one
// decoder over the whole range would have noted.
//
// A file can shrink while it is read (another program truncates it). Given
// the file's handle, the workers read their chunks from the file instead of
// touching the mapping (whose pages past a new end would fault); a short
// read stops them there, and the chunks after the first one not decoded are
// not decoded either. The abort flag stops the workers the same way.

#include "engine/codec.h"
#include "engine/linemgr.h"
#include "engine/narrowtext.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct SDecodedChunk {
    int step = 0;     // the aim that cut it (1-based; the last ends the range)
    qint64 from = 0;  // byte range of the chunk
    qint64 to = 0;
    QString text;  // its decoded text (trimmed to size)
    // The same text held in one byte a character, when it is: text then
    // reads its view and owns nothing, and whoever keeps text keeps this.
    std::shared_ptr<const CNarrowText> narrow;
    std::vector<qint32> lineLengths;  // its lines, newlines included
    std::vector<qint32> directives;   // its lines (0-based) that are conditional directives
    qsizetype invalid = 0;            // bytes kept as U+DC00 + byte (own decoder only)
    CCodecForms forms;                // forms read (own decoder only)
    bool decoded = false;             // false: stopped before this chunk
    bool shrunk = false;              // stopped because the file became shorter
    // Its lines as a table of their own, when the worker makes one (then
    // lineLengths stays empty).
    std::unique_ptr<CLineMgrImpl> lines;

    qint64 lineCount() const { return lines ? lines->lineCount() : qint64(lineLengths.size()); }
};

class CChunkDecoder {
public:
    // Decodes data[start, end) of the given code (data: the mapping, used
    // for the cuts, and for the text when there is no file handle). The cuts aim at start +
    // k × chunkBytes (k = 1, 2, …) and fall after the last line end before
    // the aim (no line end: no cut there); with steps > 0 there are at most
    // that many aims, the last taking the rest. fd: the file's handle, or -1; abort: stops the workers
    // (may be null); serial: the decoder to continue with for JIS (the
    // decoder that read the bytes before start, so that its mode carries);
    // for other codes it is not used. releasePages: whole mapped pages of a
    // decoded chunk are given back to the system (the cuts touched some).
    // lineFlags: each worker puts its chunk's lines in a table of their own
    // (SDecodedChunk::lines) with these flags, and drops the line lengths at
    // once, so that they are never all held beside the text.
    CChunkDecoder(const uchar *data, qint64 start, qint64 end, int code, qint64 chunkBytes, int steps, int fd,
                  const std::atomic<bool> *abort, CTextDecoder *serial, bool releasePages,
                  std::optional<quint32> lineFlags = std::nullopt);
    ~CChunkDecoder();
    CChunkDecoder(const CChunkDecoder &) = delete;
    CChunkDecoder &operator=(const CChunkDecoder &) = delete;

    int chunkCount() const { return int(m_chunks.size()); }
    // Waits until chunk i is decoded or given up; the caller may move its
    // text and lines out.
    SDecodedChunk &wait(int i);
    // Waits for every worker to finish.
    void join();
    // The first failure of a worker (out of memory), or null: the chunk it
    // met it in and those after it are not decoded (SDecodedChunk::decoded).
    // A worker that cannot be started leaves the chunks to the others (to
    // the constructor's thread when none starts).
    std::exception_ptr error();
    // After join(): appends the lines of chunks [0, count) to `table` (whose
    // last line ends with a line end), each borrowing its chunk's text: the
    // tables the workers made, taken over whole, or else records written
    // now with the given flags, each chunk's line lengths dropped as soon as
    // its records are. A large number of lines is shared out to several
    // threads by chunk.
    void fillRecords(int count, CLineMgrImpl &table, quint32 flags);

    // Bytes a worker reads from the file at a time (one block of its own,
    // used again for every read).
    static constexpr qint64 kReadBlockBytes = qint64(64) << 10;

    // Threads used for a range of this many chunks (at least one).
    static int threadCountFor(int chunks, int code);

private:
    void work();
    bool decodeChunk(SDecodedChunk &c, bool last, std::vector<char> &block);
    // The chunk's lines borrow from the view of `narrow`, which its text reads.
    void keepNarrow(SDecodedChunk &c, std::shared_ptr<const CNarrowText> narrow);
    // With lineFlags: the chunk's line lengths become a table of its own.
    void fillOwnTable(SDecodedChunk &c);

    const uchar *m_data;
    int m_code;
    int m_fd;
    qint64 m_end;
    const std::atomic<bool> *m_abort;
    CTextDecoder *m_serial;
    bool m_releasePages;
    std::optional<quint32> m_lineFlags;
    bool m_narrow = false;  // chunks whose characters allow it are held in one byte
    std::vector<SDecodedChunk> m_chunks;
    std::vector<char> m_ready;  // per chunk, under m_mutex
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    std::exception_ptr m_error;  // under m_mutex
};

// Splits decoded text into line lengths (each line with its newline; CR LF
// is one newline, a lone CR ends a line too).
void splitLineLengths(const QString &text, std::vector<qint32> &lengths);
// The same for `size` bytes of text in one byte a character.
void splitByteLines(const char *text, qsizetype size, std::vector<qint32> &lengths);
// Appends the 0-based numbers of the lines (of the given lengths, one byte
// a character) that are conditional directives.
void noteByteDirectives(const char *text, const std::vector<qint32> &lengths, std::vector<qint32> &directives);
