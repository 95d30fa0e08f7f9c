// Command-line parsing.
#include "shell/commandline.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Accepts ASCII digits and no others, so that subtracting '0' yields 0 to 9; QChar::isDigit would
// also let other scripts' digits through.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

QString baseDir(const SCommandLineEnv &env)
{
    // An empty currentDir in the environment falls back to the process's own working directory.
    return env.currentDir.isEmpty() ? QDir::currentPath() : env.currentDir;
}

QString absoluteOf(const QString &path, const SCommandLineEnv &env)
{
    // An absolute path ignores the base folder. cleanPath works on the text alone, so the file
    // need not exist: "../b.txt" from "/home/x" gives "/home/b.txt".
    return QDir::cleanPath(QDir(baseDir(env)).absoluteFilePath(path));
}

// Writes the rest of the option to value when the prefix matches, and leaves value alone
// otherwise. The prefix ignores case but the value keeps its own: "CMD=Foo" with "cmd=" gives
// "Foo".
bool hasPrefixCi(const QString &opt, const char *name, QString *value)
{
    const QString n = QString::fromLatin1(name);
    if (!opt.startsWith(n, Qt::CaseInsensitive))
        return false;
    *value = opt.mid(n.size());
    return true;
}

bool eqCi(const QString &opt, const char *name)
{
    return opt.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool eqCs(const QString &opt, const char *name)
{
    return opt == QLatin1String(name);
}

// Every entry of the folder that matches the wildcard name, as full paths.
QStringList expandWildcard(const QString &pattern, const SCommandLineEnv &env)
{
    // The wildcard works in the last path component; the folder part is taken literally. Folders
    // and hidden entries count as matches, sorted by name, and a pattern without matches yields an
    // empty list, so it adds no file.
    const QFileInfo fi(absoluteOf(pattern, env));
    QDir dir(fi.path());
    const QStringList names = dir.entryList(
        QStringList{fi.fileName()}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QStringList out;
    for (const QString &n : names)
        out.append(dir.absoluteFilePath(n));
    return out;
}

}  // namespace

// Reads blanks or tabs, an optional sign and digits, then ignores what follows: " -12abc" gives
// -12. Without a digit it returns false and leaves out unchanged.
bool scanLeadingInt(const QString &text, int &out)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const int first = i;
    qint64 v = 0;
    while (i < text.size() && isDigit(text[i])) {
        v = v * 10 + (text[i].unicode() - '0');
        // Clamping after each digit keeps v small enough for the next multiplication by ten,
        // however many digits follow, and makes the final conversion to int fit for both signs.
        if (v > 0x7fffffff)
            v = 0x7fffffff;
        ++i;
    }
    if (i == first)
        return false;
    out = int(negative ? -v : v);
    return true;
}

void CZCommandLineInfo::ParseParam(const QString &param, bool isOption, bool isLast, bool nextIsOption,
                                   SCommandLineEnv &env)
{
    // After an empty "-line=", the next parameter that starts with a digit becomes the line
    // number: "-line= 120" sets 120. A file name starting otherwise leaves the request open, so
    // "-line= a.txt 120" also works.
    if (m_lineRequested && !param.isEmpty() && isDigit(param[0])) {
        int line = 0;
        scanLeadingInt(param, line);
        env.pendingLine = line;
        m_lineRequested = false;
        // The parameter is spent as the line number; the end-of-line work still
        // runs, so that files named before it are opened.
        parseLast(isLast, env);
        return;
    }
    if (isOption) {
        m_lineRequested = false;
        parseOption(param, env);
    } else {
        parseFileParam(param, isLast, nextIsOption, env);
    }
    parseLast(isLast, env);
}

// Takes the option without its dash and applies the first branch that matches. Names tested with
// eqCi or hasPrefixCi ignore case, those with eqCs do not: "TRAY" is accepted, "GREP" is ignored.
void CZCommandLineInfo::parseOption(const QString &opt, SCommandLineEnv &env)
{
    QString value;
    if (eqCi(opt, "tray")) {
        optionFlags |= ZnOpt::Tray;
    } else if (eqCi(opt, "initialize") || eqCi(opt, "resetSettings")) {
        optionFlags |= ZnOpt::Initialize;
    } else if (eqCi(opt, "notray")) {
        optionFlags |= ZnOpt::NoTray;
    } else if (eqCi(opt, "si")) {
        optionFlags |= ZnOpt::SingleInstance;
    } else if (eqCi(opt, "mi")) {
        optionFlags |= ZnOpt::MultiInstance;
    } else if (eqCi(opt, "nodifflog") || eqCi(opt, "ndl")) {
        optionFlags |= ZnOpt::NoDiffLog;
    } else if (eqCi(opt, "nss")) {
        optionFlags |= ZnOpt::Nss;
    } else if (eqCi(opt, "fnf")) {
        optionFlags |= ZnOpt::Fnf;
    } else if (eqCi(opt, "nofnf")) {
        optionFlags |= ZnOpt::NoFnf;
    } else if (eqCi(opt, "norec")) {
        optionFlags |= ZnOpt::NoRec;
    } else if (eqCi(opt, "strexc")) {
        optionFlags |= ZnOpt::StrExc;
    } else if (eqCi(opt, "nostrexc")) {
        optionFlags |= ZnOpt::NoStrExc;
    } else if (eqCi(opt, "v")) {
        env.diagLevel = 1;
    } else if (opt.size() == 2 && opt[0] == u'v') {
        // The level is the character's code, not the digit's value: "v2" stores 50, while a plain
        // "v" stores 1.
        env.diagLevel = opt[1].unicode();
    } else if (eqCi(opt, "passwd")) {
        optionFlags |= ZnOpt::Passwd;
    } else if (eqCi(opt, "ro")) {
        optionFlags |= ZnOpt::ReadOnly;
    } else if (eqCi(opt, "br")) {
        optionFlags |= ZnOpt::Br;
    } else if (eqCi(opt, "noMRU")) {
        optionFlags |= ZnOpt::NoMRU;
    } else if (eqCi(opt, "openOpenedDocs")) {
        optionFlags |= ZnOpt::OpenOpenedDocs;
    } else if (eqCi(opt, "noOpenOpenedDocs")) {
        optionFlags |= ZnOpt::NoOpenOpenedDocs;
    } else if (eqCi(opt, "noOpenHomeDirView")) {
        optionFlags |= ZnOpt::NoOpenHomeDirView;
    } else if (eqCi(opt, "outline")) {
        optionFlags |= ZnOpt::Outline;
    } else if (eqCi(opt, "nooutline")) {
        optionFlags |= ZnOpt::NoOutline;
    } else if (eqCi(opt, "igrf")) {
        optionFlags |= ZnOpt::Igrf;
    } else if (hasPrefixCi(opt, "type=", &value)) {
        env.typeName = value;
    } else if (hasPrefixCi(opt, "mmf=", &value)) {
        sharedMemName = value;
    } else if (hasPrefixCi(opt, "cmd=", &value)) {
        // The flag remembers that a command was given, so the first one is kept and a later one is
        // merely reported, if the caller supplied a message callback.
        if (optionFlags & ZnOpt::Cmd) {
            if (env.message)
                env.message(QStringLiteral("-cmd= オプションは一つだけ有効です。"));
        } else {
            optionFlags |= ZnOpt::Cmd;
            exCommand = value;
        }
    } else if (hasPrefixCi(opt, "line=", &value)) {
        optionFlags |= ZnOpt::Line;
        if (value.isEmpty()) {
            // -1 stays in place if no number follows. A value that is not a number, as in
            // "-line=abc", gives 0 instead and does not wait for another parameter.
            env.pendingLine = -1;
            m_lineRequested = true;
        } else {
            int line = 0;
            env.pendingLine = scanLeadingInt(value, line) ? line : 0;
        }
    } else if (eqCs(opt, "dfltpos")) {
        optionFlags |= ZnOpt::DefaultPos;
    } else if (eqCs(opt, "grep")) {
        optionFlags |= ZnOpt::Grep;
    } else if (eqCs(opt, "diff")) {
        optionFlags |= ZnOpt::Diff;
    } else if (eqCs(opt, "?") || eqCs(opt, "help")) {
        optionFlags |= ZnOpt::Help;
    } else if (eqCs(opt, "pt")) {
        optionFlags |= ZnOpt::Print;
        // With this command set, parseFileParam takes the next three file parameters as printer,
        // driver and port before it collects files again.
        shellCommand = EShellCommand::FilePrintTo;
    } else if (eqCs(opt, "p")) {
        optionFlags |= ZnOpt::Print;
        shellCommand = EShellCommand::FilePrint;
    } else if (eqCs(opt, "empmatch")) {
        moreFlags |= ZnOpt2::EmpMatch;
    } else if (eqCs(opt, "nosp")) {
        moreFlags |= ZnOpt2::NoSp;
    } else if (eqCs(opt, "dde")) {
        shellCommand = EShellCommand::FileDDE;
        userControl = false;
    } else if (eqCs(opt, "Embedding")) {
        runEmbedded = true;
        showSplash = false;
        userControl = false;
    } else if (eqCs(opt, "Automation")) {
        runAutomated = true;
        showSplash = false;
        userControl = false;
    } else if (hasPrefixCi(opt, "extzns=", &value)) {
        // This option may be repeated and each value is kept, whereas a repeated "type=" or "mmf="
        // replaces the earlier one.
        extensionLibs.append(value);
    } else if (eqCs(opt, "useRegistory")) {
        useRegistry = true;
    }
    // Anything else is ignored.
}

void CZCommandLineInfo::parseFileParam(const QString &param, bool isLast, bool nextIsOption, SCommandLineEnv &env)
{
    if (shellCommand == EShellCommand::FilePrintTo && m_printToArgs < 3) {
        // The counter picks the slot and then moves on, so the names must come in this order.
        // After the third the condition fails and further parameters are files.
        QString *names[3] = {&printerName, &driverName, &portName};
        *names[m_printToArgs++] = param;
        return;
    }
    // Once a file is listed, further words are joined to it with a blank instead of starting a new
    // one: "my" in the list followed by "file.txt" becomes "my file.txt".
    if ((optionFlags & ZnOpt::Nss) && !files.isEmpty()) {
        files.last() += u' ' + param;
        return;
    }
    if (param.contains(u'*') || param.contains(u'?')) {
        files.append(expandWildcard(param, env));
        return;
    }
    // A name with unquoted blanks arrives as several parameters and is put together again here:
    // "my" and "file.txt" become "my file.txt". It ends at an option or the last parameter;
    // cmdArgSpcSep ends it after each parameter, which makes them separate files.
    if (!pendingFileName.isEmpty())
        pendingFileName += u' ';
    pendingFileName += param;
    if (isLast || nextIsOption || env.cmdArgSpcSep) {
        files.append(pendingFileName);
        pendingFileName.clear();
    }
}

void CZCommandLineInfo::parseLast(bool isLast, SCommandLineEnv &env)
{
    if (!isLast)
        return;
    // A name can still be pending here when the last parameter was spent as a line number or a
    // wildcard, since neither completes it.
    if (!pendingFileName.isEmpty()) {
        files.append(pendingFileName);
        pendingFileName.clear();
    }
    // Just the plain new-document command turns into an open. Print and DDE commands chosen by an
    // option must survive, even with files listed.
    if (shellCommand == EShellCommand::FileNew && !files.isEmpty())
        shellCommand = EShellCommand::FileOpen;
    showSplash = !(runEmbedded || runAutomated);
}

// Tries the whole line as a single path first and parses parameter by parameter when that fails.
// Without arguments info stays untouched; the two early returns skip ParseParam, so no option flag
// is set by them.
void parseCommandLine(const QStringList &args, CZCommandLineInfo &info, SCommandLineEnv &env)
{
    env.pendingLine = 0;
    if (args.isEmpty())
        return;

    // The raw command line as the shell would have seen it: arguments with
    // blanks stand in double quotes.
    QStringList quoted;
    for (const QString &a : args)
        quoted.append(a.contains(u' ') ? u'"' + a + u'"' : a);
    const QString raw = quoted.join(u' ');

    // One quoted path: exactly that file, no option parsed.
    if (raw.size() > 2 && raw.startsWith(u'"') && raw.indexOf(u'"', 1) == raw.size() - 1) {
        info.shellCommand = EShellCommand::FileOpen;
        info.files = QStringList{absoluteOf(raw.mid(1, raw.size() - 2), env)};
        return;
    }
    // The whole text names an existing file or folder.
    if (!raw.trimmed().isEmpty() && QFileInfo::exists(absoluteOf(raw, env))) {
        info.shellCommand = EShellCommand::FileOpen;
        info.files = QStringList{raw};
        return;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool isOption = a.startsWith(u'-');
        const bool isLast = i == args.size() - 1;
        // The look-ahead tells parseFileParam that a name made of several words ends before the
        // next option.
        const bool nextIsOption = !isLast && args[i + 1].startsWith(u'-');
        info.ParseParam(isOption ? a.mid(1) : a, isOption, isLast, nextIsOption, env);
    }
}
