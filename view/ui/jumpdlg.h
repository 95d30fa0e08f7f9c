#pragma once
// CJumpDlg: the modal "行番号ジャンプ" dialog of the line jump command. The
// user types a line number and chooses whether it counts layout lines (the
// displayed rows) or logical lines (the document's lines).

#include <QDialog>

class QLineEdit;
class QRadioButton;

class CJumpDlg : public QDialog {
    Q_OBJECT
public:
    explicit CJumpDlg(QWidget *parent = nullptr);

    // Exchanged with the controls: shown when the dialog opens, read back
    // when the user confirms. mode: -1 none chosen, 0 layout, 1 logical.
    int line = 0;
    int mode = -1;

    int exec() override;
    void accept() override;

    QLineEdit *lineEdit() const { return m_edit; }
    QRadioButton *layoutButton() const { return m_layout; }
    QRadioButton *logicalButton() const { return m_logical; }
    // Shows a message of the dialog (a message box; tests replace it).
    static inline void (*messageHook)(QWidget *parent, const QString &text) = nullptr;

private:
    QLineEdit *m_edit = nullptr;
    QRadioButton *m_layout = nullptr;
    QRadioButton *m_logical = nullptr;
};
