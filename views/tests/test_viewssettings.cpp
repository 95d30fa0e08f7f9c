// The views' readers of the global settings: before the settings exist each
// gives the fallback its view always used; with settings each reads its own
// setting (not a neighbour's) at every call, so a change shows at once.

#include "settings/globalsettings.h"
#include "settings/globaltables.h"
#include "views/binsettings.h"
#include "views/dirsettings.h"
#include "views/outputsettings.h"
#include "views/projectsettings.h"
#include "views/vizsettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row ties a reader to the setting it must read and to its value while no settings object
// exists. With tableDefault set, that value is the def of globalBoolTable at index and absent is
// not looked at; otherwise it is absent itself.
struct SBoolReader {
    const char *name;
    int index;
    bool (*read)();
    bool tableDefault;  // else absent
    bool absent;
};

// Built once, on the first call, and shared by both boolean tests. GB::cdCrntFileDir stands in two
// rows on purpose: binChangeToFileDir and dirChangeCurrentDir read the same setting.
const std::vector<SBoolReader> &boolReaders()
{
    static const std::vector<SBoolReader> rows = {
        {"binSearchLittleEndian", GB::binSearchLE, binSearchLittleEndian, true, false},
        {"binCaptionFullPath", GB::captionFullPath, binCaptionFullPath, true, false},
        {"binCaptionCharCode", GB::captionCharCode, binCaptionCharCode, true, false},
        {"binScrollBeyondEOF", GB::scrollBeyondEOF, binScrollBeyondEOF, true, false},
        {"binChangeToFileDir", GB::cdCrntFileDir, binChangeToFileDir, true, false},
        {"dirCloseDuplicate", GB::closeDupDirview, dirCloseDuplicate, true, false},
        {"dirAutoOpen", GB::autoOpenDirView, dirAutoOpen, true, false},
        {"dirConfirmDelete", GB::dirviewConfirmDel, dirConfirmDelete, true, false},
        {"dirChangeCurrentDir", GB::cdCrntFileDir, dirChangeCurrentDir, true, false},
        {"vizAntialiased", GB::visualizeGDPPlus, vizAntialiased, false, true},
        {"vizFileSizeBar", GB::visualizeFileSizeBar, vizFileSizeBar, false, false},
        {"vizAutoLoadIncludes", GB::visualizeAutoLoad, vizAutoLoadIncludes, false, false},
        {"outputInView", GB::outputViewOrBar, outputInView, false, false},
        {"outputBarForScript", GB::outputbarForScript, outputBarForScript, false, false},
        {"outputSetsModified", GB::outputSetModflag, outputSetsModified, false, false},
    };
    return rows;
}

// Colour readers: the field a setting lands in.
template <class S>
struct SColorField {
    // A pointer to member lets one loop compare a whole struct of colours, each field against the
    // index it is paired with.
    int index;
    uint32_t S::*field;
};

}  // namespace

TEST(ViewsSettings, BooleansWithoutSettingsGiveTheViewsFallback)
{
    // The fallbacks show only while no CGlobalSettings is alive. An object left over from another
    // test would supply its own values, so the test stops here instead of reporting misleading
    // differences.
    ASSERT_EQ(globalValues(), nullptr);
    for (const SBoolReader &r : boolReaders()) {
        // For example vizAntialiased must give true and vizFileSizeBar false whatever the table
        // holds, while binCaptionFullPath must follow its table entry.
        const bool want = r.tableDefault ? globalBoolTable[r.index].def != 0 : r.absent;
        EXPECT_EQ(r.read(), want) << r.name;
    }
}

TEST(ViewsSettings, BooleansReadTheirOwnSettingLive)
{
    // Constructing the object is enough for the readers to find it; nothing hands it to them. It
    // has to go away again at the end of the test, since later tests assert that globalValues() is
    // null.
    CGlobalSettings gs;
    for (const SBoolReader &r : boolReaders()) {
        // First only the reader's own setting is 1, then only its own is 0. A reader of a
        // neighbour's setting gives the wrong answer in both passes, and one that returns a
        // constant or a remembered value fails in one of them.
        for (int i = 0; i < GB::COUNT; ++i)
            gs.bools[i] = 0;
        gs.bools[r.index] = 1;
        EXPECT_TRUE(r.read()) << r.name;
        for (int i = 0; i < GB::COUNT; ++i)
            gs.bools[i] = 1;
        gs.bools[r.index] = 0;
        EXPECT_FALSE(r.read()) << r.name;
    }
}

TEST(ViewsSettings, ColoursWithoutSettings)
{
    ASSERT_EQ(globalValues(), nullptr);
    const SBinViewColors bin = binViewColors();
    // The table keeps its defaults as plain integers, so they are cast to the unsigned type of the
    // colour fields before the comparison.
    EXPECT_EQ(bin.background, uint32_t(globalIntTable[GI::binViewBgColor].def));
    EXPECT_EQ(bin.selectedText, uint32_t(globalIntTable[GI::binViewTextColorSel].def));
    const SDirViewColors dir = dirViewColors();
    EXPECT_EQ(dir.text, uint32_t(globalIntTable[GI::dirViewTextColor].def));
    EXPECT_EQ(dir.highlightBackground, uint32_t(globalIntTable[GI::dirViewHighlightBgColor].def));
    // The graph view's own fallbacks, not the table's.
    const SVizColors viz = vizColors();
    EXPECT_EQ(viz.selection, 0xffu);
    EXPECT_EQ(viz.background, 0x800000u);
    EXPECT_EQ(viz.otherDirLine, 0xe04040u);
    EXPECT_EQ(viz.removed, 0x808080u);
    EXPECT_EQ(vizShadowLength(), 10);
}

TEST(ViewsSettings, EachColourComesFromItsOwnSetting)
{
    CGlobalSettings gs;
    // Each setting gets a number of its own, 7000 plus its index, so no two can be confused. This
    // must be done before the colour structs are fetched below, because they are returned as
    // filled copies.
    for (int i = 0; i < GI::COUNT; ++i)
        gs.ints[i] = 7000 + i;
    // The label names only the view. Which setting was read by mistake can be told from the
    // number: a result of 7012 means index 12.
    auto expectFrom = [&](uint32_t got, int index, const char *what) {
        EXPECT_EQ(got, uint32_t(7000 + index)) << what;
    };
    const std::vector<SColorField<SBinViewColors>> bin = {
        {GI::binViewBgColor, &SBinViewColors::background},
        {GI::binViewAdrBgColor, &SBinViewColors::addressBackground},
        {GI::binViewAdrTextColor, &SBinViewColors::addressText},
        {GI::binViewTextColor, &SBinViewColors::text},
        {GI::binViewMatchedBgColor, &SBinViewColors::matchedBackground},
        {GI::binViewBgColorSel, &SBinViewColors::selectedBackground},
        {GI::binViewTextColorSel, &SBinViewColors::selectedText},
    };
    const SBinViewColors b = binViewColors();
    for (const auto &f : bin)
        expectFrom(b.*f.field, f.index, "bin");
    const std::vector<SColorField<SDirViewColors>> dir = {
        {GI::dirViewBgColor, &SDirViewColors::background},
        {GI::dirViewTextColor, &SDirViewColors::text},
        {GI::dirViewAncientColor, &SDirViewColors::ancient},
        {GI::dirViewRecentColor, &SDirViewColors::recent},
        {GI::dirViewCreatedColor, &SDirViewColors::created},
        {GI::dirViewHighlightBgColor, &SDirViewColors::highlightBackground},
    };
    const SDirViewColors d = dirViewColors();
    for (const auto &f : dir)
        expectFrom(d.*f.field, f.index, "dir");
    const std::vector<SColorField<SVizColors>> viz = {
        {GI::visualizeSelColor, &SVizColors::selection},
        {GI::visualizeBgColor, &SVizColors::background},
        {GI::visualizeLine, &SVizColors::sameDirLine},
        {GI::visualizeDDLine, &SVizColors::otherDirLine},
        {GI::visualizeArrowheadColor, &SVizColors::arrowhead},
        {GI::visualizeDirColor, &SVizColors::directory},
        {GI::visualize1dayColor, &SVizColors::changedToday},
        {GI::visualize1weekColor, &SVizColors::changedThisWeek},
        {GI::visualize4weekColor, &SVizColors::changedIn4Weeks},
        {GI::visualize4weekOverColor, &SVizColors::older},
        {GI::visualizeRemovedColor, &SVizColors::removed},
    };
    const SVizColors v = vizColors();
    for (const auto &f : viz)
        expectFrom(v.*f.field, f.index, "viz");
    // These two are sizes, not colours, but they come from the same integer array, so the same
    // check fits after a cast.
    expectFrom(uint32_t(binOutlineWidth()), GI::wibWidth, "binOutlineWidth");
    expectFrom(uint32_t(vizShadowLength()), GI::visualizeShadowLength, "vizShadowLength");
}

TEST(ViewsSettings, TextsAndWritesWithAndWithoutSettings)
{
    ASSERT_EQ(globalValues(), nullptr);
    EXPECT_EQ(projectTypeSetting(), QStringLiteral("PRJ"));
    // The argument is the fallback, so without settings it must come back unchanged.
    EXPECT_EQ(tagsProgramSetting(QStringLiteral("ctags")), QStringLiteral("ctags"));
    EXPECT_EQ(tagsFilesSetting(QStringLiteral("tags")), QStringLiteral("tags"));
    EXPECT_EQ(dirExecExtensions(), QString::fromUtf16(globalStringTable[GS::dirViewExecExt].def));
    // There is no fallback path for the log: even with a file name given, the result is empty.
    EXPECT_TRUE(diffLogPathSetting(QStringLiteral("/tmp/a.txt")).isEmpty());
    EXPECT_EQ(binWrapScan(), 0);
    setBinWrapScan(2);  // nothing to write to
    setBinSearchLittleEndian(true);
    // Still 0 after the write of 2, so a write without settings is dropped and not kept for later.
    EXPECT_EQ(binWrapScan(), 0);

    // The readers see gs from here on, so the checks without settings have to stay above this
    // declaration.
    CGlobalSettings gs;
    gs.strings[GS::prjtype] = QStringLiteral("ZPJ");
    gs.strings[GS::tagsexe] = QStringLiteral("uctags");
    gs.strings[GS::tags] = QStringLiteral("a,b");
    gs.strings[GS::dirViewExecExt] = QStringLiteral("sh,py");
    EXPECT_EQ(projectTypeSetting(), QStringLiteral("ZPJ"));
    EXPECT_EQ(tagsProgramSetting(QStringLiteral("ctags")), QStringLiteral("uctags"));
    EXPECT_EQ(tagsFilesSetting(QStringLiteral("tags")), QStringLiteral("a,b"));
    EXPECT_EQ(dirExecExtensions(), QStringLiteral("sh,py"));
    // An empty setting is given as it is, not replaced by the fallback.
    gs.strings[GS::tagsexe].clear();
    EXPECT_TRUE(tagsProgramSetting(QStringLiteral("ctags")).isEmpty());

    // 0 comes last so that it has to replace a stored 2. Were it first, a setter that did nothing
    // could pass on a value that was already 0.
    for (int mode : {1, 2, 0}) {
        setBinWrapScan(mode);
        EXPECT_EQ(gs.enums[GE::wrapScan2], mode);
        EXPECT_EQ(binWrapScan(), mode);
    }
    // Both directions are written, and each is checked in the stored value and through the reader,
    // so a setter and a reader that agree on the wrong setting are still caught.
    for (bool le : {true, false}) {
        setBinSearchLittleEndian(le);
        EXPECT_EQ(gs.bools[GB::binSearchLE] != 0, le);
        EXPECT_EQ(binSearchLittleEndian(), le);
    }
}
