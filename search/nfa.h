#pragma once
// Automata of the regular-expression engine. An automaton is a tree of CNFA
// nodes that carry their own activation bits; every node answers the same
// operations in both directions, plainly and "tracked" (tracked steps also
// record where capturing groups were active).
//
// Forward, a node's input means that its start is reached at this position
// and its output that its end is reached here; backward the roles swap.
// Propagation runs at a position before the unit there is stepped over.

#include "search/regexfold.h"
#include "search/unitscan.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using ZUnit = char16_t;

// Zeroed memory for mask pages. A large page is mapped from the system and
// its memory is made only where it is written or read: a pattern of a million
// items has pages of 32 MB, of which a few rows are ever touched.
struct SMaskPageRelease {
    size_t bytes = 0;
    void operator()(uint64_t *p) const;
};
using SMaskPage = std::unique_ptr<uint64_t[], SMaskPageRelease>;
SMaskPage allocateMaskPage(size_t words);

// Per-unit bit masks of a character run: page h (the unit's high byte) holds
// 256 rows of `words` 64-bit words. Pages that no item treats specially share
// one default page.
struct SMaskTable {
    int words = 1;
    std::array<const uint64_t *, 256> pages{};
    std::vector<SMaskPage> storage;
    const uint64_t *defaultPage = nullptr;
    const uint64_t *row(ZUnit u) const { return pages[u >> 8] + size_t(u & 0xFF) * words; }
    // Adds to the bitmap (65536 bits) every unit whose row has the bit set.
    void addUnitsWithBit(int bit, std::vector<uint64_t> &bitmap) const;
    // The same units as ranges, read from the pages without a bitmap: what
    // unitRangesFromBitmap gives for the bitmap above.
    bool rangesWithBit(int bit, zn_search::SUnitRanges &out) const;
    // The first units (ascending) whose row has the bit, at most max of them
    // into units; the count goes one past max when there are more.
    int unitsWithBit(int bit, char16_t *units, int max) const;
    int allocatedPages() const { return int(storage.size()); }
};

// Builds the masks of a run: bit i of row u is set when item i matches u
// under the flags (its folded form, and with width-insensitive matching also
// the unit's full-width form).
std::shared_ptr<SMaskTable> buildMaskTable(const std::vector<zn_search::SCharItem> &items, uint32_t flags);

// The memory (bytes) that building those masks writes for the items that are
// no plain character (classes and sets: every row of a unit they match on
// each page of its own), an estimate made without building; the count may
// stop early once it passes limit. The rows of plain characters, a few per
// item, are not counted.
size_t maskTableClassBytes(const std::vector<zn_search::SCharItem> &items, uint32_t flags, size_t limit);

class CNFA {
public:
    enum Kind : uint16_t { Connect = 1, Star = 3, Plus = 4, Question = 5, Select = 6, LongStr = 8, Anchor = 9 };
    explicit CNFA(uint16_t k) : kind(k) {}
    virtual ~CNFA() = default;
    CNFA(const CNFA &) = default;
    CNFA &operator=(const CNFA &) = delete;

    virtual void resetForward(const ZUnit *textStart, const ZUnit *pos) = 0;
    virtual void resetBackward(const ZUnit *pos, const ZUnit *textEnd) = 0;
    virtual void resetForwardTracked(const ZUnit *textStart, const ZUnit *pos, bool trackPositions) = 0;
    virtual void resetBackwardTracked(const ZUnit *pos, const ZUnit *textEnd, bool trackPositions) = 0;
    virtual void keepOnlyAccept(const ZUnit *textStart, const ZUnit *pos) = 0;
    virtual bool hasActive() const = 0;
    virtual bool hasActiveTracked() const = 0;
    virtual bool propagateForward(bool input, const ZUnit *pos, const ZUnit *textEnd) = 0;
    virtual bool propagateBackward(bool input, const ZUnit *textStart, const ZUnit *pos) = 0;
    virtual bool propagateForwardTracked(bool input, const ZUnit *pos, const ZUnit *textEnd) = 0;
    virtual bool propagateBackwardTracked(bool input, const ZUnit *textStart, const ZUnit *pos) = 0;
    virtual void stepForward(ZUnit u) = 0;
    virtual void stepBackward(ZUnit u) = 0;
    // index: distance of the stepped unit from the range start; len: units
    // the step covers (2 for a half-width kana with its voicing mark).
    virtual int stepForwardTracked(int index, ZUnit u, int marker, int len = 1) = 0;
    virtual int stepBackwardTracked(int index, ZUnit u, int marker, int len = 1) = 0;
    virtual bool acceptsForward(bool flag = false) const = 0;
    virtual bool acceptsBackward(bool flag = false) const = 0;

    // A copy with its own activations (masks and sets are shared).
    virtual std::unique_ptr<CNFA> clone() const = 0;
    // Shortest and longest number of steps a match takes (INT_MAX: unbounded).
    virtual int minSteps() const = 0;
    virtual int maxSteps() const = 0;
    // Adds the units a match can consume first to the bitmap (65536 bits);
    // true when the node may also be passed without consuming anything.
    virtual bool firstUnits(std::vector<uint64_t> &bitmap) const = 0;

    uint16_t kind;
};

class CNFA_connect : public CNFA {
public:
    CNFA_connect() : CNFA(Connect) {}
    CNFA_connect(const CNFA_connect &o);
    void resetForward(const ZUnit *s, const ZUnit *p) override;
    void resetBackward(const ZUnit *p, const ZUnit *e) override;
    void resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t) override;
    void resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t) override;
    void keepOnlyAccept(const ZUnit *s, const ZUnit *p) override;
    bool hasActive() const override;
    bool hasActiveTracked() const override;
    bool propagateForward(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackward(bool in, const ZUnit *s, const ZUnit *p) override;
    bool propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p) override;
    void stepForward(ZUnit u) override;
    void stepBackward(ZUnit u) override;
    int stepForwardTracked(int index, ZUnit u, int marker, int len) override;
    int stepBackwardTracked(int index, ZUnit u, int marker, int len) override;
    bool acceptsForward(bool flag) const override;
    bool acceptsBackward(bool flag) const override;
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_connect>(*this); }
    bool firstUnits(std::vector<uint64_t> &bitmap) const override;
    int minSteps() const override;
    int maxSteps() const override;

    std::vector<std::unique_ptr<CNFA>> children;
};

using SIntervalList = std::vector<std::pair<int, int>>;  // sorted [first, last)

class CNFA_select : public CNFA {
public:
    CNFA_select() : CNFA(Select) {}
    CNFA_select(const CNFA_select &o);
    void resetForward(const ZUnit *s, const ZUnit *p) override;
    void resetBackward(const ZUnit *p, const ZUnit *e) override;
    void resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t) override;
    void resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t) override;
    void keepOnlyAccept(const ZUnit *s, const ZUnit *p) override;
    bool hasActive() const override;
    bool hasActiveTracked() const override;
    bool propagateForward(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackward(bool in, const ZUnit *s, const ZUnit *p) override;
    bool propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p) override;
    void stepForward(ZUnit u) override;
    void stepBackward(ZUnit u) override;
    int stepForwardTracked(int index, ZUnit u, int marker, int len) override;
    int stepBackwardTracked(int index, ZUnit u, int marker, int len) override;
    bool acceptsForward(bool flag) const override;
    bool acceptsBackward(bool flag) const override;
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_select>(*this); }
    bool firstUnits(std::vector<uint64_t> &bitmap) const override;
    int minSteps() const override;
    int maxSteps() const override;
    void clearIntervals()
    {
        forwardIntervals.clear();
        backwardIntervals.clear();
    }

    std::vector<std::unique_ptr<CNFA>> children;
    bool hasEmpty = false;   // an empty alternative: the input passes through
    bool recording = false;  // tracked steps record intervals (kept groups)
    bool exitF = false, exitB = false;
    SIntervalList forwardIntervals;
    SIntervalList backwardIntervals;  // kept in descending order while recorded
};

// Common base of *, +, ? and {m,n}.
class CNFA_repeat : public CNFA {
public:
    CNFA_repeat(uint16_t k, std::unique_ptr<CNFA> c) : CNFA(k), child(std::move(c)) {}
    CNFA_repeat(const CNFA_repeat &o) : CNFA(o), child(o.child->clone()), exit(o.exit) {}
    void resetForward(const ZUnit *s, const ZUnit *p) override;
    void resetBackward(const ZUnit *p, const ZUnit *e) override;
    void resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t) override;
    void resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t) override;
    void keepOnlyAccept(const ZUnit *s, const ZUnit *p) override;
    bool hasActive() const override;
    bool hasActiveTracked() const override;
    bool propagateForward(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackward(bool in, const ZUnit *s, const ZUnit *p) override;
    bool propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p) override;
    void stepForward(ZUnit u) override;
    void stepBackward(ZUnit u) override;
    int stepForwardTracked(int index, ZUnit u, int marker, int len) override;
    int stepBackwardTracked(int index, ZUnit u, int marker, int len) override;
    bool acceptsForward(bool) const override { return exit; }
    bool acceptsBackward(bool) const override { return exit; }
    bool firstUnits(std::vector<uint64_t> &bitmap) const override;
    int minSteps() const override;
    int maxSteps() const override;

    bool loops() const { return kind != Question; }
    bool passes() const { return kind != Plus; }  // the empty string matches

    std::unique_ptr<CNFA> child;
    bool exit = false;
};

class CNFA_star : public CNFA_repeat {
public:
    explicit CNFA_star(std::unique_ptr<CNFA> c) : CNFA_repeat(Star, std::move(c)) {}
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_star>(*this); }
};
class CNFA_plus : public CNFA_repeat {
public:
    explicit CNFA_plus(std::unique_ptr<CNFA> c) : CNFA_repeat(Plus, std::move(c)) {}
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_plus>(*this); }
};
class CNFA_question : public CNFA_repeat {
public:
    explicit CNFA_question(std::unique_ptr<CNFA> c) : CNFA_repeat(Question, std::move(c)) {}
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_question>(*this); }
};

// Zero-width conditions: line start and end, ASCII word start and end. They
// judge the text around the position directly.
class CNFA_anchor : public CNFA {
public:
    enum Cond : uint8_t { BegLine, EndLine, BegWord, EndWord };
    explicit CNFA_anchor(Cond c) : CNFA(Anchor), cond(c) {}
    void resetForward(const ZUnit *s, const ZUnit *) override
    {
        start = s;
        exit = false;
    }
    void resetBackward(const ZUnit *, const ZUnit *e) override
    {
        end = e;
        exit = false;
    }
    void resetForwardTracked(const ZUnit *s, const ZUnit *p, bool) override { resetForward(s, p); }
    void resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool) override { resetBackward(p, e); }
    void keepOnlyAccept(const ZUnit *s, const ZUnit *) override { start = s; }
    bool hasActive() const override { return false; }
    bool hasActiveTracked() const override { return false; }
    bool propagateForward(bool in, const ZUnit *p, const ZUnit *e) override;
    bool propagateBackward(bool in, const ZUnit *s, const ZUnit *p) override;
    bool propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e) override
    {
        return propagateForward(in, p, e);
    }
    bool propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p) override
    {
        return propagateBackward(in, s, p);
    }
    void stepForward(ZUnit) override { exit = false; }
    void stepBackward(ZUnit) override { exit = false; }
    int stepForwardTracked(int, ZUnit, int marker, int) override
    {
        exit = false;
        return marker;
    }
    int stepBackwardTracked(int, ZUnit, int marker, int) override
    {
        exit = false;
        return marker;
    }
    bool acceptsForward(bool) const override { return exit; }
    bool acceptsBackward(bool) const override { return exit; }
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_anchor>(*this); }
    int minSteps() const override { return 0; }
    int maxSteps() const override { return 0; }
    bool firstUnits(std::vector<uint64_t> &) const override { return true; }

    bool holds(const ZUnit *p) const;

    Cond cond;
    const ZUnit *start = nullptr;
    const ZUnit *end = nullptr;
    bool exit = false;
};

#define ZN_NFA_ANCHOR_CLASS(name, cond)                                                                                \
    class name : public CNFA_anchor {                                                                                  \
    public:                                                                                                            \
        name() : CNFA_anchor(cond) {}                                                                                  \
        std::unique_ptr<CNFA> clone() const override { return std::make_unique<name>(*this); }                         \
    };
ZN_NFA_ANCHOR_CLASS(CNFA_begLine, CNFA_anchor::BegLine)
ZN_NFA_ANCHOR_CLASS(CNFA_endLine, CNFA_anchor::EndLine)
ZN_NFA_ANCHOR_CLASS(CNFA_begWord, CNFA_anchor::BegWord)
ZN_NFA_ANCHOR_CLASS(CNFA_endWord, CNFA_anchor::EndWord)
#undef ZN_NFA_ANCHOR_CLASS

// A fixed sequence of n character items matched bit-parallel (shift-and).
class CNFA_longStr : public CNFA {
public:
    CNFA_longStr(int itemCount, std::shared_ptr<const SMaskTable> masks);
    // Several runs side by side (the alternatives of a group of plain
    // sequences): segment lengths in item order.
    CNFA_longStr(const std::vector<int> &segmentLengths, std::shared_ptr<const SMaskTable> masks);
    void resetForward(const ZUnit *s, const ZUnit *p) override;
    void resetBackward(const ZUnit *p, const ZUnit *e) override;
    void resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t) override;
    void resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t) override;
    void keepOnlyAccept(const ZUnit *s, const ZUnit *p) override;
    bool hasActive() const override;
    bool hasActiveTracked() const override { return hasActive(); }
    bool propagateForward(bool in, const ZUnit *, const ZUnit *) override
    {
        input = in;
        if (!optional.empty())
            closeForward(in);
        return acceptsForward(false);
    }
    bool propagateBackward(bool in, const ZUnit *, const ZUnit *) override
    {
        input = in;
        if (!optional.empty())
            closeBackward(in);
        return acceptsBackward(false);
    }
    bool propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e) override
    {
        return propagateForward(in, p, e);
    }
    bool propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p) override
    {
        return propagateBackward(in, s, p);
    }
    void stepForward(ZUnit u) override;
    void stepBackward(ZUnit u) override;
    int stepForwardTracked(int index, ZUnit u, int marker, int len) override;
    int stepBackwardTracked(int index, ZUnit u, int marker, int len) override;
    bool acceptsForward(bool) const override
    {
        if (!optional.empty())
            return closedAcceptsForward();
        if (!multi)
            return (state[lastWord] & lastBit) != 0;
        for (int j = 0; j < words; ++j)
            if (state[j] & segEnd[j])
                return true;
        return false;
    }
    bool acceptsBackward(bool) const override
    {
        if (!optional.empty())
            return closedAcceptsBackward();
        if (!multi)
            return (state[0] & 1) != 0;
        for (int j = 0; j < words; ++j)
            if (state[j] & segStart[j])
                return true;
        return false;
    }
    std::unique_ptr<CNFA> clone() const override { return std::make_unique<CNFA_longStr>(*this); }
    int minSteps() const override { return minLen; }
    int maxSteps() const override { return maxLen; }
    bool firstUnits(std::vector<uint64_t> &bitmap) const override;

    int n;
    int words;
    int lastWord;
    uint64_t lastBit;
    bool multi = false;
    int minLen = 0, maxLen = 0;
    // Items that repeat (+ and *) and items that may be absent (* and ?).
    bool hasLoops = false;
    std::vector<uint64_t> loops;
    std::vector<int> optional;  // ascending
    std::vector<uint64_t> optionalMask;
    bool isOptional(int i) const { return !optionalMask.empty() && ((optionalMask[i / 64] >> (i % 64)) & 1); }
    void setRepeats(const std::vector<zn_search::SCharItem> &items);
    bool bit(int i) const { return (state[i / 64] >> (i % 64)) & 1; }
    void setBit(int i) { state[i / 64] |= uint64_t(1) << (i % 64); }
    void closeForward(bool in);
    void closeBackward(bool in);
    bool closedAcceptsForward() const;
    bool closedAcceptsBackward() const;
    std::vector<uint64_t> segStart, segEnd;  // multi: first and last bits of the segments
    bool input = false;
    bool trackPositions = false;
    std::vector<uint64_t> state;
    std::vector<int> window;
    std::shared_ptr<const SMaskTable> masks;
};
