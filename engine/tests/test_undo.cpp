/*
 * Tests the edit engine's undo history: it edits small texts, steps back and forward, and compares
 * text, marks and the modified flag with what they were. Random edits cover the general case; the
 * other tests pin down when typed characters share a record, how groups step as one, when the redo
 * tail goes, what a save changes and how a failed operation is rolled back. Edits through
 * insertText, deleteText and replaceText record themselves, while tests using insertRaw or sorting
 * the line table change the text first and then hand the history a matching item.
 */
#include "engine/editengine.h"
#include "engine/failwhole.h"
#include "engine/linerange.h"
#include "engine/marks.h"
#include "engine/undo.h"
#include "enginetestutil.h"
#include "random_positions.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#include <vector>

namespace {

// Steps back once and drops the cursor and range the engine reports, for tests that look only at
// the state afterwards. False means there was nothing to undo.
bool undoOnce(CEditEngine &e)
{
    STextPos c, f, t;
    return e.undo(c, f, t);
}

bool redoOnce(CEditEngine &e)
{
    STextPos c, f, t;
    return e.redo(c, f, t);
}

// Each character goes in by its own insertText call, since typing can only merge between calls.
// The call moves pos past the character, so the next one continues where the last ended. A failed
// ASSERT leaves only this helper, and the calling test runs on.
void type(CEditEngine &e, STextPos &pos, const QString &text, int kind)
{
    for (QChar ch : text)
        ASSERT_TRUE(e.insertText(pos, QString(ch), kind));
}

// One moment of the engine, held by value so that later edits leave it as it was. In the random
// tests history[k] is the state after k edits, and history[0] is taken before the first.
struct Snapshot {
    QString text;
    QString marks;
    std::array<STextPos, LocalMarkCount> local;
    bool modified;
};

Snapshot snap(const CEditEngine &e)
{
    return Snapshot{e.text(), changeMarks(e), e.marks(), e.isModified()};
}

QString randomText(std::mt19937 &rng)
{
    // No lone CR: a CR typed before a line that holds only an LF would make
    // two lines whose text reads as one CR LF, and undo rebuilds one line.
    static const char *pieces[] = {"a", "bc", "\n", "\r\n", "\r", "xyz"};
    QString t;
    // One to four pieces, so the result is never empty and inserting it always adds something.
    const int n = 1 + int(rng() % 4);
    for (int i = 0; i < n; ++i)
        t += QString::fromLatin1(pieces[rng() % 6]);
    return t;
}

// Runs random edits, then undoes and redoes every one of them, checking the
// text and the change marks at every step.
void randomUndoRedo(unsigned seed, int steps)
{
    std::mt19937 rng(seed);
    auto e = engineOf(QStringLiteral("alpha\r\nbeta\ngamma\ndelta\r\nepsilon\n"));
    std::vector<Snapshot> history{snap(*e)};
    for (int step = 0; step < steps; ++step) {
        // About half the steps insert, a quarter delete and a quarter replace. A text with no
        // lines left has nothing to delete, so any op then inserts.
        const int op = int(rng() % 4);
        bool done = false;
        if (op <= 1 || e->lineCount() == 0) {
            STextPos p = randomPos(*e, rng);
            done = e->insertText(p, randomText(rng));
        } else {
            STextPos f = randomPos(*e, rng), t = randomPosNear(*e, f, rng);
            if (t < f)
                std::swap(f, t);
            if (op == 2) {
                // Deleting an empty range is no edit, so the step is dropped before a snapshot is
                // taken; otherwise snapshots and undo records would no longer pair up. A replace
                // of an empty range is kept, because its new text is never empty and it acts as an
                // insert.
                if (f == t)
                    continue;
                done = e->deleteText(f, t);
            } else {
                STextPos ne;
                done = e->replaceText(f, t, randomText(rng), ne);
            }
        }
        ASSERT_TRUE(done) << "step " << step;
        history.push_back(snap(*e));
    }
    // One record for each edit, checked first because the loops below match undo steps to
    // snapshots by index. With 3 edits there are 4 snapshots, and undoing visits k = 2, 1, 0. That
    // index is an int because an unsigned one could not fall below 0 to end the loop.
    ASSERT_EQ(e->undoManager()->itemCount(), int(history.size()) - 1);
    EXPECT_GT(e->lineCount(), 50) << "the edits should leave a text of some size, not " << e->lineCount();
    for (int k = int(history.size()) - 2; k >= 0; --k) {
        ASSERT_TRUE(undoOnce(*e)) << k;
        ASSERT_EQ(e->text(), history[size_t(k)].text) << "undo to " << k;
        ASSERT_EQ(changeMarks(*e), history[size_t(k)].marks) << "undo to " << k;
    }
    EXPECT_FALSE(e->isModified());
    EXPECT_FALSE(e->canUndo());
    for (size_t k = 1; k < history.size(); ++k) {
        ASSERT_TRUE(redoOnce(*e)) << k;
        ASSERT_EQ(e->text(), history[k].text) << "redo to " << k;
    }
    EXPECT_TRUE(e->isModified());
    EXPECT_FALSE(e->canRedo());
}

TEST(UndoRandom, InsertDeleteReplaceUndoAndRedoRestoreTextAndChangeMarks)
{
    randomUndoRedo(7, 3000);
}

TEST(UndoRandom, InsertDeleteUndoRestoresMarks)
{
    std::mt19937 rng(99);
    auto e = engineOf(QStringLiteral("one\ntwo\r\nthree\nfour\n"));
    // The marks are set before the first snapshot, so undoing everything must bring them back
    // here. A deletion can swallow the place of a mark, so restoring it takes more than reversing
    // the shift of positions.
    for (int i = 0; i < LocalMarkCount; ++i)
        e->setLocalMark(size_t(i), randomPos(*e, rng));
    std::vector<Snapshot> history{snap(*e)};
    for (int step = 0; step < 2000; ++step) {
        if (rng() % 5 < 3 || e->lineCount() == 0) {
            STextPos p = randomPos(*e, rng);
            ASSERT_TRUE(e->insertText(p, randomText(rng)));
        } else {
            STextPos f = randomPos(*e, rng), t = randomPosNear(*e, f, rng);
            if (t < f)
                std::swap(f, t);
            if (f == t)
                continue;
            ASSERT_TRUE(e->deleteText(f, t));
        }
        history.push_back(snap(*e));
    }
    EXPECT_GT(e->lineCount(), 50) << "the edits should leave a text of some size, not " << e->lineCount();
    for (int k = int(history.size()) - 2; k >= 0; --k) {
        ASSERT_TRUE(undoOnce(*e));
        ASSERT_EQ(e->text(), history[size_t(k)].text) << k;
        ASSERT_EQ(changeMarks(*e), history[size_t(k)].marks) << k;
        for (int i = 0; i < LocalMarkCount; ++i)
            ASSERT_EQ(e->marks()[size_t(i)], history[size_t(k)].local[size_t(i)]) << "undo to " << k << " mark " << i;
    }
    for (size_t k = 1; k < history.size(); ++k) {
        ASSERT_TRUE(redoOnce(*e));
        ASSERT_EQ(e->text(), history[k].text) << k;
        for (int i = 0; i < LocalMarkCount; ++i)
            ASSERT_EQ(e->marks()[size_t(i)], history[k].local[size_t(i)]) << "redo to " << k << " mark " << i;
    }
}

// ---- typing merge ----

TEST(UndoMerge, TypingMergesByKind)
{
    struct Case {
        const char *name;
        QString typed;
        int kind;
        // Records expected after the typing, which is also the number of undo steps back to the
        // start text. "abc" gives 1 with kind 1 and 3 with kind 0; "a\nb" gives 2 with kind 1 and
        // 1 with kind 2.
        int items;
    };
    const std::vector<Case> cases = {
        {"kind 1 within a line", QStringLiteral("abc"), 1, 1},
        {"kind 1 stops at a line start", QStringLiteral("a\nb"), 1, 2},
        {"kind 2 across lines", QStringLiteral("a\nb"), 2, 1},
        {"kind 0 never merges", QStringLiteral("abc"), 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QStringLiteral("xy\n"));
        STextPos pos(1, 1);
        type(*e, pos, c.typed, c.kind);
        EXPECT_EQ(e->undoManager()->itemCount(), c.items);
        for (int i = 0; i < c.items; ++i)
            ASSERT_TRUE(undoOnce(*e));
        EXPECT_EQ(e->text(), QStringLiteral("xy\n"));
        EXPECT_FALSE(e->isModified());
        for (int i = 0; i < c.items; ++i)
            ASSERT_TRUE(redoOnce(*e));
        EXPECT_EQ(e->text(), QStringLiteral("x") + c.typed + QStringLiteral("y\n"));
    }
}

TEST(UndoMerge, TypingElsewhereOrAfterASaveStartsANewStep)
{
    auto e = engineOf(QStringLiteral("abcdef\n"));
    STextPos p(1, 1);
    type(*e, p, QStringLiteral("xx"), 1);
    // The line is now "axxbcdef" and the typing ended at column 3. Column 6 lies before the "e",
    // so "y" does not continue that typing and starts the second record.
    STextPos q(1, 6);
    type(*e, q, QStringLiteral("y"), 1);
    EXPECT_EQ(e->undoManager()->itemCount(), 2);
    // q stands right after the "y", so without the save point "z" would carry on the same typing.
    // One record across the save would leave no step that stops at the saved text.
    e->undoManager()->markSavePoint();
    type(*e, q, QStringLiteral("z"), 1);
    EXPECT_EQ(e->undoManager()->itemCount(), 3);
}

// ---- groups ----

TEST(UndoGroup, GroupUndoesAsOneStep)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    e->beginUndoGroup();
    STextPos p(1, 0);
    e->insertText(p, QStringLiteral("1"));
    // Column 4 is the end of "1abc", as the first insert has lengthened the line. The insert here
    // adds a second line "2", and the deletion then takes out the "a", which leaves "1bc" and "2".
    STextPos q(1, 4);
    e->insertText(q, QStringLiteral("\n2"));
    e->deleteText(STextPos(1, 1), STextPos(1, 2));
    e->endUndoGroup();
    EXPECT_EQ(e->text(), QStringLiteral("1bc\n2\n"));
    EXPECT_EQ(e->undoManager()->itemCount(), 3);
    STextPos f, t;
    ASSERT_TRUE(e->getUndoRange(f, t));
    // The range covers the whole group: its start is that of the first insert, although the newest
    // record, the deletion, starts at column 1.
    EXPECT_EQ(f, STextPos(1, 0));
    STextPos c;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(e->text(), QStringLiteral("abc\n"));
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->isModified());
    ASSERT_TRUE(e->redo(c, f, t));
    EXPECT_EQ(e->text(), QStringLiteral("1bc\n2\n"));
    EXPECT_FALSE(e->canRedo());
    // After a redo of the group the last edit position is the end of the range that the redo
    // reported.
    EXPECT_EQ(e->lastEditPos(), t);
}

TEST(UndoGroup, OneItemGroupIsPlainAndEmptyGroupChangesNothing)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    STextPos p(1, 0);
    e->insertText(p, QStringLiteral("x"));
    e->beginUndoGroup();
    e->endUndoGroup();
    EXPECT_EQ(e->undoManager()->itemCount(), 1);
    EXPECT_EQ(e->undoManager()->itemAt(0)->groupEdge, 0);
    e->beginUndoGroup();
    e->beginUndoGroup();  // groups do not nest
    STextPos q(1, 2);
    e->insertText(q, QStringLiteral("y"));
    // One end closes the group in spite of the two begins. The group holds a single item, so that
    // item has groupEdge 0, as one made outside a group has, and undoes on its own.
    e->endUndoGroup();
    EXPECT_EQ(e->undoManager()->itemAt(1)->groupEdge, 0);
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("xabc\n"));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("abc\n"));
}

TEST(UndoGroup, TypingDoesNotMergeAcrossAGroupEdge)
{
    auto e = engineOf(QStringLiteral("\n"));
    STextPos p(1, 0);
    type(*e, p, QStringLiteral("ab"), 1);
    e->beginUndoGroup();
    type(*e, p, QStringLiteral("cd"), 1);  // does not join the typing before the group
    ASSERT_TRUE(e->insertText(p, QStringLiteral("X"), 0));
    e->endUndoGroup();
    type(*e, p, QStringLiteral("ef"), 1);  // does not join the group's last item
    EXPECT_EQ(e->text(), QStringLiteral("abcdXef\n"));
    // The records are "ab", "cd", "X" and "ef", and the middle two form the group. Three undo
    // steps therefore empty the line: "ef" goes first, then "X" together with "cd", then "ab".
    EXPECT_EQ(e->undoManager()->itemCount(), 4);
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("abcdX\n"));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("ab\n"));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("\n"));
    EXPECT_FALSE(e->isModified());
}

TEST(UndoGroup, UndoClosesAnOpenGroup)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    e->beginUndoGroup();
    STextPos p(1, 0);
    e->insertText(p, QStringLiteral("1"));
    e->insertText(p, QStringLiteral("2"));
    // No endUndoGroup has been called: the undo closes the group itself and takes both inserts
    // back as one step.
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_FALSE(e->undoManager()->isGroupOpen());
    EXPECT_EQ(e->text(), QStringLiteral("abc\n"));
}

// ---- history shape ----

TEST(UndoHistory, NewItemDropsTheRedoTail)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    STextPos p(1, 0);
    e->insertText(p, QStringLiteral("1"));
    e->insertText(p, QStringLiteral("2"));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_TRUE(e->canRedo());
    // The text is "1abc" and the record of "2" waits for a redo. Once "z" is inserted, that record
    // belongs to a text that can no longer be reached, so it is dropped and the two items left are
    // "1" and "z".
    STextPos q(1, 3);
    e->insertText(q, QStringLiteral("z"));
    EXPECT_FALSE(e->canRedo());
    EXPECT_EQ(e->undoManager()->itemCount(), 2);
    EXPECT_FALSE(redoOnce(*e));
    // Discarding from index 0 empties the history. Undo, redo and the range query then report
    // false instead of touching the text.
    e->undoManager()->discardFrom(0);
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(undoOnce(*e));
    STextPos f, t;
    EXPECT_FALSE(e->getUndoRange(f, t));
}

TEST(UndoHistory, SavePointDecidesTheModifiedResult)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    STextPos p(1, 0);
    e->insertText(p, QStringLiteral("1"));
    e->insertText(p, QStringLiteral("2"));
    // Saved here.
    e->markUnmodified();
    e->markAllLinesSaved();
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_TRUE(e->isModified());
    EXPECT_TRUE(e->lineRecord(1)->changedSinceSave());  // differs from the saved file
    ASSERT_TRUE(redoOnce(*e));
    EXPECT_FALSE(e->isModified());
    EXPECT_FALSE(e->lineRecord(1)->changedSinceSave());  // the redo brings the saved state back
    // An edit past the saved state and its undo lead back to that state, so the flag goes off
    // again. The next undo goes behind the save and turns it on: what counts is the place in the
    // history relative to the save, not how many edits are still in effect.
    STextPos q(1, 4);
    e->insertText(q, QStringLiteral("x"));
    EXPECT_TRUE(e->isModified());
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_FALSE(e->isModified());
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_TRUE(e->isModified());
}

TEST(UndoHistory, ChangeMarksAcrossASave)
{
    // Each change is made, then saved; undoing it leaves the line marked as
    // differing from the file, redoing it brings the saved marks back.
    struct Case {
        const char *name;
        int op;  // 0 insert, 1 delete, 2 replace
    };
    for (const Case &c : std::vector<Case>{{"insert", 0}, {"delete", 1}, {"replace", 2}}) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QStringLiteral("abc\ndef\n"));
        STextPos p(1, 1), ne;
        if (c.op == 0)
            ASSERT_TRUE(e->insertText(p, QStringLiteral("X")));
        else if (c.op == 1)
            ASSERT_TRUE(e->deleteText(STextPos(1, 1), STextPos(1, 2)));
        else
            ASSERT_TRUE(e->replaceText(STextPos(1, 1), STextPos(1, 2), QStringLiteral("YZ"), ne));
        EXPECT_EQ(changeMarks(*e), QStringLiteral("11 00 "));
        // Saved.
        e->markUnmodified();
        e->markAllLinesSaved();
        EXPECT_EQ(changeMarks(*e), QStringLiteral("10 00 "));
        ASSERT_TRUE(undoOnce(*e));
        EXPECT_EQ(e->text(), QStringLiteral("abc\ndef\n"));
        EXPECT_TRUE(e->isModified());
        EXPECT_EQ(changeMarks(*e).left(2), QStringLiteral("11"));
        ASSERT_TRUE(redoOnce(*e));
        EXPECT_FALSE(e->isModified());
        EXPECT_EQ(changeMarks(*e), QStringLiteral("10 00 "));
    }
}

TEST(UndoHistory, FoldDeleteIntoInsert)
{
    struct Case {
        const char *name;
        QString typed;
        // Positions in the text after the typing. "xy" typed at column 1 gives "axybc", where
        // columns 2 to 3 hold the "y": the fold shortens the insert to "x" and drops the deletion.
        // In the last case columns 0 to 2 of "axbc" also hold the "a", which was not typed, so the
        // deletion has to stay for undo to bring it back.
        STextPos delFrom, delTo;
        int items;
        QString afterUndoAll;
    };
    const std::vector<Case> cases = {
        {"typed then erased", QStringLiteral("x"), {1, 1}, {1, 2}, 0, QStringLiteral("abc\n")},
        {"end of the typing erased", QStringLiteral("xy"), {1, 2}, {1, 3}, 1, QStringLiteral("abc\n")},
        // Erasing beyond the start of the typed text leaves both items.
        {"erased past the typing", QStringLiteral("x"), {1, 0}, {1, 2}, 2, QStringLiteral("abc\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QStringLiteral("abc\n"));
        STextPos p(1, 1);
        type(*e, p, c.typed, 1);
        ASSERT_TRUE(e->deleteText(c.delFrom, c.delTo));
        e->undoManager()->foldDeleteIntoInsert();
        EXPECT_EQ(e->undoManager()->itemCount(), c.items);
        // Taken after the fold, as this is the text that redoing everything must reach. In the
        // first case the history is empty by now and neither loop runs.
        const QString now = e->text();
        while (e->canUndo())
            ASSERT_TRUE(undoOnce(*e));
        EXPECT_EQ(e->text(), c.afterUndoAll);
        while (e->canRedo())
            ASSERT_TRUE(redoOnce(*e));
        EXPECT_EQ(e->text(), now);
    }
}

TEST(UndoHistory, FoldWithoutAMatchingInsertChangesNothing)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    // The first call meets an empty history, the second a deletion with no insert before it. The
    // deletion's record must survive, or its "a" could not be brought back.
    e->undoManager()->foldDeleteIntoInsert();
    e->deleteText(STextPos(1, 0), STextPos(1, 1));
    e->undoManager()->foldDeleteIntoInsert();
    EXPECT_EQ(e->undoManager()->itemCount(), 1);
}

// ---- line order and shift items ----

TEST(UndoItems, SortUndoRestoresOrderAndChangeMarks)
{
    auto e = engineOf(QStringLiteral("b\na\nc\n"));
    e->lineTable().setChangeMarks(2, true, false);
    const QString marksBefore = changeMarks(*e);
    std::vector<int> perm;
    CLineBits v23, v24;
    e->lineTable().sortLines(perm, nullptr, true, 1, 4, v23, v24, 0);
    e->undoManager()->addItem(new CUndoItemLineorder(1, 4, perm, v23, v24), e->isModified());
    EXPECT_EQ(e->text(), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(changeMarks(*e), QStringLiteral("11 11 11 "));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("b\na\nc\n"));
    EXPECT_EQ(changeMarks(*e), marksBefore);
    EXPECT_FALSE(e->isModified());
    ASSERT_TRUE(redoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("a\nb\nc\n"));
}

TEST(UndoItems, ShiftUndoAndRedo)
{
    auto e = engineOf(QStringLiteral("a\nb\nc\n"));
    // An indent of lines 1-3 that left line 2 alone.
    const std::vector<QString> prefixes{QStringLiteral("\t"), QString(), QStringLiteral("  ")};
    for (int i = 0; i < 3; ++i) {
        STextPos p(1 + i, 0);
        // insertRaw changes the text without recording it, which leaves the item added below as
        // the only record of the indent.
        if (!prefixes[size_t(i)].isEmpty())
            e->insertRaw(p, prefixes[size_t(i)]);
    }
    CLineBits v23(3, false), v24(3, false);
    e->undoManager()->addItem(new CUndoItemShift(1, 3, false, prefixes, v23, v24), false);
    EXPECT_EQ(e->text(), QStringLiteral("\ta\nb\n  c\n"));
    STextPos c, f, t;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(e->text(), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(f, STextPos(1, 0));
    EXPECT_EQ(t, STextPos(3, 0));
    ASSERT_TRUE(e->redo(c, f, t));
    EXPECT_EQ(e->text(), QStringLiteral("\ta\nb\n  c\n"));
}

// The record of a shift of many lines keeps their prefixes in one block: a
// few bytes a line, where a string a line took tens. Its size is what the
// allocator gets back when the history goes (not known under a sanitizer,
// whose allocator tells nothing: the bound then holds trivially). Undo and
// redo of the shift give back the texts before and after.
TEST(UndoItems, ShiftOfManyLinesIsHeldInABlock)
{
    constexpr int kLines = 100000;
    struct SCase {
        const char *name;
        const char *line;
        bool unindent;
    } cases[] = {
        {"indent", "x\n", false},
        {"unindent of spaces", "   x\n", true},
        {"unindent of a tab", "\tx\n", true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (int i = 0; i < kLines; ++i)
            text += QString::fromUtf8(c.line);
        auto e = engineOf(text);
        ASSERT_TRUE(shiftLines(*e, 1, kLines, c.unindent));
        const QString shifted = e->text();
        ASSERT_NE(shifted, text);
        STextPos cursor, f, t;
        e->undo(cursor, f, t);
        EXPECT_EQ(e->text(), text);
        e->redo(cursor, f, t);
        EXPECT_EQ(e->text(), shifted);
        // Measured after the undo and redo, so that only the discard lies between the two
        // readings. The sum of both fields is needed because glibc counts large blocks obtained by
        // mmap in hblkhd and not in uordblks.
        const struct mallinfo2 before = mallinfo2();
        e->undoManager()->discardFrom(0);
        const struct mallinfo2 after = mallinfo2();
        const qint64 freed = qint64(before.uordblks + before.hblkhd) - qint64(after.uordblks + after.hblkhd);
        // For 100000 lines the bound is 1,200,000 bytes, which one separately allocated string for
        // each line would exceed.
        EXPECT_LT(freed, qint64(kLines) * 12) << freed;
        EXPECT_EQ(e->text(), shifted);
    }
}

TEST(UndoItems, BlockUndoesItsItemsNewestFirst)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    auto block = std::make_unique<CUndoItemBlock>();
    STextPos f, t;
    // A block without items still has to report a range, and gives the start of the text for both
    // ends.
    block->undoRange(f, t);
    EXPECT_EQ(f, STextPos(1, 0));
    EXPECT_EQ(t, STextPos(1, 0));
    // Two raw changes recorded by hand: the second depends on the first.
    STextPos p(1, 3);
    ASSERT_TRUE(e->insertRaw(p, QStringLiteral("\nxy")));
    block->items.push_back(std::make_unique<CUndoItemInsertText>(STextPos(1, 3), p, false, false, 0));
    STextPos q(2, 2);
    ASSERT_TRUE(e->insertRaw(q, QStringLiteral("Z")));
    block->items.push_back(std::make_unique<CUndoItemInsertText>(STextPos(2, 2), q, false, false, 0));
    // release() gives up the unique_ptr's hold, because addItem takes a raw pointer; without it
    // the block would be deleted at the end of the test while the history still uses it.
    e->undoManager()->addItem(block.release(), false);
    EXPECT_EQ(e->text(), QStringLiteral("abc\nxyZ\n"));
    ASSERT_TRUE(e->getUndoRange(f, t));
    // The range joins those of both items: the start of the first at (1, 3) and the end of the
    // second at (2, 3).
    EXPECT_EQ(f, STextPos(1, 3));
    EXPECT_EQ(t, STextPos(2, 3));
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("abc\n"));
    EXPECT_FALSE(e->isModified());
    ASSERT_TRUE(redoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("abc\nxyZ\n"));
}

TEST(UndoItems, RangesReportedBeforeAStep)
{
    auto e = engineOf(QStringLiteral("abc\ndef\n"));
    STextPos p(1, 1);
    e->insertText(p, QStringLiteral("X\nY"));
    STextPos f, t;
    ASSERT_TRUE(e->getUndoRange(f, t));
    EXPECT_EQ(f, STextPos(1, 1));
    EXPECT_EQ(t, STextPos(2, 1));
    STextPos c;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(f, STextPos(1, 1));
    EXPECT_EQ(t, STextPos(1, 1));
    EXPECT_EQ(e->lastEditPos(), STextPos(1, 1));
    ASSERT_TRUE(e->getRedoRange(f, t));
    EXPECT_EQ(f, STextPos(1, 1));
    ASSERT_TRUE(e->redo(c, f, t));
    EXPECT_EQ(t, STextPos(2, 1));
    EXPECT_EQ(c, STextPos(2, 1));
}

}  // namespace

// A step of several records pauses between them once it has worked for its
// slice (none here: at every record). What runs in a pause finds the records
// done so far told to the listeners; the step ends where the text is what
// one undo gives. An edit made in a pause ends the
// step there: the records not yet undone stay done.
TEST(UndoGroup, StepPausesBetweenRecordsWithTheirChangesTold)
{
    for (const bool editInPause : {false, true}) {
        SCOPED_TRACE(editInPause ? "an edit in the pause" : "no edit in the pause");
        auto e = engineOf(QStringLiteral("a\nb\nc\n"));
        e->beginUndoGroup();
        for (int line = 1; line <= 3; ++line) {
            STextPos p(line, 0);
            e->insertText(p, QStringLiteral("x"));
        }
        e->endUndoGroup();
        // With a slice of zero the time is used up after every record, so the three records of the
        // group give two pauses: one between each pair and none after the last.
        e->undoManager()->stepSlice = std::chrono::nanoseconds(0);
        std::vector<ETextChangeReason> told;
        e->changeSignal().connect([&](const STextChange &c) { told.push_back(c.reason); });
        std::vector<QString> seen;
        const auto pause = [&] {
            // At the first pause one change has been told and no text seen yet, at the second two
            // and one. A change held back until the end of the step would break this count.
            EXPECT_EQ(told.size(), seen.size() + 1) << "a pause before the records undone were told";
            seen.push_back(e->text());
            if (editInPause) {
                STextPos p(1, 0);
                e->insertText(p, QStringLiteral("y"));
            }
        };
        STextPos c, f, t;
        ASSERT_TRUE(e->undo(c, f, t, pause));
        if (!editInPause) {
            EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("xa\nxb\nc\n"), QStringLiteral("xa\nb\nc\n")}));
            EXPECT_EQ(e->text(), QStringLiteral("a\nb\nc\n"));
            EXPECT_EQ(told, std::vector<ETextChangeReason>(3, ETextChangeReason::Undo));
            EXPECT_FALSE(e->canUndo());
            EXPECT_FALSE(e->isModified());
            // Both lists start empty again, as the check in the pause compares their sizes for the
            // redo on its own.
            told.clear();
            seen.clear();
            ASSERT_TRUE(e->redo(c, f, t, pause));
            EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("xa\nb\nc\n"), QStringLiteral("xa\nxb\nc\n")}));
            EXPECT_EQ(e->text(), QStringLiteral("xa\nxb\nxc\n"));
            EXPECT_EQ(told, std::vector<ETextChangeReason>(3, ETextChangeReason::Redo));
            EXPECT_FALSE(e->canRedo());
        } else {
            EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("xa\nxb\nc\n")});
            EXPECT_EQ(e->text(), QStringLiteral("yxa\nxb\nc\n"));
            EXPECT_FALSE(e->canRedo());
        }
    }
}

// An operation that runs out of memory is taken back whole: the edits it
// made before the failure are undone and forgotten, the group it opened
// closes, the steps before it stay, and the modified flag is as before.
TEST(UndoOperation, RollBackTakesBackWhatTheOperationRecorded)
{
    auto e = engineOf(QStringLiteral("abc\ndef\n"));
    STextPos p(1, 0);
    ASSERT_TRUE(e->insertText(p, QStringLiteral("0")));
    e->markUnmodified();
    STextPos q(2, 0);
    ASSERT_TRUE(e->insertText(q, QStringLiteral("1")));  // a step before the operation
    const Snapshot before = snap(*e);
    const int items = e->undoManager()->itemCount();
    {
        // Edits made while this scope is alive belong to the operation. Those made in the inner
        // scope still do after that scope has ended, so a single rollBack on the outer one takes
        // back both.
        const COperationScope operation;
        e->beginUndoGroup();
        STextPos r(1, 1);
        ASSERT_TRUE(e->insertText(r, QStringLiteral("x\ny")));
        {
            const COperationScope inner;  // a key a replay typed: part of the operation
            ASSERT_TRUE(e->deleteText(STextPos(2, 0), STextPos(3, 1)));
        }
        // The failure: a text too large for any address space.
        EXPECT_THROW(
            {
                QString huge;
                huge.resize(qsizetype(1) << 60);
            },
            std::bad_alloc);
        // EXPECT_THROW has swallowed the exception, so the rollback is called by hand, with the
        // undo group still open.
        ASSERT_TRUE(operation.rollBack(*e));
        EXPECT_FALSE(operation.rollBack(*e));  // nothing more to take back
    }
    EXPECT_EQ(snap(*e).text, before.text);
    EXPECT_EQ(snap(*e).marks, before.marks);
    // The "1" was inserted after the text was marked unmodified and is still there, so the flag
    // has to stay on.
    EXPECT_TRUE(e->isModified());
    EXPECT_FALSE(e->undoManager()->isGroupOpen());
    EXPECT_EQ(e->undoManager()->itemCount(), items);
    EXPECT_FALSE(e->canRedo());
    // The steps before the operation undo as they did.
    ASSERT_TRUE(undoOnce(*e));
    EXPECT_EQ(e->text(), QStringLiteral("0abc\ndef\n"));
    EXPECT_FALSE(e->isModified());
    // An operation that began at the saved text leaves it unmodified.
    {
        // The undo above has led back to the saved text, so taking the "z" back must turn the
        // modified flag off again.
        const COperationScope operation;
        STextPos r(1, 0);
        ASSERT_TRUE(e->insertText(r, QStringLiteral("z")));
        ASSERT_TRUE(operation.rollBack(*e));
    }
    EXPECT_EQ(e->text(), QStringLiteral("0abc\ndef\n"));
    EXPECT_FALSE(e->isModified());
    // Edits outside any operation are nobody's to take back.
    STextPos r(1, 0);
    ASSERT_TRUE(e->insertText(r, QStringLiteral("w")));
    // The scope starts only after the "w" was inserted, so it has nothing to take back: rollBack
    // returns false and the text keeps the "w".
    const COperationScope later;
    EXPECT_FALSE(later.rollBack(*e));
    EXPECT_EQ(e->text(), QStringLiteral("w0abc\ndef\n"));
}
