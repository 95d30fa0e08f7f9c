/*
 * Bool, enum and int reads check the index before touching an array, so an index out of range
 * gives false or 0 whatever the source.
 */
#include "edit/vioptions.h"

#include "settings/globalsettings.h"

bool CViOptions::gbool(int index) const
{
    const CGlobalSettings *s = settings ? settings : globalSettingsInstance();
    if (index < 0 || index >= GB::COUNT)
        return false;
    return s ? s->bools[index] != 0 : globalBoolTable[index].def != 0;
}

int CViOptions::genum(int index) const
{
    const CGlobalSettings *s = settings ? settings : globalSettingsInstance();
    if (index < 0 || index >= GE::COUNT)
        return 0;
    return s ? s->getEnum(index) : globalEnumTable[index].def;
}

int CViOptions::gint(int index) const
{
    const CGlobalSettings *s = settings ? settings : globalSettingsInstance();
    if (index < 0 || index >= GI::COUNT)
        return 0;
    return s ? s->ints[index] : globalIntTable[index].def;
}

QString CViOptions::gstring(int index) const
{
    const CGlobalSettings *s = settings ? settings : globalSettingsInstance();
    // No default table stands behind strings: without any settings object the result is an empty
    // string.
    return s ? s->getStringByIndex(index) : QString();
}
