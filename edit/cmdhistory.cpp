/*
 * Keeps the recent keys and commands as 32-bit codes in a ring, records a keyboard macro from the
 * same stream, and plays either back through the host. The record method feeds both; the dynamic
 * macro searches the ring, newest code first, for a repetition and replays it oldest first. Both
 * kinds of playback pass through replayCodes, whose scope raises the replaying flag that makes a
 * nested playback refuse to start. Judges travel with the codes, so a replay runs under the judge
 * of the codes it came from. The last functions turn code lists into script text or a readable
 * dump.
 */
#include "edit/cmdhistory.h"

#include "edit/vilimits.h"
#include "settings/cmdcatalog.h"
#include "settings/cmdids_script.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kRecordToggle = ID_MACRO_RECORD;   // 32894
constexpr int kDynamicMacro = ID_DYNAMIC_MACRO;  // 33065

// Modes 0 to 3 are the ones dumped as INSERT, COMMAND, REPLACE and CMDLINE. Keys with modes such
// as 253 to 255 (DIRVIEW, OUTLINE, V_KEY) fail this test, so they are neither recorded into a
// macro nor sent as keys on replay.
bool isMacroKey(uint32_t code)
{
    return CCmdHistory::isKey(code) && CCmdHistory::keyMode(code) <= 3;
}

// Sets the flag for the lifetime of the scope and restores the history
// afterwards: on, not replaying.
class CHistoryReplayScope {
public:
    explicit CHistoryReplayScope(CCmdHistory &h) : m_h(h) { m_h.replaying = true; }
    ~CHistoryReplayScope()
    {
        m_h.replaying = false;
        m_h.enabled = true;
    }
    CHistoryReplayScope(const CHistoryReplayScope &) = delete;
    CHistoryReplayScope &operator=(const CHistoryReplayScope &) = delete;

private:
    CCmdHistory &m_h;
};

// The keyboard macro and the recent codes keep keys and commands for a later
// key (engine/plantedkeys.h).
CPlantedStore g_macroStore("keyboard macro");
CPlantedStore g_recentCodesStore("recent commands");

// Relies on the flag that CHistoryReplayScope sets, so it must be asked before a replay starts. It
// tells the user itself; a caller that gets true just returns.
bool refuseNested(const CCmdHistory &history, IMacroHost &host)
{
    if (!history.replaying)
        return false;
    host.showStatus(QString::fromUtf16(kNestedReplaySkipped));
    return true;
}

}  // namespace

const char16_t kNestedReplaySkipped[] = u"マクロの実行中はマクロを実行できません。";

// ---------------------------------------------------------------- the ring

void CCmdHistory::record(uint32_t code)
{
    // The macro is served before the enabled test, so a switched-off history still feeds a
    // recording. The toggle command is left out, as replaying it would switch recording instead of
    // repeating an edit.
    if (macro && recording && *recording) {
        if (isMacroKey(code) || (isCommand(code) && commandId(code) != kRecordToggle)) {
            macro->codes.push_back(code);
            macro->provenance = taintedJudge(macro->provenance);
        }
    }
    if (!enabled)
        return;
    codes[std::size_t(next)] = code;
    // The judge shares its index with the code; recentJudge depends on the two arrays staying in
    // step.
    judges[std::size_t(next)] = plantedJudge();
    next = (next + 1) & 0xFF;
    // The index wraps at 256 slots, but count stops at 255: the code that would make it 256 sets
    // it back and moves oldest on by one. The readers therefore see at most the 255 newest codes.
    if (++count == 256) {
        count = 255;
        oldest = (oldest + 1) & 0xFF;
    }
}

// The result is newest first. Masking handles the wrap: with next at 0, the newest code is at (0 -
// 1) & 0xFF = 255.
void CCmdHistory::copyRecent(std::vector<uint32_t> &out, int n) const
{
    out.clear();
    const int take = n < count ? n : count;
    for (int i = 0; i < take; ++i)
        out.push_back(codes[std::size_t((next - 1 - i) & 0xFF)]);
}

EffectJudgeRef CCmdHistory::recentJudge(int n) const
{
    EffectJudgeRef judge;
    const int take = n < count ? n : count;
    for (int i = 0; i < take; ++i)
        judge = joinedEffectJudge(judge, judges[std::size_t((next - 1 - i) & 0xFF)]);
    return judge;
}

// Here n limits the codes kept, not the slots looked at: skipped codes do not count, so the walk
// can reach further back than copyRecent would. The dynamic macro's own command is skipped, since
// otherwise invoking it would break up the repetition it looks for.
void CCmdHistory::copyRecentForDynamicMacro(std::vector<uint32_t> &out, int n) const
{
    out.clear();
    for (int i = 0; i < count && int(out.size()) < n; ++i) {
        const uint32_t c = codes[std::size_t((next - 1 - i) & 0xFF)];
        if (c == commandCode(kDynamicMacro) || keyMode(c) > 3)
            continue;
        out.push_back(c);
    }
}

// ---------------------------------------------------------------- the macro

void CKeyboardMacro::setFromCodes(const std::vector<uint32_t> &from, QObject *activeView,
                                  const EffectJudgeRef &fromJudge)
{
    // An empty list leaves the existing macro as it was.
    if (from.empty())
        return;
    provenance = joinedEffectJudge(plantedJudge(), fromJudge);
    view = activeView;
    startsInCommandMode = true;
    // The first key decides the mode playback starts in; commands before it are passed over.
    // Without a key the macro starts in command mode.
    for (uint32_t c : from)
        if (CCmdHistory::isKey(c)) {
            startsInCommandMode = CCmdHistory::keyMode(c) != 0;
            break;
        }
    codes.clear();
    for (uint32_t c : from)
        if (c != CCmdHistory::commandCode(kRecordToggle))
            codes.push_back(c);
}

void CKeyboardMacro::play(CCmdHistory &history, IMacroHost &host)
{
    if (refuseNested(history, host))
        return;
    host.setWaitCursor(true);
    // A replayed key reaches the host as its character unit alone, without its recorded mode. The
    // starting mode must therefore be set before the first code, or text typed in insert mode
    // would be taken as vi commands.
    if (startsInCommandMode)
        host.enterViCommandMode();
    else
        host.enterInsertMode();
    view = host.activeTextView();
    // The codes run as whoever recorded them.
    const CReplayScope asRecorded(g_macroStore, provenance);
    replayCodes(codes, false, ReplayPlain, history, host);
    host.setWaitCursor(false);
}

// ---------------------------------------------------------------- replay

void replayCode(uint32_t code, IMacroHost &host)
{
    if (isMacroKey(code))
        host.processKey(CCmdHistory::keyUnit(code));
    else if (CCmdHistory::isCommand(code))
        host.sendCommand(CCmdHistory::commandId(code));
}

// Pass reverse for lists that are newest first, as the ring readers give them, so the codes run in
// the order they were entered. For a plain repetition the history is off meanwhile, which keeps
// the repeated codes from being added to the ring; the scope turns it on again at the end.
void replayCodes(const std::vector<uint32_t> &codes, bool reverse, int kind, CCmdHistory &history, IMacroHost &host)
{
    const CHistoryReplayScope scope(history);
    if (kind == ReplayRepetition)
        history.enabled = false;
    if (reverse)
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            replayCode(*it, host);
    else
        for (uint32_t c : codes)
            replayCode(c, host);
}

// ---------------------------------------------------------------- the dynamic macro

namespace {

// The caller must make sure that both runs, a to a + n and b to b + n, lie inside v.
bool sameRun(const std::vector<uint32_t> &v, size_t a, size_t b, size_t n)
{
    return std::equal(v.begin() + ptrdiff_t(a), v.begin() + ptrdiff_t(a + n), v.begin() + ptrdiff_t(b));
}

bool isCommandModeDigit(uint32_t code)
{
    return CCmdHistory::isKey(code) && CCmdHistory::keyMode(code) == 1 && CCmdHistory::keyUnit(code) >= u'0'
           && CCmdHistory::keyUnit(code) <= u'9';
}

}  // namespace

// Reads leading digits and stops at the first other character: "12x" gives 12, an empty text 0.
// Clamping at each step, not at the end, keeps a long digit string from overflowing.
int saturatedCount(const QString &digits)
{
    qint64 n = 0;
    for (QChar c : digits) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            break;
        n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), kViMaxCount);
    }
    return int(n);
}

// Expects v newest first and returns 0 for nothing found, 1 for a repetition, 2 for the X Y X
// form. Runs are tried from the longest down to two codes, so one key pressed twice is no
// repetition. For a b c a b c the length is 3.
int findRepeatedSequence(const std::vector<uint32_t> &v, SRepeatedSequence &found)
{
    found = SRepeatedSequence();
    const size_t s = v.size();
    // The newest run equals the one before it.
    for (size_t k = s / 2; k >= 2; --k)
        if (sameRun(v, 0, k, k)) {
            found.length = int(k);
            return 1;
        }
    // The same behind a count typed in vi command mode.
    size_t j = 0;
    while (j < s && isCommandModeDigit(v[j]))
        ++j;
    if (j > 0) {
        // The digits lie newest first, so they are read backwards. After a b a b 1 2, v is 2 1 b a
        // b a: j is 2, digits becomes "12", and the run has start 2, length 2 and count 12. A
        // typed 0 counts as 1.
        QString digits;
        for (size_t i = j; i-- > 0;)
            digits += QChar(CCmdHistory::keyUnit(v[i]));
        for (size_t k = (s - j) / 2; k >= 2; --k)
            if (sameRun(v, j, j + k, k)) {
                found.start = int(j);
                found.length = int(k);
                found.count = std::max(1, saturatedCount(digits));
                return 1;
            }
    }
    // X Y X (oldest first): what followed the older X.
    size_t bestM = 0, bestK = 0;
    // Here m is the length of X and k that of Y. Capping k at the best so far makes the shortest Y
    // win and, among equals, the longest X. For a b c a, v is a c b a: m = 1 and k = 2 match, so c
    // b is found and replayed reversed as b c.
    for (size_t m = 1; m <= s / 2; ++m) {
        size_t limit = s - 2 * m;
        if (bestK > 0 && bestK < limit)
            limit = bestK;
        for (size_t k = 1; k <= limit; ++k)
            if (sameRun(v, 0, m + k, m)) {
                bestM = m;
                bestK = k;
                break;
            }
    }
    if (bestK == 0)
        return 0;
    found.start = int(bestM);
    found.length = int(bestK);
    return 2;
}

bool runDynamicMacroOn(CCmdHistory &history, IMacroHost &host)
{
    if (!host.activeTextView() || refuseNested(history, host))
        return false;
    std::vector<uint32_t> recent;
    history.copyRecentForDynamicMacro(recent, 256);
    SRepeatedSequence found;
    const int kind = findRepeatedSequence(recent, found);
    if (kind == 0)
        return false;
    // The repetition runs as whoever recorded the codes it was found among.
    const CReplayScope asRecorded(g_recentCodesStore, history.recentJudge(256));
    const std::vector<uint32_t> run(recent.begin() + found.start, recent.begin() + found.start + found.length);
    if (found.count < 2) {
        replayCodes(run, true, kind, history, host);
        return true;
    }
    if (host.viMode() == EViMode::Command)
        host.resetVi();
    // Each pass opens and closes its own history scope, while the judge set above holds for all of
    // them.
    for (int i = 0; i < found.count; ++i)
        replayCodes(run, true, kind, history, host);
    return true;
}

// ---------------------------------------------------------------- the commands

bool canToggleMacroRecording(bool recording, IMacroHost &host)
{
    if (recording)
        return true;
    const EViMode mode = host.viMode();
    return host.activeTextView() && (mode == EViMode::Insert || mode == EViMode::Command);
}

// Starting discards the previous macro's codes at once; stopping keeps what was recorded. The
// panes are refreshed even when recording could not start, and the result is then false.
bool toggleMacroRecording(bool &recording, CKeyboardMacro &macro, IMacroHost &host)
{
    bool done = true;
    if (recording) {
        recording = false;
    } else if (canToggleMacroRecording(false, host)) {
        macro.startsInCommandMode = host.viMode() == EViMode::Command;
        macro.view = host.activeTextView();
        macro.codes.clear();
        macro.provenance = plantedJudge();
        recording = true;
    } else {
        done = false;
    }
    host.refreshModePanes();
    return done;
}

bool canPlayKeyboardMacro(bool recording, const CKeyboardMacro &macro, IMacroHost &host)
{
    return !recording && !macro.codes.empty() && host.activeTextView();
}

void playKeyboardMacro(CKeyboardMacro &macro, CCmdHistory &history, IMacroHost &host)
{
    // Testing for a nested replay here as well keeps a refused call from resetting the vi state.
    if (!host.activeTextView() || refuseNested(history, host))
        return;
    // The count is read before resetVi, so it does not depend on what the reset leaves of the
    // pending keys. No count, or 0, plays once.
    const int typed = saturatedCount(host.pendingKeys());
    const int times = typed > 0 ? typed : 1;
    host.resetVi();
    for (int i = 0; i < times; ++i)
        macro.play(history, host);
}

// ---------------------------------------------------------------- script and dumps

namespace {

// The text between the quotes of a script string.
QString scriptLiteral(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\'' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || (u >= 0x7F && u <= 0xFF)) {
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Codes that are neither keys nor commands are dropped, and so is Escape typed in insert mode,
// which is no text to insert. A surrogate pair is joined only if both halves are adjacent keys of
// the same mode.
QString codesToScriptText(const std::vector<uint32_t> &codes)
{
    QString out;
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint32_t c = codes[i];
        if (CCmdHistory::isCommand(c)) {
            out += QStringLiteral("\tthisView.doCommand(%1, 0);\n").arg(CCmdHistory::commandId(c));
            continue;
        }
        if (!CCmdHistory::isKey(c))
            continue;
        const uint32_t mode = CCmdHistory::keyMode(c);
        const char16_t u = CCmdHistory::keyUnit(c);
        QString text{QChar(u)};
        if (QChar::isHighSurrogate(u)) {
            // The pair stays in one call; a lone half cannot be written.
            if (i + 1 >= codes.size() || !CCmdHistory::isKey(codes[i + 1]) || CCmdHistory::keyMode(codes[i + 1]) != mode
                || !QChar::isLowSurrogate(CCmdHistory::keyUnit(codes[i + 1])))
                continue;
            text += QChar(CCmdHistory::keyUnit(codes[++i]));
        } else if (QChar::isLowSurrogate(u)) {
            continue;
        }
        if (mode != 0)
            out += QStringLiteral("\tthisView.viCommand('%1');\n").arg(scriptLiteral(text));
        else if (u != 0x1B)
            out += QStringLiteral("\tthisView.insertText('%1');\n").arg(scriptLiteral(text));
    }
    return out;
}

// The top four bits select the kind: 0 a key, 2 a command, 3 a message; others give an empty text.
// An A typed in command mode gives "COMMAND 41 'A'", and command 32894 starts with "CMD 807e
// 32894".
QString dumpCommandCode(uint32_t code)
{
    switch (code >> 28) {
    case 0: {
        QString name;
        switch (CCmdHistory::keyMode(code)) {
        case 0:
            name = QStringLiteral(" INSERT");
            break;
        case 1:
            name = QStringLiteral("COMMAND");
            break;
        case 2:
            name = QStringLiteral("REPLACE");
            break;
        case 3:
            name = QStringLiteral("CMDLINE");
            break;
        case 253:
            name = QStringLiteral("DIRVIEW");
            break;
        case 254:
            name = QStringLiteral("OUTLINE");
            break;
        case 255:
            name = QStringLiteral("  V_KEY");
            break;
        default:
            break;
        }
        const char16_t u = CCmdHistory::keyUnit(code);
        if (u > 0xFF)
            return QStringLiteral("%1 %2 '%3'\n").arg(name).arg(unsigned(u), 4, 16, QLatin1Char('0')).arg(QChar(u));
        if (u < 0x20 || u > 0x7E)
            return QStringLiteral("%1 %2\n").arg(name).arg(unsigned(u), 2, 16, QLatin1Char('0'));
        return QStringLiteral("%1 %2 '%3'\n").arg(name).arg(unsigned(u), 2, 16, QLatin1Char('0')).arg(QChar(u));
    }
    case 2: {
        const int id = CCmdHistory::commandId(code);
        const QString head = QStringLiteral("CMD %1 %2").arg(id, 4, 16, QLatin1Char('0')).arg(id, 6);
        const QString name = commandDisplayName(quint32(id));
        return name.isEmpty() ? head + QLatin1Char('\n') : QStringLiteral("%1 '%2'\n").arg(head, name);
    }
    case 3: {
        const int msg = int(code & 0xFFFFFFF);
        return QStringLiteral(" WM %1 %2\n").arg(msg, 4, 16, QLatin1Char('0')).arg(msg, 6);
    }
    default:
        return QString();
    }
}

QString dumpCommandCodes(const std::vector<uint32_t> &codes, bool reverse)
{
    QString out;
    if (reverse)
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            out += dumpCommandCode(*it);
    else
        for (uint32_t c : codes)
            out += dumpCommandCode(c);
    return out;
}
