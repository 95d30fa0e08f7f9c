// Recent files, favourites and the small memories of the application: the
// nine path lists and their menu commands, the recent-file rules, the
// delete dialog over a list and the word-edit history.

#include "document/ui/recentfiles.h"

#include "document/docglobals.h"
#include "document/recentlist.h"
#include "document/wordedit.h"
#include "engine/pathutil.h"
#include "engine/profile.h"
#include "engine/ui/filechooser.h"
#include "frame/commandtarget.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_views.h"
#include "view/ui/textviewhandle.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

// Keeps the application's path lists up to date and binds the menu commands that open, add and
// delete their entries. A command id becomes an entry number by subtracting the first id of its
// range, and the entry is then opened through IRecentFilesHost. The lists are shared by the whole
// application; CRecentFiles itself holds only the hold count and two flags for writes put off. A
// hold affects only CRecentFiles::add, while the menu commands that write a list do so at once.
struct SListRange {
    int first, last;
    CZRecentFileList &(*list)();
};

// The menu ranges whose entries come from the application's lists (the
// folder lists are the document layer's).
const SListRange kListRanges[] = {
    {ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &recentFileList},
    {ID_FAVORITE_FILE_FIRST, ID_FAVORITE_FILE_LAST, &favoriteFileList},
    {ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST, &favoriteInsertFileList},
    {ID_PROJECT_MRU_FIRST, ID_PROJECT_MRU_LAST, &recentProjectList},
    {ID_SESSION_MRU_FIRST, ID_SESSION_MRU_LAST, &recentSessionList},
    {ID_GREP_MRU_DIRECTORY_FIRST, ID_GREP_MRU_DIRECTORY_LAST, &grepDirectoryHistory},
    {ID_GREP_FAVORITE_DIRECTORY_FIRST, ID_GREP_FAVORITE_DIRECTORY_LAST, &favoriteGrepDirectoryList},
};

// Whether the path shows in a document after an attempt to open it (a
// binary file opens in its own kind of document, which the open routine
// does not hand back).
bool openListEntry(IRecentFilesHost &host, const QString &path)
{
    // The order matters: isShown is asked only after an open that returned null, so it sees the
    // result of that attempt.
    return host.openDocumentFile(path) || host.isShown(path);
}

}  // namespace

void CRecentFiles::loadLists()
{
    ::loadRecentLists();
}

void CRecentFiles::add(const QString &path, bool keepRecentFiles)
{
    // The extension is read from the settings on each call. The folder test looks at the disk, so
    // a path that does not exist counts as no folder.
    const QString projectExt = projectExtOf(m_host.globalSettings());
    switch (recentTargetOf(path, projectExt, keepRecentFiles, QFileInfo(path).isDir())) {
    case ERecentTarget::None:
        return;
    case ERecentTarget::Project:
        // The list in memory changes at once even under a hold, so menus show the project already;
        // only the write waits. Unlike the recent files, projects are not broadcast.
        recentProjectList().add(path);
        if (m_holds > 0)
            m_projectsChanged = true;
        else
            recentProjectList().writeList();
        return;
    case ERecentTarget::File:
        recentFileList().add(path);
        if (m_holds > 0)
            m_filesChanged = true;
        else
            writeFiles();
        return;
    }
}

void CRecentFiles::writeFiles()
{
    // The broadcast must come last: an instance told before the write and the sync would read the
    // old list back.
    recentFileList().writeList();
    // The other instances read the profile from its file.
    CProfileStore::instance().sync();
    m_host.broadcastRecentFilesChanged();
}

void CRecentFiles::releaseWrites()
{
    // A release without a hold is ignored. With two holds the first release takes the count from 2
    // to 1 and returns; the second reaches 0 and writes.
    if (m_holds == 0 || --m_holds > 0)
        return;
    // The flag is cleared as it is tested, so a later hold without changes writes nothing.
    if (std::exchange(m_projectsChanged, false))
        recentProjectList().writeList();
    if (std::exchange(m_filesChanged, false))
        writeFiles();
}

void CRecentFiles::reloadRecentFiles()
{
    // Syncing first brings in what the other instance stored; otherwise the read could return
    // values already held in memory.
    CProfileStore::instance().profile().sync();
    recentFileList().readList();
}

void CRecentFiles::editListDialog(CZRecentFileList &list)
{
    if (list.isEmpty())
        return;
    // No value means Cancel, which differs from an empty list: that one means every entry was
    // deleted.
    const std::optional<QStringList> kept = m_host.deleteDialog(list.entries());
    if (!kept)
        return;
    const QStringList &remaining = *kept;
    // Only the counts are compared, so a result of the same length changes nothing.
    if (remaining.size() == list.count())
        return;
    list.clear();
    // add() puts each path at the head, so the entries go in backwards: for A, C it adds C, then
    // A, and the list reads A, C again.
    for (auto it = remaining.crbegin(); it != remaining.crend(); ++it)
        list.add(*it);
    list.writeList();
}

void CRecentFiles::clearRecentFilesButFirst()
{
    // Drops from the tail until the newest entry is left; an empty list stays empty. Nothing is
    // written here, so the profile keeps the old entries until the next write.
    CZRecentFileList &list = recentFileList();
    while (list.count() > 1)
        list.remove(list.count() - 1);
}

void CRecentFiles::loadWordEditHistory()
{
    wordEditHistory().loadFromProfile();
}

void CRecentFiles::saveWordEditHistory()
{
    wordEditHistory().saveToProfile();
}

QString CRecentFiles::menuPath(int id)
{
    // The first id plus 2 gives entry 2, the third newest. An id in a range but past the list's
    // end yields an empty string from getAt.
    for (const SListRange &r : kListRanges)
        if (id >= r.first && id <= r.last)
            return r.list().getAt(id - r.first);
    return QString();
}

// The handlers keep bare pointers to recent and its host, so both must outlive the command map and
// menuPath.
void registerRecentFileCommands(CCommandMap &m, CRecentFiles &recent, std::function<QString(int id)> &menuPath)
{
    CRecentFiles *self = &recent;
    IRecentFilesHost *host = &recent.host();
    // The old callback is copied into the new one before the assignment replaces it. Ids of these
    // ranges never reach it, even when their slot is empty.
    menuPath = [previous = menuPath](int id) {
        for (const SListRange &r : kListRanges)
            if (id >= r.first && id <= r.last)
                return r.list().getAt(id - r.first);
        return previous ? previous(id) : QString();
    };
    m.onRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [host](int id) {
        CZRecentFileList &list = recentFileList();
        const int n = id - ID_FILE_MRU_FIRST;
        const QString path = list.getAt(n);
        if (!path.isEmpty() && !openListEntry(*host, path))
            list.remove(n);  // stored with the list's next write
    });
    m.onRange(ID_PROJECT_MRU_FIRST, ID_PROJECT_MRU_LAST, [host](int id) {
        CZRecentFileList &list = recentProjectList();
        const int n = id - ID_PROJECT_MRU_FIRST;
        const QString path = list.getAt(n);
        if (path.isEmpty())
            return;
        // A project that does not open leaves the list in memory only; the profile follows with
        // the next write.
        if (!openListEntry(*host, path))
            list.remove(n);
        // Reached after a failed open too, so the window comes back either way.
        host->showMainWindowFromTray();
    });
    m.onRange(ID_SESSION_MRU_FIRST, ID_SESSION_MRU_LAST, [host](int id) {
        CZRecentFileList &list = recentSessionList();
        const int n = id - ID_SESSION_MRU_FIRST;
        const QString path = list.getAt(n);
        if (path.isEmpty())
            return;
        // Sessions are judged by openSessionFile alone, as they are not documents that isShown
        // could find.
        if (!host->openSessionFile(path))
            list.remove(n);
        host->showMainWindowFromTray();
    });
    m.onRange(ID_FAVORITE_FILE_FIRST, ID_FAVORITE_FILE_LAST, [host](int id) {
        CZRecentFileList &list = favoriteFileList();
        const int n = id - ID_FAVORITE_FILE_FIRST;
        const QString path = list.getAt(n);
        if (path.isEmpty())
            return;
        // With A, B, C, opening entry 2 gives C, A, B; a failed open gives A, B. Both outcomes are
        // written at once.
        if (openListEntry(*host, path))
            list.moveToHead(n);
        else
            list.remove(n);
        list.writeList();
    });
    m.onRange(ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST, [host](int id) {
        CZRecentFileList &list = favoriteInsertFileList();
        const QString path = list.getAt(id - ID_FAVORITE_INSERT_FILE_FIRST);
        // A failed insertion keeps the entry, since the cause may be the lack of a text view
        // rather than the file.
        if (path.isEmpty() || !host->insertFileAtCursor(path))
            return;
        // The path is already in the list, so adding it moves it to the head.
        list.add(path);
        list.writeList();
    });
    m.onUpdateRange(ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST, [host](SCmdUIState &s) {
        // Inserting needs a text view, so the entries are disabled while the active view is of
        // another kind or there is none.
        s.enable(bool(CTextViewHandle::of(host->activeView())));
    });
    auto grepIn = [host](CZRecentFileList &list, int n, bool favourite) {
        // Comes back empty for a missing entry or a folder that is gone, and then no dialog opens.
        // For a favourite this call also reorders and writes the list.
        QString folder = list.useFolderEntry(n, favourite);
        if (folder.isEmpty())
            return;
        normalizePath(folder, true);
        QString pattern;
        // Without a text view the pattern stays empty and the dialog still opens on the folder.
        if (const CTextViewHandle view = CTextViewHandle::of(host->activeView()))
            view.getStreamSelectedText(pattern);
        host->runGrepDialog(pattern, folder);
    };
    m.onRange(ID_GREP_MRU_DIRECTORY_FIRST, ID_GREP_MRU_DIRECTORY_LAST, [grepIn](int id) {
        grepIn(grepDirectoryHistory(), id - ID_GREP_MRU_DIRECTORY_FIRST, false);
    });
    m.onRange(ID_GREP_FAVORITE_DIRECTORY_FIRST, ID_GREP_FAVORITE_DIRECTORY_LAST, [grepIn](int id) {
        grepIn(favoriteGrepDirectoryList(), id - ID_GREP_FAVORITE_DIRECTORY_FIRST, true);
    });

    // Adding entries.
    m.on(ID_FAVORITE_FILE_ADD, [host] {
        const QString path = QFileDialog::getOpenFileName(
            host->dialogParent(), QStringLiteral("お気に入りファイルに追加"), QDir::currentPath());
        if (path.isEmpty())
            return;
        favoriteFileList().add(path);
        favoriteFileList().writeList();
        host->setStatusText(QStringLiteral("'%1' をお気に入りファイルに追加しました。").arg(path));
    });
    m.on(ID_FAVORITE_INSERT_FILE_ADD, [host] {
        const QString path = QFileDialog::getOpenFileName(
            host->dialogParent(), QStringLiteral("お気に入りの挿入ファイルに追加"), QDir::currentPath());
        if (path.isEmpty())
            return;
        favoriteInsertFileList().add(path);
        favoriteInsertFileList().writeList();
    });
    // Takes the list's function rather than the list, so the list is fetched, and if need be first
    // read, only when the command runs.
    auto addCurrentFolder = [](CZRecentFileList &(*list)()) {
        list().add(QDir::currentPath());
        list().writeList();
    };
    auto addChosenFolder = [host](CZRecentFileList &(*list)()) {
        QString folder;
        // Cancelling leaves the list and the profile unchanged.
        if (!chooseFolder(host->dialogParent(), folder))
            return;
        list().add(folder);
        list().writeList();
    };
    m.on(ID_FAVORITE_DIRECTORY_ADD_CURRENT, [addCurrentFolder] { addCurrentFolder(&favoriteDirectoryList); });
    m.on(ID_FAVORITE_DIRECTORY_ADD, [addChosenFolder] { addChosenFolder(&favoriteDirectoryList); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_ADD_CURRENT, [addCurrentFolder] { addCurrentFolder(&favoriteGrepDirectoryList); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_ADD, [addChosenFolder] { addChosenFolder(&favoriteGrepDirectoryList); });

    // Deleting entries.
    m.on(ID_FAVORITE_FILE_REMOVE, [self] { self->editListDialog(favoriteFileList()); });
    // editListDialog writes the list itself when entries went, so no write follows in these
    // handlers.
    m.on(ID_FAVORITE_INSERT_FILE_REMOVE, [self] { self->editListDialog(favoriteInsertFileList()); });
    m.on(ID_FAVORITE_DIRECTORY_REMOVE, [self] { self->editListDialog(favoriteDirectoryList()); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_REMOVE, [self] { self->editListDialog(favoriteGrepDirectoryList()); });
}
