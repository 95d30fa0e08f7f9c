#pragma once
// The main frame's private messages. Any thread may address the frame with
// them; the frame does the work on the user-interface thread. The numbers
// are offsets from the first private message number (0x8000).

#include <QString>
#include <QStringList>
#include <QtGlobal>

constexpr int kAppMessageBase = 0x8000;

enum class EFrameMsg : int {
    ShowOutput = 3,
    HideOutput = 4,
    OutputText = 5,
    DelayedReadDone = 7,
    TrayNotify = 8,
    OpenDocument = 10,
    CloseDocument = 11,
    StatusText = 12,
    ViCommandKeys = 14,
    LayoutRetToLogical = 19,
    ClearOutput = 28,
    NewDocument = 31,
    GetOpenPaths = 32,
    CloseUntitled = 36,
    GetLineText = 37,
    IsBoxSelect = 39,
    GetLineCount = 41,
    GetDocPath = 48,
    IsDocument = 49,
    GetDocView = 50,
    GetDocTitle = 51,
    IsDocModified = 52,
    FreePendingPopup = 66,
    ScriptFinished = 68,
    ScriptState = 69,
    FlushOutput = 70,
    FocusOutput = 71,
    ShowScriptPosition = 72,
    PrintWatches = 73,
    GetBoolSetting = 74,
    SetBoolSetting = 75,
    SetOutputCursor = 76,
    GetIntSetting = 77,
    SetIntSetting = 78,
    GetTextSetting = 79,
    SetTextSetting = 80,
    GetEnumSetting = 81,
    SetEnumSetting = 82,
    GetOutputLine = 84,
    GetOutputLineCount = 85,
    AddRedoCommand = 88,
    UpdateAllViews = 91,
    InputPrompt = 92,
    OpenFromTempFile = 93,
    SendKeys = 94,
    RunStartupScript = 96,
    GetOpenTextDocs = 97,
    RefreshCommandLine = 98,
    HideToTray = 100,
    ActivateWindowFrame = 101,
    AutoSave = 102,
    GetOutlineTree = 104,
    OpenHomeDirView = 105,
    ReleaseCheck = 106,
    SymbolJump = 108,
    CloseDraggedTab = 109,
    GrepDone = 110,
    ReloadRecentFiles = 111,
    CmdLineChanged = 114,
    CmdLineChar = 115,
    CmdLineClick = 116,
    LoadOutputText = 118,
    SetDropSource = 119,
    GetGrepTitle = 120,
    ShellExecute = 122,
};

constexpr int appMessageNumber(EFrameMsg m)
{
    return kAppMessageBase + int(m);
}

// One private message. Texts travel by value, so a sender's buffer may be
// reused at once; results that are texts or lists go to the caller's object
// (valid while a sent message is processed).
struct SFrameMessage {
    SFrameMessage() = default;
    SFrameMessage(EFrameMsg m) : msg(m) {}

    EFrameMsg msg = EFrameMsg::StatusText;
    qint64 wParam = 0;
    qint64 lParam = 0;
    QString text;            // the name or text parameter
    QString text2;           // a second text (value name, value text)
    void *object = nullptr;  // a document, view or run object
    QString *outText = nullptr;
    QStringList *outList = nullptr;
};
