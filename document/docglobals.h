#pragma once
// The global settings documents read, by meaning, from the process-wide
// settings at each call (the table defaults before they exist), and the
// project file type of given values ("PRJ" without them).

#include <QString>

class CGlobalValues;

bool templateFromCurrentDirSetting();  // templateSrcCrntdir
QString dateFormatSetting();
QString docTagsProgram();              // tagsexe
bool convertNewlinesAtSaveSetting();  // chgEOLatSave
QString saveDefaultExtSetting();
bool regexViParenSetting();            // regexpViParen

QString projectExtOf(const CGlobalValues *values);
