/*
 * Shows version and program details; the two accessors return the text displayed in the read-only
 * fields.
 */
#pragma once
// The About box.

#include <QDialog>

class QLineEdit;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    QString versionLine() const;
    QString programLine() const;

private:
    QLineEdit *m_version = nullptr;
    QLineEdit *m_program = nullptr;
};
