#include "engine/fileload.h"

#include "engine/failwhole.h"

#include "engine/appservices.h"
#include "engine/chunkdecode.h"
#include "engine/codec.h"
#include "engine/delayedread.h"
#include "engine/editengine.h"
#include "engine/guardedmap.h"
#include "engine/loadstate.h"
#include "engine/syserror.h"
#include "engine/uithreadcall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <optional>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>

// ---- seams ----

namespace {
IHttpFetcher *g_httpFetcher = nullptr;
}  // namespace

IHttpFetcher *httpFetcher()
{
    return g_httpFetcher;
}
void setHttpFetcher(IHttpFetcher *fetcher)
{
    g_httpFetcher = fetcher;
}

// ---- messages ----

QString fileShrankMessage()
{
    return QStringLiteral("読み込み中にファイルが短くなったため、途中までしか読み込めませんでした。"
                          "ファイルを壊さないよう、この文書は書き込み禁止にしました。");
}

QString fileChangedMessage()
{
    return QStringLiteral("読み込み中にファイルが書き換えられたため、読み込んだ内容がファイルと一致しないおそれがあります。"
                          "ファイルを壊さないよう、この文書は書き込み禁止にしました。");
}

QString fileChangedWhileReadMessage(const QString &path)
{
    return QStringLiteral("読み込み中にファイルが書き換えられたため、読み込めませんでした: %1").arg(path);
}

static void markDamagedLoad(CEditEngine &engine, bool shrank)
{
    // What was read stays, but must not be saved over the file unasked.
    const QString message = shrank ? fileShrankMessage() : fileChangedMessage();
    loadState(engine).partialText = true;
    loadState(engine).partialMessage = message;
    engine.setReadOnly(true);
    appServices().showMessage(message);
}

QString charCodeDisplayName(int code)
{
    switch (code) {
    case CharCodeSjis:
        return QStringLiteral("Shift_JIS");
    case CharCodeEucJp:
        return QStringLiteral("EUC-JP");
    case CharCodeJis:
        return QStringLiteral("JIS");
    case CharCodeUtf16Le:
        return QStringLiteral("UTF-16LE");
    case CharCodeUtf16Be:
        return QStringLiteral("UTF-16BE");
    case CharCodeUtf8:
        return QStringLiteral("UTF-8");
    default:
        return QStringLiteral("UTF-16LE");
    }
}

bool bytesLookBinary(const char *first, const char *last, int code)
{
    const qint64 window = std::min<qint64>(last - first, 65536);
    if (code == CharCodeUtf16Le || code == CharCodeUtf16Be) {
        for (qint64 i = 0; i + 1 < window; i += 2)
            if (first[i] == 0 && first[i + 1] == 0)
                return true;
        return false;
    }
    return std::memchr(first, 0, size_t(window)) != nullptr;
}

QString binaryLookingMessage()
{
    return QStringLiteral("このファイルはバイナリファイルのようです。バイナリビューで開くには"
                          "「再ロード バイナリモード」を使ってください。");
}

QString invalidBytesMessage(qint64 count, int code)
{
    return QStringLiteral(
               "%1 バイトは %2 "
               "の文字として読めませんでした。元のバイトのまま保持し、同じコードで保存すると元どおり書き戻します。")
        .arg(count)
        .arg(charCodeDisplayName(code));
}

// What a load tells in the status bar: the count of invalid bytes, then the
// hint that the file looks binary; nothing when there is neither.
QString loadHintMessage(bool looksBinary, qint64 invalid, int code)
{
    QString text = invalid > 0 ? invalidBytesMessage(invalid, code) : QString();
    if (looksBinary)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + binaryLookingMessage();
    return text;
}

QString unmappableMessage(qint64 count, int code)
{
    return QStringLiteral("%1 文字は %2 で保存できません。").arg(count).arg(charCodeDisplayName(code));
}

QString ambiguousFormsMessage(qint64 count, int code)
{
    return QStringLiteral("%1 文字は読み込んだファイルの中で %2 の二通りのバイト列で書かれていたため、"
                          "元のバイト列どおりには保存できません。")
        .arg(count)
        .arg(charCodeDisplayName(code));
}

QString notRegularFileMessage(const QString &path)
{
    return QStringLiteral("%1 は通常のファイルではないため開けません。").arg(path);
}

// True (and the message shown) when path names something other than a
// regular file. The type is read without blocking: opening a FIFO for
// reading would wait for a writer, a device may never end.
static bool refusedAsNotRegular(const QString &path, IAppServices &app)
{
    const QByteArray native = QFile::encodeName(path);
    const int probe = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return false;
    struct stat st {};
    const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
    ::close(probe);
    if (regular)
        return false;
    app.showMessage(notRegularFileMessage(path));
    return true;
}

QString partialTextMessage()
{
    return QStringLiteral("遅延リードを中断したため、ファイルの一部しか読み込まれていません。"
                          "ファイルを壊さないよう、この文書は書き込み禁止にしました。");
}

// ---- line splitting ----

namespace {

// The first CR or LF in [p, end), or end.
const char16_t *findCrOrLf(const char16_t *p, const char16_t *end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (hit != 0)
            return p + (__builtin_ctz(unsigned(hit)) >> 1);
        p += 8;
    }
#endif
    while (p < end && *p != u'\n' && *p != u'\r')
        ++p;
    return p;
}

}  // namespace

qsizetype lineLengthAt(const QChar *p, const QChar *end)
{
    const char16_t *first = reinterpret_cast<const char16_t *>(p);
    const char16_t *last = reinterpret_cast<const char16_t *>(end);
    const char16_t *q = findCrOrLf(first, last);
    if (q < last) {
        if (*q++ == u'\r' && q < last && *q == u'\n')
            ++q;
    }
    return q - first;
}

unsigned SNewlineScanner::unitAt(qint64 pos) const
{
    if (code == CharCodeUtf16Le)
        return unsigned(data[pos]) | (unsigned(data[pos + 1]) << 8);
    if (code == CharCodeUtf16Be)
        return (unsigned(data[pos]) << 8) | unsigned(data[pos + 1]);
    return data[pos];
}

qint64 SNewlineScanner::lineEnd(qint64 pos) const
{
    const int u = unitSize();
    const qint64 last = size - (size - pos) % u;  // whole units only
    if (u == 1) {
        // Bytes: find the next CR or LF quickly.
        const uchar *p = data + pos;
        const uchar *e = data + size;
        while (p < e) {
            const uchar b = *p++;
            if (b == '\n')
                return p - data;
            if (b == '\r') {
                if (p < e && *p == '\n')
                    ++p;
                return p - data;
            }
        }
        return size;
    }
    qint64 i = pos;
#ifdef __SSE2__
    // Eight units a step up to the block that holds a CR or LF.
    const bool little = code == CharCodeUtf16Le;
    const __m128i lf = _mm_set1_epi16(short(little ? 0x000A : 0x0A00));
    const __m128i cr = _mm_set1_epi16(short(little ? 0x000D : 0x0D00));
    while (last - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr))) != 0)
            break;
        i += 16;
    }
#endif
    for (; i + u <= last; i += u) {
        const unsigned c = unitAt(i);
        if (c == '\n')
            return i + u;
        if (c == '\r') {
            if (i + 2 * u <= last && unitAt(i + u) == '\n')
                return i + 2 * u;
            return i + u;
        }
    }
    return last;
}

qint64 SNewlineScanner::afterLines(qint64 pos, int count, int *found) const
{
    int n = 0;
    const int u = unitSize();
    const qint64 last = size - (size - pos) % u;
    while (n < count && pos < last) {
        const qint64 e = lineEnd(pos);
        if (e <= pos)
            break;
        // A line ends with a newline unless it runs to the end.
        const unsigned c = unitAt(e - u);
        if (c != '\n' && c != '\r') {
            pos = e;
            break;
        }
        pos = e;
        ++n;
    }
    if (found)
        *found = n;
    return pos;
}

qint64 SNewlineScanner::boundaryBefore(qint64 from, qint64 aim) const
{
    const int u = unitSize();
    aim = from + (aim - from) / u * u;
    if (aim > size)
        aim = size - (size - from) % u;
    qint64 end = aim;
#ifdef __SSE2__
    // Sixteen bytes a step back to the block that holds a CR or LF: a long
    // run without line ends (a file of NUL bytes) is passed over quickly.
    const __m128i lf = u == 1 ? _mm_set1_epi8('\n') : _mm_set1_epi16(short(code == CharCodeUtf16Le ? 0x000A : 0x0A00));
    const __m128i cr = u == 1 ? _mm_set1_epi8('\r') : _mm_set1_epi16(short(code == CharCodeUtf16Le ? 0x000D : 0x0D00));
    while (end - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + end - 16));
        const __m128i hit = u == 1 ? _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))
                                   : _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr));
        if (_mm_movemask_epi8(hit) != 0)
            break;
        end -= 16;
    }
#endif
    for (qint64 i = end - u; i >= from; i -= u) {
        const unsigned c = unitAt(i);
        if (c == '\n')
            return i + u;
        if (c == '\r') {
            // Never cut between CR and LF.
            if (i + 2 * u <= size && unitAt(i + u) == '\n')
                return i + 2 * u;
            return i + u;
        }
    }
    return -1;
}

// ---- loading ----

bool fileShrankBelow(int fd, qint64 size)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && qint64(st.st_size) < size;
}

void growLineTable(CLineMgrImpl &table)
{
    // Geometric growth: a table filled line by line past its estimate must
    // not be copied again every few hundred lines.
    if (table.gapSize == 0)
        table.grow(std::max(table.allocSize, int(CLineMgrImpl::GrowStep)));
}

void releaseMappedPages(const uchar *base, qint64 from, qint64 to)
{
    static const qint64 page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    // Whole pages inside the range only; the mapping starts on a page.
    const quintptr first = (quintptr(base + from) + page - 1) / page * page;
    const quintptr last = quintptr(base + to) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), size_t(last - first), MADV_DONTNEED);
}

void adviseHugePages(const void *data, qint64 bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr huge = quintptr(2) << 20;
    if (!data || bytes < qint64(2 * huge))
        return;
    const quintptr first = (quintptr(data) + huge - 1) & ~(huge - 1);
    const quintptr last = (quintptr(data) + quintptr(bytes)) & ~(huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), size_t(last - first), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

quint8 newlineCodeOfFirstLine(const QString &text)
{
    const QChar *t = text.constData();
    const qsizetype len = lineLengthAt(t, t + text.size());
    if (len == 0)
        return NewlineUnknown;
    const QChar last = t[len - 1];
    if (last == QLatin1Char('\n'))
        return len >= 2 && t[len - 2] == QLatin1Char('\r') ? NewlineCrLf : NewlineLf;
    if (last == QLatin1Char('\r'))
        return NewlineCr;
    return NewlineUnknown;
}

namespace {

// Puts lines of a converted buffer into the engine after line `at`
// (advanced). The first line decides an unknown newline code.
// A line of at least this many units that fills a decoded buffer on its own
// gets a text of its own at once and the buffer goes: the copy that its
// first edit would make is paid during the load, and the memory stays that
// of one copy.
constexpr int kOwnLineUnits = 1 << 20;

// `line` borrows all of `buffer`: gives it its own text and frees the buffer.
void ownWholeBufferLine(CEditEngine &engine, int line, QString &buffer)
{
    if (buffer.size() < kOwnLineUnits)
        return;
    if (engine.lineTable().ownBorrowedLine(line, buffer.constData(), int(buffer.size())))
        buffer = QString();
}

void insertLines(CEditEngine &engine, const QString &buffer, const std::vector<qint32> &lengths, int &at)
{
    if (engine.newlineCode() == NewlineUnknown)
        engine.setNewlineCode(newlineCodeOfFirstLine(buffer));
    const QChar *t = buffer.constData();
    if (at >= engine.lineCount()) {
        engine.appendBorrowedLines(t, lengths);
        at = engine.lineCount();
        return;
    }
    for (qint32 len : lengths) {
        growLineTable(engine.lineTable());
        if (at >= engine.lineCount())
            engine.appendChars(t, int(len));
        else
            engine.insertChars(at, t, int(len));
        ++at;
        t += len;
    }
}

void insertLines(CEditEngine &engine, const QString &buffer, int &at)
{
    std::vector<qint32> lengths;
    splitLineLengths(buffer, lengths);
    insertLines(engine, buffer, lengths, at);
}

void decodeInto(CTextDecoder &decoder, const uchar *first, const uchar *last, QString &buffer, bool lastPiece)
{
    decoder.decode(reinterpret_cast<const char *>(first), reinterpret_cast<const char *>(last), buffer, lastPiece);
    // The lines borrow from this buffer: it must not move once they do, so
    // it is trimmed now when a decoding left much room unused.
    if (buffer.capacity() > buffer.size() + buffer.size() / 4 + 16)
        buffer.squeeze();
}

// Where the part of a background load that is read at once ends: after the
// first 100 lines. In a file that looks binary those lines may run on
// without end (a file of NUL bytes has no line end at all): there the part
// stops at the last line end within `bound` bytes, or holds nothing, and
// the rest is read in the background like any other.
// The pieces a text read at once is converted in: "bufferUnitSize" each,
// except that a text of one such piece or less that is still large (half a
// megabyte or more) goes in up to eight pieces of a quarter megabyte or
// more, converted side by side by the decoder's threads: converted whole on
// one thread a text of a hundred thousand lines (2.4 MB) kept the start
// waiting for its window about four milliseconds longer.
qint64 readAtOncePieceBytes(qint64 bytes, qint64 unitBytes)
{
    constexpr qint64 kSidePiece = qint64(1) << 18;
    unitBytes = std::max<qint64>(2, unitBytes);
    if (bytes > unitBytes || bytes < 2 * kSidePiece)
        return unitBytes;
    return std::min(unitBytes, std::max(kSidePiece, (bytes + 7) / 8));
}

qint64 firstPieceEnd(const SNewlineScanner &scan, qint64 start, bool looksBinary, qint64 bound)
{
    if (!looksBinary || scan.size - start <= bound)
        return scan.afterLines(start, 100);
    const SNewlineScanner head{scan.data, start + bound, scan.code};
    int found = 0;
    const qint64 end = head.afterLines(start, 100, &found);
    // A CR at the very end of the head may have its LF after it.
    if (found == 100 && end < head.size)
        return end;
    const qint64 cut = scan.boundaryBefore(start, start + bound);
    return cut < 0 ? start : cut;
}

}  // namespace

int loadCharCode(int code, const char *first, const char *last, bool followDecl, int &bomLength, bool mappedFile)
{
    IAppServices &app = appServices();
    bomLength = 0;
    if (code == CharCodeAuto || code == CharCodeUnknown) {
        SCharCodeDetectSettings settings;
        const bool manager = app.hasSettingsManager();
        if (manager) {
            settings.asciiLfSjis = app.globalBool(QStringLiteral("ASCII_LF_SJIS"), false);
            settings.ansiKanaSjis = app.globalBool(QStringLiteral("ANSIKanaSJIS"), false);
        }
        code =
            detectCharCode(CharCodeAuto, first, last, bomLength, manager ? &settings : nullptr, followDecl, mappedFile);
    } else {
        getBomLength(code, first, last, &bomLength);
    }
    return isConcreteCharCode(code) ? code : CharCodeUtf16Le;
}

namespace {

// A file being loaded through its mapping: the file, whose descriptor the
// text is read from, and the mapping the code and the line ends are found in.
struct SMappedLoad {
    std::unique_ptr<QFile> file;
    std::unique_ptr<CGuardedMapping> view;
};

// The load of a byte buffer; `mapped`, when set, owns the bytes (a mapped
// file) and moves to the background read when one starts.
bool loadBytes(CEditEngine &engine, IDelayedReadNotify *notify, int line, const uchar *data, qint64 size, int code,
               bool keepFileInfo, const QDateTime *lastWrite, SMappedLoad *mapped, bool *delayed)
{
    // Once the mapping has been read: a file cut short or written over
    // meanwhile leaves a text that must not go back over it.
    const auto checkMapping = [&](bool cutShort) {
        const bool damaged = cutShort || (mapped && mapped->view && mapped->view->damaged());
        if (damaged)
            markDamagedLoad(engine, cutShort || mapped->view->shrank());
    };
    IAppServices &app = appServices();
    if (delayed)
        *delayed = false;
    if (!notify)
        loadState(engine).noDelayedRead = true;
    const char *first = reinterpret_cast<const char *>(data);
    const char *last = first + size;
    int bomLength = 0;
    const bool followDecl =
        engine.typeSettings() && app.typeBool(engine.typeSettings(), QStringLiteral("followEncoding"));
    code = loadCharCode(code, first, last, followDecl, bomLength);
    if (keepFileInfo) {
        if (lastWrite)
            engine.setFileTime(*lastWrite);
        else
            engine.clearFileTime();
        engine.setCharCode(quint8(code));
        loadState(engine).sourceCharCode = quint8(code);
        engine.setHasBom(bomLength > 0);
        loadState(engine).codecForms.clear();
        constexpr qint64 kJisBytesKept = qint64(16) << 20;
        loadState(engine).jisReadBytes =
            code == CharCodeJis && size <= kJisBytesKept ? QByteArray(first, qsizetype(size)) : QByteArray();
    }
    if (engine.lineCount() == 0) {
        loadState(engine).invalidByteCount = 0;
        // Nothing borrows from the buffers of an earlier load any more (the
        // undo history may hold lines that do).
        if (engine.undoManager()->itemCount() == 0) {
            loadState(engine).firstBuffer = QString();
            loadState(engine).chunkBuffers.clear();
            loadState(engine).narrowBuffers.clear();
        }
    }
    const qint64 start = bomLength;
    engine.setNewlineCode(detectLineEnd(first + start, last, code));
    SNewlineScanner scan{data, size, code};
    int at = line;
    auto decoder = std::make_unique<CTextDecoder>(code);

    // Only the first 64 KB decide, whatever the file's size.
    const bool looksBinary = bytesLookBinary(first + start, last, code);
    const qint64 threshold = app.delayedReadThreshold();
    if (!loadState(engine).noDelayedRead && app.hasSettingsManager() && threshold > 0 && size >= threshold
        && line == engine.lineCount() && !loadState(engine).delayedRead) {
        auto param = std::make_shared<SDelayedReadParam>();
        param->clock.start();
        param->code = code;
        param->looksBinary = looksBinary;
        const qint64 pieceEnd = firstPieceEnd(scan, start, looksBinary, std::max<qint64>(2, app.bufferUnitBytes()));
        const bool restEmpty = pieceEnd >= size;
        QString piece;
        decodeInto(*decoder, data + start, data + pieceEnd, piece, restEmpty);
        QString &target = loadState(engine).firstBuffer.isNull() ? loadState(engine).firstBuffer
                                                                 : loadState(engine).chunkBuffers.emplace_back();
        target = std::move(piece);
        const int before = engine.lineCount();
        insertLines(engine, target, at);
        if (engine.lineCount() == before + 1)
            ownWholeBufferLine(engine, at, target);
        if (restEmpty) {
            loadState(engine).invalidByteCount += decoder->invalidCount();
            if (keepFileInfo)
                loadState(engine).codecForms.append(decoder->forms());
            if (const QString hint = loadHintMessage(looksBinary, decoder->invalidCount(), code); !hint.isEmpty())
                app.setStatusText(hint);
            if (engine.newlineCode() == NewlineUnknown)
                engine.setNewlineCode(kDefaultNewlineCode);
            checkMapping(false);
            return true;
        }
        notify->postStatusText(QStringLiteral("遅延リード実行中..."));
        param->headroomLines = engine.lineCount() + 64;
        param->notify = notify;
        param->engine = &engine;
        param->restStart = pieceEnd;
        param->restEnd = size;
        param->chunkBytes = app.bufferUnitBytes();
        param->newlineCode = engine.newlineCode();
        param->decoder = std::move(decoder);
        param->keepForms = keepFileInfo;
        if (mapped && mapped->file) {
            param->file = std::move(mapped->file);
            param->mapping = std::move(mapped->view);
            param->data = data;
        } else {
            // The caller frees its bytes when this returns: the thread reads a copy.
            param->ownedBytes = QByteArray(first, size);
            param->data = reinterpret_cast<const uchar *>(param->ownedBytes.constData());
        }
        loadState(engine).delayedRead = param;
        loadState(engine).delayedReadBusy = true;
        try {
            startDelayedRead(param);
        } catch (...) {
            // No thread to read the rest: nothing waits for one.
            loadState(engine).delayedRead.reset();
            loadState(engine).delayedReadBusy = false;
            if (mapped && param->file) {
                mapped->file = std::move(param->file);
                mapped->view = std::move(param->mapping);
            }
            throw;
        }
        if (delayed)
            *delayed = true;
        return true;
    }

    // Everything now: chunks cut after line ends, decoded on several
    // threads, go in in order; the line table grows once.
    const int fd = mapped && mapped->file ? mapped->file->handle() : -1;
    qsizetype chunkInvalid = 0;
    bool cutShort = false;
    {
        // After the last line, the workers put each chunk's lines in a table
        // of their own, which joins the engine's whole.
        const bool runAtEnd = at == engine.lineCount() && engine.lineTable().endsWithNewline;
        CChunkDecoder chunks(data,
                             start,
                             size,
                             code,
                             readAtOncePieceBytes(size - start, app.bufferUnitBytes()),
                             0,
                             fd,
                             nullptr,
                             decoder.get(),
                             mapped && mapped->file,
                             runAtEnd ? std::optional<quint32>(LineFlags::Default | LineFlags::ChangeMarks)
                                      : std::nullopt);
        const int count = chunks.chunkCount();
        int usable = 0;
        qint64 lines = 0;
        for (; usable < count; ++usable) {
            SDecodedChunk &c = chunks.wait(usable);
            if (!c.decoded && !c.shrunk) {
                // Memory ran out: the load fails whole (the caller takes
                // back what went in before).
                chunks.join();
                if (const std::exception_ptr failure = chunks.error())
                    std::rethrow_exception(failure);
            }
            if (!c.decoded) {
                // Another program cut the file short while it was read.
                cutShort = true;
                break;
            }
            lines += c.lineCount();
        }
        chunks.join();
        // A text read at once whose first 64 KB hold no line end has the default newline.
        if (engine.newlineCode() == NewlineUnknown)
            engine.setNewlineCode(kDefaultNewlineCode);
        for (int i = 0; i < usable; ++i) {
            SDecodedChunk &c = chunks.wait(i);
            chunkInvalid += c.invalid;
            if (keepFileInfo && !c.forms.isEmpty())
                decoder->forms().append(c.forms);
        }
        if (runAtEnd && lines > 0 && lines < INT_MAX / 2) {
            // After the last line: the chunks' tables join the engine's, and
            // the texts they borrow go to the engine as they are.
            std::vector<qint32> directives;
            std::vector<int> singleLines;  // the line of each chunk that holds one line, else 0
            const int base = engine.lineCount();
            qint32 first = 0;
            for (int i = 0; i < usable; ++i) {
                const SDecodedChunk &c = chunks.wait(i);
                for (const qint32 d : c.directives)
                    directives.push_back(first + d);
                singleLines.push_back(c.lineCount() == 1 ? base + first + 1 : 0);
                first += qint32(c.lineCount());
            }
            engine.appendFilledLines(
                [&](CLineMgrImpl &run) {
                    chunks.fillRecords(usable, run, LineFlags::Default | LineFlags::ChangeMarks);
                },
                directives);
            for (int i = 0; i < usable; ++i) {
                SDecodedChunk &c = chunks.wait(i);
                if (singleLines[size_t(i)] > 0)
                    ownWholeBufferLine(engine, singleLines[size_t(i)], c.text);
                if (!c.text.isEmpty())
                    loadState(engine).chunkBuffers.push_back(std::move(c.text));
                if (c.narrow)
                    loadState(engine).narrowBuffers.push_back(std::move(c.narrow));
            }
            at = engine.lineCount();
        } else {
            if (lines > engine.lineTable().gapSize && lines < (qint64(1) << 28))
                engine.lineTable().grow(int(lines - engine.lineTable().gapSize));
            for (int i = 0; i < usable; ++i) {
                SDecodedChunk &c = chunks.wait(i);
                if (c.text.isEmpty())
                    continue;
                loadState(engine).chunkBuffers.push_back(std::move(c.text));
                if (c.narrow)
                    loadState(engine).narrowBuffers.push_back(std::move(c.narrow));
                insertLines(engine, loadState(engine).chunkBuffers.back(), c.lineLengths, at);
                std::vector<qint32>().swap(c.lineLengths);
            }
        }
    }
    const qsizetype invalid = decoder->invalidCount() + chunkInvalid;
    loadState(engine).invalidByteCount += invalid;
    if (keepFileInfo)
        loadState(engine).codecForms.append(decoder->forms());
    if (engine.newlineCode() == NewlineUnknown)
        engine.setNewlineCode(kDefaultNewlineCode);
    if (const QString hint = loadHintMessage(looksBinary, invalid, code); !hint.isEmpty())
        app.setStatusText(hint);
    checkMapping(cutShort);
    return true;
}

// Runs a load that puts lines in after line `line`: one that runs out of
// memory takes back the lines it put in and fails with a message, the text
// as it was before.
template <class Load>
bool loadOrFailWhole(CEditEngine &engine, int line, Load &&load)
{
    const int before = engine.lineCount();
    try {
        return load();
    } catch (...) {
        if (!isOutOfResources(std::current_exception()))
            throw;
    }
    const int added = engine.lineCount() - before;
    if (before == 0)
        engine.clearText();
    else if (added > 0)
        engine.removeLineRun(line + 1, added);
    logOutOfMemory(loadOutOfMemoryMessage());
    appServices().showMessage(loadOutOfMemoryMessage());
    return false;
}

bool isRemoteAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

bool CEditEngine::doLoadFromMemory(IDelayedReadNotify *notify, int line, const char *first, qint64 size, int code,
                                   bool keepFileInfo, const QDateTime *lastWrite)
{
    // Text inserted during a background read goes into the whole text.
    finishDelayedRead();
    if (line < 0 || line > lineCount())
        return false;
    CChangeScope scope(*this, ETextChangeReason::Load);
    if (!first || size < 0)
        size = 0;
    static const char empty = 0;
    return loadOrFailWhole(*this, line, [&] {
        return loadBytes(*this,
                         notify,
                         line,
                         reinterpret_cast<const uchar *>(first ? first : &empty),
                         size,
                         code,
                         keepFileInfo,
                         lastWrite,
                         nullptr,
                         nullptr);
    });
}

namespace {

QString unreadableFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイルを読み込めませんでした: %1 (%2)").arg(path, reason);
}

}  // namespace

bool CEditEngine::doLoadFile(IDelayedReadNotify *notify, int line, const QString &path, int code, bool keepFileInfo)
{
    finishDelayedRead();
    // A save still writing the file ends first.
    doFinishBackgroundSave(true);
    if (line < 0 || line > lineCount())
        return false;
    CChangeScope scope(*this, ETextChangeReason::Load);
    IAppServices &app = appServices();
    if (isRemoteAddress(path)) {
        IHttpFetcher *fetcher = httpFetcher();
        if (!fetcher) {
            app.showMessage(QStringLiteral("ネットワークからの読み込みは使えません。"));
            return false;
        }
        IHttpFetcher::SResult r = fetcher->fetch(path, kHttpTimeoutMs, kHttpMaxBytes);
        if (!r.ok) {
            // A plain "not found" or other status is the caller's to report;
            // a time-out or an oversized answer is explained here.
            if (r.status == 0 || r.status == 200)
                app.showMessage(r.error);
            return false;
        }
        // The code and the mark are kept (a page saved to a file keeps its
        // code); there is no file time.
        const bool ok = loadFromMemory(notify, line, r.body.constData(), r.body.size(), code, keepFileInfo, nullptr);
        if (ok && keepFileInfo)
            m_load.remoteDocument = true;
        return ok;
    }

    m_readOnlyAttribute = false;
    m_readOnly = m_readOnlyForced;
    std::unique_ptr<QFile> file;
    if (m_load.fileHandle && m_load.fileHandle->isOpen() && m_load.fileHandle->fileName() == path) {
        file = std::move(m_load.fileHandle);
        file->seek(0);
    } else {
        m_load.fileHandle.reset();
        if (refusedAsNotRegular(path, app))
            return false;
        file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            app.showMessage(unreadableFileMessage(path, localizeSystemReasons(file->errorString())));
            return false;
        }
        // Another program that holds an exclusive lock on the file (the
        // closest thing to a file opened without sharing) keeps us out.
        if (::flock(file->handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            app.showMessage(QStringLiteral("ファイルはロックされています。"));
            return false;
        }
    }
    const QFileInfo info(path);
    const qint64 size = file->size();
    const QDateTime lastWrite = info.lastModified();
    if (!m_readOnly && !info.isWritable()) {
        m_readOnlyAttribute = true;
        m_readOnly = true;
    }
    auto finish = [&](bool result) {
        if (file && file->isOpen() && m_load.keepFileOpen && !m_readOnly
            && app.globalBool(QStringLiteral("lockOpenedFile"), false))
            m_load.fileHandle = std::move(file);
        else if (file)
            file->close();
        return result;
    };
    if (size == 0) {
        // A file that tells no size (a system file such as /proc/self/maps)
        // may still hold text, or refuse to be read: it is read to its end,
        // up to the bound of a remote load.
        QByteArray bytes;
        char chunk[65536];
        for (;;) {
            const qint64 n = file->read(chunk, sizeof chunk);
            if (n < 0) {
                app.showMessage(unreadableFileMessage(path, localizeSystemReasons(file->errorString())));
                return finish(false);
            }
            if (n == 0)
                break;
            if (bytes.size() + n > kUnsizedFileMaxBytes) {
                app.showMessage(unreadableFileMessage(path, systemErrorText(EFBIG)));
                return finish(false);
            }
            bytes.append(chunk, n);
        }
        if (!bytes.isEmpty())
            return finish(
                loadFromMemory(notify, line, bytes.constData(), bytes.size(), code, keepFileInfo, &lastWrite));
        if (keepFileInfo) {
            m_hasFileTime = true;
            fileTime = lastWrite;
            m_charCode = CharCodeUnknown;
            m_load.sourceCharCode = CharCodeUnknown;
            m_hasBom = false;
        }
        return finish(true);
    }
    // Another program may cut the file short or write over it while it is
    // read: the mapping is guarded, and the load checks it once it is read.
    SMappedLoad mapped;
    errno = 0;
    mapped.view = CGuardedMapping::map(file->handle());
    if (!mapped.view) {
        // No room in the address space for the view is running out of
        // memory; any other refusal is the mapping's.
        if (errno == ENOMEM) {
            logOutOfMemory(loadOutOfMemoryMessage());
            app.showMessage(loadOutOfMemoryMessage());
        } else {
            app.showMessage(QStringLiteral("CreateFileMapping() に失敗したためにファイルロードできませんでした。"));
        }
        return finish(false);
    }
    const uchar *view = mapped.view->data();
    bool delayed = false;
    mapped.file = std::move(file);
    const bool result = loadOrFailWhole(*this, line, [&] {
        return loadBytes(
            *this, notify, line, view, mapped.view->size(), code, keepFileInfo, &lastWrite, &mapped, &delayed);
    });
    if (!delayed) {
        file = std::move(mapped.file);
        mapped.view.reset();
        return finish(result);
    }
    return result;
}

bool CEditEngine::doResetAndLoad(IDelayedReadNotify *notify, const QString &path, int code)
{
    // A save still writing the file ends first; a background read of the
    // previous text must stop before its buffers go.
    doFinishBackgroundSave(true);
    discardDelayedRead();
    CChangeScope scope(*this, ETextChangeReason::Reload);
    clearText();
    undoMgr->discardFrom(0);
    m_load.firstBuffer = QString();
    m_load.chunkBuffers.clear();
    m_load.narrowBuffers.clear();
    m_load.partialText = false;
    m_load.partialMessage.clear();
    m_load.remoteDocument = false;
    m_load.invalidByteCount = 0;
    m_load.codecForms.clear();
    m_load.jisReadBytes.clear();
    return loadFile(notify, 0, path, code, true);
}

bool CEditEngine::doRefreshReadOnlyFromFile(const QString &path)
{
    if (m_readOnlyForced)
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_readOnlyAttribute = !QFileInfo(path).isWritable();
    m_readOnly = m_readOnlyAttribute || m_load.partialText;
    return true;
}

void CEditEngine::doConfirmPartialText()
{
    if (!m_load.partialText)
        return;
    m_load.partialText = false;
    m_load.partialMessage.clear();
    m_readOnly = m_readOnlyForced || m_readOnlyAttribute;
}

// ---- the file side of the engine: loads and what they found ----

bool CEngineIO::loadFile(IDelayedReadNotify *notify, int line, const QString &path, int code, bool keepFileInfo)
{
    return static_cast<CEditEngine &>(*this).doLoadFile(notify, line, path, code, keepFileInfo);
}

bool CEngineIO::loadFromMemory(IDelayedReadNotify *notify, int line, const char *first, qint64 size, int code,
                               bool keepFileInfo, const QDateTime *lastWrite)
{
    return static_cast<CEditEngine &>(*this).doLoadFromMemory(notify, line, first, size, code, keepFileInfo, lastWrite);
}

bool CEngineIO::resetAndLoad(IDelayedReadNotify *notify, const QString &path, int code)
{
    return static_cast<CEditEngine &>(*this).doResetAndLoad(notify, path, code);
}

bool CEngineIO::refreshReadOnlyFromFile(const QString &path)
{
    return static_cast<CEditEngine &>(*this).doRefreshReadOnlyFromFile(path);
}

void CEngineIO::confirmPartialText()
{
    static_cast<CEditEngine &>(*this).doConfirmPartialText();
}

bool CEngineIO::remoteDocument() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).remoteDocument;
}

bool CEngineIO::partialText() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).partialText;
}

quint8 CEngineIO::sourceCharCode() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).sourceCharCode;
}

void CEngineIO::setSourceCharCode(quint8 code)
{
    loadState(static_cast<CEditEngine &>(*this)).sourceCharCode = code;
}

qint64 CEngineIO::invalidByteCount() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).invalidByteCount;
}

// ---- reading a file's text without holding it ----

CFileTextReader::CFileTextReader() = default;

CFileTextReader::~CFileTextReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFileTextReader::open(const QString &path)
{
    IAppServices &app = appServices();
    // The checks and messages of loadFile, in its order.
    if (refusedAsNotRegular(path, app))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        app.showMessage(unreadableFileMessage(path, localizeSystemReasons(file.errorString())));
        return false;
    }
    if (::flock(file.handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        app.showMessage(QStringLiteral("ファイルはロックされています。"));
        return false;
    }
    m_size = file.size();
    if (m_size == 0) {
        char chunk[65536];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0) {
                app.showMessage(unreadableFileMessage(path, localizeSystemReasons(file.errorString())));
                return false;
            }
            if (n == 0)
                break;
            if (m_unsized.size() + n > kUnsizedFileMaxBytes) {
                app.showMessage(unreadableFileMessage(path, systemErrorText(EFBIG)));
                return false;
            }
            m_unsized.append(chunk, n);
        }
        m_fromMemory = true;
        m_size = m_unsized.size();
        const char *first = m_unsized.constData();
        m_code = loadCharCode(CharCodeAuto, first, first + m_size, false, m_bomLength);
        m_looksBinary = bytesLookBinary(first + m_bomLength, first + m_size, m_code);
        return true;
    }
    // The code is chosen from the mapped file as a load chooses it; the text
    // itself is read a piece at a time.
    const std::unique_ptr<CGuardedMapping> view = CGuardedMapping::map(file.handle());
    if (!view) {
        app.showMessage(QStringLiteral("CreateFileMapping() に失敗したためにファイルロードできませんでした。"));
        return false;
    }
    m_size = view->size();
    const char *first = reinterpret_cast<const char *>(view->data());
    // Only the code is wanted here: the mapping does not stay resident.
    m_code = loadCharCode(CharCodeAuto, first, first + m_size, false, m_bomLength, true);
    m_looksBinary = bytesLookBinary(first + m_bomLength, first + m_size, m_code);
    // A file cut short or written over while its code was looked for is not
    // read on: the passes would read another text than the one looked at.
    if (view->damaged()) {
        app.showMessage(fileChangedWhileReadMessage(path));
        return false;
    }
    // The descriptor stays open (and the shared lock held) for the passes.
    m_fd = ::dup(file.handle());
    if (m_fd < 0) {
        app.showMessage(unreadableFileMessage(path, systemErrorText(errno)));
        return false;
    }
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    return true;
}

bool CFileTextReader::rewind()
{
    if (m_fd < 0 && !m_fromMemory)
        return false;
    m_decoder = std::make_unique<CTextDecoder>(m_code);
    m_pos = m_bomLength;
    m_atEnd = m_pos >= m_size;
    m_text.resize(0);
    m_at = 0;
    return true;
}

bool CFileTextReader::readAt(qint64 pos, qint64 n, char *out)
{
    if (m_fromMemory) {
        std::memcpy(out, m_unsized.constData() + pos, size_t(n));
        return true;
    }
    while (n > 0) {
        const ssize_t r = ::pread(m_fd, out, size_t(n), off_t(pos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        out += r;
        pos += r;
        n -= r;
    }
    return true;
}

bool CFileTextReader::readPiece()
{
    m_text.resize(0);
    m_at = 0;
    if (m_atEnd || !m_decoder)
        return false;
    const SNewlineScanner probe{nullptr, 0, m_code};
    const int unit = probe.unitSize();
    qint64 want = kPieceBytes;
    for (;;) {
        const qint64 n = std::min(want, m_size - m_pos);
        m_bytes.resize(qsizetype(n));
        if (!readAt(m_pos, n, m_bytes.data())) {
            // The file became shorter since it was opened: the pass ends.
            m_atEnd = true;
            m_decoder->decode(nullptr, nullptr, m_text, true);
            return !m_text.isEmpty();
        }
        const bool last = m_pos + n >= m_size;
        qint64 cut = n;
        if (!last) {
            // After the last line end that is surely one: a CR in the last
            // unit may have its LF in the next piece.
            const SNewlineScanner scan{reinterpret_cast<const uchar *>(m_bytes.constData()), n, m_code};
            cut = scan.boundaryBefore(0, n - unit);
            if (cut <= 0) {
                want *= 2;  // a line longer than the piece
                continue;
            }
        }
        m_decoder->decode(m_bytes.constData(), m_bytes.constData() + cut, m_text, last);
        m_pos += cut;
        m_atEnd = last;
        break;
    }
    if (m_bytes.capacity() > 2 * kPieceBytes)
        m_bytes = QByteArray();
    if (m_atEnd && !m_hintShown) {
        m_hintShown = true;
        if (const QString hint = loadHintMessage(m_looksBinary, m_decoder->invalidCount(), m_code); !hint.isEmpty()) {
            // A reader on another thread (a backup after a save) tells the
            // status bar through its own thread.
            QCoreApplication *app = QCoreApplication::instance();
            if (app && QThread::currentThread() != app->thread())
                postTo(app, [hint] { appServices().setStatusText(hint); });
            else
                appServices().setStatusText(hint);
        }
    }
    return true;
}

bool CFileTextReader::nextLine(QStringView &line)
{
    while (m_at >= m_text.size())
        if (!readPiece())
            return false;
    const QChar *begin = m_text.constData() + m_at;
    const qsizetype length = lineLengthAt(begin, m_text.constData() + m_text.size());
    line = QStringView(begin, length);
    m_at += length;
    return true;
}

bool CFileTextReader::nextLines(std::vector<QStringView> &lines)
{
    lines.clear();
    while (m_at >= m_text.size())
        if (!readPiece())
            return false;
    QStringView line;
    while (m_at < m_text.size() && nextLine(line))
        lines.push_back(line);
    return true;
}
