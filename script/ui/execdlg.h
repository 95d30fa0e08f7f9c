#pragma once
// "外部ｺﾏﾝﾄﾞ実行" in script mode ("ｽｸﾘﾌﾟﾄﾌｧｲﾙ実行"): a command line chosen
// from the history or typed, a file chooser that fills it, and the step box
// (enabled in script mode only).

#include <QDialog>

class CHistoryList;
class QCheckBox;
class QComboBox;

class CExecDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExecDlg(QWidget *parent = nullptr);

    // Set before exec.
    bool scriptMode = false;
    QString defaultExtension;
    QString initialFolder;
    CHistoryList *history = nullptr;
    // Both ways.
    int step = 0;
    QString commandText;

    int exec() override;
    void accept() override;

    QComboBox *commandBox() const { return m_command; }
    QCheckBox *stepBox() const { return m_step; }
    // The chosen path as the command line holds it (quoted when it has a blank).
    static QString pathForCommand(const QString &path);

private:
    void browse();
    QComboBox *m_command;
    QCheckBox *m_step;
};
