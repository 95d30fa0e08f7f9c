// The ex commands for windows and the output, settings, maps and symbols,
// the built-in tests, folders, grep, tags and addresses. Each reads its
// argument, checks it and reports in the engine's message; the application
// (IExApplication) does the work.

#include "edit/exapp.h"
#include "edit/exargs.h"
#include "edit/exregistry.h"
#include "edit/viengine.h"
#include "engine/asciichar.h"
#include "engine/editengine.h"
#include "engine/effectgate.h"
#include "engine/syserror.h"
#include "engine/testframework.h"
#include "search/grep.h"
#include "settings/diraliases.h"
#include "settings/globalabbrevs.h"
#include "settings/ppeval.h"
#include "settings/typehelp.h"
#include "settings/typename.h"
#include "settings/typesettingsmgr.h"
#include "view/viewcore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Shared by the handlers that work on a text view and can do nothing elsewhere, such as
// PrintRegisters and Test.
const QString kNotTextView = QStringLiteral("通常ビューがアクティブではありません。");
const QString kEvalFailed = QStringLiteral("(?\?\?)");

// The limit of 128 is needed because QChar::isLetter also accepts letters outside ASCII, such as
// kana, which must not begin a #define name.
bool isIdentStart(QChar c)
{
    return c.unicode() < 128 && (c.isLetter() || c == QChar(u'_'));
}

// Later characters may also be digits: x2 is read whole, while 2x already fails at isIdentStart.
bool isIdentChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QChar(u'_'));
}

// Where the test output goes while :ut runs.
CViEngine *testEngine = nullptr;
// The log written by testOutputToLog; while it is empty that function drops the text. The UnitTest
// handler sets it for ":ut -", once the effect gate has agreed.
QString testLogPath;

// An output function is handed only the text, so it finds the engine through testEngine, which the
// UnitTest handler sets before it installs this function.
void testOutputToApp(const QString &text)
{
    if (testEngine)
        testEngine->printToOutput(text);
}

// Opens, appends and closes at each call, so what was reported so far is already in the file if a
// later test ends the program. When the log cannot be opened the text is dropped without a
// message.
void testOutputToLog(const QString &text)
{
    if (testLogPath.isEmpty())
        return;
    QFile f(testLogPath);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(text.toUtf8());
}

// Reads a double-quoted text at p (on the quote); \" stands for a quote.
QString readQuoted(const QString &s, qsizetype &p)
{
    // On return p is just past the closing quote, where the caller goes on reading. For "a\"b" c
    // the result is a"b and p is on the space before c. A backslash before another character is
    // kept, so the separators within a Windows path survive.
    QString out;
    ++p;
    while (p < s.size() && s[p] != QChar(u'"')) {
        if (s[p] == QChar(u'\\') && p + 1 < s.size() && s[p + 1] == QChar(u'"'))
            ++p;
        out += s[p++];
    }
    // Without a closing quote the text runs to the end of s, and p stays at s.size() rather than
    // passing it.
    if (p < s.size())
        ++p;
    return out;
}

// Skips spaces only; a tab stays and becomes part of the next word. The #define handler, which
// accepts tabs too, has its own loops.
void skipSpaces(const QString &s, qsizetype &p)
{
    while (p < s.size() && s[p] == QChar(u' '))
        ++p;
}

// The sound of a :ut summary: a file, or one file of a folder chosen at
// random (names beginning with '.' left out); empty when none.
QString chooseSound(const QString &setting)
{
    if (setting.isEmpty())
        return QString();
    // A setting that is not a folder is returned as it stands, without a check that the file
    // exists.
    const QFileInfo info(setting);
    if (!info.isDir())
        return setting;
    const QDir dir(setting);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.startsWith(u'.'); }),
                names.end());
    if (names.isEmpty())
        return QString();
    // bounded() excludes its upper limit, so with 3 names the index is 0, 1 or 2. The test for an
    // empty list above must come first, since there would be no index to draw. The folder is put
    // in front because entryList gives bare names.
    return dir.absoluteFilePath(names[int(QRandomGenerator::global()->bounded(quint32(names.size())))]);
}

// Filler that makes the lines of the :testbu file long, so that a few thousand of them make a
// large file.
const QString kPadding = QStringLiteral("paddingpaddingpaddingpaddingpaddingpaddingpaddingpaddingpaddingpaddi");

// A "testbu.out" written by :testbu ends with its end line (the random
// edits never touch the last line).
bool isTestBackupFile(const QString &path)
{
    // Guards an existing file from being overwritten by runTestBackup. A file that cannot be
    // opened counts as foreign, so the test refuses to start.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // Only the last 200 bytes are read, however large the file is; the end line takes about 43
    // bytes and fits easily. The maximum with 0 keeps the seek valid for a file shorter than that.
    f.seek(std::max<qint64>(0, size - 200));
    const QString tail = QString::fromUtf8(f.readAll());
    // [^\n]* holds the match to a single line, and the optional \r and \n accept either line
    // ending. This pattern must be kept in step with the end line that runTestBackup builds, or
    // the test will refuse its own file on the next run.
    static const QRegularExpression end(QStringLiteral("org 999999 [^\n]* === EOF ===\r?\n?$"));
    return end.match(tail).hasMatch();
}

// A map whose keys reach the shell (":!", "!" filters, ":w !cmd") runs a
// program when the user next types its keys: under a script, making it is
// judged as that program.
bool mappingAllowed(const QString &rhs)
{
    // The test is wide on purpose of its form: a ! anywhere in the text brings in the gate, since
    // the position alone does not tell how the keys will be read. Without a ! the gate is not
    // asked at all.
    return !rhs.contains(u'!') || effectAllowed(EEffect::Program, rhs);
}

// An alias under a name that would otherwise find a built-in command (":w"
// finds "write") replaces that command for the user: a privileged change.
bool aliasNameAllowed(const QString &name)
{
    // The name is compared as the beginning of each built-in name, the way a shortened command is
    // looked up: w is judged because write starts with it, while writex is the beginning of no
    // such name and passes. An empty name begins every entry and is judged too. The view borrows
    // the characters of name, and the table ends at an entry with a null name.
    const std::u16string_view key(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
    for (const CViEngine::SExCommandEntry *e = CViEngine::exCommandTable(); e->name; ++e)
        if (std::u16string_view(e->name).starts_with(key))
            return effectAllowed(EEffect::Setting, QStringLiteral("exmap ") + name);
    return true;
}

}  // namespace

// Splits at the first run of spaces: "ab  cd ef" gives ab and "cd ef". The result says whether
// there was a space, not whether a second word follows: "ab " returns true with an empty rest.
// Callers use false to tell a lone word, which removes an abbreviation but leaves maps and aliases
// alone. Leading spaces are not skipped, so they give an empty first word.
bool exSplitFirstWord(const QString &arg, QString &first, QString &rest)
{
    const qsizetype sp = arg.indexOf(QChar(u' '));
    if (sp < 0) {
        first = arg;
        rest.clear();
        return false;
    }
    first = arg.left(sp);
    qsizetype p = sp;
    skipSpaces(arg, p);
    rest = arg.mid(p);
    return true;
}

// Reads pattern, directory and extensions in that order; parts not given stay empty and the Grep
// handler fills them in. For "foo bar" src c h the pattern is foo bar, the directory src and the
// extensions "c h", since the last part takes all that remains.
SExGrepArgs exSplitGrepArguments(const QString &argument)
{
    SExGrepArgs g;
    qsizetype p = 0;
    skipSpaces(argument, p);
    const QString arg = argument.mid(p);
    p = 0;
    // A single word is the pattern as typed. This is settled before quotes are considered, so the
    // code below can rely on at least one space being present.
    if (!arg.contains(QChar(u' '))) {
        g.pattern = arg;
        return g;
    }
    if (arg.startsWith(QChar(u'"'))) {
        g.pattern = readQuoted(arg, p);
    } else {
        const qsizetype sp = arg.indexOf(QChar(u' '));
        g.pattern = arg.left(sp);
        p = sp;
    }
    skipSpaces(arg, p);
    if (p < arg.size() && arg[p] == QChar(u'"')) {
        g.directory = readQuoted(arg, p);
        return g;
    }
    // With only a trailing space after the pattern, p is already at the end: nothing is found and
    // mid(p) yields an empty directory, which the Grep handler takes as the current one.
    const qsizetype sp = arg.indexOf(QChar(u' '), p);
    if (sp < 0) {
        g.directory = arg.mid(p);
        return g;
    }
    g.directory = arg.mid(p, sp - p);
    p = sp;
    skipSpaces(arg, p);
    g.extensions = arg.mid(p);
    return g;
}

// Prints nothing when there is no application or no settings manager, which is the case with a
// fake that keeps the defaults. The std::map puts the rows in order of the type name.
void CViEngine::printAllTypeMappings()
{
    CTypeSettingsMgr *mgr = exApp ? exApp->typeSettingsMgr() : nullptr;
    if (!mgr)
        return;
    std::map<QString, QString> map;
    mgr->typeMapText(map);
    if (map.empty()) {
        printToOutput(QStringLiteral("No type map.\n"));
        return;
    }
    // In "type\text" the \t is a tab, so the heading reads type, tab, ext and lines up with the
    // rows below.
    QString out = QStringLiteral("\r\ntype\text\r\n-------\t-------\r\n");
    for (const auto &[type, exts] : map)
        out += type + QChar(u'\t') + exts + QStringLiteral("\r\n");
    printToOutput(out);
}

// :testbu: a large file saved, edited at random and reloaded, passes times.
static void runTestBackup(CViEngine &vi, IExApplication &app, int passes)
{
    // The name is fixed and lies in the application's current directory. An existing file is
    // reused only when it carries the end line of an earlier run; any other file stops the test
    // before anything is written.
    const QString path = QDir(app.currentDirectory()).absoluteFilePath(QStringLiteral("testbu.out"));
    if (QFileInfo::exists(path) && !isTestBackupFile(path)) {
        vi.message = QStringLiteral("'%1' は既に存在しています。").arg(path);
        return;
    }
    vi.printToOutput(QStringLiteral("世代バックアップテストを開始します。\n"));
    CTypeSettingsMgr *mgr = app.typeSettingsMgr();
    // Without a settings manager the engine is built with null settings. It is separate from the
    // engine of the user's view, so the edits do not touch an open document.
    CEditEngine engine(mgr ? mgr->typeSettings(QStringLiteral("OUT")) : nullptr);
    auto now = []() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); };
    QString body;
    const QString time = now();
    for (int i = 1; i <= 6000; ++i)
        body += QStringLiteral("org %1 %2 %3\n").arg(i, 6, 10, QChar(u'0')).arg(time, kPadding);
    body += QStringLiteral("org 999999 %1 === EOF ===\n").arg(time);
    STextPos at(1, 0);
    engine.insertRaw(at, body);
    if (!engine.saveWholeFile(path, false)) {
        vi.message = saveFailedMessage(engine.lastSaveError());
        return;
    }
    auto *rng = QRandomGenerator::global();
    for (int pass = 1; pass <= passes; ++pass) {
        vi.printToOutput(QStringLiteral("#%1\n").arg(pass));
        const QString stamp = now();
        for (int k = 0; k < 60; ++k) {
            const int count = engine.lineCount();
            // With fewer than three lines the edits of this pass stop. This also keeps the range
            // of the draw below above zero, as deletions may have shortened the text.
            if (count < 3)
                break;
            // n runs from 1 to count - 1: with 10 lines, from 1 to 9. Line n + 1 is therefore
            // within the text for the three edits, which use its start as their end or insertion
            // point.
            const int n = int(rng->bounded(quint32(count - 1))) + 1;
            switch (rng->bounded(3)) {
            case 0:
                engine.deleteText(STextPos(n, 0), STextPos(n + 1, 0));
                break;
            case 1: {
                // Inserts at the start of the line after n. The inserted text ends with a line
                // break, so the line found there moves down whole and the last line stays last.
                STextPos p(n + 1, 0);
                engine.insertText(p, QStringLiteral("ins #%1 %2 %3 \n").arg(pass, 5).arg(stamp, kPadding));
                break;
            }
            default: {
                STextPos end;
                // Replaces line n together with its line break, and the new text brings its own,
                // so the number of lines does not change.
                engine.replaceText(STextPos(n, 0),
                                   STextPos(n + 1, 0),
                                   QStringLiteral("rep #%1 %2 %3 \n").arg(pass, 5).arg(stamp, kPadding),
                                   end);
                break;
            }
            }
        }
        // The reload runs only after a successful save, so the next pass edits what was read back
        // from the disk and not what was left in memory.
        if (!engine.saveWholeFile(path, false) || !engine.resetAndLoad(nullptr, path, 0)) {
            vi.message = saveFailedMessage(engine.lastSaveError());
            return;
        }
    }
    vi.printToOutput(QStringLiteral("finished testbu.\n"));
}

// The handlers capture nothing and get all they need from SExCall, which lets one constexpr
// handler be registered for several commands and tell them apart by the command in the arguments.
// Each returns true, also after a refusal or a bad argument; a problem is told through the
// engine's message or a message box, or passed over in silence.
void registerApplicationExCommands(CExCommandRegistry &r)
{
    // ---- windows, output and the application ----
    r.add(EExCommand::PrevWindow, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.activateNextWindow(true);
        return true;
    });
    constexpr ExHandler otherTab = [](SExCall &x) {
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        app.activateNextTab(a.command == EExCommand::PrevTab);
        return true;
    };
    r.add(EExCommand::NextTab, ExServesAny, EExStage::Application, otherTab);
    r.add(EExCommand::PrevTab, ExServesAny, EExStage::Application, otherTab);
    r.add(EExCommand::Marks, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        // The dialog gets a null view when the command was typed outside a text view, so an
        // implementation of jumpToMarkDialog must accept null.
        app.jumpToMarkDialog(text ? v : nullptr);
        return true;
    });
    r.add(EExCommand::ClearRecentFiles, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        // No and Cancel both leave the history as it is. Since the default answer of
        // IExApplication is Cancel, a fake that does not override the question clears nothing.
        if (app.askYesNoCancel(QStringLiteral("最近のファイル履歴を全消去します。\r\n後悔しませんか？")) == ExAnswerYes)
            app.clearRecentFilesButFirst();
        return true;
    });
    r.add(EExCommand::RemoveFavoriteDirectories, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        IViHost *v = x.view;
        if (!app.removeFavoriteDirectories() && v)
            v->messageBox(QStringLiteral("m_pFavoriteDirList == NULL"));
        return true;
    });
    r.add(EExCommand::ClearOutput, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.clearOutput();
        return true;
    });
    r.add(EExCommand::OutputToNew, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.copyOutputToNewDocument();
        return true;
    });
    r.add(EExCommand::RunCommandId, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        QString &arg = x.arg;
        // Only the leading ASCII digits count, so 57600abc means 57600; the test against 128 is
        // there because isDigit accepts digits of other scripts.
        qsizetype n = 0;
        while (n < arg.size() && arg[n].isDigit() && arg[n].unicode() < 128)
            ++n;
        // Keeps the low 16 bits: 65537 becomes 1, and 65536 becomes 0. No digits, or a number too
        // large for toLongLong, also give 0, and 0 is not sent.
        const int id = int(arg.left(n).toLongLong() & 0xFFFF);
        if (id != 0)
            app.sendCommand(id);
        return true;
    });
    r.add(EExCommand::CommandHistory, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        vi.printToOutput(QStringLiteral("\n") + app.commandHistoryDump(30));
        return true;
    });
    r.add(EExCommand::PrintKeyMacro, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        vi.printToOutput(QStringLiteral("\n") + app.keyMacroDump());
        return true;
    });
    r.add(EExCommand::PrintRegisters, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        if (!text) {
            vi.message = kNotTextView;
            return true;
        }
        vi.mode = EViMode::Command;
        app.yankBufferDialog(v);
        return true;
    });
    r.add(EExCommand::PrintOutlineTree, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        const QString tree = app.outlineTreeDump();
        // Null, not empty, means that there is no outline bar. A bar with an empty tree still
        // prints a line break, so an implementation must return a non-null string for it.
        if (!tree.isNull())
            vi.printToOutput(tree + QStringLiteral("\n"));
        return true;
    });
    r.add(EExCommand::Telop, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.showTypedKeysWindow();
        return true;
    });
    r.add(EExCommand::Crash, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        if (app.askYesNoCancel(QStringLiteral("ほんとにクラッシュさせる？")) == ExAnswerYes)
            app.crash();
        return true;
    });
    r.add(EExCommand::CrashDialog, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.checkCrashLog();
        return true;
    });
    // ---- abbreviations, maps and aliases ----
    r.add(EExCommand::Abbreviate, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        const bool text = x.text;
        const QString &raw = x.raw;
        CGlobalValues *gs = vi.settingValues();
        if (!gs)
            return true;
        if (raw.isEmpty()) {
            QString out = QStringLiteral("global ab:\r\n");
            // Inside this loop, and the one for the type below, x is the expansion and hides the
            // call of the same name; take what is needed from the call before the loops.
            for (const auto &[k, x] : globalAbbreviations(*gs))
                out += k + QChar(u' ') + x + QStringLiteral("\r\n");
            // The abbreviations of the file type are added only for a text view that has type
            // settings; the commands below change the global ones alone.
            if (CTypeSettings *ts = text ? vi.typeSettings() : nullptr) {
                out += QStringLiteral("type ") + typeNameOf(ts) + QStringLiteral(" ab:\r\n");
                for (const auto &[k, x] : typeHelpOf(ts)->abbrevMap)
                    out += k + QChar(u' ') + x + QStringLiteral("\r\n");
            }
            vi.printToOutput(out);
            return true;
        }
        QString key, expansion;
        // A lone word removes its abbreviation, and "foo bar baz" makes foo stand for "bar baz".
        // "foo " with a trailing space takes the second branch and sets an empty expansion.
        if (!exSplitFirstWord(raw, key, expansion))
            removeGlobalAbbreviation(*gs, key);
        else
            setGlobalAbbreviation(*gs, key, expansion);
        return true;
    });
    r.add(EExCommand::Map, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        const QString &raw = x.raw;
        if (raw.isEmpty()) {
            QString out;
            vi.listMappings(out);
            vi.printToOutput(out);
            return true;
        }
        QString keys, rhs;
        // A lone word changes nothing. The gate is asked before addMapping, so a refused map
        // leaves the existing ones untouched, and the message below is kept for a conflict between
        // maps.
        if (!exSplitFirstWord(raw, keys, rhs) || !mappingAllowed(rhs))
            return true;
        if (!vi.addMapping(keys, rhs))
            vi.message = QStringLiteral("ambiguous mapping です。");
        return true;
    });
    r.add(EExCommand::Unmap, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        QString &arg = x.arg;
        if (!vi.removeMapping(arg))
            vi.message = QStringLiteral("そのマッピングはありません。");
        return true;
    });
    r.add(EExCommand::ExMap, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        const QString &raw = x.raw;
        if (raw.isEmpty()) {
            QString out;
            for (const auto &[name, value] : vi.exAliases)
                out += QString::asprintf("%-8s", name.toUtf8().constData()) + value + QStringLiteral("\r\n");
            vi.printToOutput(out);
            return true;
        }
        QString name, value;
        if (!exSplitFirstWord(raw, name, value))
            return true;
        // Trailing white space is dropped before the checks and the storing, so "gg grep foo  "
        // stores "grep foo".
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
        // Both the name and the value must pass before the table changes; when the name is
        // refused, the value is no longer judged. An existing alias of the same name is then
        // replaced.
        if (!aliasNameAllowed(name) || !mappingAllowed(value))
            return true;
        vi.exAliases[name] = value;
        return true;
    });
    r.add(EExCommand::UnExMap, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        QString &arg = x.arg;
        vi.exAliases.erase(arg);
        return true;
    });
    // ---- the type map and settings files ----
    r.add(EExCommand::TypeMap, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.printAllTypeMappings();
            return true;
        }
        const qsizetype eq = arg.indexOf(QChar(u'='));
        if (eq < 0) {
            vi.message = QStringLiteral("E1110:構文エラー typemap <ext>[,<ext>...]=<type>");
            return true;
        }
        CTypeSettingsMgr *mgr = app.typeSettingsMgr();
        if (!mgr)
            return true;
        // Split at the first =, so c,h=CPP hands over "c,h" and "CPP". The mapping has to be done
        // before typeMapChanged, which saves the map and gives open documents their types from it.
        mgr->mapExtensions(arg.left(eq), arg.mid(eq + 1).trimmed());
        app.typeMapChanged();
        return true;
    });
    r.add(EExCommand::PrintTypeMap, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        CTypeSettingsMgr *mgr = app.typeSettingsMgr();
        if (!mgr)
            return true;
        std::map<QString, QString> map;
        mgr->typeMapText(map, arg);
        if (map.empty()) {
            vi.printToOutput(QStringLiteral("No type map.\n"));
            return true;
        }
        QString out = QStringLiteral("\r\ntype\text\r\n-------\t-------\r\n");
        for (const auto &[type, exts] : map)
            out += type + QChar(u'\t') + exts + QStringLiteral("\r\n");
        vi.printToOutput(out);
        return true;
    });
    constexpr ExHandler settingsFile = [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        QString &arg = x.arg;
        CTypeSettingsMgr *mgr = app.typeSettingsMgr();
        if (arg.isEmpty() || !mgr)
            return true;
        // The argument is expanded and made absolute first, so the effect gate and the messages
        // below deal with the very path that is read or written.
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        const QString path = exAbsolutePath(app, arg);
        if (a.command == EExCommand::ReadSettings) {
            if (!QFileInfo(path).isFile()) {
                vi.message = QStringLiteral("%1 は存在しません。").arg(path);
                return true;
            }
            if (!effectAllowed(EEffect::File, path))
                return true;
            if (!mgr->importStg(path))
                vi.message = QStringLiteral("'%1' が読み込めませんでした。").arg(path);
            // Runs after a failed import too; the message set above still tells of the failure.
            app.reapplySettingsToDocuments();
            return true;
        }
        if (!effectAllowed(EEffect::File, path))
            return true;
        // Loading must come before exportStg to have an effect on what is written. WriteSettings
        // skips it and exports from the manager as it stands.
        if (a.command == EExCommand::WriteAllSettings)
            mgr->loadAllTypes();
        if (!mgr->exportStg(path, true, 2, nullptr, true))
            vi.message = QStringLiteral("ファイル保存できませんでした。");
        return true;
    };
    r.add(EExCommand::ReadSettings, ExServesAny, EExStage::Application, settingsFile);
    r.add(EExCommand::WriteSettings, ExServesAny, EExStage::Application, settingsFile);
    r.add(EExCommand::WriteAllSettings, ExServesAny, EExStage::Application, settingsFile);
    // ---- #define symbols ----
    constexpr ExHandler define = [](SExCall &x) {
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const QString &raw = x.raw;
        CSimpleDefineMap *map = app.defineMap(v);
        qsizetype p = 0;
        while (p < raw.size() && isSpaceOrTab(raw[p]))
            ++p;
        // Takes the whole rest of the line as the name, without the identifier test below: "  FOO
        // BAR " removes "FOO BAR". It can thus remove a name that Define would not accept.
        if (a.command == EExCommand::RemoveDefine) {
            QString name = raw.mid(p);
            while (!name.isEmpty() && isSpaceOrTab(name.back()))
                name.chop(1);
            if (name.isEmpty() || !map)
                return true;
            map->remove(name);
            app.reapplySettingsToDocuments();
            return true;
        }
        // If the first character cannot begin an identifier, p does not move and the name is
        // empty, as with 3D. Define then shows its dialog and Undefine does nothing.
        const qsizetype start = p;
        if (p < raw.size() && isIdentStart(raw[p]))
            while (p < raw.size() && isIdentChar(raw[p]))
                ++p;
        const QString name = raw.mid(start, p - start);
        if (a.command == EExCommand::Undefine) {
            if (name.isEmpty() || !map)
                return true;
            // Records the name in the table through define(), where RemoveDefine takes the entry
            // out. Anything typed after the name is ignored.
            map->define(name, 0, false);
            app.reapplySettingsToDocuments();
            return true;
        }
        // Tested before the null map, so the dialog can be shown even when the view has no table.
        if (name.isEmpty()) {
            app.showDefineDialog(v);
            return true;
        }
        if (!map)
            return true;
        while (p < raw.size() && isSpaceOrTab(raw[p]))
            ++p;
        // FOO alone is defined without a value, FOO 12 as the number 12, and FOO bar as text. Only
        // a leading ASCII digit makes a number, so FOO 12abc gives 12 and drops the rest, while
        // FOO -1 is kept as the text "-1". A number too large for int becomes 0.
        if (p >= raw.size()) {
            map->define(name);
        } else if (raw[p].isDigit() && raw[p].unicode() < 128) {
            qsizetype q = p;
            while (q < raw.size() && raw[q].isDigit() && raw[q].unicode() < 128)
                ++q;
            map->define(name, raw.mid(p, q - p).toInt());
        } else {
            map->defineText(name, raw.mid(p));
        }
        app.markProjectModified(v);
        app.reapplySettingsToDocuments();
        return true;
    };
    r.add(EExCommand::Define, ExServesAny, EExStage::Application, define);
    r.add(EExCommand::Undefine, ExServesAny, EExStage::Application, define);
    r.add(EExCommand::RemoveDefine, ExServesAny, EExStage::Application, define);
    // ---- script expressions ----
    r.add(EExCommand::Evaluate, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        const QString &raw = x.raw;
        QString result;
        // Evaluated with the view, so the script can use the active document and a text result
        // comes back in quotes. A failure leaves the clipboard as it was.
        if (app.evaluateExpression(raw, true, result)) {
            vi.message = result;
            app.setClipboardText(result);
        } else {
            vi.message = kEvalFailed;
        }
        return true;
    });
    r.add(EExCommand::EvaluateInsert, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        const QString &raw = x.raw;
        if (!text)
            return true;
        QString result;
        // Evaluated without the view, so a text result arrives without quotes, ready to be
        // inserted.
        if (app.evaluateExpression(raw, false, result))
            app.insertAtCaret(v, result);
        else
            vi.message = kEvalFailed;
        return true;
    });
    r.add(EExCommand::Variables, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        vi.printToOutput(app.scriptVariables());
        return true;
    });
    // ---- tests ----
    r.add(EExCommand::UnitTest, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        // The totals are global and must be cleared before the run, or the counts of an earlier
        // :ut would be carried into this one.
        testTotals = STestTotals{};
        if (arg == QLatin1String("-")) {
            const QString log = QDir(app.currentDirectory()).absoluteFilePath(QStringLiteral("zuno_test.log"));
            // Asked before testLogPath is set and the log opened, so a refusal leaves both alone
            // and runs no tests.
            if (!effectAllowed(EEffect::File, log))
                return true;
            testLogPath = log;
            // f ends with this block, so the heading is flushed and the file closed before
            // runUnitTests starts. testOutputToLog then appends its lines after the heading.
            QFile f(testLogPath);
            if (f.open(QIODevice::Append | QIODevice::Text))
                f.write(QDateTime::currentDateTime().toString(QStringLiteral("\n■ yyyy/MM/dd HH:mm:ss\n")).toUtf8());
            setTestOutput(testOutputToLog);
        } else {
            testEngine = &vi;
            setTestOutput(testOutputToApp);
        }
        const int failed = runUnitTests(arg);
        // Any number of failures other than 0 picks the failure sound. With an empty setting, or a
        // folder without usable files, nothing is played.
        const QString sound = chooseSound(vi.gstring(failed ? GS::utFailureSound : GS::utSuccessSound));
        if (!sound.isEmpty())
            app.playSound(sound);
        return true;
    });
    r.add(EExCommand::PerformanceTest, ExServesAny, EExStage::Application, [](SExCall &x) {
        IExApplication &app = x.app;
        app.performanceTest();
        return true;
    });
    r.add(EExCommand::TestBackup, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        // An empty argument or one that is no number gives 0, so these and negative numbers mean
        // 100 passes; ":testbu 5" makes five.
        int passes = arg.toInt();
        if (passes <= 0)
            passes = 100;
        runTestBackup(vi, app, passes);
        return true;
    });
    r.add(EExCommand::Test, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IViHost *v = x.view;
        const bool text = x.text;
        CViewCore *c = text ? v->viewCore() : nullptr;
        if (!c) {
            vi.message = kNotTextView;
            return true;
        }
        QFile f(c->getEngine()->filePath());
        if (c->getEngine()->filePath().isEmpty() || !f.open(QIODevice::ReadOnly))
            return true;
        // Reads and discards at most as many pieces as the document has lines, stopping early at
        // the end of the file. One read takes at most 2048 bytes, so a longer line uses up more
        // than one turn. Nothing is reported.
        for (int i = c->getEngine()->lineCount(); i > 0 && !f.atEnd(); --i)
            f.readLine(1024 * 2);
        return true;
    });
    // ---- folders ----
    r.add(EExCommand::ChangeDirectory, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        SExCommandArgs &a = x.args;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const EExViewKind kind = x.kind;
        const QString &raw = x.raw;
        QString &arg = x.arg;
        if (!raw.trimmed().isEmpty()) {
            // The history takes the argument as typed, before it is expanded or checked. A command
            // without an argument adds nothing.
            vi.directoryHistory.add(arg);
            app.saveDirectoryHistory();
        }
        const QString current = app.currentDirectory();
        QString dir = arg == QLatin1String(".") ? current : arg;
        if (!exExpandFileArgument(vi, v, dir))
            return true;
        // Tested after the expansion, so both a missing argument and one that expands to nothing
        // lead to the home directory of the settings.
        if (dir.isEmpty()) {
            dir = vi.gstring(GS::homeDir);
            if (dir.isEmpty()) {
                vi.message = QStringLiteral("ホームディレクトリが指定されていません。");
                return true;
            }
        }
        // A relative path is taken from the application's current directory, and cleanPath removes
        // the dots: from /a/b, ../c becomes /a/c. An absolute path replaces the current one.
        const QString full = QDir::cleanPath(QDir(current).absoluteFilePath(dir));
        if (!QFileInfo(full).isDir()) {
            vi.message = QStringLiteral("%1 は存在していないか、不正なディレクトリです。").arg(dir);
            return true;
        }
        app.setCurrentDirectory(full);
        // With ! a directory view is opened for the folder. Without it a directory view moves
        // there itself, and any other kind of view only sees the current directory change.
        if (a.bang)
            app.openDirectoryView(full);
        else if (kind == EExViewKind::Directory)
            app.directoryViewShow(v, full);
        return true;
    });
    r.add(EExCommand::PrintDirectory, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        vi.message = app.currentDirectory();
        return true;
    });
    r.add(EExCommand::MakeDirectory, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const EExViewKind kind = x.kind;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.message = QStringLiteral("新規ディレクトリ名が指定されていません。");
            return true;
        }
        if (!exExpandFileArgument(vi, v, arg))
            return true;
        const QString full = exAbsolutePath(app, arg);
        // A plain file of that name stops the command as well, before the gate is asked.
        if (QFileInfo::exists(full)) {
            vi.message = QStringLiteral("'%1' は既に存在しています。").arg(full);
            return true;
        }
        if (!effectAllowed(EEffect::File, full))
            return true;
        // mkdir makes one level only; a missing parent folder ends in the message below.
        if (!QDir().mkdir(full)) {
            vi.message = QStringLiteral("'%1' が作成できませんでした。").arg(full);
            return true;
        }
        if (kind == EExViewKind::Directory)
            app.directoryViewRefresh(v, full);
        return true;
    });
    // A directory view renames its selected entry and compares its panes
    // itself; elsewhere the commands do nothing.
    constexpr quint32 notDirectory = ExServesAny & ~ExServesDirectory;
    r.add(EExCommand::Rename, notDirectory, EExStage::Application, [](SExCall &x) {
        x.vi.message = QStringLiteral(":rename は ディレクトリビューでのみ有効なコマンドです。");
        return true;
    });
    r.add(EExCommand::CompareDirectories, notDirectory, EExStage::Application, [](SExCall &) { return true; });
    // ---- grep, tags and addresses ----
    r.add(EExCommand::Grep, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        const QString &raw = x.raw;
        QString &arg = x.arg;
        CGlobalValues *gs = vi.settingValues();
        if (arg.isEmpty()) {
            QString selected;
            if (CViewCore *c = text ? v->viewCore() : nullptr)
                c->getSelectedText(selected);
            app.openGrepDialog(selected);
            return true;
        }
        // Split from the raw text rather than from arg, which above only decides whether to open
        // the dialog.
        SExGrepArgs g = exSplitGrepArguments(raw);
        QString alias;
        if (gs && !g.directory.isEmpty()) {
            // The ~ is optional: ~src and src both look up the alias src. If there is none, the
            // directory stays as typed, with its ~.
            const QString name = g.directory.startsWith(QChar(u'~')) ? g.directory.mid(1) : g.directory;
            if (lookupDirAlias(*gs, name, alias))
                g.directory = alias;
        }
        // A named directory becomes the application's current one as a side effect, and is then
        // read back in the form the application keeps. If the change fails, the search is started
        // with the directory as given. Empty and "." use the current directory without changing
        // it.
        if (g.directory.isEmpty() || g.directory == QLatin1String(".") || app.setCurrentDirectory(g.directory))
            g.directory = app.currentDirectory();
        if (g.extensions.isEmpty()) {
            const QString list = vi.gstring(GS::grepExtList);
            // The list holds groups separated by commas, and the first is the default: "a;b,c"
            // gives "a;b". If the option is on and the document has a path, the group found for
            // that path takes its place; when none is found the default stays.
            g.extensions = list.section(QChar(u','), 0, 0);
            const QString own = app.documentPath(v);
            if (vi.gbool(GB::grepCrntExt) && !own.isEmpty()) {
                QString group;
                if (grepExtGroupFor(group, own, list))
                    g.extensions = group;
            }
        }
        app.startGrep(g.pattern, g.directory, g.extensions, vi.gstring(GS::noGrepExt));
        return true;
    });
    r.add(EExCommand::TagsJump, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        if (arg.isEmpty()) {
            vi.message = QStringLiteral(":ta[gsJump] [<scope>::]<symbol>[*]");
            return true;
        }
        const qsizetype sep = arg.indexOf(QStringLiteral("::"));
        // Only the first :: separates: A::B::c gives the scope A and the symbol B::c. A leading ::
        // gives an empty scope, the same as typing none.
        if (sep < 0)
            app.jumpToTag(QString(), arg);
        else
            app.jumpToTag(arg.left(sep), arg.mid(sep + 2));
        return true;
    });
    r.add(EExCommand::TagList, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        QString &arg = x.arg;
        if (arg.isEmpty())
            vi.message = QStringLiteral(":tagl[ist] <symbol>");
        else
            app.printTagMatches(arg);
        return true;
    });
    r.add(EExCommand::OpenUrl, ExServesAny, EExStage::Application, [](SExCall &x) {
        CViEngine &vi = x.vi;
        IExApplication &app = x.app;
        IViHost *v = x.view;
        const bool text = x.text;
        QString &arg = x.arg;
        QString url = arg;
        // The argument comes first, then the selection, then the link under the caret. A selection
        // is used even when it is blank, and one that spans lines ends the command at once.
        if (url.isEmpty() && text) {
            CViewCore *c = v->viewCore();
            if (c->selectionKind != 0) {
                c->getSelectedText(url);
                if (url.contains(QChar(u'\r')) || url.contains(QChar(u'\n')))
                    return true;
            } else {
                url = app.linkAtCaret(v);
            }
        }
        url = url.trimmed();
        if (url.isEmpty())
            return true;
        if (vi.gbool(GB::openWebByZuno)) {
            // The limit holds only for addresses the application opens itself: 256 characters
            // pass, 257 are refused.
            if (url.size() > 256) {
                if (v)
                    v->messageBox(QStringLiteral("URL が長すぎます。"));
                return true;
            }
            app.openDocument(url);
            return true;
        }
        static const QRegularExpression web(QStringLiteral("^(https?://|mailto:)"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (!web.match(url).hasMatch()
            && !app.askYesNo(QStringLiteral("'%1' は Web アドレスではありません。開きますか?").arg(url)))
            return true;
        if (!app.openUrlExternally(url) && v)
            v->messageBox(QStringLiteral("ブラウザの起動に失敗してしまいました。"));
        return true;
    });
}
