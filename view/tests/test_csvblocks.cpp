// Table blocks of the cell view mode as the view measures them: where
// blocks start and end, header rows, column widths, quoted separators.

#include "view/viewcsv.h"
#include "viewtestutil.h"

TEST(CsvBlocks, BlocksHeadersAndWidths)
{
    auto e = makeEngine(QStringLiteral("title line\n"      // 1: no cells
                                       "a,bb,c\n"          // 2: first block starts
                                       "\n"                // 3: inside the block
                                       "dddd,\"x,y\",e\n"  // 4: a quoted separator
                                       "#h1,h2\n"          // 5: a header row starts a new block
                                       "1,22222\n"         // 6
                                       "tail\n"));         // 7: no cells, after the last cell line
    CViewCsvBlocks b;
    b.rebuild(*e, u',', QStringLiteral("#"));
    ASSERT_EQ(b.blocks().size(), 2u);
    const SViewCsvBlock &first = b.blocks()[0];
    EXPECT_FALSE(first.isHeader());
    EXPECT_EQ(first.first, 2);
    EXPECT_EQ(first.last, 4);
    EXPECT_EQ(first.widths, (std::vector<int>{4, 5, 1}));  // "x,y" counts its quotes
    const SViewCsvBlock &second = b.blocks()[1];
    EXPECT_TRUE(second.isHeader());
    EXPECT_EQ(second.first, 5);
    EXPECT_EQ(second.last, 6);
    EXPECT_EQ(second.widths, (std::vector<int>{3, 5}));

    SCsvLineInfo info;
    EXPECT_FALSE(b.lineInfo(1, info));
    EXPECT_FALSE(b.lineInfo(3, info));  // in a block, but without cells
    EXPECT_FALSE(b.lineInfo(7, info));
    ASSERT_TRUE(b.lineInfo(5, info));
    EXPECT_TRUE(info.header);
    ASSERT_TRUE(b.lineInfo(6, info));
    EXPECT_FALSE(info.header);
    EXPECT_EQ(info.widths, second.widths);
    EXPECT_EQ(b.blockOf(3), &first);
    EXPECT_EQ(b.blockOf(7), nullptr);

    // Without a header text no row is a header; wide characters count two.
    auto w = makeEngine(QString::fromUtf8("#a,\xe6\x97\xa5\xe6\x9c\xac\n#b,c\n"));
    b.rebuild(*w, u',', QString());
    ASSERT_EQ(b.blocks().size(), 1u);
    EXPECT_EQ(b.blocks()[0].widths, (std::vector<int>{2, 4}));
    EXPECT_FALSE(b.isHeaderLine(1));
}

TEST(CsvBlocks, QuotesOnlyOpenACellAtItsStart)
{
    // A quote inside a plain cell is a character; a cell may be quoted with
    // single quotes too.
    auto e = makeEngine(QStringLiteral("5\" disk,x\n'a,b',c\n"));
    CViewCsvBlocks b;
    b.rebuild(*e, u',', QString());
    ASSERT_EQ(b.blocks().size(), 1u);
    EXPECT_EQ(b.blocks()[0].widths, (std::vector<int>{7, 1}));
    std::vector<std::pair<int, int>> cells;
    splitCells(QStringLiteral("5\" disk,x").constData(), 9, u',', cells);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 7}, {8, 9}}));
    splitCells(QStringLiteral("'a,b',c").constData(), 7, u',', cells);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 5}, {6, 7}}));
}
