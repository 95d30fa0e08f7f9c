#pragma once
// CFileOperation: copying and moving files and folders into a folder, and
// deleting them for good, as a file manager does, without the system shell.
//
// - Symbolic links are copied, moved and deleted as links, never their
//   targets; a recursive copy keeps links as links (as "cp -a" does), with
//   mode, times and (where allowed) owner of every entry.
// - A folder copied or moved into itself or below it is refused.
// - An existing name asks the user (overwrite, skip, cancel); two folders of
//   the same name are merged, asking for each name inside. A replaced entry
//   is written under a temporary name first and takes the name last, so a
//   failure never costs the old one.
// - A move renames within a filesystem; across filesystems everything is
//   copied first, the sizes are checked, and only then are the sources
//   removed. On any failure (or Cancel) the copies made so far are removed
//   and every source stays where it was.
// - Errors name the file and the system's reason.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

enum class EConflictAnswer { Overwrite, Skip, Cancel };

class IFileOperationUi {
public:
    virtual ~IFileOperationUi() = default;
    // bytes of total done, while the named file is copied; false cancels.
    virtual bool progress(qint64 /*done*/, qint64 /*total*/, const QString & /*current*/) { return true; }
    // The target exists; what to do.
    virtual EConflictAnswer conflict(const QString & /*target*/) { return EConflictAnswer::Cancel; }
};

class CFileOperation {
public:
    explicit CFileOperation(IFileOperationUi *ui = nullptr);

    // Copies (moves) each source into destDir under its own name; true when
    // every source was done or skipped.
    bool copy(const QStringList &sources, const QString &destDir);
    bool move(const QStringList &sources, const QString &destDir);
    // Deletes one path for good: a file or link is unlinked, a folder only
    // removed when empty. False with errorString() set.
    bool removeForGood(const QString &path);

    // What failed, naming the file and the system's reason.
    QString errorString() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    // Top-level sources done (not skipped).
    int doneCount() const { return m_done; }

    // For tests: asked before each regular file is written; an answer of
    // false fails that file as an input/output error.
    std::function<bool(const QString &target)> beforeFileWrite;

private:
    struct SPending {
        QString source, temp, target;
        bool replace = false;
    };
    bool run(const QStringList &sources, const QString &destDir, bool move);
    bool commit(const SPending &p);
    bool transfer(const QString &source, const QString &target, bool move, std::vector<SPending> &pending);
    bool copyTree(const QString &source, const QString &target);
    bool copyFile(const QString &source, const QString &target, const struct stat &st);
    bool fail(const QString &path, int error);
    bool fail(const QString &text);

    IFileOperationUi *m_ui;
    QString m_error;
    bool m_cancelled = false;
    int m_done = 0;
    qint64 m_total = 0, m_copied = 0;
};

// Removes a tree (links as links); false when something stayed.
bool removeTree(const QString &path);
// Bytes of the regular files in a tree (links not followed) and the number
// of its entries.
void treeSize(const QString &path, qint64 &bytes, qint64 &entries);
// True when child is parent or lies below it (canonical paths).
bool isSameOrBelow(const QString &child, const QString &parent);
