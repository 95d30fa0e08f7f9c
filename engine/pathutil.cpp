#include "engine/pathutil.h"

#include "engine/asciichar.h"
#include "engine/fileops.h"
#include "engine/pathabbrev.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/strutil.h"
#include "engine/trash.h"
#include "engine/unitaccess.h"
#include "engine/widetextfile.h"
#include "engine/wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QChar kSep = QLatin1Char('/');

qsizetype lastSep(const QString &path)
{
    return path.lastIndexOf(kSep);
}

QString namePart(const QString &path)
{
    return path.mid(lastSep(path) + 1);
}

// Index of the extension's dot in the name part, -1 when there is none.
qsizetype extensionDot(const QString &path)
{
    const qsizetype nameStart = lastSep(path) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart ? dot : -1;
}

QByteArray enc(const QString &s)
{
    return QFile::encodeName(s);
}
QString dec(const QByteArray &b)
{
    return QFile::decodeName(b);
}

}  // namespace

// ---- Path parts ----

void getDirectoryPart(const QString &path, QString &out, bool keepTrailingSeparator)
{
    out.clear();
    if (path.isEmpty())
        return;
    if (isRootPath(path) || isDirectory(path)) {
        out = path;
        if (!out.endsWith(kSep))
            out += kSep;
    } else {
        out = path.left(lastSep(path) + 1);
    }
    if (!keepTrailingSeparator && out.size() > 1 && out.endsWith(kSep))
        out.chop(1);
}

bool getParentDir(const QString &path, QString &out)
{
    out.clear();
    if (path.isEmpty())
        return false;
    QString trimmed = path;
    if (trimmed.size() >= 2 && trimmed.endsWith(kSep))
        trimmed.chop(1);
    const QString parent = trimmed.left(lastSep(trimmed) + 1);
    if (parent == trimmed)
        return false;  // the root has no parent
    out = parent;
    return true;
}

void getExtension(const QString &path, QString &out)
{
    const qsizetype dot = extensionDot(path);
    out = dot < 0 ? QString() : path.mid(dot + 1);
}

void splitFileName(const QString &path, QString &base, QString &extension)
{
    const QString name = namePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        base = name;
        extension.clear();
    } else {
        base = name.left(dot);
        extension = name.mid(dot + 1);
    }
}

void getFileName(const QString &path, QString &out)
{
    const QString name = namePart(path);
    out = name.isEmpty() ? path : name;
}

char16_t getDriveLetter(const QString &)
{
    return 0;
}

void addDefaultExtension(QString &path, const QString &extension)
{
    if (extensionDot(path) >= 0 || extension.isEmpty())
        return;
    if (!extension.startsWith(QLatin1Char('.')))
        path += QLatin1Char('.');
    path += extension;
}

int copyFileNamePart(const QString &path, char16_t *buffer, int size)
{
    const QString name = namePart(path);
    const int needed = int(name.size()) + 1;
    if (!buffer)
        return needed;
    if (size <= 0)
        return 0;
    const int n = std::min(int(name.size()), size - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = name[i].unicode();
    buffer[n] = 0;
    return 0;
}

bool endsWithSeparator(const QString &s)
{
    return s.endsWith(kSep);
}

void getCurrentDir(QString &out)
{
    out = QDir::currentPath();
}

QString getCurrentDir()
{
    return QDir::currentPath();
}

// ---- Path forms and tests ----

void normalizePath(QString &path, bool trailingSlash)
{
    if (path.isEmpty())
        return;
    if (trailingSlash) {
        if (!path.endsWith(kSep))
            path += kSep;
    } else if (path.size() >= 2 && path.endsWith(kSep)) {
        path.chop(1);
    }
}

void makeFullPath(QString &out, const QString &pathIn, const QString &baseIn)
{
    QString base = baseIn.isEmpty() ? QDir::currentPath() : baseIn;
    if (pathIn == QLatin1String(".")) {
        out = base;
        return;
    }
    if (pathIn == QLatin1String("..")) {
        if (!getParentDir(base, out))
            out = base;
        return;
    }
    QString path = pathIn;
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    if (!isAbsolutePath(path)) {
        while (path.startsWith(QLatin1String("../")) || path == QLatin1String("..")) {
            path.remove(0, std::min<qsizetype>(3, path.size()));
            if (base.size() >= 2 && base.endsWith(kSep))
                base.chop(1);
            const qsizetype s = lastSep(base);
            if (s >= 0)
                base.truncate(s + 1);
        }
    }
    if (isAbsolutePath(path)) {
        out = path;
        return;
    }
    out = base;
    if (!out.endsWith(kSep))
        out += kSep;
    out += path;
}

QString makeFullPath(const QString &path, const QString &base)
{
    QString out;
    makeFullPath(out, path, base);
    return out;
}

bool isAbsolutePath(const QString &path)
{
    return path.startsWith(kSep);
}
bool isUncPath(const QString &)
{
    return false;
}
bool isUncServerRoot(const QString &)
{
    return false;
}
bool isRootPath(const QString &path)
{
    return path == QLatin1String("/");
}

int queryDirectory(const QString &path)
{
    if (path.isEmpty())
        return -1;
    if (isRootPath(path))
        return 1;
    QString p = path;
    normalizePath(p, false);
    struct stat st;
    if (::stat(enc(p).constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

bool isDirectory(const QString &path)
{
    return queryDirectory(path) == 1;
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && ::access(enc(path).constData(), F_OK) == 0;
}

namespace {
// Identity of a path: its canonical form when it exists (also after
// removing "." and ".." lexically), else the cleaned absolute path.
QString pathIdentity(const QString &p, bool &exists)
{
    QString c = QFileInfo(p).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(QDir::current().absoluteFilePath(p));
    if (c.isEmpty())
        c = QFileInfo(cleaned).canonicalFilePath();
    exists = !c.isEmpty();
    return exists ? c : cleaned;
}
}  // namespace

QString pathIdentityKey(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // An existing file and a path that names nothing are never the same.
    bool exists = false;
    const QString identity = pathIdentity(path, exists);
    return (exists ? u'=' : u'?') + identity;
}

bool isSamePath(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    return pathIdentityKey(a) == pathIdentityKey(b);
}

void CPathSet::insert(const QString &path)
{
    m_spellings.insert(path);
    if (m_keyed)
        m_keys.insert(pathIdentityKey(path));
}

bool CPathSet::contains(const QString &path) const
{
    if (m_spellings.contains(path))
        return true;
    if (path.isEmpty())
        return false;
    if (!m_keyed) {
        for (const QString &p : m_spellings)
            if (!p.isEmpty())
                m_keys.insert(pathIdentityKey(p));
        m_keyed = true;
    }
    return m_keys.contains(pathIdentityKey(path));
}

// Narrow forms.
bool isRootPath(const QByteArray &path)
{
    return isRootPath(dec(path));
}
void normalizePath(QByteArray &path, bool trailingSlash)
{
    QString p = dec(path);
    normalizePath(p, trailingSlash);
    path = enc(p);
}
void getExtension(const QByteArray &path, QByteArray &out)
{
    QString e;
    getExtension(dec(path), e);
    out = enc(e);
}
int queryDirectory(const QByteArray &path)
{
    return queryDirectory(dec(path));
}
bool isDirectory(const QByteArray &path)
{
    return isDirectory(dec(path));
}
void getDirectoryPart(const QByteArray &path, QByteArray &out, bool keepTrailingSeparator)
{
    QString d;
    getDirectoryPart(dec(path), d, keepTrailingSeparator);
    out = enc(d);
}

// ---- Wildcards ----

namespace {

// Greedy match with backtracking to the last "*": each "*" only ever
// resumes from one saved position, so the cost is bounded by the pattern
// length times the name length.
bool wildMatch(const char16_t *n, const char16_t *nEnd, const char16_t *p, const char16_t *pEnd, bool fold)
{
    const bool noDotQuirk = pEnd - p >= 2 && pEnd[-2] == u'*' && pEnd[-1] == u'.';
    auto same = [fold](char16_t a, char16_t b) { return fold ? foldAscii(a) == foldAscii(b) : a == b; };
    const char16_t *starP = nullptr;
    const char16_t *starN = nullptr;
    bool starSeen = false;
    while (n < nEnd) {
        if (p < pEnd && *p == u'*') {
            starSeen = true;
            while (p < pEnd && *p == u'*')
                ++p;
            if (p == pEnd)
                return true;
            starP = p;
            starN = n;
            continue;
        }
        if (p < pEnd && (*p == u'?' || same(*p, *n))) {
            ++p;
            ++n;
            continue;
        }
        if (starP) {
            p = starP;
            n = ++starN;
            continue;
        }
        return false;  // no "*" reached yet: the quirk cannot apply
    }
    while (p < pEnd && *p == u'*') {
        starSeen = true;
        ++p;
    }
    if (p == pEnd)
        return true;
    return noDotQuirk && starSeen;
}

const char16_t *patternEnd(const char16_t *first, const char16_t *last)
{
    const char16_t *nul = findChar(first, last, 0);
    return nul ? nul : last;
}

}  // namespace

bool wildcardMatchRange(const char16_t *name, const char16_t *patternFirst, const char16_t *patternLast)
{
    if (!name)
        return false;
    if (!patternFirst)
        return *name == 0;
    return wildMatch(name, name + wideLength(name), patternFirst, patternEnd(patternFirst, patternLast), true);
}

bool matchWildcard(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    const char16_t *pf = u16(pattern);
    const char16_t *nf = u16(name);
    return wildMatch(nf, nf + wideLength(nf), pf, patternEnd(pf, pf + pattern.size()), true);
}

bool matchWildcardExact(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    const char16_t *pf = u16(pattern);
    const char16_t *nf = u16(name);
    return wildMatch(nf, nf + wideLength(nf), pf, patternEnd(pf, pf + pattern.size()), false);
}

bool matchWildcardList(const QString &name, const QString &patternList)
{
    if (patternList.isEmpty())
        return true;
    const char16_t *p = u16(patternList);
    const char16_t *end = u16end(patternList);
    const char16_t *nf = u16(name);
    const char16_t *nEnd = nf + wideLength(nf);
    while (true) {
        const char16_t *itemEnd = p;
        while (itemEnd < end && *itemEnd != u',' && *itemEnd != u';')
            ++itemEnd;
        if (wildMatch(nf, nEnd, p, patternEnd(p, itemEnd), true))
            return true;
        if (itemEnd >= end)
            return false;
        p = itemEnd + 1;
    }
}

// ---- Display shortening ----

void abbreviateTitle(QString &title, int maximum, bool keepModifiedMark)
{
    bool hadMark = false;
    if (keepModifiedMark && title.size() >= 2 && title.endsWith(QLatin1String(" *"))) {
        title.chop(2);
        hadMark = true;
    }
    if (maximum >= 0 && title.size() > maximum) {
        title.truncate(maximum);
        title += QLatin1String("...");
    }
    if (hadMark)
        title += QLatin1String(" *");
}

namespace {

// Shared shortening: root is the kept head of the path (empty for the
// plain form, the first component for the buffer form).
bool shorten(QString &path, int maximum, bool keepName, bool useSlash, bool bufferForm)
{
    if (path.size() <= maximum)
        return true;
    const QString name = namePart(path);
    if (name.size() > maximum) {
        path = keepName ? name : QString();
        return true;
    }
    if (!isAbsolutePath(path))
        return !bufferForm;  // no root: left as it is
    qsizetype rootLen = 0;
    if (bufferForm) {
        const qsizetype next = path.indexOf(kSep, 1);
        rootLen = next < 0 ? path.size() : next;
    }
    if (rootLen + name.size() + 5 > maximum) {
        if (bufferForm)
            return false;
        path = name;
        return true;
    }
    QString rest = path.mid(rootLen);
    while (rootLen + 4 + rest.size() > maximum) {
        const qsizetype next = rest.indexOf(kSep, 1);
        if (next < 0)
            break;
        rest = rest.mid(next);
    }
    path = path.left(rootLen) + (useSlash ? QLatin1String("/...") : QLatin1String("\\...")) + rest;
    return true;
}

}  // namespace

void abbreviatePath(QString &path, int maximum, bool keepName, bool useSlash)
{
    shorten(path, maximum, keepName, useSlash, false);
}

bool abbreviatePathBuffer(QString &buffer, int maximum, bool keepName, bool useSlash)
{
    return shorten(buffer, maximum, keepName, useSlash, true);
}

// ---- Files and directories ----

bool getFileInfo(const QString &path, SFileInfo &info)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::stat(enc(path).constData(), &st) != 0)
        return false;
    const QFileInfo fi(path);
    info = SFileInfo();
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isReadOnly = !fi.isWritable();
    info.isHidden = fi.isHidden();
    info.isSymLink = fi.isSymLink();
    info.size = qint64(st.st_size);
    info.lastWriteTime = fi.lastModified();
    info.creationTime = fi.birthTime();
    info.lastAccessTime = fi.lastRead();
    info.permissions = quint32(fi.permissions());
    info.fileIndex = quint64(st.st_ino);
    info.volumeSerial = quint64(st.st_dev);
    info.linkCount = quint32(st.st_nlink);
    return true;
}

quint32 getFileSizeLow(const QString &path)
{
    SFileInfo info;
    return getFileInfo(path, info) ? quint32(quint64(info.size) & 0xFFFFFFFFu) : 0u;
}

bool createNewFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.close();
    return true;
}

bool makeDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (fileExists(path))
        return true;
    return QDir().mkpath(path);
}

void fixFileNameCase(QString &) {}

bool deleteToRecycleBin(const std::vector<QString> &paths, QString *error)
{
    QStringList failed;
    for (const QString &p : paths) {
        if (p.isEmpty())
            continue;
        QString reason;
        if (!moveToTrash(p, &reason))
            failed << reason;
    }
    if (error) {
        error->clear();
        if (!failed.isEmpty())
            *error = QStringLiteral("ごみ箱に移せませんでした（削除していません）:\n") + failed.join(QLatin1Char('\n'));
    }
    return failed.isEmpty();
}

namespace {

void splitPattern(const QString &pattern, QString &dir, QString &namePattern)
{
    const qsizetype s = lastSep(pattern);
    if (s < 0) {
        dir = QDir::currentPath();
        namePattern = pattern;
    } else {
        dir = s == 0 ? QStringLiteral("/") : pattern.left(s);
        namePattern = pattern.mid(s + 1);
    }
}

QStringList matchingNames(const QString &dir, const QString &namePattern)
{
    QStringList result;
    if (namePattern.isEmpty())
        return result;
    const QDir d(dir);
    const QStringList all =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &n : all)
        if (matchWildcardExact(n, namePattern))
            result << n;
    return result;
}

}  // namespace

void expandWildcard(std::vector<QString> &out, const QString &pattern)
{
    QString dir, namePattern;
    splitPattern(pattern, dir, namePattern);
    const QString fullDir = makeFullPath(dir);
    for (const QString &n : matchingNames(fullDir, namePattern)) {
        QString base = fullDir;
        if (!base.endsWith(kSep))
            base += kSep;
        out.push_back(base + n);
    }
}

find_file_iterator::find_file_iterator(const QString &pattern)
{
    QString namePattern;
    splitPattern(pattern, m_directory, namePattern);
    m_names = matchingNames(m_directory, namePattern);
    fetch();
}

void find_file_iterator::fetch()
{
    if (m_next >= m_names.size()) {
        close();
        return;
    }
    const QString name = m_names[m_next++];
    const QFileInfo fi(QDir(m_directory).filePath(name));
    m_current = SFindData();
    m_current.name = name;
    m_current.isDirectory = fi.isDir();
    m_current.isReadOnly = !fi.isWritable();
    m_current.isHidden = fi.isHidden();
    m_current.size = fi.isDir() ? 0 : fi.size();
    m_current.lastWriteTime = fi.lastModified();
    m_state = 0;
}

find_file_iterator &find_file_iterator::operator++()
{
    if (m_state == 0)
        fetch();
    return *this;
}

void find_file_iterator::close()
{
    m_state = -1;
    m_names.clear();
    m_next = 0;
}

// ---- CStdioFileEx ----

CStdioFileEx::CStdioFileEx(QIODevice *device) : m_device(device) {}

CStdioFileEx::~CStdioFileEx()
{
    close();
}

bool CStdioFileEx::open(const QString &path)
{
    close();
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly))
        return false;
    m_owned = std::move(f);
    m_device = m_owned.get();
    return true;
}

void CStdioFileEx::close()
{
    if (m_owned)
        m_owned->close();
    m_owned.reset();
    m_device = nullptr;
    m_hasPushback = false;
}

bool CStdioFileEx::isOpen() const
{
    return m_device && m_device->isOpen();
}

bool CStdioFileEx::readUnit(char16_t &unit)
{
    if (m_hasPushback) {
        m_hasPushback = false;
        unit = m_pushback;
        return true;
    }
    if (!m_device)
        return false;
    char b[2];
    if (m_device->read(b, 2) != 2)
        return false;
    unit = char16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8));
    return true;
}

bool CStdioFileEx::readLine(QString &out)
{
    out.clear();
    out.reserve(512);
    char16_t c;
    bool any = false;
    while (readUnit(c)) {
        any = true;
        out += QChar(c);
        if (c == u'\n')
            break;
        if (c == u'\r') {
            char16_t next;
            if (readUnit(next)) {
                if (next == u'\n') {
                    out += QChar(next);
                } else {
                    m_pushback = next;
                    m_hasPushback = true;
                }
            }
            break;
        }
    }
    return any;
}
