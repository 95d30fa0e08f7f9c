#include "search/tags.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- pseudo-tags read from the bytes ----

struct SFileHeader {
    int code = CharCodeAuto;
    ETagsSortOrder order = TagsSorted;  // what a merge keeps when no line says
    bool orderDeclared = false;
    qsizetype dataStart = 0;  // the first byte after the leading pseudo-tags
};

QByteArrayView valueAfter(QByteArrayView line, QByteArrayView key)
{
    if (!line.startsWith(key))
        return {};
    QByteArrayView v = line.sliced(key.size());
    const qsizetype tab = v.indexOf('\t');
    return tab < 0 ? v : v.first(tab);
}

int codeOfEncodingName(QByteArrayView value)
{
    const QByteArray v = value.toByteArray().toLower();
    if (v == "utf-8" || v == "utf8")
        return CharCodeUtf8;
    if (v == "cp932" || v == "shift_jis" || v == "shift-jis" || v == "sjis" || v == "windows-31j" || v == "ms932")
        return CharCodeSjis;
    if (v == "euc-jp" || v == "eucjp")
        return CharCodeEucJp;
    return CharCodeAuto;
}

SFileHeader readHeader(QByteArrayView bytes)
{
    SFileHeader h;
    qsizetype pos = 0;
    while (pos < bytes.size() && bytes[pos] == '!') {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        const QByteArrayView enc = valueAfter(line, "!_TAG_FILE_ENCODING\t");
        if (!enc.isEmpty())
            h.code = codeOfEncodingName(enc);
        const QByteArrayView sorted = valueAfter(line, "!_TAG_FILE_SORTED\t");
        if (!sorted.isEmpty())
            h.orderDeclared = true;
        if (sorted == "0")
            h.order = TagsUnsorted;
        else if (sorted == "2")
            h.order = TagsFoldCase;
        else if (sorted == "1")
            h.order = TagsSorted;
        while (end < bytes.size() && (bytes[end] == '\n' || bytes[end] == '\r'))
            ++end;
        pos = end;
    }
    h.dataStart = pos;
    return h;
}

// ---- reading the file by offsets ----

std::atomic<qint64> g_bytesRead{0};
std::atomic<qint64> g_reads{0};

// A read of a bisection step: most rows fit.
constexpr qint64 kStepRead = 512;
// Below this span the bisection reads on row by row.
constexpr qint64 kLinearSpan = 4096;
// The read of the pseudo-tags, and of the text a file without an encoding
// line is detected by.
constexpr qint64 kHeadRead = 64 * 1024;
// The block of a scan over every row.
constexpr qint64 kScanBlock = 1 << 20;
// The largest block of a read on over the rows of one name (a name may have
// thousands).
constexpr qint64 kRunBlock = 64 * 1024;

QByteArrayView stripCr(QByteArrayView line)
{
    while (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QByteArrayView nameBytes(QByteArrayView row)
{
    const qsizetype tab = row.indexOf('\t');
    return tab < 0 ? row : row.first(tab);
}

// Byte order, ASCII letters folded to upper case when fold is set.
int compareBytes(QByteArrayView a, QByteArrayView b, bool fold)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        uchar ca = uchar(a[i]), cb = uchar(b[i]);
        if (fold) {
            if (ca >= 'a' && ca <= 'z')
                ca -= 'a' - 'A';
            if (cb >= 'a' && cb <= 'z')
                cb -= 'a' - 'A';
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

quint64 nameHash(QByteArrayView name)
{
    return quint64(qHash(name)) & 0xFFFFFF;
}

constexpr quint64 kOffsetMask = (quint64(1) << 40) - 1;

// Unbuffered reads at offsets, each one counted.
class CTagsReader {
public:
    explicit CTagsReader(const QString &path) : m_file(path)
    {
        m_ok = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_size = m_ok ? m_file.size() : 0;
    }
    bool ok() const { return m_ok; }
    qint64 size() const { return m_size; }

    QByteArray read(qint64 pos, qint64 n)
    {
        QByteArray b;
        readAppend(pos, n, b);
        return b;
    }

    // Appends up to n bytes from pos to buf; false when none were read.
    bool readAppend(qint64 pos, qint64 n, QByteArray &buf)
    {
        if (pos >= m_size || (m_file.pos() != pos && !m_file.seek(pos)))
            return false;
        const qsizetype had = buf.size();
        buf.resize(had + std::min(n, m_size - pos));
        const qint64 got = std::max<qint64>(m_file.read(buf.data() + had, buf.size() - had), 0);
        buf.truncate(had + got);
        ++g_reads;
        g_bytesRead += got;
        return got > 0;
    }

    // The row starting at pos without its line end; *next is the start of
    // the row after it.
    QByteArray rowAt(qint64 pos, qint64 *next)
    {
        QByteArray row;
        qint64 at = pos;
        for (;;) {
            const QByteArray b = read(at, kStepRead);
            if (b.isEmpty()) {
                *next = at;
                break;
            }
            const qsizetype nl = b.indexOf('\n');
            if (nl >= 0) {
                row += QByteArrayView(b).first(nl);
                *next = at + nl + 1;
                break;
            }
            row += b;
            at += b.size();
        }
        row.truncate(stripCr(row).size());
        return row;
    }

    // The first row start at or after pos, which lies past a row start.
    qint64 rowStartFrom(qint64 pos)
    {
        qint64 at = pos - 1;
        for (;;) {
            const QByteArray b = read(at, kStepRead);
            if (b.isEmpty())
                return m_size;
            const qsizetype nl = b.indexOf('\n');
            if (nl >= 0)
                return at + nl + 1;
            at += b.size();
        }
    }

    // Every row from pos on (pos a row start) with its offset, in blocks
    // of the given size that double up to maxBlock; stops when visit
    // returns false. One buffer serves every block.
    void scanRows(qint64 pos, qint64 block, qint64 maxBlock, const std::function<bool(QByteArrayView, qint64)> &visit)
    {
        QByteArray buf;
        qint64 bufStart = pos;
        for (qint64 at = pos;; block = std::min(block * 2, maxBlock)) {
            const qsizetype had = buf.size();
            if (!readAppend(at, block, buf)) {
                if (!buf.isEmpty())
                    visit(stripCr(buf), bufStart);
                return;
            }
            at += buf.size() - had;
            qsizetype from = 0;
            for (qsizetype nl; (nl = buf.indexOf('\n', from)) >= 0; from = nl + 1) {
                if (!visit(stripCr(QByteArrayView(buf).sliced(from, nl - from)), bufStart + from))
                    return;
            }
            // The part row is kept at the start, and the buffer's room.
            std::memmove(buf.data(), buf.constData() + from, buf.size() - from);
            buf.truncate(buf.size() - from);
            bufStart += from;
        }
    }

private:
    QFile m_file;
    bool m_ok = false;
    qint64 m_size = 0;
};

// ---- extension fields ----

struct SRowFields {
    QStringView kind;
    bool fileScope = false;
};

bool isScopeKey(QStringView key)
{
    return key == u"class" || key == u"struct" || key == u"namespace";
}

// The first place of a unit in s from `from` on, or -1: eight units at a
// time, then one by one (a row is looked at thousands of times a look-up,
// and its fields are short: a library search costs more to set up than to
// scan them).
qsizetype indexOfUnit(QStringView s, char16_t u, qsizetype from = 0)
{
    const char16_t *const b = s.utf16(), *const e = b + s.size();
    const char16_t *p = b + std::min(from, s.size());
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi16(short(u));
    for (; e - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int hit = _mm_movemask_epi8(_mm_cmpeq_epi16(units, want)))
            return (p - b) + std::countr_zero(unsigned(hit)) / 2;
    }
#endif
    p = std::find(p, e, u);
    return p == e ? -1 : p - b;
}

// The first place of a short mark in s, or -1: found by its first unit.
qsizetype indexOfMark(QStringView s, QStringView mark)
{
    for (qsizetype at = indexOfUnit(s, mark[0].unicode()); at >= 0; at = indexOfUnit(s, mark[0].unicode(), at + 1))
        if (s.size() - at >= mark.size() && s.sliced(at, mark.size()) == mark)
            return at;
    return -1;
}

// The extension fields of an address: the TAB-separated fields after ;"
// (null when it has none).
QStringView extensionFields(QStringView address)
{
    const qsizetype at = indexOfMark(address, u";\"\t");
    return at < 0 ? QStringView() : address.sliced(at + 3);
}

// An address a jump can search: one with extension fields (the ;" mark,
// which dropping the file field leaves) or with a pattern's end.
bool hasSearchableAddress(QStringView address, bool hasFields)
{
    return hasFields || indexOfMark(address, u"$/") >= 0;
}

}  // namespace

// ---------------------------------------------------------------- index

qint64 tagsFileBytesRead()
{
    return g_bytesRead;
}

qint64 tagsFileReads()
{
    return g_reads;
}

CTagsFileIndex::CTagsFileIndex(const QString &path) : m_path(path) {}

bool CTagsFileIndex::load()
{
    CTagsReader reader(m_path);
    if (!reader.ok() || reader.size() == 0) {
        m_held = false;
        m_hashed.reset();
        return false;
    }
    const QDateTime lastWrite = QFileInfo(m_path).lastModified();
    if (m_held && lastWrite == m_lastWrite && reader.size() == m_size)
        return true;
    m_lastWrite = lastWrite;
    m_size = reader.size();
    const QByteArray head = reader.read(0, kHeadRead);
    int bom = 0;
    // The encoding line follows a BOM, if any: look past one before reading it.
    getBomLength(CharCodeUtf8, head.data(), head.data() + head.size(), &bom);
    const SFileHeader header = readHeader(QByteArrayView(head).sliced(bom));
    m_code = header.code;
    if (m_code == CharCodeAuto)
        m_code = detectCharCode(CharCodeAuto, head.data(), head.data() + head.size(), bom);
    else
        getBomLength(m_code, head.data(), head.data() + head.size(), &bom);
    m_dataStart = bom + header.dataStart;
    m_order = header.orderDeclared ? header.order : TagsUnsorted;
    m_hashed.reset();
    if (m_order == TagsUnsorted && !indexRows())
        return false;
    m_held = true;
    return true;
}

bool CTagsFileIndex::indexRows()
{
    CTagsReader reader(m_path);
    if (!reader.ok())
        return false;
    auto rows = std::make_shared<std::vector<quint64>>();
    reader.scanRows(m_dataStart, kScanBlock, kScanBlock, [&](QByteArrayView row, qint64 at) {
        if (!row.isEmpty() && row[0] != '!')
            rows->push_back(nameHash(nameBytes(row)) << 40 | (quint64(at) & kOffsetMask));
        return true;
    });
    std::sort(rows->begin(), rows->end());
    rows->shrink_to_fit();
    m_hashed = std::move(rows);
    return true;
}

bool CTagsFileIndex::forEachRow(const std::function<bool(QStringView)> &visit) const
{
    CTagsReader reader(m_path);
    if (!reader.ok())
        return false;
    reader.scanRows(m_dataStart, kScanBlock, kScanBlock, [&](QByteArrayView row, qint64) {
        if (row.isEmpty() || row[0] == '!')
            return true;
        return visit(decodeText(row, m_code).text);
    });
    return true;
}

void CTagsFileIndex::forEachCandidate(QStringView name, bool prefix, const std::function<bool(QByteArrayView)> &visit,
                                      const std::function<void(qsizetype)> &expect) const
{
    CTagsReader reader(m_path);
    if (!reader.ok())
        return;
    const QByteArray key = encodeText(name, m_code).bytes;
    // False once visit asked to stop.
    auto take = [&](QByteArrayView row) { return row.isEmpty() || row[0] == '!' || visit(row); };
    if (m_order == TagsUnsorted) {
        if (prefix) {
            reader.scanRows(m_dataStart, kScanBlock, kScanBlock, [&](QByteArrayView row, qint64) {
                return !nameBytes(row).startsWith(key) || take(row);
            });
            return;
        }
        if (!m_hashed)
            return;
        const quint64 h = nameHash(key);
        auto it = std::lower_bound(m_hashed->begin(), m_hashed->end(), h << 40);
        if (expect)
            expect(std::upper_bound(it, m_hashed->end(), h << 40 | kOffsetMask) - it);
        for (; it != m_hashed->end() && (*it >> 40) == h; ++it) {
            qint64 next = 0;
            const QByteArray row = reader.rowAt(qint64(*it & kOffsetMask), &next);
            if (nameBytes(row) == key && !take(row))
                return;
        }
        return;
    }
    // Sorted: bisect over the bytes for the first row not before the key,
    // then read on while the rows still equal it.
    const bool fold = m_order == TagsFoldCase;
    auto compare = [&](QByteArrayView row) {
        QByteArrayView n = nameBytes(row);
        if (prefix && n.size() > key.size())
            n = n.first(key.size());
        return compareBytes(n, key, fold);
    };
    qint64 lo = m_dataStart, hi = reader.size();
    while (hi - lo > kLinearSpan) {
        const qint64 mid = lo + (hi - lo) / 2;
        const qint64 start = reader.rowStartFrom(mid);
        if (start >= hi)
            break;
        qint64 next = 0;
        const QByteArray row = reader.rowAt(start, &next);
        if (compare(row) < 0)
            lo = next;
        else
            hi = start;
    }
    reader.scanRows(lo, kLinearSpan, kRunBlock, [&](QByteArrayView row, qint64) {
        const int c = compare(row);
        if (c == 0 && !take(row))
            return false;
        return c <= 0;
    });
}

bool CTagsFileIndex::collectMatches(std::vector<STagMatch> &out, QStringView scope, QStringView name, bool classesOnly,
                                    QString *error) const
{
    const bool prefix = name.endsWith(u'*');
    if (prefix)
        name.chop(1);
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString scopeTail = QLatin1Char(':') + scope.toString();
    // A name may have thousands of rows: each is decoded into one buffer,
    // and a match's name and file are shared with the match before while
    // they are the same (the rows of one name and file come together).
    QString row;
    QString lastName, lastFileField, lastFile;
    bool malformed = false;
    auto take = [&](QByteArrayView bytes) {
        row.resize(0);
        decodeAppend(bytes.data(), bytes.data() + bytes.size(), m_code, row);
        const QStringView text = row;
        const qsizetype nameEnd = indexOfUnit(text, u'\t');
        const QStringView rowName = nameEnd < 0 ? text : text.left(nameEnd);
        if (prefix ? !rowName.startsWith(name) : rowName != name)
            return true;
        const qsizetype tab1 = nameEnd;
        const qsizetype tab2 = tab1 < 0 ? -1 : indexOfUnit(text, u'\t', tab1 + 1);
        if (tab2 < 0) {
            malformed = true;
            return false;
        }
        QString address = text.sliced(tab2 + 1).toString();
        // A file-scope mark is no part of the address.
        bool scopeOk = scope.isEmpty();
        QStringView kind;
        const QStringView fields = extensionFields(address);
        const bool hasFields = !fields.isNull();
        qsizetype from = 0;
        qsizetype fileField = -1;
        while (from <= fields.size() && !fields.isEmpty()) {
            qsizetype to = indexOfUnit(fields, u'\t', from);
            if (to < 0)
                to = fields.size();
            const QStringView f = fields.sliced(from, to - from);
            const qsizetype colon = indexOfUnit(f, u':');
            if (f == u"file:") {
                fileField = (fields.data() - address.constData()) + from;
            } else if (colon < 0) {
                if (kind.isEmpty())
                    kind = f;
            } else if (f.left(colon) == u"kind") {
                kind = f.sliced(colon + 1);
            } else if (!scopeOk && isScopeKey(f.left(colon)) && f.endsWith(scopeTail)) {
                scopeOk = true;
            }
            from = to + 1;
        }
        if (!scopeOk)
            return true;
        if (classesOnly && kind != u"c" && kind != u"s" && kind != u"class" && kind != u"struct")
            return true;
        if (fileField >= 0)
            address.remove(fileField - 1, 6);  // the TAB before it and "file:"
        if (!hasSearchableAddress(address, hasFields))
            return true;
        const QStringView file = text.sliced(tab1 + 1, tab2 - tab1 - 1);
        if (file != lastFileField) {
            lastFileField = file.toString();
            if (file.isEmpty())
                lastFile = QString();
            else
                makeFullPath(lastFile, lastFileField, folder);
        }
        // (An empty name is an empty string, never a null one.)
        if (rowName != lastName || lastName.isNull())
            lastName = rowName.toString();
        out.push_back({lastName, lastFile, std::move(address)});
        return true;
    };
    // Room for every row at once where the index tells their number: the
    // matches of a name may fill megabytes. (A sorted file's rows are read
    // once: a count of them first cost a tenth of the look-up.)
    forEachCandidate(name, prefix, take, [&](qsizetype rows) { out.reserve(out.size() + rows); });
    if (malformed && error)
        *error = QStringLiteral("'%1' の内容が不正です。").arg(m_path);
    return !malformed;
}

// ---------------------------------------------------------------- database

CTagsDatabase &CTagsDatabase::instance()
{
    static CTagsDatabase db;
    return db;
}

QStringList CTagsFileIndex::rowsOfName(QStringView name) const
{
    QStringList out;
    if (name.isEmpty())
        return out;
    forEachCandidate(name, false, [&](QByteArrayView bytes) {
        QString row = decodeText(bytes, m_code).text;
        const qsizetype tab = row.indexOf(u'\t');
        if (QStringView(row).left(tab < 0 ? row.size() : tab) == name)
            out.append(std::move(row));
        return true;
    });
    return out;
}

QStringList tagsRowsOfName(const QString &tagsFile, QStringView name)
{
    // A missing file is not indexed: the relative entries of the tags
    // setting name a different file in every folder.
    if (!QFileInfo(tagsFile).isFile())
        return {};
    const CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(tagsFile);
    return index ? index->rowsOfName(name) : QStringList();
}

CTagsFileIndex *CTagsDatabase::findOrLoad(const QString &pathIn)
{
    const QString path = makeFullPath(pathIn);
    for (const auto &index : m_indexes) {
        if (isSamePath(index->path(), path))
            return index->load() ? index.get() : nullptr;
    }
    m_indexes.push_back(std::make_unique<CTagsFileIndex>(path));
    m_indexes.back()->load();
    return m_indexes.back().get();
}

void CTagsDatabase::clear()
{
    m_indexes.clear();
}

namespace {

std::vector<QByteArray> splitLines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end > i)
            lines.push_back(bytes.mid(i, end - i));
        i = end;
        while (i < n && (bytes[i] == '\n' || bytes[i] == '\r'))
            ++i;
    }
    return lines;
}

int compareLines(const QByteArray &a, const QByteArray &b, bool fold)
{
    if (fold) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const uchar ca = uchar(a[i]), cb = uchar(b[i]);
            const uchar ua = ca >= 'a' && ca <= 'z' ? ca - 32 : ca;
            const uchar ub = cb >= 'a' && cb <= 'z' ? cb - 32 : cb;
            if (ua != ub)
                return ua < ub ? -1 : 1;
        }
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    }
    return a == b ? 0 : (a < b ? -1 : 1);
}

}  // namespace

bool CTagsDatabase::updateFileTags(const QString &tagsFileIn, const QString &newTagsFile, const QString &sourceFile,
                                   QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString tagsFile = makeFullPath(tagsFileIn);
    QFile oldFile(tagsFile);
    if (!oldFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("'%1' をオープンできませんでした。").arg(tagsFileIn));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    QFile newFile(newTagsFile);
    if (!newFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("'%1' をオープンできませんでした。").arg(newTagsFile));
    const QByteArray newBytes = newFile.readAll();
    newFile.close();

    const SFileHeader header = readHeader(oldBytes);
    int code = header.code;
    if (code == CharCodeAuto) {
        int bom = 0;
        code = detectCharCode(CharCodeAuto, oldBytes.data(), oldBytes.data() + oldBytes.size(), bom);
    }
    const QString folder = QFileInfo(tagsFile).absolutePath();
    const QString source = makeFullPath(sourceFile);
    QHash<QByteArray, bool> sameFile;
    auto isOfSource = [&](const QByteArray &line) {
        const qsizetype tab1 = line.indexOf('\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
        if (tab2 < 0)
            return false;
        const QByteArray field = line.mid(tab1 + 1, tab2 - tab1 - 1);
        auto it = sameFile.constFind(field);
        if (it == sameFile.cend())
            it = sameFile.insert(field, isSamePath(makeFullPath(decodeText(field, code).text, folder), source));
        return *it;
    };

    std::vector<QByteArray> oldLines = splitLines(oldBytes);
    std::vector<QByteArray> newLines;
    for (QByteArray &l : splitLines(newBytes))
        if (!l.startsWith('!'))
            newLines.push_back(std::move(l));
    const bool fold = header.order == TagsFoldCase;
    if (header.order != TagsUnsorted)
        std::stable_sort(newLines.begin(), newLines.end(), [fold](const QByteArray &a, const QByteArray &b) {
            return compareLines(a, b, fold) < 0;
        });

    QByteArray merged;
    merged.reserve(oldBytes.size() + newBytes.size());
    size_t n = 0;
    for (const QByteArray &line : oldLines) {
        if (line.startsWith('!')) {
            merged += line;
            merged += '\n';
            continue;
        }
        if (isOfSource(line))
            continue;
        if (header.order != TagsUnsorted) {
            while (n < newLines.size() && compareLines(newLines[n], line, fold) < 0) {
                merged += newLines[n++];
                merged += '\n';
            }
        }
        merged += line;
        merged += '\n';
    }
    for (; n < newLines.size(); ++n) {
        merged += newLines[n];
        merged += '\n';
    }

    const QFileDevice::Permissions perms = QFile::permissions(tagsFile);
    QSaveFile out(tagsFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(merged) != merged.size() || !out.commit())
        return fail(QStringLiteral("テンポラリファイルをオープンできませんでした。"));
    if (QFile::permissions(tagsFile) != perms)
        QFile::setPermissions(tagsFile, perms);
    for (const auto &index : m_indexes)
        if (isSamePath(index->path(), tagsFile))
            index->load();
    return true;
}

// ---------------------------------------------------------------- lookups

bool isValidTagName(QStringView name, QStringView scope)
{
    if (name.isEmpty())
        return false;
    if (name == u"*")
        return !scope.isEmpty();
    const char16_t c = name[0].unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'~' || c >= 0x80;
}

bool loadTagMatches(std::vector<STagMatch> &out, QStringView scope, QStringView name, const QString &tagsFile,
                    bool classesOnly, QString *error)
{
    CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(tagsFile);
    if (!index) {
        // The file went away, or is empty now, since it was indexed.
        if (!QFile::exists(tagsFile) || !QFileInfo(tagsFile).isReadable()) {
            if (error)
                *error = QStringLiteral("can't open '%1'").arg(tagsFile);
            return false;
        }
        return true;
    }
    const size_t first = out.size();
    if (!index->collectMatches(out, scope, name, classesOnly, error)) {
        out.erase(out.begin() + qsizetype(first), out.end());
        return false;
    }
    // Equal matches are kept once, the first of them. The matches are sorted
    // by the hash of their fields beside their place (no key strings and no
    // node per match: a name may have thousands of rows), and a new one that
    // equals a kept one before it in its run of equal hashes is dropped.
    // Hashes with a seed take Qt's fast path.
    // The matches of a run share their name and file strings: those are
    // hashed once a run, the address of every match.
    const size_t seed = QHashSeed::globalSeed();
    std::vector<quint64> keys;  // the hash in the top 32 bits, the place in the low
    keys.reserve(out.size());
    const QChar *lastName = nullptr, *lastFile = nullptr;
    size_t nameHash = 0, fileHash = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const STagMatch &m = out[i];
        if (i == 0 || m.name.constData() != lastName) {
            lastName = m.name.constData();
            nameHash = qHash(m.name, seed);
        }
        if (i == 0 || m.file.constData() != lastFile) {
            lastFile = m.file.constData();
            fileHash = qHash(m.file, seed);
        }
        const size_t h =
            qHash(m.address, seed) ^ (nameHash * 0x9E3779B97F4A7C15ull) ^ (fileHash * 0xC2B2AE3D27D4EB4Full);
        keys.push_back(quint64(quint32(h ^ (h >> 32))) << 32 | i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<bool> dropped(out.size());
    for (size_t run = 0, end = 0; run < keys.size(); run = end) {
        for (end = run + 1; end < keys.size() && keys[end] >> 32 == keys[run] >> 32; ++end) {
            const size_t i = quint32(keys[end]);
            if (i < first)
                continue;
            for (size_t k = run; k < end; ++k) {
                const size_t j = quint32(keys[k]);
                if (!dropped[j] && out[j] == out[i]) {
                    dropped[i] = true;
                    break;
                }
            }
        }
    }
    size_t kept = first;
    for (size_t i = first; i < out.size(); ++i) {
        if (dropped[i])
            continue;
        if (kept != i)
            out[kept] = std::move(out[i]);
        ++kept;
    }
    out.erase(out.begin() + qsizetype(kept), out.end());
    return true;
}

bool findTagInTagsList(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                       const QStringList &tagsFiles, bool classesOnly)
{
    if (!isValidTagName(name, scope)) {
        error = QStringLiteral("英字で始まる英数字列、または日本語を指定してください。");
        return false;
    }
    bool read = false;
    for (const QString &entry : tagsFiles) {
        if (entry.isEmpty())
            continue;
        const QString path = makeFullPath(entry);
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            continue;
        read = true;
        if (!loadTagMatches(out, scope, name, path, classesOnly, &error))
            return false;
    }
    if (!read) {
        error = QStringLiteral("tags ファイルが存在しません。");
        return false;
    }
    return true;
}

bool findTagInTagsFiles(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                        const QString &tagsFiles, bool classesOnly)
{
    QStringList list;
    for (const QString &e : tagsFiles.split(u','))
        list << e.trimmed();
    return findTagInTagsList(out, error, scope, name, list, classesOnly);
}

void sortTagMatchesByFile(std::vector<STagMatch> &matches)
{
    std::stable_sort(matches.begin(), matches.end(), [](const STagMatch &a, const STagMatch &b) {
        return QString::compare(a.file, b.file, Qt::CaseInsensitive) < 0;
    });
}

bool collectTagJumpMatches(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                           const QStringList &tagsFiles, bool classesOnly)
{
    out.clear();
    if (!findTagInTagsList(out, error, scope, name, tagsFiles, classesOnly))
        return false;
    if (out.empty() && !scope.isEmpty() && name != u"*"
        && !findTagInTagsList(out, error, QStringView(), name, tagsFiles, classesOnly))
        return false;
    if (out.empty()) {
        error = QStringLiteral("'%1' は tags ファイルに登録されていません。").arg(name.toString());
        return false;
    }
    sortTagMatchesByFile(out);
    return true;
}

QString formatTagMatchLine(const STagMatch &m)
{
    return QStringLiteral("tag: %1\t%2\t%3\n").arg(m.name, m.file, m.address);
}
