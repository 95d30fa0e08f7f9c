#pragma once
// Small modal dialogs of the edit commands: the texts for the start and the
// end of lines (CInputBegEndDlg), the clipboard history (CCbHistDlg) and the
// vi registers (CYankBufDlg).

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

// "行頭・行末文字列挿入": the begin and end texts, both empty at start.
class CInputBegEndDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputBegEndDlg(QWidget *parent = nullptr);
    QString beginText() const;
    QString endText() const;
    QLineEdit *beginEdit() const { return m_begin; }
    QLineEdit *endEdit() const { return m_end; }

private:
    QLineEdit *m_begin;
    QLineEdit *m_end;
};
