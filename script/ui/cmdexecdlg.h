#pragma once
// "外部ｺﾏﾝﾄﾞ実行": a command line, whether its output goes into the view in
// place of the selection and whether the selection is its standard input.
// The boxes are enabled only when a view (insert) and a selection in it
// (pass) are there.

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CCmdExecDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCmdExecDlg(QWidget *parent = nullptr);

    // Set before exec.
    bool viewAvailable = false;
    bool selectionExists = false;
    // Read after exec.
    QString command;
    bool insertResult = false;
    bool passSelection = false;

    int exec() override;
    void accept() override;

    // The path as the command line should hold it: quoted for the shell
    // when it holds anything but plain name characters, its placeholder
    // characters doubled.
    static QString pathForCommand(const QString &path);

    QLineEdit *commandEdit() const { return m_edit; }
    QCheckBox *insertBox() const { return m_insert; }
    QCheckBox *passBox() const { return m_pass; }

private:
    void browse();
    QLineEdit *m_edit;
    QCheckBox *m_insert;
    QCheckBox *m_pass;
};
