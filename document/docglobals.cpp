// The global settings of documents, each by meaning; the only place of the
// document core that knows the settings table.

#include "document/docglobals.h"

#include "settings/globalvalues.h"

bool templateFromCurrentDirSetting()
{
    return globalBoolOrDefault(GB::templateSrcCrntdir);
}

QString dateFormatSetting()
{
    return globalStringOrDefault(GS::dateFormat);
}

QString docTagsProgram()
{
    return globalStringOrDefault(GS::tagsexe);
}

bool convertNewlinesAtSaveSetting()
{
    return globalBoolOrDefault(GB::chgEOLatSave);
}

QString saveDefaultExtSetting()
{
    return globalStringOrDefault(GS::saveDefaultExt);
}

bool regexViParenSetting()
{
    return globalBoolOrDefault(GB::regexpViParen);
}

QString projectExtOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::prjtype] : QStringLiteral("PRJ");
}
