// The global settings the editing commands read, each by meaning; the only
// place of the editing core that knows the settings table.

#include "edit/editglobals.h"

#include "settings/globalvalues.h"

int editAtDiffValue()
{
    const CGlobalValues *s = globalValues();
    return s ? int(s->enums[GE::editAtDiff]) : 1;
}

bool openWebByZunoSetting()
{
    const CGlobalValues *g = globalValues();
    return g && g->bools[GB::openWebByZuno];
}

bool viParenOf(const CGlobalValues *values)
{
    return values && values->bools[GB::regexpViParen];
}

QString homeDirOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::homeDir] : QString();
}

QString scriptDirOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::zunoScriptDir] : QString();
}

QString tagsListOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::tags] : QString();
}

int fillColumnOf(const CGlobalValues *values)
{
    return values ? int(values->ints[GI::fillColumn]) : 72;
}
