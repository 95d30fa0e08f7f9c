#pragma once
// The ex command line's vocabulary shared by the vi engine and its host: the
// command ids of the ex table's rows, the bits of a row's flags and what a
// command receives once the engine has parsed its line. The engine finds the
// row, reads the range and the command word once; a row with a handler runs
// in the engine, any other row goes to the handlers that the features
// registered for its id (edit/exregistry.h).

#include <QString>
#include <QtGlobal>

class IViHost;

// One id per ex command; aliases and spellings of one command share it.
enum class EExCommand : int {
    None = 0,
    Shell,           // !<cmd>
    ShellNoCapture,  // !!<cmd>
    ShiftLeft,
    ShiftRight,
    SetBinaryValue,  // =
    Autofill,
    Abbreviate,
    ChangeDirectory,
    CloseAll,
    ClearOutput,
    ClearRecentFiles,
    RunCommandId,
    CommandHistory,
    Copy,  // copy, t
    Crash,
    CrashDialog,
    Delete,
    Define,
    Diff,
    DiffLog,
    DiffLogComment,
    DiffLogGet,
    DiffLogHistory,
    CompareDirectories,
    DocumentProperties,
    Edit,
    EditAsBinary,
    EditAsText,
    Evaluate,
    EvaluateInsert,
    Exit,     // exit, x, wq
    ExitAll,  // EXIT, X, WQ
    ExMap,
    ScriptExtensions,
    Global,
    Grep,
    Join,
    LongestCommonSequence,
    LoadOpenFilesList,
    LoadSession,
    Move,
    Map,
    Marks,
    MakeDirectory,
    NextWindow,
    NextTab,
    New,
    OpenUrl,
    Print,
    PrintTypeMap,
    PrintKeyMacro,
    PrintNumbered,
    PasteClipboard,
    PrevWindow,
    PrevTab,
    PrintDirectory,
    PrintRegisters,
    PrintOutlineTree,
    PerformanceTest,
    Quit,
    QuitAll,
    Read,
    ReadSettings,
    Renumber,
    Rename,
    Resize,
    RemoveDefine,
    RemoveFavoriteDirectories,
    RemoveWatch,
    RenumberDown,
    SortDescending,
    Run,
    Substitute,  // substitute, sg, sc, sgc
    SaveAs,
    SaveOpenFilesList,
    SaveSession,
    Set,
    Sort,
    Step,
    Swap,
    Test,
    TestBackup,
    TypeSet,
    TagsJump,
    TagList,
    OutputToNew,
    TypeMap,
    Telop,
    Undefine,
    UnitTest,
    Unmap,
    UnExMap,
    VGlobal,
    Variables,
    ViCommand,
    Write,
    WriteAll,
    Watch,
    WriteSettings,
    Where,
    WriteAllSettings,
    Yank,
    BuiltinEnd,  // not a command: the commands features add take ids from here on
};

// Bits of an ex table row's flags.
enum : quint32 {
    ExRangeMask = 0xFF,        // the low byte: what a command without an address covers
    ExRangeNone = 0x0,         //   no range: a typed address makes the line do nothing
    ExRangeCurrentLine = 0x1,  //   the cursor's line
    ExRangeWholeBuffer = 0x2,  //   every line
    ExFileArgument = 0x100,    // the argument is a file name
    ExEdits = 0x10000,         // the command changes the text (refused on a read-only view)
};

// What an ex command receives: the target view, the range in document lines
// and in the view's layout lines, the command word and its argument.
struct SExCommandArgs {
    EExCommand command = EExCommand::None;
    bool layoutMode = false;
    bool bang = false;
    bool ranged = false;  // an address was typed (or the selection gave the range)
    int occurrence = 0;
    IViHost *view = nullptr;
    int firstViewLine = 0;
    int lastFirstViewLine = 0;
    int lastViewLine = 0;
    int firstLine = 0;
    int lastLine = 0;
    QString line;                     // the whole command line, without its ':'
    QString name;                     // the command word as typed (after alias expansion)
    const QChar *argBegin = nullptr;  // the argument: after the word and its blanks
    const QChar *argEnd = nullptr;

    QString argument() const { return argBegin ? QString(argBegin, int(argEnd - argBegin)) : QString(); }
};
