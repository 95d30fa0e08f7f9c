// The editing commands' readers of the global settings: the vi options of an
// engine given no settings object read the program's instance, else the
// tables' defaults; the readers of given values fall back when there are
// none.

#include "edit/editglobals.h"
#include "edit/vioptions.h"
#include "settings/globalsettings.h"
#include "settings/globaltables.h"

#include <gtest/gtest.h>

TEST(EditGlobals, DefaultReadsFollowTheProgramsInstance)
{
    struct {
        int boolIndex;
        int intIndex;
        int stringIndex;
    } const cases[] = {
        {GB::keisenProtect, GI::fillColumn, GS::dateFormat},
        {GB::indentToSpace, GI::autoSaveInterval, GS::homeDir},
    };
    // The fallback checks hold only while no settings object exists, so one left alive by an
    // earlier test must stop this one here.
    ASSERT_EQ(globalValues(), nullptr);
    for (const auto &c : cases) {
        EXPECT_EQ(CViOptions::defaultBool(c.boolIndex), globalBoolTable[c.boolIndex].def != 0);
        EXPECT_EQ(CViOptions::defaultInt(c.intIndex), globalIntTable[c.intIndex].def);
        // Unlike the other two kinds, the string fallback is simply empty and is not compared with
        // a table.
        EXPECT_TRUE(CViOptions::defaultString(c.stringIndex).isEmpty());
    }
    // Constructing the object is enough to make it the program's instance; the reads below find it
    // without being handed a pointer.
    CGlobalSettings gs;
    for (const auto &c : cases) {
        // Both values are tried, so one of them differs from the table's default whichever that
        // is.
        for (uint8_t on : {1, 0}) {
            gs.bools[c.boolIndex] = on;
            EXPECT_EQ(CViOptions::defaultBool(c.boolIndex), on != 0);
        }
        gs.ints[c.intIndex] = 4321;
        EXPECT_EQ(CViOptions::defaultInt(c.intIndex), 4321);
        gs.strings[c.stringIndex] = QStringLiteral("set");
        EXPECT_EQ(CViOptions::defaultString(c.stringIndex), QStringLiteral("set"));
    }
}

TEST(EditGlobals, ReadersOfGivenValues)
{
    // A null pointer is a valid argument: the readers answer false, an empty string or, for the
    // fill column, 72.
    EXPECT_FALSE(viParenOf(nullptr));
    EXPECT_TRUE(homeDirOf(nullptr).isEmpty());
    EXPECT_TRUE(scriptDirOf(nullptr).isEmpty());
    EXPECT_TRUE(tagsListOf(nullptr).isEmpty());
    EXPECT_EQ(fillColumnOf(nullptr), 72);

    CGlobalSettings gs;
    gs.bools[GB::regexpViParen] = 1;
    gs.strings[GS::homeDir] = QStringLiteral("/home/z");
    gs.strings[GS::zunoScriptDir] = QStringLiteral("/scripts");
    gs.strings[GS::tags] = QStringLiteral("tags,../tags");
    // 64 differs from the fallback of 72, so the check below can tell a value read from gs from
    // the fallback.
    gs.ints[GI::fillColumn] = 64;
    EXPECT_TRUE(viParenOf(&gs));
    EXPECT_EQ(homeDirOf(&gs), QStringLiteral("/home/z"));
    EXPECT_EQ(scriptDirOf(&gs), QStringLiteral("/scripts"));
    EXPECT_EQ(tagsListOf(&gs), QStringLiteral("tags,../tags"));
    EXPECT_EQ(fillColumnOf(&gs), 64);
}

// editAtDiff: 1 (compare again) before the settings exist, else the value.
TEST(EditGlobals, ProcessWideReaders)
{
    ASSERT_EQ(globalValues(), nullptr);
    EXPECT_EQ(editAtDiffValue(), 1);
    EXPECT_FALSE(openWebByZunoSetting());
    CGlobalSettings gs;
    // The value 1 is also the answer without settings, so only 0 and 2 prove that the setting is
    // read.
    for (int value : {0, 1, 2}) {
        gs.enums[GE::editAtDiff] = uint8_t(value);
        EXPECT_EQ(editAtDiffValue(), value);
    }
    gs.bools[GB::openWebByZuno] = 1;
    EXPECT_TRUE(openWebByZunoSetting());
}
