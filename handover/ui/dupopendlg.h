#pragma once
// The question shown when a file to be opened is held by another running
// process: switch to that process, close the document there and open it
// here, or open it here anyway.

#include <QDialog>
#include <QString>

#include <functional>

class CDupOpenDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdCloseOther = 1104 };
    // closeOther sends the close request to the other process.
    CDupOpenDlg(const QString &path, std::function<void()> closeOther, QWidget *parent = nullptr);
    // Accepted: switch to the other process; rejected: open here.
};
