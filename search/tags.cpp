#include "search/tags.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/pathutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

// ---- names and their orders ----

QStringView nameOf(QStringView row)
{
    const qsizetype tab = row.indexOf(u'\t');
    return tab < 0 ? row : row.left(tab);
}

// A key per UTF-16 unit that orders like code points (and so like UTF-8
// bytes): units from U+E000 up move below the surrogates.
inline char32_t orderKey(char16_t u, bool fold)
{
    if (fold && u >= u'a' && u <= u'z')
        return u - (u'a' - u'A');
    if (u >= 0xE000)
        return u - 0x800;
    if (u >= 0xD800)
        return u + 0x2000;
    return u;
}

int compareNames(QStringView a, QStringView b, bool fold)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t ka = orderKey(a[i].unicode(), fold);
        const char32_t kb = orderKey(b[i].unicode(), fold);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- pseudo-tags read from the bytes ----

struct SFileHeader {
    int code = CharCodeAuto;
    ETagsSortOrder order = TagsSorted;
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
    return h;
}

QString decodeTagsBytes(QByteArrayView bytes, const SFileHeader &h)
{
    int code = h.code;
    int bom = 0;
    if (code == CharCodeAuto)
        code = detectCharCode(CharCodeAuto, bytes.data(), bytes.data() + bytes.size(), bom);
    else
        getBomLength(code, bytes.data(), bytes.data() + bytes.size(), &bom);
    return decodeText(bytes.sliced(bom), code).text;
}

// ---- extension fields ----

struct SRowFields {
    QStringView kind;
    bool fileScope = false;
};

bool isScopeKey(QStringView key)
{
    return key == u"class" || key == u"struct" || key == u"namespace";
}

// The extension fields of an address: the TAB-separated fields after ;".
QStringView extensionFields(QStringView address)
{
    const qsizetype at = address.indexOf(u";\"\t");
    return at < 0 ? QStringView() : address.sliced(at + 3);
}

bool hasSearchableAddress(QStringView address)
{
    return address.contains(u"$/") || address.contains(u";\"\t");
}

}  // namespace

// ---------------------------------------------------------------- index

CTagsFileIndex::CTagsFileIndex(const QString &path) : m_path(path) {}

bool CTagsFileIndex::load()
{
    QFile f(m_path);
    const QFileInfo info(m_path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) {
        m_held = false;
        m_text.clear();
        m_rows.clear();
        m_firstTagRow = 0;
        return false;
    }
    const QDateTime lastWrite = info.lastModified();
    if (m_held && lastWrite == m_lastWrite && f.size() == m_size)
        return true;
    const QByteArray bytes = f.readAll();
    m_lastWrite = lastWrite;
    m_size = bytes.size();
    const SFileHeader header = readHeader(bytes);
    m_text = decodeTagsBytes(bytes, header);
    m_order = header.order;
    buildRows();
    m_held = true;
    return true;
}

void CTagsFileIndex::buildRows()
{
    m_rows.clear();
    const qsizetype n = m_text.size();
    const QChar *t = m_text.constData();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (t[i] == u'\r' || t[i] == u'\n'))
            ++i;
        if (i >= n)
            break;
        m_rows.push_back(i);
        while (i < n && t[i] != u'\r' && t[i] != u'\n')
            ++i;
    }
    m_firstTagRow = 0;
    while (m_firstTagRow < rowCount() && rowText(m_firstTagRow).startsWith(u'!'))
        ++m_firstTagRow;
    if (m_order == TagsUnsorted)
        return;
    // A file that claims an order it does not keep is searched linearly.
    const bool fold = m_order == TagsFoldCase;
    for (int r = m_firstTagRow + 1; r < rowCount(); ++r) {
        if (compareNames(nameOf(rowText(r - 1)), nameOf(rowText(r)), fold) > 0) {
            m_order = TagsUnsorted;
            return;
        }
    }
}

QStringView CTagsFileIndex::rowText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const qsizetype start = m_rows[size_t(row)];
    qsizetype end = row + 1 < rowCount() ? m_rows[size_t(row) + 1] : m_text.size();
    while (end > start && (m_text[end - 1] == u'\r' || m_text[end - 1] == u'\n'))
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

int CTagsFileIndex::findTag(QStringView name) const
{
    if (name.endsWith(u'*'))
        name.chop(1);
    if (m_order == TagsUnsorted)
        return -1;
    const bool fold = m_order == TagsFoldCase;
    int lo = m_firstTagRow, hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareNames(nameOf(rowText(mid)), name, fold) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < rowCount() ? lo : -1;
}

bool CTagsFileIndex::collectMatches(std::vector<STagMatch> &out, QStringView scope, QStringView name, bool classesOnly,
                                    QString *error) const
{
    const bool prefix = name.endsWith(u'*');
    if (prefix)
        name.chop(1);
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString scopeTail = QLatin1Char(':') + scope.toString();
    const bool sorted = m_order != TagsUnsorted;
    const bool fold = m_order == TagsFoldCase;
    int row = sorted ? findTag(name) : 0;
    if (row < 0)
        return true;
    for (; row < rowCount(); ++row) {
        const QStringView text = rowText(row);
        const QStringView rowName = nameOf(text);
        if (sorted) {
            const QStringView head = prefix ? rowName.left(name.size()) : rowName;
            if (compareNames(head, name, fold) != 0)
                break;
        }
        if (text.startsWith(u'!') || (prefix ? !rowName.startsWith(name) : rowName != name))
            continue;
        const qsizetype tab1 = text.indexOf(u'\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : text.indexOf(u'\t', tab1 + 1);
        if (tab2 < 0) {
            if (error)
                *error = QStringLiteral("'%1' の内容が不正です。").arg(m_path);
            return false;
        }
        QString address = text.sliced(tab2 + 1).toString();
        // A file-scope mark is no part of the address.
        bool scopeOk = scope.isEmpty();
        QStringView kind;
        const QStringView fields = extensionFields(address);
        qsizetype from = 0;
        qsizetype fileField = -1;
        while (from <= fields.size() && !fields.isEmpty()) {
            qsizetype to = fields.indexOf(u'\t', from);
            if (to < 0)
                to = fields.size();
            const QStringView f = fields.sliced(from, to - from);
            const qsizetype colon = f.indexOf(u':');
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
            continue;
        if (classesOnly && kind != u"c" && kind != u"s" && kind != u"class" && kind != u"struct")
            continue;
        if (fileField >= 0)
            address.remove(fileField - 1, 6);  // the TAB before it and "file:"
        if (!hasSearchableAddress(address))
            continue;
        const QString file = text.sliced(tab1 + 1, tab2 - tab1 - 1).toString();
        out.push_back({rowName.toString(), file.isEmpty() ? QString() : makeFullPath(file, folder), address});
    }
    return true;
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
    const bool sorted = m_order != TagsUnsorted;
    const bool fold = m_order == TagsFoldCase;
    int row = sorted ? findTag(name) : m_firstTagRow;
    if (row < 0)
        return out;
    for (; row < rowCount(); ++row) {
        const QStringView text = rowText(row);
        const QStringView rowName = nameOf(text);
        if (sorted && compareNames(rowName, name, fold) != 0)
            break;
        if (!text.startsWith(u'!') && rowName == name)
            out.append(text.toString());
    }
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
    std::vector<STagMatch> found;
    if (!index->collectMatches(found, scope, name, classesOnly, error))
        return false;
    QSet<QString> seen;
    auto key = [](const STagMatch &m) { return m.name + u'\t' + m.file + u'\t' + m.address; };
    for (const STagMatch &m : out)
        seen.insert(key(m));
    for (STagMatch &m : found) {
        const QString k = key(m);
        if (!seen.contains(k)) {
            seen.insert(k);
            out.push_back(std::move(m));
        }
    }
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
