// The view commands built on the edit operations: text conversion of the
// selection or the whole document.

#include "edit/viewconvert.h"
#include "edit/viharness.h"
#include "engine/editengine.h"
#include "view/viewcore.h"

#include <gtest/gtest.h>

namespace {

// Selects logical [from, to) in the harness (no layout mode).
void select(CViHarness &h, STextPos from, STextPos to)
{
    h.core().selectRange(from, to, true, false);
}

TEST(ConvertSelection, WholeDocumentWithoutSelectionIsOneUndoStep)
{
    CViHarness h(QStringLiteral("|ｶﾞｷﾞ\nabc\nﾊﾟ"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 4));
    EXPECT_EQ(h.text(), QStringLiteral("ガギ\nabc\nパ"));
    EXPECT_EQ(h.core().selectionKind, SelectionStream);
    EXPECT_EQ(h.core().getSelEnd(), STextPos(3, 1));  // follows the shorter text
    EXPECT_EQ(h.core().getCursorPos(), STextPos(3, 1));
    EXPECT_TRUE(h.engine().isModified());
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), QStringLiteral("ｶﾞｷﾞ\nabc\nﾊﾟ"));
}

TEST(ConvertSelection, StreamSelectionOnlyAndEndFollowsLength)
{
    CViHarness h(QStringLiteral("|a　b　c\nx　y"));
    select(h, STextPos(1, 1), STextPos(2, 2));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 14));
    EXPECT_EQ(h.text(), QStringLiteral("a  b  c\nx  y"));
    EXPECT_EQ(h.core().getSelStart(), STextPos(1, 1));
    EXPECT_EQ(h.core().getSelEnd(), STextPos(2, 3));
    EXPECT_EQ(h.undoAll(), 1);
}

TEST(ConvertSelection, NothingToDoLeavesDocumentUnmodified)
{
    for (unsigned kind : {18u, 20u, 21u, 22u, 23u, 36u, 2u, 13u}) {
        CViHarness h(QStringLiteral("|abc\ndef"));
        EXPECT_FALSE(convertSelection(&h, &h.core(), kind)) << kind;
        EXPECT_EQ(h.text(), QStringLiteral("abc\ndef"));
        EXPECT_FALSE(h.engine().isModified()) << kind;
        EXPECT_EQ(h.undoAll(), 0) << kind;
        EXPECT_EQ(h.core().selectionKind, SelectionStream) << kind;
    }
}

TEST(ConvertSelection, TabsUseTheTypeTabWidth)
{
    CViHarness h(QStringLiteral("|ab  c\n\tx"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 1));
    EXPECT_EQ(h.text(), QStringLiteral("ab\tc\n\tx"));
    EXPECT_TRUE(convertSelection(&h, &h.core(), 0));
    EXPECT_EQ(h.text(), QStringLiteral("ab  c\n    x"));
}

TEST(ConvertSelection, UnmappableCharacterRefusesEncoding)
{
    CViHarness h(QStringLiteral("|日本\U0001F600"));
    EXPECT_FALSE(convertSelection(&h, &h.core(), 27));
    EXPECT_EQ(h.text(), QStringLiteral("日本\U0001F600"));
    ASSERT_EQ(h.messageBoxes.size(), 1);
    EXPECT_TRUE(h.messageBoxes[0].contains(QStringLiteral("表せない"))) << h.messageBoxes[0].toStdString();
    EXPECT_FALSE(h.engine().isModified());
}

TEST(ConvertSelection, ReadOnlyDocumentIsLeftAlone)
{
    CViHarness h(QStringLiteral("|abc"));
    h.editableOverride = false;
    EXPECT_FALSE(convertSelection(&h, &h.core(), 10));
    EXPECT_EQ(h.text(), QStringLiteral("abc"));
}

}  // namespace
