#pragma once
// A list of recent or favourite paths kept in a profile section: a fixed
// number of slots, the newest first, read and written whole ("dir1" is the
// newest entry of "MRUDirectory"). Adding a path that is already there moves
// it to the head; a full list drops its last entry.

#include <QString>
#include <QStringList>

class CZRecentFileList {
public:
    // entryFormat holds %1 for the entry number from 1 ("dir%1").
    CZRecentFileList(const QString &section, const QString &entryFormat, int size);

    QString section() const { return m_section; }
    int size() const { return m_size; }
    int count() const { return int(m_entries.size()); }
    const QStringList &entries() const { return m_entries; }
    // Entry n from 0 (empty beyond the end).
    QString getAt(int n) const { return n >= 0 && n < m_entries.size() ? m_entries[n] : QString(); }

    // The path made absolute becomes the head.
    void add(const QString &path);
    void remove(int n);
    // Entry n goes to the head.
    void moveToHead(int n);

    // Reads the slots (empty values are skipped); the writer removes the
    // section's old entries and writes the present ones from 1.
    void readList();
    void writeList() const;

    // The menu texts of the entries: "&1 name" … "&9", "&0", then "&A" …
    // "&Z", then "&[" ("&" of the names doubled). An entry in currentFolder
    // shows its file name only; others are shortened to abbrevLength
    // characters (0: whole). firstNumber shifts the digits.
    static QStringList menuTexts(const QStringList &entries, const QString &currentFolder, int abbrevLength,
                                 int firstNumber = 0);

private:
    QString entryName(int n) const;
    QString m_section;
    QString m_format;
    int m_size;
    QStringList m_entries;
};

// The lists the document layer uses, read from the profile on first use.
CZRecentFileList &recentDirectoryList();     // "MRUDirectory", "dir%d", 10
CZRecentFileList &favoriteDirectoryList();   // "FavorateDirectory", "fvDir%d", 36
CZRecentFileList &favoriteInsertFileList();  // "FavorateInsFiles", "file%d", 36
CZRecentFileList &recentSessionList();       // "MRUSession", "sess%d", 10
