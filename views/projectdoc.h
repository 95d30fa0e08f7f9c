#pragma once
// A project document: the files it gathers (its members), their to-do items,
// the symbol table of preprocessor definitions that the text documents of its
// members use, and the tags file in its folder. Window-free: the project view
// and the application plug in through the hooks at the end of the class.
//
// The project file ("x.prj") is a text file of five sections, written in
// this order and read in any order:
//
//   [settings]      "key = value" lines
//   [symbols]       "#define NAME 12", "#define NAME text", "#undef NAME"
//   [globalMarks]   "A 12 3 /full/path" (letters A-Z are read back)
//   [files]         "* name" (open) or "  name", then TAB mark, TAB "(x,y)"
//   [ToDo]          "  \"name\" 12 'A:B' 'tag' text"
//
// Lines end in CR LF (a lone LF is read as well). A file whose text has only
// U+0000-U+00FF is written one byte per character; any other character makes
// the whole file UTF-16LE with the byte-order mark FF FE, which the reader
// detects. Member names in [ToDo] lines and in the to-do log are written
// between double quotes so that names with blanks come back whole; readers
// also take a bare name (up to the next blank).
//
// The to-do log ("x.todolog" beside "x.prj") is UTF-16LE with the byte-order
// mark: the header "# todoLog ver 0.2 charset=UTF16", the history ("# date
// time" stamps, "- " removal and "+ " addition lines), "# latest" and the
// snapshot of the current items, one per line:
//
//   2026/03/01 "src/a.c" A:  ui fix the range
//
// Member names resolve against the project file's folder, never the current
// one. Full paths keep their case; two paths name the same member when they
// name the same file (isSamePath).

#include "settings/ppeval.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CEngineText;
class CTypeSettings;

// One to-do item of a member.
struct STodoEntry {
    int line = 0;             // 1-based line in the member file
    char16_t marker1 = u' ';  // 'A'-'Z' or blank
    char16_t marker2 = u' ';
    bool isNew = true;  // not yet known to the to-do log
    QString tag;        // the word after '#', without it
    QString text;       // the comment from the keyword on
    qint64 date = 0;    // seconds since the epoch: local midnight of the day first logged; 0 unknown
};
// Same count and, entry by entry, the same line, markers, tag and text.
bool todoEntriesEqual(const std::vector<STodoEntry> &a, const std::vector<STodoEntry> &b);

struct SProjectMember {
    SProjectMember() = default;
    SProjectMember(const QString &name, const QString &fullPath, bool isDirectory)
        : isDirectory(isDirectory), name(name), fullPath(fullPath)
    {
    }
    bool open = false;
    char16_t mark = 0;  // 0 none, else an ASCII letter or digit
    bool isDirectory = false;
    QString name;      // as written in the project file
    QString fullPath;  // absolute, cleaned, case kept
    std::vector<STodoEntry> todos;
    bool hasPosition = false;  // include-graph position read from the file
    double x = 0;
    double y = 0;
};

// One parsed line of the to-do log.
struct STodoLogEntry {
    qint64 time = 0;  // local midnight of the logged date
    QString path;     // member as logged
    char16_t marker1 = u' ';
    char16_t marker2 = u' ';
    QString tag;
    QString text;
};

struct STodoStatistics {
    int addedToday = 0;
    int removedToday = 0;
    int addedYesterday = 0;
    int removedYesterday = 0;
    int addedWeek = 0;
    int removedWeek = 0;
};

// Member full path (as stored) → member index.
using TodoPathIndex = QHash<QString, int>;

// The log beside a project: "x.prj" → "x.todolog" when the extension is the
// project type (any case), else the path with ".todolog" appended. The
// one-argument form takes the type from the global setting prjtype.
QString todoLogPathOf(const QString &projectPath, const QString &projectType);
QString todoLogPathOf(const QString &projectPath);
// A snapshot or history line without its sign (trailing white space already
// removed): date, member, markers, tag, text. False when a field is missing.
bool parseTodoLogLine(const QString &line, STodoLogEntry &entry);
// "# 2026/03/01 ..." → local midnight of that date.
bool parseTodoLogDateLine(const QString &line, qint64 &time);
// Leading digits, and "." with the digits after it when it follows.
QString parseVersionNumber(QStringView text);
// Local midnight of the day of t (seconds since the epoch).
qint64 localMidnight(qint64 t);
// Splits a comma list of to-do keywords; empty entries are dropped.
QStringList splitTodoKeywords(const QString &list);

// What a project asks of the application while it reads its file and scans
// its members. The defaults stand for no application: members outside the
// folder are opened, backup logs lie where the global setting puts them,
// no type settings are known and no output is written.
class IProjectDocEnv {
public:
    virtual ~IProjectDocEnv() = default;
    // Asked once when a project file being opened names members outside its
    // folder (their full paths), before any of them is read; false leaves
    // the project unopened.
    virtual bool confirmOutsideMembers(const QStringList &outside)
    {
        (void)outside;
        return true;
    }
    // The backup log of a file.
    virtual QString diffLogPathFor(const QString &path);
    // Type settings for a member file (by its path); null scans no comments.
    virtual CTypeSettings *typeSettingsForPath(const QString &path)
    {
        (void)path;
        return nullptr;
    }
    // Text for the output window (backups, restores, members found).
    virtual void appendOutput(const QString &text) { (void)text; }
};

// What a project tells the windows that show it, and asks of the editor's
// open documents once it is shown. The defaults do nothing.
class IProjectDocWindows {
public:
    virtual ~IProjectDocWindows() = default;
    virtual void titleChanged() {}
    virtual void updateAllViews() {}
    virtual void refreshTodoViews() {}
    virtual void memberAdded(int member) { (void)member; }
    // The text of a member's open document; null when it is not open.
    virtual const CEngineText *openMemberEngine(const QString &fullPath)
    {
        (void)fullPath;
        return nullptr;
    }
};

class CProjectDoc {
public:
    CProjectDoc();
    ~CProjectDoc();
    CProjectDoc(const CProjectDoc &) = delete;
    CProjectDoc &operator=(const CProjectDoc &) = delete;

    // ---- settings (the [settings] section) ----
    int actTabIndex = 0;
    bool autoOpen = true;
    bool dispTreeAllFiles = false;
    bool autoUpdateTags = false;
    bool autoUpdateDefineList = false;
    int autoLoadVizInfo = 2;  // 0 always, 1 never, 2 as the global setting says
    bool viewModule = false;
    QString extList;
    QString todoKeyWord;
    int memFileColumnWd = 320;

    // The project's preprocessor symbols.
    std::unique_ptr<CSimpleDefineMap> symbolTable = std::make_unique<CSimpleDefineMap>();
    std::vector<SProjectMember> members;
    // Set when the document starts closing: member-close reports are ignored.
    bool closing = false;

    // ---- path, title, modified flag ----
    // The project file; the project folder follows it.
    QString pathName;
    QString projectDirectory;  // folder of the project file with a trailing '/'
    void setPathName(const QString &path);
    QString projectFolder() const { return projectDirectory; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString titleWithoutModifiedMark() const;
    bool isModified() const { return m_modified; }
    // Keeps " *" at the end of the title while the flag is on.
    void setModified(bool modified);

    // ---- members ----
    int findMember(const QString &path) const;
    int findMemberByName(const QString &name) const;
    bool hasMember(const QString &path) const { return findMember(path) >= 0; }
    bool isMemberOpen(int n) const;
    char16_t getMemberMark(int n) const;
    void setMemberOpenAt(int n, bool open);
    void setMemberMarkAt(int n, char16_t mark);
    void setMemberOpen(const QString &path, bool open);
    // While held, the views are told of the document's changes once, when
    // the last hold is let go (many members opening one after the other).
    void holdViewUpdates() { ++m_viewHolds; }
    void releaseViewUpdates();
    // A member's mark; for a path that is no member the mark is kept aside
    // (by path) until the file joins.
    void setMemberMark(const QString &path, QChar mark);
    QChar memberMark(const QString &path) const;
    // The name a member of this full path is written under: relative to the
    // project folder when it lies inside it, else the full path.
    QString memberNameOf(const QString &fullPath) const;
    // False when the path is a member already or the project file itself.
    bool addMember(const QString &path);
    void addMembers(const QStringList &paths);
    // The name made absolute against the project folder.
    void removeMember(const QString &name);
    // The member's full path lies outside the project folder.
    bool isOutsideProject(int n) const;
    // The name the views show: the relative name, or the full path for a
    // member outside the project folder.
    QString displayName(int n) const;
    void buildPathIndex(TodoPathIndex &index) const;

    // ---- the project file ----
    // Reads a project file into this freshly made document. False with
    // errorMessage naming the file when it cannot be read, is not a project
    // file or cannot be decoded. skippedLines counts the lines that were not
    // used.
    bool OnOpenDocument(const QString &path);
    bool OnSaveDocument(const QString &path) { return saveToFile(path); }
    // Writes the project file (whole or not at all) and then the to-do log.
    bool saveToFile(const QString &path);
    // Writes the project under another name, which it then keeps: member
    // names are written relative to the new folder (as a member added there
    // would be), so every member keeps its file. On failure nothing changes.
    bool saveAs(const QString &path);
    // The project file's bytes.
    QByteArray writeProject() const;
    // Reads the bytes of a project file (the path only gives the folder the
    // names resolve against); no member is rescanned.
    bool readProject(const QByteArray &bytes, const QString &path);
    QString errorMessage;
    int skippedLines = 0;

    // ---- the to-do log ----
    bool writeTodoLog(const QString &projectPath);
    bool readTodoLog(STodoStatistics &stats);
    // The same over the bytes of a log.
    bool readTodoLogBytes(const QByteArray &bytes, STodoStatistics &stats);
    bool findTodoOfLogEntry(const STodoLogEntry &entry, const TodoPathIndex &index, STodoEntry *&found);

    // ---- scans ----
    // Fills list with the to-do items of the engine's text and, when asked,
    // takes its #define and #undef lines into the symbol table.
    void scanMemberText(std::vector<STodoEntry> &list, const CEngineText &engine, const CTypeSettings *ts,
                        const QStringList &keywords, bool scanTodo, bool scanDefines);
    // The same over a text in memory (lines end in LF, CR LF or CR).
    void scanMemberChars(std::vector<STodoEntry> &list, QStringView text, const CTypeSettings *ts,
                         const QStringList &keywords, bool scanTodo, bool scanDefines);
    // A member file's bytes as text: the character code detected as the
    // text engine does when it loads a file.
    static QString decodeMemberBytes(const QByteArray &bytes);
    // The scan of an open member's text; true when its to-do list changed
    // (the views are then refreshed).
    bool rescanMemberDefines(const QString &path, const CEngineText &engine, const CTypeSettings *ts);
    // The scan of a member file (no refresh): the text of its open document
    // (openMemberEngine), else the file's bytes. True when its list changed.
    // A file that cannot be read is skipped.
    bool rescanMemberFile(const QString &path);
    bool rescanMemberAt(int n);
    // Every member file (no refresh); the number of lists that changed.
    int rescanAllMembers();
    void onScanAllMembers();
    // Extensions of extList, lower-cased.
    QStringList parseExtList() const;
    // Adds the files of the project folder and its folder members whose
    // extension is listed; true when one was added.
    bool refreshDirectoryMembers();
    bool scanDirectoryForMembers(const QStringList &extensions, const QString &folder, const QString &prefix);

    // ---- tags ----
    // After a member was saved: its tags are generated in the project folder
    // and merged into the project's "tags" (the generator is the setting
    // tagsexe). True when the project took it on (*message set when that
    // failed); false when it does not (no path, updates off, no generator).
    bool updateMemberTags(const QString &path, QString *message = nullptr);

    // ---- member documents ----
    // A member's text document closed: its open mark goes (the project turns
    // modified when it reopens members). Ignored while the project closes.
    void onMemberClosed(const QString &path);

    // ---- generation backups ----
    // Stores a revision of every member file as it is on disk in its backup
    // log, with the tag when one is given; "updated <log>" for each stored
    // revision and the count go to the output. Folders are passed over.
    // Returns the number of revisions stored.
    int backupMembers(const QString &tag = QString());
    // The output of the backup history between two days ("yyyy/MM/dd",
    // inclusive): "\r\ndiffloghistory\n\n", then one line per revision of
    // any member, sorted by the text from the ninth character on.
    QString backupHistoryText(const QString &from, const QString &to) const;
    // The members that lie outside the project folder (their full paths).
    QStringList membersOutsideProject() const;
    // Restores every member that is not a folder through restoreOne (true
    // when it restored the file) and writes "%d files restored." or "no
    // files restored." to the output. Returns the count.
    int restoreMembers(const std::function<bool(const QString &fullPath)> &restoreOne);

    // ---- what the project asks of the layers above ----
    void setEnv(std::unique_ptr<IProjectDocEnv> env) { m_env = std::move(env); }
    void setWindows(std::unique_ptr<IProjectDocWindows> windows) { m_windows = std::move(windows); }
    bool hasWindows() const { return m_windows != nullptr; }
    // The ones set, or the defaults.
    IProjectDocEnv &env() const;
    IProjectDocWindows &windows() const;
    // The clock (tests inject one).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Include-graph position of a member's node in the first view.
    std::function<bool(const QString &fullPath, double &x, double &y)> graphPosition;
    // Width of the member list's first column in the first view; < 0 without
    // a view (the key is then not written).
    std::function<int()> memberColumnWidth;

private:
    QString identityKey(const QString &path) const;
    void appendMember(SProjectMember member);
    void rebuildIdentityIndex();
    void notifyViews();
    qint64 now() const;

    QString m_title;
    bool m_modified = false;
    int m_viewHolds = 0;
    bool m_viewsStale = false;
    QHash<QString, int> m_identity;      // identity key of a member's path → index
    QHash<QString, QChar> m_looseMarks;  // marks of paths that are no member
    std::unique_ptr<IProjectDocEnv> m_env;
    std::unique_ptr<IProjectDocWindows> m_windows;
};

// The built-in "CProjectDoc" suite: the path index, the log-line parser and
// the lookup of a log line's entry. Called by no command; true.
bool projectDocTest();

// The question asked before a project whose members lie outside its folder
// is opened: the first ten paths, and how many more there are.
QString outsideMembersQuestion(const QStringList &outside);
