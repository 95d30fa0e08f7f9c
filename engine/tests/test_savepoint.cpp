// The modified flag follows the undo save point: every recorded change sets
// it, markUnmodified() (a save) clears it and moves the save point, and undo
// or redo clear it exactly when they come back to that point.
#include "engine/editengine.h"
#include "engine/undo.h"
#include "enginetestutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Steps: 'e' an edit (a typed letter), 's' markUnmodified, 'u' undo, 'r'
// redo; after each, the flag as 'M' (modified) or '-'.
std::string run(const char *steps)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    std::string flags;
    for (const char *p = steps; *p; ++p) {
        STextPos cursor, from, to;
        switch (*p) {
        case 'e': {
            STextPos at(1, 0);
            e->insertText(at, QStringLiteral("x"));
            break;
        }
        case 's':
            e->markUnmodified();
            break;
        case 'u':
            e->undo(cursor, from, to);
            break;
        case 'r':
            e->redo(cursor, from, to);
            break;
        }
        flags += e->isModified() ? 'M' : '-';
    }
    return flags;
}

}  // namespace

TEST(SavePoint, TheModifiedFlagFollowsTheSavePoint)
{
    const struct {
        const char *steps;
        const char *flags;
    } cases[] = {
        {"eu", "M-"},            // back to the loaded text
        {"esur", "M-M-"},        // a save, undone and redone
        {"eesuurr", "MM-MMM-"},  // two steps away from the save and back
        {"eeusr", "MMM-M"},      // saved after an undo: the redo leaves it
        {"esueu", "M-MMM"},      // a new edit after undoing past the save
        {"eseesu", "M-MM-M"},    // saved twice: only the last save counts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(run(c.steps), c.flags);
    }
}

TEST(SavePoint, AChangeRecordedByHandMarksTheTextModified)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    STextPos p(1, 3);
    ASSERT_TRUE(e->insertRaw(p, QStringLiteral("d")));
    EXPECT_FALSE(e->isModified()) << "a raw primitive records nothing";
    e->undoManager()->addItem(new CUndoItemInsertText(STextPos(1, 3), p, false, false, 0), e->isModified());
    EXPECT_TRUE(e->isModified());
    STextPos cursor, from, to;
    ASSERT_TRUE(e->canUndo());
    e->undo(cursor, from, to);
    EXPECT_EQ(e->text(), QStringLiteral("abc\n"));
    EXPECT_FALSE(e->isModified());
}
