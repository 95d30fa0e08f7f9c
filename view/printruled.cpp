/*
 * Joins the box characters and arrows of printed text into horizontal and vertical segments, one
 * printed line per call. A horizontal segment stays open from one character to the next, a
 * vertical one from line to line as an index in the shared lists. Lines therefore have to come
 * from top to bottom with the same lists, empty ones included, since a line left out would let a
 * segment run across it. Characters that do not join stay in the text.
 */
#include "view/printruled.h"

#include "engine/charwidth.h"
#include "view/layoutparams.h"
#include "view/viewlinemgr.h"

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

bool isBoxChar(char16_t u)
{
    return u >= 0x2500 && u <= 0x254B;
}

// The connection bits of the character at a display column (1-based) of a
// layout line; 0 when none is there.
int bitsAtColumn(const CViewLineMgr *mgr, int x, int column, const SLayoutParams &params, RuledBitsProc bits)
{
    if (!mgr || x < 1 || x > mgr->lineCount())
        return 0;
    const QChar *text = nullptr;
    int length = 0;
    if (!mgr->getLineContent(x, text, length) || !text)
        return 0;
    int c = 1;
    for (int i = 0; i < length; ++i) {
        const char16_t u = text[i].unicode();
        if (c == column)
            return isBoxChar(u) ? bits(u) : 0;
        // The column lies inside a tab or a wide character: with a two-cell character at column 3,
        // asking for column 4 steps from 3 to 5 and gives 0.
        if (c > column)
            return 0;
        c = u == u'\t' ? params.nextTabStop(c) : c + getCharWidth(u);
    }
    return 0;
}

}  // namespace

void collectRuledSegments(SRuledSegmentLists &lists, QString &text, int n, const CViewLineMgr *mgr, int x,
                          const SLayoutParams &params, RuledBitsProc bits)
{
    using namespace RuledSegmentFlag;
    int c = 1;
    int h = -1;  // index of the open horizontal segment
    const int length = int(text.size());
    // Returns an index, as a later push_back may move the elements; the open lists hold such
    // indices and have to be cleared together with them.
    auto addSegment = [&](quint8 flags, int column) {
        SRuledSegment s;
        s.flags = flags;
        s.startColumn = s.endColumn = column;
        s.startLine = s.endLine = n;
        lists.all.push_back(s);
        return int(lists.all.size()) - 1;
    };
    // The vertical segment left open at this column by the line above, taken
    // out of the open list; -1 when none. Entries left of the column have
    // ended and are dropped.
    auto takeOpenAbove = [&](int column) {
        auto &open = lists.previousOpen;
        while (!open.empty() && lists.all[std::size_t(open.front())].startColumn < column)
            open.erase(open.begin());
        if (!open.empty() && lists.all[std::size_t(open.front())].startColumn == column) {
            const int v = open.front();
            open.erase(open.begin());
            return v;
        }
        return -1;
    };
    for (int i = 0; i < length; ++i) {
        const char16_t u = text.at(i).unicode();
        const int col = c - 1;
        if (u == u'\t') {
            c = params.nextTabStop(c);
            h = -1;
            continue;
        }
        if (isBoxChar(u) && bits(u) != 0) {
            const int b = bits(u);
            const int left = b & 0x30, right = b & 3, up = b & 0xC0, down = b & 0xC;
            // Horizontal part.
            bool continued = false;
            if (left && h >= 0) {
                SRuledSegment &s = lists.all[std::size_t(h)];
                // So far there is only the half cell of a start, so the second character decides
                // the weight: a light start followed by a heavy left arm (32) turns heavy as a
                // whole. An arrow start is exempt, having taken its weight from this character.
                const bool second = (s.flags & MidStart) && s.endColumn == s.startColumn && !(s.flags & ArrowStart);
                const bool heavy = s.flags & Heavy;
                // A character that ends the segment joins it whatever its weight. One that carries
                // a settled segment on must match it, or a new segment starts here and the old one
                // keeps its end at the previous cell.
                if (second || right == 0 || (heavy && left == 32) || (!heavy && left == 16)) {
                    continued = true;
                    if (second)
                        s.flags = quint8((s.flags & ~Heavy) | (left == 32 ? Heavy : 0));
                    s.endColumn = col;
                    if (right == 0) {
                        s.flags |= MidEnd;
                        h = -1;
                    }
                }
            }
            if (!continued) {
                if (right) {
                    h = addSegment(quint8((right == 2 ? Heavy : 0) | (left == 0 ? MidStart : 0)), col);
                } else {
                    if (left)
                        addSegment(quint8((left == 32 ? Heavy : 0) | MidEnd), col);
                    h = -1;
                }
            }
            // Vertical part.
            const int v = takeOpenAbove(col);
            bool vContinued = false;
            if (up && v >= 0) {
                SRuledSegment &s = lists.all[std::size_t(v)];
                const bool second = (s.flags & MidStart) && s.startLine == n - 1 && !(s.flags & ArrowStart);
                const bool heavy = s.flags & Heavy;
                if (second || down == 0 || (heavy && up == 128) || (!heavy && up == 64)) {
                    vContinued = true;
                    if (second)
                        s.flags = quint8((s.flags & ~Heavy) | (up == 128 ? Heavy : 0));
                    s.endLine = n;
                    // The scan from left to right keeps this list in ascending columns, which lets
                    // takeOpenAbove() look at the front entry only.
                    if (down)
                        lists.currentOpen.push_back(v);
                    else
                        s.flags |= MidEnd;
                }
            }
            if (!vContinued) {
                if (down)
                    lists.currentOpen.push_back(
                        addSegment(quint8(Vertical | (down == 8 ? Heavy : 0) | (up == 0 ? MidStart : 0)), col));
                else if (up)
                    addSegment(quint8(Vertical | (up == 128 ? Heavy : 0) | MidEnd), col);
            }
            text[i] = QChar(kIdeographicSpace);
            c += 2;
            continue;
        }
        if (u == 0x2190) {
            // The weight comes from the left arm of the next character, which then always
            // continues this segment; without that arm the arrow stays text.
            const char16_t nextUnit = i + 1 < length ? text.at(i + 1).unicode() : 0;
            const int nb = isBoxChar(nextUnit) ? bits(nextUnit) : 0;
            if (nb & 0x30) {
                h = addSegment(quint8(ArrowStart | ((nb & 0x30) == 32 ? Heavy : 0)), col);
                text[i] = QChar(kIdeographicSpace);
                c += 2;
                continue;
            }
        } else if (u == 0x2192) {
            if (h >= 0) {
                SRuledSegment &s = lists.all[std::size_t(h)];
                s.flags |= ArrowEnd;
                // An open segment ends in the character just before, two cells back: an end at
                // column 4 becomes 6, where the arrow stands.
                s.endColumn += 2;
                h = -1;
                text[i] = QChar(kIdeographicSpace);
                c += 2;
                continue;
            }
        } else if (u == 0x2193) {
            h = -1;
            const int v = takeOpenAbove(col);
            if (v >= 0) {
                SRuledSegment &s = lists.all[std::size_t(v)];
                s.flags |= ArrowEnd;
                s.endLine = n;
                text[i] = QChar(kIdeographicSpace);
                c += 2;
                continue;
            }
        } else if (u == 0x2191) {
            h = -1;
            // The weight is known only from the line below, so that line is read ahead;
            // bitsAtColumn() counts columns from 1, hence c and not col.
            const int below = bitsAtColumn(mgr, x + 1, c, params, bits);
            if (below & 0xC0) {
                lists.currentOpen.push_back(
                    addSegment(quint8(Vertical | ArrowStart | ((below & 0xC0) == 128 ? Heavy : 0)), col));
                text[i] = QChar(kIdeographicSpace);
            }
            c += 2;
            continue;
        }
        c += getCharWidth(u);
        h = -1;
    }
    // What this line did not take up ended on the line above and is dropped here.
    lists.previousOpen.swap(lists.currentOpen);
    lists.currentOpen.clear();
}

bool meetsHeavyEnd(const std::vector<SRuledSegment> &all, int column, int line)
{
    // addSegment() sets both coordinates of both ends, so one test serves both directions.
    for (const SRuledSegment &s : all)
        if ((s.flags & RuledSegmentFlag::Heavy)
            && ((s.startColumn == column && s.startLine == line) || (s.endColumn == column && s.endLine == line)))
            return true;
    return false;
}
