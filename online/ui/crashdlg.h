#pragma once
// "クラッシュ ダイアログ": where the crash files went, the failure's details
// and the user's description; "送信" sends the report.

#include "online/crashreport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

struct SCrashDialogValues {
    SCrashDetails details;
    bool sendNameMail = true;
    QString userName, userMail;
    QString description;
    // The automatic save's interval in minutes (0: off), for the text shown
    // when the documents' text could not be saved.
    int autoSaveMinutes = 0;
};

// What the dialog says was saved. With a crash file (a failure the editor
// caught) the documents and the log went there; without one (a fatal signal
// writes only its record and the log line) it says that the text was not
// saved and what the files still hold.
QString crashSavedText(const SCrashDialogValues &values);

class CCrashDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCrashDlg(const SCrashDialogValues &values, QWidget *parent = nullptr);
    // The values as the user left them.
    SCrashDialogValues values() const;

private:
    SCrashDialogValues m_values;
    QCheckBox *m_sendNameMail = nullptr;
    QLineEdit *m_userName = nullptr, *m_userMail = nullptr;
    QPlainTextEdit *m_description = nullptr;
};
