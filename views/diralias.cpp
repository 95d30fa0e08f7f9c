/*
 * Gathers the alias rows from the settings afresh on each call and keeps no state between calls.
 */
#include "settings/globalvalues.h"
#include "views/diralias.h"


#include <algorithm>

std::vector<SDirAliasRow> dirAliasRows(const CGlobalValues &settings, const std::optional<QString> &namePrefix)
{
    std::vector<SDirAliasRow> rows;
    if (!namePrefix)
        rows.push_back({QStringLiteral("~(HOME)"), settings.strings[GS::homeDir]});
    else if (QStringLiteral("zns").startsWith(*namePrefix))
        rows.push_back({QStringLiteral("~zns"), settings.strings[GS::zunoScriptDir]});
    for (const auto &[name, dir] : settings.dirAlias)
        if (!namePrefix || name.startsWith(*namePrefix))
            rows.push_back({name, dir});
    // The sort is stable, so an alias of the settings with the same text as a built-in row stays
    // below it.
    std::stable_sort(
        rows.begin(), rows.end(), [](const SDirAliasRow &a, const SDirAliasRow &b) { return a.alias < b.alias; });
    return rows;
}
