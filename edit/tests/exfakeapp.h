/*
 * Lets ex command tests see what a command asked of the application and in which order, without
 * windows, dialogs or real documents. Most overrides append to calls and then return a fixed value
 * or a public field that the test sets before running the command. Plain queries, such as the open
 * document count or the link at the caret, answer without logging, so they do not belong in an
 * expected list. Little state changes by itself: a successful close lowers openCount, and a
 * successful folder change moves cwd. Folder checks use the real file system below root, which
 * touch and mkdir fill.
 */
#pragma once
// An application for the ex command tests: it records every call as one
// line "name(arg,arg)" with paths shown relative to a temporary folder
// ("T/..."), answers from fields the test sets, and keeps its own current
// folder.

#include "edit/exapp.h"
#include "settings/ppeval.h"
#include "settings/typesettingsmgr.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

class CExFakeApp : public IExApplication {
public:
    // Members are initialized in declaration order, so root must stay declared before cwd for its
    // path to exist here.
    CExFakeApp() : cwd(root.path()) {}

    QTemporaryDir root;
    QString cwd;
    QStringList calls;
    // Reported for any view that is not null.
    EExViewKind kind = EExViewKind::Text;
    // True plays a user who agrees to create the missing file.
    bool offerCreate = false;
    bool saveResult = true;
    bool closeResult = true;
    bool closeAllResult = true;
    // Lowered by a successful closeDocument only; opening documents and closeAllDocuments leave it
    // as it is.
    int openCount = 1;
    int answer = ExAnswerCancel;
    bool yesNo = false;
    bool haveFavorites = true;
    // The evaluation hands out evalValue even when this is false.
    bool evalResult = true;
    QString evalValue = QStringLiteral("3");
    // Compared as exact strings, so entries need the same form of path that the command passes.
    // Opening a document does not add to it.
    QStringList openPaths;  // documents open by path
    QString alternate;
    QString link;
    QString outlineTree;
    std::vector<SExCommonRun> runs;
    // Real objects rather than recorded calls: commands change them through the pointers handed
    // out below, and a test can inspect them afterwards. The pointers last as long as this object.
    CTypeSettingsMgr types;
    CSimpleDefineMap defines;

    // A path under the temporary folder, and back.
    QString path(const QString &relative) const { return QDir(root.path()).absoluteFilePath(relative); }
    // Replaces every occurrence, so it works on joined arguments and on message texts as well.
    // With a root of /tmp/abc, "/tmp/abc/a.txt,1" becomes "T/a.txt,1"; paths outside the root stay
    // as they are.
    QString show(const QString &text) const
    {
        QString t = text;
        return t.replace(QDir(root.path()).absolutePath(), QStringLiteral("T"));
    }
    // Overwrites an existing file. The folder must exist already, so call mkdir first for a nested
    // path; when the file cannot be opened, nothing is written and no error is reported.
    void touch(const QString &relative, const QByteArray &bytes = "x\n") const
    {
        QFile f(path(relative));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // Creates missing parent folders too.
    void mkdir(const QString &relative) const { QDir().mkpath(path(relative)); }
    // A call without arguments is recorded as "name()". Commas inside an argument are not escaped,
    // so one argument "a,b" looks the same as two arguments.
    void log(const QString &name, const QStringList &args = {}) { calls << name + u'(' + show(args.join(u',')) + u')'; }
    static QString b(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

    EExViewKind viewKind(IViHost *view) override { return view ? kind : EExViewKind::None; }
    bool findDocumentByPath(const QString &p) override { return openPaths.contains(p); }
    // The flag neither changes the count nor appears in calls.
    int openDocumentCount(bool ignoreDirs) override
    {
        (void)ignoreDirs;
        return openCount;
    }
    void showOpenDialog() override { log(QStringLiteral("showOpenDialog")); }
    // Succeeds without looking at the disk, so a test can open paths that do not exist.
    bool openDocument(const QString &p) override
    {
        log(QStringLiteral("openDocument"), {p});
        return true;
    }
    // The disk is not consulted and the result is false even for an existing file. With
    // offerCreate set, a second line follows, the same one that newDocumentForPath would record.
    bool fileExistsOrOfferCreate(const QString &p) override
    {
        log(QStringLiteral("offerCreate"), {p});
        if (offerCreate)
            log(QStringLiteral("newDocumentForPath"), {p});
        return false;
    }
    void openDirectoryView(const QString &d) override { log(QStringLiteral("openDirectoryView"), {d}); }
    void setOpenSwitches(bool detect, bool binary) override
    {
        log(QStringLiteral("setOpenSwitches"), {b(detect), b(binary)});
    }
    void newUntitledDocument() override { log(QStringLiteral("newUntitledDocument")); }
    bool newDocumentForPath(const QString &p) override
    {
        log(QStringLiteral("newDocumentForPath"), {p});
        return true;
    }
    // The view is left out of the record, here and in most overrides that take one.
    void directoryViewCreateFile(IViHost *, const QString &p) override
    {
        log(QStringLiteral("directoryViewCreateFile"), {p});
    }
    void activateNextWindow(bool previous) override { log(QStringLiteral("activateNextWindow"), {b(previous)}); }
    void activateNextTab(bool previous) override { log(QStringLiteral("activateNextTab"), {b(previous)}); }
    bool reloadWithEncoding(IViHost *, int code) override
    {
        log(QStringLiteral("reloadWithEncoding"), {QString::number(code)});
        return true;
    }
    bool reloadDiscardingUndo(IViHost *) override
    {
        log(QStringLiteral("reloadDiscardingUndo"));
        return true;
    }
    // The call is recorded even when saveResult makes it fail; saveDocumentAs shares the same
    // field.
    bool saveDocument(IViHost *) override
    {
        log(QStringLiteral("saveDocument"));
        return saveResult;
    }
    bool saveDocumentAs(IViHost *, const QString &p) override
    {
        log(QStringLiteral("saveDocumentAs"), {p});
        return saveResult;
    }
    void autoSaveDocuments() override { log(QStringLiteral("autoSaveDocuments")); }
    bool closeDocument(IViHost *, bool force) override
    {
        log(QStringLiteral("closeDocument"), {b(force)});
        // A refused close keeps the document open, so the count drops only on success: from 2 to
        // 1, which the next openDocumentCount reports.
        if (closeResult)
            --openCount;
        return closeResult;
    }
    bool closeAllDocuments(bool force) override
    {
        // Only the result is set by the test; openCount keeps its value even on success.
        log(QStringLiteral("closeAllDocuments"), {b(force)});
        return closeAllResult;
    }
    void setClosingForExit(bool on) override { log(QStringLiteral("setClosingForExit"), {b(on)}); }
    void saveOpenedDocuments(const QString &closed) override { log(QStringLiteral("saveOpenedDocuments"), {closed}); }
    void sendCommand(int id) override { log(QStringLiteral("sendCommand"), {QString::number(id)}); }
    void postCommand(int id) override { log(QStringLiteral("postCommand"), {QString::number(id)}); }
    QString alternatePath() override { return alternate; }
    // The unnamed string reference is not written, here and in the comparison and session
    // overrides, so the caller keeps whatever it passed in.
    bool showDiffDialog(IViHost *, const QString &start, QString &) override
    {
        log(QStringLiteral("showDiffDialog"), {start});
        return true;
    }
    bool compareWithDocument(IViHost *, const QString &p, bool list, QString &) override
    {
        log(QStringLiteral("compareWithDocument"), {p, b(list)});
        return true;
    }
    bool compareWithPath(IViHost *, const QString &p, bool list, QString &) override
    {
        log(QStringLiteral("compareWithPath"), {p, b(list)});
        return true;
    }
    void manageGenerationBackups(IViHost *) override { log(QStringLiteral("manageGenerationBackups")); }
    void restoreRevision(IViHost *, const QString &rev) override { log(QStringLiteral("restoreRevision"), {rev}); }
    bool saveWithComment(IViHost *, const QString &c) override
    {
        log(QStringLiteral("saveWithComment"), {c});
        return true;
    }
    void printDiffLogHistory(int days) override { log(QStringLiteral("printDiffLogHistory"), {QString::number(days)}); }
    std::vector<SExCommonRun> commonRuns(IViHost *) override { return runs; }
    bool saveSessionFile(const QString &p, QString &) override
    {
        log(QStringLiteral("saveSessionFile"), {p});
        return true;
    }
    bool loadOpenFilesList(const QString &p) override
    {
        log(QStringLiteral("loadOpenFilesList"), {p});
        return true;
    }
    void showDocumentProperties(IViHost *) override { log(QStringLiteral("showDocumentProperties")); }
    // Records only whether a view was given, as 1 or 0.
    void jumpToMarkDialog(IViHost *v) override { log(QStringLiteral("jumpToMarkDialog"), {b(v != nullptr)}); }
    // Each question gets the same answer, with cancel as the default; the recorded text shows
    // which question was asked.
    int askYesNoCancel(const QString &text) override
    {
        log(QStringLiteral("askYesNoCancel"), {text});
        return answer;
    }
    bool askYesNo(const QString &text) override
    {
        log(QStringLiteral("askYesNo"), {text});
        return yesNo;
    }
    void clearRecentFilesButFirst() override { log(QStringLiteral("clearRecentFilesButFirst")); }
    bool removeFavoriteDirectories() override
    {
        log(QStringLiteral("removeFavoriteDirectories"));
        return haveFavorites;
    }
    void clearOutput() override { log(QStringLiteral("clearOutput")); }
    void copyOutputToNewDocument() override { log(QStringLiteral("copyOutputToNewDocument")); }
    // Not logged; the count shows up in the returned text instead, so 5 gives "history 5".
    QString commandHistoryDump(int n) override { return QStringLiteral("history %1\n").arg(n); }
    QString keyMacroDump() override { return QStringLiteral("macro\n"); }
    void yankBufferDialog(IViHost *) override { log(QStringLiteral("yankBufferDialog")); }
    QString outlineTreeDump() override { return outlineTree; }
    void showTypedKeysWindow() override { log(QStringLiteral("showTypedKeysWindow")); }
    // Only recorded, so the test process goes on running.
    void crash() override { log(QStringLiteral("crash")); }
    void checkCrashLog() override { log(QStringLiteral("checkCrashLog")); }
    CTypeSettingsMgr *typeSettingsMgr() override { return &types; }
    void typeMapChanged() override { log(QStringLiteral("typeMapChanged")); }
    void reapplySettingsToDocuments() override { log(QStringLiteral("reapplySettingsToDocuments")); }
    CSimpleDefineMap *defineMap(IViHost *) override { return &defines; }
    void markProjectModified(IViHost *) override { log(QStringLiteral("markProjectModified")); }
    void showDefineDialog(IViHost *) override { log(QStringLiteral("showDefineDialog")); }
    // The result is set before success is reported, so a test of the failing case can also check
    // that the command ignores the value.
    bool evaluateExpression(const QString &e, bool withView, QString &result) override
    {
        log(QStringLiteral("evaluateExpression"), {e, b(withView)});
        result = evalValue;
        return evalResult;
    }
    QString scriptVariables() override { return QStringLiteral("a = 1\n"); }
    void insertAtCaret(IViHost *, const QString &t) override { log(QStringLiteral("insertAtCaret"), {t}); }
    // Leaves the system clipboard alone; the text can be checked only through calls.
    void setClipboardText(const QString &t) override { log(QStringLiteral("setClipboardText"), {t}); }
    void playSound(const QString &f) override { log(QStringLiteral("playSound"), {f}); }
    void performanceTest() override { log(QStringLiteral("performanceTest")); }
    bool setCurrentDirectory(const QString &d) override
    {
        // A relative folder is resolved against cwd and an absolute one is taken as it is. From
        // T/sub, ".." gives T.
        const QString full = QDir::cleanPath(QDir(cwd).absoluteFilePath(d));
        // A missing folder, or a path that is a file, leaves cwd unchanged and records nothing.
        if (!QFileInfo(full).isDir())
            return false;
        // Only this field moves, not the working folder of the process. It is set before logging,
        // so the record shows the resolved folder rather than the argument.
        cwd = full;
        log(QStringLiteral("setCurrentDirectory"), {cwd});
        return true;
    }
    QString currentDirectory() override { return cwd; }
    void saveDirectoryHistory() override { log(QStringLiteral("saveDirectoryHistory")); }
    void directoryViewShow(IViHost *, const QString &d) override { log(QStringLiteral("directoryViewShow"), {d}); }
    void directoryViewRefresh(IViHost *, const QString &s) override
    {
        log(QStringLiteral("directoryViewRefresh"), {s});
    }
    void openGrepDialog(const QString &p) override { log(QStringLiteral("openGrepDialog"), {p}); }
    // Empty arguments keep their places, so a call with just the first one set is recorded as
    // "startGrep(a,,,)".
    void startGrep(const QString &p, const QString &d, const QString &e, const QString &x) override
    {
        log(QStringLiteral("startGrep"), {p, d, e, x});
    }
    void jumpToTag(const QString &scope, const QString &symbol) override
    {
        log(QStringLiteral("jumpToTag"), {scope, symbol});
    }
    void printTagMatches(const QString &s) override { log(QStringLiteral("printTagMatches"), {s}); }
    QString linkAtCaret(IViHost *) override { return link; }
    // Reports success without starting anything outside the test.
    bool openUrlExternally(const QString &url) override
    {
        log(QStringLiteral("openUrlExternally"), {url});
        return true;
    }
};
