// Per-line colouring states, heading levels and preprocessor states.

#include "settings/colorstate.h"

#include "engine/engineattachment.h"
#include "engine/engineside.h"
#include "engine/enginesignals.h"
#include "engine/enginetext.h"
#include "settings/colorrules.h"
#include "settings/displaytoken.h"
#include "settings/typerules.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace {

// Marks a line whose starting state has yet to be worked out. It must stay distinct from 0, which
// is a known state: nothing carried over from the line before.
constexpr int kNotComputed = LineFlags::ColorStateUnknown;

// What the colouring keeps with an engine.
struct SColorStateAttachment : IEngineAttachment {
    CScopedSignalConnection keeper;  // keepColorStatesCurrent()
    const CMapStringToDefInfo *defines = nullptr;
};

// The line's content without its newline.
bool lineContent(const CEngineLines &engine, int line, const char16_t *&first, const char16_t *&last)
{
    // An empty line and a missing one differ here: both give first equal to last, but only null
    // content returns false.
    const QStringView content = engine.lineContent(line);
    first = content.utf16();
    last = first + content.size();
    return !content.isNull();
}

const CMapStringToDefInfo *defineMapOf(const CEditEngine &engine)
{
    const SColorStateAttachment *a = findAttachment<SColorStateAttachment>(engine);
    return a ? a->defines : nullptr;
}

// Tokenizes one line and returns the state for the next.
void passLine(const CEngineLines &engine, CDisplayTokenizer &tk, int line)
{
    const char16_t *first = nullptr;
    const char16_t *last = nullptr;
    lineContent(engine, line, first, last);
    // An empty line with a valid pointer is still tokenized. Without content there is nothing to
    // scan, so the tokenizer is just told that the line has ended.
    if (first)
        tk.tokenizeLine(first, last);
    else
        tk.endLine();
}

void storeNext(CEngineText &engine, int line, const CDisplayTokenizer &tk)
{
    // The state stored for a line is the one it starts in, so callers pass the line after the one
    // just tokenized.
    engine.setLineColorState(line, tk.colorState & LineFlags::ColorStateMask);
    // The rule number is written only inside a block comment. Otherwise the old number stays
    // behind, so readers must test the BlockComment bit before trusting it.
    if (tk.colorState & ColorStateBit::BlockComment)
        engine.setLineColorSubState(line, tk.blockCommentRule);
}

void startTokenizer(CEditEngine &engine, CDisplayTokenizer &tk, int line, int state)
{
    // Strips the not-computed bit, so an unknown state cannot leak into the tokenizer as if it
    // were a real one.
    tk.colorState = uint16_t(state & int(LineFlags::ColorStateMask) & ~ColorStateBit::NotComputed);
    tk.blockCommentRule = kNoBlockCommentRule;
    if (line > 1 && (tk.colorState & ColorStateBit::BlockComment))
        tk.blockCommentRule = uint8_t(engineSide<CEngineText>(&engine)->getLineColorSubState(line));
    // The preprocessor state is not part of the line's colour state; it is rebuilt from the
    // directives above the line.
    tk.ifdefState = getIfdefStateFull(engine, line);
    tk.defineMap = defineMapOf(engine);
}

// The sequence of directive lines the stored states were computed with, as
// a signature per engine. States after a changed, added or removed directive
// depend on it as well as on the colouring state, so a repair may stop early
// only while the signature is unchanged.
// With it, how many entries of the directive list hold the state after them
// from a walk under that signature (a later walk may start from there).
struct SDirectiveMemo {
    quint64 signature = 0;
    std::size_t walked = 0;
    // Where the nesting lies deeper than a stored state word holds, the
    // whole state after every kDeepCheckpointEvery-th entry (ascending), so
    // that a walk need not start again from the first directive.
    std::vector<std::pair<std::size_t, SIfdefState>> deep;
};
constexpr std::size_t kDeepCheckpointEvery = 64;
// Entries are keyed by the engine's address. forgetColorStates has to remove an engine's entry
// when it goes away, or a new engine at the same address would inherit its signature and walk
// count.
std::unordered_map<const CEditEngine *, SDirectiveMemo> &directiveMemo()
{
    static std::unordered_map<const CEditEngine *, SDirectiveMemo> memo;
    return memo;
}

// A stored state word can restart a walk when no level lies beyond the word.
inline bool wordIsWhole(int word)
{
    // Each level takes three bits. If the topmost slot of the word is zero, the nesting has not
    // filled the word and nothing can lie beyond it.
    return (uint32_t(word) >> (3 * (SIfdefState::WordLevels - 1))) == 0;
}

std::size_t entriesBefore(const CEngineText &engine, int line)
{
    const auto &list = engine.directiveLines();
    return std::size_t(
        std::lower_bound(list.begin(), list.end(), line, [](const SDirectiveEntry &e, int l) { return e.line < l; })
        - list.begin());
}

quint64 directiveSignature(const CEditEngine &engine)
{
    const CEngineText &text = *engineSide<CEngineText>(&engine);
    const CTypeRules *ts = typeRulesOf(text.typeSettings());
    if (!ts || !ts->bools[TB::ifCmntoutColor])
        return 0;
    // Starting from the number of directives makes an added or removed one change the signature
    // even if no line text is hashed.
    quint64 h = 1469598103934665603ull ^ quint64(text.directiveLines().size());
    // The define map takes part by its address, not its contents, so it is switching to another
    // map that alters the signature.
    h ^= quint64(reinterpret_cast<quintptr>(defineMapOf(engine))) * 31u + (ts->bools[TB::evalIfdef] ? 7u : 3u);
    // A directive line's text can differ from what it was when loaded only
    // when the line carries a change mark: only those texts are read.
    quint64 index = 0;
    for (const SDirectiveEntry &entry : text.directiveLines()) {
        ++index;
        const SLineRecord *rec = text.lineRecord(entry.line);
        if (!rec || !(rec->flags & LineFlags::ChangeMarks))
            continue;
        const char16_t *first = nullptr;
        const char16_t *last = nullptr;
        lineContent(text, entry.line, first, last);
        // Mixing in the position tells apart equal texts at different places in the list. Line
        // numbers are left out, so inserting ordinary lines above a directive does not change the
        // result and a repair can still stop early.
        h = (h ^ index ^ (quint64(qHash(QStringView(first, last - first))) << 20)) * 1099511628211ull;
    }
    return h;
}

}  // namespace

void forgetColorStates(const CEditEngine &engine)
{
    directiveMemo().erase(&engine);
}

namespace {

bool statesKept(const CTypeRules *ts)
{
    // List 2 holds the block-comment rules. These and #if colouring are what make one line's
    // colours depend on earlier lines; with neither, no states need to be carried.
    return ts && (ts->bools[TB::ifCmntoutColor] || !ts->ruleLists[2].empty());
}

}  // namespace

bool colorStatesKept(const CTypeSettings *ts)
{
    return statesKept(typeRulesOf(ts));
}

void resetColorStates(CEditEngine &engine)
{
    CEngineLines &lines = *engineSide<CEngineLines>(&engine);
    // Without carried states, 0 is already the final answer for each line, so it is stored at once
    // instead of a marker asking for computation.
    const int value = colorStatesKept(lines.typeSettings()) ? kNotComputed : 0;
    lines.lineTable().forEachRecord([value](SLineRecord &r) { r.setColorState(value); });
    // The walk count returns to 0 and the checkpoints go, because directive states from the
    // previous text must not seed a new walk.
    directiveMemo()[&engine] = SDirectiveMemo{directiveSignature(engine), 0, {}};
}

void setIfdefDefines(CEditEngine &engine, const CMapStringToDefInfo *defines)
{
    // Setting null on an engine without an attachment creates none. Only the pointer is kept, so
    // the map must outlive its use here. Stored states are not recomputed now; the next
    // updateColorStatesFrom sees a different signature.
    if (defines || findAttachment<SColorStateAttachment>(engine))
        attachment<SColorStateAttachment>(engine).defines = defines;
}

const CMapStringToDefInfo *ifdefDefines(const CEditEngine &engine)
{
    return defineMapOf(engine);
}

void keepColorStatesCurrent(CEditEngine &engine)
{
    SColorStateAttachment &kept = attachment<SColorStateAttachment>(engine);
    // Makes repeated calls harmless: a second connection would repair the states twice for each
    // change.
    if (kept.keeper.connected())
        return;
    CEditEngine *e = &engine;
    const CEngineLines *lines = engineSide<CEngineLines>(e);
    kept.keeper = engineChangeSignal(engine).connect(signalAtFront, [e, lines](const STextChange &c) {
        if (!lines->typeSettings())
            return;
        // After a load all states are merely marked and worked out on demand, while an edit is
        // repaired at once from its first changed line.
        if (c.reason == ETextChangeReason::Load || c.reason == ETextChangeReason::Reload)
            resetColorStates(*e);
        else
            updateColorStatesFrom(*e, std::max(1, c.firstLine));
    });
}

void clearLineColorStateBits(CEditEngine &engine, int line, int bits)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    const int state = text.getLineColorState(line);
    text.setLineColorState(line, state & ~(bits & int(LineFlags::ColorStateMask)));
}

void computeColorStatesUpTo(CEditEngine &engine, int line)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    const CTypeRules *ts = typeRulesOf(text.typeSettings());
    const int count = text.lineCount();
    if (!ts || count == 0 || line < 1 || line > count)
        return;
    if (line == 1) {
        text.setLineColorState(1, 0);
        return;
    }
    if (text.getLineColorState(line) != kNotComputed || !statesKept(ts))
        return;
    // Bounds the search for a known state. If none turns up within the limit, tokenizing starts at
    // the lowest line as if nothing were open there.
    const int lowest = std::max(1, line - kColorSearchBackLimit);
    int start = lowest;
    int state = 0;
    for (int l = line - 1; l >= lowest; --l) {
        const int s = l == 1 ? 0 : text.getLineColorState(l);
        if (s != kNotComputed) {
            start = l;
            state = s;
            break;
        }
    }
    if (start == 1)
        text.setLineColorState(1, 0);
    auto &memo = directiveMemo();
    // The entry must exist before the tokenizer starts, so that the directive walk can record its
    // progress and a later edit has a signature to compare with.
    if (memo.find(&engine) == memo.end())
        memo[&engine] = SDirectiveMemo{directiveSignature(engine), 0, {}};
    CDisplayTokenizer tk(*ts);
    startTokenizer(engine, tk, start, state);
    for (int l = start; l < line; ++l) {
        passLine(text, tk, l);
        storeNext(text, l + 1, tk);
    }
}

// Returns true when no state below needs further work, false when the repair limit was reached and
// the tail was marked unknown, or when there are no type rules.
bool updateColorStatesFrom(CEditEngine &engine, int line)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    const CTypeRules *ts = typeRulesOf(text.typeSettings());
    if (!ts)
        return false;
    if (!statesKept(ts))
        return true;
    const int count = text.lineCount();
    line = std::max(line, 1);
    if (line > count)
        return true;
    // Whether the directives are those the stored states were computed with.
    const quint64 signature = directiveSignature(engine);
    auto memoIt = directiveMemo().find(&engine);
    // Has to be evaluated before the new signature overwrites the old one below.
    const bool sameDirectives = memoIt != directiveMemo().end() && memoIt->second.signature == signature;
    SDirectiveMemo &memo = directiveMemo()[&engine];
    memo.signature = signature;
    if (!sameDirectives) {
        // Directive states from line - 1 on may be outdated, so the trusted part shrinks to the
        // entries before it. Later checkpoints must go as well: they would seed wrong walks and
        // keep new ones from being added.
        memo.walked = std::min(memo.walked, entriesBefore(text, line - 1));
        const std::size_t walked = memo.walked;
        std::erase_if(memo.deep, [walked](const auto &c) { return c.first > walked; });
    }
    CDisplayTokenizer tk(*ts);
    if (line > 1) {
        // The edited line's own stored state may belong to a line that a
        // multi-line change moved there: derive it from the line before.
        computeColorStatesUpTo(engine, line - 1);
        startTokenizer(engine, tk, line - 1, line == 2 ? 0 : text.getLineColorState(line - 1));
        passLine(text, tk, line - 1);
        storeNext(text, line, tk);
    } else {
        text.setLineColorState(1, 0);
        startTokenizer(engine, tk, 1, 0);
    }
    const int last = std::min(line + kColorRepairLimit, count) - 1;
    for (int l = line; l <= last; ++l) {
        passLine(text, tk, l);
        const int next = tk.colorState & int(LineFlags::ColorStateMask);
        const int stored = text.getLineColorState(l + 1);
        // Equal state bits are not enough inside a block comment: two rules with different closing
        // texts would end it at different places, so the rule number must match too.
        const bool agree =
            sameDirectives && stored == next
            && (!(next & ColorStateBit::BlockComment) || text.getLineColorSubState(l + 1) == tk.blockCommentRule);
        // From here on the same state meets the same text, so the stored states below remain valid
        // and need no rewriting.
        if (agree)
            return true;
        storeNext(text, l + 1, tk);
    }
    if (last + 1 >= count)
        return true;
    // Line last + 1 has just received its state, so clearing begins one further down.
    // computeColorStatesUpTo fills these lines in when they are asked for.
    for (int l = last + 2; l <= count; ++l)
        text.setLineColorState(l, kNotComputed);
    return false;
}

int getLineHeadingLevel(CEditEngine &engine, int line, bool skipRegexRules)
{
    CEngineLines &lines = *engineSide<CEngineLines>(&engine);
    SLineRecord *rec = lines.lineRecord(line);
    if (!rec)
        return 0;
    int level = rec->headingLevel();
    if (level != LineFlags::HeadingLevelUnknown)
        return level;
    level = LineFlags::HeadingLevelNone;
    if (const CTypeRules *ts = typeRulesOf(lines.typeSettings())) {
        const char16_t *first = nullptr;
        const char16_t *last = nullptr;
        if (lineContent(lines, line, first, last)) {
            SOutlineMatch match;
            // The clamp keeps a rule's level from taking the value that stands for no heading, or
            // from dropping below 1.
            if (const SOutlineHeading *rule = ts->matchOutlineHeading(first, last, match, skipRegexRules ? 1 : 0))
                level = std::clamp(int(rule->level), 1, LineFlags::HeadingLevelNone - 1);
        }
    }
    rec->setHeadingLevel(level);
    return level;
}

void continueIfdefStateWalk(CEditEngine &engine, SIfdefWalk &walk, int line)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    const CTypeRules *ts = typeRulesOf(text.typeSettings());
    if (!ts || !ts->bools[TB::ifCmntoutColor])
        return;
    const bool evaluate = ts->bools[TB::evalIfdef] != 0;
    const CMapStringToDefInfo *map = defineMapOf(engine);
    const auto &list = text.directiveLines();
    auto memoIt = directiveMemo().find(&engine);
    // A walk may extend the record only if it begins within the part already walked. Starting
    // beyond it would leave a gap of entries whose states were never stored.
    const bool extendsMemo = memoIt != directiveMemo().end() && walk.index <= memoIt->second.walked;
    while (walk.index < list.size() && list[walk.index].line < line) {
        const SDirectiveEntry &entry = list[walk.index];
        const char16_t *first = nullptr;
        const char16_t *last = nullptr;
        int kind = 0;
        int value = 0;
        // A line that cannot be read or classified leaves the state as it was, yet its entry still
        // gets that state, so a later walk can resume after it.
        if (lineContent(text, entry.line, first, last)
            && classifyDirectiveLine(first, last, map, kind, value, evaluate)) {
            nextIfdefState(walk.state, kind, value);
        }
        text.setDirectiveState(walk.index, int(walk.state.word));
        ++walk.index;
        // Checkpoints are needed only where the word alone loses levels. They fall after entries
        // 64, 128 and so on, and the test on the last one keeps the list ascending without
        // duplicates.
        if (extendsMemo && walk.index % kDeepCheckpointEvery == 0 && !wordIsWhole(int(walk.state.word))) {
            auto &deep = memoIt->second.deep;
            if (deep.empty() || deep.back().first < walk.index)
                deep.emplace_back(walk.index, walk.state);
        }
    }
    if (extendsMemo)
        memoIt->second.walked = std::max(memoIt->second.walked, walk.index);
}

SIfdefWalk getIfdefStateWalk(CEditEngine &engine, int line)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    SIfdefWalk walk;
    const CTypeRules *ts = typeRulesOf(text.typeSettings());
    if (line <= 1 || !ts || !ts->bools[TB::ifCmntoutColor])
        return walk;
    // Start from the last entry a walk under the same directives has stored.
    auto memoIt = directiveMemo().find(&engine);
    if (memoIt != directiveMemo().end()) {
        // The entry at known - 1 holds the state after known entries, which is why both the index
        // and the state can be taken over together.
        const std::size_t known = std::min(memoIt->second.walked, entriesBefore(text, line));
        if (known > 0 && wordIsWhole(text.directiveLines()[known - 1].state)) {
            walk.index = known;
            walk.state = SIfdefState(uint32_t(text.directiveLines()[known - 1].state));
        } else {
            const auto &deep = memoIt->second.deep;
            // Finds the last checkpoint not past known. With checkpoints at 64 and 128 and known
            // at 150, the walk resumes at 128 and repeats 22 entries; with none, it starts at the
            // first directive.
            auto after = std::upper_bound(deep.begin(), deep.end(), known, [](std::size_t k, const auto &c) {
                return k < c.first;
            });
            if (after != deep.begin()) {
                --after;
                walk.index = after->first;
                walk.state = after->second;
            }
        }
    }
    continueIfdefStateWalk(engine, walk, line);
    return walk;
}

SIfdefState getIfdefStateFull(CEditEngine &engine, int line)
{
    return getIfdefStateWalk(engine, line).state;
}

int getIfdefState(CEditEngine &engine, int line)
{
    // Returns the word alone, so levels nested deeper than it can hold are lost; getIfdefStateFull
    // keeps them.
    return int(getIfdefStateFull(engine, line).word);
}

void prepareTokenizerForLine(CEditEngine &engine, CDisplayTokenizer &tk, int line)
{
    CEngineText &text = *engineSide<CEngineText>(&engine);
    computeColorStatesUpTo(engine, line);
    int state = line <= 1 ? 0 : text.getLineColorState(line);
    // A state can remain unknown, for instance when the engine has no type rules. The line is then
    // treated as starting with nothing open.
    if (state == kNotComputed)
        state = 0;
    startTokenizer(engine, tk, line, state);
    tk.beginLine();
}
