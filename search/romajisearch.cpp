#include "search/romajisearch.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/strie.h"
#include "search/romaji.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace {

using Decoder = void (*)(const char *, const char *, QString &, qsizetype *);

struct SRomajiEntry {
    QString reading;
    qint64 offset = 0;  // byte offset of the first character after the reading's space
};

struct SRomajiIndex {
    QString path;
    QDateTime modified;
    Decoder decode = nullptr;
    std::vector<SRomajiEntry> entries;
};

QMutex g_indexMutex;
SRomajiIndex g_index;

// The code with the fewest undecodable bytes in the first part of the file;
// ties go to UTF-8, then EUC-JP, then CP932.
Decoder detectDecoder(const QByteArray &bytes)
{
    qsizetype n = std::min<qsizetype>(bytes.size(), 1 << 20);
    if (n < bytes.size()) {
        const qsizetype lf = bytes.lastIndexOf('\n', n - 1);
        if (lf > 0)
            n = lf + 1;
    }
    const Decoder decoders[] = {utf8BytesToWide, eucJpBytesToWide, ansiBytesToWide};
    Decoder best = decoders[0];
    qsizetype bestInvalid = -1;
    QString scratch;
    for (Decoder d : decoders) {
        qsizetype invalid = 0;
        d(bytes.constData(), bytes.constData() + n, scratch, &invalid);
        if (bestInvalid < 0 || invalid < bestInvalid) {
            best = d;
            bestInvalid = invalid;
        }
    }
    return best;
}

void buildIndex(const QByteArray &bytes, Decoder decode, std::vector<SRomajiEntry> &entries)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    if (decode == utf8BytesToWide && bytes.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    QString reading;
    while (pos < size) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = size;
        if (end > pos && data[pos] != ';') {
            // A space byte never occurs inside a character of these codes.
            const char *space = static_cast<const char *>(memchr(data + pos, ' ', size_t(end - pos)));
            if (space) {
                decode(data + pos, space, reading, nullptr);
                entries.push_back({reading, qint64(space - data) + 1});
            }
        }
        pos = end + 1;
    }
}

// The words of the candidate part of a line: each text between two slashes,
// cut before ";"; empty words and the text after the last slash give nothing.
void addWords(const QString &part, QStringList &out)
{
    if (!part.startsWith(QLatin1Char('/')))
        return;
    qsizetype start = 1;
    for (;;) {
        const qsizetype slash = part.indexOf(QLatin1Char('/'), start);
        if (slash < 0)
            break;
        QString word = part.mid(start, slash - start);
        const qsizetype semi = word.indexOf(QLatin1Char(';'));
        if (semi >= 0)
            word.truncate(semi);
        if (!word.isEmpty())
            out << word;
        start = slash + 1;
    }
}

// Adds the words of every entry whose reading starts with key (none without
// a file). Called with the index locked.
void lookupRomajiDictionary(QFile *file, const QString &key, QStringList &out)
{
    if (!file || key.isEmpty() || !g_index.decode)
        return;
    const auto &entries = g_index.entries;
    auto it = std::lower_bound(
        entries.begin(), entries.end(), key, [](const SRomajiEntry &e, const QString &k) { return e.reading < k; });
    QString part;
    for (; it != entries.end() && it->reading.startsWith(key); ++it) {
        if (!file->seek(it->offset))
            continue;
        QByteArray line = file->readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        g_index.decode(line.constData(), line.constData() + line.size(), part, nullptr);
        addWords(part, out);
    }
}

bool isVowel(QChar c)
{
    return QStringView(u"aiueo").contains(c);
}

void addVowelCandidates(QFile *file, const QString &segment, QChar vowel, QStringList &out)
{
    const QString k = romajiToKatakana(segment + vowel);
    const QString h = romajiToHiragana(segment + vowel);
    out << k << h;
    if (h.size() > 2)
        lookupRomajiDictionary(file, h, out);
}

// After the segment itself: its kana and, from the dictionary file (none:
// no words), the words of its readings; a segment ending in a consonant
// also gives the kana of it with each vowel added.
void addKanaCandidates(QFile *file, const QString &segment, QStringList &out)
{
    lookupRomajiDictionary(file, segment, out);
    const QString k = romajiToKatakana(segment);
    if (!k.isEmpty() && k != segment)
        out << k;
    const QString h = romajiToHiragana(segment);
    if (!h.isEmpty() && h != segment) {
        out << h;
        lookupRomajiDictionary(file, h, out);
    }
    if (!segment.isEmpty() && !isVowel(segment.back()) && romajiToKatakana(segment + u'a') != segment + u'a')
        for (QChar v : QStringView(u"aiueo"))
            addVowelCandidates(file, segment, v, out);
}

void romajiSegmentRegex(const QString &segment, QString &out, bool viParen, bool dictionary)
{
    QStringList candidates;
    if (dictionary) {
        romajiCandidates(segment, candidates);
    } else {
        candidates << segment;
        addKanaCandidates(nullptr, segment, candidates);
    }
    if (candidates.isEmpty())
        return;
    STrie root;
    for (const QString &c : candidates)
        root.insert(c);
    out += root.nodeRegexText(
        [viParen](const QString &fragment, bool inClass) { return escapeRomajiFragment(fragment, inClass, viParen); },
        viParen);
}

}  // namespace

bool loadRomajiDictionary(const QString &path)
{
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&g_indexMutex);
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (path == g_index.path && g_index.decode && modified == g_index.modified)
        return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    g_index.path = path;
    g_index.decode = detectDecoder(bytes);
    g_index.entries.clear();
    buildIndex(bytes, g_index.decode, g_index.entries);
    g_index.modified = modified;
    // A ";;##sorted" file in order is not sorted again; one that only claims
    // to be sorted would break the binary search, so the order is checked.
    auto less = [](const SRomajiEntry &a, const SRomajiEntry &b) { return a.reading < b.reading; };
    if (!std::is_sorted(g_index.entries.begin(), g_index.entries.end(), less))
        std::stable_sort(g_index.entries.begin(), g_index.entries.end(), less);
    return true;
}

void romajiCandidates(const QString &segment, QStringList &out)
{
    out << segment;
    QMutexLocker lock(&g_indexMutex);
    if (g_index.path.isEmpty())
        return;
    QFile file(g_index.path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    addKanaCandidates(&file, segment, out);
}

namespace {

// The segments of a query (split before each capital) one after another.
bool queryRegex(const QString &query, QString &out, bool viParen, bool dictionary)
{
    out.clear();
    QString segment;
    for (QChar c : query) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') {
            if (!segment.isEmpty())
                romajiSegmentRegex(segment, out, viParen, dictionary);
            segment = QChar(c.unicode() + 0x20);
        } else {
            segment += c;
        }
    }
    if (!segment.isEmpty())
        romajiSegmentRegex(segment, out, viParen, dictionary);
    return !out.isEmpty();
}

}  // namespace

bool romajiSearchRegex(const QString &query, QString &out, bool viParen)
{
    return queryRegex(query, out, viParen, true);
}

bool romajiKanaRegex(const QString &query, QString &out, bool viParen)
{
    return queryRegex(query, out, viParen, false);
}

QString escapeRomajiFragment(const QString &fragment, bool inClass, bool viParen)
{
    const QStringView special = inClass ? QStringView(u"[]\\^-") : QStringView(u".[]*+?{}|/\\");
    QString out;
    out.reserve(fragment.size() * 2);
    for (QChar c : fragment) {
        if (c.unicode() == 0) {
            out += QStringLiteral("\\0");
            continue;
        }
        // The engine reads a "$" or "^" at the edge of a group as a line end
        // or start even when escaped; a class holds them as plain characters.
        if (!inClass && c == u'$') {
            out += QStringLiteral("[$]");
            continue;
        }
        if (!inClass && c == u'^') {
            out += QStringLiteral("[\\^]");
            continue;
        }
        if (special.contains(c) || (!inClass && !viParen && (c == u'(' || c == u')')))
            out += u'\\';
        out += c;
    }
    return out;
}
