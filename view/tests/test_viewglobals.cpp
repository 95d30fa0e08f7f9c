// The text view's readers of the global settings: without values each gives
// the fallback the view always used; with values each reads its own setting,
// not a neighbour's.

#include "settings/globalsettings.h"
#include "view/mditabsettings.h"
#include "view/viewglobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One reader of a boolean setting: the index it must read, and the value it must return when there
// are no settings.
struct SBoolReader {
    const char *name;
    int index;
    bool (*read)(const CGlobalValues *);
    bool absent;
};

// Gives all flags the same value, so that one flag changed afterwards is the only one that
// differs.
void setAllBools(CGlobalSettings &gs, uint8_t value)
{
    for (int i = 0; i < GB::COUNT; ++i)
        gs.bools[i] = value;
}

}  // namespace

TEST(ViewGlobals, BooleansFallBackAndReadTheirOwnSetting)
{
    const std::vector<SBoolReader> rows = {
        {"caretBlinks", GB::blinkCursor, caretBlinks, true},
        {"highlightMatchSetting", GB::highlightMatch, highlightMatchSetting, true},
        {"confirmReloadSetting", GB::confirmReload, confirmReloadSetting, false},
        {"indentWithSpaces", GB::indentToSpace, indentWithSpaces, false},
        {"showMatchSetting", GB::showmatch, showMatchSetting, false},
        {"softwareScrollSetting", GB::SWScrollMode, softwareScrollSetting, false},
        {"matchToCenterSetting", GB::matchYoCenter, matchToCenterSetting, false},
        {"highlightMatchParenSetting", GB::highlightMatchParen, highlightMatchParenSetting, false},
    };
    CGlobalSettings gs;
    for (const SBoolReader &r : rows) {
        // Two of the fallbacks are true, so a null pointer is not simply read as all flags off.
        EXPECT_EQ(r.read(nullptr), r.absent) << r.name;
        // Each reader is tried in both directions: its own flag on among flags that are off, then
        // off among flags that are on. A reader using another index fails both checks, and one
        // returning a constant fails one of them.
        setAllBools(gs, 0);
        gs.bools[r.index] = 1;
        EXPECT_TRUE(r.read(&gs)) << r.name;
        setAllBools(gs, 1);
        gs.bools[r.index] = 0;
        EXPECT_FALSE(r.read(&gs)) << r.name;
    }
}

TEST(ViewGlobals, NumbersAndTextsFallBackAndReadTheirOwnSetting)
{
    EXPECT_EQ(wordTipShowDuration(nullptr), 5);
    EXPECT_EQ(wordTipDelay(nullptr), 5);
    EXPECT_EQ(wrapScanSetting(nullptr), 0);
    EXPECT_EQ(lineCursorSetting(nullptr), 0);
    EXPECT_TRUE(wikiLinkExtSetting(nullptr).isEmpty());

    CGlobalSettings gs;
    // The two tip times share the fallback 5, so only different stored values can show that
    // neither reader takes the other's setting.
    gs.ints[GI::lexEditTipShowDuration] = 11;
    gs.ints[GI::lexEditTipDelay] = 3;
    gs.enums[GE::wrapScan2] = 2;
    gs.enums[GE::lineCursor] = 1;
    gs.strings[GS::wikiLinkExt] = QStringLiteral("md");
    EXPECT_EQ(wordTipShowDuration(&gs), 11);
    EXPECT_EQ(wordTipDelay(&gs), 3);
    EXPECT_EQ(wrapScanSetting(&gs), 2);
    EXPECT_EQ(lineCursorSetting(&gs), 1);
    EXPECT_EQ(wikiLinkExtSetting(&gs), QStringLiteral("md"));
}

// A paint without settings draws as the painter did with a null pointer: no
// cursor line, no return marks apart, marks shown (1), no bracket highlight.
TEST(ViewGlobals, PaintValuesTakenAtOnce)
{
    const SViewPaintGlobals none = viewPaintGlobals(nullptr);
    EXPECT_EQ(none.lineCursor, 0);
    EXPECT_FALSE(none.distinguishRetSym);
    EXPECT_EQ(none.dispMarkChar, 1);
    EXPECT_FALSE(none.highlightMatchParen);
    EXPECT_FALSE(none.softwareScroll);

    CGlobalSettings gs;
    setAllBools(gs, 0);
    gs.enums[GE::lineCursor] = 2;
    // Zero differs from the fallback of 1, so the check below fails if the stored value is
    // ignored. The flags are cleared first and two are set, which leaves the bracket highlight as
    // the one expected to stay off.
    gs.enums[GE::dispMarkChar] = 0;
    gs.bools[GB::distinguishRetSym] = 1;
    gs.bools[GB::SWScrollMode] = 1;
    const SViewPaintGlobals p = viewPaintGlobals(&gs);
    EXPECT_EQ(p.lineCursor, 2);
    EXPECT_EQ(p.dispMarkChar, 0);
    EXPECT_TRUE(p.distinguishRetSym);
    EXPECT_FALSE(p.highlightMatchParen);
    EXPECT_TRUE(p.softwareScroll);
}

TEST(ViewGlobals, CaretShapesAndViewOptions)
{
    SCaretShapes shapes;
    // A false result means there was nothing to read from; the fields are checked only after a
    // call that returned true.
    EXPECT_FALSE(caretShapesOf(nullptr, shapes));
    SGlobalViewOptions options;
    EXPECT_FALSE(globalViewOptionsOf(nullptr, options));

    CGlobalSettings gs;
    // Three different numbers, so a mix-up between the replace, insert and command shapes cannot
    // pass.
    gs.enums[GE::cusorRep] = 1;
    gs.enums[GE::cusorInd] = 2;
    gs.enums[GE::cusorCmd] = 3;
    ASSERT_TRUE(caretShapesOf(&gs, shapes));
    EXPECT_EQ(shapes.replace, 1);
    EXPECT_EQ(shapes.insert, 2);
    EXPECT_EQ(shapes.command, 3);

    // Clearing the flags makes the result independent of the values a new settings object starts
    // with; the flag for scrolling beyond the end is then expected to be off.
    setAllBools(gs, 0);
    gs.bools[GB::ruler] = 1;
    gs.bools[GB::cfcbCurposViCompatible] = 1;
    gs.enums[GE::cursorScroll] = 2;
    ASSERT_TRUE(globalViewOptionsOf(&gs, options));
    EXPECT_TRUE(options.ruler);
    EXPECT_FALSE(options.scrollBeyondEOF);
    EXPECT_EQ(options.cursorScroll, 2);
    EXPECT_TRUE(options.cursorViCompatiblePaging);
}

TEST(ViewGlobals, SearchSettings)
{
    // The present flag tells missing settings from settings whose search flags are all off.
    EXPECT_FALSE(searchGlobalsOf(nullptr).present);
    CGlobalSettings gs;
    setAllBools(gs, 0);
    gs.bools[GB::iclower] = 1;
    gs.bools[GB::regexpViParen] = 1;
    const SSearchGlobals s = searchGlobalsOf(&gs);
    EXPECT_TRUE(s.present);
    EXPECT_TRUE(s.smartCase);
    EXPECT_FALSE(s.ignoreCase);
    EXPECT_TRUE(s.viParen);
}

// The process-wide readers: before the settings exist and with them.
TEST(ViewGlobals, ProcessWideReadersAndTheTabPosition)
{
    // The readers below take no argument and use the process-wide settings. The fallbacks can be
    // checked only while no settings object is registered, so the test stops here if one from an
    // earlier test is left.
    ASSERT_EQ(globalValues(), nullptr);
    EXPECT_EQ(matchLineLimitSetting(), 0);
    EXPECT_TRUE(editAtDiffCompares());
    setTabsPositionSetting(1);  // nothing to write to

    // Constructing the object is enough to make it the process-wide settings: the next reader
    // finds the 400 without being given a pointer.
    CGlobalSettings gs;
    gs.ints[GI::matchLineLimit] = 400;
    EXPECT_EQ(matchLineLimitSetting(), 400);
    // With settings only the value 1 means compare; 0 and 2 do not. Without settings the answer
    // was true.
    for (int value : {0, 1, 2}) {
        gs.enums[GE::editAtDiff] = uint8_t(value);
        EXPECT_EQ(editAtDiffCompares(), value == 1) << value;
    }
    setTabsPositionSetting(1);
    // The setter writes into the live settings object, and the reader returns what is stored
    // there. The second round with 0 shows that an earlier value is replaced.
    EXPECT_EQ(gs.enums[GE::MDITabsPos2], 1);
    EXPECT_EQ(tabsPositionSetting(), 1);
    setTabsPositionSetting(0);
    EXPECT_EQ(tabsPositionSetting(), 0);
}
