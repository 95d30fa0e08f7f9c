#pragma once
// The script registration dialog: ten titles and ten commands, for the
// global scripts or (per-type mode) for one file type's scripts. In a
// command entry Shift+Enter types a line feed and Shift+Escape an ESC, the
// keys a "#" entry of vi commands presses.

#include <QDialog>
#include <QStringList>

class QLineEdit;

class CRegScriptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRegScriptDlg(QWidget *parent = nullptr);

    // Set before exec, read after it; ten entries each.
    bool perType = false;
    QStringList titles;
    QStringList commands;

    int exec() override;
    void accept() override;

    QLineEdit *titleEdit(int i) const { return m_titles[i]; }
    QLineEdit *commandEdit(int i) const { return m_commands[i]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_titles[10];
    QLineEdit *m_commands[10];
};
