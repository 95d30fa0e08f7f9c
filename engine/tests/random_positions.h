#pragma once
// Random positions for the randomized edit tests.

#include "engine/editengine.h"

#include <QString>
#include <algorithm>
#include <random>

// A random position on `line`, never between the CR and LF of a CR LF; the
// end of the line only on a last line without a newline.
inline STextPos randomPosOnLine(const CEditEngine &e, int line, std::mt19937 &rng)
{
    const QString s = e.lineString(line);
    const bool last = line == e.lineCount() && !e.endsWithNewline();
    const int maxOff = last ? int(s.size()) : int(s.size()) - 1;
    int off = int(rng() % unsigned(maxOff + 1));
    if (off > 0 && off < s.size() && s[off - 1] == u'\r' && s[off] == u'\n')
        --off;
    return STextPos(line, off);
}

// A random position inside the text (now and then its end).
inline STextPos randomPos(const CEditEngine &e, std::mt19937 &rng)
{
    if (e.lineCount() == 0 || rng() % 16 == 0)
        return e.endPosition();
    return randomPosOnLine(e, 1 + int(rng() % unsigned(e.lineCount())), rng);
}

// A random position on p's line or the next one, so that deletions stay small
// and the text keeps growing.
inline STextPos randomPosNear(const CEditEngine &e, const STextPos &p, std::mt19937 &rng)
{
    if (e.lineCount() == 0 || p.line > e.lineCount())
        return e.endPosition();
    return randomPosOnLine(e, std::min(e.lineCount(), p.line + int(rng() % 2)), rng);
}
