#pragma once
// CDirDoc: the model of a directory view: for each of its two panes the
// directory shown and the entries read from it. A pane directory beginning
// with "*" is the list of mounted volumes ("*My Computer"). The document
// saves nothing and is never modified.
//
// Entry order (sortPane and the pane comparison): directories (names ending
// in "/") before files, then names ignoring case; names equal but for case
// are ordered by their code units so that the order is total (Linux names
// differ by case).

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

struct SDirEntry {
    // A directory's name ends with "/"; in the drive list "name (mount path)".
    QString name;
    // Bytes; in the drive list the volume type (2 removable, 3 fixed,
    // 4 network, 5 CD-ROM, 6 RAM disk).
    quint64 size = 0;
    // Last write, milliseconds since 1970 UTC; 0 in the drive list.
    qint64 lastWrite = 0;

    bool isDirectory() const { return name.endsWith(u'/'); }
};

// The name of the drive list.
inline constexpr char16_t kDriveListPath[] = u"*My Computer";

// Negative, 0 or positive as a comes before, equals or comes after b in the
// entry order.
int compareDirEntries(const SDirEntry &a, const SDirEntry &b);
// The text inside the last pair of parentheses of a drive entry's name (its
// mount path); empty when there is none.
QString driveRootOf(const QString &driveName);
// The volume type code of a mount (filesystem type, device).
int volumeTypeOf(const QByteArray &fsType, const QByteArray &device);
// dir and name with one "/" between.
QString joinDirPath(const QString &dir, const QString &name);
// The last component of a path (trailing "/" ignored; "/" for the root).
QString lastPathComponent(const QString &path);
// The mounted volumes, as drive-list entries, in the system's order.
std::vector<SDirEntry> listVolumes();

class CDirDoc : public QObject {
    Q_OBJECT
public:
    explicit CDirDoc(QObject *parent = nullptr);
    ~CDirDoc() override;

    // Pane 0 also makes the path the document's path name (and recent-list
    // entry); pane 1 only stores it; other pane numbers do nothing.
    void setPaneDir(int pane, const QString &path);
    QString getPaneDir(int pane) const;
    bool isDriveList(int pane) const;
    // The pane's entries become the current contents of its directory.
    void readPane(int pane);
    // Appends the entry of one existing file of the pane's directory.
    bool addFileEntry(const QString &path, int pane);
    void sortPane(int pane);

    // A path beginning with "*" is the title unchanged; otherwise the title
    // is the last component. addToRecent runs recentHook with the path.
    void setPathName(const QString &path, bool addToRecent);
    QString pathName() const { return m_pathName; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    std::vector<SDirEntry> entries[2];
    QString compareRoot[2];
    // Which document pane the left view shows.
    int leftPane = 0;

    // Called with a path that joins the recent list.
    std::function<void(const QString &path)> recentHook;
    // Called after the destructor's work (the application forgets the
    // document).
    std::function<void(CDirDoc *)> destroyedHook;

Q_SIGNALS:
    void titleChanged();

private:
    QString m_paneDir[2];
    QString m_pathName, m_title;
};

// Reads the entries of one directory ("." and ".." left out; directories
// with "/" appended); empty when it cannot be read. Symbolic links show
// their target's kind, size and time; a dangling link shows the link.
std::vector<SDirEntry> readDirectoryEntries(const QString &dir);
