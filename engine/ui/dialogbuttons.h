#pragma once
// The OK and "ｷｬﾝｾﾙ" buttons most small dialogs end with.

#include <QDialogButtonBox>

class QDialog;

// A button box with OK and "ｷｬﾝｾﾙ" that accept and reject the dialog.
QDialogButtonBox *okCancelButtons(QDialog *dlg);
