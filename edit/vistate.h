#pragma once
// CViState: the part of the vi engine's state the rest of the program reads
// and sets without driving the engine: the mode, the count and flags of the
// command being typed, the visual mode, the command line as typed and the
// message, the search direction and text, the '.' record of an insert, and
// the histories. A non-virtual base of CViEngine; viState() hands it out
// where the engine is known by name only (its calls are in edit/vientry.h).

#include "engine/historylist.h"
#include "engine/plantedkeys.h"
#include "settings/vimode.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

class CViEngine;
class IViHost;

class CViState {
public:
    // Bits of flags.
    enum : quint32 {
        FlagCount1 = 0x1,
        FlagCount2 = 0x2,
        FlagCursorPlaced = 0x4000,
        FlagJump = 0x8000,
        FlagMoved = 0x10000,
        FlagHorizontal = 0x20000,
        FlagEdited = 0x40000,
        FlagVisualEntered = 0x400000,
        FlagNoPullBack = 0x800000,
        FlagIncomplete = 0x80000000u,
        MotionHorizontal = 0x30000,
        MotionVertical = 0x10000,
        MotionJump = 0x38000,
    };

    // The application's active view (null: none). A view of another mode
    // group than the last active one takes its group's mode (the mode the
    // group had when it was left, the group's start mode at first); the
    // group left keeps the mode it had. The caller shows the mode again.
    void setActiveView(IViHost *view);
    // The mode a group starts in: text views in textStart; binary views in
    // vi command mode while vi commands are on, else in overwrite mode (a
    // modeless user types bytes over the ones at the caret; the Insert key
    // switches to inserting). Without vi commands no group starts in vi
    // command mode.
    static EViMode groupStartMode(EViModeGroup group, EViMode textStart, bool viCommands)
    {
        if (group != EViModeGroup::Binary)
            return textStart;
        return viCommands ? EViMode::Command : EViMode::Overwrite;
    }

    bool countGiven() const { return flags & (FlagCount1 | FlagCount2); }
    bool testFlag(quint32 f) const { return (flags & f) != 0; }
    void setFlag(quint32 f) { flags |= f; }
    void setCommandLineCursor(int index) { commandLineCursor = index; }

    // The command line is open as a search line ('/' or '?').
    bool inSearchLine() const
    {
        return mode == EViMode::CommandLine && !commandLine.isEmpty()
               && (commandLine[0] == QChar(u'/') || commandLine[0] == QChar(u'?'));
    }

    IViHost *activeView = nullptr;
    EViMode mode = EViMode::Insert;
    EViMode prevMode = EViMode::Insert;
    // The group of the last active view, and the mode each group keeps
    // while another one is active.
    EViModeGroup modeGroup = EViModeGroup::Text;
    EViMode groupModes[kViModeGroups] = {EViMode::Insert, EViMode::Command};
    // Digits typed next form the count of the following command.
    bool countEntry = false;
    quint32 flags = 0;
    int count1 = 0;
    int count2 = 0;
    qint16 visualMode = 0;
    bool literalNext = false;
    QString pendingKeys;
    bool outlineCommandLine = false;
    QString commandLine;
    int commandLineCursor = 0;
    QString message;
    bool recordExHistory = true;
    bool searchForward = true;
    bool incSearchCommand = false;
    bool incSearchActive = false;
    QString lastSearchText;
    bool lastSearchIsRegex = true;
    bool lastSearchSucceeded = false;
    bool dotRecording = false;
    bool dotReplaying = false;
    // What '.' repeats, with the provenance of whoever wrote it.
    CPlantedText dotRecord;
    QString insertedText;
    int insertRepeat = 0;
    // Keys whose typing rule changed the line instead of going in as typed.
    int typingRulesApplied = 0;
    CHistoryList exHistory{20};
    CHistoryList replaceHistory{20};
    CHistoryList directoryHistory{20};
    CHistoryList viCommandHistory{20};

protected:
    // Only the engine is one; nothing is deleted through this base.
    CViState() = default;
    ~CViState() = default;
};

// The engine's state (null for a null engine).
CViState *viState(CViEngine *vi);
const CViState *viState(const CViEngine *vi);
