#pragma once
// The global settings comparisons and generation-backup logs read and write,
// by meaning, at each call on the process-wide settings.

#include <QString>

class CDiffDlg;

// Where the comparison partner goes (diffViewPosition); the table default
// before the settings exist (what an edit at a difference does is
// editAtDiffValue() of edit/editglobals.h).
int diffViewPositionSetting();
// Whether the listing goes to the output (diffOutput), and output goes to an
// output view rather than the bar; false before the settings exist.
bool diffOutputSetting();
bool compareOutputInView();

// Fills the comparison dialog's options from the settings; false (the dialog as it
// was) before they exist.
bool readDiffDialogSettings(CDiffDlg &dlg);
// Stores the dialog's options and writes the settings out; nothing before
// they exist.
void storeDiffDialogSettings(const CDiffDlg &dlg);

// The log folder of the current directory and the log extension; false
// before the settings exist.
bool diffLogHistorySource(QString &folder, QString &ext);
