#pragma once
// The mark dialogs: CMarkDlg asks for the letter a-z of a document mark;
// CMarkDlg2 lists every mark that is set (the document's a-z, the
// program-wide marks, the position history) and returns the one picked.

#include <QDialog>
#include <QString>

class QComboBox;
class QRadioButton;
class QTreeWidget;
class CEngineText;

class CMarkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMarkDlg(QWidget *parent = nullptr);
    // The letter to preselect (0: none); read when the dialog is shown.
    char initialLetter = 0;
    // The answer after OK.
    QString markText;
    QComboBox *combo() const { return m_combo; }
    int exec() override;
    void accept() override;

private:
    QComboBox *m_combo;
};

class CMarkDlg2 : public QDialog {
    Q_OBJECT
public:
    explicit CMarkDlg2(QWidget *parent = nullptr);
    // The document whose marks a-z are listed (null: none) and the text
    // that names it (its path, else its title).
    const CEngineText *view = nullptr;
    QString viewFileText;
    // 0 to the marked position, 1 to the start of the marked line; -1 none.
    int jumpMode = -1;
    // The mark character of the chosen row after OK (empty: none chosen).
    QString markText;
    QTreeWidget *list() const { return m_list; }
    // Fills the list (done by exec; tests call it directly).
    void fillList();
    int exec() override;
    void accept() override;

private:
    QTreeWidget *m_list;
    QRadioButton *m_position;
    QRadioButton *m_line;
};
