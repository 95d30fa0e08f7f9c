#pragma once
// The global settings the editing commands read, by meaning, read live at
// each call. The ones taking values read those (null: none, each then gives
// the fallback noted); the others read the process-wide settings.

#include <QString>

class CGlobalValues;

// editAtDiff of the process-wide settings; the table default (1) before
// they exist.
int editAtDiffValue();
// Whether web links open inside the editor; false before the settings exist.
bool openWebByZunoSetting();

bool viParenOf(const CGlobalValues *values);       // regexpViParen; false
QString homeDirOf(const CGlobalValues *values);    // empty
QString scriptDirOf(const CGlobalValues *values);  // empty
QString tagsListOf(const CGlobalValues *values);   // empty
int fillColumnOf(const CGlobalValues *values);     // 72
