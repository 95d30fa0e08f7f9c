// The global settings of the online services and the crash capture, each by
// meaning; the only place of the online code that knows the settings table.

#include "online/onlineglobals.h"

#include "settings/globalvalues.h"

#include <algorithm>

QString crashHomeDirOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::homeDir] : QString();
}

bool autoSaveMinutesOf(const CGlobalValues *values, int &minutes)
{
    if (!values)
        return false;
    minutes = std::max(0, values->ints[GI::autoSaveInterval]);
    return true;
}

bool releaseCheckFrequencyOf(const CGlobalValues *values, int &frequency)
{
    if (!values)
        return false;
    frequency = values->ints[GI::checkReleaseFreq];
    return true;
}

void setReleaseCheckOf(CGlobalValues *values, bool on)
{
    if (!values)
        return;
    values->ints[GI::checkReleaseFreq] = on ? 1 : 0;
    values->saveToRegistry();
}

bool webInsideEditorOf(const CGlobalValues *values)
{
    return values && values->bools[GB::openWebByZuno];
}
