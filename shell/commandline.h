#pragma once
// The editor's command line: file names to open and options led by '-'.
// `parseCommandLine` splits the argument list and hands each parameter to
// `CZCommandLineInfo::ParseParam`, which fills the request.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Option flag bits of CZCommandLineInfo::optionFlags.
namespace ZnOpt {
enum : quint32 {
    Tray = 0x1,
    NoTray = 0x2,
    SingleInstance = 0x4,
    MultiInstance = 0x8,
    NoRec = 0x10,
    Cmd = 0x20,
    ReadOnly = 0x40,
    Print = 0x80,
    Nss = 0x100,
    StrExc = 0x200,
    NoStrExc = 0x400,
    Fnf = 0x800,
    NoFnf = 0x1000,
    Line = 0x2000,
    Br = 0x4000,
    NoMRU = 0x8000,
    Igrf = 0x10000,
    Grep = 0x20000,
    NoOutline = 0x100000,
    Outline = 0x200000,
    NoOpenHomeDirView = 0x800000,
    OpenOpenedDocs = 0x1000000,
    NoOpenOpenedDocs = 0x2000000,
    NoDiffLog = 0x4000000,
    DefaultPos = 0x8000000,
    Help = 0x10000000,
    Initialize = 0x20000000,
    Passwd = 0x40000000,
    Diff = 0x80000000u,
};
}
// Bits of CZCommandLineInfo::moreFlags.
namespace ZnOpt2 {
enum : quint32 { EmpMatch = 1, NoSp = 2 };
}

// What the command line asks the program to do with its files.
enum class EShellCommand { FileNew = 0, FileOpen = 1, FilePrint = 2, FilePrintTo = 3, FileDDE = 4 };

// Program-wide values the parser sets outside the request, and what it
// needs to know about its surroundings.
struct SCommandLineEnv {
    // Outputs.
    int pendingLine = 0;    // "line=": line for the first text view shown; -1 asked, 0 none
    QString typeName;       // "type=": file type of the documents opened at start-up
    quint16 diagLevel = 0;  // "v" 1, "vX" the character X
    // Inputs.
    bool cmdArgSpcSep = true;  // global setting: each word is a file name of its own
    QString currentDir;        // base of relative names (the process's current directory when empty)
    std::function<void(const QString &)> message;  // a message for the user
};

class CZCommandLineInfo {
public:
    // The framework's fields.
    bool showSplash = true;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool userControl = true;  // false for "dde", "Embedding", "Automation"
    EShellCommand shellCommand = EShellCommand::FileNew;
    QString printerName, driverName, portName;

    // Own fields.
    quint32 optionFlags = 0;
    quint32 moreFlags = 0;
    bool useRegistry = false;
    QString pendingFileName;
    QString exCommand;
    QString sharedMemName;
    QStringList files;
    QStringList extensionLibs;

    bool hasOption(quint32 bit) const { return (optionFlags & bit) != 0; }
    // Documents named with "-ro" are opened read-only.
    bool openReadOnly() const { return hasOption(ZnOpt::ReadOnly); }

    // One parameter; an option comes without its leading '-'.
    void ParseParam(const QString &param, bool isOption, bool isLast, bool nextIsOption, SCommandLineEnv &env);

private:
    void parseOption(const QString &opt, SCommandLineEnv &env);
    void parseFileParam(const QString &param, bool isLast, bool nextIsOption, SCommandLineEnv &env);
    void parseLast(bool isLast, SCommandLineEnv &env);

    bool m_lineRequested = false;  // an empty "line=" waits for the number in the next parameter
    int m_printToArgs = 0;
};

// Splits the arguments that follow the program name into parameters (see the
// rules of the raw command line in the .cpp) and fills the request. Resets the
// pending line first.
void parseCommandLine(const QStringList &args, CZCommandLineInfo &info, SCommandLineEnv &env);

// Integer at the start of a text as "%d" reads it (blanks, sign, digits);
// false when there is none.
bool scanLeadingInt(const QString &text, int &out);
