// The command history ring, the keyboard macro, the dynamic macro's search
// and replay, the script conversion and the code dump.

#include "edit/cmdhistory.h"
#include "edit/macroharness.h"
#include "edit/tests/vitable.h"
#include "engine/tests/golden.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

// Packs one typed key the way the ring stores it: the mode goes above the low 16 bits and the
// UTF-16 unit into them, so the mode a key was typed in survives into replay, script and dump.
uint32_t key(int mode, char16_t ch)
{
    return CCmdHistory::keyCode(uint32_t(mode), ch);
}

// Gives one code per UTF-16 unit, all in the same mode, so a character outside the BMP becomes two
// codes. The result is oldest first, the opposite of what the history's copies return.
std::vector<uint32_t> keys(int mode, const QString &text)
{
    std::vector<uint32_t> out;
    for (QChar c : text)
        out.push_back(key(mode, c.unicode()));
    return out;
}

// 1000 is more than the ring can hold, so this returns the whole history.
std::vector<uint32_t> newestFirst(const CCmdHistory &h)
{
    std::vector<uint32_t> out;
    h.copyRecent(out, 1000);
    return out;
}

// A host that only records: keys typed in the given mode enter the history
// (as the vi engine's key entry does) and the performed text.
struct SFakeHost : IMacroHost {
    // Held by reference, so the history must outlive the host. Replayed keys go back into the same
    // ring that the macro was read from, which is what the growth checks further down measure.
    CCmdHistory &history;
    int mode = 0;
    bool hasView = true;
    QObject view;
    QString performed;
    int resets = 0;
    QString pending;
    QStringList notes;
    std::function<void(int)> onCommand;
    explicit SFakeHost(CCmdHistory &h) : history(h) {}
    QObject *activeTextView() override { return hasView ? &view : nullptr; }
    // The plain integer lets the tables below name modes by number; 0 is insert and 1 is vi
    // command mode, as the two enter methods set them.
    EViMode viMode() const override { return EViMode(mode); }
    void processKey(char16_t ch) override
    {
        history.record(key(mode, ch));
        performed += QChar(ch);
    }
    void sendCommand(int id) override
    {
        history.record(CCmdHistory::commandCode(id));
        performed += QStringLiteral("<%1>").arg(id);
        if (onCommand)
            onCommand(id);
    }
    void enterViCommandMode() override { mode = 1; }
    void enterInsertMode() override { mode = 0; }
    QString pendingKeys() const override { return pending; }
    void resetVi() override { ++resets; }
    void showStatus(const QString &text) override { notes << text; }
};

}  // namespace

TEST(CmdHistory, KeepsTheNewest255CodesNewestFirst)
{
    // 254 to 257 straddle the ring's limit of 255, 511 is one code past two full rounds, and 0
    // checks that an empty ring gives an empty copy.
    for (int recorded : {0, 1, 5, 254, 255, 256, 257, 300, 511, 700}) {
        CCmdHistory h;
        std::vector<uint32_t> all;
        for (int i = 0; i < recorded; ++i) {
            // Every third code is a command with its own id and the rest are keys whose letters
            // cycle, so a copy that is off by one place cannot match by chance.
            const uint32_t code = i % 3 ? CCmdHistory::keyCode(253, char16_t(u'a' + i % 26))
                                        : CCmdHistory::kCommandCode + uint32_t(32768 + i);
            h.record(code);
            all.push_back(code);
        }
        EXPECT_EQ(h.count, std::min(recorded, 255)) << recorded;
        for (int n : {1, 10, 255, 1000}) {
            std::vector<uint32_t> got;
            h.copyRecent(got, n);
            // The copy is bounded by the request, by what was recorded and by the ring. With 300
            // recorded and 1000 asked it is 255, the codes from number 299 down to number 45.
            const size_t take = size_t(std::min({n, recorded, 255}));
            const std::vector<uint32_t> want(all.rbegin(), all.rbegin() + ptrdiff_t(take));
            EXPECT_EQ(got, want) << recorded << " codes, " << n << " asked";
        }
    }
}

TEST(CmdHistory, DisabledRecordsNothing)
{
    CCmdHistory h;
    h.record(1);
    h.enabled = false;
    h.record(2);
    h.enabled = true;
    h.record(3);
    // Code 2 is lost for good: switching the history back on does not bring in what arrived while
    // it was off.
    EXPECT_EQ(newestFirst(h), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(CCmdHistory::keyCode(253, u'x'), (253u << 16) | u'x');
}

TEST(CmdHistory, DynamicMacroCopySkipsItsOwnCommandAndOtherWindowsKeys)
{
    CCmdHistory h;
    for (uint32_t c : {key(0, u'a'),
                       CCmdHistory::commandCode(33065),
                       key(253, u'j'),
                       key(254, u'k'),
                       key(3, u'w'),
                       CCmdHistory::commandCode(32999),
                       key(1, u'x')})
        h.record(c);
    std::vector<uint32_t> got;
    h.copyRecentForDynamicMacro(got, 256);
    // Of the seven codes, 33065 (the dynamic macro's own command) and the keys of modes 253 and
    // 254 drop out, and the other four come back newest first.
    EXPECT_EQ(got, (std::vector<uint32_t>{key(1, u'x'), CCmdHistory::commandCode(32999), key(3, u'w'), key(0, u'a')}));
    // The same vector is passed again without clearing. Its size of 2, not 6, shows that the copy
    // replaces the old contents and that the limit holds.
    h.copyRecentForDynamicMacro(got, 2);
    EXPECT_EQ(got.size(), 2u);
}

// While recording, keys of modes 0-3 and commands but the record toggle go
// to the macro; the history itself being off does not stop the macro.
TEST(KeyboardMacro, RecordingTakesKeysAndCommandsButNeverTheToggle)
{
    CCmdHistory h;
    CKeyboardMacro m;
    bool recording = false;
    h.macro = &m;
    // The history reads the flag through this pointer, so changing the local variable takes effect
    // at the next record call.
    h.recording = &recording;
    // Comes before the recording starts: it enters the history but must not show up in the macro.
    h.record(key(0, u'q'));
    recording = true;
    // Four of these eight reach the macro: a, j, command 32999 and w. The toggle 32894, the mode
    // 253 key and the two codes that are neither key nor command do not.
    const std::vector<uint32_t> fed = {key(0, u'a'),
                                       CCmdHistory::commandCode(32894),
                                       key(1, u'j'),
                                       key(253, u'x'),
                                       CCmdHistory::commandCode(32999),
                                       0x30000201u,
                                       key(3, u'w'),
                                       0xF0000000u};
    for (uint32_t c : fed)
        h.record(c);
    h.enabled = false;
    h.record(key(2, u'r'));
    EXPECT_EQ(m.codes,
              (std::vector<uint32_t>{
                  key(0, u'a'), key(1, u'j'), CCmdHistory::commandCode(32999), key(3, u'w'), key(2, u'r')}));
    // The q and the eight fed codes make 9. The history keeps even the codes the macro refuses,
    // while the r typed with the history off went to the macro alone.
    EXPECT_EQ(h.count, 9);

    // Taken from the dialog: the toggle goes, the first key decides the mode.
    const struct {
        std::vector<uint32_t> codes;
        // Commands are passed over when the mode is decided: in the second case 32999 comes first
        // but the mode 1 key j decides. A list without a key, like the third, counts as command
        // mode.
        bool commandMode;
        size_t kept;
    } cases[] = {
        {{CCmdHistory::commandCode(32894), key(0, u'a'), CCmdHistory::commandCode(32894)}, false, 1},
        {{CCmdHistory::commandCode(32999), key(1, u'j'), key(0, u'a')}, true, 3},
        {{CCmdHistory::commandCode(32999)}, true, 1},
    };
    for (const auto &c : cases) {
        CKeyboardMacro fromDialog;
        QObject view;
        fromDialog.setFromCodes(c.codes, &view);
        EXPECT_EQ(fromDialog.startsInCommandMode, c.commandMode);
        EXPECT_EQ(fromDialog.codes.size(), c.kept);
        EXPECT_EQ(std::count(fromDialog.codes.begin(), fromDialog.codes.end(), CCmdHistory::commandCode(32894)), 0);
        EXPECT_EQ(fromDialog.view.data(), &view);
    }
    // An empty list from the dialog leaves the existing macro as it was instead of erasing it.
    CKeyboardMacro unchanged;
    unchanged.codes = {1};
    unchanged.setFromCodes({}, nullptr);
    EXPECT_EQ(unchanged.codes, std::vector<uint32_t>{1});
}

TEST(KeyboardMacro, RecordToggleIsRefusedInOverwriteAndCommandLineMode)
{
    const struct {
        int mode;
        bool view, allowed;
    } cases[] = {{0, true, true}, {1, true, true}, {2, true, false}, {3, true, false}, {0, false, false}};
    for (const auto &c : cases) {
        CCmdHistory h;
        SFakeHost host(h);
        host.mode = c.mode;
        host.hasView = c.view;
        CKeyboardMacro m;
        // Gives the refused toggle something to lose: starting a recording empties the macro, so a
        // refusal must come before that step.
        m.codes = {key(0, u'z')};
        bool recording = false;
        EXPECT_EQ(canToggleMacroRecording(false, host), c.allowed) << c.mode;
        EXPECT_EQ(toggleMacroRecording(recording, m, host), c.allowed) << c.mode;
        EXPECT_EQ(recording, c.allowed);
        EXPECT_EQ(m.codes.empty(), c.allowed) << "the old macro stays when refused";
        if (c.allowed) {
            EXPECT_EQ(m.startsInCommandMode, c.mode == 1);
            // The query takes the recording state as an argument, since the same command also ends
            // a recording. Here it must be allowed in the mode the recording began in.
            EXPECT_TRUE(canToggleMacroRecording(true, host));
            EXPECT_TRUE(toggleMacroRecording(recording, m, host));
            EXPECT_FALSE(recording);
        }
    }
}

// Recorded in vi command mode on the real engine, played while insert mode
// is on: the play switches to vi command mode first, a typed count plays
// it that often.
TEST(KeyboardMacro, PlaySwitchesModeAndTakesTheTypedCount)
{
    CMacroHarness h(QStringLiteral("|one\ntwo\nthree\nfour\n"));
    ASSERT_EQ(h.vi().mode, CViEngine::ModeCommand);
    ASSERT_TRUE(toggleMacroRecording(h.recording, h.macro, h));
    // Appends an exclamation mark and moves down a line, so each play works on the next line and
    // the text shows how many rounds ran.
    h.keys(viKeys("A!<Esc>j"));
    ASSERT_TRUE(toggleMacroRecording(h.recording, h.macro, h));
    EXPECT_TRUE(h.macro.startsInCommandMode);
    // The keys carry the mode they were typed in.
    const std::vector<uint32_t> recorded = {key(1, u'A'), key(0, u'!'), key(0, 0x1B), key(1, u'j')};
    EXPECT_EQ(h.macro.codes, recorded);
    EXPECT_EQ(h.text(), QStringLiteral("one!\ntwo\nthree\nfour\n"));

    // Puts the engine in the wrong mode on purpose. Without a switch before the replay, the A and
    // the j would be typed into the text as letters.
    h.vi().enterInsertMode(false, false);
    ASSERT_EQ(h.vi().mode, CViEngine::ModeInsert);
    playKeyboardMacro(h.macro, h.history, h);
    EXPECT_EQ(h.text(), QStringLiteral("one!\ntwo!\nthree\nfour\n"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);

    // The typed 2 stays pending in vi until the play takes it as its count: two rounds, which mark
    // lines three and four.
    h.keys(QStringLiteral("2"));
    playKeyboardMacro(h.macro, h.history, h);
    EXPECT_EQ(h.text(), QStringLiteral("one!\ntwo!\nthree!\nfour!\n"));

    // A plain play records the replayed keys again.
    std::vector<uint32_t> recent;
    // Four codes are exactly one round, so the newest four must be the last round's keys, with the
    // modes they were recorded in.
    h.history.copyRecent(recent, 4);
    EXPECT_EQ(recent, std::vector<uint32_t>(recorded.rbegin(), recorded.rend()));
}

TEST(KeyboardMacro, InsertModeMacroTypesJapaneseText)
{
    CMacroHarness h(QStringLiteral("|\n"));
    h.vi().enterInsertMode(false, false);
    ASSERT_TRUE(toggleMacroRecording(h.recording, h.macro, h));
    EXPECT_FALSE(h.macro.startsInCommandMode);
    // What the view's input-method commit records, unit by unit.
    const QString typed = QStringLiteral("日本語😀x");
    // Recorded by hand because the insertion below puts in the text without recording it. The
    // emoji is a surrogate pair and takes two codes, which the replay has to join again in the
    // text.
    for (QChar c : typed)
        h.history.record(key(0, c.unicode()));
    h.vi().insertTyped(typed);
    ASSERT_TRUE(toggleMacroRecording(h.recording, h.macro, h));
    for (int i = 0; i < 3; ++i)
        h.macro.play(h.history, h);
    // Four copies: the one typed while recording and three from the plays.
    EXPECT_EQ(h.text(), typed.repeated(4) + QStringLiteral("\n"));
}

// A macro that holds its own play (or the dynamic macro) ends after one
// round with a note instead of recursing.
TEST(KeyboardMacro, SelfPlayingMacroEnds)
{
    // 32895 is the command that plays the keyboard macro and 33065 the one that runs the dynamic
    // macro; both must be stopped from starting inside a replay.
    for (int nested : {32895, 33065}) {
        CMacroHarness h(QStringLiteral("|\n"));
        h.macro.setFromCodes({key(0, u'a'), CCmdHistory::commandCode(nested), key(0, u'b')}, &h.viewObject);
        int plays = 0;
        // Routes the two commands back to the real replay functions, so the nested call does
        // happen and it is the replay's own guard that has to turn it away.
        h.onCommand = [&](int id) {
            if (id == 32895) {
                ++plays;
                playKeyboardMacro(h.macro, h.history, h);
            } else if (id == 33065) {
                runDynamicMacroOn(h.history, h);
            }
        };
        playKeyboardMacro(h.macro, h.history, h);
        EXPECT_EQ(h.text(), QStringLiteral("ab\n")) << nested;
        EXPECT_EQ(h.statusNotes.count(QString::fromUtf16(kNestedReplaySkipped)), 1) << nested;
        // Both flags must be back to normal after the refused nesting, or later keys would no
        // longer be recorded.
        EXPECT_FALSE(h.history.replaying);
        EXPECT_TRUE(h.history.enabled);
    }
}

TEST(DynamicMacro, FindsRepetitionsCountsAndCompletions)
{
    const struct {
        const char *history;  // oldest first; digits after '#' are vi command-mode keys
        // 0 means nothing found, 1 a run typed twice in a row, 2 a completion: in abcab the ab has
        // come back, so the missing c is the run. A single key typed twice, as in aa, gives 0.
        int kind;
        const char *run;  // the run performed, oldest first
        // Digits typed after the run become the count, 12 for xyxy#12. A typed 0 and no digits
        // both give 1.
        int count;
    } cases[] = {
        {"abcabc", 1, "abc", 1},
        {"xabab", 1, "ab", 1},
        {"abca", 2, "bc", 1},
        {"aba", 2, "b", 1},
        {"aa", 0, "", 1},
        {"a", 0, "", 1},
        {"", 0, "", 1},
        {"xyxy#12", 1, "xy", 12},
        {"abcab", 2, "c", 1},
        {"abcd", 0, "", 1},
        {"xyxy#0", 1, "xy", 1},
        {"zz#7", 0, "", 1},
    };
    for (const auto &c : cases) {
        const QString spec = QString::fromUtf8(c.history);
        const qsizetype hash = spec.indexOf(u'#');
        std::vector<uint32_t> oldestFirst = keys(1, hash < 0 ? spec : spec.left(hash));
        if (hash >= 0)
            for (uint32_t d : keys(1, spec.mid(hash + 1)))
                oldestFirst.push_back(d);
        // The search expects the newest code first, as the history's copies deliver it, so the
        // readable spec is turned round.
        const std::vector<uint32_t> v(oldestFirst.rbegin(), oldestFirst.rend());
        SRepeatedSequence found;
        EXPECT_EQ(findRepeatedSequence(v, found), c.kind) << c.history;
        if (c.kind == 0)
            continue;
        // The start is the newest code of the run, so reading runs from the high index down. For
        // abca the list is a, c, b, a; start 1 and length 2 give index 2, then 1: bc.
        QString run;
        for (int i = found.start + found.length; i-- > found.start;)
            run += QChar(CCmdHistory::keyUnit(v[size_t(i)]));
        EXPECT_EQ(run, QString::fromUtf8(c.run)) << c.history;
        EXPECT_EQ(found.count, c.count) << c.history;
    }
    // Counted digits saturate like the vi engine's counts.
    std::vector<uint32_t> v = keys(1, QStringLiteral("12345678901234"));
    for (uint32_t c : keys(1, QStringLiteral("yxyx")))
        v.push_back(c);
    SRepeatedSequence found;
    EXPECT_EQ(findRepeatedSequence(v, found), 1);
    EXPECT_EQ(found.count, CViEngine::kMaxCount);
    EXPECT_EQ(saturatedCount(QStringLiteral("99999999999999999999")), CViEngine::kMaxCount);
    EXPECT_EQ(saturatedCount(QStringLiteral("12x3")), 12);
}

TEST(DynamicMacro, PerformsTheNextRound)
{
    const struct {
        const char *typed;
        int mode;
        const char *pending;                  // digits typed in vi command mode after the keys
        std::vector<const char *> performed;  // one entry per call
        // A repeated run is replayed without being recorded, so only the command adds a code. A
        // completion is recorded: abca gains the command, b and c, which makes abcabc, and the
        // second call then finds abc and adds just its command.
        int growth;                           // codes the history gained (the command itself included)
    } cases[] = {
        {"abcabc", 0, "", {"abc"}, 1},
        {"abca", 0, "", {"bc", "abc"}, 1 + 2 + 1},
        {"xyxy", 1, "12", {"xyxyxyxyxyxyxyxyxyxyxyxy"}, 1},
        {"aa", 0, "", {""}, 1},
        {"aba", 0, "", {"b"}, 1 + 1},
    };
    for (const auto &c : cases) {
        CCmdHistory h;
        SFakeHost host(h);
        host.mode = c.mode;
        for (QChar ch : QString::fromUtf8(c.typed))
            h.record(key(c.mode, ch.unicode()));
        for (QChar ch : QString::fromUtf8(c.pending))
            h.record(key(1, ch.unicode()));
        const int before = h.count;
        for (size_t i = 0; i < c.performed.size(); ++i) {
            host.performed.clear();
            // The command enters the history before it runs, as it would in use, so the search has
            // to look past it.
            h.record(CCmdHistory::commandCode(33065));
            runDynamicMacroOn(h, host);
            EXPECT_EQ(host.performed, QString::fromUtf8(c.performed[i])) << c.typed << " call " << i;
        }
        EXPECT_EQ(h.count, before + c.growth) << c.typed;
        // A typed count leads to exactly one reset of vi; without a count there is none.
        EXPECT_EQ(host.resets, *c.pending ? 1 : 0) << c.typed;
        EXPECT_TRUE(h.enabled);
    }
    CCmdHistory h;
    SFakeHost host(h);
    for (QChar ch : QStringLiteral("abab"))
        h.record(key(0, ch.unicode()));
    // The keys abab would give a run, so it is the missing view alone that makes the call return
    // false and perform nothing.
    host.hasView = false;
    EXPECT_FALSE(runDynamicMacroOn(h, host));
    EXPECT_TRUE(host.performed.isEmpty());
}

// The script for the Part's example and for text that needs escaping.
TEST(MacroScript, GoldenText)
{
    // The Esc typed in insert mode yields no script line, so three codes give two lines.
    std::vector<uint32_t> codes = {key(0, u'a'), key(0, 0x1B), CCmdHistory::commandCode(32999)};
    EXPECT_EQ(codesToScriptText(codes),
              QStringLiteral("\tthisView.insertText('a');\n\tthisView.doCommand(32999, 0);\n"));
    const QString emoji = QStringLiteral("😀");
    // Mixes both ways a key can be written, insert mode and the others, with quotes, backslashes,
    // a tab, whole surrogate pairs, lone halves and codes that are neither key nor command.
    codes = {key(0, u'\''),
             key(0, u'\\'),
             key(0, u'\t'),
             key(0, emoji[0].unicode()),
             key(0, emoji[1].unicode()),
             key(0, u'日'),
             key(0, 0xE9),
             key(0, 0xD800),
             key(0, u'z'),
             0x30000201u,
             key(1, u'\''),
             key(1, u'j'),
             key(1, 0x1B),
             key(3, u'\\'),
             key(1, emoji[0].unicode()),
             key(1, emoji[1].unicode()),
             0xF0000000u,
             key(2, 0xDC00)};
    const QString got = codesToScriptText(codes);
    const QString path = QStringLiteral(ZN_SOURCE_DIR "/edit/tests/golden/macro_script.txt");
    QFile f(path);
    // In update mode the file is rewritten and the test returns without comparing anything, so the
    // new golden text has to be read through by hand.
    if (updatingGoldenFiles()) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(got.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(got.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

TEST(CmdHistory, DumpLines)
{
    // Names are padded to seven places and control codes such as 1b and 7f get no quoted
    // character. An unknown mode like 9 leaves the name out, and a command without a known label
    // ends after its number.
    const struct {
        uint32_t code;
        const char *line;
    } cases[] = {
        {key(0, u'a'), " INSERT 61 'a'\n"},
        {key(1, 0x1B), "COMMAND 1b\n"},
        {key(2, 0x7F), "REPLACE 7f\n"},
        {key(3, u'日'), "CMDLINE 65e5 '日'\n"},
        {key(253, u'j'), "DIRVIEW 6a 'j'\n"},
        {key(254, u'k'), "OUTLINE 6b 'k'\n"},
        {key(255, u'x'), "  V_KEY 78 'x'\n"},
        {key(9, u'x'), " 78 'x'\n"},
        {CCmdHistory::commandCode(32894), "CMD 807e  32894 'キーボードマクロ記録開始・終了'\n"},
        {CCmdHistory::commandCode(33241), "CMD 81d9  33241\n"},
        {0x30000201u, " WM 0201    513\n"},
        {0x10000000u, ""},
        {0xF0000000u, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dumpCommandCode(c.code).toStdString(), std::string(c.line)) << std::hex << c.code;
    // With true the list is written from its end, so b comes before a.
    EXPECT_EQ(dumpCommandCodes({key(0, u'a'), key(0, u'b')}, true), QStringLiteral(" INSERT 62 'b'\n INSERT 61 'a'\n"));
}
