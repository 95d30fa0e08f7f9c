// The global settings of documents, each by meaning; the only place of the
// document core that knows the settings table.

#include "doc/docglobals.h"

#include "settings/globaltables.h"
#include "settings/globalvalues.h"

namespace {

bool gBool(int index)
{
    const CGlobalValues *gs = globalValues();
    return gs ? gs->bools[index] != 0 : globalBoolTable[index].def != 0;
}

QString gString(int index)
{
    const CGlobalValues *gs = globalValues();
    return gs ? gs->strings[index] : QString::fromUtf16(globalStringTable[index].def);
}

}  // namespace

bool templateFromCurrentDirSetting()
{
    return gBool(GB::templateSrcCrntdir);
}

QString dateFormatSetting()
{
    return gString(GS::dateFormat);
}

QString docTagsProgram()
{
    return gString(GS::tagsexe);
}

bool convertNewlinesAtSaveSetting()
{
    return gBool(GB::chgEOLatSave);
}

QString saveDefaultExtSetting()
{
    return gString(GS::saveDefaultExt);
}

bool regexViParenSetting()
{
    return gBool(GB::regexpViParen);
}

QString projectExtOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::prjtype] : QStringLiteral("PRJ");
}
