#pragma once
// The global settings the online services and the crash capture read and
// write, by meaning, on the values their host hands out (null: none).

#include <QString>

class CGlobalValues;

// The home folder (empty without values).
QString crashHomeDirOf(const CGlobalValues *values);
// The auto-save interval in minutes, at least 0; false without values.
bool autoSaveMinutesOf(const CGlobalValues *values, int &minutes);
// How often releases are checked for (checkReleaseFreq); false without
// values.
bool releaseCheckFrequencyOf(const CGlobalValues *values, int &frequency);
// Turns the release check on or off and writes the settings out; nothing
// without values.
void setReleaseCheckOf(CGlobalValues *values, bool on);
// Whether web pages open inside the editor (false without values).
bool webInsideEditorOf(const CGlobalValues *values);
