#pragma once
// Path and file helpers.
//
// Path policy (Linux): "/" is the only separator; "\" is an ordinary name
// character. Names are case-sensitive and there are no drive letters or UNC
// server roots: getDriveLetter is always 0 and isUncPath always false. Two
// paths name the same file when their canonical paths are equal
// (isSamePath); for paths that do not exist yet the cleaned absolute paths
// are compared. "/" is the one root. Wildcard patterns are text and fold
// ASCII case, as file-type masks expect; listing files on disk
// (expandWildcard, find_file_iterator) matches names case-sensitively.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QIODevice;

// ---- Path parts ----

// The directory of a path: the path itself (with "/" appended) when it is
// the root or an existing directory, else the part up to its last "/";
// unless keepTrailingSeparator one final "/" is removed (the root "/" stays).
void getDirectoryPart(const QString &path, QString &out, bool keepTrailingSeparator);
// The parent directory with its trailing "/" ("/a/b" and "/a/b/" give
// "/a/"); false with out empty for the root; a bare name gives true with an
// empty out.
bool getParentDir(const QString &path, QString &out);
// Extension of the file name without its dot; empty when there is none.
void getExtension(const QString &path, QString &out);
void splitFileName(const QString &path, QString &base, QString &extension);
// File name with extension; the whole path when it has no "/".
void getFileName(const QString &path, QString &out);
// Always 0: there are no drives.
char16_t getDriveLetter(const QString &path);
// Adds "." and the extension when the path has none.
void addDefaultExtension(QString &path, const QString &extension);
// Copies the part after the last "/" into buffer (at most size units with
// the NUL). With no buffer returns the size needed including the NUL, else 0.
int copyFileNamePart(const QString &path, char16_t *buffer, int size);
// Last unit is "/".
bool endsWithSeparator(const QString &s);
void getCurrentDir(QString &out);
QString getCurrentDir();

// ---- Path forms and tests ----

// Adds or removes a final "/" (the root "/" keeps it); empty stays empty.
void normalizePath(QString &path, bool trailingSlash);
// The path made absolute against base (the current directory when base is
// empty): "." gives base, ".." its parent, a leading "./" is dropped and each
// leading "../" moves the base up one level; an absolute path is kept.
void makeFullPath(QString &out, const QString &path, const QString &base = QString());
QString makeFullPath(const QString &path, const QString &base = QString());
bool isAbsolutePath(const QString &path);
bool isUncPath(const QString &path);
bool isUncServerRoot(const QString &path);
bool isRootPath(const QString &path);
// -1 for an empty path or one that cannot be read, 1 for the root or a
// directory, 0 for anything else.
int queryDirectory(const QString &path);
bool isDirectory(const QString &path);
bool fileExists(const QString &path);
bool isSamePath(const QString &a, const QString &b);

// Narrow forms for the updater: paths in the file-system encoding.
bool isRootPath(const QByteArray &path);
void normalizePath(QByteArray &path, bool trailingSlash);
void getExtension(const QByteArray &path, QByteArray &out);
int queryDirectory(const QByteArray &path);
bool isDirectory(const QByteArray &path);
void getDirectoryPart(const QByteArray &path, QByteArray &out, bool keepTrailingSeparator);

// ---- Wildcards ----

// "*" any run, "?" one unit, other units equal after ASCII folding. A NUL in
// the pattern ends it. A pattern ending in "*." also accepts a remaining
// name once its "*" is reached. name is NUL-terminated. Linear in the
// pattern length times the name length, whatever the number of "*".
bool wildcardMatchRange(const char16_t *name, const char16_t *patternFirst, const char16_t *patternLast);
// An empty pattern matches every name.
bool matchWildcard(const QString &name, const QString &pattern);
// Patterns separated by "," or ";"; an empty list matches every name.
bool matchWildcardList(const QString &name, const QString &patternList);
// Case-sensitive form used when listing files.
bool matchWildcardExact(const QString &name, const QString &pattern);

// ---- Display shortening ----

void abbreviateTitle(QString &title, int maximum, bool keepModifiedMark);
// Keeps the root and the last components with "/..." (useSlash) or "\..."
// between them; only the name when even that does not fit (or empty unless
// keepName when the name alone is too long).
void abbreviatePath(QString &path, int maximum, bool keepName, bool useSlash);
// The form with a flag that is not used (as some callers pass it).
inline void abbreviatePath(QString &path, int maximum, bool keepName, bool /*unused*/, bool useSlash)
{
    abbreviatePath(path, maximum, keepName, useSlash);
}
// In-place form: the root keeps its first component ("/home"); when root,
// marker and name do not fit, the text is left unchanged (result false).
bool abbreviatePathBuffer(QString &buffer, int maximum, bool keepName, bool useSlash);

// ---- Files and directories ----

struct SFileInfo {
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
    bool isSymLink = false;
    qint64 size = 0;
    QDateTime lastWriteTime;
    QDateTime creationTime;
    QDateTime lastAccessTime;
    quint32 permissions = 0;   // QFileDevice::Permissions bits
    quint64 fileIndex = 0;     // inode
    quint64 volumeSerial = 0;  // device
    quint32 linkCount = 0;
};
// False when the file cannot be found.
bool getFileInfo(const QString &path, SFileInfo &info);
quint32 getFileSizeLow(const QString &path);
// False when the path already exists; otherwise creates an empty file.
bool createNewFile(const QString &path);
// True when the directory exists afterwards; false for an empty path.
bool makeDirectories(const QString &path);
// Names are case-sensitive here, so the stored name is the name asked for:
// the path stays unchanged.
void fixFileNameCase(QString &path);
// Moves each path to the freedesktop trash. Nothing is ever deleted for
// good: a path that cannot be moved to the trash stays where it is, the
// result is false and error (when given) names the paths that failed.
bool deleteToRecycleBin(const std::vector<QString> &paths, QString *error = nullptr);
// Appends the full path of every entry the pattern ("dir/pat" or "pat")
// matches, directories included, "." and ".." excluded.
void expandWildcard(std::vector<QString> &out, const QString &pattern);

// One result of a directory search.
struct SFindData {
    QString name;
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
    qint64 size = 0;
    QDateTime lastWriteTime;
};

// Forward iterator over the entries of a directory that match a wildcard
// pattern ("dir/pat"; a pattern without wildcards names one entry). State 0
// while a result is current, -1 at the end; a default iterator is the end.
class find_file_iterator {
public:
    find_file_iterator() = default;
    explicit find_file_iterator(const QString &pattern);

    find_file_iterator &operator++();
    const SFindData &operator*() const { return m_current; }
    const SFindData *operator->() const { return &m_current; }
    bool operator==(const find_file_iterator &o) const { return m_state == o.m_state; }
    bool operator!=(const find_file_iterator &o) const { return m_state != o.m_state; }
    int state() const { return m_state; }
    void close();

private:
    void fetch();
    int m_state = -1;
    QString m_directory;
    QStringList m_names;
    qsizetype m_next = 0;
    SFindData m_current;
};

// Text file of UTF-16LE units with a line reader.
class CStdioFileEx {
public:
    CStdioFileEx() = default;
    // Reads from a device the caller keeps open (not owned).
    explicit CStdioFileEx(QIODevice *device);
    ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx &) = delete;
    CStdioFileEx &operator=(const CStdioFileEx &) = delete;

    // Opens a file for reading; false when it cannot be opened.
    bool open(const QString &path);
    void close();
    bool isOpen() const;

    // The next line with its line end (LF, CR or CR LF); false at the end
    // of the file when nothing was read.
    bool readLine(QString &out);

private:
    bool readUnit(char16_t &unit);
    QIODevice *m_device = nullptr;
    std::unique_ptr<QIODevice> m_owned;
    bool m_hasPushback = false;
    char16_t m_pushback = 0;
};
