// The global settings of the text windows, each by meaning; the only place
// of the text windows that knows the settings table.

#include "textwin/ui/textwinglobals.h"

#include "settings/globalvalues.h"

// Looks each setting up in the process-wide table at the call and keeps no state, so a change
// shows at the next call. The scroll-bar, scroll-past-end and vi readers test the table pointer
// themselves; the other readers go through a helper that supplies a default. Saving does nothing
// while there is no table.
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
    return globalIntOrDefault(GI::olimgMaxLine);
}

int frameOutlineWidth()
{
    return globalIntOrDefault(GI::wibWidth);
}

bool frameDiffTwoPane(int twoPaneValue)
{
    return globalEnumOrDefault(GE::diffViewPosition) == twoPaneValue;
}

int frameDiffSplitRatio()
{
    return globalIntOrDefault(GI::diffSplitRatio);
}

bool frameCaptionFullPath()
{
    return globalBoolOrDefault(GB::captionFullPath);
}

bool frameCaptionCharCode()
{
    return globalBoolOrDefault(GB::captionCharCode);
}

bool frameCaptionNewlineCode()
{
    return globalBoolOrDefault(GB::captionNewlineCode);
}

bool viLayerOff()
{
    const CGlobalValues *gs = globalValues();
    // Tested first, since a missing table must not read as the layer being off.
    return gs && !gs->bools[GB::vi];
}

void saveGlobalSettings()
{
    if (const CGlobalValues *gs = globalValues())
        gs->saveToRegistry();
}
