#pragma once
// Settings that name files the program reads by itself later, into what a
// script can read back: the completion dictionaries ("abbrevFile"), the
// help files ("funcArgsFile", "tagHelpFile", "cssHelpFile"), the
// abbreviation files ("abFile"), the keyword files of highlight rules, the
// tags files ("tags"), the romaji dictionary ("romajiSearchDic") and the
// folders whose names the completion lists and whose files the tag jump
// finds ("includePath", "htdocsPath").
//
// Contract: a script's request sets one of them only as a read of every file
// or folder it names is allowed (effectAllowed(EEffect::File, path), as
// ":e FILE" would be judged); the later reads keep no provenance and ask
// nothing.
// A name that is none of them names no file.

#include <QString>
#include <QStringList>

// Whether the setting (type or global, by its stored name) names such files.
bool namesReadFiles(const QString &settingName);

// The files the program reads for that setting given that value, as it
// resolves them (the type settings' relative names against the program
// folder; the others as written).
QStringList filesReadBySetting(const QString &settingName, const QString &value);

// The keyword file a highlight rule's text names (its 'f' flag), resolved as
// the completion and the highlighter read it; empty when it names none.
QString keywordFileOfRule(const QString &ruleText);
