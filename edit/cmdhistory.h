#pragma once
// The command history and the keyboard macro.
//
// CCmdHistory: the ring of the most recent key and command codes of the
// running editor. A code's top four bits give its class: a key is the mode
// in bits 16-23 (0 insert, 1 vi command, 2 overwrite, 3 command line, 253
// directory view, 254 outline bar) and one UTF-16 unit in bits 0-15; a
// command is 0x20000000 plus its id; a window message 0x30000000 plus the
// message number; 0x10000000 and 0xF0000000 are markers. The ring has 256
// slots and keeps the newest 255 codes; recording writes one slot and
// allocates nothing.
//
// CKeyboardMacro: one recorded sequence of keys (modes 0-3) and commands
// that the user replays. While recording is on, every key of those modes
// and every command but the record toggle is appended to it.
//
// Replays go through IMacroHost (keys to the vi engine's key entry, commands
// synchronously through the main frame's dispatcher). A replay never starts
// while another one runs: a macro that plays itself, or a dynamic macro run
// from a replay, is skipped with a message instead of recursing.

#include "engine/plantedkeys.h"
#include "settings/vimode.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class CKeyboardMacro;

class CCmdHistory {
public:
    static constexpr uint32_t kCommandCode = 0x20000000;
    static constexpr uint32_t kWindowMessageCode = 0x30000000;
    static constexpr uint32_t kCrashMarker = 0x10000000;
    static constexpr uint32_t kCloseMarker = 0xF0000000;
    static constexpr uint32_t kDirectoryViewMode = 253;
    static constexpr uint32_t kOutlineBarMode = 254;
    static constexpr uint32_t keyCode(uint32_t mode, char16_t ch) { return (mode << 16) | ch; }
    static constexpr uint32_t commandCode(int id) { return kCommandCode + uint32_t(id & 0xFFFF); }
    static constexpr bool isKey(uint32_t code) { return (code >> 28) == 0; }
    static constexpr bool isCommand(uint32_t code) { return (code >> 28) == 2; }
    static constexpr uint32_t keyMode(uint32_t code) { return (code >> 16) & 0xFF; }
    static constexpr char16_t keyUnit(uint32_t code) { return char16_t(code & 0xFFFF); }
    static constexpr int commandId(uint32_t code) { return int(code & 0xFFFF); }

    // While false nothing enters the ring.
    bool enabled = true;
    int count = 0;
    int oldest = 0;  // the slot before the oldest code
    int next = 0;    // the slot the next code goes to
    std::array<uint32_t, 256> codes{};
    // Beside each code, the judge installed when it was recorded (a script's
    // request; engine/plantedkeys.h): a replay of recorded codes runs under
    // the judges of the codes it takes.
    std::array<EffectJudgeRef, 256> judges{};

    // The keyboard macro that takes the codes while *recording is true
    // (both null: no macro).
    CKeyboardMacro *macro = nullptr;
    const bool *recording = nullptr;
    // True while a replay runs (plain or dynamic).
    bool replaying = false;

    void record(uint32_t code);
    // Up to n codes, newest first.
    void copyRecent(std::vector<uint32_t> &out, int n) const;
    // The provenance of the n newest codes: their judges joined.
    EffectJudgeRef recentJudge(int n) const;
    // The same without the dynamic macro's own command and without keys of
    // the directory view and the outline bar (modes above 3).
    void copyRecentForDynamicMacro(std::vector<uint32_t> &out, int n) const;
};

// What replaying needs of the application: the vi engine and the main
// frame's dispatcher. Tests fake it.
class IMacroHost {
public:
    virtual ~IMacroHost() = default;
    // The active view when it is a text view, else null.
    virtual QObject *activeTextView() = 0;
    // The vi engine's mode: 0 insert, 1 vi command, 2 overwrite, 3 command line.
    virtual EViMode viMode() const = 0;
    // One character to the vi engine's key entry with a count of 1.
    virtual void processKey(char16_t ch) = 0;
    // A command through the main frame's dispatcher, synchronously.
    virtual void sendCommand(int id) = 0;
    // The vi engine goes to vi command mode; insert mode is entered.
    virtual void enterViCommandMode() = 0;
    virtual void enterInsertMode() = 0;
    // The digits typed before the command in the vi engine's pending keys
    // (empty when none).
    virtual QString pendingKeys() const = 0;
    // The count entry is cleared and the engine reset (dropping a typed count).
    virtual void resetVi() = 0;
    virtual void setWaitCursor(bool on) { (void)on; }
    // A short note on the status bar.
    virtual void showStatus(const QString &text) { (void)text; }
    // The mode panes are refreshed ("REC" shown or hidden).
    virtual void refreshModePanes() {}
};

class CKeyboardMacro {
public:
    std::vector<uint32_t> codes;
    // The text view in which it was last recorded or played.
    QPointer<QObject> view;
    // Playing first switches the vi engine to vi command mode (else insert mode).
    bool startsInCommandMode = false;
    // The judges installed while its codes were recorded or set (a script's
    // request; engine/plantedkeys.h); a replay runs under them.
    EffectJudgeRef provenance;

    // Makes the codes the macro (nothing for an empty vector): it starts in
    // vi command mode when its first key is not of mode 0 (or it has no
    // key); the record toggle is dropped.
    // The codes' own provenance (from) joins the macro's.
    void setFromCodes(const std::vector<uint32_t> &from, QObject *activeView, const EffectJudgeRef &fromJudge = {});
    // Replays the macro once in the active view.
    void play(CCmdHistory &history, IMacroHost &host);
};

// Kind of a replay: plain, a repetition found by the dynamic macro (not
// recorded again), a completion (recorded like typed input).
enum EReplayKind { ReplayPlain = 0, ReplayRepetition = 1, ReplayCompletion = 2 };

// A key of mode 0-3 goes to the key entry, a command to the dispatcher;
// every other code is ignored.
void replayCode(uint32_t code, IMacroHost &host);
// Every code, from the last to the first with reverse; with a repetition
// the history is off meanwhile. The history is on afterwards in every case.
void replayCodes(const std::vector<uint32_t> &codes, bool reverse, int kind, CCmdHistory &history, IMacroHost &host);

// The dynamic macro's search over newest-first codes: 0 nothing found, 1 a
// repetition to perform again (the run v[start..start+length) repeated
// count times), 2 the part that completes a pattern X Y X (count 1).
struct SRepeatedSequence {
    int start = 0;
    int length = 0;
    int count = 1;
};
int findRepeatedSequence(const std::vector<uint32_t> &v, SRepeatedSequence &found);

// A number of typed digits, saturating at the vi engine's largest count
// (0 for none).
int saturatedCount(const QString &digits);

// The commands of the macro (the application's handlers call these).
// Record toggle: starts recording in the active text view (remembering
// whether vi command mode is on) or ends it. False when it was refused.
bool toggleMacroRecording(bool &recording, CKeyboardMacro &macro, IMacroHost &host);
// Whether the record toggle may run (it shows checked while recording).
bool canToggleMacroRecording(bool recording, IMacroHost &host);
// Plays the macro as often as the typed count says (1 without one).
void playKeyboardMacro(CKeyboardMacro &macro, CCmdHistory &history, IMacroHost &host);
bool canPlayKeyboardMacro(bool recording, const CKeyboardMacro &macro, IMacroHost &host);
// The dynamic macro: performs the next round of a repetition at the end of
// the history. False when nothing was found or it was skipped.
bool runDynamicMacroOn(CCmdHistory &history, IMacroHost &host);

// The status note of a play or dynamic macro skipped because a replay runs.
extern const char16_t kNestedReplaySkipped[];

// The script lines for codes (the view object's calls); typed quotes,
// backslashes and control characters are escaped, a surrogate pair stays
// in one call.
QString codesToScriptText(const std::vector<uint32_t> &codes);

// One line of output for a code (keys with their mode, commands with their
// catalogue name; markers give an empty text); the codes from the last to
// the first with reverse.
QString dumpCommandCode(uint32_t code);
QString dumpCommandCodes(const std::vector<uint32_t> &codes, bool reverse);
