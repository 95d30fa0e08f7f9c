#pragma once
// Recent files, favourites and the small memories of the application: the
// nine path lists and their menu commands, the recent-file rules, the
// delete dialog over a list and the word-edit history. What they reach of
// the application is IRecentFilesHost; the application owns one
// CRecentFiles and binds its commands with registerRecentFileCommands().

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CCommandMap;
class CGlobalValues;
class CZRecentFileList;
class CZnDoc;
class QWidget;

class IRecentFilesHost {
public:
    virtual ~IRecentFilesHost() = default;

    // The parent of the dialogs (the main frame).
    virtual QWidget *dialogParent() = 0;
    // The active child frame's view (null without one).
    virtual QWidget *activeView() = 0;
    virtual CGlobalValues *globalSettings() = 0;

    // Opens the file, folder or project of a list entry (the document, or
    // null when none was made for it); whether a text or binary document
    // shows the path; opens a session file (false when it failed).
    virtual CZnDoc *openDocumentFile(const QString &path) = 0;
    virtual bool isShown(const QString &path) = 0;
    virtual bool openSessionFile(const QString &path) = 0;
    // The main window comes back from the tray when it is there.
    virtual void showMainWindowFromTray() = 0;
    // The other instances read the recent files again.
    virtual void broadcastRecentFilesChanged() = 0;

    // The delete dialog over a list's entries: the remaining entries, or
    // none for Cancel.
    virtual std::optional<QStringList> deleteDialog(const QStringList &entries) = 0;
    // Inserts a file at the cursor of the active text view; false without one.
    virtual bool insertFileAtCursor(const QString &path) = 0;
    // The grep dialog on a folder with a pattern to search for.
    virtual void runGrepDialog(const QString &pattern, const QString &folder) = 0;
    virtual void setStatusText(const QString &text) = 0;
};

class CRecentFiles {
public:
    explicit CRecentFiles(IRecentFilesHost &host) : m_host(host) {}
    CRecentFiles(const CRecentFiles &) = delete;
    CRecentFiles &operator=(const CRecentFiles &) = delete;

    // Reads the nine path lists (the recent files sized by "nMRUFile").
    void loadLists();
    // An opened or saved path goes to the recent files (and the other
    // instances are told) or, by its extension, to the recent projects;
    // nothing while the recent files are not kept.
    void add(const QString &path, bool keepRecentFiles);
    // While held (holds nest), add() changes the lists in memory only; the
    // last release writes each list that changed once, and tells the other
    // instances once (many files opened in a row).
    void holdWrites() { ++m_holds; }
    void releaseWrites();
    // Another instance changed the recent files: read them again.
    void reloadRecentFiles();
    // The delete dialog over a list; the list is written only when entries
    // went.
    void editListDialog(CZRecentFileList &list);
    static void clearRecentFilesButFirst();
    void loadWordEditHistory();
    void saveWordEditHistory();
    // The path of a menu entry of the application's lists (empty beyond them).
    static QString menuPath(int id);

    IRecentFilesHost &host() { return m_host; }

private:
    IRecentFilesHost &m_host;
    int m_holds = 0;
    bool m_filesChanged = false;
    bool m_projectsChanged = false;
    void writeFiles();
};

// The menu commands of the lists: opening an entry, adding and deleting
// entries. menuPath (the status-bar text of a menu entry) is chained so
// that it also names the lists' entries.
void registerRecentFileCommands(CCommandMap &map, CRecentFiles &recent, std::function<QString(int id)> &menuPath);
