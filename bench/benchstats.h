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
