// Columns of long lines from block summaries: every answer equals the plain
// walk from the line's start, whatever tabs, wide characters, explicit tab
// stops and start columns the line meets, and an edit is never answered
// from the summaries of the text before it.

#include "view/columnindex.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>

namespace {

// A line of `units` units mixing letters, tabs, wide characters and
// surrogate pairs; tabs every `tabEvery` units on average (0: none).
QString mixedLine(int units, int tabEvery, unsigned seed)
{
    std::mt19937 rng(seed);
    QString s;
    s.reserve(units);
    while (s.size() < units) {
        const unsigned r = rng() % 100;
        if (tabEvery > 0 && rng() % unsigned(tabEvery) == 0)
            s += QChar(u'\t');
        else if (r < 20)
            s += QChar(u'あ');
        else if (r < 23 && s.size() + 2 <= units)
            s += QString::fromUcs4(U"\U0001F600");
        else if (r < 25)
            s += QChar(u'ｱ');
        else
            s += QChar(u'a' + r % 26);
    }
    return s;
}

SLayoutParams paramsOf(int tabWidth, std::vector<int> stops)
{
    SLayoutParams p;
    p.tabWidth = tabWidth;
    p.tabStops = std::move(stops);
    return p;
}

}  // namespace

TEST(ColumnIndex, EveryColumnEqualsTheWalkFromTheLineStart)
{
    const struct {
        const char *name;
        SLayoutParams params;
        int tabEvery;
        int startColumn;
    } rows[] = {
        {"no tabs", paramsOf(4, {}), 0, 0},
        {"rare tabs, width 4", paramsOf(4, {}), 5000, 0},
        {"frequent tabs, width 8, indented", paramsOf(8, {}), 7, 3},
        {"tab width 1", paramsOf(1, {}), 11, 0},
        {"tab width 0 reads as 1", paramsOf(0, {}), 11, 2},
        {"odd width", paramsOf(3, {}), 50, 1},
        {"explicit stops near the start", paramsOf(4, {5, 13, 40}), 30, 0},
        // Stops far into the line, not multiples of the width: blocks whose
        // first tab lands on one cannot be shifted.
        {"explicit stops deep in the line", paramsOf(4, {9000, 20003, 60001}), 900, 0},
    };
    const int units = 20 * CColumnIndex::kBlock + 123;
    for (const auto &r : rows) {
        const QString line = mixedLine(units, r.tabEvery, 7);
        CColumnIndex index;
        // Far ends first, then near ones, then offsets inside blocks.
        const int counts[] = {units,
                              units - 1,
                              CColumnIndex::kDirect,
                              CColumnIndex::kDirect - 1,
                              10 * CColumnIndex::kBlock,
                              10 * CColumnIndex::kBlock + 1,
                              7 * CColumnIndex::kBlock + 4095,
                              17,
                              units / 2};
        for (int count : counts)
            EXPECT_EQ(index.columnAfter(r.params, line.constData(), units, count, r.startColumn, 1),
                      columnAfterText(r.params, line.constData(), count, r.startColumn))
                << r.name << ", " << count << " units";
    }
}

TEST(ColumnIndex, AnEditOrNewTabSettingsAreNotAnsweredFromOldSummaries)
{
    SLayoutParams p = paramsOf(4, {});
    QString line = mixedLine(8 * CColumnIndex::kBlock, 40, 3);
    CColumnIndex index;
    const int n = int(line.size());
    index.columnAfter(p, line.constData(), n, n, 0, 1);
    // The same buffer changed in place: wide characters become letters.
    for (int i = 0; i < n; ++i)
        if (line[i] == QChar(u'あ'))
            line[i] = QChar(u'b');
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, 2), columnAfterText(p, line.constData(), n, 0));
    p.tabWidth = 8;
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, 2), columnAfterText(p, line.constData(), n, 0));
    p.tabStops = {3, 77};
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, 2), columnAfterText(p, line.constData(), n, 0));
}
