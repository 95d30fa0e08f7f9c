#pragma once
// Asks for the abbreviation file of a file type (a relative name is found
// in the program's folder).

#include <QDialog>

class QLineEdit;

class CAbbrevFileDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAbbrevFileDlg(QWidget *parent = nullptr);
    // Set before exec; read after OK.
    QString fileName;
    int exec() override;
    void accept() override;
    QLineEdit *edit() const { return m_edit; }

private:
    void browse();
    QLineEdit *m_edit = nullptr;
};
