#pragma once
// A compiled regular expression (or the item run of a folding plain-text
// pattern) and the scans that match it: a forward scan that finds where a
// match can end, a backward pass that finds its start, a tracked forward
// confirmation that fixes the longest end, and the capture extraction.

#include "search/nfa.h"
#include "search/segmentdfa.h"
#include "search/unitscan.h"

#include <QString>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CRegexp;

class CRegexProgram {
public:
    CRegexProgram();
    ~CRegexProgram();
    CRegexProgram(const CRegexProgram &) = delete;
    CRegexProgram &operator=(const CRegexProgram &) = delete;

    // Compiles a regular expression. On failure errorCode/errorText are set
    // (errorCode may stay 0 for a failure without a message).
    bool compile(const char16_t *text, int length, uint32_t flags, int &errorCode, QString &errorText);
    // Whether every unit of the text stands for itself in a regular
    // expression under the flags: no operator, escape, anchor or group
    // bracket, no line end, NUL or surrogate, and with width folding no
    // half-width kana (a voicing mark joins one). Such a text compiles
    // through compileLiteral.
    static bool isLiteralText(const char16_t *text, int length, uint32_t flags);
    // Compiles a text isLiteralText accepts to the program compile() makes
    // of it (one run of its characters), without the parser; false for any
    // other text.
    bool compileLiteral(const char16_t *text, int length, uint32_t flags);
    // Builds the run automaton of a folding plain-text pattern.
    void buildItems(const std::vector<zn_search::SCharItem> &items, uint32_t flags);
    // Frees the automata.
    void clear();

    // The free routine: first match in [begin, end) starting at or after from.
    const ZUnit *scanForward(const ZUnit *begin, const ZUnit *end, const ZUnit *from);
    // The routine of patterns anchored only at line ends.
    const ZUnit *scanLineEnds(const ZUnit *from, const ZUnit *begin, const ZUnit *end);
    // The routine of patterns anchored at line starts.
    const ZUnit *scanLineStarts(const ZUnit *begin, const ZUnit *end, const ZUnit *from);
    // The scan of a folding plain-text pattern.
    const ZUnit *scanItems(const ZUnit *begin, const ZUnit *end, const ZUnit *from);
    // Anchored match at start within [lineStart, end]: start or null; sets
    // matchBegin/matchEnd (the longest match) and the groups.
    const ZUnit *matchFrom(const ZUnit *lineStart, const ZUnit *end, const ZUnit *start);

    // The match with the largest start in [minStart, limit) of the line
    // [first, last) (free patterns): start or null; sets matchBegin/matchEnd.
    const ZUnit *lastMatchBefore(const ZUnit *first, const ZUnit *last, const ZUnit *limit, const ZUnit *minStart);

    // Whether the look-ahead's body starts at p (forward from p to end). A
    // body without a short bound is answered from one backward run over the
    // rest of the line per search instead (see m_ahead).
    bool lookAheadMatches(const ZUnit *p, const ZUnit *lineStart, const ZUnit *end);
    // Whether the look-behind's body ends at p (backward from p to lineStart).
    // A body without a short bound is answered from one forward run over the
    // range per search instead (see m_behind), so a search stays linear in the
    // line's length.
    bool lookBehindMatches(const ZUnit *p, const ZUnit *lineStart, const ZUnit *end);
    // Drops the look-behind and look-ahead answers of the last search (the
    // scans below do it themselves; a caller asking the conditions directly
    // does it first).
    void forgetLookArounds()
    {
        m_behind.start = nullptr;
        ++m_scan;
    }
    bool startCondition(const ZUnit *p, const ZUnit *lineStart, const ZUnit *end);
    bool endCondition(const ZUnit *p, const ZUnit *lineStart, const ZUnit *end);
    void extractCaptures(const ZUnit *lineStart, const ZUnit *end, const ZUnit *matchStart, bool backward);
    void clearCaptureIntervals();
    // Whether the main automaton accepts the empty text at p.
    bool acceptsEmptyAt(const ZUnit *p, const ZUnit *lineStart, const ZUnit *end);

    // Statistics for tests: mask pages allocated by the main automaton's runs.
    int maskPagesAllocated() const;

    const ZUnit *matchBegin = nullptr;
    const ZUnit *matchEnd = nullptr;
    const ZUnit *textBegin = nullptr;
    const ZUnit *textEnd = nullptr;
    int countedChar = 0;  // counting is off when negative
    int lineCounter = 0;
    uint32_t flags = 0;
    int patternLength = 0;
    bool anchorStart = false;
    bool anchorEnd = false;
    bool wordStart = false;
    bool wordEnd = false;
    bool endAnchoredOnly = false;
    std::unique_ptr<CNFA> main;       // the forward scan's copy
    std::unique_ptr<CNFA> mainCheck;  // verification, confirmation and captures
    bool lookBehindPositive = true;
    bool lookAheadPositive = true;
    std::unique_ptr<CNFA> lookBehind;
    std::unique_ptr<CNFA> lookAhead;
    bool lineEndOnly = false;
    int groupCount = 0;
    QString groups[9];
    // Capturing groups by number (copies of a repeated group share a number).
    std::vector<std::vector<CNFA_select *>> captureGroups;
    std::vector<int> captureParents;
    int mainGroupCount = 0;
    std::u16string compiledPattern;
    // Units a match can begin with (65536 bits); canSkip when no match can
    // be empty, so that positions outside the set can be passed over.
    std::vector<uint64_t> firstSet;
    bool canSkip = false;
    // The set as at most four unit ranges (count 0: too many ranges).
    zn_search::SUnitRanges firstRanges;
    zn_search::SUnitTest firstTest;
    // Off: compile without the scans made for particular pattern shapes (the
    // plain run, the alternatives automaton), so that tests can compare them
    // with the general automaton scan.
    bool fastScans = true;
    // Whether the last compile chose the alternatives automaton.
    bool usesSegmentDfa() const { return m_useDfa; }

private:
    void computeFirstSet();
    void prepareRun();
    void prepareSegmentDfa();
    const CNFA_longStr *soleRun() const;
    // A group of plain alternatives: its automaton finds the longest
    // alternative at each start, so the first start with one is the match.
    CSegmentDfa m_dfa;
    bool m_useDfa = false;
    const ZUnit *dfaLongest(const ZUnit *p, int state, const ZUnit *s, const ZUnit *e);
    const ZUnit *dfaFindForward(const ZUnit *s, const ZUnit *e, const ZUnit *from);
    const ZUnit *dfaLastMatch(const ZUnit *first, const ZUnit *last, const ZUnit *limit, const ZUnit *minStart);
    // The plain run of the common patterns (one sequence of character items,
    // at most 64, none optional, no conditions, no kept groups, no width
    // folding): its scans run as tight loops. Null otherwise.
    const CNFA_longStr *m_run = nullptr;
    // A run of items of one fixed length (no repeats, none optional, no
    // width folding) after a word start ("\<" or the word flag), as the word
    // under the caret gives: its matches start where a word starts, and each
    // such start is tried item by item, so that the search for a word of
    // millions of units reads each unit about once. The backward search
    // takes any such run (going back from start to start a match can begin
    // with), the forward one those of more than 64 items (m_wordRunForward;
    // shorter ones scan faster with the automaton). Null otherwise;
    // m_wordRunBeg and m_wordRunEnd: the pattern's own "\<" before the run
    // and "\>" after it.
    const CNFA_longStr *m_wordRun = nullptr;
    bool m_wordRunBeg = false, m_wordRunEnd = false, m_wordRunForward = false;
    void prepareWordRun();
    // The end of the run's match that starts at q, or null; the items
    // compared are added to work. A run that repeats a word boundary inside
    // it (periodic text) could compare most of itself at many starts: past a
    // budget of work the scans go on with the automaton.
    const ZUnit *wordRunMatch(const ZUnit *q, const ZUnit *s, const ZUnit *e, long &work);
    // The units a match of the run can end with; the two rarest items every
    // match holds at fixed offsets from its start (m_requiredOffset -1: none).
    zn_search::SUnitRanges m_lastRanges;
    zn_search::SUnitTest m_lastTest;
    zn_search::SUnitPair m_pair;
    int m_requiredOffset = -1;
    bool runFindForward(const ZUnit *&from, const ZUnit *e);
    int m_minSteps = 0, m_maxSteps = 0;
    const ZUnit *runConfirm(const ZUnit *q, const ZUnit *e, bool requireEnd, long &work) const;
    const ZUnit *runLastMatch(const ZUnit *first, const ZUnit *last, const ZUnit *limit, const ZUnit *minStart);
    // Where a backward pass for the last match starting below limit begins:
    // a match ends at most the pattern's longest match (in units) after its
    // start, so a pattern of bounded length without a look-ahead reads back
    // from there rather than from the line end, and a search back from a
    // caret early in a long line reads only about what lies before it.
    const ZUnit *backwardPassStart(const ZUnit *last, const ZUnit *limit) const;
    const ZUnit *skipToFirst(const ZUnit *p, const ZUnit *e) const;
    std::vector<const ZUnit *> m_starts, m_more;
    std::vector<uint64_t> m_scratch;
    bool resolveCandidate(const ZUnit *c, const ZUnit *begin, const ZUnit *end, const ZUnit *from,
                          const ZUnit *lastDead, std::set<const ZUnit *> &failed);
    void backwardStarts(std::vector<const ZUnit *> &out, const ZUnit *c, const ZUnit *begin, const ZUnit *end,
                        const ZUnit *lowest, const ZUnit *below);
    const ZUnit *restrictedForward(const ZUnit *lo, const ZUnit *hi, const ZUnit *after, const ZUnit *begin,
                                   const ZUnit *end);
    const ZUnit *confirm(const ZUnit *q, const ZUnit *begin, const ZUnit *end, bool requireEnd);
    const ZUnit *lineTextEnd(const ZUnit *p, const ZUnit *end) const;
    bool hasStartCondition() const { return lookBehind || wordStart; }
    // The look-behind's answers for the positions of one range [start, end),
    // made by one forward run of its body that starts at every position:
    // bit i tells whether the body ends at start + i. Valid for one search
    // (each public scan forgets them: the caller's text may change between
    // searches); used only when the body is long or unbounded and without
    // width folding (a voiced half-width kana takes two units).
    struct SBehindMemo {
        std::unique_ptr<CNFA> run;
        const ZUnit *start = nullptr;
        const ZUnit *end = nullptr;
        qsizetype done = 0;  // positions answered
        std::vector<uint64_t> bits;
    } m_behind;
    bool m_behindByRun = false;
    bool lookBehindByRun(const ZUnit *p, const ZUnit *s, const ZUnit *e);
    // The look-ahead's answers the same way, from one backward run of its
    // body that ends at every position, for a body not settled within a few
    // units forward: bit k tells whether the body starts at end - k, for
    // the positions [end - done + 1, end]. The run starts at the end of the
    // first asked position's line when the body takes no CR or LF (no match
    // goes on past a line's end, and the run goes on back over earlier
    // lines alike), else at the range's end. The answers outlive a search:
    // a later one over the same range (a start at or after the run's, the
    // same start for a body with anchors) takes them when the units the run
    // went over (kept, last first) are still the same, so that a search for
    // every match of a long line stays linear in it.
    struct SAheadMemo {
        std::unique_ptr<CNFA> run;
        const ZUnit *start = nullptr;
        const ZUnit *rangeEnd = nullptr;
        const ZUnit *end = nullptr;
        qsizetype done = 0;     // positions answered
        quint64 scan = 0;       // the search that last took them
        qsizetype checked = 0;  // kept units found the same in that search
        std::vector<uint64_t> bits;
        std::vector<char16_t> kept;
    } m_ahead;
    quint64 m_scan = 1;  // one a search (forgetLookArounds)
    bool m_aheadByRun = false;
    bool m_aheadWithinLine = false;
    bool m_aheadAnchored = false;
    bool aheadMemoFits(const ZUnit *p, const ZUnit *s, const ZUnit *e);
    bool lookAheadByRun(const ZUnit *p, const ZUnit *s, const ZUnit *e);
    // The forward scan of the body from p: 1 it matches, 0 it cannot, -1
    // not settled within maxSteps units (-1: no limit).
    int lookAheadForward(const ZUnit *p, const ZUnit *s, const ZUnit *e, int maxSteps);
};
