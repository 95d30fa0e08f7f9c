#pragma once
// "ﾒﾆｭｰ ｶｽﾀﾏｲｽﾞ": the user menu definition as a tree, edited by buttons, by
// dragging commands in from the command tree and by dragging items inside
// the tree; "メニュープロパティ" (an item's text and access key); and
// "メニュー強調文字列設定" (the menu emphasis string with its history).
// The rules live in settings/menucustomize.h.

#include "settings/menucustomize.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CMenuCustomizeDlg;

// Item data of a menu tree node: its kind (SMenuNode::Kind) and item.
constexpr int MenuNodeKindRole = Qt::UserRole + 30;
constexpr int MenuNodeItemRole = Qt::UserRole + 31;
// Drag data of a menu tree node being moved.
extern const char *const kMenuNodeMime;

SMenuNode menuNodeOfItem(const QTreeWidgetItem *item);

// The menu tree: moves its items by drag and drop and takes commands
// dragged from the command tree; the right button selects.
class CMenuTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CMenuTreeCtrl(CMenuCustomizeDlg *dialog, QWidget *parent = nullptr);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool allowedAt(const QMimeData *data, QTreeWidgetItem *target) const;
    CMenuCustomizeDlg *m_dialog;
};

class CMenuCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    CMenuCustomizeDlg(CUserMenu &menu, bool hanKana, QWidget *parent = nullptr);

    CMenuCustomizeModel &model() { return m_model; }
    bool hanKana() const;
    CMenuCustomizeModel::ChangeState changeState() const { return m_model.changeState(); }

    enum { Add, Delete, Separator, Popup, MoveUp, MoveDown, Properties, Reset, SaveFile, LoadFile, ButtonCount };
    QPushButton *button(int n) const { return m_buttons[n]; }
    CMenuTreeCtrl *menuTree() const { return m_tree; }
    QTreeWidget *commandTree() const { return m_commands; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QCheckBox *hanKanaBox() const { return m_hanKana; }

    // Runs a modal sub-dialog (the property dialog); tests replace it.
    std::function<int(QDialog &)> runDialog;

    SMenuNode selectedNode() const;
    void selectNode(const SMenuNode &node);
    QTreeWidgetItem *nodeItem(const SMenuNode &node) const;
    // The tree item of a top-level popup, by index.
    QTreeWidgetItem *topLevelItem(int index) const;
    // Selects a command in the command tree.
    bool selectCommand(quint32 id);
    quint32 selectedCommand() const;

    void doAdd();
    void doDelete();
    void doSeparator();
    void doPopup();
    void doMove(int delta);
    void doProperties();
    void doReset();
    void doSaveFile();
    void doLoadFile();
    // A command released on a node, and a node dragged onto another.
    bool dropCommandOn(QTreeWidgetItem *target, quint32 id);
    bool moveByDrag(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

    void reject() override;

private:
    void rebuildTree(const SMenuNode &select);
    void addNode(QTreeWidgetItem *parent, CMenuItem *item, const QSet<const void *> &expanded);
    void updateButtons();
    void commandSelected();
    QIcon image(int n) const;

    CMenuCustomizeModel m_model;
    CMenuTreeCtrl *m_tree = nullptr;
    QTreeWidget *m_commands = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_hanKana = nullptr;
    QPushButton *m_buttons[ButtonCount] = {};
    QIcon m_images[10];
};

// "メニュープロパティ".
class CMenuPropDlg : public QDialog {
    Q_OBJECT
public:
    CMenuPropDlg(const QString &text, const QString &accessKey, const QString &commandName, QWidget *parent = nullptr);
    QString text() const;
    QString accessKey() const;
    QLineEdit *textEdit() const { return m_text; }
    QLineEdit *accessKeyEdit() const { return m_key; }
    QLineEdit *commandEdit() const { return m_command; }

private:
    QLineEdit *m_text = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_command = nullptr;
    bool m_clearing = false;
};

// "メニュー強調文字列設定": the current text and the history in order.
class CEmpMenuStrDlg : public QDialog {
    Q_OBJECT
public:
    CEmpMenuStrDlg(const QString &current, const QStringList &history, QWidget *parent = nullptr);
    QString text() const;
    QComboBox *comboBox() const { return m_box; }

private:
    QComboBox *m_box = nullptr;
};
