// Lists of recent and favourite paths in the profile.
#include "shell/recentlist.h"

#include "engine/pathutil.h"
#include "engine/profile.h"

#include <QDir>

namespace {

// Keeps bounded lists of paths, newest first, each stored in its own profile section under
// numbered entries. Four shared lists are made on first use and read from the profile once; later
// changes stay in memory until writeList is called. Menu texts are built from any list of paths,
// apart from the stored lists.
QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

}  // namespace

QStringList CZRecentFileList::menuTexts(const QStringList &entries, const QString &currentFolder, int abbrevLength,
                                        int firstNumber)
{
    QStringList out;
    const QString folder = currentFolder.isEmpty() ? QString() : withoutTrailingSlash(currentFolder) + u'/';
    int i = 0;
    for (const QString &entry : entries) {
        // Skipped entries use up no number, so the shortcuts run on without gaps.
        if (entry.isEmpty())
            continue;
        QString name = entry;
        const int slash = int(entry.lastIndexOf(u'/'));
        // Only files directly in the folder lose their path: for /home/a, "/home/a/x.txt" becomes
        // "x.txt", but "/home/a/b/x.txt" does not.
        if (!folder.isEmpty() && slash >= 0 && entry.left(slash + 1) == folder)
            name = entry.mid(slash + 1);
        else if (abbrevLength > 0)
            abbreviatePath(name, abbrevLength, true, true);
        // A single '&' would mark a shortcut in the menu. Done after the shortening, so that
        // cannot split a doubled pair.
        name.replace(QStringLiteral("&"), QStringLiteral("&&"));
        QString prefix;
        // With firstNumber 0 the first ten get 1 to 9 and then 0, the next 26 get A to Z, and the
        // rest share '['.
        if (i <= 9)
            prefix = QStringLiteral("&%1 ").arg((firstNumber + i + 1) % 10);
        else if (i <= 35)
            prefix = QStringLiteral("&%1 ").arg(QChar(u'A' + (i - 10)));
        else
            prefix = QStringLiteral("&[ ");
        out << prefix + name;
        ++i;
    }
    return out;
}

// At least one entry is kept whatever size is given. The format needs a "%1" for the entry's
// number.
CZRecentFileList::CZRecentFileList(const QString &section, const QString &entryFormat, int size)
    : m_section(section), m_format(entryFormat), m_size(std::max(1, size))
{
}

QString CZRecentFileList::entryName(int n) const
{
    return m_format.arg(n);
}

void CZRecentFileList::add(const QString &pathIn)
{
    if (pathIn.isEmpty())
        return;
    const QString path = QDir::isAbsolutePath(pathIn) ? pathIn : QDir::current().absoluteFilePath(pathIn);
    // Paths that differ only in trailing slashes count as the same, and the newly given spelling
    // replaces the old one.
    const QString key = withoutTrailingSlash(path);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (withoutTrailingSlash(m_entries[i]) == key) {
            m_entries.removeAt(i);
            break;
        }
    m_entries.prepend(path);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

void CZRecentFileList::remove(int n)
{
    if (n >= 0 && n < m_entries.size())
        m_entries.removeAt(n);
}

void CZRecentFileList::moveToHead(int n)
{
    if (n > 0 && n < m_entries.size())
        m_entries.move(n, 0);
}

void CZRecentFileList::readList()
{
    m_entries.clear();
    // Entries are numbered from 1 in the profile; empty ones are passed over, so the list closes
    // up.
    for (int i = 1; i <= m_size; ++i) {
        const QString v = getProfileString(m_section, entryName(i));
        if (!v.isEmpty())
            m_entries << v;
    }
}

void CZRecentFileList::writeList() const
{
    // All the numbered entries go first, or a list that became shorter would leave old paths
    // behind its end.
    for (int i = 1; i <= m_size; ++i)
        removeProfileEntry(m_section, entryName(i));
    for (int i = 0; i < m_entries.size(); ++i)
        writeProfileString(m_section, entryName(i + 1), m_entries[i]);
}

namespace {

CZRecentFileList &loaded(CZRecentFileList &list, bool &read)
{
    if (!read) {
        // Set before reading, so the profile is read at most once and cannot overwrite later
        // changes in memory.
        read = true;
        list.readList();
    }
    return list;
}

}  // namespace

CZRecentFileList &recentDirectoryList()
{
    static CZRecentFileList list(QStringLiteral("MRUDirectory"), QStringLiteral("dir%1"), 10);
    static bool read = false;
    return loaded(list, read);
}

CZRecentFileList &favoriteDirectoryList()
{
    // The section and entry names are the keys of saved lists; changing their spelling would lose
    // what users have stored.
    static CZRecentFileList list(QStringLiteral("FavorateDirectory"), QStringLiteral("fvDir%1"), 36);
    static bool read = false;
    return loaded(list, read);
}

CZRecentFileList &favoriteInsertFileList()
{
    static CZRecentFileList list(QStringLiteral("FavorateInsFiles"), QStringLiteral("file%1"), 36);
    static bool read = false;
    return loaded(list, read);
}

CZRecentFileList &recentSessionList()
{
    static CZRecentFileList list(QStringLiteral("MRUSession"), QStringLiteral("sess%1"), 10);
    static bool read = false;
    return loaded(list, read);
}
