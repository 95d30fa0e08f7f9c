#pragma once
// The global settings comparisons and generation-backup logs read and write,
// by meaning, at each call on the process-wide settings.

#include <QString>

// Where the comparison partner goes (diffViewPosition) and whether an edit
// at a difference compares again (editAtDiff); the table defaults before the
// settings exist.
int diffViewPositionSetting();
int compareEditAtDiff();
// Whether the listing goes to the output (diffOutput), and output goes to an
// output view rather than the bar; false before the settings exist.
bool diffOutputSetting();
bool compareOutputInView();

// The options of the comparison dialog.
struct SDiffDialogSettings {
    bool ignoreCase = false;
    bool ignoreHeadTail = false;
    bool ignoreChange = false;
    bool ignoreBlanks = false;
    bool output = false;
    int editAtDiff = 0;
};
// Fills s from the settings; false (s as it was) before they exist.
bool readDiffDialogSettings(SDiffDialogSettings &s);
// Stores s and writes the settings out; nothing before they exist.
void storeDiffDialogSettings(const SDiffDialogSettings &s);

// The log folder of the current directory and the log extension; false
// before the settings exist.
bool diffLogHistorySource(QString &folder, QString &ext);
