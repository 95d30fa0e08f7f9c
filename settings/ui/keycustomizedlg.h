#pragma once
// "ｷｰｶｽﾀﾏｲｽﾞ": binds keys of the five key maps to commands (a key tree, a
// command tree, assignment by button or by dropping a command on a key,
// removal, resets and key-definition files); and "command ID", a picker of
// one command's id.

#include "settings/keycustomize.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// Item data of a key leaf: the key row's address.
constexpr int KeyRowRole = Qt::UserRole + 20;
// Item data of a key leaf: whether the shown map binds the key (true) or not.
constexpr int KeyBoundRole = Qt::UserRole + 21;

class CKeyCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKeyCustomizeDlg(QWidget *parent = nullptr);

    // The dialog's own five maps: the caller fills them before exec() and
    // reads them after OK.
    CKeyMapSet &maps() { return m_model.maps; }
    CKeyCustomizeModel &model() { return m_model; }
    // Refreshes the key images after the maps were filled.
    void refreshKeys();

    QTreeWidget *keyTree() const { return m_keys; }
    QTreeWidget *commandTree() const { return m_commands; }
    QCheckBox *modifierBox(int n) const { return m_mod[n]; }  // Ctrl, Shift, Alt
    QRadioButton *modeButton(int n) const { return m_modeButtons[n]; }
    QCheckBox *ruledLineBox() const { return m_ruled; }
    QCheckBox *targetBox(int map) const { return m_targets[map]; }
    QPushButton *assignButton() const { return m_assign; }
    QPushButton *removeButton() const { return m_remove; }
    QListWidget *keyList() const { return m_keyList; }
    QLineEdit *descriptionEdit() const { return m_description; }

    QTreeWidgetItem *keyItem(const QString &name) const;
    QTreeWidgetItem *commandItem(quint16 id) const;
    // Dropping a command on a key tree item (a leaf: select it and assign).
    bool dropCommandOn(QTreeWidgetItem *keyItem, quint16 id);

    void reject() override;

private:
    void onKeySelected();
    void onCommandSelected();
    void onDisplayChanged();
    void onTargetToggled(int map, bool on);
    void syncDisplayControls();
    void refreshKeyList();
    void updateButtons();
    void doAssign();
    void doRemove();
    void doReset(bool unixVi);

    CKeyCustomizeModel m_model;
    QTreeWidget *m_keys = nullptr;
    QTreeWidget *m_commands = nullptr;
    QCheckBox *m_mod[3] = {};
    QRadioButton *m_modeButtons[3] = {};
    QCheckBox *m_ruled = nullptr;
    QCheckBox *m_targets[KeyMapCount] = {};
    QPushButton *m_assign = nullptr;
    QPushButton *m_remove = nullptr;
    QListWidget *m_keyList = nullptr;
    QLineEdit *m_description = nullptr;
    bool m_syncing = false;
};

// "command ID": the chosen command's id as decimal text after OK.
class CCommandIDDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommandIDDlg(QWidget *parent = nullptr);
    QString idText() const;
    QTreeWidget *commandTree() const { return m_commands; }

private:
    QTreeWidget *m_commands = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_id = nullptr;
};
