#pragma once
// A list of recent or favourite paths kept in a profile section: a fixed
// number of slots, the newest first, read and written whole ("dir1" is the
// newest entry of "MRUDirectory"). Adding a path that is already there moves
// it to the head; a full list drops its last entry.

#include <QString>
#include <QStringList>

#include <vector>

class CZRecentFileList {
public:
    // entryFormat holds %1 for the entry number from 1 ("dir%1").
    CZRecentFileList(const QString &section, const QString &entryFormat, int size);

    QString section() const { return m_section; }
    int size() const { return m_size; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QStringList &entries() const { return m_entries; }
    // Entry n from 0 (empty beyond the end).
    QString getAt(int n) const { return n >= 0 && n < m_entries.size() ? m_entries[n] : QString(); }

    // The path made absolute becomes the head.
    void add(const QString &path);
    void remove(int n);
    // Entry n goes to the head.
    void moveToHead(int n);
    void clear() { m_entries.clear(); }
    // Fewer slots drop the entries beyond them.
    void resize(int size);

    // Entry n of a folder list as its commands take it: empty for no entry
    // and for one that is no longer a folder (removed; stored with the next
    // write); a favourite moves to the head and the list is written.
    QString useFolderEntry(int n, bool favourite);

    // Reads the slots (empty values are skipped); the writer removes the
    // whole section and writes the present entries from 1, so the list
    // always reads back compacted.
    void readList();
    void writeList() const;

    // The text an entry shows in a menu: the file name alone when the
    // entry's folder is currentFolder (empty: never), else the path
    // shortened to abbrevLength characters (0 or less: the whole path).
    static QString menuDisplayName(const QString &entry, const QString &currentFolder, int abbrevLength);

    // The items of a menu range that begins at firstId: "&1 name" … "&9",
    // "&0", then "&A" … "&Z", then "&[" for every further entry, the "&" of
    // the names doubled; ids count up from firstId over the non-empty
    // entries. firstNumber shifts the digits.
    struct SMenuItem {
        int id = 0;
        QString text;
    };
    std::vector<SMenuItem> UpdateMenu(int firstId, const QString &currentFolder, int abbrevLength,
                                      int firstNumber = 0) const;
    static QStringList menuTexts(const QStringList &entries, const QString &currentFolder, int abbrevLength,
                                 int firstNumber = 0);

private:
    QString entryName(int n) const;
    QString m_section;
    QString m_format;
    int m_size;
    QStringList m_entries;
};

// The number of slots of the recent-file list for the profile value
// "nMRUFile": 10 when absent, then kept within 10..100.
int recentFileSlots(int nMRUFile);

// Where an opened path is recorded: nowhere (addresses, the list of
// volumes, folders, and files while recording is off), the recent projects
// (the project extension, compared ignoring case, whatever the flag) or the
// recent files.
enum class ERecentTarget { None, Project, File };
ERecentTarget recentTargetOf(const QString &path, const QString &projectExt, bool addToRecentFiles, bool isDirectory);

// The lists of the application, read from the profile on first use;
// loadRecentLists reads them all again in this order.
CZRecentFileList &recentFileList();             // "Recent File List", "File%d", nMRUFile slots
CZRecentFileList &favoriteFileList();           // "FavorateFiles", "file%d", 36
CZRecentFileList &favoriteInsertFileList();     // "FavorateInsFiles", "file%d", 36
CZRecentFileList &favoriteDirectoryList();      // "FavorateDirectory", "fvDir%d", 36
CZRecentFileList &recentProjectList();          // "MRUProject", "prj%d", 10
CZRecentFileList &recentSessionList();          // "MRUSession", "sess%d", 10
CZRecentFileList &recentDirectoryList();        // "MRUDirectory", "dir%d", 10
CZRecentFileList &grepDirectoryHistory();       // "GrepPathHist", "grepDir%d", 10
CZRecentFileList &favoriteGrepDirectoryList();  // "FavorateGrepDir", "fvGrepDir%d", 10
// Sizes the recent-file list by the profile's "nMRUFile" and reads all nine.
void loadRecentLists();

// The recent and favourite directories of the application, in list order
// (empty entries left out): the lists under the file dialogs.
QStringList appRecentDirectories();
QStringList appFavouriteDirectories();
