// The ex commands that open, create, reload, save, close and compare
// documents. Each reads its argument, checks it and reports in the engine's
// message; the application (IExApplication) does the work.

#include "edit/exapp.h"
#include "edit/exargs.h"
#include "edit/exregistry.h"
#include "edit/viengine.h"
#include "engine/effectgate.h"
#include "engine/enginestate.h"
#include "settings/globalindex.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Registers the handlers behind the ex commands that open, create, save, close and compare
// documents, and supplies the plain fallback behaviour of the application interface. A handler
// takes its argument from the call, has exExpandFileArgument replace placeholders, and makes the
// result absolute with exAbsolutePath before it looks at the disk. Opening then runs through
// fileToOpen, which settles folders and missing parents, and openLoop, which handles patterns and
// missing files. The handlers share the engine's message for reporting, its view pointers, which
// must be dropped once a view closes, and the application's closing-for-exit flag, which has to be
// set before the last document closes.
const QString kNoFileName = QStringLiteral("ファイル名を指定してください。");

// Looks at the prefix alone and is case sensitive; whatever does not match is treated as a file
// path by the callers.
bool isAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("file:///"));
}

// Tests the whole path, though openLoop later uses just the last component as the pattern.
bool hasWildcard(const QString &path)
{
    return path.contains(QChar(u'*')) || path.contains(QChar(u'?'));
}

// The directory part of a full path exists as a directory.
bool directoryPartExists(const QString &full, QString &dirPart)
{
    // path() works on the text alone, so it gives a folder name even when nothing exists there:
    // "/work/x/a.txt" gives "/work/x". The caller puts that name in its message.
    dirPart = QFileInfo(full).path();
    return dirPart.isEmpty() || QFileInfo(dirPart).isDir();
}

}  // namespace

QString IExApplication::documentPath(IViHost *view)
{
    // An empty result stands for no view, a view without a core, and a document without a file
    // name alike. The engine state is read only after the core is known to exist.
    return view && view->viewCore() ? view->engineState()->filePath() : QString();
}

EExViewKind IExApplication::viewKind(IViHost *view)
{
    // Yields None, Text or Other; the Directory kind that the :new handler tests for does not come
    // from here.
    if (!view)
        return EExViewKind::None;
    return view->viewCore() ? EExViewKind::Text : EExViewKind::Other;
}

bool IExApplication::fileExistsOrOfferCreate(const QString &path)
{
    // This version makes no offer. openOne calls it after its own existence test has failed, so a
    // missing file normally gives false here and is not opened.
    return QFileInfo::exists(path);
}

bool IExApplication::setCurrentDirectory(const QString &dir)
{
    // Changes the directory of the whole process. currentDirectory reads the same setting, so
    // later relative arguments resolve against the new place.
    return QDir::setCurrent(dir);
}

QString IExApplication::currentDirectory()
{
    return QDir::currentPath();
}

bool exExpandFileArgument(CViEngine &vi, IViHost *view, QString &text)
{
    // With no view there is nothing to expand against, so the text passes unchanged and counts as
    // success. Callers therefore need no null check of their own before calling.
    if (!view || text.isEmpty())
        return true;
    QString error;
    if (view->expandCommandMacros(text, error))
        return true;
    vi.message = error;
    return false;
}

QString exAbsolutePath(IExApplication &app, const QString &path)
{
    // An empty path stays empty; resolved like the others it would turn into the current directory
    // itself.
    if (path.isEmpty())
        return path;
    // With "/work" as the current directory, "../a/./b.txt" first becomes "/work/../a/./b.txt" and
    // then "/a/b.txt". A path that is already absolute ignores the current directory.
    return QDir::cleanPath(QDir(app.currentDirectory()).absoluteFilePath(path));
}

// A folder opens its directory view; a folder part that does not exist is
// reported; otherwise the full path is the file to open.
static bool fileToOpen(CViEngine &vi, IExApplication &app, const QString &typed, QString &full)
{
    full = exAbsolutePath(app, typed);
    if (QFileInfo(full).isDir()) {
        app.openDirectoryView(full);
        return false;
    }
    QString dirPart;
    if (!directoryPartExists(full, dirPart)) {
        vi.message = QStringLiteral("%1 は存在しません。").arg(dirPart);
        return false;
    }
    return true;
}

// A closed view is no longer the explicit (nor, when asked, the default) view.
static void forgetClosedView(CViEngine &vi, IViHost *v, bool defaultToo)
{
    // Compares addresses without dereferencing v, since the callers run this after closeDocument,
    // when the view may be gone.
    if (vi.explicitView == v)
        vi.explicitView = nullptr;
    if (defaultToo && vi.defaultView == v)
        vi.defaultView = nullptr;
}

// Opens the files a path names: every match of a pattern with '*' or '?'
// that is not a directory, or the one path. A missing file is offered for
// creation (edit) or made at once (new); a refusal ends the loop.
static void openLoop(IExApplication &app, const QString &path, bool makeNew)
{
    // The open documents are asked first, so one whose file is not on disk can still be brought
    // up. The result matters to the pattern loop alone, where false stops the remaining matches.
    auto openOne = [&](const QString &file) {
        if (app.findDocumentByPath(file) || QFileInfo::exists(file))
            return app.openDocument(file);
        if (makeNew)
            return app.newDocumentForPath(file);
        // Asked and made (or declined): the loop ends either way.
        return app.fileExistsOrOfferCreate(file) && app.openDocument(file);
    };
    if (!hasWildcard(path)) {
        openOne(path);
        return;
    }
    const QFileInfo info(path);
    const QDir dir(info.path());
    // "/work/a*.c" lists "/work" with the filter "a*.c", sorted by name and without descending
    // into subfolders. Hidden and system files count as matches. When nothing matches, the loop
    // does not run and no message is set.
    const QStringList names = dir.entryList(
        {info.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString full = dir.absoluteFilePath(name);
        if (QFileInfo(full).isDir())
            continue;
        if (!openOne(full))
            break;
    }
}

// The handlers return true after a refusal as well as after success; what went wrong is told
// through the engine's message, if at all. They capture nothing and take all their state from the
// SExCall.
void registerFileExCommands(CExCommandRegistry &r)
{
    r.add(EExCommand::Edit, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        QString &arg = x.arg;
        if (a.bang) {
            if (!text)
                return true;
            // Runs before the name check, so a comparison ends even when the reload is then
            // refused.
            v->endCompare();
            if (app.documentPath(v).isEmpty()) {
                vi.message = QStringLiteral("E1010:このドキュメントはファイル名を持っていません。");
                return true;
            }
            // The position in this string is the encoding number less one: "s" passes 1 and "j"
            // passes 3. Reordering the letters changes what each one selects. An empty, longer or
            // unknown argument falls to the plain reload.
            static const QString letters = QStringLiteral("sejlbu");
            if (arg.size() == 1 && letters.contains(arg[0]))
                app.reloadWithEncoding(v, int(letters.indexOf(arg[0])) + 1);
            else
                app.reloadDiscardingUndo(v);
            return true;
        }
        if (arg.isEmpty()) {
            app.showOpenDialog();
            return true;
        }
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        if (isAddress(arg)) {
            app.openDocument(arg);
            return true;
        }
        QString full;
        if (fileToOpen(vi, app, arg, full))
            openLoop(app, full, false);
        return true;
    });
    constexpr ExHandler editAs = [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.message = kNoFileName;
            return true;
        }
        // Unlike :edit, an address ends the command here without a message.
        if (!exExpandFileArgument(vi, v, arg) || isAddress(arg))
            return true;
        QString full;
        if (!fileToOpen(vi, app, arg, full))
            return true;
        const bool binary = a.command == EExCommand::EditAsBinary;
        // The switches belong to the application and outlast this call, so they are set only after
        // the early returns and put back right after the loop. Binary passes true and true, text
        // passes false and false; the state put back is the fixed pair true and false, not a
        // remembered one.
        app.setOpenSwitches(binary, binary);
        openLoop(app, full, false);
        app.setOpenSwitches(true, false);
        return true;
    };
    r.add(EExCommand::EditAsBinary, ExServesAny, EExStage::Application, editAs);
    r.add(EExCommand::EditAsText, ExServesAny, EExStage::Application, editAs);
    // :new, and :n with a name.
    constexpr ExHandler newDocument = [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const EExViewKind kind = x.kind;
        const bool text = x.text;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            app.newUntitledDocument();
            return true;
        }
        // In a view that is not text, the argument is taken literally, without placeholder
        // expansion.
        if (text && !exExpandFileArgument(vi, v, arg))
            return true;
        const QString full = exAbsolutePath(app, arg);
        // A document already open under this path is brought up through openDocument, ahead of the
        // directory view's own way of creating files.
        if (app.findDocumentByPath(full)) {
            app.openDocument(full);
            return true;
        }
        if (kind == EExViewKind::Directory) {
            app.directoryViewCreateFile(v, full);
            return true;
        }
        openLoop(app, full, true);
        return true;
    };
    r.add(EExCommand::New, ExServesAny, EExStage::Application, newDocument);
    r.add(EExCommand::NextWindow, ExServesAny, EExStage::Application, [](SExCall &x) {
        // newDocument can be called without a capture because it is constexpr; making it an
        // ordinary local would break this lambda.
        if (!x.arg.isEmpty())
            return newDocument(x);
        x.app.activateNextWindow(false);
        return true;
    });
    r.add(EExCommand::SaveAs, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        QString &arg = x.arg;
        if (!v)
            return true;
        if (arg.isEmpty()) {
            vi.message = kNoFileName;
            return true;
        }
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        const QString full = exAbsolutePath(app, arg);
        // Applies to the document's own file too: saving under its present name needs the bang
        // once that file exists.
        if (QFileInfo::exists(full) && !a.bang) {
            vi.message = QStringLiteral("E1003:ファイルが既に存在しています。saveAs! を使ってください。");
            return true;
        }
        // The general text fills in only when the message is still empty, so a more exact reason
        // set during the save is kept.
        if (!app.saveDocumentAs(v, full) && vi.message.isEmpty())
            vi.message = QStringLiteral("ファイル保存できませんでした。");
        return true;
    });
    r.add(EExCommand::Exit, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool exitAtQ = vi.gbool(GB::exitAtQCmd);
        const bool ignoreDirs = vi.gbool(GB::exitQcmdIgnDirView);
        // Saving comes first, and a failed save leaves the document open and the command without
        // further effect.
        if (!v || !app.saveDocument(v))
            return true;
        // Read before the close, because the view may no longer be usable afterwards.
        const QString closed = app.documentPath(v);
        // The count still includes the document about to close, hence at most 1 here and 0 after
        // the close. With two documents open the flag stays unset and the application keeps
        // running.
        if (exitAtQ && app.openDocumentCount(ignoreDirs) <= 1)
            app.setClosingForExit(true);
        app.closeDocument(v, true);
        forgetClosedView(vi, v, false);
        if (exitAtQ && app.openDocumentCount(ignoreDirs) == 0) {
            app.saveOpenedDocuments(closed);
            app.sendCommand(ExCmdAppExit);
        }
        app.setClosingForExit(false);
        return true;
    });
    r.add(EExCommand::Quit, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool exitAtQ = vi.gbool(GB::exitAtQCmd);
        const bool ignoreDirs = vi.gbool(GB::exitQcmdIgnDirView);
        if (!v)
            return true;
        if (exitAtQ && app.openDocumentCount(ignoreDirs) <= 1)
            app.setClosingForExit(true);
        const QString closed = app.documentPath(v);
        // Without the bang the close can be refused; then the view pointers stay as they are and
        // no exit follows.
        const bool done = app.closeDocument(v, a.bang);
        if (done)
            forgetClosedView(vi, v, true);
        if (done && exitAtQ && app.openDocumentCount(ignoreDirs) == 0) {
            // The last document is already closed at this point, so its path is handed over
            // separately. :QuitAll instead saves while the documents are open and passes an empty
            // string.
            app.saveOpenedDocuments(closed);
            app.sendCommand(ExCmdAppExit);
        }
        // Also reached after a refused close, so the flag does not remain set while the
        // application goes on.
        app.setClosingForExit(false);
        return true;
    });
    r.add(EExCommand::QuitAll, ExServesAny, EExStage::Application, [](SExCall &x) {
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        // Must precede closeAllDocuments, after which no open documents would be left to record.
        app.saveOpenedDocuments(QString());
        app.setClosingForExit(true);
        // On success the flag stays set while the exit command goes out; it is cleared only when a
        // close was refused.
        if (app.closeAllDocuments(a.bang))
            app.sendCommand(ExCmdAppExit);
        else
            app.setClosingForExit(false);
        return true;
    });
    r.add(EExCommand::CloseAll, ExServesAny, EExStage::Application, [](SExCall &x) {
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        app.saveOpenedDocuments(QString());
        app.closeAllDocuments(a.bang);
        return true;
    });
    r.add(EExCommand::ExitAll, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.postCommand(ExCmdSaveAllExit);
        return true;
    });
    r.add(EExCommand::WriteAll, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.autoSaveDocuments();
        return true;
    });
    r.add(EExCommand::Diff, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        QString &arg = x.arg;
        if (!text) {
            vi.message = QStringLiteral("文書ビュー以外の diff は実行できません。");
            return true;
        }
        bool list = vi.gbool(GB::diffOutput);
        // Everything from the first '>' on is cut off and merely turns the list on: "a.txt > out"
        // compares with "a.txt", and "out" is not used. A lone ">" leaves an empty argument and so
        // opens the dialog.
        if (const qsizetype gt = arg.indexOf(QChar(u'>')); gt >= 0) {
            list = true;
            arg = arg.left(gt).trimmed();
        }
        QString error;
        if (arg.isEmpty()) {
            // The dialog starts from the alternate path, else from the document's own folder, else
            // from an empty path.
            QString start = app.alternatePath();
            if (start.isEmpty() && !app.documentPath(v).isEmpty())
                start = QFileInfo(app.documentPath(v)).absolutePath();
            app.showDiffDialog(v, start, error);
        } else {
            if (!exExpandFileArgument(vi, v, arg))
                return true;
            // Strips trailing separators, "src//" to "src", but keeps the last character so that
            // "/" survives.
            while (arg.size() > 1 && (arg.endsWith(QChar(u'/')) || arg.endsWith(QChar(u'\\'))))
                arg.chop(1);
            const QString full = exAbsolutePath(app, arg);
            const QFileInfo info(full);
            // Open documents win over the disk, so a comparison uses a document even when its file
            // does not exist. The full path is tried first, then the argument as typed, for
            // documents known under a name that is not an absolute path.
            if (app.findDocumentByPath(full)) {
                app.compareWithDocument(v, full, list, error);
            } else if (app.findDocumentByPath(arg)) {
                app.compareWithDocument(v, arg, list, error);
            } else if (!info.exists()) {
                vi.message = QStringLiteral("存在しないファイル／ディレクトリです。");
            } else if (info.isDir()) {
                // A folder stands for the file of the same name inside it: with "/work/a.txt"
                // open, "/old" compares with "/old/a.txt". That needs a document with a name.
                const QString own = app.documentPath(v);
                if (own.isEmpty())
                    vi.message = QStringLiteral("このドキュメントはファイル名を持っていません。");
                else
                    app.compareWithPath(v, QDir(full).absoluteFilePath(QFileInfo(own).fileName()), list, error);
            } else {
                app.compareWithPath(v, full, list, error);
            }
        }
        // Copied only when filled, so messages set directly in the branches above are not wiped.
        if (!error.isEmpty())
            vi.message = error;
        return true;
    });
    r.add(EExCommand::DiffLog, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        if (text)
            app.manageGenerationBackups(v);
        return true;
    });
    r.add(EExCommand::DiffLogGet, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        QString &arg = x.arg;
        if (text)
            app.restoreRevision(v, arg);
        return true;
    });
    r.add(EExCommand::DiffLogComment, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        QString &arg = x.arg;
        // Without a text view, a comment or a file name, the command does nothing and says
        // nothing.
        if (text && !arg.isEmpty() && !app.documentPath(v).isEmpty())
            app.saveWithComment(v, arg);
        return true;
    });
    r.add(EExCommand::DiffLogHistory, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        QString &arg = x.arg;
        // toInt gives 0 for an empty or non-numeric argument, so these, like zero and negative
        // numbers, fall back to 2; "7" passes 7.
        int days = arg.toInt();
        app.printDiffLogHistory(days > 0 ? days : 2);
        return true;
    });
    r.add(EExCommand::LongestCommonSequence, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        if (!text)
            return true;
        // The leading newline is printed even when there are no common runs.
        QString out = QStringLiteral("\n");
        for (const SExCommonRun &r : app.commonRuns(v))
            out += QStringLiteral("line1 = %1, line2 = %2, count = %3\n").arg(r.line1).arg(r.line2).arg(r.count);
        vi.printToOutput(out);
        return true;
    });
    constexpr ExHandler saveSession = [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.message = QStringLiteral("オープンファイルリストを保存するファイル名を指定してください。");
            return true;
        }
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        const QString full = exAbsolutePath(app, arg);
        // The existence check comes before the effect gate, so an existing file is reported
        // without asking the gate.
        if (QFileInfo::exists(full) && !a.bang) {
            vi.message = QStringLiteral("'%1' は既に存在しています。上書きする場合は :saveSession! を使ってください。")
                             .arg(full);
            return true;
        }
        // A refusal by the gate ends the command with no message from here.
        if (!effectAllowed(EEffect::File, full))
            return true;
        QString result;
        app.saveSessionFile(full, result);
        if (!result.isEmpty())
            vi.message = result;
        return true;
    };
    // Both ids share one handler that does not look at the command id, so they behave alike, down
    // to the wording of the messages.
    r.add(EExCommand::SaveSession, ExServesAny, EExStage::Application, saveSession);
    r.add(EExCommand::SaveOpenFilesList, ExServesAny, EExStage::Application, saveSession);
    constexpr ExHandler loadSession = [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.message = QStringLiteral("オープンファイルリストのファイル名を指定してください。");
            return true;
        }
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        // The list is a file read; the documents it names are judged as
        // they open (a slice at a time, under the same judge).
        const QString full = exAbsolutePath(app, arg);
        if (!effectAllowed(EEffect::File, full))
            return true;
        // The file's existence is not checked beforehand, and nothing is reported here about the
        // outcome.
        app.loadOpenFilesList(full);
        return true;
    };
    r.add(EExCommand::LoadSession, ExServesAny, EExStage::Application, loadSession);
    r.add(EExCommand::LoadOpenFilesList, ExServesAny, EExStage::Application, loadSession);
    r.add(EExCommand::DocumentProperties, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        if (text)
            app.showDocumentProperties(v);
        return true;
    });
}
