#include "search/difflog.h"

#include "engine/editengine.h"
#include "engine/appservices.h"
#include "engine/fileload.h"
#include "engine/keypeek.h"
#include "engine/lineend.h"
#include "engine/uithreadcall.h"
#include "search/linediff.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <limits>
#include <memory>

#include <QFile>

namespace {

// Splits text after every line end (CR LF, LF or a lone CR), keeping them.
QStringList splitKeepingLineEnds(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < n)
        out.append(text.mid(start));
    return out;
}

bool isHeaderLine(const QString &line)
{
    return line.size() >= 3 && line[0] == u'#' && line[1] == u' ' && line[2] >= u'0' && line[2] <= u'9';
}

bool isLatestLine(const QString &line)
{
    return withoutLineEnd(line) == QLatin1String("# latest");
}

// "l1[,l2]Xr1[,r2]"; false when the line is not a hunk header.
bool parseHunkHeader(const QString &line, int &l1, int &l2, QChar &kind, int &r1, int &r2)
{
    const QString s = withoutLineEnd(line);
    qsizetype i = 0;
    auto number = [&](int &out) {
        const qsizetype begin = i;
        qint64 v = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            v = v * 10 + (s[i].unicode() - u'0');
            if (v > 100000000)
                return false;
            ++i;
        }
        out = int(v);
        return i > begin;
    };
    if (!number(l1))
        return false;
    l2 = l1;
    if (i < s.size() && s[i] == u',') {
        ++i;
        if (!number(l2))
            return false;
    }
    if (i >= s.size() || (s[i] != u'a' && s[i] != u'c' && s[i] != u'd'))
        return false;
    kind = s[i++];
    if (!number(r1))
        return false;
    r2 = r1;
    if (i < s.size() && s[i] == u',') {
        ++i;
        if (!number(r2))
            return false;
    }
    return i == s.size() && l2 >= l1 && r2 >= r1;
}

}  // namespace

bool CDiffLogReader::open(const QString &logPath)
{
    waitForGenerationBackups();  // a backup after a save may still be writing this log
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.size() % 2)
        bytes.chop(1);
    QString text(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    // The log is little-endian on disk; convert on a big-endian host.
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (QChar &c : text)
            c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return openText(text);
}

bool CDiffLogReader::openText(const QString &text)
{
    m_lines = splitKeepingLineEnds(text);
    m_headers.clear();
    m_latest = -1;
    m_oldFormat = false;
    if (m_lines.isEmpty() || !m_lines.front().startsWith(QLatin1String("# diffLog")))
        return false;
    if (m_lines.front().startsWith(QLatin1String("# diffLog ver ")))
        m_oldFormat = m_lines.front().mid(14, 3) == QLatin1String("0.2");
    for (int i = 1; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        if (isLatestLine(line)) {
            m_latest = i;
            break;
        }
        if (isHeaderLine(line)) {
            SDiffLogHeader h;
            h.lineIndex = i;
            const QString bare = withoutLineEnd(line);
            h.date = bare.mid(2, 19);
            if (!m_oldFormat)
                h.number = bare.mid(22).trimmed();
            m_headers.push_back(h);
        } else if (line.startsWith(QLatin1String("# Tag=")) && !m_headers.empty()) {
            QString tag = withoutLineEnd(line).mid(6);
            while (!tag.isEmpty() && tag.back().isSpace())
                tag.chop(1);
            if (tag.size() >= 2 && tag.front() == u'"' && tag.back() == u'"')
                tag = tag.mid(1, tag.size() - 2);
            m_headers.back().tags.append(tag);
        } else if (line.startsWith(QLatin1String("## ")) && !m_headers.empty()) {
            m_headers.back().comment = withoutLineEnd(line).mid(3).trimmed();
        }
    }
    return true;
}

EDiffLogState readLogRevisions(const QString &logPath, std::vector<SDiffLogHeader> &revisions)
{
    waitForGenerationBackups();  // a backup after a save may still be writing this log
    revisions.clear();
    QString text;
    if (!readDiffLogText(logPath, text))
        return EDiffLogState::Unreadable;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    CDiffLogReader log;
    if (!log.openText(text))
        return EDiffLogState::NotALog;
    if (log.isOldFormat())
        return EDiffLogState::OldFormat;
    revisions = log.headers();
    return EDiffLogState::Ok;
}

QStringList CDiffLogReader::newestLines() const
{
    if (m_latest < 0)
        return {};
    return m_lines.mid(m_latest + 1);
}

bool CDiffLogReader::applyRevisionHunks(QStringList &lines, int from) const
{
    int i = from + 1;
    while (i < m_lines.size()) {
        const QString &line = m_lines[i];
        if (isHeaderLine(line) || isLatestLine(line))
            return true;
        int l1 = 0, l2 = 0, r1 = 0, r2 = 0;
        QChar kind;
        if (!(line.size() && line[0].isDigit() && parseHunkHeader(line, l1, l2, kind, r1, r2))) {
            ++i;
            continue;
        }
        // Lines of the next revision that this one does not have.
        const int removeCount = kind == u'd' ? 0 : r2 - r1 + 1;
        const int removeAt = kind == u'a' ? l1 : l1 - 1;
        if (removeAt < 0 || removeAt + removeCount > lines.size())
            return false;
        lines.erase(lines.begin() + removeAt, lines.begin() + removeAt + removeCount);
        // Then the lines this revision has in their place.
        int insertAt = kind == u'a' ? l1 : l1 - 1;
        if (insertAt > lines.size())
            return false;
        // An added block lists only the next revision's lines.
        bool secondSide = kind == u'a';
        ++i;
        for (; i < m_lines.size(); ++i) {
            const QString &body = m_lines[i];
            if (body.startsWith(QLatin1String("< "))) {
                lines.insert(insertAt++, body.mid(2));
            } else if (body.startsWith(QLatin1String("$ "))) {
                // A last line without a line end; it belongs to the side
                // listed just before it, and only this revision's side is
                // rebuilt.
                if (!secondSide)
                    lines.insert(insertAt++, withoutLineEnd(body.mid(2)));
            } else if (body.startsWith(QLatin1String("> ")) || withoutLineEnd(body) == QLatin1String("---")) {
                secondSide = true;
            } else {
                break;
            }
        }
    }
    return false;
}

bool CDiffLogReader::rebuild(int index, QStringList &lines) const
{
    if (m_latest < 0 || index < 0 || index >= int(m_headers.size()))
        return false;
    lines = newestLines();
    for (int h = int(m_headers.size()) - 2; h >= index; --h)
        if (!applyRevisionHunks(lines, m_headers[h].lineIndex))
            return false;
    return true;
}

int compareRevisionNumbers(const QString &a, const QString &b)
{
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void fillEngineWithLines(CEditEngine &engine, const QStringList &lines)
{
    engine.clearText();
    const QString whole = lines.join(QString());
    if (whole.isEmpty())
        return;
    STextPos pos = engine.endPosition();
    engine.insertRaw(pos, whole, true);
}

bool loadRevisionText(CEditEngine &engine, const QString &logPath, const QString &date, const QString &number)
{
    CDiffLogReader log;
    if (!log.open(logPath))
        return false;
    const auto &headers = log.headers();
    int first = -1;
    for (int i = 0; i < int(headers.size()); ++i) {
        const bool selected = !date.isEmpty()
                                  ? headers[i].date >= date
                                  : !number.isEmpty() && compareRevisionNumbers(headers[i].number, number) >= 0;
        if (selected) {
            first = i;
            break;
        }
    }
    QStringList lines;
    if (first < 0 || first >= int(headers.size()) - 1) {
        lines = log.newestLines();
    } else if (!log.rebuild(first, lines)) {
        return false;
    }
    fillEngineWithLines(engine, lines);
    return true;
}

bool loadRevisionAsOf(CEditEngine &engine, const QString &logPath, bool byDate, const QString &dateOrTag,
                      QString &revisionDate)
{
    CDiffLogReader log;
    if (!log.open(logPath))
        return false;
    const auto &headers = log.headers();
    if (headers.empty())
        return false;
    int index = -1;
    if (byDate) {
        if (headers.back().date <= dateOrTag)
            return false;
        index = 0;
        for (int i = 0; i < int(headers.size()); ++i)
            if (headers[i].date <= dateOrTag)
                index = i;
    } else {
        for (int i = 0; i < int(headers.size()) && index < 0; ++i)
            if (headers[i].tags.contains(dateOrTag))
                index = i;
        if (index < 0)
            return false;
    }
    QStringList lines;
    if (!log.rebuild(index, lines))
        return false;
    revisionDate = headers[index].date;
    fillEngineWithLines(engine, lines);
    return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

const QString kLogHead = QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n");
const QString kDateFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// An engine holding the text cut into lines as a loaded file is (after
// CR LF, LF and a lone CR), as the log's lines are read back.
std::unique_ptr<CEditEngine> engineOfText(const QString &text)
{
    auto e = std::make_unique<CEditEngine>();
    STextPos pos = e->endPosition();
    e->insertRaw(pos, text, true);
    return e;
}

std::unique_ptr<CEditEngine> engineOfLines(const QStringList &lines)
{
    return engineOfText(lines.join(QString()));
}

}  // namespace

// The hunks turning `second` into `first`, listed with no options and with
// no key able to stop them. Line ends count: a revision that only changed
// them must rebuild to its own bytes. Found once, counted, then listed
// straight to where they go. The first side is an engine, or a source read
// again for the listing (the file a save replaces, never held whole).
class CDiffLogHunks {
public:
    CDiffLogHunks(const CEditEngine &first, const CEditEngine &second) : m_first(&first), m_second(second)
    {
        const CNoKeyPeekScope noKeys;
        bool tooMany = false;
        m_list = diffDocuments(DiffCompareLineEnds, first, second, tooMany);
        m_count = writeDocumentDiffListing(m_list, first, second, DiffTextSink());
    }
    CDiffLogHunks(IDiffLineSource &first, const CEditEngine &second) : m_source(&first), m_second(second)
    {
        const CNoKeyPeekScope noKeys;
        bool tooMany = false;
        m_list = diffSourceWithDocument(DiffCompareLineEnds, first, second, m_sourceLines, tooMany, m_failed);
        m_count = m_failed ? 0 : writeSourceDiffListing(m_list, first, m_sourceLines, second, DiffTextSink());
    }
    ~CDiffLogHunks() { freeDiffMatchList(m_list); }
    CDiffLogHunks(const CDiffLogHunks &) = delete;
    CDiffLogHunks &operator=(const CDiffLogHunks &) = delete;

    // False when the source could not be read.
    bool valid() const { return !m_failed; }
    int count() const { return m_count; }
    void list(const DiffTextSink &sink) const
    {
        const CNoKeyPeekScope noKeys;
        if (m_source)
            writeSourceDiffListing(m_list, *m_source, m_sourceLines, m_second, sink);
        else
            writeDocumentDiffListing(m_list, *m_first, m_second, sink);
    }

private:
    const CEditEngine *m_first = nullptr;
    IDiffLineSource *m_source = nullptr;
    const CEditEngine &m_second;
    SDiffMatch *m_list = nullptr;
    int m_count = 0;
    int m_sourceLines = 0;
    bool m_failed = false;
};

// A log read a piece at a time: its UTF-16LE units (a last odd byte left
// out) cut into lines after CR LF, LF and a lone CR, as the whole text is.
// A pass starts at a byte offset of a line; as the source of a comparison,
// a pass gives the newest text. The file stays open from pass to pass: each
// reads the same log, even once a new one is put in its place.
class CDiffLogLines : public IDiffLineSource {
public:
    bool open(const QString &path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        m_size = m_file.size() & ~qint64(1);
        return true;
    }
    void close() { m_file.close(); }
    // The first n units of the log (fewer in a shorter one).
    QString startText(int n)
    {
        QString out;
        QByteArray bytes(qsizetype(std::min<qint64>(2 * n, m_size)), Qt::Uninitialized);
        if (readAt(0, bytes))
            appendUnits(out, bytes);
        return out;
    }
    void setPassStart(qint64 offset) { m_passStart = offset; }
    qint64 passStart() const { return m_passStart; }
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }

    bool rewind() override
    {
        m_pos = std::min(m_passStart, m_size);
        m_text.resize(0);
        m_at = 0;
        m_eof = m_pos >= m_size;
        return m_file.isOpen() && !m_failed;
    }
    bool nextLines(std::vector<QStringView> &lines) override
    {
        lines.clear();
        if (m_at > 0) {
            m_text.remove(0, m_at);  // the start of a line the last piece cut
            m_at = 0;
        }
        for (;;) {
            const QChar *const p = m_text.constData();
            const QChar *const end = p + m_text.size();
            qsizetype at = 0;
            while (at < m_text.size()) {
                const qsizetype len = lineLengthAt(p + at, end);
                const QChar last = p[at + len - 1];
                // A CR that ends the piece may have its LF in the next one.
                if (!m_eof && !(last == u'\n' || (last == u'\r' && at + len < m_text.size())))
                    break;
                lines.push_back(QStringView(p + at, len));
                at += len;
            }
            m_at = at;
            if (!lines.empty())
                return true;
            if (m_eof || !readPiece())
                return false;
        }
    }
    // The byte offset after a line the last nextLines gave.
    qint64 offsetAfter(QStringView line) const
    {
        const qsizetype after = line.data() + line.size() - m_text.constData();
        return m_pos - 2 * (m_text.size() - after);
    }

private:
    static constexpr qint64 kPieceBytes = qint64(1) << 20;

    bool readAt(qint64 pos, QByteArray &bytes)
    {
        return m_file.seek(pos) && m_file.read(bytes.data(), bytes.size()) == bytes.size();
    }
    static void appendUnits(QString &text, const QByteArray &bytes)
    {
        const qsizetype from = text.size();
        text.append(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
        if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            for (qsizetype i = from; i < text.size(); ++i)
                text[i] = QChar(char16_t((text[i].unicode() >> 8) | (text[i].unicode() << 8)));
    }
    // Appends the next piece (longer when a line is longer than a piece).
    bool readPiece()
    {
        const qint64 want = std::max(kPieceBytes, 2 * qint64(m_text.size()));
        m_bytes.resize(qsizetype(std::min(want, m_size - m_pos)));
        if (!readAt(m_pos, m_bytes)) {
            m_failed = true;
            m_eof = true;
            return false;
        }
        appendUnits(m_text, m_bytes);
        m_pos += m_bytes.size();
        m_eof = m_pos >= m_size;
        return true;
    }

    QFile m_file;
    qint64 m_size = 0;
    qint64 m_passStart = 0;
    qint64 m_pos = 0;  // the byte after the pieces read
    bool m_eof = true;
    bool m_failed = false;
    QByteArray m_bytes;
    QString m_text;
    qsizetype m_at = 0;  // the units of m_text handed out
};

namespace {

// What the older revisions of a log tell the next one.
struct SLogHead {
    QString lastDate, lastNumber;
    qsizetype size = 0;         // units of the head as the new log repeats it
    qsizetype remembered = -1;  // where a comment or tag for the last revision goes
    qint64 latestAt = 0;        // byte offset of the newest text (the end without "# latest")
    bool latestFound = false;   // the "# latest" line was there
    // A log whose newest text has no marker, or whose last revision has no
    // number, cannot go on: its older revisions would no longer read back.
    bool damaged() const { return !latestFound || (!lastDate.isEmpty() && !validNumber(lastNumber)); }
    static bool validNumber(const QString &n)
    {
        return !n.isEmpty() && n.front().isDigit() && n.back().isDigit() && n.contains(u'.');
    }
};

// One pass over the older revisions of a log (the lines after its first up
// to "# latest"): passes the head of the new log to `write` (null: only
// counted), the first line written anew and the headers of an old (0.2) log
// given numbers, and stops before the line that would pass `limit` units.
// False when the log could not be read.
bool scanLogHead(CDiffLogLines &log, SLogHead &head, const DiffTextSink &write, qsizetype limit)
{
    head = SLogHead();
    head.latestAt = log.size();
    const bool v02 = log.startText(17).mid(14, 3) == QLatin1String("0.2");
    auto out = [&](QStringView s) {
        head.size += s.size();
        if (write)
            write(s);
    };
    out(kLogHead);
    log.setPassStart(0);
    if (!log.rewind())
        return false;
    int running = 0;
    bool first = true;
    std::vector<QStringView> lines;
    while (log.nextLines(lines)) {
        for (const QStringView line : lines) {
            if (first) {
                first = false;
                continue;
            }
            const QStringView bareView = line.left(lengthWithoutLineEnd(line.data(), int(line.size())));
            if (bareView == QLatin1String("# latest")) {
                head.latestAt = log.offsetAfter(line);
                head.latestFound = true;
                return true;
            }
            if (head.size >= limit)
                return true;
            const bool header =
                line.size() >= 3 && line[0] == u'#' && line[1] == u' ' && line[2] >= u'0' && line[2] <= u'9';
            if (bareView.size() >= 21 && header) {
                const QString bare = bareView.toString();
                head.lastDate = bare.mid(2, 19);
                if (v02) {
                    head.lastNumber = QStringLiteral("1.%1").arg(++running);
                    out(QString(bare.left(21) + u' ' + head.lastNumber + QStringLiteral("\r\n")));
                    const QString rest = bare.mid(21);
                    if (rest.startsWith(u' ') && !rest.trimmed().isEmpty())
                        out(QString(QStringLiteral("##") + rest + QStringLiteral("\r\n")));
                } else {
                    out(line);
                    qsizetype k = 22;
                    while (k < bare.size() && (bare[k].isDigit() || bare[k] == u'.'))
                        ++k;
                    head.lastNumber = bare.mid(22, k - 22);
                }
                head.remembered = head.size;
            } else {
                out(line);
                if (line.startsWith(QLatin1String("## ")) || line.startsWith(QLatin1String("# Tag")))
                    head.remembered = head.size;
            }
        }
    }
    return !log.failed();
}

// The file a save replaces as the first side of its hunks.
class CDiskLines : public IDiffLineSource {
public:
    CFileTextReader reader;
    bool rewind() override { return reader.rewind(); }
    bool nextLines(std::vector<QStringView> &lines) override { return reader.nextLines(lines); }
};

QString hunks(const CEditEngine &first, const CEditEngine &second)
{
    QString out;
    CDiffLogHunks(first, second).list([&](QStringView s) { out += s; });
    return out;
}

// Writes UTF-16LE text to a new file through a buffer of about 1 MB: the
// text of a log is never held whole.
class CLogFileStream {
public:
    explicit CLogFileStream(const QString &path, const std::atomic<bool> *cancel = nullptr)
        : m_file(path), m_cancel(cancel)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m_buffer.reserve(kFlushAt + 4096);
    }
    void write(QStringView s)
    {
        if (!m_ok)
            return;
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            m_buffer.append(reinterpret_cast<const char *>(s.data()), s.size() * qsizetype(sizeof(QChar)));
        } else {
            for (QChar c : s) {
                m_buffer.append(char(c.unicode() & 0xFF));
                m_buffer.append(char(c.unicode() >> 8));
            }
        }
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    // The newest text after its marker line.
    void writeLatest(const CEditEngine &text)
    {
        write(u"# latest\r\n");
        for (int l = 1; l <= text.lineCount(); ++l) {
            int len = 0;
            if (const QChar *t = text.getLineText(l, len))
                write(QStringView(t, len));
        }
    }
    // Makes the stream fail: finish() removes the file.
    void fail() { m_ok = false; }
    // False (the file removed) when anything failed.
    bool finish()
    {
        flush();
        m_ok = m_ok && m_file.flush();
        m_file.close();
        if (!m_ok)
            m_file.remove();
        return m_ok;
    }

private:
    static constexpr qsizetype kFlushAt = qsizetype(1) << 20;
    void flush()
    {
        if (m_cancel && m_cancel->load())
            m_ok = false;
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_file.write(m_buffer) == m_buffer.size();
        m_buffer.resize(0);
    }
    QFile m_file;
    const std::atomic<bool> *m_cancel = nullptr;
    QByteArray m_buffer;
    bool m_ok = false;
};

QString freeBackupName(const QString &logPath)
{
    QString name = logPath + QStringLiteral(".bak");
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = logPath + QStringLiteral(".%1.bak").arg(i);
    return name;
}

}  // namespace

bool readDiffLogText(const QString &logPath, QString &text)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    if (bytes.size() % 2)
        bytes.chop(1);
    text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (QChar &c : text)
            c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
    return true;
}

bool writeDiffLogText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // UTF-16LE: the text's own units where the machine is little-endian,
    // else swapped a block at a time; never a second copy of the whole text.
    bool ok = true;
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        const qint64 size = text.size() * qint64(sizeof(QChar));
        ok = f.write(reinterpret_cast<const char *>(text.constData()), size) == size;
    } else {
        constexpr qsizetype kBlock = 32768;
        QByteArray bytes;
        for (qsizetype at = 0; ok && at < text.size(); at += kBlock) {
            bytes.resize(0);
            for (QChar c : QStringView(text).mid(at, kBlock)) {
                bytes.append(char(c.unicode() & 0xFF));
                bytes.append(char(c.unicode() >> 8));
            }
            ok = f.write(bytes) == bytes.size();
        }
    }
    ok = ok && f.flush();
    f.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

QString nextRevisionNumber(const QString &last)
{
    if (last.isEmpty())
        return QStringLiteral("1.1");
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString head = dot >= 0 ? last.left(dot + 1) : QString();
    return head + QString::number(last.mid(dot + 1).toLongLong() + 1);
}

QString nextRevisionDate(const QDateTime &time, const QString &lastDate)
{
    QDateTime t = time;
    const QDateTime last = QDateTime::fromString(lastDate, kDateFormat);
    if (last.isValid() && t.toString(kDateFormat) <= lastDate)
        t = last.addSecs(1);
    return t.toString(kDateFormat);
}

CDiffLogWrite::~CDiffLogWrite()
{
    discard();
}

bool CDiffLogWrite::prepare(const CEditEngine &engine, const QString &logPath, int first, int last,
                            const QString &docPath, const QDateTime &time, const QString &comment, const QString &tag)
{
    discard();
    m_error.clear();
    m_logPath = logPath;
    m_tmpPath = logPath + QStringLiteral(".tmp");
    m_notALog = false;

    // The new text.
    std::unique_ptr<CEditEngine> part;
    const CEditEngine *next = &engine;
    if (!(first == 1 && last == engine.lineCount())) {
        part = engineOfText(rangeText(engine, first, last + 1));
        next = part.get();
    }

    // The log is read a piece at a time, never whole: once for what its
    // older revisions tell (their dates, numbers and where a comment goes),
    // its newest text as the first side of the comparison, and once more
    // when the new log is written.
    CDiffLogLines log;
    SLogHead head;
    QString headTail;  // written after the head
    const bool exists = QFileInfo::exists(logPath);
    if (exists && !log.open(logPath)) {
        m_error = QStringLiteral("バックアップファイルを読めません: %1").arg(logPath);
        return false;
    }
    bool haveLog = exists && log.startText(14) == QLatin1String("# diffLog ver ");
    if (haveLog) {
        if (!scanLogHead(log, head, nullptr, std::numeric_limits<qsizetype>::max())) {
            m_error = QStringLiteral("バックアップファイルを読めません: %1").arg(logPath);
            return false;
        }
        log.setPassStart(head.latestAt);
        // A damaged log is kept beside the new one, as a file that is not a
        // log is: the save's revision starts a log that reads back.
        if (head.damaged()) {
            haveLog = false;
            head = SLogHead();
        }
    }
    if (!haveLog) {
        m_notALog = exists;
        log.close();
    }

    // The hunks of the block the new revision closes: against the previous
    // revision, or for a new log against the file as it is on disk, which
    // becomes revision 1.0 when it differs from the text being saved.
    // Either is read as a load reads a file, a piece at a time, once for the
    // comparison and once more for the listing.
    std::unique_ptr<CDiskLines> disk;
    if (!haveLog) {
        disk = std::make_unique<CDiskLines>();
        if (!QFileInfo(docPath).isFile() || !disk->reader.open(docPath))
            disk.reset();
    }
    std::unique_ptr<CDiffLogHunks> hunks;
    if (haveLog)
        hunks = std::make_unique<CDiffLogHunks>(log, *next);
    else if (disk)
        hunks = std::make_unique<CDiffLogHunks>(*disk, *next);
    if (hunks && !hunks->valid())
        hunks.reset();
    if (haveLog && !hunks) {
        m_error = QStringLiteral("バックアップファイルを読めません: %1").arg(logPath);
        return false;
    }
    const bool changed = hunks && hunks->count() > 0;
    qsizetype headLimit = std::numeric_limits<qsizetype>::max();
    QString lastDate = head.lastDate, lastNumber = head.lastNumber;
    if (!haveLog) {
        if (changed) {
            const QString date = time.toString(kDateFormat);
            headTail = QStringLiteral("# %1 1.0\r\n## before saved by Zuno\r\n").arg(date);
            lastDate = date;
            lastNumber = QStringLiteral("1.0");
        }
    } else if (!changed) {
        if (!comment.isEmpty() && head.remembered >= 0) {
            headLimit = head.remembered;
            headTail = QStringLiteral("## ") + comment + QStringLiteral("\r\n");
        } else if (!tag.isEmpty() && head.remembered >= 0) {
            headLimit = head.remembered;
            headTail = QStringLiteral("# Tag=") + tag + QStringLiteral("\r\n");
        } else {
            return false;
        }
        return finishPrepare(&log, headLimit, headTail, nullptr, QString(), *next);
    }
    QString header = QStringLiteral("\r\n# ") + nextRevisionDate(time, lastDate) + u' ' + nextRevisionNumber(lastNumber)
                     + QStringLiteral("\r\n");
    if (!comment.isEmpty())
        header += QStringLiteral("## ") + comment + QStringLiteral("\r\n");
    if (!tag.isEmpty())
        header += QStringLiteral("# Tag=\"") + tag + QStringLiteral("\"\r\n");
    return finishPrepare(haveLog ? &log : nullptr, headLimit, headTail, changed ? hunks.get() : nullptr, header, *next);
}

bool CDiffLogWrite::finishPrepare(CDiffLogLines *log, qsizetype headLimit, const QString &headTail,
                                  const CDiffLogHunks *hunks, const QString &header, const CEditEngine &latest)
{
    CLogFileStream stream(m_tmpPath, m_cancel);
    // The head: the older revisions as the log holds them, copied again a
    // piece at a time (a new log has only its first line).
    bool ok = true;
    if (log) {
        const qint64 tail = log->passStart();
        SLogHead again;
        ok = scanLogHead(
            *log, again, [&](QStringView s) { stream.write(s); }, headLimit);
        log->setPassStart(tail);
    } else {
        stream.write(kLogHead);
    }
    stream.write(headTail);
    if (hunks)
        hunks->list([&](QStringView s) { stream.write(s); });
    if (log && log->failed())
        ok = false;
    stream.write(header);
    stream.writeLatest(latest);
    if (!ok)
        stream.fail();
    if (!stream.finish()) {
        m_error = QStringLiteral("バックアップファイルを作成できません: %1").arg(m_tmpPath);
        return false;
    }
    m_pending = true;
    return true;
}

bool CDiffLogWrite::commit()
{
    if (!m_pending)
        return false;
    m_pending = false;
    if (m_notALog && QFileInfo::exists(m_logPath) && !QFile::rename(m_logPath, freeBackupName(m_logPath))) {
        m_error = QStringLiteral("バックアップファイルの位置にある別のファイルを退避できません: %1").arg(m_logPath);
        QFile::remove(m_tmpPath);
        return false;
    }
    // rename(2) replaces the old log in one step.
    if (::rename(QFile::encodeName(m_tmpPath).constData(), QFile::encodeName(m_logPath).constData()) != 0) {
        m_error = QStringLiteral("バックアップファイルを更新できません: %1").arg(m_logPath);
        QFile::remove(m_tmpPath);
        return false;
    }
    return true;
}

void CDiffLogWrite::discard()
{
    if (m_pending)
        QFile::remove(m_tmpPath);
    m_pending = false;
}

bool writeDiffLog(const CEditEngine &engine, const QString &logPath, int first, int last, const QString &docPath,
                  const QDateTime &time, const QString &comment, const QString &tag)
{
    waitForGenerationBackups();  // after the revisions of earlier saves
    CDiffLogWrite w;
    return w.prepare(engine, logPath, first, last, docPath, time, comment, tag) && w.commit();
}

bool backupFileRevision(const QString &docPath, const QString &logPath, const QString &tag)
{
    CEditEngine disk;
    if (!QFileInfo(docPath).isFile() || !disk.loadFile(nullptr, 0, docPath, 0, false))
        return false;
    QDateTime time = QFileInfo(docPath).lastModified();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    // The disk text is the new text here: no "before saved" revision.
    return writeDiffLog(disk, logPath, 1, disk.lineCount(), QString(), time, QString(), tag);
}

// ---------------------------------------------------------------------------
// Deleting revisions, rows and line labels

namespace {

// Writes the new log beside the old one and puts it in its place.
bool replaceLogText(const QString &logPath, const QString &out)
{
    const QString tmp = logPath + QStringLiteral(".tmp");
    if (!writeDiffLogText(tmp, out))
        return false;
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(logPath).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

}  // namespace

bool deleteRevision(const QString &logPath, const QString &date)
{
    waitForGenerationBackups();  // a backup after a save may still be writing this log
    CDiffLogReader log;
    if (!log.open(logPath) || log.isOldFormat())
        return false;
    const auto &headers = log.headers();
    int k = -1;
    for (int i = 0; i < int(headers.size()); ++i)
        if (headers[i].date == date)
            k = i;
    if (k <= 0 || k >= int(headers.size()) - 1)
        return false;
    QStringList before, after;
    if (!log.rebuild(k - 1, before) || !log.rebuild(k + 1, after))
        return false;
    const QStringList &lines = log.lines();
    QString out;
    int i = 0;
    for (; i <= headers[k - 1].lineIndex; ++i)
        out += lines[i];
    for (;
         i < lines.size() && (lines[i].startsWith(QLatin1String("## ")) || lines[i].startsWith(QLatin1String("# Tag")));
         ++i)
        out += lines[i];
    out += hunks(*engineOfLines(before), *engineOfLines(after));
    int from = headers[k + 1].lineIndex;
    if (from > 0 && withoutLineEnd(lines[from - 1]).isEmpty())
        --from;
    for (i = from; i < lines.size(); ++i)
        out += lines[i];
    return replaceLogText(logPath, out);
}

bool deleteOldestRevision(const QString &logPath)
{
    waitForGenerationBackups();  // a backup after a save may still be writing this log
    CDiffLogReader log;
    if (!log.open(logPath) || log.headers().size() < 2)
        return false;
    const QStringList &lines = log.lines();
    QString out = lines[0];
    int from = log.headers()[1].lineIndex;
    if (from > 0 && withoutLineEnd(lines[from - 1]).isEmpty())
        --from;
    for (int i = from; i < lines.size(); ++i)
        out += lines[i];
    return replaceLogText(logPath, out);
}

bool listRevisionsInRange(QStringList &rows, const QString &from, const QString &to, const QString &logPath,
                          const QString &fileName)
{
    waitForGenerationBackups();
    QString text;
    if (!readDiffLogText(logPath, text) || !text.startsWith(QLatin1String("# diffLog ver ")))
        return false;
    const bool v02 = text.mid(14, 3) == QLatin1String("0.2");
    const QStringList lines = splitKeepingLineEnds(text);
    int row = -1;           // index of the current revision's row, -1 outside the range
    QString rowHead;        // the row's first part, for a second comment or tag
    bool rowAdded = false;  // a comment or tag was added to the row
    for (int i = 1; i < lines.size(); ++i) {
        const QString bare = withoutLineEnd(lines[i]);
        if (isLatestLine(lines[i]))
            break;
        if (isHeaderLine(lines[i]) && bare.size() >= 21) {
            const QString date = bare.mid(2, 19), day = date.left(10);
            row = -1;
            if (day >= from && day <= to) {
                const QString rest = bare.mid(21).trimmed();
                QString r = date + u' ' + fileName;
                if (!rest.isEmpty())
                    r = v02 ? QStringLiteral("        ") + r + u'\t' + rest : rest.leftJustified(8) + r;
                rows << r;
                row = int(rows.size()) - 1;
                rowHead = r;
                rowAdded = false;
            }
        } else if (row >= 0 && bare.startsWith(QLatin1String("## "))) {
            rows[row] += u'\t' + bare.mid(3).trimmed();
            rowAdded = true;
        } else if (row >= 0 && bare.startsWith(QLatin1String("# Tag"))) {
            QString tag = bare.mid(6).trimmed();
            if (tag.size() >= 2 && tag.front() == u'"' && tag.back() == u'"')
                tag = tag.mid(1, tag.size() - 2);
            if (rowAdded) {
                rows << rowHead;
                row = int(rows.size()) - 1;
            }
            rows[row] += QStringLiteral("\tTag=\"") + tag + u'"';
            rowAdded = true;
        }
    }
    return true;
}

void listDirectoryRevisions(QStringList &rows, const QString &from, const QString &to, const QString &folder,
                            const QString &ext)
{
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.") + ext}, QDir::Files, QDir::Name)) {
        QString name = fi.fileName();
        name.chop(ext.size() + 1);
        listRevisionsInRange(found, from, to, fi.absoluteFilePath(), name);
    }
    std::stable_sort(
        found.begin(), found.end(), [](const QString &a, const QString &b) { return a.mid(8) < b.mid(8); });
    rows << found;
}

bool collectLineRevisions(const QString &logPath, QStringList &labels, QStringList &newestLines)
{
    labels.clear();
    newestLines.clear();
    CDiffLogReader log;
    if (!log.open(logPath) || log.headers().empty())
        return false;
    const auto &headers = log.headers();
    auto label = [&](int i) { return headers[size_t(i)].number.leftJustified(8) + headers[size_t(i)].date; };
    // Each revision's text, oldest first; a line keeps the label of the
    // revision it came with while later revisions keep it unchanged.
    QStringList text;
    if (!log.rebuild(0, text))
        return false;
    labels = QStringList(text.size(), label(0));
    for (int r = 1; r < int(headers.size()); ++r) {
        QStringList next;
        if (!log.rebuild(r, next))
            return false;
        auto a = engineOfLines(text), b = engineOfLines(next);
        bool tooMany = false;
        SDiffMatch *list = diffDocuments(0, *a, *b, tooMany);
        QStringList nextLabels(next.size(), label(r));
        for (const SDiffMatch *m = list; m; m = m->next)
            for (int k = 0; k < m->count; ++k)
                if (m->line2 - 1 + k < nextLabels.size() && m->line1 - 1 + k < labels.size())
                    nextLabels[m->line2 - 1 + k] = labels[m->line1 - 1 + k];
        freeDiffMatchList(list);
        labels = nextLabels;
        text = next;
    }
    newestLines = text;
    return true;
}

void writeGenerationBackupAfterSave(const SGenerationBackupJob &job, const std::atomic<bool> &cancel)
{
    CDiffLogWrite write;
    write.setCancelFlag(&cancel);
    QString error;
    if (write.prepare(
            *job.text, job.logPath, 1, job.text->lineCount(), job.oldFile, job.time, job.comment, QString())) {
        if (cancel.load())
            write.discard();
        else if (!write.commit())
            error = write.error();
    } else {
        error = write.error();
    }
    if (!error.isEmpty() && !cancel.load())
        if (QCoreApplication *app = QCoreApplication::instance())
            postTo(app, [error] { appServices().setStatusText(error); });
}

void installDiffLogBackupWriter()
{
    setGenerationBackupTask(writeGenerationBackupAfterSave);
    setGenerationBackupWriter([](CEditEngine &engine,
                                 const QString &logPath,
                                 int first,
                                 int last,
                                 const QString &path,
                                 const QDateTime &time,
                                 const QString &comment) -> GenerationBackupFinish {
        // Prepared beside the save's own writing: what goes wrong is told
        // when the save is over, on the window's thread (the finishing step
        // runs on a thread of the save).
        const auto tell = [](const QString &error) {
            if (QCoreApplication *app = QCoreApplication::instance())
                postTo(app, [error] { appServices().setStatusText(error); });
        };
        auto write = std::make_shared<CDiffLogWrite>();
        if (!write->prepare(engine, logPath, first, last, path, time, comment, QString())) {
            if (write->error().isEmpty())
                return nullptr;
            return [tell, error = write->error()](bool) { tell(error); };
        }
        return [tell, write](bool saved) {
            if (!saved)
                write->discard();
            else if (!write->commit())
                tell(write->error());
        };
    });
}

QString diffLogHistoryText(const QString &folder, const QString &ext, const QDate &today, int days)
{
    if (days <= 0)
        days = 2;
    const QString from = today.addDays(-(days - 1)).toString(QStringLiteral("yyyy/MM/dd"));
    const QString to = today.toString(QStringLiteral("yyyy/MM/dd"));
    QStringList rows;
    listDirectoryRevisions(rows, from, to, folder, ext);
    QString text = QStringLiteral("\r\ndiffloghistory\n\n");
    for (const QString &row : rows)
        text += row + u'\n';
    return text;
}
