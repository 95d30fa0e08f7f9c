#pragma once
// COLHeadingDlg: edits the outline heading rules of one file type (level,
// icon, pattern, heading) and the two sequence-number texts of the global
// settings. Rows stay ordered by level; OK writes the rules back to the
// type in list order and compiles them.

#include "outline/headingrules.h"

#include <QDialog>

#include <functional>

class CTypeSettings;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

class COLHeadingDlg : public QDialog {
    Q_OBJECT
public:
    COLHeadingDlg(CTypeSettings *ts, QWidget *parent = nullptr);

    QString seqNumPrefix;
    QString seqNumPostfix;
    // Message boxes, replaced by tests: a notice, and the discard question
    // (QMessageBox::Yes to discard).
    std::function<void(const QString &text)> notice;
    std::function<int(const QString &text)> askDiscard;

    // Controls and buttons, as the user works them.
    QSpinBox *levelBox() const { return m_level; }
    QComboBox *iconBox() const { return m_icon; }
    QLineEdit *patternEdit() const { return m_pattern; }
    QLineEdit *headingEdit() const { return m_heading; }
    QTreeWidget *list() const { return m_list; }
    void editSelected();
    void addRule();
    void replaceRule();
    void deleteRule();
    void levelUp();
    void levelDown();
    bool changed() const { return m_changed; }
    const CHeadingRuleRows &rows() const { return m_rows; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillList(int select);
    int selectedRow() const;
    bool readControls(SHeadingRuleRow &row);

    CTypeSettings *m_ts;
    CHeadingRuleRows m_rows;
    bool m_changed = false;
    QTreeWidget *m_list = nullptr;
    QSpinBox *m_level = nullptr;
    QComboBox *m_icon = nullptr;
    QLineEdit *m_pattern = nullptr;
    QLineEdit *m_heading = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_postfix = nullptr;
};
