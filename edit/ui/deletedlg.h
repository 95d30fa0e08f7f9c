#pragma once
// The delete dialog: the strings of a list, one item each, and a button
// that removes the selected one. The caller fills `list` and reads it back
// after OK.

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidget;

class CDeleteDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDeleteDlg(QWidget *parent = nullptr);

    QStringList list;

    int exec() override;
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void fill();
    void deleteSelected();
    void updateButton();
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_delete = nullptr;
};
