// The global settings of the text windows, each by meaning; the only place
// of the text windows that knows the settings table.

#include "textwin/ui/textwinglobals.h"

#include "settings/globaltables.h"
#include "settings/globalvalues.h"

namespace {

bool gBool(int index)
{
    const CGlobalValues *gs = globalValues();
    return gs ? gs->bools[index] != 0 : globalBoolTable[index].def != 0;
}

int gEnum(int index)
{
    const CGlobalValues *gs = globalValues();
    return gs ? gs->enums[index] : globalEnumTable[index].def;
}

int gInt(int index)
{
    const CGlobalValues *gs = globalValues();
    return gs ? gs->ints[index] : globalIntTable[index].def;
}

}  // namespace

bool frameHidesHScrollBar()
{
    const CGlobalValues *gs = globalValues();
    return gs && !gs->bools[GB::hScrollBar];
}

bool frameScrollBeyondEOF()
{
    const CGlobalValues *gs = globalValues();
    return gs && gs->bools[GB::scrollBeyondEOF];
}

int frameOverviewMaxLines()
{
    return gInt(GI::olimgMaxLine);
}

int frameOutlineWidth()
{
    return gInt(GI::wibWidth);
}

bool frameDiffTwoPane(int twoPaneValue)
{
    return gEnum(GE::diffViewPosition) == twoPaneValue;
}

int frameDiffSplitRatio()
{
    return gInt(GI::diffSplitRatio);
}

bool frameCaptionFullPath()
{
    return gBool(GB::captionFullPath);
}

bool frameCaptionCharCode()
{
    return gBool(GB::captionCharCode);
}

bool frameCaptionNewlineCode()
{
    return gBool(GB::captionNewlineCode);
}

bool viLayerOff()
{
    const CGlobalValues *gs = globalValues();
    return gs && !gs->bools[GB::vi];
}

void saveGlobalSettings()
{
    if (const CGlobalValues *gs = globalValues())
        gs->saveToRegistry();
}
