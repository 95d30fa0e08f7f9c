// The global settings the editing commands read, each by meaning; the only
// place of the editing core that knows the settings table.

#include "edit/editglobals.h"

#include "settings/diraliases.h"
#include "settings/globalvalues.h"

int editAtDiffValue()
{
    return globalEnumOrDefault(GE::editAtDiff);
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
    return values ? scriptFolderOf(*values) : QString();
}

QString tagsListOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::tags] : QString();
}

int fillColumnOf(const CGlobalValues *values)
{
    return values ? int(values->ints[GI::fillColumn]) : 72;
}
