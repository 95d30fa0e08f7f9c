// Lists of recent and favourite paths in the profile.
#include "document/recentlist.h"

#include "engine/pathabbrev.h"
#include "engine/profile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The size check keeps the root "/" from becoming an empty string.
QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

}  // namespace

// Shortens an entry for the menu. With the current folder /a, "/a/b.txt" becomes "b.txt", while
// "/a/sub/c.txt" does not match because its whole folder part is compared. Entries elsewhere are
// abbreviated, or kept in full when abbrevLength is 0 or less.
QString CZRecentFileList::menuDisplayName(const QString &entry, const QString &currentFolder, int abbrevLength)
{
    const QString folder = currentFolder.isEmpty() ? QString() : withoutTrailingSlash(currentFolder) + u'/';
    const int slash = int(entry.lastIndexOf(u'/'));
    // File names are told apart by case on this system, so the folder is too.
    if (!folder.isEmpty() && slash >= 0 && entry.left(slash + 1) == folder)
        return entry.mid(slash + 1);
    QString name = entry;
    if (abbrevLength > 0)
        abbreviatePath(name, abbrevLength, true, true);
    return name;
}

// Builds the menu items with their access keys. The counter advances only for entries that are
// shown, so ids and keys run without gaps even when empty entries are skipped.
std::vector<CZRecentFileList::SMenuItem> CZRecentFileList::UpdateMenu(int firstId, const QString &currentFolder,
                                                                      int abbrevLength, int firstNumber) const
{
    std::vector<SMenuItem> out;
    int i = 0;
    for (const QString &entry : m_entries) {
        if (entry.isEmpty())
            continue;
        QString name = menuDisplayName(entry, currentFolder, abbrevLength);
        // A single "&" would mark an access key in the menu, so it is doubled to appear as text.
        // This comes after abbreviating, so the doubling does not count towards the length.
        name.replace(QStringLiteral("&"), QStringLiteral("&&"));
        QString prefix;
        // With firstNumber 0 the first ten items get 1 to 9 and then 0, as (0 + 9 + 1) % 10 is 0.
        // Items 10 to 35 get A to Z, and all later ones share "[".
        if (i <= 9)
            prefix = QStringLiteral("&%1 ").arg((firstNumber + i + 1) % 10);
        else if (i <= 35)
            prefix = QStringLiteral("&%1 ").arg(QChar(u'A' + (i - 10)));
        else
            prefix = QStringLiteral("&[ ");
        out.push_back({firstId + i, prefix + name});
        ++i;
    }
    return out;
}

// Borrows UpdateMenu through a temporary list. The entries are assigned directly, because add()
// would reverse their order and merge duplicates; the empty section name does not matter, as
// nothing is read or written.
QStringList CZRecentFileList::menuTexts(const QStringList &entries, const QString &currentFolder, int abbrevLength,
                                        int firstNumber)
{
    CZRecentFileList list(QString(), QString(), int(entries.size()));
    list.m_entries = entries;
    QStringList out;
    for (const SMenuItem &item : list.UpdateMenu(0, currentFolder, abbrevLength, firstNumber))
        out << item.text;
    return out;
}

CZRecentFileList::CZRecentFileList(const QString &section, const QString &entryFormat, int size)
    : m_section(section), m_format(entryFormat), m_size(std::max(1, size))
{
}

QString CZRecentFileList::entryName(int n) const
{
    return m_format.arg(n);
}

// Puts a path at the head, most recent first. A relative path is made absolute against the current
// directory, so that it still names the same file after that directory changes.
void CZRecentFileList::add(const QString &pathIn)
{
    if (pathIn.isEmpty())
        return;
    const QString path = QDir::isAbsolutePath(pathIn) ? pathIn : QDir::current().absoluteFilePath(pathIn);
    const QString key = withoutTrailingSlash(path);
    // Trailing slashes are ignored in the comparison, so "/a/" and "/a" share one entry. The
    // spelling added last is the one kept.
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

void CZRecentFileList::resize(int size)
{
    m_size = std::max(1, size);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

// Position 0 is already the head, and positions out of range are ignored.
void CZRecentFileList::moveToHead(int n)
{
    if (n > 0 && n < m_entries.size())
        m_entries.move(n, 0);
}

// Returns the folder to open, or an empty string when the entry is empty or no longer a directory.
// A vanished folder is dropped from the list in memory; the profile is written here only when a
// favourite is moved to the head.
QString CZRecentFileList::useFolderEntry(int n, bool favourite)
{
    const QString entry = getAt(n);
    if (entry.isEmpty())
        return QString();
    if (!QFileInfo(entry).isDir()) {
        remove(n);
        return QString();
    }
    if (favourite) {
        moveToHead(n);
        writeList();
    }
    return entry;
}

// Replaces the entries in memory with those of the profile, so unsaved changes are lost. At most
// m_size keys are read, and empty values are skipped, which closes gaps: File1 and File3 become
// positions 0 and 1.
void CZRecentFileList::readList()
{
    m_entries.clear();
    for (int i = 1; i <= m_size; ++i) {
        const QString v = getProfileString(m_section, entryName(i));
        if (!v.isEmpty())
            m_entries << v;
    }
}

void CZRecentFileList::writeList() const
{
    // The whole section is cleared first; otherwise keys of a longer earlier list would come back
    // at the next readList.
    CProfileStore::instance().profile().remove(m_section);
    for (int i = 0; i < m_entries.size(); ++i)
        writeProfileString(m_section, entryName(i + 1), m_entries[i]);
}

namespace {

// Reads a list from the profile on first use only. Later calls return it as it stands in memory,
// with changes not yet written.
CZRecentFileList &loaded(CZRecentFileList &list, bool &read)
{
    if (!read) {
        read = true;
        list.readList();
    }
    return list;
}

}  // namespace

int recentFileSlots(int nMRUFile)
{
    return std::clamp(nMRUFile, 10, 100);
}

// Decides which list a path belongs to. The project test comes before the addToRecentFiles check,
// so projects are recorded even when recent files are switched off.
ERecentTarget recentTargetOf(const QString &path, const QString &projectExt, bool addToRecentFiles, bool isDirectory)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("http://")))
        return ERecentTarget::None;
    // The directory view's list of volumes.
    if (path == QLatin1String("*My Computer") || path == QLatin1String("/*My Computer"))
        return ERecentTarget::None;
    const QString ext = QFileInfo(path).suffix();
    // Without the check for an empty projectExt, each file without an extension would compare
    // equal and count as a project.
    if (!projectExt.isEmpty() && ext.compare(projectExt, Qt::CaseInsensitive) == 0)
        return ERecentTarget::Project;
    if (!addToRecentFiles || isDirectory)
        return ERecentTarget::None;
    return ERecentTarget::File;
}

// Every expansion has its own list and read flag, both created at the first call, so the profile
// is not touched before a list is needed.
#define ZN_RECENT_LIST(function, section, format, slots)                                                               \
    CZRecentFileList &function()                                                                                       \
    {                                                                                                                  \
        static CZRecentFileList list(QStringLiteral(section), QStringLiteral(format), slots);                          \
        static bool read = false;                                                                                      \
        return loaded(list, read);                                                                                     \
    }

// Section and key names must keep their exact spelling, since entries saved under another name
// would not be found.
ZN_RECENT_LIST(recentFileList, "Recent File List", "File%1", 10)
ZN_RECENT_LIST(favoriteFileList, "FavorateFiles", "file%1", 36)
ZN_RECENT_LIST(favoriteInsertFileList, "FavorateInsFiles", "file%1", 36)
ZN_RECENT_LIST(favoriteDirectoryList, "FavorateDirectory", "fvDir%1", 36)
ZN_RECENT_LIST(recentProjectList, "MRUProject", "prj%1", 10)
ZN_RECENT_LIST(recentSessionList, "MRUSession", "sess%1", 10)
ZN_RECENT_LIST(recentDirectoryList, "MRUDirectory", "dir%1", 10)
ZN_RECENT_LIST(grepDirectoryHistory, "GrepPathHist", "grepDir%1", 10)
ZN_RECENT_LIST(favoriteGrepDirectoryList, "FavorateGrepDir", "fvGrepDir%1", 10)

#undef ZN_RECENT_LIST

void loadRecentLists()
{
    // The resize must come before readList, which reads only as many keys as the list has slots.
    // The accessor may already have read the list with its initial 10 slots, hence the second
    // read.
    CZRecentFileList &files = recentFileList();
    files.resize(recentFileSlots(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nMRUFile"), 10)));
    files.readList();
    for (CZRecentFileList *list : {&favoriteFileList(),
                                   &favoriteInsertFileList(),
                                   &favoriteDirectoryList(),
                                   &recentProjectList(),
                                   &recentSessionList(),
                                   &recentDirectoryList(),
                                   &grepDirectoryHistory(),
                                   &favoriteGrepDirectoryList()})
        list->readList();
}

namespace {

// Returns a filtered copy, so positions in it may differ from those in the list and should not be
// passed to remove() or moveToHead().
QStringList nonEmptyEntries(const QStringList &entries)
{
    QStringList out;
    for (const QString &e : entries)
        if (!e.isEmpty())
            out << e;
    return out;
}

}  // namespace

QStringList appRecentDirectories()
{
    return nonEmptyEntries(recentDirectoryList().entries());
}

QStringList appFavouriteDirectories()
{
    return nonEmptyEntries(favoriteDirectoryList().entries());
}
