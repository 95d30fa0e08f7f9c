// The online services' readers of the global settings, on the values their
// host hands out: without values nothing is read or written; with values
// each reads its own setting, the auto-save interval never below 0.

#include "online/onlineglobals.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

TEST(OnlineGlobals, WithoutValuesNothingIsReadOrWritten)
{
    EXPECT_TRUE(crashHomeDirOf(nullptr).isEmpty());
    int minutes = 9, frequency = 9;
    EXPECT_FALSE(autoSaveMinutesOf(nullptr, minutes));
    EXPECT_EQ(minutes, 9);
    EXPECT_FALSE(releaseCheckFrequencyOf(nullptr, frequency));
    EXPECT_EQ(frequency, 9);
    EXPECT_FALSE(webInsideEditorOf(nullptr));
    setReleaseCheckOf(nullptr, true);
}

TEST(OnlineGlobals, AutoSaveMinutesAreNeverNegative)
{
    struct {
        int setting;
        int minutes;
    } const cases[] = {{-5, 0}, {0, 0}, {1, 1}, {30, 30}};
    CGlobalSettings gs;
    for (const auto &c : cases) {
        gs.ints[GI::autoSaveInterval] = c.setting;
        int minutes = -1;
        ASSERT_TRUE(autoSaveMinutesOf(&gs, minutes));
        EXPECT_EQ(minutes, c.minutes) << c.setting;
    }
}

TEST(OnlineGlobals, EachReaderReadsItsOwnSetting)
{
    CGlobalSettings gs;
    gs.strings[GS::homeDir] = QStringLiteral("/home/z");
    gs.ints[GI::checkReleaseFreq] = 3;
    gs.ints[GI::autoSaveInterval] = 4;
    EXPECT_EQ(crashHomeDirOf(&gs), QStringLiteral("/home/z"));
    int frequency = 0;
    ASSERT_TRUE(releaseCheckFrequencyOf(&gs, frequency));
    EXPECT_EQ(frequency, 3);
    for (uint8_t on : {1, 0}) {
        gs.bools[GB::openWebByZuno] = on;
        EXPECT_EQ(webInsideEditorOf(&gs), on != 0);
    }
}
