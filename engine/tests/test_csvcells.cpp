// Table blocks and cell commands of the engine: quoting against an outside
// CSV reader, and the blocks kept through random edits, undo and redo
// against a fresh rebuild.

#include "engine/appservices_fake.h"
#include "engine/cell_iterator.h"
#include "engine/editengine.h"
#include "engine/enginecsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// Runs the quoting, column and underline commands on a CEditEngine that gets its settings from a
// fake service object, and compares the results with expected lines, with Python's csv module or
// with a rebuild of the blocks. SetUp fills the fake and installs it before engineOf builds an
// engine; a test that wants another separator sets it on the fake before calling engineOf. Blocks
// kept through edits are checked by expectBlocksMatchRebuild. The last test uses no engine and
// compares two ways of finding cell starts.
struct CsvEngineTest : ::testing::Test {
    int dummy = 0;
    CFakeAppServices fake;
    std::unique_ptr<CAppServicesScope> scope;
    // A handle that the tests pass on but never read through. It points at dummy to be non-null
    // and to stay valid as long as the fixture.
    CTypeSettings *ts = reinterpret_cast<CTypeSettings *>(&dummy);

    void SetUp() override
    {
        fake.types[QStringLiteral("Default")] = ts;
        fake.types[QString()] = ts;
        fake.typeBools[QStringLiteral("ViewCSVMode")] = true;
        // The tests with header rows count on this mark: a separated line that begins with # opens
        // a block of its own.
        fake.typeStrings[QStringLiteral("CSVHeaderStartChar")] = QStringLiteral("#");
        // The scope holds a pointer to fake, which is declared above it and so is destroyed after
        // it.
        scope = std::make_unique<CAppServicesScope>(&fake);
    }
    void TearDown() override { scope.reset(); }

    std::unique_ptr<CEditEngine> engineOf(const QStringList &lines)
    {
        auto e = std::make_unique<CEditEngine>(ts);
        for (const QString &l : lines)
            e->appendString(l + QLatin1Char('\n'), true);
        // Built once the lines are in, so the tests start from valid blocks whatever the appending
        // did.
        e->rebuildCsvBlocks();
        return e;
    }
};

// The iterator reports the underline mark apart from the text, so it is put back as a trailing
// backslash. A command that loses a mark then fails the comparison just as one that changes the
// text does.
QStringList cellTexts(const QString &line, char16_t sep)
{
    QStringList out;
    for (const_cell_iterator it(line.constData(), line.constData() + line.size(), sep, true); !it.isEnd(); ++it)
        out << it.text() + (it.underlined() ? QStringLiteral("\\") : QString());
    return out;
}

// Lines in their plain form (quotes only where a cell needs them) of RFC
// 4180 matter and beyond: both quotes, doubled quotes,
// separators inside, empty cells, a leading blank, the underline mark, a
// long cell, Japanese, and a '|' separated line.
struct SRfcCase {
    QString line;
    char16_t sep;
};

std::vector<SRfcCase> rfcCases()
{
    // A quote that does not open its cell is plain text, as in 5" disk. In the quoted cell with x,
    // the doubled quotes stand for single ones, so its text is x,"y" with the comma inside.
    return {
        {QStringLiteral("a,b,c"), u','},
        {QStringLiteral("\"a,b\",c"), u','},
        {QStringLiteral("'a,b',c"), u','},
        {QStringLiteral("\"x,\"\"y\"\"\",z"), u','},
        {QStringLiteral("a\"b,5\" disk,x"), u','},
        {QStringLiteral(",,"), u','},
        {QStringLiteral(" \"lead\",x"), u','},
        {QStringLiteral("note\\,\"q,\\\",z"), u','},
        {QString(300, QLatin1Char('w')) + QStringLiteral(",end"), u','},
        {QStringLiteral("名前,\"東京, 日本\",値"), u','},
        {QStringLiteral("a|\"b|c\"|d"), u'|'},
        {QStringLiteral("'it''s, ok',\"say \"\"hi\"\", ok\""), u','},
    };
}

TEST_F(CsvEngineTest, QuoteThenUnquoteRestoresEveryLineAndKeepsCellTexts)
{
    for (const SRfcCase &c : rfcCases()) {
        fake.separator = c.sep;
        auto e = engineOf({c.line});
        const QStringList before = cellTexts(c.line, c.sep);
        // Lines count from 1 and offsets from 0, so this is the end of the text, before the line
        // feed that engineOf added.
        const STextPos to(1, int(c.line.size()));
        quoteCells(*e, STextPos(1, 0), to, QLatin1Char('"'), true);
        // lineString includes the line feed; chopped takes it off, as it is no part of the last
        // cell.
        const QString quoted = e->lineString(1).chopped(1);
        EXPECT_EQ(cellTexts(quoted, c.sep), before) << quoted.toStdString();
        // The end comes from the quoted line, which is longer than the original; the old end would
        // leave the last cells out.
        unquoteCells(*e, STextPos(1, 0), STextPos(1, int(quoted.size())), true);
        const QString back = e->lineString(1).chopped(1);
        EXPECT_EQ(cellTexts(back, c.sep), before) << back.toStdString();
        // Cells come back bare unless they need their quotes: the line as it was.
        EXPECT_EQ(back, c.line);
        // One undo of each command restores the line.
        STextPos a, b, d;
        e->undo(a, b, d);
        // Undo runs backwards: the first call takes back the unquoting and shows the quoted line,
        // the second brings back the original.
        EXPECT_EQ(e->lineString(1).chopped(1), quoted);
        e->undo(a, b, d);
        EXPECT_EQ(e->lineString(1).chopped(1), c.line);
    }
}

TEST_F(CsvEngineTest, DoubleQuotedOutputReadsBackThroughPythonCsv)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QString all;
    std::vector<QStringList> expected;
    QStringList seps;
    for (const SRfcCase &c : rfcCases()) {
        // Cells in single quotes are this editor's own form, not CSV's.
        bool single = false;
        for (const_cell_iterator it(c.line.constData(), c.line.constData() + c.line.size(), c.sep); !it.isEnd(); ++it)
            single = single || it.quoteChar() == u'\'';
        // Two of the cases drop out here, the one with 'a,b' and the one with 'it''s, ok'.
        if (single)
            continue;
        fake.separator = c.sep;
        auto e = engineOf({c.line});
        quoteCells(*e, STextPos(1, 0), STextPos(1, int(c.line.size())), QLatin1Char('"'), true);
        // Taken from the line before quoting, so a quoting error cannot get into both sides.
        // Python knows no underline mark and returns the backslash as text, which matches what
        // cellTexts appends.
        expected.push_back(cellTexts(c.line, c.sep));
        // The line feed kept here is what the script splits on. The empty piece after the last one
        // has no separator to pair with, so zip leaves it out.
        all += e->lineString(1);
        seps << QString(QChar(c.sep));
    }
    // Every line is read with its own separator by a small script.
    QProcess p;
    // The separators go in as a JSON argument and the lines through standard input. json.dumps
    // writes non-ASCII characters as escapes, so the Japanese cells come back whatever the output
    // encoding is.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys,json\n"
                            "seps=json.loads(sys.argv[1])\n"
                            "out=[]\n"
                            "for line,sep in zip(sys.stdin.read().split('\\n'),seps):\n"
                            "    out.append(next(csv.reader([line],delimiter=sep,quotechar='\"')))\n"
                            "sys.stdout.write(json.dumps(out))\n"),
             QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(seps)).toJson(QJsonDocument::Compact))});
    p.write(all.toUtf8());
    // The script reads its input to the end before it starts, so without this it would wait until
    // the time limit below.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // Checked first because the loop takes its index from expected and uses it on rows.
    ASSERT_EQ(size_t(rows.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QStringList got;
        for (const QJsonValue &v : rows[int(i)].toArray())
            got << v.toString();
        EXPECT_EQ(got, expected[i]) << i;
    }
}

// The kept blocks against a fresh rebuild: the same lines and header flags;
// widths equal for blocks within the re-measure limit, never narrower for
// longer ones (they are only widened by edits).
void expectBlocksMatchRebuild(CEditEngine &e, const char *what)
{
    // A failed ASSERT leaves this function but not the test that called it, so a caller that loops
    // has to look at HasFailure itself.
    ASSERT_TRUE(e.csvBlocksValid()) << what;
    // This must be a copy: the rebuild below replaces the engine's blocks, and a reference would
    // compare the fresh ones with themselves. The line flags are saved beforehand for the same
    // reason.
    const std::vector<SCsvBlock> kept = e.csvBlocks();
    std::vector<quint32> bits;
    for (int l = 1; l <= e.lineCount(); ++l)
        bits.push_back(e.lineRecord(l)->flags & (LineFlags::CsvRow | LineFlags::CsvHeader));
    // The engine keeps the rebuilt blocks, so the next edit of a calling test starts from them.
    e.rebuildCsvBlocks();
    const std::vector<SCsvBlock> &fresh = e.csvBlocks();
    ASSERT_EQ(kept.size(), fresh.size()) << what;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].first, fresh[i].first) << what << " block " << i;
        EXPECT_EQ(kept[i].last, fresh[i].last) << what << " block " << i;
        EXPECT_EQ(kept[i].isHeader(), fresh[i].isHeader()) << what << " block " << i;
        // The difference of the line numbers is one less than the number of lines, so blocks of up
        // to 101 lines need equal widths.
        if (fresh[i].last - fresh[i].first <= 100) {
            EXPECT_EQ(kept[i].widths, fresh[i].widths) << what << " block " << i;
        } else {
            // A column that the kept block lacks counts as width 0 and fails as soon as the fresh
            // one has a width.
            for (size_t j = 0; j < fresh[i].widths.size(); ++j)
                EXPECT_GE(j < kept[i].widths.size() ? kept[i].widths[j] : 0, fresh[i].widths[j]) << what;
        }
    }
    for (int l = 1; l <= e.lineCount(); ++l)
        EXPECT_EQ(bits[size_t(l - 1)], e.lineRecord(l)->flags & (LineFlags::CsvRow | LineFlags::CsvHeader))
            << what << " line " << l;
}

TEST_F(CsvEngineTest, BlocksFollowRandomEditsUndoAndRedo)
{
    // The pieces are picked to move block borders: a separator turns a plain line into a row, #h,
    // makes a header, a line feed splits a line, and a lone quote can hide the separators after
    // it.
    const QStringList pieces = {QStringLiteral(","),
                                QStringLiteral("#h,"),
                                QStringLiteral("\n"),
                                QStringLiteral("abc"),
                                QStringLiteral("\"q,"),
                                QStringLiteral("'"),
                                QStringLiteral("x,y\n"),
                                QStringLiteral("#"),
                                QStringLiteral("あい,")};
    for (int round = 0; round < 3; ++round) {
        QStringList lines;
        for (int i = 0; i < 40 + round * 60; ++i)
            lines << (i % 17 == 0  ? QStringLiteral("#h%1,a,b").arg(i)
                      : i % 5 == 4 ? QStringLiteral("plain %1").arg(i)
                                   : QStringLiteral("%1,\"v,%1\",w").arg(i));
        auto e = engineOf(lines);
        // Fixed seeds, and % in place of a library distribution, give the same edits on each run,
        // so a failing step can be repeated.
        std::mt19937 rng(7 + round);
        for (int step = 0; step < 300; ++step) {
            // Out of ten draws, four insert, three delete, two undo and one redoes. When there are
            // too few lines, an insert or delete draw falls through to undo, because it is below 9
            // too.
            const int kind = int(rng() % 10);
            const int n = e->lineCount();
            STextPos a, b, c;
            if (kind < 4 && n > 0) {
                const int line = 1 + int(rng() % unsigned(n));
                // The + 1 lets the offset reach the full line length; clampPosition then brings it
                // to a place where text may go.
                STextPos p(line, int(rng() % unsigned(e->lineLength(line) + 1)));
                p = e->clampPosition(p);
                e->insertText(p, pieces[int(rng() % unsigned(pieces.size()))]);
            } else if (kind < 7 && n > 1) {
                const int line = 1 + int(rng() % unsigned(n));
                STextPos from = e->clampPosition(STextPos(line, int(rng() % 4)));
                STextPos to = e->clampPosition(STextPos(std::min(n, line + int(rng() % 3)), int(rng() % 6)));
                // Both ends are drawn apart, so on the same line the second can come before the
                // first; equal ends would delete nothing and are skipped.
                if (to < from)
                    std::swap(from, to);
                if (from != to)
                    e->deleteText(from, to);
            } else if (kind < 9) {
                e->undo(a, b, c);
            } else {
                e->redo(a, b, c);
            }
            expectBlocksMatchRebuild(*e, "after a step");
            // Stops at the first bad step, since later ones would just repeat its failure.
            if (HasFailure())
                return;
        }
    }
}

TEST_F(CsvEngineTest, MovingAColumnOfAWholeBlockSwapsCellsAndWidths)
{
    auto e = engineOf({QStringLiteral("#a,bb,ccc"), QStringLiteral("1,22,333"), QStringLiteral("x,y,z")});
    EXPECT_FALSE(moveCsvColumn(*e, 1, 2, 2, true, 1));   // not the whole block
    EXPECT_FALSE(moveCsvColumn(*e, 1, 3, 1, false, 1));  // nothing left of column 1
    // Column 2 moves right past column 3 in the three lines of the block, so bb and ccc change
    // places while #a stays in front and the line remains a header.
    ASSERT_TRUE(moveCsvColumn(*e, 1, 3, 2, true, 1));
    EXPECT_EQ(e->lineString(1), QStringLiteral("#a,ccc,bb\n"));
    EXPECT_EQ(e->lineString(2), QStringLiteral("1,333,22\n"));
    EXPECT_EQ(e->lineString(3), QStringLiteral("x,z,y\n"));
    // The widths move with their cells: #a takes 2, ccc now in the second place 3, and bb 2.
    EXPECT_EQ(e->csvBlock(0)->widths, (std::vector<int>{2, 3, 2}));
    STextPos a, b, c;
    // A single undo takes back the move on the whole block, not line by line.
    e->undo(a, b, c);
    EXPECT_EQ(e->lineString(2), QStringLiteral("1,22,333\n"));
    expectBlocksMatchRebuild(*e, "after undo");
}

TEST_F(CsvEngineTest, UnderlineMarksGoInsideQuotesAndComeOutAgain)
{
    auto e = engineOf({QStringLiteral("a,\"b\",c\\")});
    setCellUnderlines(*e, STextPos(1, 0), STextPos(1, 8), true);
    // In a quoted cell the mark goes before the closing quote. The c had its mark already and gets
    // no second one.
    EXPECT_EQ(e->lineString(1), QStringLiteral("a\\,\"b\\\",c\\\n"));
    eraseCellUnderlines(*e, STextPos(1, 0), STextPos(1, 11), true);
    // The mark that c had from the start goes as well, so erasing does not lead back to the line
    // before the marks were set.
    EXPECT_EQ(e->lineString(1), QStringLiteral("a,\"b\",c\n"));
}

TEST_F(CsvEngineTest, HeaderRowInTheMiddleStartsABlockAndEditsKeepIt)
{
    auto e = engineOf({QStringLiteral("a,b"), QStringLiteral("c,d"), QStringLiteral("#h,i"), QStringLiteral("e,f")});
    ASSERT_EQ(e->getCsvBlockCount(), 2);
    EXPECT_FALSE(e->csvBlock(0)->isHeader());
    EXPECT_EQ(e->csvBlock(1)->first, 3);
    STextPos p(2, 0);
    e->insertText(p, QStringLiteral("#"));  // a second header row
    expectBlocksMatchRebuild(*e, "header typed");
    EXPECT_EQ(e->getCsvBlockCount(), 3);
    e->deleteText(STextPos(3, 0), STextPos(3, 1));  // the first header row loses its mark
    expectBlocksMatchRebuild(*e, "header removed");
}

}  // namespace

// The cell starts found by searches (nextCellStart) are those the cell
// iterator walks to, on lines of quoted, doubled, unclosed and empty cells
// and on random lines of those pieces, for both separators.
TEST(CellStarts, SearchesFindWhatTheIteratorWalks)
{
    auto bySearch = [](const QString &line, char16_t sep) {
        // The search finds just the cells after the given one, so the first start, 0, is put in by
        // hand; an empty line has that one too.
        std::vector<int> starts{0};
        const QChar *first = line.constData(), *last = first + line.size();
        // The loop ends when the search returns null. A separator at the end still opens an empty
        // cell: a,b,,c, gives 0, 2, 4, 5 and 7, the last being the line's length.
        for (const QChar *cell = first; (cell = nextCellStart(cell, last, sep));)
            starts.push_back(int(cell - first));
        return starts;
    };
    // These lines are read with both separators, so a comma is plain text in the tab pass and a
    // tab is plain text in the comma pass.
    std::vector<QString> lines = {
        QString(),
        QStringLiteral(","),
        QStringLiteral("a,b,,c,"),
        QStringLiteral("\"a,b\",c"),
        QStringLiteral("\"a\"\",b\",c"),
        QStringLiteral("\"a\"b,c\",d"),
        QStringLiteral("\"unclosed,a,b"),
        QStringLiteral("'x,y',z"),
        QStringLiteral("a\"b,c\"d,e"),
        QStringLiteral("\"\",\"\""),
        QStringLiteral("\t\"a\tb\"\t'c\t"),
    };
    std::mt19937 rng(7);
    const QString pieces[] = {QStringLiteral("a"),
                              QStringLiteral(","),
                              QStringLiteral("\t"),
                              QStringLiteral("\""),
                              QStringLiteral("'"),
                              QStringLiteral("\"\""),
                              QStringLiteral("あ")};
    for (int i = 0; i < 300; ++i) {
        QString line;
        // The count is drawn once, from 0 to 11 pieces, so empty lines occur here too.
        for (int n = int(rng() % 12); n > 0; --n)
            line += pieces[rng() % std::size(pieces)];
        lines.push_back(line);
    }
    for (const QString &line : lines)
        for (const char16_t sep : {u',', u'\t'}) {
            // The comparison prints offsets alone; the trace adds the line they belong to.
            SCOPED_TRACE(line.toStdString());
            EXPECT_EQ(bySearch(line, sep), cellStartOffsets(line.constData(), int(line.size()), sep));
        }
}
