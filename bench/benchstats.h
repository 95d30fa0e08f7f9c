// Small statistics shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <vector>

// The middle value of the samples (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs that take turns: for each case, `rounds` rounds of one run of each
// engine in order (ours first, then the peers: ours, peer, ours, peer ...),
// so that no engine always meets the machine another left (its caches, its
// clock, the other programs running); the summaries give the median of each
// engine's rounds. add(engine, case, round) registers one run.
template <class Add> void registerInTurns(int cases, int engines, int rounds, Add add)
{
    for (int c = 0; c < cases; ++c)
        for (int r = 0; r < rounds; ++r)
            for (int e = 0; e < engines; ++e)
                add(e, c, r);
}
