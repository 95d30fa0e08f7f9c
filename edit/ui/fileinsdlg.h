#pragma once
// The insert-file dialog: a file-open dialog with the check box
// "ﾃﾝﾌﾟﾚｰﾄﾏｸﾛ展開(&M)" (expand the template macros of the file).

#include <QFileDialog>

class QCheckBox;

class CFileInsDlg : public QFileDialog {
    Q_OBJECT
public:
    explicit CFileInsDlg(QWidget *parent = nullptr);
    bool expandTemplate() const;
    QCheckBox *expandBox() const { return m_expand; }

private:
    QCheckBox *m_expand;
};
