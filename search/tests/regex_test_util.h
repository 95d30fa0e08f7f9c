#pragma once
// Helpers shared by the search tests: run a pattern over a text and report
// the match as unit offsets.

#include "search/searchpattern.h"

#include <QString>
#include <string>
#include <utility>

struct SFound {
    int begin = -1;
    int end = -1;
    bool operator==(const SFound &o) const { return begin == o.begin && end == o.end; }
};

inline std::ostream &operator<<(std::ostream &os, const SFound &f)
{
    return os << "[" << f.begin << "," << f.end << ")";
}

inline const char16_t *u16p(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.constData());
}

inline SFound findIn(CSearchPattern &p, const QString &text, int from = 0)
{
    const char16_t *b = u16p(text);
    if (!p.find(b, b + text.size(), b + from))
        return {};
    return {int(p.matchBegin - b), int(p.matchEnd - b)};
}

inline SFound findPattern(const QString &pattern, uint32_t flags, const QString &text, int from = 0)
{
    CSearchPattern p;
    if (!p.setPattern(pattern, flags))
        return {-2, p.errorCode};
    return findIn(p, text, from);
}
