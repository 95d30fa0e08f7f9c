#include "search/difflog.h"

#include "engine/editengine.h"
#include "engine/strutil.h"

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

QString withoutLineEnd(const QString &line)
{
    return line.left(lengthWithoutLineEnd(u16(line), int(line.size())));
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
        }
    }
    return true;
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
        bool secondSide = false;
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
