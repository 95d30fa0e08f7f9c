/*
 * Turns rows of a table into gtest expectations: runCases builds the strings of a row, findPattern
 * sets the pattern in a fresh CSearchPattern, and findIn turns the match pointers into offsets
 * counted in UTF-16 units from the start of the text. The resulting half-open SFound is compared
 * whole, so a wrong end fails a row as surely as a wrong begin.
 */
#pragma once
// Helpers shared by the search tests: run a pattern over a text and report
// the match as unit offsets.

#include "search/searchpattern.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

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
    // The pointers borrow the buffer of text, so the offsets must be taken while text is alive and
    // unchanged.
    const char16_t *b = u16p(text);
    if (!p.find(b, b + text.size(), b + from))
        return {};
    return {int(p.matchBegin - b), int(p.matchEnd - b)};
}

inline SFound findPattern(const QString &pattern, uint32_t flags, const QString &text, int from = 0)
{
    CSearchPattern p;
    // A refused pattern gives begin -2 with the error code as end. It never equals the {-1,-1} of
    // "no match", so a row expecting no match still fails.
    if (!p.setPattern(pattern, flags))
        return {-2, p.errorCode};
    return findIn(p, text, from);
}

// One search of a table of cases: begin -1 means no match.
struct SMatchCase {
    const char16_t *pattern;
    uint32_t flags;
    const char16_t *text;
    int from;
    int begin;
    int end;
};

inline void runCases(const std::vector<SMatchCase> &cases)
{
    for (const SMatchCase &c : cases) {
        const QString pat = QString::fromUtf16(c.pattern);
        const QString text = QString::fromUtf16(c.text);
        // With a negative begin the end of the row is ignored.
        const SFound want = c.begin < 0 ? SFound{} : SFound{c.begin, c.end};
        EXPECT_EQ(findPattern(pat, c.flags, text, c.from), want)
            << "pattern «" << pat.toStdString() << "» flags " << c.flags << " text «" << text.toStdString() << "» from "
            << c.from;
    }
}
