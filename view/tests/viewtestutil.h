#pragma once
// Helpers shared by the view tests: engines from plain text, table dumps
// and the check that an incrementally repaired table equals a fresh layout.

#include "engine/editengine.h"
#include "view/viewlinemgr.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<CEditEngine> makeEngine(const QString &text)
{
    auto e = std::make_unique<CEditEngine>();
    if (!text.isEmpty()) {
        STextPos p(1, 0);
        e->insertAndUpdate(p, text, false);
    }
    return e;
}

inline SLayoutParams testParams(int tabWidth = 4, bool wordWrap = false)
{
    SLayoutParams p;
    p.tabWidth = tabWidth;
    p.wordWrap = wordWrap;
    return p;
}

inline std::string toStd(const QString &s)
{
    return s.toStdString();
}

// "logical:offset+length/indent[F]" per record, for readable failures.
inline std::string dumpTable(const CViewLineMgr &m)
{
    std::string out;
    const CLayoutTable &t = m.table();
    for (int i = 0; i < t.size(); ++i) {
        const SLayoutLine r = t.get(i);
        out += std::to_string(r.logicalLine) + ":" + std::to_string(r.offset) + "+" + std::to_string(r.length);
        if (r.indent)
            out += "/" + std::to_string(r.indent);
        if (r.flags & LayoutFlags::FoldHead)
            out += "F";
        if (r.flags & LayoutFlags::ImageLine)
            out += "I";
        out += " ";
    }
    return out;
}

// The table a full layout gives for the same text, width and folds.
inline std::string freshTable(CViewLineMgr &m)
{
    CViewLineMgr fresh(m.getEngine());
    fresh.setLayoutParams(m.params());
    fresh.rebuild(true, m.getWrapWidth(), true, true);
    // Re-apply the folds of m as ranges of logical lines.
    const CLayoutTable &t = m.table();
    std::vector<std::pair<int, int>> folds;
    for (int i = 0; i < t.size(); ++i) {
        if (!(t.get(i).flags & LayoutFlags::FoldHead))
            continue;
        int next = m.getEngine()->lineCount() + 1;
        for (int j = i + 1; j < t.size(); ++j)
            if (t.get(j).logicalLine > 0) {
                next = t.get(j).logicalLine;
                break;
            }
        folds.emplace_back(t.get(i).logicalLine, next);
    }
    for (auto it = folds.rbegin(); it != folds.rend(); ++it) {
        const int head = fresh.lastSegmentOf(fresh.layoutLineOf(it->first));
        const int last =
            it->second > m.getEngine()->lineCount() ? fresh.lineCount() : fresh.layoutLineOf(it->second) - 1;
        fresh.foldLines(head, last);
    }
    return dumpTable(fresh);
}

#define EXPECT_TABLE_CURRENT(m) EXPECT_EQ(dumpTable(m), freshTable(m))
