#pragma once
// The help and completion tables of a file type, read from its help files:
// function arguments, HTML tag help, CSS property help and abbreviations,
// with the look-ups that need only the tables. CTypeSettings derives from it
// (and fills it); code that holds only a CTypeSettings pointer reaches it
// through typeHelpOf().

#include <QString>

#include <map>

class CTypeSettings;

struct STypeHelp {
    std::map<QString, QString> funcArgsMap, tagHelpMap, cssHelpMap, abbrevMap;

    bool lookupAbbreviation(const QString &word, QString &out) const;
    // One line of an abbreviation file: the key up to the first space (a tab
    // belongs to it), then after spaces and tabs the expansion; false for a
    // line that is empty, starts with a blank or has no expansion.
    static bool parseAbbreviationLine(const QString &line, QString &key, QString &expansion);
    bool lookupTagHelp(const QString &tag, QString &out) const;
    bool lookupCssHelp(const QString &property, char16_t ch, QString &out) const;
};

// The help tables of a type's settings; null for null.
STypeHelp *typeHelpOf(CTypeSettings *ts);
const STypeHelp *typeHelpOf(const CTypeSettings *ts);
