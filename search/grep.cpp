#include "search/grep.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/lockedstring.h"
#include "engine/linereader.h"
#include "engine/pathutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The names of a folder's entries of one kind, in code-unit order.
QStringList sortedEntries(const QString &folder, QDir::Filters kind)
{
    QDir dir(folder);
    QStringList names = dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    return names;
}

}  // namespace

void CGrepJob::queue(const QString &text) const
{
    (output ? *output : grepOutputQueue).appendString(text);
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
    close();
    buffer.clear();
    atEnd = false;
    const QByteArray native = QFile::encodeName(path);
    const int f = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0)
        return false;
    struct stat st;
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        return false;
    }
    fd = f;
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
    while (got < want) {
        const ssize_t n = ::read(fd, buffer.data() + kept + got, size_t(want - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffer.resize(kept + got);
            return false;
        }
        if (n == 0)
            break;
        got += int(n);
    }
    buffer.resize(kept + got);
    if (got < want) {
        atEnd = true;
        if (!buffer.empty() && buffer.back() == 0x1A)
            buffer.popBack();
    }
    return true;
}

void CGrepFileReader::consume(int n)
{
    buffer.eraseFront(n);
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

// ---- output ----

void outputGrepMatch(CGrepJob &job, const QString &name, int line, const QChar *text, int length)
{
    if (job.options.openMatchedFiles && job.host)
        job.host->grepOpenDocument(name);
    if (job.options.onlyFileName) {
        if (name != job.lastFile) {
            job.lastFile = name;
            job.queue(QLatin1Char('"') + name + QStringLiteral("\"\n"));
        }
        return;
    }
    QString out;
    out.reserve(name.size() + length + 16);
    if (job.options.fileNameTogether) {
        if (name != job.lastFile) {
            job.lastFile = name;
            out += QStringLiteral("\n\"") + name + QStringLiteral("\"\n");
        }
        out += QStringLiteral("%1:").arg(line, 6);
    } else {
        out += name;
        out += QLatin1Char('(');
        out += QString::number(line);
        out += QStringLiteral("):");
    }
    out.append(text, length);
    job.queue(out);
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
        if (job.options.onlyFileName || job.firstMatchOnly)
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

int grepFile(CGrepJob &job, const QString &path, CGrepFileReader &reader)
{
    QString ext;
    getExtension(path, ext);
    ext = ext.toLower();
    if (!job.extensions.contains(ext))
        job.extensions.append(ext);
    if (!reader.open(path)) {
        job.queue(QStringLiteral("\r\n*** can't open '%1'\r\n").arg(path));
        return 0;
    }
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
    if (code == 0) {
        const ssize_t n = ::pread(reader.fd, reader.head.data(), reader.head.size(), 0);
        if (n > 0 && isPlainAscii(reader.head.data(), int(n))) {
            // every byte code reads plain ASCII alike: the detector's answer
            // for such text, found once
            static const int asciiCode = [] {
                int b = 0;
                return int(detectCharCode(0, "a\n", "a\n" + 2, b));
            }();
            code = asciiCode;
        } else if (n > 0) {
            code = detectCharCode(0, reader.head.data(), reader.head.data() + n, bom, &detect);
        }
        if (n <= 0 || !isConcreteCharCode(code)) {
            code = CharCodeSjis;
            bom = 0;
        }
    }
    QString text;
    while (!reader.atEnd || reader.size() > 0) {
        if (job.abortRequested)
            break;
        if (!reader.atEnd && !reader.read(reader.size()))
            break;
        if (reader.size() == 0)
            break;
        const char *data = reader.data();
        int length = reader.size();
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
        }
        const int boundary = reader.atEnd ? length : lastLineBoundary(data, length, code, false);
        if (boundary == 0) {
            if (reader.atEnd)
                break;
            reader.grow();  // one line longer than the block
            continue;
        }
        text.clear();
        if (code == CharCodeUtf16Le || !isConcreteCharCode(code))
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), boundary / 2);
        else if (code != CharCodeJis && code != CharCodeUtf16Be && isPlainAscii(data, boundary))
            text = QString::fromLatin1(data, boundary);  // the same units in every byte code
        else
            decodeAppend(data, data + boundary, code, text);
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
            more = scanBlock(job, path, text, counted, reader.atEnd, line, count);
        reader.consume(boundary);
        if (!more)
            break;
    }
    reader.close();
    reader.buffer.clear();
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

int grepFolderPattern(CGrepJob &job, const QString &folderIn, const QString *pattern, CGrepFileReader &reader,
                      int depth)
{
    if (job.host)
        job.host->grepProgress(folderIn);
    QString folder = folderIn;
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    int count = 0;
    if (pattern) {
        for (const QString &name : sortedEntries(folder, QDir::Files)) {
            if (job.abortRequested)
                break;
            if (!grepNameMatches(name, *pattern))
                continue;
            if (!job.excludedTypes.isEmpty() && matchWildcardList(name, job.excludedTypes))
                continue;
            count += grepFile(job, prefix + name, reader);
        }
        return count;
    }
    for (const QString &name : sortedEntries(folder, QDir::Dirs)) {
        if (job.abortRequested)
            break;
        if (!job.options.subfolders)
            break;
        if (!job.options.excludedFolders.isEmpty() && matchWildcardList(name, job.options.excludedFolders))
            continue;
        count += grepFolder(job, prefix + name, reader, depth + 1);
    }
    return count;
}

int grepFolder(CGrepJob &job, const QString &folder, CGrepFileReader &reader, int depth)
{
    if (depth > kMaxDepth)
        return 0;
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
    if (job.matchCount != 0)
        out += QStringLiteral("  %1 行がマッチしました。").arg(job.matchCount);
    else
        out += QStringLiteral("  パターンにマッチする行はありませんでした。");
    out += QString::asprintf("(%5.2f sec.)\r\n", seconds);
    return out;
}
