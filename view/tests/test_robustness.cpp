// Every motion and edit on awkward documents (empty, no final newline, only
// newlines, wide and surrogate characters, CR LF) in every layout keeps the
// caret on a real place: an existing line, an offset inside its text, never
// inside a surrogate pair, and the table equal to a fresh layout.

#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/viewharness.h"
#include "viewtestutil.h"

#include <random>

namespace {

// Checks the cursor against its own line first, then walks the layout table for gaps in the line
// numbers. The ASSERT macros return from this function alone, so a caller has to ask
// HasFatalFailure() afterwards if it wants to stop.
void expectCaretValid(CViewHarness &h, const std::string &where)
{
    CViewLineMgr &m = h.mgr();
    const CViewCursor &c = h.cursor();
    ASSERT_GE(c.line, 1) << where;
    ASSERT_LE(c.line, m.lastLine()) << where;
    const QChar *text = nullptr;
    int len = 0;
    // A line number can be in range and still have no text to fetch; the caret may then stand at
    // offset 0 only.
    if (m.getLine(c.line, text, len)) {
        ASSERT_GE(c.offset, 0) << where;
        ASSERT_LE(c.offset, len) << where;
        // Both neighbours of the caret are read, so offsets 0 and len are left out: they have a
        // unit on one side at most and cannot split a pair. In a line of two-unit characters
        // offset 1 would fail and offset 2 pass.
        if (c.offset > 0 && c.offset < len) {
            ASSERT_FALSE(text[c.offset].isLowSurrogate() && text[c.offset - 1].isHighSurrogate()) << where;
        }
        // The cursor keeps its column beside the offset, so a motion that changes one and leaves
        // the other stale is caught here.
        ASSERT_EQ(c.column, m.offsetToColumn(c.line, c.offset)) << where;
    } else {
        ASSERT_EQ(c.offset, 0) << where;
    }
    // Text records rise; a gap in the numbering follows exactly the fold heads.
    if (!m.isLayoutMode())
        return;
    const CLayoutTable &t = m.table();
    int prev = 0;
    bool prevFold = false;
    for (int i = 0; i < t.size(); ++i) {
        const SLayoutLine r = t.get(i);
        // Records without a logical line leave prev and prevFold as they were, so they may stand
        // between a fold head and the text after it.
        if (r.logicalLine <= 0)
            continue;
        if (r.logicalLine != prev) {
            ASSERT_EQ(r.logicalLine > prev + 1, prevFold) << where << " at " << i << " " << dumpTable(m);
            ASSERT_EQ(r.offset, 0) << where;
        }
        prev = r.logicalLine;
        // Overwritten by each text row, so for a wrapped line the flag on its last row decides
        // whether a gap must follow.
        prevFold = (r.flags & LayoutFlags::FoldHead) != 0;
    }
    // A fold at the end has no later record to reveal its gap, so the engine must hold more lines
    // than the last one shown.
    if (prevFold) {
        ASSERT_LT(prev, h.engine().lineCount()) << where << " trailing fold hides nothing";
    }
}

}  // namespace

// Runs 3 seeds, 6 documents and 4 layouts with 400 random steps each, 28,800 in all, and checks
// after every step, so a failure names the operation that caused it and not a later one.
TEST(Robustness, RandomMotionsAndEditsOnAwkwardDocuments)
{
    const QString docs[] = {
        QString(),
        QStringLiteral("no newline at the end"),
        QStringLiteral("\n\n\n"),
        QString::fromUtf16(u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\n\u3042\u3044"),
        QStringLiteral("crlf line one\r\ncrlf line two that is long enough to wrap\r\n\tx\r\n"),
        QString::fromUtf16(u"mixed \u65E5\u672C\u8A9E text with\ttabs and \U00020B9F wide ones, long enough\n"),
    };
    // 0 keeps the layout the harness starts with, a positive number wraps at that width, and a
    // negative one rebuilds the table directly with -1.
    const int widths[] = {0, 5, 12, -1};
    for (unsigned seed : {99u, 7u, 2024u}) {
        // One generator serves all documents and widths of a seed. A failing step therefore
        // depends on every draw before it and cannot be replayed by starting at its document
        // alone.
        std::mt19937 rng(seed);
        for (const QString &doc : docs) {
            for (int width : widths) {
                CViewHarness h(doc);
                if (width > 0)
                    h.wrap(width);
                else if (width < 0)
                    h.mgr().rebuild(true, -1, false, true);
                for (int step = 0; step < 400; ++step) {
                    // Gives 0 to 17: the cases below take 0 to 16 and the default takes 17. A new
                    // case needs a larger modulus, which also changes the sequence of every seed.
                    const int op = int(rng() % 18);
                    CViewCursor &c = h.cursor();
                    const int count = 1 + int(rng() % 3);
                    switch (op) {
                    case 0:
                        h.key(ViewKey::Right, int(rng() % 2) * ViewKeyBits::Shift, count);
                        break;
                    case 1:
                        h.key(ViewKey::Left, int(rng() % 2) * ViewKeyBits::Shift, count);
                        break;
                    case 2:
                        h.key(ViewKey::Down, int(rng() % 2) * ViewKeyBits::Shift, count);
                        break;
                    case 3:
                        h.key(ViewKey::Up, 0, count);
                        break;
                    case 4:
                        h.key(int(rng() % 2) ? ViewKey::Home : ViewKey::End, int(rng() % 4) * 4);
                        break;
                    case 5:
                        // This motion is called on the cursor itself, not through a key, and the
                        // column is refreshed by hand because expectCaretValid() compares it with
                        // the offset.
                        c.viWordForward(count, true, true);
                        c.updateColumn();
                        break;
                    case 6:
                        c.viWordBackward(count);
                        c.updateColumn();
                        break;
                    case 7:
                        c.viWordEnd(count);
                        c.updateColumn();
                        break;
                    case 8:
                        c.lineDown(count, true);
                        break;
                    case 9:
                        c.lineUp(count, true);
                        break;
                    case 10:
                        // Either a character of two units, which later motions could split, or
                        // text with a line break, which adds a line.
                        h.type(QString::fromUtf16(int(rng() % 2) ? u"\U0001F600" : u"ab\n"));
                        break;
                    case 11:
                        h.backspace();
                        break;
                    case 12:
                        h.del();
                        break;
                    case 13:
                        if (h.engine().canUndo())
                            h.undo();
                        break;
                    case 14:
                        if (h.engine().canRedo())
                            h.redo();
                        break;
                    case 15:
                        c.nextParagraph(count);
                        break;
                    case 16: {
                        // The max() keeps the modulus above zero when there are no lines. The end
                        // of the fold, head + count, may lie past the last line on purpose of the
                        // mix.
                        const int head = 1 + int(rng() % unsigned(std::max(1, h.mgr().lineCount())));
                        h.mgr().foldLines(head, head + count);
                        // The fold may have hidden the line the caret stood on, so the caret goes
                        // to the start of the first line.
                        h.core().setCursorPos(SLayoutPos(1, 0));
                        break;
                    }
                    default:
                        h.mgr().unfoldAt(c.line);
                        h.core().setCursorPos(c.pos());
                        break;
                    }
                    // Shifted keys may have left a selection; without this the next typing or
                    // deletion would start from it and not from a bare caret.
                    h.core().cancelSelection();
                    const std::string where = "seed " + std::to_string(seed) + " doc " + toStd(doc.left(10)) + " width "
                                              + std::to_string(width) + " step " + std::to_string(step) + " op "
                                              + std::to_string(op);
                    expectCaretValid(h, where);
                    // Ends the whole test, since every later step would build on a state already
                    // known to be broken.
                    if (::testing::Test::HasFatalFailure())
                        return;
                    if (h.mgr().isLayoutMode()) {
                        ASSERT_EQ(dumpTable(h.mgr()), freshTable(h.mgr())) << where;
                    }
                }
            }
        }
    }
}

TEST(Robustness, EditsRemoveSpacersAndCallTheReDiffHandler)
{
    auto a = makeEngine(QStringLiteral("same\na2\na3\na4\na5\n"));
    auto b = makeEngine(QStringLiteral("same\nb2\nb3\n"));
    CViewLineMgr ma(a.get()), mb(b.get());
    ma.setLayoutParams(testParams());
    mb.setLayoutParams(testParams());
    ma.alignWith(0, &mb, {SViewMatchRun{1, 1, 1}});
    ASSERT_EQ(mb.lineCount(), 5);
    // Without a handler (the comparison does not re-run) the spacers of the
    // edited range are gone.
    SLayoutPos p(3, 1);
    ASSERT_TRUE(mb.insertText(p, QStringLiteral("x")));
    EXPECT_EQ(mb.lineCount(), 3);
    int calls = 0;
    // Aligning again from b's side puts the two spacers back, which is why the count after the
    // next edit is 5 and not 3.
    mb.reDiffHandler = [&](CViewLineMgr &m) {
        ++calls;
        m.alignWith(0, &ma, {SViewMatchRun{1, 1, 1}});
    };
    ASSERT_TRUE(mb.insertText(p, QStringLiteral("y")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mb.lineCount(), 5);
    // The handler stays set, so the unchanged call count shows that this flag alone holds it back.
    mb.reDiff = false;
    ASSERT_TRUE(mb.insertText(p, QStringLiteral("z")));
    EXPECT_EQ(calls, 1);
}

TEST(Robustness, FoldToTheHeadAboveInACppType)
{
    // The engine is built on the address of these settings and the manager on that of the engine,
    // so the three must be declared in this order to be destroyed in reverse.
    CTypeSettings ts(QStringLiteral("CPP"), nullptr);
    CEditEngine e(&ts);
    STextPos p(1, 0);
    e.insertAndUpdate(p, QStringLiteral("int main()\n{\n    a();\n    b();\n    c();\n}\n"), false);
    CViewLineMgr m(&e);
    m.setLayoutParams(testParams());
    m.rebuild(true, -1, false, true);
    // From line 4 (inside the braces) the head is "int main()": lines 2-4 are hidden.
    EXPECT_EQ(m.foldToHeadAbove(4, 4), 0);  // equal lines without an anchored fold
    EXPECT_EQ(m.foldToHeadAbove(4, 5), 3);
    EXPECT_EQ(m.lineCount(), 3);
    EXPECT_EQ(m.logicalLineOf(2), 5);
    // Calls with equal lines at the anchored head count down, the last one reopens.
    EXPECT_EQ(m.foldToHeadAbove(1, 1), -1);
    EXPECT_EQ(m.foldToHeadAbove(1, 1), -1);
    EXPECT_EQ(m.lineCount(), 3);
    EXPECT_EQ(m.foldToHeadAbove(1, 1), -1);
    EXPECT_EQ(m.lineCount(), 6);
    // Another type finds no head.
    ts.name = QStringLiteral("TEXT");
    // Only the name in the shared settings has changed; the same call returned 3 above.
    EXPECT_EQ(m.foldToHeadAbove(4, 5), 0);
}

// Each row builds fresh engines and managers, so spacers lost in one row cannot affect the next.
// The last row shows that a batch edit suppresses the comparison even under the reDiff choice.
TEST(Robustness, OnlyTheReDiffChoiceComparesAgainAfterAnEdit)
{
    CGlobalSettings globals;
    struct SCase {
        int editAtDiff;  // 0 clear, 1 reDiff, 2 incDiff
        bool batch;
        int calls;
    };
    const SCase cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 0}, {1, true, 0}};
    for (const SCase &c : cases) {
        auto a = makeEngine(QStringLiteral("same\na2\na3\na4\na5\n"));
        auto b = makeEngine(QStringLiteral("same\nb2\nb3\n"));
        CViewLineMgr ma(a.get()), mb(b.get());
        ma.setLayoutParams(testParams());
        mb.setLayoutParams(testParams());
        ma.alignWith(0, &mb, {SViewMatchRun{1, 1, 1}});
        ASSERT_EQ(mb.lineCount(), 5);
        globals.enums[GE::editAtDiff] = quint8(c.editAtDiff);
        // A static flag that applies to every manager, so it is set back right after the edit,
        // before the next row or test.
        CViewLineMgr::batchEdit = c.batch;
        int calls = 0;
        // It only counts and does not align again, so the line count ends at 3 even in the row
        // where it is called.
        mb.reDiffHandler = [&](CViewLineMgr &) { ++calls; };
        SLayoutPos p(3, 1);
        ASSERT_TRUE(mb.insertText(p, QStringLiteral("x")));
        CViewLineMgr::batchEdit = false;
        EXPECT_EQ(calls, c.calls) << c.editAtDiff << " batch " << c.batch;
        // The spacers of the edited range are gone either way.
        EXPECT_EQ(mb.lineCount(), 3) << c.editAtDiff;
    }
}
