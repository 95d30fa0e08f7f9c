#pragma once
// "改行コード変更": the choice of a line-end code, CR LF, LF or CR (index 0,
// 1, 2; -1 while nothing is chosen).

#include <QDialog>

class QRadioButton;

class CRetcodeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRetcodeDlg(QWidget *parent = nullptr);
    int newlineIndex() const;
    void setNewlineIndex(int index);
    // The line end of an index ("\r\n", "\n", "\r"; empty for -1).
    static QString newlineOf(int index);

private:
    QRadioButton *m_buttons[3];
};
