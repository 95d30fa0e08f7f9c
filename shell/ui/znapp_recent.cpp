// Recent files, favourites and the small memories of the application: the
// nine path lists and their menu commands, the recent-file rules, the
// delete dialog over a list, the previous file and the word-edit history.

#include "edit/editops.h"
#include "edit/viengine.h"
#include "engine/pathutil.h"
#include "engine/profile.h"
#include "engine/ui/filechooser.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "doc/recentlist.h"
#include "doc/wordedit.h"
#include "shell/ui/childframe.h"
#include "edit/ui/deletedlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Both ends belong to the range, and entry n of the list has the id first + n. The list is held as
// a function so that it is fetched when a command runs, not when this table is initialised.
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

// May be null, so the result is tested before use.
CDocManager *docs()
{
    return CDocManager::instance();
}

// Whether the path shows in a document after an attempt to open it (a
// binary file opens in its own kind of document, which the open routine
// does not hand back).
bool openedSomewhere(const QString &path, CZnDoc *doc)
{
    if (doc)
        return true;
    CDocManager *mgr = docs();
    if (!mgr)
        return false;
    return mgr->findOpenDocument(path) || mgr->findOpenBinary(path);
}

// True if the path is open afterwards, as text or as binary. On false each of the three callers
// drops the entry from its list.
bool openListEntry(const QString &path)
{
    CDocManager *mgr = docs();
    return mgr && openedSomewhere(path, mgr->openDocumentFile(path));
}

void showMainWindowFromTray()
{
    if (CMainFrame *f = getMainFrame(); f && f->inTray())
        f->restoreFromTray(false);
}

}  // namespace

void CZnApp::loadRecentLists()
{
    ::loadRecentLists();
}

// recentTargetOf() decides between the project list, the file list and neither. The chosen list is
// written at once, but only a change to the file list is announced to other instances.
void CZnApp::AddToRecentFileList(const QString &path)
{
    // Without settings PRJ serves as the project extension, so projects are still told from files.
    const QString projectExt = getGlobalSettings() ? getGlobalSettings()->strings[GS::prjtype] : QStringLiteral("PRJ");
    switch (recentTargetOf(path, projectExt, addToRecentFiles, QFileInfo(path).isDir())) {
    case ERecentTarget::None:
        return;
    case ERecentTarget::Project:
        recentProjectList().add(path);
        recentProjectList().writeList();
        return;
    case ERecentTarget::File:
        recentFileList().add(path);
        recentFileList().writeList();
        // The other instances read the profile from its file.
        CProfileStore::instance().sync();
        // Has to come after the write and the sync: an instance that reloaded earlier would read
        // the old list from the file.
        if (m_frame)
            m_frame->broadcastReloadRecentFiles();
        return;
    }
}

// The receiving end of the broadcast. The sync brings in what another instance wrote before the
// list is read again; nothing is broadcast from here, so instances cannot set each other off.
void CZnApp::reloadRecentFiles()
{
    CProfileStore::instance().profile().sync();
    recentFileList().readList();
}

// No value means the dialog was cancelled, while an empty list means that every entry was deleted.
// Callers must keep the two apart.
std::optional<QStringList> IAppDialogs::deleteDialog(const QStringList &entries, QWidget *parent)
{
    CDeleteDlg dlg(parent);
    dlg.list = entries;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.list;
}

void CZnApp::editListDialog(CZRecentFileList &list)
{
    if (list.isEmpty())
        return;
    const std::optional<QStringList> kept = dialogs().deleteDialog(list.entries(), m_frame);
    if (!kept)
        return;
    const QStringList &remaining = *kept;
    // Only the count is compared, so a result of the same length is taken as unchanged and nothing
    // is written.
    if (remaining.size() == list.count())
        return;
    list.clear();
    // Added back from last to first, because each add() goes to the head: A, C is added as C, then
    // A, and reads A, C again.
    for (auto it = remaining.crbegin(); it != remaining.crend(); ++it)
        list.add(*it);
    list.writeList();
}

// Removes from the tail, so the remaining indexes stay valid: of four entries, 3, 2 and 1 go and 0
// stays. An empty list is left as it is. Nothing here writes the list to the profile.
void CZnApp::clearRecentFilesButFirst()
{
    CZRecentFileList &list = recentFileList();
    while (list.count() > 1)
        list.remove(list.count() - 1);
}

// Entry 0 is the current document and entry 1 the one before it, so with fewer than two there is
// no previous path.
QString CZnApp::previousDocumentPath() const
{
    return activeDocumentHistory.count() >= 2 ? activeDocumentHistory.getAt(1) : QString();
}

// Tries the most exact record first: the frame if it still exists, then the path, which can reopen
// a closed file, and last the title, for a document that has no path.
void CZnApp::OnPreviousFile()
{
    if (auto *frame = qobject_cast<QWidget *>(previousDocument.frame.data())) {
        if (m_frame)
            m_frame->activateChildFrame(frame);
        return;
    }
    CDocManager *mgr = docs();
    if (!mgr)
        return;
    if (!previousDocument.path.isEmpty()) {
        mgr->openDocumentFile(previousDocument.path);
        return;
    }
    if (previousDocument.title.isEmpty())
        return;
    // The title is tried as the name of an open document before the untitled ones are searched. If
    // neither search finds it, nothing happens.
    CZnDoc *doc = mgr->findOpenDocument(previousDocument.title);
    if (!doc)
        doc = mgr->findUntitled(previousDocument.title);
    if (doc)
        mgr->activate(doc);
}

void CZnApp::loadWordEditHistory()
{
    wordEditHistory().loadFromProfile();
}

void CZnApp::saveWordEditHistory()
{
    wordEditHistory().saveToProfile();
}

QString CZnApp::recentListMenuPath(int id)
{
    // The first range holding the id decides. An id outside all of them gives an empty string.
    for (const SListRange &r : kListRanges)
        if (id >= r.first && id <= r.last)
            return r.list().getAt(id - r.first);
    return QString();
}

void CZnApp::installRecentListCommands()
{
    CCommandMap &m = commandMap();
    // The earlier resolver is copied into the closure before the member is overwritten, so ids
    // outside these ranges still reach it. Capturing this and calling the member instead would
    // recurse without end.
    dynamicMenuPath = [previous = dynamicMenuPath](int id) {
        for (const SListRange &r : kListRanges)
            if (id >= r.first && id <= r.last)
                return r.list().getAt(id - r.first);
        return previous ? previous(id) : QString();
    };
    m.onRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [](int id) {
        CZRecentFileList &list = recentFileList();
        // The distance from the first id is the list index: the third menu entry has n = 2.
        const int n = id - ID_FILE_MRU_FIRST;
        const QString path = list.getAt(n);
        if (!path.isEmpty() && !openListEntry(path))
            list.remove(n);  // stored with the list's next write
    });
    m.onRange(ID_PROJECT_MRU_FIRST, ID_PROJECT_MRU_LAST, [](int id) {
        CZRecentFileList &list = recentProjectList();
        const int n = id - ID_PROJECT_MRU_FIRST;
        const QString path = list.getAt(n);
        if (path.isEmpty())
            return;
        if (!openListEntry(path))
            list.remove(n);
        // Reached after a failure too, so picking a project brings the window back from the tray
        // even when its entry has just been dropped.
        showMainWindowFromTray();
    });
    m.onRange(ID_SESSION_MRU_FIRST, ID_SESSION_MRU_LAST, [](int id) {
        CZRecentFileList &list = recentSessionList();
        const int n = id - ID_SESSION_MRU_FIRST;
        const QString path = list.getAt(n);
        CDocManager *mgr = docs();
        // A missing document manager ends the command here, before a failed opening could cost the
        // session its entry.
        if (path.isEmpty() || !mgr)
            return;
        // The manager's own result decides here, since openListEntry() looks for an open document
        // with that path.
        if (!mgr->openSessionFile(path))
            list.remove(n);
        showMainWindowFromTray();
    });
    m.onRange(ID_FAVORITE_FILE_FIRST, ID_FAVORITE_FILE_LAST, [](int id) {
        CZRecentFileList &list = favoriteFileList();
        const int n = id - ID_FAVORITE_FILE_FIRST;
        const QString path = list.getAt(n);
        if (path.isEmpty())
            return;
        // A favourite that opens moves to the front and one that does not is dropped. Both change
        // the list, so it is written in either case.
        if (openListEntry(path))
            list.moveToHead(n);
        else
            list.remove(n);
        list.writeList();
    });
    m.onRange(ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST, [this](int id) {
        CZRecentFileList &list = favoriteInsertFileList();
        const QString path = list.getAt(id - ID_FAVORITE_INSERT_FILE_FIRST);
        auto *view = qobject_cast<CZnView *>(getActiveView());
        // The insertion works through the vi host of the pane around the view. A view whose parent
        // is not a pane has none, and the command then does nothing.
        auto *pane = view ? qobject_cast<CViewPane *>(view->parentWidget()) : nullptr;
        CViewViHost *host = pane ? pane->viHost() : nullptr;
        if (path.isEmpty() || !host)
            return;
        CEditOps(host, host->viewCore(), m_vi.get()).insertFileAtCursor(path);
        list.add(path);
        list.writeList();
    });
    // Tests only for an active text view; the command itself also needs the pane and its host.
    m.onUpdateRange(ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_LAST, [this](SCmdUIState &s) {
        s.enable(qobject_cast<CZnView *>(getActiveView()) != nullptr);
    });
    // Shared by the two folder ranges, which capture it by copy because this local is gone when
    // the commands run.
    auto grepIn = [this](CZRecentFileList &list, int n, bool favourite) {
        QString folder = list.useFolderEntry(n, favourite);
        if (folder.isEmpty())
            return;
        normalizePath(folder, true);
        // The selected text becomes the search pattern offered in the dialog. Without a text view
        // the pattern stays empty and the dialog still opens.
        QString pattern;
        if (auto *view = qobject_cast<CZnView *>(getActiveView()))
            view->viewCore().getSelectedText(pattern);
        runGrepDialog(pattern, false, folder, QString());
    };
    m.onRange(ID_GREP_MRU_DIRECTORY_FIRST, ID_GREP_MRU_DIRECTORY_LAST, [grepIn](int id) {
        grepIn(grepDirectoryHistory(), id - ID_GREP_MRU_DIRECTORY_FIRST, false);
    });
    m.onRange(ID_GREP_FAVORITE_DIRECTORY_FIRST, ID_GREP_FAVORITE_DIRECTORY_LAST, [grepIn](int id) {
        grepIn(favoriteGrepDirectoryList(), id - ID_GREP_FAVORITE_DIRECTORY_FIRST, true);
    });

    // Adding entries.
    m.on(ID_FAVORITE_FILE_ADD, [this] {
        const QString path =
            QFileDialog::getOpenFileName(m_frame, QStringLiteral("お気に入りファイルに追加"), QDir::currentPath());
        // An empty path means the file dialog was cancelled.
        if (path.isEmpty())
            return;
        favoriteFileList().add(path);
        favoriteFileList().writeList();
        if (m_frame)
            m_frame->setStatusText(QStringLiteral("'%1' をお気に入りファイルに追加しました。").arg(path));
    });
    m.on(ID_FAVORITE_INSERT_FILE_ADD, [this] {
        const QString path = QFileDialog::getOpenFileName(
            m_frame, QStringLiteral("お気に入りの挿入ファイルに追加"), QDir::currentPath());
        if (path.isEmpty())
            return;
        favoriteInsertFileList().add(path);
        favoriteInsertFileList().writeList();
    });
    // Takes the list's function, not the list, and reads the current folder when the command runs,
    // so a folder changed after installation is respected.
    auto addCurrentFolder = [](CZRecentFileList &(*list)()) {
        list().add(QDir::currentPath());
        list().writeList();
    };
    auto addChosenFolder = [this](CZRecentFileList &(*list)()) {
        QString folder;
        // Cancelling the choice leaves the list untouched and unwritten.
        if (!chooseFolder(m_frame, folder))
            return;
        list().add(folder);
        list().writeList();
    };
    m.on(ID_FAVORITE_DIRECTORY_ADD_CURRENT, [addCurrentFolder] { addCurrentFolder(&favoriteDirectoryList); });
    m.on(ID_FAVORITE_DIRECTORY_ADD, [addChosenFolder] { addChosenFolder(&favoriteDirectoryList); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_ADD_CURRENT, [addCurrentFolder] { addCurrentFolder(&favoriteGrepDirectoryList); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_ADD, [addChosenFolder] { addChosenFolder(&favoriteGrepDirectoryList); });

    // Deleting entries.
    m.on(ID_FAVORITE_FILE_REMOVE, [this] { editListDialog(favoriteFileList()); });
    // The four removal commands share editListDialog(), which does nothing on an empty list and
    // writes only when the number of entries changed.
    m.on(ID_FAVORITE_INSERT_FILE_REMOVE, [this] { editListDialog(favoriteInsertFileList()); });
    m.on(ID_FAVORITE_DIRECTORY_REMOVE, [this] { editListDialog(favoriteDirectoryList()); });
    m.on(ID_GREP_FAVORITE_DIRECTORY_REMOVE, [this] { editListDialog(favoriteGrepDirectoryList()); });

    m.on(ID_FILE_PREVIOUS, [this] { OnPreviousFile(); });
}
