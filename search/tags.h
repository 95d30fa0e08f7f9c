#pragma once

// Tags files: the in-memory index of one ctags-format file, the database of
// every index read so far, name lookups and the merge of one source file's
// freshly generated tags into an existing tags file.
//
// A tags line is "name TAB file TAB address": the address runs to the end of
// the line and holds an ex search pattern or a line number, optionally
// followed by ;" and TAB-separated extension fields. Extension fields are
// read by key: a field without ':' (or "kind:") is the kind, "class:",
// "struct:" and "namespace:" name the scope, "file:" marks a file-scope tag.
// Lines starting with '!' are pseudo-tags: never matched, kept by merges.
//
// The file is decoded by its !_TAG_FILE_ENCODING line, else by detection
// over its first 64 KB (CP932 files are still read). A file whose
// !_TAG_FILE_SORTED line says 1 (byte order) or 2 (ASCII case folded) is
// searched by bisection over the file, a few small reads per lookup, never
// held whole. Any other file (no such line, or 0) is read once into a small
// index, name hash and row offset per row, and its rows are read back by
// offset. Scans of every row stream the file in blocks.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

struct STagMatch {
    QString name;
    QString file;  // absolute; empty when the tags line named none
    QString address;
    bool operator==(const STagMatch &o) const = default;
};

enum ETagsSortOrder { TagsUnsorted = 0, TagsSorted = 1, TagsFoldCase = 2 };

class CTagsFileIndex {
public:
    explicit CTagsFileIndex(const QString &path);

    const QString &path() const { return m_path; }
    // Reads the pseudo-tags (and, for an unsorted file, indexes the rows)
    // unless that was done and the file's last-write time and size are
    // unchanged. False when the file cannot be opened or is empty.
    bool load();

    // The order lookups rely on: the file's declared order.
    ETagsSortOrder sortOrder() const { return m_order; }

    // Every tag row (pseudo-tags not), without its line end, in the file's
    // order; stops when visit returns false. False when the file cannot be
    // read.
    bool forEachRow(const std::function<bool(QStringView)> &visit) const;

    // Appends the matches of name (a trailing '*' makes it a prefix). With a
    // scope, only rows whose class, struct or namespace field ends with ':'
    // and the scope; with classesOnly, only rows of kind c or s (class,
    // struct). False with *error set on a row without a second TAB.
    bool collectMatches(std::vector<STagMatch> &out, QStringView scope, QStringView name, bool classesOnly,
                        QString *error) const;

    // The rows whose name is exactly name (pseudo-tags never), in the file's
    // order.
    QStringList rowsOfName(QStringView name) const;

private:
    // Visits the rows (their bytes, without the line end) whose name starts
    // with name (prefix) or equals it, in the file's order, until visit
    // returns false; a sorted file may give more (rows equal under folding).
    // Before them, expect (if any) is told how many rows at most will be
    // visited where an unsorted file's index tells it; a sorted file's rows
    // are visited in the one read of them, untold.
    void forEachCandidate(QStringView name, bool prefix, const std::function<bool(QByteArrayView)> &visit,
                          const std::function<void(qsizetype)> &expect = {}) const;
    bool indexRows();

    QString m_path;
    QDateTime m_lastWrite;
    qint64 m_size = -1;
    int m_code = 0;          // the text code the file is read in
    qint64 m_dataStart = 0;  // the first byte after the BOM and the leading pseudo-tags
    ETagsSortOrder m_order = TagsUnsorted;
    // An unsorted file's rows: the name's hash in the top 24 bits, the row's
    // offset in the low 40, sorted.
    std::shared_ptr<const std::vector<quint64>> m_hashed;
    bool m_held = false;
};

// The bytes read from tags files by this process so far (every read counts).
qint64 tagsFileBytesRead();
// The reads of tags files made by this process so far.
qint64 tagsFileReads();

class CTagsDatabase {
public:
    static CTagsDatabase &instance();

    // The index of the file (made absolute), refreshed; a new one is created
    // and appended for a file not seen before. Null when an existing index
    // fails to refresh.
    CTagsFileIndex *findOrLoad(const QString &path);
    void clear();

    // Replaces the lines of sourceFile in tagsFile by the lines of
    // newTagsFile (the generator's output for that one file), keeping the
    // file's order, its pseudo-tags and the bytes of every kept line. The
    // result is written beside the tags file under a unique name and renamed
    // over it. False with *error set, the tags file untouched, on failure.
    bool updateFileTags(const QString &tagsFile, const QString &newTagsFile, const QString &sourceFile, QString *error);

private:
    std::vector<std::unique_ptr<CTagsFileIndex>> m_indexes;
};

// The lines of a tags file (read through the database, so it is held and
// refreshed like every other) whose name is exactly name; none when the file
// does not exist or cannot be read.
QStringList tagsRowsOfName(const QString &tagsFile, QStringView name);

// A name a lookup accepts: starting with an ASCII letter, '_', '~' or a
// character outside ASCII, or "*" with a scope.
bool isValidTagName(QStringView name, QStringView scope);

// The matches of one tags file (relative file fields made absolute against
// its folder). False with *error on a malformed or unreadable file.
bool loadTagMatches(std::vector<STagMatch> &out, QStringView scope, QStringView name, const QString &tagsFile,
                    bool classesOnly, QString *error);
// Validates the name and loads the matches of every listed file that exists
// and can be read (relative entries against the current directory). True
// when at least one file was read; equal matches are kept once.
bool findTagInTagsList(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                       const QStringList &tagsFiles, bool classesOnly);
// The same over a ","-separated list (entries trimmed).
bool findTagInTagsFiles(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                        const QString &tagsFiles, bool classesOnly);
// Sorts by file name without regard to case, keeping the order of equal ones.
void sortTagMatchesByFile(std::vector<STagMatch> &matches);
// The matches a jump by name offers: the lookup over the listed files, again
// without the scope when the scope gives none, sorted by file name. False
// with error set when the lookup fails or finds nothing.
bool collectTagJumpMatches(std::vector<STagMatch> &out, QString &error, QStringView scope, QStringView name,
                           const QStringList &tagsFiles, bool classesOnly);
// "tag: name TAB file TAB address" and a line end per match.
QString formatTagMatchLine(const STagMatch &m);
