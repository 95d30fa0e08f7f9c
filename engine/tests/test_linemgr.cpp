#include "engine/chunkdecode.h"
#include "engine/linemgr.h"
#include "engine/testframework.h"
#include "engine/textpos.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>
#include <random>
#include <vector>

bool lineMgrImplTest();

namespace {

QString lineOf(const CLineMgrImpl &lm, int line)
{
    int len = 0;
    const QChar *p = lm.getLineText(line, len);
    return p ? QString(p, len) : QString();
}

std::vector<QString> linesOf(const CLineMgrImpl &lm)
{
    std::vector<QString> out;
    for (int i = 1; i <= lm.lineCount(); ++i)
        out.push_back(lineOf(lm, i));
    return out;
}

QString g_output;
void captureOutput(const QString &text)
{
    g_output += text;
}

TEST(LineMgrSuite, BuiltInSuitePassesAndReportsOk)
{
    g_output.clear();
    const STestTotals before = testTotals;
    setTestOutput(captureOutput);
    EXPECT_TRUE(lineMgrImplTest());
    setTestOutput(nullptr);
    EXPECT_EQ(testTotals.failed, before.failed) << g_output.toStdString();
    EXPECT_GT(testTotals.tested, before.tested + 50);
    EXPECT_TRUE(g_output.startsWith(QStringLiteral("lineMgrImpl:\n")));
    EXPECT_TRUE(g_output.contains(QStringLiteral("OK! ("))) << g_output.toStdString();
    EXPECT_TRUE(registeredUnitSuites().contains(QStringLiteral("lineMgrImpl")));
}

TEST(LineMgr, NewTableShapeAndDescription)
{
    CLineMgrImpl lm(341);
    EXPECT_EQ(lm.lineCount(), 0);
    EXPECT_TRUE(lm.endsWithNewline);
    EXPECT_EQ(lm.allocSize, 341);
    EXPECT_EQ(lm.gapBegin, 0);
    EXPECT_EQ(lm.gapSize, 341);
    QString d;
    lm.describe(d);
    EXPECT_EQ(d, QStringLiteral(" allocSize = 341, nLines = 0, gapBegin = 0, gapEnd = 341, gapSize = 341"));
}

TEST(LineMgr, AppendContinuesALastLineWithoutNewline)
{
    CLineMgrImpl lm(341);
    ASSERT_TRUE(lm.appendText(QStringLiteral("line-1\n")));
    ASSERT_TRUE(lm.appendText(QStringLiteral("line-2\n")));
    ASSERT_TRUE(lm.appendText(QStringLiteral("line-3")));
    EXPECT_FALSE(lm.endsWithNewline);
    int len = 7;
    EXPECT_EQ(lm.getLineText(0, len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(lm.getLineText(4, len), nullptr);
    ASSERT_TRUE(lm.appendText(QStringLiteral("-more\n")));
    EXPECT_EQ(lm.lineCount(), 3);
    EXPECT_EQ(lineOf(lm, 3), QStringLiteral("line-3-more\n"));
    EXPECT_TRUE(lm.endsWithNewline);
    EXPECT_FALSE(lm.appendText(QString()));
    EXPECT_FALSE(lm.appendChars(nullptr, 0));
}

TEST(LineMgr, GrowsLinearlyBy341)
{
    CLineMgrImpl lm(341);
    for (int i = 0; i < 341; ++i)
        lm.appendText(QStringLiteral("x\n"));
    EXPECT_EQ(lm.allocSize, 341);
    lm.appendText(QStringLiteral("y\n"));
    EXPECT_EQ(lm.allocSize, 682);
    EXPECT_EQ(lm.lineCount(), 342);
    EXPECT_EQ(lineOf(lm, 342), QStringLiteral("y\n"));
    lm.grow(10);
    EXPECT_EQ(lm.allocSize, 692);
    EXPECT_EQ(lineOf(lm, 1), QStringLiteral("x\n"));
}

TEST(LineMgr, InsertRemoveAndSetFailures)
{
    CLineMgrImpl lm(341);
    lm.appendText(QStringLiteral("a\n"));
    lm.appendText(QStringLiteral("b\n"));
    EXPECT_TRUE(lm.insertLine(5, QStringLiteral("c\n")));  // past the end appends
    EXPECT_TRUE(lm.insertLine(0, QStringLiteral("z\n")));
    EXPECT_FALSE(lm.insertLine(-1, QStringLiteral("q\n")));
    EXPECT_FALSE(lm.insertLine(1, QString()));
    EXPECT_EQ(linesOf(lm), (std::vector<QString>{"z\n", "a\n", "b\n", "c\n"}));

    QString old = QStringLiteral("untouched");
    EXPECT_FALSE(lm.setLineText(2, QStringLiteral("no newline"), old));
    EXPECT_EQ(old, QStringLiteral("untouched"));
    EXPECT_EQ(lineOf(lm, 2), QStringLiteral("a\n"));
    EXPECT_FALSE(lm.setLineText(2, QString(), old));

    QString removed;
    EXPECT_FALSE(lm.removeLine(5, removed));
    EXPECT_FALSE(lm.removeLine(0, removed));
    lm.setLineText(4, QStringLiteral("c"), old);
    EXPECT_FALSE(lm.endsWithNewline);
    EXPECT_TRUE(lm.removeLine(4, removed));
    EXPECT_EQ(removed, QStringLiteral("c"));
    EXPECT_TRUE(lm.endsWithNewline);
}

// Units removed from a line: the rules of setLineText with the rest (a
// middle line keeps its line end, no line is left empty), for lines of the
// table's own strings and lines borrowed from a buffer; a copy of the line
// taken before keeps its text, and the buffer a line borrows is untouched.
TEST(LineMgr, RemoveUnitsKeepsCopiesAndBorrowedBuffers)
{
    const QString buffer = QStringLiteral("borrowed\nlast");
    const struct {
        int line, offset, count;
        bool ok;
        const char *text;  // the line afterwards
    } rows[] = {
        {1, 1, 2, true, "oed\n"},
        {1, 0, 4, true, "d\n"},
        {1, 5, 1, false, "owned\n"},
        {1, 0, 6, false, "owned\n"},
        {1, 5, 2, false, "owned\n"},
        {2, 2, 3, true, "bowed\n"},
        {2, 8, 1, false, "borrowed\n"},
        {3, 2, 2, true, "la"},
        {3, 0, 4, false, "last"},
        {1, -1, 1, false, "owned\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.line << "," << r.offset << "," << r.count);
        CLineMgrImpl lm(341);
        lm.appendText(QStringLiteral("owned\n"));
        lm.appendChars(buffer.constData(), 9);
        lm.appendChars(buffer.constData() + 9, 4);
        const QString before = lm.lineString(r.line);
        EXPECT_EQ(lm.removeUnits(r.line, r.offset, r.count), r.ok);
        EXPECT_EQ(lineOf(lm, r.line), QString::fromUtf8(r.text));
        EXPECT_EQ(lm.lineString(r.line), QString::fromUtf8(r.text));
        EXPECT_EQ(before,
                  r.line == 1   ? QStringLiteral("owned\n")
                  : r.line == 2 ? QStringLiteral("borrowed\n")
                                : QStringLiteral("last"));
        EXPECT_EQ(buffer, QStringLiteral("borrowed\nlast"));
        EXPECT_EQ(lm.endsWithNewline, false);
    }
}

// A long line edited where it lies, on whichever side is shorter (units
// written over in place), one reallocation when its room runs out, against
// a plain string: the text, its length and a copy taken before the edits
// (which must not change) stay right whatever side moved.
TEST(LineMgr, LongLineEditsInPlaceMatchAPlainString)
{
    const int n = 20000;
    QString body;
    for (int i = 0; i < n; ++i)
        body.append(QChar(u'a' + i % 26));
    const QString buffer = body + QStringLiteral("\n");
    enum { Remove, Insert, Overwrite };
    const struct {
        int kind;
        int offset;  // negative: from the line's end (before its line end)
        int count;
    } rows[] = {
        {Remove, 3, 1},         // head side
        {Overwrite, 10000, 3},  // in the middle, while a copy shares the block
        {Remove, -3, 2},        // tail side
        {Insert, 2, 5},         // head side, into the room before
        {Insert, -1, 7},        // tail side, into the room after
        {Remove, 10000, 9},     // the middle
        {Overwrite, 0, 2},      // the line's own block: in place
        {Overwrite, -6, 5},     // up to the line end
        {Insert, 0, 1},         // at the very start
        {Insert, 1, 700},       // more than the room before holds: the other side or a new block
        {Remove, 0, 700},
        {Insert, -1, 700},
        {Insert, 5000, 1300},  // beyond both rooms: a new block
    };
    for (const bool borrowed : {true, false}) {
        SCOPED_TRACE(borrowed ? "borrowed" : "own");
        CLineMgrImpl lm(341);
        lm.appendText(QStringLiteral("first\n"));
        if (borrowed)
            lm.appendChars(buffer.constData(), int(buffer.size()));
        else
            lm.appendText(buffer);
        SLineText copyBefore;
        QString model = buffer;
        for (const auto &r : rows) {
            const int content = int(model.size()) - 1;
            const int at = r.offset < 0 ? content + r.offset + 1 : r.offset;
            SCOPED_TRACE(testing::Message() << r.kind << ": " << r.count << " at " << at);
            const QString units(r.count, QChar(u'#' + r.count % 7));
            if (r.kind == Insert) {
                ASSERT_TRUE(lm.insertUnits(2, at, units.constData(), r.count));
                model.insert(at, units);
            } else if (r.kind == Overwrite) {
                ASSERT_TRUE(lm.overwriteUnits(2, at, units.constData(), r.count));
                model.replace(at, r.count, units);
            } else {
                ASSERT_TRUE(lm.removeUnits(2, at, r.count));
                model.remove(at, r.count);
            }
            if (!copyBefore.text) {
                ASSERT_TRUE(lm.copyRecord(2, copyBefore));
            }
            EXPECT_EQ(lm.lineLength(2), model.size());
            ASSERT_EQ(lineOf(lm, 2), model);
        }
        EXPECT_EQ(lineOf(lm, 1), QStringLiteral("first\n"));
        EXPECT_EQ(buffer.size(), n + 1);
        // The copy taken after the first edit shares no block with the line edited since.
        EXPECT_EQ(copyBefore.textLength(), n);
        EXPECT_EQ(copyBefore.toString(), body.left(3) + body.mid(4) + QStringLiteral("\n"));
    }
}

// A line end never goes into a line's content, nor after its line end.
TEST(LineMgr, InsertUnitsRefusesLineEnds)
{
    CLineMgrImpl lm(341);
    lm.appendText(QStringLiteral("one\n"));
    lm.appendText(QStringLiteral("two"));
    const QString nl = QStringLiteral("x\ny");
    const QString plain = QStringLiteral("zz");
    const struct {
        int line, offset;
        const QString *units;
        bool ok;
        const char *after;
    } rows[] = {
        {1, 1, &nl, false, "one\n"},
        {1, 4, &plain, false, "one\n"},
        {1, 3, &plain, true, "onezz\n"},
        {2, 3, &plain, true, "twozz"},
        {2, 6, &plain, false, "twozz"},
        {3, 0, &plain, false, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.line << "," << r.offset);
        EXPECT_EQ(lm.insertUnits(r.line, r.offset, r.units->constData(), int(r.units->size())), r.ok);
        EXPECT_EQ(lineOf(lm, r.line), QString::fromUtf8(r.after));
    }
    // Nor does one take a line end's place or go past the text.
    const struct {
        int line, offset;
        const QString *units;
        bool ok;
        const char *after;
    } over[] = {
        {1, 0, &nl, false, "onezz\n"},
        {1, 4, &plain, false, "onezz\n"},
        {1, 3, &plain, true, "onezz\n"},
        {1, 1, &plain, true, "ozzzz\n"},
        {2, 4, &plain, false, "twozz"},
        {2, 3, &plain, true, "twozz"},
        {2, 0, &plain, true, "zzozz"},
        {1, -1, &plain, false, "ozzzz\n"},
    };
    for (const auto &r : over) {
        SCOPED_TRACE(testing::Message() << "over " << r.line << "," << r.offset);
        EXPECT_EQ(lm.overwriteUnits(r.line, r.offset, r.units->constData(), int(r.units->size())), r.ok);
        EXPECT_EQ(lineOf(lm, r.line), QString::fromUtf8(r.after));
    }
}

TEST(LineMgr, ChangeMarksOfInsertedSetAndAppendedLines)
{
    CLineMgrImpl lm(341);
    lm.appendText(QStringLiteral("quiet\n"), true);
    lm.appendText(QStringLiteral("loud\n"), false);
    lm.insertLine(0, QStringLiteral("ins\n"));
    EXPECT_TRUE(lm.isLineChanged(1));
    EXPECT_FALSE(lm.isLineChanged(2));
    EXPECT_EQ(lm.lineRecord(2)->flags, LineFlags::Default);
    EXPECT_TRUE(lm.lineRecord(3)->changedSinceLoad() && lm.lineRecord(3)->changedSinceSave());

    QString old;
    lm.setLineText(2, QStringLiteral("set\n"), old);
    EXPECT_TRUE(lm.isLineChanged(2));
    lm.markAllLinesSaved();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lm.lineRecord(i)->changedSinceLoad());
        EXPECT_FALSE(lm.lineRecord(i)->changedSinceSave());
    }
    lm.clearChangeMarks();
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(lm.isLineChanged(i));

    CLineBits v23{true, false}, v24{false, true};
    lm.restoreChangeMarks(2, v23, v24);
    bool a = false, b = false;
    lm.getChangeMarks(2, a, b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    lm.getChangeMarks(3, a, b);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    CLineBits s23, s24;
    lm.saveChangeMarks(1, 3, s23, s24);
    EXPECT_EQ(s23, (CLineBits{false, true, false}));
    EXPECT_EQ(s24, (CLineBits{false, false, true}));
    CLineBits span;
    lm.getUnsavedMarksOfSpan(STextPos(1, 0), STextPos(3, 0), span);
    EXPECT_EQ(span.size(), 2u);
    span.clear();
    lm.getUnsavedMarksOfSpan(STextPos(1, 0), STextPos(3, 1), span);
    EXPECT_EQ(span.size(), 3u);
}

TEST(LineMgr, FlagResetKeepsUnusedBitsAndSetterFieldsAreSeparate)
{
    SLineRecord r;
    r.flags = 0xFFFFFFFFu;
    r.resetFlags();
    EXPECT_EQ(r.flags, 0xF8000000u | 0x7D00u);
    r.setColorState(0x3FF);
    r.setDiffMark(5);
    EXPECT_EQ(r.headingLevel(), 31);
    EXPECT_EQ(r.colorState(), 0x3FF);
    EXPECT_EQ(r.diffMark(), 5);
    r.setHeadingLevel(30);
    EXPECT_EQ(r.colorState(), 0x3FF);
    EXPECT_EQ(r.diffMark(), 5);
}

TEST(LineMgr, SortIsStableAndReportsPermutation)
{
    struct Case {
        bool ascending;
        std::vector<int> perm;
        std::vector<QString> lines;
    };
    const std::vector<Case> cases = {
        {true, {2, 1, 3}, {"a\n", "b\n", "b\n"}},
        {false, {3, 1, 2}, {"b\n", "b\n", "a\n"}},
    };
    for (const Case &c : cases) {
        CLineMgrImpl lm(341);
        for (const char *s : {"b\n", "a\n", "b\n"})
            lm.appendText(QString::fromLatin1(s), true);
        // The first "b" is told apart from the second by its text.
        int length = 0;
        const QChar *firstBText = lm.getLineText(1, length);
        std::vector<int> perm;
        CLineBits v23, v24;
        lm.sortLines(perm, nullptr, c.ascending, 1, 4, v23, v24, 0);
        EXPECT_EQ(perm, c.perm);
        EXPECT_EQ(linesOf(lm), c.lines);
        EXPECT_EQ(v23, (CLineBits{false, false, false}));
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(lm.isLineChanged(i));
        // Undoing the order with the inverse permutation restores the records.
        lm.permuteLines(1, 4, perm, true);
        EXPECT_EQ(lm.getLineText(1, length), firstBText);
        EXPECT_EQ(linesOf(lm), (std::vector<QString>{"b\n", "a\n", "b\n"}));
    }
}

TEST(LineMgr, SortByKeyColumnAndShorterKeyFirst)
{
    CLineMgrImpl lm(341);
    for (const char *s : {"x3\n", "y1\n", "z2\n", "w\n"})
        lm.appendText(QString::fromLatin1(s));
    std::vector<int> perm;
    CLineBits v23, v24;
    lm.sortLines(perm, nullptr, true, 1, 5, v23, v24, 2);
    // Key from column 2: "\n" < "1\n" < "2\n" < "3\n".
    EXPECT_EQ(linesOf(lm), (std::vector<QString>{"w\n", "y1\n", "z2\n", "x3\n"}));
    EXPECT_EQ(perm, (std::vector<int>{4, 2, 3, 1}));
}

// The order by plain unit comparison (shorter first on an equal start) with
// std::stable_sort as the oracle, on lines that share long starts, hold
// units 0 and 0xFFFF, and are prefixes of one another; small ranges and one
// large enough to be sorted by several threads; keys from column 1 and 3.
TEST(LineMgr, SortMatchesAStableSortByUnits)
{
    std::mt19937 rng(33221);
    const char16_t alphabet[] = {u'a', u'b', 0, 0xFFFF, u'\n'};
    for (const int n : {2, 9, 1000, 250000}) {
        for (const int keyColumn : {0, 3}) {
            CLineMgrImpl lm(341);
            std::vector<QString> lines;
            for (int i = 0; i < n; ++i) {
                // A shared start of 0 to 30 units, then a short random tail.
                const int common = int(rng() % 31), tail = int(rng() % 4);
                QString line(common, QChar(u'a'));
                for (int k = 0; k < tail; ++k)
                    line += QChar(alphabet[rng() % 4]);
                line += u'\n';
                lines.push_back(line);
                lm.appendText(line, true);
            }
            std::vector<int> order(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                order[size_t(i)] = i;
            const int skip = keyColumn > 1 ? keyColumn - 1 : 0;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const QString &x = lines[size_t(a)], &y = lines[size_t(b)];
                const int xs = std::min(skip, int(x.size())), ys = std::min(skip, int(y.size()));
                const int m = std::min(int(x.size()) - xs, int(y.size()) - ys);
                for (int k = 0; k < m; ++k)
                    if (x[xs + k] != y[ys + k])
                        return x[xs + k].unicode() < y[ys + k].unicode();
                return int(x.size()) - xs < int(y.size()) - ys;
            });
            for (const bool ascending : {true, false}) {
                CLineMgrImpl sorted(341);
                for (const QString &line : lines)
                    sorted.appendText(line, true);
                std::vector<int> perm;
                CLineBits v23, v24;
                sorted.sortLines(perm, nullptr, ascending, 1, n + 1, v23, v24, keyColumn);
                ASSERT_EQ(int(perm.size()), n);
                bool same = true;
                for (int i = 0; i < n && same; ++i) {
                    const int want = ascending ? order[size_t(i)] : order[size_t(n - 1 - i)];
                    same = perm[size_t(i)] == want + 1 && lineOf(sorted, i + 1) == lines[size_t(want)];
                }
                EXPECT_TRUE(same) << n << " lines, key column " << keyColumn << (ascending ? " up" : " down");
            }
        }
    }
}

TEST(LineMgr, ReverseAndBadPermutationIsRefused)
{
    CLineMgrImpl lm(341);
    for (int i = 1; i <= 5; ++i)
        lm.appendText(QStringLiteral("%1\n").arg(i));
    std::vector<int> perm;
    CLineBits v23, v24;
    lm.reverseLines(perm, 2, 5, v23, v24);
    EXPECT_EQ(perm, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(linesOf(lm), (std::vector<QString>{"1\n", "4\n", "3\n", "2\n", "5\n"}));
    // A permutation that names one line twice would duplicate a record.
    lm.permuteLines(1, 4, std::vector<int>{1, 1, 2}, false);
    EXPECT_EQ(linesOf(lm), (std::vector<QString>{"1\n", "4\n", "3\n", "2\n", "5\n"}));
}

TEST(LineMgr, TrimTrailingBlanks)
{
    CLineMgrImpl lm(341);
    const QString borrowed = QStringLiteral("b \t\n");
    lm.appendText(QStringLiteral("abc  \r\n"));
    lm.appendChars(borrowed.constData(), int(borrowed.size()));
    lm.appendText(QStringLiteral("ok\n"));
    lm.appendText(QStringLiteral("   "));
    const QString shared = lm.lineString(1);  // a second reference to line 1
    EXPECT_TRUE(lm.trimTrailingBlanks());
    EXPECT_EQ(linesOf(lm), (std::vector<QString>{"abc\r\n", "b\n", "ok\n"}));
    EXPECT_TRUE(lm.endsWithNewline);
    EXPECT_EQ(shared, QStringLiteral("abc  \r\n"));  // copy on write
    EXPECT_EQ(borrowed, QStringLiteral("b \t\n"));   // the borrowed buffer is not written
    EXPECT_FALSE(lm.trimTrailingBlanks());
}

TEST(LineMgr, AppendAllMovesEveryLine)
{
    CLineMgrImpl a(341), b(341);
    a.appendText(QStringLiteral("1\n"));
    for (int i = 0; i < 400; ++i)
        b.appendText(QStringLiteral("b%1\n").arg(i));
    b.appendText(QStringLiteral("tail"));
    ASSERT_TRUE(a.appendAll(b));
    EXPECT_EQ(a.lineCount(), 402);
    EXPECT_EQ(lineOf(a, 2), QStringLiteral("b0\n"));
    EXPECT_EQ(lineOf(a, 402), QStringLiteral("tail"));
    EXPECT_FALSE(a.endsWithNewline);
    EXPECT_EQ(b.lineCount(), 0);
    EXPECT_FALSE(a.appendAll(b));
}

// Whether the lines are copied over or the small table's lines go in front
// of the large one's array (room or no room, gaps anywhere), the result is
// the same, and both tables go on working.
TEST(LineMgr, AppendAllWithOrWithoutTakingTheOtherArray)
{
    const struct {
        int aLines, bLines, bCapacity;
    } cases[] = {{0, 5, 5}, {3, 500, 503}, {3, 500, 502}, {3, 500, 2000}, {50, 20, 100}, {20, 20, 40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.aLines << " " << c.bLines << " " << c.bCapacity);
        CLineMgrImpl a(341), b(c.bCapacity);
        // a's gap in the middle: its lines inserted out of order.
        for (int i = 0; i < c.aLines; ++i)
            a.insertLine(i / 2, QStringLiteral("a%1\n").arg(i));
        std::vector<QString> want;
        for (int i = 1; i <= a.lineCount(); ++i)
            want.push_back(lineOf(a, i));
        for (int i = 0; i < c.bLines; ++i) {
            b.appendText(QStringLiteral("b%1\n").arg(i));
            want.push_back(QStringLiteral("b%1\n").arg(i));
        }
        ASSERT_TRUE(a.appendAll(b));
        ASSERT_EQ(a.lineCount(), int(want.size()));
        for (int i = 1; i <= a.lineCount(); ++i)
            ASSERT_EQ(lineOf(a, i), want[size_t(i - 1)]) << i;
        EXPECT_EQ(b.lineCount(), 0);
        a.appendText(QStringLiteral("more\n"));
        a.insertLine(0, QStringLiteral("first\n"));
        EXPECT_EQ(lineOf(a, 1), QStringLiteral("first\n"));
        EXPECT_EQ(lineOf(a, a.lineCount()), QStringLiteral("more\n"));
        for (int i = 0; i < 400; ++i)
            b.appendText(QStringLiteral("again\n"));
        EXPECT_EQ(b.lineCount(), 400);
    }
}

// A shared text lives as long as any record holds it: copies, assignments
// and moves keep or hand on the reference, a record set from its own text
// keeps the characters it copies, and borrowed characters are never freed.
// (Run under the address sanitizer, a reference too few shows as a use
// after free, one too many as a leak.)
TEST(LineMgr, SharedTextOutlivesEveryRecordButTheLast)
{
    const QString borrowed = QStringLiteral("borrowed\n");
    enum Op { Copy, Assign, Move, MoveAssign, SetFromOwnText, AssignOverShared, BorrowOverShared };
    for (const Op op : {Copy, Assign, Move, MoveAssign, SetFromOwnText, AssignOverShared, BorrowOverShared}) {
        SCOPED_TRACE(int(op));
        SLineText kept;
        {
            SLineText a;
            a.setShared(QStringLiteral("shared text\n"));
            ASSERT_TRUE(a.isShared());
            ASSERT_EQ(a.length, 0);
            ASSERT_EQ(a.textLength(), 12);
            SLineText b;
            b.setShared(QStringLiteral("other\n"));
            switch (op) {
            case Copy: {
                SLineText c(a);
                kept = c;
                break;
            }
            case Assign:
                kept = a;
                {
                    const SLineText &same = a;
                    a = same;  // assigning a record to itself keeps it
                }
                break;
            case Move:
                kept = SLineText(std::move(a));
                EXPECT_EQ(a.textLength(), 0);
                break;
            case MoveAssign:
                b = std::move(a);
                kept = b;
                break;
            case SetFromOwnText:
                a.setShared(a.text, a.textLength());
                kept = a;
                break;
            case AssignOverShared:
                b = a;
                kept = b;
                b.setShared(QStringLiteral("new\n"));
                break;
            case BorrowOverShared:
                kept = a;
                a.setBorrowed(borrowed.constData(), int(borrowed.size()));
                EXPECT_FALSE(a.isShared());
                EXPECT_EQ(a.toString(), borrowed);
                break;
            }
        }
        EXPECT_EQ(kept.toString(), QStringLiteral("shared text\n"));
        EXPECT_EQ(kept.textLength(), 12);
    }
    EXPECT_EQ(borrowed, QStringLiteral("borrowed\n"));
}

// A loader's run of lines borrowing one buffer: appended after the last
// line, the last one deciding the line end; refused after a last line
// without line end, for no line and for an empty line.
TEST(LineMgr, BorrowedRunGoesAfterTheLastLine)
{
    const QString buffer = QStringLiteral("r1\nr2\nr3");
    const std::vector<qint32> lengths = {3, 3, 2};
    for (const int before : {0, 2, 400}) {
        SCOPED_TRACE(before);
        CLineMgrImpl lm(341);
        std::vector<QString> want;
        for (int i = 0; i < before; ++i) {
            lm.insertLine(i / 2, QStringLiteral("a%1\n").arg(i));  // the gap left in the middle
            want.insert(want.begin() + i / 2, QStringLiteral("a%1\n").arg(i));
        }
        const qint32 empty[] = {3, 0};
        EXPECT_FALSE(lm.appendBorrowedRun(buffer.constData(), empty, 2, LineFlags::Default));
        ASSERT_TRUE(lm.appendBorrowedRun(buffer.constData(), lengths.data(), 3, LineFlags::Default));
        EXPECT_EQ(lm.lineCount(), before + 3);
        for (const char *t : {"r1\n", "r2\n", "r3"})
            want.push_back(QString::fromLatin1(t));
        EXPECT_FALSE(lm.endsWithNewline);
        EXPECT_EQ(linesOf(lm), want);
        EXPECT_EQ(lm.lineRecord(before + 1)->flags, LineFlags::Default);
        EXPECT_EQ(lm.allocSize - lm.gapSize, lm.nLines);
        EXPECT_TRUE(lm.isConsistent());
        EXPECT_FALSE(lm.appendBorrowedRun(buffer.constData(), lengths.data(), 1, LineFlags::Default));
        EXPECT_FALSE(lm.appendBorrowedRun(buffer.constData(), lengths.data(), 0, LineFlags::Default));
        EXPECT_EQ(lm.lineCount(), before + 3);
    }
}

// A run of borrowed lines put between lines, by its lengths or cut by the
// table, then taken out again as one run: the lines of a vector model on
// tables of one page, of many edited pages and of one loader's page, at
// the start, inside a page, at a page's edge and at the end; the records
// name the run's characters (no line of it has a text of its own), and a
// run that would leave an inner line without a line end is refused.
TEST(LineMgr, BorrowedRunGoesBetweenLinesAndComesOutAsOne)
{
    QString run;
    std::vector<qint32> lengths;
    for (int i = 0; i < 3000; ++i) {
        const QString line = i == 1500
                                 ? QString(1500, QChar(u'L')) + QStringLiteral("\r\n")
                                 : QStringLiteral("r%1").arg(i) + (i % 3 ? QStringLiteral("\n") : QStringLiteral("\r"));
        run += line;
        lengths.push_back(qint32(line.size()));
    }
    std::vector<QString> runLines;
    for (qsizetype at = 0; const qint32 len : lengths) {
        runLines.push_back(run.mid(at, len));
        at += len;
    }
    enum Shape { OnePage, EditedPages, LoaderPage };
    for (const Shape shape : {OnePage, EditedPages, LoaderPage}) {
        const int n = shape == OnePage ? 40 : 3 * CLineMgrImpl::PageLines + 7;
        QString loaded;
        std::vector<QString> model;
        for (int i = 0; i < n; ++i)
            model.push_back(QStringLiteral("l%1\n").arg(i));
        for (const int index : {0, 1, n / 2, CLineMgrImpl::PageLines, n - 1, n}) {
            if (index > n)
                continue;
            for (const bool byLengths : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "shape " << shape << " index " << index << " by lengths " << byLengths);
                CLineMgrImpl lm(341);
                if (shape == LoaderPage) {
                    loaded.clear();
                    for (const QString &l : model)
                        loaded += l;
                    ASSERT_TRUE(lm.appendBorrowedText(loaded.constData(), loaded.size(), LineFlags::Default));
                } else {
                    for (int i = 0; i < n; ++i)  // lines put in the middle spread over pages
                        lm.insertLine(i / 2, model[size_t(i)]);
                    for (int i = 0; i < n; ++i) {
                        QString old;
                        lm.setLineText(i + 1, model[size_t(i)], &old);
                    }
                    lm.clearChangeMarks();
                }
                ASSERT_EQ(linesOf(lm), model);
                const CLineMgrImpl::SUse before = lm.use();
                const quint32 flags = LineFlags::Default | LineFlags::ChangedSinceSave;
                ASSERT_TRUE(
                    byLengths ? lm.insertBorrowedRun(index, run.constData(), lengths.data(), int(lengths.size()), flags)
                              : lm.insertBorrowedText(index, run.constData(), run.size(), flags));
                std::vector<QString> want = model;
                want.insert(want.begin() + index, runLines.begin(), runLines.end());
                EXPECT_TRUE(lm.isConsistent());
                EXPECT_EQ(lm.allocSize - lm.gapSize, lm.nLines);
                EXPECT_EQ(linesOf(lm), want);
                EXPECT_TRUE(lm.endsWithNewline);
                EXPECT_EQ(lm.lineRecord(index + 1)->flags, flags);
                EXPECT_EQ(lm.lineRecord(index + 3000)->flags, flags);
                if (index < n) {
                    EXPECT_FALSE(lm.isLineChanged(index + 3001));
                }
                // The long line alone takes a side entry, borrowed.
                EXPECT_EQ(lm.use().ownLines, before.ownLines);
                EXPECT_EQ(lm.use().sideLines, before.sideLines + 1);
                // Lines typed among the run's lines move only their page's records.
                ASSERT_TRUE(lm.insertLine(index + 100, QStringLiteral("typed\n")));
                want.insert(want.begin() + index + 100, QStringLiteral("typed\n"));
                ASSERT_EQ(linesOf(lm), want);
                ASSERT_TRUE(lm.removeRun(index + 1, 3001));
                EXPECT_TRUE(lm.isConsistent());
                EXPECT_EQ(lm.allocSize - lm.gapSize, lm.nLines);
                EXPECT_EQ(linesOf(lm), model);
                EXPECT_EQ(lm.use().sideLines, before.sideLines);
            }
        }
        // A run inside the text must end with a line end; after the last
        // line it may not, and the table then ends without one.
        CLineMgrImpl lm(341);
        for (const QString &l : model)
            lm.appendText(l);
        const QString open = QStringLiteral("a\nb");
        const qint32 openLengths[] = {2, 1};
        EXPECT_FALSE(lm.insertBorrowedRun(n / 2, open.constData(), openLengths, 2, LineFlags::Default));
        EXPECT_FALSE(lm.insertBorrowedText(n / 2, open.constData(), open.size(), LineFlags::Default));
        EXPECT_FALSE(lm.insertBorrowedText(n + 1, run.constData(), run.size(), LineFlags::Default));
        EXPECT_FALSE(lm.insertBorrowedText(-1, run.constData(), run.size(), LineFlags::Default));
        EXPECT_EQ(linesOf(lm), model);
        ASSERT_TRUE(lm.insertBorrowedText(n, open.constData(), open.size(), LineFlags::Default));
        EXPECT_FALSE(lm.endsWithNewline);
        EXPECT_FALSE(lm.insertBorrowedText(n + 2, open.constData(), open.size(), LineFlags::Default));
        // Out of range: nothing taken. Through the last line: the table ends with a line end again.
        EXPECT_FALSE(lm.removeRun(0, 2));
        EXPECT_FALSE(lm.removeRun(n, 4));
        EXPECT_FALSE(lm.removeRun(1, 0));
        ASSERT_TRUE(lm.removeRun(n + 1, 2));
        EXPECT_TRUE(lm.endsWithNewline);
        EXPECT_EQ(linesOf(lm), model);
        ASSERT_TRUE(lm.removeRun(1, n));
        EXPECT_EQ(lm.lineCount(), 0);
        EXPECT_TRUE(lm.isConsistent());
    }
}

// Every fourth line of a loaded text whose lines count from two origins
// moved to the top, last first (as :g/x/m0 moves them), and back: the lines
// of a vector model, and no line takes a side entry for a page whose origin
// does not reach its text.
TEST(LineMgr, MovedLinesKeepCountingFromTheirOwnOrigin)
{
    QString text;
    for (int i = 0; i < 300000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    CLineMgrImpl lm(341);
    ASSERT_TRUE(lm.appendBorrowedText(text.constData(), text.size(), LineFlags::Default));
    ASSERT_EQ(lm.use().sideLines, 0);
    const std::vector<QString> before = linesOf(lm);
    const int n = lm.lineCount();
    std::vector<int> order;
    for (int l = n - (n - 1) % 4; l >= 1; l -= 4)
        order.push_back(l);
    for (int l = 1; l <= n; ++l)
        if ((l - 1) % 4 != 0)
            order.push_back(l);
    std::vector<QString> moved;
    for (const int l : order)
        moved.push_back(before[size_t(l - 1)]);
    ASSERT_TRUE(lm.permuteLines(1, n + 1, order, false));
    EXPECT_TRUE(lm.isConsistent());
    EXPECT_EQ(linesOf(lm), moved);
    EXPECT_EQ(lm.use().sideLines, 0);
    ASSERT_TRUE(lm.permuteLines(1, n + 1, order, true));
    EXPECT_TRUE(lm.isConsistent());
    EXPECT_EQ(linesOf(lm), before);
    EXPECT_EQ(lm.use().sideLines, 0);
}

TEST(LineMgr, RandomEditsMatchAVectorModel)
{
    std::mt19937 rng(12345);
    CLineMgrImpl lm(341);
    std::vector<QString> model;
    std::vector<QString> borrowedStore;  // keeps borrowed characters alive
    borrowedStore.reserve(5000);
    for (int step = 0; step < 5000; ++step) {
        const int n = int(model.size());
        const int op = int(rng() % 4);
        const QString text = QStringLiteral("s%1\n").arg(step);
        if (op == 0 || n == 0) {
            const int idx = int(rng() % unsigned(n + 1));
            ASSERT_TRUE(lm.insertLine(idx, text));
            model.insert(model.begin() + idx, text);
        } else if (op == 1) {
            const int idx = int(rng() % unsigned(n + 1));
            borrowedStore.push_back(text);
            const QString &b = borrowedStore.back();
            ASSERT_TRUE(lm.insertChars(idx, b.constData(), int(b.size())));
            model.insert(model.begin() + idx, b);
        } else if (op == 2) {
            const int line = 1 + int(rng() % unsigned(n));
            QString removed;
            ASSERT_TRUE(lm.removeLine(line, removed));
            EXPECT_EQ(removed, model[size_t(line - 1)]);
            model.erase(model.begin() + line - 1);
        } else {
            const int line = 1 + int(rng() % unsigned(n));
            QString old;
            ASSERT_TRUE(lm.setLineText(line, text, old));
            EXPECT_EQ(old, model[size_t(line - 1)]);
            model[size_t(line - 1)] = text;
        }
        ASSERT_EQ(lm.lineCount(), int(model.size()));
        ASSERT_EQ(lm.allocSize - lm.gapSize, lm.nLines);
        if (step % 97 == 0) {
            ASSERT_EQ(linesOf(lm), model) << "step " << step;
        }
    }
    EXPECT_EQ(linesOf(lm), model);
}

// A loaded text cut into lines by the table itself: the same lines as the
// loader's cut (CR LF one line end, a lone CR one too, a last line without
// one), lines too long for a record's length and the lines of a text too
// large for one page's offsets included.
TEST(LineMgr, BorrowedTextIsCutLikeTheLoader)
{
    const QString longLine = QString(1500, QChar(u'x')) + QStringLiteral("\r\n");
    const QString bigText = QString(3 << 20, QChar(u'y')).replace(1000, 1, QChar(u'\n'));
    const struct {
        const char *what;
        QString text;
    } rows[] = {
        {"line ends", QStringLiteral("a\r\nb\rc\n\r\r\n\nd")},
        {"one line", QStringLiteral("x")},
        {"long lines", QStringLiteral("s\n") + longLine + longLine + QStringLiteral("t\n")},
        {"beyond one page", QStringLiteral("p\n").repeated(700000) + bigText + QStringLiteral("\nq\n")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<qint32> lengths;
        splitLineLengths(r.text, lengths);
        std::vector<QString> want;
        qsizetype at = 0;
        for (const qint32 len : lengths) {
            want.push_back(r.text.mid(at, len));
            at += len;
        }
        CLineMgrImpl byText(341), byLengths(341);
        ASSERT_TRUE(byText.appendBorrowedText(r.text.constData(), r.text.size(), LineFlags::Default));
        ASSERT_TRUE(
            byLengths.appendBorrowedRun(r.text.constData(), lengths.data(), int(lengths.size()), LineFlags::Default));
        for (const CLineMgrImpl *lm : {&byText, &byLengths}) {
            EXPECT_TRUE(lm->isConsistent());
            EXPECT_EQ(linesOf(*lm), want);
            EXPECT_EQ(lm->endsWithNewline, r.text.endsWith(QLatin1Char('\n')));
            // Every line but the too long ones costs its record alone.
            qint64 longLines = 0;
            for (const QString &w : want)
                longLines += w.size() > 1023 ? 1 : 0;
            EXPECT_EQ(lm->use().sideLines, longLines);
            EXPECT_EQ(lm->use().ownLines, 0);
        }
    }
}

// Lines borrowed from two loaded buffers (each table with lines too long for
// a record), joined into one table, then edited every way the table offers:
// the records move between pages whose texts count from different origins,
// lines get texts of their own and give them back, and the table must keep
// the lines of a vector model, a consistent side list, and leave no side
// entry behind once every line is gone.
TEST(LineMgr, BorrowedPagesMatchAVectorModelUnderEveryEdit)
{
    std::mt19937 rng(2024);
    const auto makeText = [&rng](int lines, int longEvery) {
        QString t;
        for (int i = 0; i < lines; ++i) {
            const int len = i % longEvery == 0 ? 1100 + int(rng() % 50) : int(rng() % 12);
            t += QString(len, QChar(u'a' + int(rng() % 26))) + (i % 3 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
        }
        return t;
    };
    const QString first = makeText(3 * CLineMgrImpl::PageLines, 97);
    const QString second = makeText(2 * CLineMgrImpl::PageLines + 5, 61);
    const QString spare = QStringLiteral("borrowed again\n");
    CLineMgrImpl lm(341), other(341);
    ASSERT_TRUE(lm.appendBorrowedText(first.constData(), first.size(), LineFlags::Default));
    ASSERT_TRUE(other.appendBorrowedText(second.constData(), second.size(), LineFlags::Default));
    std::vector<QString> model = linesOf(lm);
    for (const QString &l : linesOf(other))
        model.push_back(l);
    ASSERT_GT(lm.use().sideLines, 0);
    ASSERT_GT(other.use().sideLines, 0);
    ASSERT_TRUE(lm.appendAll(other));
    ASSERT_TRUE(lm.isConsistent());
    ASSERT_EQ(linesOf(lm), model);

    const QString units = QStringLiteral("+-");
    for (int step = 0; step < 4000; ++step) {
        const int n = int(model.size());
        const int line = 1 + int(rng() % unsigned(n));
        const int op = int(rng() % 9);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op << " line " << line);
        if (op == 0) {
            const QString text = QStringLiteral("i%1\n").arg(step);
            ASSERT_TRUE(lm.insertLine(line - 1, text));
            model.insert(model.begin() + line - 1, text);
        } else if (op == 1 && n > 2) {
            QString removed;
            ASSERT_TRUE(lm.removeLine(line, removed));
            ASSERT_EQ(removed, model[size_t(line - 1)]);
            model.erase(model.begin() + line - 1);
        } else if (op == 2 && model[size_t(line - 1)].size() > 2) {
            // Units out of the middle of the line's content, or into it.
            ASSERT_TRUE(lm.removeUnits(line, 1, 1));
            model[size_t(line - 1)].remove(1, 1);
            ASSERT_TRUE(lm.insertUnits(line, 1, units.constData(), 2));
            model[size_t(line - 1)].insert(1, units);
        } else if (op == 3 && line < n) {
            // A rewrite and its undo: the texts come back as they were.
            SLineText t;
            t.setBorrowed(spare.constData(), int(spare.size()));
            int beforeLength = 0;
            const QChar *before = lm.getLineText(line, beforeLength);
            ASSERT_TRUE(lm.exchangeText(line, t));
            ASSERT_EQ(lm.lineString(line), spare);
            ASSERT_TRUE(lm.exchangeText(line, t));
            int afterLength = 0;
            ASSERT_EQ(lm.getLineText(line, afterLength), before);
            ASSERT_EQ(afterLength, beforeLength);
            ASSERT_EQ(t.text, spare.constData());
        } else if (op == 4) {
            const int last = std::min(n, line + int(rng() % 3000));
            std::vector<int> lines;
            for (int l = line; l <= last; l += 2)
                lines.push_back(l);
            std::vector<SLineText> taken;
            ASSERT_TRUE(lm.takeLines(lines, taken));
            ASSERT_TRUE(lm.isConsistent());
            ASSERT_TRUE(lm.putLines(lines, taken));
        } else if (op == 5) {
            const int end = std::min(n + 1, line + 1 + int(rng() % 5000));
            std::vector<int> perm;
            CLineBits v23, v24;
            lm.sortLines(perm, nullptr, rng() % 2 == 0, line, end, v23, v24, 0);
            std::vector<QString> sorted(model.begin() + line - 1, model.begin() + end - 1);
            std::vector<QString> moved = sorted;
            for (size_t i = 0; i < perm.size(); ++i)
                moved[i] = model[size_t(perm[i] - 1)];
            std::copy(moved.begin(), moved.end(), model.begin() + line - 1);
            if (rng() % 2) {
                ASSERT_TRUE(lm.permuteLines(line, end, perm, true));
                std::copy(sorted.begin(), sorted.end(), model.begin() + line - 1);
            }
        } else if (op == 6) {
            const int end = std::min(n + 1, line + 1 + int(rng() % 4000));
            std::vector<int> perm;
            CLineBits v23, v24;
            lm.reverseLines(perm, line, end, v23, v24);
            std::reverse(model.begin() + line - 1, model.begin() + end - 1);
        } else if (op == 7 && line < n) {
            QString old;
            ASSERT_TRUE(lm.setLineText(line, QStringLiteral("s%1\n").arg(step), &old));
            ASSERT_EQ(old, model[size_t(line - 1)]);
            model[size_t(line - 1)] = QStringLiteral("s%1\n").arg(step);
        } else if (op == 8) {
            SLineText copy;
            ASSERT_TRUE(lm.copyRecord(line, copy));
            ASSERT_EQ(copy.toString(), model[size_t(line - 1)]);
        }
        ASSERT_EQ(lm.lineCount(), int(model.size()));
        if (step % 97 == 0) {
            ASSERT_TRUE(lm.isConsistent());
            ASSERT_EQ(linesOf(lm), model);
        }
    }
    EXPECT_TRUE(lm.isConsistent());
    EXPECT_EQ(linesOf(lm), model);
    QString removed;
    while (lm.lineCount() > 0)
        ASSERT_TRUE(lm.removeLine(1 + int(rng() % unsigned(lm.lineCount())), removed));
    EXPECT_TRUE(lm.isConsistent());
    EXPECT_EQ(lm.use().sideLines, 0);
}

// Tables of several pages, built the ways the editor builds them: line by
// line, into a reserved table, as one loader's run, and joined from a
// second table. Random line inserts and removals, runs taken out and put
// back, a long run inserted and lines replaced must keep the same lines as a
// vector, with the pages' numbering consistent, on every shape.
TEST(LineMgr, PagedTableMatchesAVectorModel)
{
    enum Shape { Appended, Reserved, LoaderRun, Joined };
    const int start = 3 * CLineMgrImpl::PageLines + 17;
    for (const Shape shape : {Appended, Reserved, LoaderRun, Joined}) {
        SCOPED_TRACE(int(shape));
        std::vector<QString> model;
        for (int i = 0; i < start; ++i)
            model.push_back(QStringLiteral("l%1\n").arg(i));
        QString loaded;  // the buffer a loader's run borrows
        CLineMgrImpl lm(341);
        CLineMgrImpl other(341);
        switch (shape) {
        case Appended:
            for (const QString &s : model)
                lm.appendText(s);
            break;
        case Reserved:
            lm.grow(start + 5);
            for (const QString &s : model)
                lm.appendText(s);
            break;
        case LoaderRun: {
            std::vector<qint32> lengths;
            for (const QString &s : model) {
                loaded += s;
                lengths.push_back(qint32(s.size()));
            }
            ASSERT_TRUE(lm.appendBorrowedRun(loaded.constData(), lengths.data(), start, LineFlags::Default));
            break;
        }
        case Joined:
            lm.appendText(model[0]);
            for (size_t i = 1; i < model.size(); ++i)
                other.appendText(model[i]);
            ASSERT_TRUE(lm.appendAll(other));
            break;
        }
        ASSERT_TRUE(lm.isConsistent());
        ASSERT_EQ(linesOf(lm), model);

        std::mt19937 rng(unsigned(77 + shape));
        for (int step = 0; step < 6000; ++step) {
            const int n = int(model.size());
            const int op = int(rng() % 16);
            const QString text = QStringLiteral("s%1\n").arg(step);
            if (op < 6 || n < 2) {
                const int idx = int(rng() % unsigned(n + 1));
                ASSERT_TRUE(lm.insertLine(idx, text));
                model.insert(model.begin() + std::min(idx, n), text);
            } else if (op < 12) {
                const int line = 1 + int(rng() % unsigned(n));
                QString removed;
                ASSERT_TRUE(lm.removeLine(line, removed));
                ASSERT_EQ(removed, model[size_t(line - 1)]);
                model.erase(model.begin() + line - 1);
            } else if (op < 14) {
                const int line = 1 + int(rng() % unsigned(n));
                QString old;
                ASSERT_TRUE(lm.setLineText(line, text, &old));
                model[size_t(line - 1)] = text;
            } else if (op == 14) {
                // Every third line of a span that may cross pages, out and back.
                const int first = 1 + int(rng() % unsigned(n));
                const int last = std::min(n, first + int(rng() % 5000));
                std::vector<int> lines;
                for (int l = first; l <= last; l += 3)
                    lines.push_back(l);
                std::vector<SLineText> taken;
                ASSERT_TRUE(lm.takeLines(lines, taken));
                ASSERT_EQ(lm.lineCount(), n - int(lines.size()));
                ASSERT_TRUE(lm.isConsistent());
                ASSERT_TRUE(lm.putLines(lines, taken));
            } else {
                // A long run in the middle of a page, then removed again but its first line.
                const int at = 1 + int(rng() % unsigned(n));
                std::vector<int> lines;
                std::vector<SLineText> put(CLineMgrImpl::PageLines + 3);
                for (size_t i = 0; i < put.size(); ++i) {
                    lines.push_back(at + int(i));
                    put[i].setShared(QStringLiteral("run%1-%2\n").arg(step).arg(i));
                }
                ASSERT_TRUE(lm.putLines(lines, put));
                lines.erase(lines.begin());
                std::vector<SLineText> taken;
                ASSERT_TRUE(lm.takeLines(lines, taken));
                model.insert(model.begin() + at - 1, QStringLiteral("run%1-0\n").arg(step));
            }
            ASSERT_EQ(lm.lineCount(), int(model.size()));
            if (step % 211 == 0) {
                ASSERT_TRUE(lm.isConsistent()) << "step " << step;
                ASSERT_EQ(linesOf(lm), model) << "step " << step;
            }
        }
        EXPECT_TRUE(lm.isConsistent());
        EXPECT_EQ(linesOf(lm), model);
    }
}

// Sorting, reversing and permuting ranges that cross pages move the right
// records, and an inverse permutation puts them back.
TEST(LineMgr, ReorderingAcrossPages)
{
    const int n = 2 * CLineMgrImpl::PageLines + 100;
    CLineMgrImpl lm(341);
    std::vector<QString> model;
    std::mt19937 rng(5);
    for (int i = 0; i < n; ++i) {
        model.push_back(QStringLiteral("%1\n").arg(rng() % 100000, 6, 10, QLatin1Char('0')));
        lm.appendText(model.back());
    }
    // A page split in the middle of the range, and a few lines removed.
    for (int i = 0; i < 300; ++i) {
        lm.insertLine(CLineMgrImpl::PageLines - 5, QStringLiteral("999999\n"));
        model.insert(model.begin() + CLineMgrImpl::PageLines - 5, QStringLiteral("999999\n"));
    }
    const int first = 10, end = int(model.size()) - 10;
    std::vector<int> perm;
    CLineBits v23, v24;
    lm.sortLines(perm, nullptr, true, first, end, v23, v24, 0);
    std::vector<QString> sorted = model;
    std::stable_sort(sorted.begin() + first - 1, sorted.begin() + end - 1);
    EXPECT_EQ(linesOf(lm), sorted);
    EXPECT_EQ(int(v23.size()), end - first);
    ASSERT_TRUE(lm.permuteLines(first, end, perm, true));
    EXPECT_EQ(linesOf(lm), model);
    ASSERT_TRUE(lm.permuteLines(first, end, perm, false));
    EXPECT_EQ(linesOf(lm), sorted);

    lm.reverseLines(perm, first, end, v23, v24);
    std::reverse(sorted.begin() + first - 1, sorted.begin() + end - 1);
    EXPECT_EQ(linesOf(lm), sorted);
    EXPECT_TRUE(lm.isConsistent());
}

// Deleting most lines one at a time joins the pages left small, so that the
// number of pages follows the number of lines; emptied, the table takes
// lines again. The pages come from a reserved table cut up by edits and
// from pages split by random inserts.
TEST(LineMgr, PagesShrinkWithTheText)
{
    const int n = 40 * CLineMgrImpl::PageLines;
    for (const bool reserved : {true, false}) {
        SCOPED_TRACE(reserved);
        CLineMgrImpl lm(341);
        std::mt19937 rng(9);
        if (reserved)
            lm.grow(n);
        for (int i = 0; i < n; ++i) {
            if (reserved)
                lm.appendText(QStringLiteral("x\n"));
            else
                lm.insertLine(int(rng() % unsigned(lm.lineCount() + 1)), QStringLiteral("x\n"));
        }
        if (!reserved) {
            EXPECT_GE(lm.pageCount(), 40);  // pages split as lines went in
        }
        QString removed;
        while (lm.lineCount() > CLineMgrImpl::PageLines / 2)
            ASSERT_TRUE(lm.removeLine(1 + int(rng() % unsigned(lm.lineCount())), removed));
        EXPECT_TRUE(lm.isConsistent());
        // Two neighbouring pages never hold fewer than PageLines / 8 lines together.
        EXPECT_LE(lm.pageCount(), 2 * lm.lineCount() / (CLineMgrImpl::PageLines / 8) + 1);
        while (lm.lineCount() > 0)
            ASSERT_TRUE(lm.removeLine(1 + int(rng() % unsigned(lm.lineCount())), removed));
        EXPECT_EQ(lm.pageCount(), 1);
        EXPECT_TRUE(lm.isConsistent());
        EXPECT_TRUE(lm.insertLine(0, QStringLiteral("again\n")));
        EXPECT_EQ(lm.lineString(1), QStringLiteral("again\n"));
    }
}
}  // namespace

// Lines borrowed from a text longer than a page's offsets reach, put in a new
// order (the marked lines of :g to the top, an undo's inverse, a reversal):
// every line keeps its text, and none needs a side entry where the lines
// that land in one page lie within the offsets' reach of one another. A sort
// that gathers lines from all over the text still gives every line its text.
TEST(LineMgr, NewOrdersOfFarApartLinesNeedNoSideTexts)
{
    constexpr int kLines = 300'000;  // 3,000,000 units: past the offsets' reach
    QString text;
    std::vector<QString> expect;
    for (int i = 0; i < kLines; ++i) {
        expect.push_back(QStringLiteral("%1\n").arg(i, 9, 10, QLatin1Char(i % 4 ? '0' : 'a')));
        text += expect.back();
    }
    CLineMgrImpl lm;
    ASSERT_TRUE(lm.appendBorrowedText(text.constData(), text.size(), LineFlags::Default));
    ASSERT_EQ(lm.use().sideLines, 0);
    // Every fourth line to the top, last first; the others after them.
    std::vector<int> order;
    for (int l = kLines - 3; l >= 1; l -= 4)
        order.push_back(l);
    for (int l = 1; l <= kLines; ++l)
        if ((l - 1) % 4)
            order.push_back(l);
    ASSERT_TRUE(lm.permuteLines(1, kLines + 1, order, false));
    std::vector<QString> moved;
    for (const int l : order)
        moved.push_back(expect[size_t(l - 1)]);
    EXPECT_EQ(linesOf(lm), moved);
    EXPECT_TRUE(lm.isConsistent());
    EXPECT_EQ(lm.use().sideLines, 0) << "after the move";
    ASSERT_TRUE(lm.permuteLines(1, kLines + 1, order, true));
    EXPECT_EQ(linesOf(lm), expect);
    EXPECT_EQ(lm.use().sideLines, 0) << "after its inverse";

    std::vector<int> perm;
    CLineBits v23, v24;
    lm.reverseLines(perm, 1, kLines + 1, v23, v24);
    EXPECT_EQ(linesOf(lm), std::vector<QString>(expect.rbegin(), expect.rend()));
    EXPECT_EQ(lm.use().sideLines, 0) << "after the reversal";
    lm.sortLines(perm, nullptr, true, 1, kLines + 1, v23, v24, 0);
    std::vector<QString> sorted = expect;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(linesOf(lm), sorted);
    EXPECT_TRUE(lm.isConsistent());
}

// A copy of a range of lines (a save's frozen text) holds the source's
// texts and flags: borrowed lines from loaded text past the offsets' reach,
// lines of their own after edits, long lines kept aside and lines moved far
// from their neighbours. Edits of the source and its end leave the copy as
// it was.
TEST(LineMgr, CopyOfLinesHoldsTheSourceAndOutlivesIt)
{
    constexpr int kLines = 300'000;  // 3,000,000 units: past the offsets' reach
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += i % 1000 == 7 ? QString(1500, QLatin1Char('L')) + QLatin1Char('\n')
                              : QStringLiteral("%1\n").arg(i, 9, 10, QLatin1Char('0'));
    text += QStringLiteral("last line without an end");
    auto source = std::make_unique<CLineMgrImpl>();
    ASSERT_TRUE(source->appendBorrowedText(text.constData(), text.size(), LineFlags::Default));
    const int lines = source->lineCount();
    ASSERT_EQ(lines, kLines + 1);
    QString old;
    for (int l = 5; l <= lines; l += 4999)
        ASSERT_TRUE(source->setLineText(l, QStringLiteral("edited %1\n").arg(l), old));
    // Every tenth line of the second half to the top.
    std::vector<int> order;
    for (int l = lines - 1; l > lines / 2; l -= 10)
        order.push_back(l);
    for (int l = 1; l <= lines; ++l)
        if (l <= lines / 2 || (lines - 1 - l) % 10)
            order.push_back(l);
    ASSERT_TRUE(source->permuteLines(1, lines + 1, order, false));
    const std::vector<QString> all = linesOf(*source);

    struct SRange {
        int first, last;
    };
    const SRange ranges[] = {{1, lines}, {1, 1}, {2047, 2049}, {lines / 2 - 3000, lines / 2 + 3000}, {lines, lines}};
    std::vector<std::unique_ptr<CLineMgrImpl>> copies;
    for (const SRange &r : ranges) {
        SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
        auto copy = std::make_unique<CLineMgrImpl>();
        ASSERT_TRUE(copy->appendCopyOf(*source, r.first, r.last));
        const std::vector<QString> want(all.begin() + (r.first - 1), all.begin() + r.last);
        EXPECT_EQ(linesOf(*copy), want);
        EXPECT_TRUE(copy->isConsistent());
        EXPECT_EQ(copy->endsWithNewline, r.last < lines);
        int own = 0;
        for (int l = r.first; l <= r.last; ++l) {
            own += all[size_t(l - 1)].startsWith(QLatin1String("edited")) ? 1 : 0;
            bool sourceLoad = false, sourceSave = false, copyLoad = false, copySave = false;
            ASSERT_TRUE(source->getChangeMarks(l, sourceLoad, sourceSave));
            ASSERT_TRUE(copy->getChangeMarks(l - r.first + 1, copyLoad, copySave));
            ASSERT_EQ(copyLoad, sourceLoad) << l;
            ASSERT_EQ(copySave, sourceSave) << l;
        }
        EXPECT_EQ(copy->use().ownLines, own);
        copies.push_back(std::move(copy));
    }
    EXPECT_FALSE(CLineMgrImpl().appendCopyOf(*source, 3, 2));
    EXPECT_FALSE(copies.back()->appendCopyOf(*source, 1, 1)) << "after a last line without an end";

    for (int l = 1; l <= lines; l += 997)
        ASSERT_TRUE(source->setLineText(l, QStringLiteral("later\n"), old));
    source.reset();
    for (size_t i = 0; i < copies.size(); ++i) {
        const std::vector<QString> want(all.begin() + (ranges[i].first - 1), all.begin() + ranges[i].last);
        EXPECT_EQ(linesOf(*copies[i]), want) << i;
    }
}
