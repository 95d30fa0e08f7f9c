// Columns of long lines from block summaries: every answer equals the plain
// walk from the line's start, whatever tabs, wide characters, explicit tab
// stops and start columns the line meets, and an edit is never answered
// from the summaries of the text before it.

#include "view/columnindex.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>
#include <tuple>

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

SColumnKey keyOf(const QString &line, quint64 serial)
{
    return SColumnKey{1, 0, int(line.size()), serial};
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
            EXPECT_EQ(index.columnAfter(r.params, line.constData(), units, count, r.startColumn, keyOf(line, 1)),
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
    index.columnAfter(p, line.constData(), n, n, 0, keyOf(line, 1));
    // The same buffer changed in place: wide characters become letters.
    for (int i = 0; i < n; ++i)
        if (line[i] == QChar(u'あ'))
            line[i] = QChar(u'b');
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, keyOf(line, 2)),
              columnAfterText(p, line.constData(), n, 0));
    p.tabWidth = 8;
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, keyOf(line, 2)),
              columnAfterText(p, line.constData(), n, 0));
    p.tabStops = {3, 77};
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, keyOf(line, 2)),
              columnAfterText(p, line.constData(), n, 0));
}

// The unit at a column (for a paint of a line scrolled far to the right)
// from the summaries equals the walk, on both sides of tabs, wide
// characters and surrogate pairs.
TEST(ColumnIndex, TheUnitAtEveryColumnEqualsTheWalk)
{
    const struct {
        const char *name;
        SLayoutParams params;
        int tabEvery;
    } rows[] = {
        {"no tabs", paramsOf(4, {}), 0},
        {"tabs", paramsOf(8, {}), 9},
        {"explicit stops", paramsOf(4, {9000, 20003}), 700},
    };
    const int units = 12 * CColumnIndex::kBlock + 77;
    for (const auto &r : rows) {
        const QString line = mixedLine(units, r.tabEvery, 11);
        const int last = columnAfterText(r.params, line.constData(), units, 0);
        CColumnIndex index;
        for (int column : {last + 5, last - 1, 1, 2, last / 3, last / 2 + 1, 5 * CColumnIndex::kBlock, last - 4000}) {
            int walked = column, indexed = column;
            const int w = indexAtColumnText(r.params, line.constData(), line.constData() + units, walked, 0);
            const int i = index.indexAtColumn(r.params, line.constData(), units, indexed, 0, keyOf(line, 1));
            EXPECT_EQ(i, w) << r.name << ", column " << column;
            EXPECT_EQ(indexed, walked) << r.name << ", column " << column;
        }
    }
}

// An index that follows the edits of its line (units taken out and put in
// anywhere, tabs and wide characters among them, lines added above it) keeps
// answering as the walk does, while mending only the blocks an edit falls in;
// an edit it cannot follow drops it.
TEST(ColumnIndex, FollowsEditsOfItsLineBlockByBlock)
{
    const SLayoutParams p = paramsOf(4, {});
    QString line = mixedLine(30 * CColumnIndex::kBlock, 60, 5);
    CColumnIndex index;
    quint64 serial = 1;
    int lineNo = 1;
    auto key = [&] { return SColumnKey{lineNo, 0, int(line.size()), serial}; };
    const int n0 = int(line.size());
    EXPECT_EQ(index.columnAfter(p, line.constData(), n0, n0, 0, key()), columnAfterText(p, line.constData(), n0, 0));
    EXPECT_EQ(index.summarisedUnits(), 30 * CColumnIndex::kBlock);
    const struct {
        int offset, removed;
        const char16_t *put;
        int times;  // the units put, repeated
    } edits[] = {
        {3, 1, u"", 1},
        {0, 0, u"\t\tあ", 1},
        {CColumnIndex::kBlock - 1, 2, u"xyz", 1},
        {10 * CColumnIndex::kBlock, 3 * CColumnIndex::kBlock, u"\t", 1},
        {5, 0, u"a", 3 * CColumnIndex::kBlock},
        {-1, 1, u"", 1},  // the last unit
        {-2, 0, u"\tあ\t", 1},
        {20 * CColumnIndex::kBlock, 0, u"x}x", 1},
        {4 * CColumnIndex::kBlock + 9, 0, u"┌─{", 1},
        {20 * CColumnIndex::kBlock, 3, u"", 1},
    };
    for (const auto &e : edits) {
        const int offset = e.offset < 0 ? int(line.size()) + e.offset : e.offset;
        const QString put = QString::fromUtf16(e.put).repeated(e.times);
        SCOPED_TRACE(testing::Message() << "at " << offset << " -" << e.removed << " +" << put.size());
        line.remove(offset, e.removed);
        line.insert(offset, put);
        ++serial;
        index.followEdit(serial, lineNo, 1, 1, offset, e.removed, int(put.size()), line.constData(), int(line.size()));
        const int n = int(line.size());
        // The whole line stays summarised: nothing is walked again.
        EXPECT_EQ(index.summarisedUnits(), n);
        for (int count : {n, n - 1, n / 2, CColumnIndex::kDirect + 3})
            EXPECT_EQ(index.columnAfter(p, line.constData(), n, count, 0, key()),
                      columnAfterText(p, line.constData(), count, 0))
                << count << " units";
        // Searches for braces and ruled characters read the marked blocks only, and find what a scan finds.
        const auto brace = [](char16_t u) { return u == u'{' || u == u'}'; };
        const auto ruled = [](char16_t u) { return u >= 0x2190 && u <= 0x254B; };
        for (int from : {0, 7, n / 3, n - 2}) {
            for (const auto &[mark, is] : {std::pair<quint8, bool (*)(char16_t)>{CColumnIndex::MarkBrace, brace},
                                           std::pair<quint8, bool (*)(char16_t)>{CColumnIndex::MarkRuled, ruled}}) {
                int scan = from;
                while (scan < n && !is(line[scan].unicode()))
                    ++scan;
                EXPECT_EQ(index.nextMarked(line.constData(), n, from, mark, is, p.tabWidth, key(), p), scan)
                    << "from " << from << ", mark " << int(mark);
            }
        }
        int walked = 5000, indexed = 5000;
        EXPECT_EQ(index.indexAtColumn(p, line.constData(), n, indexed, 0, key()),
                  indexAtColumnText(p, line.constData(), line.constData() + n, walked, 0));
        EXPECT_EQ(indexed, walked);
    }
    // Lines put in above it move it along; an edit of other lines elsewhere keeps it.
    const int before = index.summarisedUnits();
    index.followEdit(++serial, 1, 0, 2, -1, 0, 0, nullptr, 0);
    lineNo += 2;
    index.followEdit(++serial, 7, 1, 1, -1, 0, 0, nullptr, 0);
    const int n = int(line.size());
    EXPECT_EQ(index.columnAfter(p, line.constData(), n, n, 0, key()), columnAfterText(p, line.constData(), n, 0));
    EXPECT_EQ(index.summarisedUnits(), before);
    // Its line split in two: dropped, and built again on the next question.
    index.followEdit(++serial, lineNo, 1, 2, -1, 0, 0, nullptr, 0);
    EXPECT_EQ(index.lineLength(), -1);
}

// A change of several lines that starts within the index's line (Enter
// typed in it, or the next line joined to it) keeps the blocks before the
// change; answers still equal the walk. A change that starts above the line
// and takes it in drops the index; one wholly above it moves it along.
TEST(ColumnIndex, ASplitOrJoinOfItsLineKeepsTheBlocksBeforeTheChange)
{
    const SLayoutParams p = paramsOf(4, {});
    constexpr int kBlock = CColumnIndex::kBlock;
    QString line = mixedLine(20 * kBlock, 60, 9);
    CColumnIndex index;
    quint64 serial = 1;
    int lineNo = 4;
    auto key = [&] { return SColumnKey{lineNo, 0, int(line.size()), serial}; };
    auto agrees = [&] {
        const int n = int(line.size());
        for (int count : {n, n - 1, n / 2, CColumnIndex::kDirect + 3})
            EXPECT_EQ(index.columnAfter(p, line.constData(), n, count, 0, key()),
                      columnAfterText(p, line.constData(), count, 0))
                << count << " units of " << n;
    };
    agrees();
    ASSERT_EQ(index.summarisedUnits(), 20 * kBlock);
    const struct {
        const char *what;
        int offset;     // where the change starts in the line
        QString after;  // what follows the kept units now
        int removed, inserted;
        int kept;  // units the summaries keep
    } rows[] = {
        {"split within block 7", 7 * kBlock + 5, QString(), 1, 2, 7 * kBlock},
        {"joined at its end", 7 * kBlock + 5, mixedLine(3 * kBlock, 30, 2), 2, 1, 7 * kBlock},
        {"split just after block 3", 4 * kBlock, QStringLiteral("\t"), 1, 3, 3 * kBlock},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        line = line.left(r.offset) + r.after;
        index.followLinesFrom(++serial, lineNo, r.removed, r.inserted, r.offset, int(line.size()));
        EXPECT_EQ(index.summarisedUnits(), r.kept);
        agrees();
    }
    // Wholly above: moved along, nothing read again.
    const int before = index.summarisedUnits();
    index.followLinesFrom(++serial, 1, 2, 1, 3, 10);
    lineNo -= 1;
    agrees();
    EXPECT_EQ(index.summarisedUnits(), before);
    // From above, taking the line in: dropped.
    index.followLinesFrom(++serial, lineNo - 1, 2, 1, 0, 10);
    EXPECT_EQ(index.lineLength(), -1);
}

// A long line split nearer its start than its end, nothing taken (Enter
// typed near its start): the index goes with the rest to the last line of
// the split, keeping the blocks that start in the rest and reading only the
// units in front of them; answers about that line equal the walk. Given a
// split that took units, or one nearer the end, it keeps the first line's
// blocks as before.
TEST(ColumnIndex, ASplitNearItsStartGoesWithTheRestOfTheLine)
{
    const SLayoutParams p = paramsOf(4, {});
    constexpr int kBlock = CColumnIndex::kBlock;
    const struct {
        const char *what;
        int offset;     // where the line is split
        QString put;    // what comes before the rest on the last line
        int inserted;   // lines the split line became
        int taken;      // units of the line taken by the change
        bool followed;  // the index went with the rest
    } rows[] = {
        {"inside block 2", 2 * kBlock + 5, QStringLiteral("xy"), 2, 0, true},
        {"at a block's start, nothing before the rest", 3 * kBlock, QString(), 3, 0, true},
        {"after some tabs", 7, QStringLiteral("\t\tz"), 2, 0, true},
        {"units taken", 2 * kBlock + 5, QStringLiteral("xy"), 2, 3, false},
        {"nearer the end", 15 * kBlock, QStringLiteral("xy"), 2, 0, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const QString line = mixedLine(20 * kBlock, 60, 9) + QStringLiteral("\n");
        CColumnIndex index;
        const int lineNo = 4;
        const int n = int(line.size());
        ASSERT_EQ(index.columnAfter(p, line.constData(), n, n - 1, 0, SColumnKey{lineNo, 0, n, 1}),
                  columnAfterText(p, line.constData(), n - 1, 0));
        const QString first = line.left(r.offset) + QStringLiteral("\n");
        const QString last = r.put + line.mid(r.offset + r.taken);
        const qint64 readBefore = index.unitsRead();
        index.followLinesFrom(2,
                              lineNo,
                              1,
                              r.inserted,
                              r.offset,
                              int(first.size()),
                              last.constData(),
                              int(last.size()),
                              int(r.put.size()));
        const int lastNo = lineNo + r.inserted - 1;
        EXPECT_EQ(index.lineLength(), r.followed ? int(last.size()) : int(first.size()));
        if (r.followed) {
            EXPECT_LE(index.unitsRead() - readBefore, r.put.size() + kBlock);
        }
        const QString &asked = r.followed ? last : first;
        const int askedNo = r.followed ? lastNo : lineNo;
        const int m = int(asked.size());
        for (int count : {m - 1, m / 2, std::min(m, CColumnIndex::kDirect + 3), int(r.put.size()) + 1})
            EXPECT_EQ(index.columnAfter(p, asked.constData(), m, count, 0, SColumnKey{askedNo, 0, m, 2}),
                      columnAfterText(p, asked.constData(), count, 0))
                << count << " units of " << m;
        if (r.followed) {
            EXPECT_GT(index.summarisedUnits(), m / 2);
        }
    }
}

// The last answer about a line: typing on at the caret walks only what was
// typed, on lines below and above the summarised length, and what the edit
// changed before the answered units is never answered from it.
TEST(ColumnIndex, TypingOnFromTheLastAnswerWalksOnlyWhatWasTyped)
{
    const struct {
        const char *name;
        SLayoutParams params;
        int units, startColumn;
    } lines[] = {
        {"short line", paramsOf(4, {}), 6000, 0},
        {"summarised line, indented", paramsOf(8, {}), CColumnIndex::kDirect + 3000, 2},
        {"explicit stops", paramsOf(4, {9, 300, 5001}), 5200, 0},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        QString line = mixedLine(l.units, 40, 13);
        quint64 serial = 1;
        CColumnIndex index;
        auto key = [&] { return SColumnKey{2, 0, int(line.size()), serial}; };
        int caret = l.units - 100;
        const int c0 = index.columnAfter(l.params, line.constData(), int(line.size()), caret, l.startColumn, key());
        EXPECT_EQ(c0, columnAfterText(l.params, line.constData(), caret, l.startColumn));
        const qint64 before = index.unitsWalked();
        const QString typed = QStringLiteral("a\tあb");
        for (int k = 0; k < 200; ++k) {
            const QString put = typed.mid(k % typed.size(), 1);
            line.insert(caret, put);
            index.followEdit(++serial, 2, 1, 1, caret, 0, 1, line.constData(), int(line.size()));
            caret += 1;
            ASSERT_EQ(index.columnAfter(l.params, line.constData(), int(line.size()), caret, l.startColumn, key()),
                      columnAfterText(l.params, line.constData(), caret, l.startColumn))
                << "after " << k + 1 << " units";
        }
        EXPECT_EQ(index.unitsWalked() - before, 200);
    }
}

// Whether an edit keeps the last answer: what the next question walks, and
// that it always equals the walk from the line's start.
TEST(ColumnIndex, TheLastAnswerOutlivesOnlyEditsAfterIt)
{
    const SLayoutParams p = paramsOf(4, {});
    constexpr int kAnswered = 3000, kAsked = 3010;
    enum EEdit { InLine, Split, OtherLine };
    const struct {
        const char *what;
        EEdit kind;
        int first, removed, inserted;  // lines, for Split and OtherLine
        int offset, removedUnits;      // in the line
        const char16_t *put;
        int lineNo;  // the answered line after the edit
        int walked;  // units walked by the next question
    } rows[] = {
        {"typed at the answered units' end", InLine, 0, 0, 0, kAnswered, 0, u"あ", 5, kAsked - kAnswered},
        {"typed after them", InLine, 0, 0, 0, kAnswered + 5, 0, u"\t", 5, kAsked - kAnswered},
        {"units after them deleted", InLine, 0, 0, 0, kAnswered, 4, u"", 5, kAsked - kAnswered},
        {"typed one unit before their end", InLine, 0, 0, 0, kAnswered - 1, 0, u"あ", 5, kAsked},
        {"a unit among them replaced", InLine, 0, 0, 0, 10, 1, u"\t", 5, kAsked},
        {"a deletion across their end", InLine, 0, 0, 0, kAnswered - 2, 4, u"", 5, kAsked},
        {"split after them", Split, 5, 1, 2, kAnswered + 20, 0, u"", 5, kAsked - kAnswered},
        {"split right at their end", Split, 5, 1, 2, kAnswered, 0, u"", 5, kAsked},
        {"a line below changed", OtherLine, 6, 1, 1, 0, 0, u"", 5, kAsked - kAnswered},
        {"lines put in above", OtherLine, 2, 0, 3, 0, 0, u"", 8, kAsked - kAnswered},
        {"two lines above joined", OtherLine, 1, 2, 1, 0, 0, u"", 4, kAsked - kAnswered},
        {"a change that takes the line in", OtherLine, 4, 2, 1, 0, 0, u"", 4, kAsked},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QString line = mixedLine(8000, 30, 21);
        CColumnIndex index;
        quint64 serial = 1;
        int lineNo = 5;
        auto key = [&] { return SColumnKey{lineNo, 0, int(line.size()), serial}; };
        index.columnAfter(p, line.constData(), int(line.size()), kAnswered, 0, key());
        ++serial;
        if (r.kind == InLine) {
            line.remove(r.offset, r.removedUnits);
            line.insert(r.offset, QString::fromUtf16(r.put));
            index.followEdit(serial,
                             5,
                             1,
                             1,
                             r.offset,
                             r.removedUnits,
                             int(QString::fromUtf16(r.put).size()),
                             line.constData(),
                             int(line.size()));
        } else if (r.kind == Split) {
            line.truncate(r.offset);
            index.followLinesFrom(serial, r.first, r.removed, r.inserted, r.offset, int(line.size()));
        } else {
            index.followEdit(serial, r.first, r.removed, r.inserted, -1, 0, 0, nullptr, 0);
        }
        lineNo = r.lineNo;
        const int asked = std::min<int>(kAsked, int(line.size()));
        const qint64 before = index.unitsWalked();
        EXPECT_EQ(index.columnAfter(p, line.constData(), int(line.size()), asked, 0, key()),
                  columnAfterText(p, line.constData(), asked, 0));
        EXPECT_EQ(index.unitsWalked() - before, r.walked == kAsked ? asked : r.walked);
    }
    // Another start column or tab width, or fewer units, is not answered from it.
    QString line = mixedLine(8000, 30, 21);
    CColumnIndex index;
    const SColumnKey key{1, 0, int(line.size()), 1};
    for (const auto &[params, start, asked] : {std::tuple{p, 1, kAsked},
                                               std::tuple{paramsOf(8, {}), 0, kAsked},
                                               std::tuple{paramsOf(4, {7}), 0, kAsked},
                                               std::tuple{p, 0, kAnswered - 1}}) {
        index.columnAfter(p, line.constData(), int(line.size()), kAnswered, 0, key);
        const qint64 before = index.unitsWalked();
        EXPECT_EQ(index.columnAfter(params, line.constData(), int(line.size()), asked, start, key),
                  columnAfterText(params, line.constData(), asked, start));
        EXPECT_EQ(index.unitsWalked() - before, asked) << "start " << start << ", asked " << asked;
    }
}

// Typing at the caret of a long line with ruled characters before or after
// it: the summaries read only the units typed, and the search for the next
// ruled character ahead of the caret (asked at every key) answers from its
// last answer, reading only the units typed; every answer equals a scan.
TEST(ColumnIndex, TypingAtTheCaretOfALongLineReadsOnlyWhatWasTyped)
{
    constexpr int B = CColumnIndex::kBlock;
    const SLayoutParams p = paramsOf(4, {});
    const auto ruled = [](char16_t u) { return u >= 0x2190 && u <= 0x254B; };
    const struct {
        const char *name;
        std::vector<std::pair<int, char16_t>> put;  // units set in a line without tabs
        int caret;
        const char16_t *typed;  // typed in turn, one unit a key
        bool summarised;        // the caret is in a summarised block
    } rows[] = {
        {"a ruled character far after the caret", {{30 * B, u'│'}}, 10 * B + 5, u"ab", true},
        {"one before the caret, none after", {{2 * B, u'┌'}}, 20 * B + 100, u"xあ", true},
        {"one in the caret's block, after it", {{10 * B + 3000, u'─'}, {10 * B + 3001, u'┐'}}, 10 * B + 5, u"q", true},
        {"tabs in the caret's block before it",
         {{10 * B + 1, u'\t'}, {10 * B + 3, u'\t'}, {35 * B, u'┼'}},
         10 * B + 5,
         u"zｱ",
         true},
        {"a tab in the caret's block after it", {{10 * B + 900, u'\t'}, {12 * B, u'→'}}, 10 * B + 5, u"k", true},
        {"ruled characters typed", {{25 * B, u'╋'}}, 10 * B + 5, u"a─b│", true},
        {"the caret in the last, short stretch", {{B, u'┃'}}, 40 * B + 100, u"mn", false},
    };
    constexpr int kKeys = 300;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QString line = mixedLine(40 * B + 2000, 0, 17);
        for (const auto &[at, u] : r.put)
            line[at] = QChar(u);
        quint64 serial = 1;
        CColumnIndex index;
        auto key = [&] { return SColumnKey{3, 0, int(line.size()), serial}; };
        auto scan = [&](int from) {
            while (from < line.size() && !ruled(line[from].unicode()))
                ++from;
            return from;
        };
        int caret = r.caret;
        if (line[caret - 1].isHighSurrogate())
            ++caret;
        const int start = caret;
        const int n0 = int(line.size());
        index.nextMarked(line.constData(), n0, caret, CColumnIndex::MarkRuled, ruled, p.tabWidth, key(), p);
        const qint64 read = index.unitsRead(), searched = index.unitsSearched();
        const int summarised = index.summarisedUnits();
        const QString typed = QString::fromUtf16(r.typed);
        for (int k = 0; k < kKeys; ++k) {
            const int n = int(line.size());
            ASSERT_EQ(
                index.nextMarked(line.constData(), n, caret, CColumnIndex::MarkRuled, ruled, p.tabWidth, key(), p),
                scan(caret))
                << "key " << k;
            line.insert(caret, typed[k % typed.size()]);
            index.followEdit(++serial, 3, 1, 1, caret, 0, 1, line.constData(), int(line.size()));
            ++caret;
        }
        EXPECT_EQ(index.unitsRead() - read, r.summarised ? kKeys : 0);
        EXPECT_LE(index.unitsSearched() - searched, kKeys);
        // The summaries and the search still answer as the walk and the scan do.
        const int n = int(line.size());
        EXPECT_EQ(index.summarisedUnits(), summarised + (r.summarised ? kKeys : 0));
        for (int count : {n, caret, caret - 1, start})
            EXPECT_EQ(index.columnAfter(p, line.constData(), n, count, 0, key()),
                      columnAfterText(p, line.constData(), count, 0))
                << count << " units";
        for (int from : {0, start, caret - 1, caret, n - 1})
            EXPECT_EQ(index.nextMarked(line.constData(), n, from, CColumnIndex::MarkRuled, ruled, p.tabWidth, key(), p),
                      scan(from))
                << "from " << from;
    }
}
