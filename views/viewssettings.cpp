// The global settings the views of this folder read and write, each by
// meaning; the only place here that knows the settings table.

#include "views/binsettings.h"
#include "views/dirsettings.h"
#include "views/outputsettings.h"
#include "views/projectsettings.h"
#include "views/vizgraph.h"
#include "views/vizsettings.h"

#include "settings/globalvalues.h"

// ---- binary viewer

SBinViewColors binViewColors()
{
    SBinViewColors c;
    // The casts hand each stored integer on as an unsigned 32-bit colour with its bits unchanged,
    // so a value that is negative as a signed int still arrives as the same colour bits.
    c.background = uint32_t(globalIntOrDefault(GI::binViewBgColor));
    c.addressBackground = uint32_t(globalIntOrDefault(GI::binViewAdrBgColor));
    c.addressText = uint32_t(globalIntOrDefault(GI::binViewAdrTextColor));
    c.text = uint32_t(globalIntOrDefault(GI::binViewTextColor));
    c.matchedBackground = uint32_t(globalIntOrDefault(GI::binViewMatchedBgColor));
    c.selectedBackground = uint32_t(globalIntOrDefault(GI::binViewBgColorSel));
    c.selectedText = uint32_t(globalIntOrDefault(GI::binViewTextColorSel));
    return c;
}

bool binSearchLittleEndian()
{
    return globalBoolOrDefault(GB::binSearchLE);
}

// Writes straight into the global table. Without a table the new value is dropped silently, so a
// caller cannot count on reading back what it has just set.
void setBinSearchLittleEndian(bool littleEndian)
{
    if (CGlobalValues *gs = globalValues())
        gs->bools[GB::binSearchLE] = littleEndian;
}

int binWrapScan()
{
    const CGlobalValues *gs = globalValues();
    // Mode 0 is the answer when there is no settings table; otherwise the stored number is passed
    // on without a range check here.
    return gs ? gs->getEnum(GE::wrapScan2) : 0;
}

void setBinWrapScan(int mode)
{
    if (CGlobalValues *gs = globalValues())
        gs->setEnum(GE::wrapScan2, mode);
}

bool binCaptionFullPath()
{
    return globalBoolOrDefault(GB::captionFullPath);
}

bool binCaptionCharCode()
{
    return globalBoolOrDefault(GB::captionCharCode);
}

int binOutlineWidth()
{
    return globalIntOrDefault(GI::wibWidth);
}

bool binScrollBeyondEOF()
{
    return globalBoolOrDefault(GB::scrollBeyondEOF);
}

// Reads the same flag as dirChangeCurrentDir below, so one setting steers the binary viewer and
// the directory view together; changing the key in one of them separates the two.
bool binChangeToFileDir()
{
    return globalBoolOrDefault(GB::cdCrntFileDir);
}

// ---- dependency graph

namespace {

// The fallback counts only when there is no settings table at all. A stored 0 is a real value and
// is returned as 0, and the index is not checked, so callers must pass a GI constant.
uint32_t intOr(int index, uint32_t fallback)
{
    const CGlobalValues *g = globalValues();
    return g ? uint32_t(g->ints[index]) : fallback;
}

// Works like intOr for the GB flags: a nonzero entry reads as true, and the fallback is used only
// without a table.
bool boolOr(int index, bool fallback)
{
    const CGlobalValues *g = globalValues();
    return g ? g->bools[index] != 0 : fallback;
}

}  // namespace

SVizColors vizColors()
{
    SVizColors c;
    // Each field is passed in as its own fallback, so without a settings table the struct keeps
    // the colours it was constructed with and no second list of defaults is needed here.
    c.selection = intOr(GI::visualizeSelColor, c.selection);
    c.background = intOr(GI::visualizeBgColor, c.background);
    c.sameDirLine = intOr(GI::visualizeLine, c.sameDirLine);
    c.otherDirLine = intOr(GI::visualizeDDLine, c.otherDirLine);
    c.arrowhead = intOr(GI::visualizeArrowheadColor, c.arrowhead);
    c.directory = intOr(GI::visualizeDirColor, c.directory);
    c.changedToday = intOr(GI::visualize1dayColor, c.changedToday);
    c.changedThisWeek = intOr(GI::visualize1weekColor, c.changedThisWeek);
    c.changedIn4Weeks = intOr(GI::visualize4weekColor, c.changedIn4Weeks);
    c.older = intOr(GI::visualize4weekOverColor, c.older);
    c.removed = intOr(GI::visualizeRemovedColor, c.removed);
    return c;
}

bool vizAntialiased()
{
    return boolOr(GB::visualizeGDPPlus, true);
}

bool vizFileSizeBar()
{
    return boolOr(GB::visualizeFileSizeBar, false);
}

int vizShadowLength()
{
    // The value passes through uint32_t and back, which keeps a negative entry intact: -1 becomes
    // 4294967295 and then -1 again.
    return int(intOr(GI::visualizeShadowLength, 10));
}

bool vizAutoLoadIncludes()
{
    return boolOr(GB::visualizeAutoLoad, false);
}

SVizConstants vizConstantsFromSettings()
{
    SVizConstants c;
    if (const CGlobalValues *g = globalValues()) {
        // The numbers are taken over unchecked. A spring of 0 switches off the attraction and the
        // include pull in the layout, since both are multiplied by it, and leaves only the
        // repulsion.
        c.spring = g->ints[GI::visualizeConstSpring];
        c.reflection = g->ints[GI::visualizeConstReflection];
        c.dirDist0 = g->ints[GI::visualizeDirDist0];
        c.includeForce = g->bools[GB::visualizeIncludeForce] != 0;
    }
    return c;
}

// ---- directory view

SDirViewColors dirViewColors()
{
    SDirViewColors c;
    c.background = uint32_t(globalIntOrDefault(GI::dirViewBgColor));
    c.text = uint32_t(globalIntOrDefault(GI::dirViewTextColor));
    c.ancient = uint32_t(globalIntOrDefault(GI::dirViewAncientColor));
    c.recent = uint32_t(globalIntOrDefault(GI::dirViewRecentColor));
    c.created = uint32_t(globalIntOrDefault(GI::dirViewCreatedColor));
    c.highlightBackground = uint32_t(globalIntOrDefault(GI::dirViewHighlightBgColor));
    return c;
}

bool dirCloseDuplicate()
{
    return globalBoolOrDefault(GB::closeDupDirview);
}

bool dirAutoOpen()
{
    return globalBoolOrDefault(GB::autoOpenDirView);
}

bool dirConfirmDelete()
{
    return globalBoolOrDefault(GB::dirviewConfirmDel);
}

bool dirChangeCurrentDir()
{
    return globalBoolOrDefault(GB::cdCrntFileDir);
}

QString dirExecExtensions()
{
    return globalStringOrDefault(GS::dirViewExecExt);
}

// ---- projects

QString projectTypeSetting()
{
    const CGlobalValues *g = globalValues();
    // "PRJ" stands in only for a missing table; an empty stored string is returned empty. The two
    // tags settings below treat their fallback in the same way.
    return g ? g->strings[GS::prjtype] : QStringLiteral("PRJ");
}

QString tagsProgramSetting(const QString &fallback)
{
    const CGlobalValues *g = globalValues();
    return g ? g->strings[GS::tagsexe] : fallback;
}

QString tagsFilesSetting(const QString &fallback)
{
    const CGlobalValues *g = globalValues();
    return g ? g->strings[GS::tags] : fallback;
}

QString diffLogPathSetting(const QString &path)
{
    const CGlobalValues *g = globalValues();
    // An empty string is returned when there is no table to ask, so callers must be ready for one.
    return g ? g->diffLogPathOf(path) : QString();
}

// ---- output panes

bool outputInView()
{
    return boolOr(GB::outputViewOrBar, false);
}

bool outputBarForScript()
{
    return boolOr(GB::outputbarForScript, false);
}

bool outputSetsModified()
{
    return boolOr(GB::outputSetModflag, false);
}
