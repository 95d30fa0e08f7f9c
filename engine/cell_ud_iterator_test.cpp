// Built-in suite of the column iterator: one column of a table block read
// down its lines.

#include "engine/cell_iterator.h"
#include "engine/editengine.h"
#include "engine/testframework.h"

#include <QStringList>

namespace {

// Loads small comma-separated texts into an editing engine, marks their table blocks, then walks
// one column downwards and compares each cell with a list of expected texts.
const QString kFile = QStringLiteral("cell_ud_iterator_test");

}  // namespace

bool cellUdIteratorTest()
{
    CTestCase tc(QStringLiteral("const_cell_ud_iterator"));
    struct SCase {
        QStringList lines;
        int column;
        QStringList texts;  // text at each step; a null string: the end
    };
    const QStringList four = {QStringLiteral("'abc','123', ZZZ, 0"),
                              QStringLiteral("1,'abc','123', ZZZ"),
                              QStringLiteral("a,bb,ccc,ddd"),
                              QStringLiteral("abbcccddd")};
    // Column 2 gives '123', 'abc' and bb, then the end at the line without commas; when such a
    // line comes second, with table lines after it, an empty cell is expected instead.
    const SCase cases[] = {
        {four, 2, {QStringLiteral("'123'"), QStringLiteral("'abc'"), QStringLiteral("bb"), QString()}},
        {four, 4, {QStringLiteral(" 0"), QStringLiteral(" ZZZ"), QStringLiteral("ddd"), QString()}},
        {{QStringLiteral("'abc','123', ZZZ, 0"),
          QStringLiteral("abbcccddd"),
          QStringLiteral("a,bb,ccc,ddd"),
          QStringLiteral("abbcccddd")},
         2,
         {QStringLiteral("'123'"), QStringLiteral("")}},
    };
    for (const SCase &c : cases) {
        // A fresh engine for each case, since lines are appended and would otherwise pile up.
        CEditEngine e;
        for (const QString &l : c.lines)
            e.appendString(l + QLatin1Char('\n'), false);
        const QString noHeader;
        e.rebuildCsvBlocks(u',', false, &noHeader);
        cell_ud_iterator it(&e, 1, c.column, u',');
        for (int i = 0; i < c.texts.size(); ++i) {
            // Stepping before the check, not after it, means the iterator never moves past the
            // last expected entry.
            if (i > 0)
                ++it;
            // Null, not empty, marks the end: the third case expects a cell that exists but has no
            // text.
            const bool end = c.texts[i].isNull();
            tc.checkTrue(it.isEnd() == end, kFile, __LINE__);
            if (!end)
                tc.checkEqualWString(c.texts[i], it.text(), kFile, __LINE__);
        }
    }
    return true;
}

ZN_UNIT_SUITE(ConstCellUdIterator, "const_cell_ud_iterator", cellUdIteratorTest);
