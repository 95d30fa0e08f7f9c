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
// (CP932 files are still read). Lookups search in the order that the
// !_TAG_FILE_SORTED line gives (1 byte order, 2 ASCII case folded); a file
// unsorted by that line, or whose names turn out not to be in that order
// while it is indexed, is scanned from the first row to the last.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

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
    // Reads the file unless the text is held and the file's last-write time
    // and size are unchanged. False when the file cannot be opened or is
    // empty (the index then has no rows).
    bool load();

    int rowCount() const { return int(m_rows.size()); }
    // The row's text without its line end.
    QStringView rowText(int row) const;
    // The order lookups rely on: the file's declared order, or TagsUnsorted
    // when the rows failed the check while indexing.
    ETagsSortOrder sortOrder() const { return m_order; }
    int firstTagRow() const { return m_firstTagRow; }

    // The first row, from firstTagRow(), whose name is not less than name in
    // the index's order (a trailing '*' is dropped); -1 when every row is
    // less or the file is unsorted.
    int findTag(QStringView name) const;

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
    void buildRows();

    QString m_path;
    QDateTime m_lastWrite;
    qint64 m_size = -1;
    QString m_text;
    std::vector<qsizetype> m_rows;  // start of each non-empty line
    int m_firstTagRow = 0;          // first row after the leading pseudo-tags
    ETagsSortOrder m_order = TagsSorted;
    bool m_held = false;
};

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
