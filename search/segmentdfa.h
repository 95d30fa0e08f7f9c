#pragma once
// The alternatives of a group of plain sequences, such as (the|of|and), as
// an anchored deterministic automaton. Units fall into classes by the rows
// they have in the run's masks, and one table step per unit follows every
// alternative at once, so the longest alternative that matches at a position
// is found in as many steps as it has units. Built from the same masks the
// run automaton steps with, it accepts exactly what that automaton accepts.

#include "search/nfa.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

class CSegmentDfa {
public:
    static constexpr int kMaxStates = 4096;
    // The most mask words the build may step (states x classes x words of
    // the run): a table that costs more to build than the run automaton
    // costs to step through a long text is not built.
    static constexpr qint64 kMaxWork = qint64(1) << 22;

    // Builds the automaton of a run of segments without repeating or
    // optional items; false (and left empty) for another run, or when it
    // needs more than 255 unit classes, kMaxStates states or kMaxWork.
    bool build(const CNFA_longStr &run);
    void clear();
    bool empty() const { return m_classes == 0; }

    // The state after u as the first unit of a match (0: no alternative
    // begins with it), and after u from state (0: none goes on).
    int first(ZUnit u) const { return m_next[size_t(m_classes) + m_class[u]]; }
    int next(int state, ZUnit u) const { return m_next[size_t(state) * size_t(m_classes) + m_class[u]]; }
    // Whether an alternative ends in the state.
    bool accepts(int state) const { return m_accept[size_t(state)] != 0; }

private:
    std::vector<uint8_t> m_class;  // per unit
    int m_classes = 0;
    std::vector<uint16_t> m_next;  // [state][class]; state 0 is dead, 1 the start
    std::vector<uint8_t> m_accept;
};
