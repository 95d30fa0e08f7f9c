#pragma once
// The rows of the directory alias dialog: "~(HOME)" (the homeDir setting)
// when no name prefix is given, "~zns" (zunoScriptDir) when the prefix
// begins "zns", and every alias of the settings whose name begins with the
// prefix (case-sensitive); sorted by the alias text.

#include <QString>

#include <optional>
#include <vector>

class CGlobalValues;

struct SDirAliasRow {
    QString alias;
    QString directory;
};

std::vector<SDirAliasRow> dirAliasRows(const CGlobalValues &settings, const std::optional<QString> &namePrefix);
