#pragma once
// "タイプ設定管理" (types, their extensions, copying settings between types
// and opening a type's settings) and "拡張子 → ﾀｲﾌﾟ 設定" (the type of one
// extension).

#include "settings/typemanager.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The extensions offered in the manager's list: the suffixes the MIME
// database knows, without dots, sorted and unique.
QStringList knownExtensions();

class CTypePropMgrDlg : public QDialog {
    Q_OBJECT
public:
    CTypePropMgrDlg(CTypeSettingsMgr &mgr, QWidget *parent = nullptr);

    // Set by the caller: whether a type is in use, opening a type's
    // settings dialog, and re-applying settings after a paste.
    std::function<bool(const QString &typeName)> typeInUse;
    std::function<void(const QString &typeName)> openTypeSettings;
    std::function<void()> settingsChanged;

    QTreeWidget *typeTree() const { return m_tree; }
    QLineEdit *extensionEdit() const { return m_edit; }
    QListWidget *extensionList() const { return m_list; }
    QPushButton *button(int n) const { return m_buttons[n]; }
    enum { Register, Alias, Delete, Copy, Paste, Change, ButtonCount };

    // The root item of a type, or the alias item under it.
    QTreeWidgetItem *typeItem(const QString &typeName) const;
    QTreeWidgetItem *aliasItem(const QString &ext) const;

    void doRegister();
    void doAlias();
    void doDelete();
    void doCopy();
    void doPaste();
    void doChange();

private:
    void fillTree();
    QTreeWidgetItem *selectedTypeItem() const;
    bool selectedIsAlias() const;
    void onTreeSelection();
    void listRule();
    void typingRule();
    void selectListEntry(const QString &text);

    CTypeSettingsMgr &m_mgr;
    CTypeManagerRules m_rules;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_edit = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_buttons[ButtonCount] = {};
    bool m_typing = false;
};

class CTypeMapDlg : public QDialog {
    Q_OBJECT
public:
    CTypeMapDlg(CTypeSettingsMgr &mgr, const QString &extension, QWidget *parent = nullptr);
    QString typeName() const;
    QComboBox *typeBox() const { return m_box; }
    QString extension() const { return m_ext; }

private:
    QString m_ext;
    QLineEdit *m_message = nullptr;
    QComboBox *m_box = nullptr;
};
