// The outline, completion and tag jump readers of the global settings:
// without values or before the settings exist each gives the fallback the
// code always used; with them each reads its own setting.

#include "outline/outlineglobals.h"
#include "outline/tagjump.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <vector>

TEST(OutlineGlobals, ReadersOfGivenValues)
{
    // A row ties a reader to the index of the one flag it may depend on; the name is there for
    // failure messages.
    struct SRow {
        const char *name;
        int index;
        bool (*read)(const CGlobalValues *);
    };
    const std::vector<SRow> rows = {
        {"bulletsAscendingOf", GB::blsGenAscent, bulletsAscendingOf},
        {"openWebByZunoOf", GB::openWebByZuno, openWebByZunoOf},
        {"tagsJumpListOf", GB::tagsJumpListDef, tagsJumpListOf},
        {"commaDigitsOf", GB::scripyAllowCommaDigit, commaDigitsOf},
    };
    CGlobalSettings gs;
    for (const SRow &r : rows) {
        EXPECT_FALSE(r.read(nullptr)) << r.name;
        // Each reader is tried twice: with its own flag alone set it must say true, and with every
        // flag but its own set it must say false. Together the two passes catch a reader that
        // looks at a neighbouring index, which a single pass could miss.
        for (int i = 0; i < GB::COUNT; ++i)
            gs.bools[i] = 0;
        gs.bools[r.index] = 1;
        EXPECT_TRUE(r.read(&gs)) << r.name;
        for (int i = 0; i < GB::COUNT; ++i)
            gs.bools[i] = 1;
        gs.bools[r.index] = 0;
        EXPECT_FALSE(r.read(&gs)) << r.name;
    }
    EXPECT_TRUE(includePathOf(nullptr).isEmpty());
    EXPECT_EQ(memberAccessWarningOf(nullptr), 0);
    // The path list comes back whole, with its semicolon, so splitting it is left to the caller.
    gs.strings[GS::includePath] = QStringLiteral("/usr/include;/opt/inc");
    gs.enums[GE::warnMemAcOp] = 1;
    EXPECT_EQ(includePathOf(&gs), QStringLiteral("/usr/include;/opt/inc"));
    EXPECT_EQ(memberAccessWarningOf(&gs), 1);
}

TEST(OutlineGlobals, TagJumpSettingsAreLeftAloneWithoutValues)
{
    // The value set beforehand shows that a null source leaves the struct as it was, while a real
    // source overwrites that same field.
    STagJumpSettings s;
    s.tagjumpRegexp = QStringLiteral("kept");
    fillTagJumpSettings(nullptr, s);
    EXPECT_EQ(s.tagjumpRegexp, QStringLiteral("kept"));

    CGlobalSettings gs;
    gs.strings[GS::tagjumpRegexp] = QStringLiteral("re");
    gs.strings[GS::htdocsPath] = QStringLiteral("/srv/www");
    gs.strings[GS::includePath] = QStringLiteral("/inc");
    fillTagJumpSettings(&gs, s);
    EXPECT_EQ(s.tagjumpRegexp, QStringLiteral("re"));
    EXPECT_EQ(s.htdocsPath, QStringLiteral("/srv/www"));
    EXPECT_EQ(s.includePath, QStringLiteral("/inc"));
}

TEST(OutlineGlobals, ProcessWideReaders)
{
    // The fallbacks can be seen only while no settings object is registered, so one left alive by
    // an earlier test has to stop this one.
    ASSERT_EQ(globalValues(), nullptr);
    EXPECT_FALSE(cppLongScopeSetting());
    EXPECT_FALSE(outlineDoubleClickStays());
    EXPECT_FALSE(outlineOpensDirView());
    EXPECT_FALSE(outlineIgnoreCaseFor(QStringLiteral("abc")));
    EXPECT_EQ(outlineWrapScan(), 0);
    EXPECT_EQ(outlineMarkColor(), 0xff0000u);
    // The odd start values 1 and 2 prove that outlineColors writes neither output when it returns
    // false.
    uint32_t text = 1, background = 2;
    EXPECT_FALSE(outlineColors(text, background));
    EXPECT_EQ(text, 1u);
    EXPECT_EQ(background, 2u);

    // Constructing the object is enough to make it the process-wide source: the readers below take
    // no argument and yet see its values.
    CGlobalSettings gs;
    gs.bools[GB::cppForLongScope] = 1;
    gs.bools[GB::olDblclkToView] = 1;
    gs.bools[GB::autoOpenDirView] = 0;
    gs.ints[GI::outlineMarkColor] = 0x123456;
    gs.ints[GI::outlineCharColor] = 0x111111;
    gs.ints[GI::outlineBgColor] = 0x222222;
    gs.setEnum(GE::wrapScan2, 2);
    EXPECT_TRUE(cppLongScopeSetting());
    EXPECT_TRUE(outlineDoubleClickStays());
    EXPECT_FALSE(outlineOpensDirView());
    EXPECT_EQ(outlineWrapScan(), 2);
    EXPECT_EQ(outlineMarkColor(), 0x123456u);
    ASSERT_TRUE(outlineColors(text, background));
    EXPECT_EQ(text, 0x111111u);
    EXPECT_EQ(background, 0x222222u);
}
