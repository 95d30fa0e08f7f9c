// The menu customisation dialogs (see menucustomizedlg.h).

#include "settings/ui/menucustomizedlg.h"

#include "engine/ui/dialogbuttons.h"
#include "settings/cmdcatalog.h"
#include "settings/ui/cmdcatalog_tree.h"
#include "settings/ui/keycustomizedlg.h"
#include "settings/ui/keymap_filedialogs.h"
#include "settings/ui/settingsmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

// The payload is the address of a CMenuItem written as decimal text. It means something only
// inside this process and only while that item exists.
const char *const kMenuNodeMime = "application/x-zuno-menu-node";

// Reads back what addNode and rebuildTree stored in the two data roles; a null tree item gives a
// default node. The pointer in the node is borrowed from the menu definition and must not be used
// after that item is removed.
SMenuNode menuNodeOfItem(const QTreeWidgetItem *item)
{
    if (!item)
        return {};
    SMenuNode n;
    n.kind = SMenuNode::Kind(item->data(0, MenuNodeKindRole).toInt());
    n.item = reinterpret_cast<CMenuItem *>(item->data(0, MenuNodeItemRole).value<quintptr>());
    return n;
}

namespace {

// Draws a 16 by 16 icon in one of three shapes: a dotted frame for 5, a thin line for 6 and a
// filled bar for any other kind. Antialiasing is off, so the one-pixel lines stay sharp.
QIcon drawnImage(const QColor &color, int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (kind == 5) {
        // End marker: an empty slot.
        p.setPen(QPen(color, 1, Qt::DotLine));
        p.drawRect(2, 4, 11, 7);
    } else if (kind == 6) {
        p.setPen(QPen(color, 1));
        p.drawLine(1, 8, 14, 8);
    } else {
        p.fillRect(1, 6, 14, 4, color);
    }
    return QIcon(pm);
}

}  // namespace

// ---------------------------------------------------------------- CMenuTreeCtrl

CMenuTreeCtrl::CMenuTreeCtrl(CMenuCustomizeDlg *dialog, QWidget *parent) : QTreeWidget(parent), m_dialog(dialog)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With a move action Qt's view would remove the dragged rows from the source after the drop;
    // here the tree is rebuilt from the model instead.
    setDefaultDropAction(Qt::CopyAction);
    setAutoScroll(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The base class checks drags against this list, so the command format has to be in it for drags
// from the command tree to be recognised.
QStringList CMenuTreeCtrl::mimeTypes() const
{
    return {QLatin1String(kMenuNodeMime), QLatin1String(kCommandIdMime)};
}

QMimeData *CMenuTreeCtrl::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    const SMenuNode node = items.isEmpty() ? SMenuNode() : menuNodeOfItem(items.first());
    // Qt starts no drag when the mime data is null, so a node the model refuses cannot be picked
    // up at all.
    if (!m_dialog->model().canDrag(node))
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QLatin1String(kMenuNodeMime), QByteArray::number(quintptr(node.item)));
    return data;
}

bool CMenuTreeCtrl::allowedAt(const QMimeData *data, QTreeWidgetItem *target) const
{
    const SMenuNode t = menuNodeOfItem(target);
    // The two formats follow different rules: a command needs a node that takes insertions, while
    // a moved item is judged together with its target. Data with neither format is refused.
    if (data->hasFormat(QLatin1String(kCommandIdMime)))
        return m_dialog->model().canInsert(t);
    if (data->hasFormat(QLatin1String(kMenuNodeMime))) {
        SMenuNode dragged = SMenuNode::of(
            reinterpret_cast<CMenuItem *>(quintptr(data->data(QLatin1String(kMenuNodeMime)).toULongLong())));
        return m_dialog->model().canDropOn(dragged, t);
    }
    return false;
}

void CMenuTreeCtrl::dragEnterEvent(QDragEnterEvent *e)
{
    // Only the format is tested here, since the position is judged on each move. A drag ignored on
    // entry would get no move events.
    if (e->mimeData()->hasFormat(QLatin1String(kMenuNodeMime))
        || e->mimeData()->hasFormat(QLatin1String(kCommandIdMime))) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    e->ignore();
}

void CMenuTreeCtrl::dragMoveEvent(QDragMoveEvent *e)
{
    // The base call comes first because it sets its own verdict on the event; the accept or ignore
    // below has to be the last one.
    QTreeWidget::dragMoveEvent(e);  // scrolling and the drop highlight
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    if (target && allowedAt(e->mimeData(), target)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CMenuTreeCtrl::dropEvent(QDropEvent *e)
{
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    const QMimeData *data = e->mimeData();
    bool done = false;
    if (target && data->hasFormat(QLatin1String(kCommandIdMime))) {
        // A successful drop rebuilds the tree and deletes target, so nothing after this may touch
        // it; the same holds for the move below.
        done = m_dialog->dropCommandOn(target, data->data(QLatin1String(kCommandIdMime)).toUInt());
    } else if (target && data->hasFormat(QLatin1String(kMenuNodeMime))) {
        auto *item = reinterpret_cast<CMenuItem *>(quintptr(data->data(QLatin1String(kMenuNodeMime)).toULongLong()));
        done = m_dialog->moveByDrag(m_dialog->nodeItem(SMenuNode::of(item)), target);
    }
    // The dialog rebuilt the tree itself; nothing is removed at the source.
    e->setDropAction(Qt::CopyAction);
    if (done)
        e->accept();
    else
        e->ignore();
}

void CMenuTreeCtrl::mousePressEvent(QMouseEvent *e)
{
    // The base class does not see a right press, so it cannot start a drag or clear the selection;
    // on empty space the current item stays.
    if (e->button() == Qt::RightButton) {
        if (QTreeWidgetItem *item = itemAt(e->position().toPoint()))
            setCurrentItem(item);
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

// ---------------------------------------------------------------- CMenuCustomizeDlg

CMenuCustomizeDlg::CMenuCustomizeDlg(CUserMenu &menu, bool hanKana, QWidget *parent) : QDialog(parent), m_model(menu)
{
    setWindowTitle(QStringLiteral("ﾒﾆｭｰ ｶｽﾀﾏｲｽﾞ"));
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    // The indices are the numbers menuNodeImage returns, so they must not be shifted; slots 1, 2,
    // 3 and 8 stay null icons.
    m_images[0] = folder;
    m_images[4] = style()->standardIcon(QStyle::SP_FileIcon);
    m_images[5] = drawnImage(QColor(0, 0, 160), 5);
    m_images[6] = drawnImage(QColor(64, 64, 64), 6);
    m_images[7] = style()->standardIcon(QStyle::SP_DirClosedIcon);
    m_images[9] = drawnImage(QColor(0, 0, 0), 9);

    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_tree = new CMenuTreeCtrl(this, this);
    row->addWidget(m_tree, 3);

    auto *buttons = new QVBoxLayout;
    // The order must match the button enum in the header, because the loop and the connections
    // below use the same index.
    static const char16_t *const texts[ButtonCount] = {u"追加 (&<)",
                                                       u"削除",
                                                       u"ｾﾊﾟﾚｰﾀ",
                                                       u"ﾎﾟｯﾌﾟｱｯﾌﾟ",
                                                       u"上移動",
                                                       u"下移動",
                                                       u"ﾌﾟﾛﾊﾟﾃｨ",
                                                       u"ﾘｾｯﾄ",
                                                       u"ﾌｧｲﾙ保存",
                                                       u"ﾌｧｲﾙ読込"};
    for (int n = 0; n < ButtonCount; ++n) {
        m_buttons[n] = new QPushButton(QString::fromUtf16(texts[n]), this);
        // In a QDialog, push buttons are auto-default, and Enter could then trigger one of these
        // instead of OK.
        m_buttons[n]->setAutoDefault(false);
        buttons->addWidget(m_buttons[n]);
        if (n == Properties || n == Reset)
            buttons->addSpacing(10);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);

    m_commands = new CCommandDragTree(this);
    m_commands->setHeaderHidden(true);
    m_commands->setDragEnabled(true);
    m_commands->setDragDropMode(QAbstractItemView::DragOnly);
    buildCommandTree(m_commands);
    row->addWidget(m_commands, 3);
    outer->addLayout(row, 1);

    auto *bottom = new QGridLayout;
    bottom->addWidget(new QLabel(QStringLiteral("コマンドの概要："), this), 0, 0);
    m_description = new QLineEdit(this);
    m_description->setReadOnly(true);
    bottom->addWidget(m_description, 0, 1);
    m_hanKana = new QCheckBox(QStringLiteral("半角カナ"), this);
    m_hanKana->setChecked(hanKana);
    bottom->addWidget(m_hanKana, 1, 0);
    outer->addLayout(bottom);
    auto *box = okCancelButtons(this);
    outer->addWidget(box);

    connect(m_buttons[Add], &QPushButton::clicked, this, &CMenuCustomizeDlg::doAdd);
    connect(m_buttons[Delete], &QPushButton::clicked, this, &CMenuCustomizeDlg::doDelete);
    connect(m_buttons[Separator], &QPushButton::clicked, this, &CMenuCustomizeDlg::doSeparator);
    connect(m_buttons[Popup], &QPushButton::clicked, this, &CMenuCustomizeDlg::doPopup);
    connect(m_buttons[MoveUp], &QPushButton::clicked, this, [this] { doMove(-1); });
    connect(m_buttons[MoveDown], &QPushButton::clicked, this, [this] { doMove(1); });
    connect(m_buttons[Properties], &QPushButton::clicked, this, &CMenuCustomizeDlg::doProperties);
    connect(m_buttons[Reset], &QPushButton::clicked, this, &CMenuCustomizeDlg::doReset);
    connect(m_buttons[SaveFile], &QPushButton::clicked, this, &CMenuCustomizeDlg::doSaveFile);
    connect(m_buttons[LoadFile], &QPushButton::clicked, this, &CMenuCustomizeDlg::doLoadFile);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (m_model.canEdit(menuNodeOfItem(item)))
            doProperties();
    });
    connect(m_commands, &QTreeWidget::currentItemChanged, this, &CMenuCustomizeDlg::commandSelected);

    // Comes last because it ends in updateButtons, which reads both trees and the buttons.
    rebuildTree(SMenuNode::root());
    resize(720, 520);
}

bool CMenuCustomizeDlg::hanKana() const
{
    return m_hanKana->isChecked();
}

QIcon CMenuCustomizeDlg::image(int n) const
{
    return n >= 0 && n < 10 ? m_images[n] : QIcon();
}

// Adds one item and, for a popup, its children by recursion, then an end marker as the last child.
// The marker carries the popup's own pointer, so only the kind tells the two apart. A popup with
// two commands thus gets three child nodes.
void CMenuCustomizeDlg::addNode(QTreeWidgetItem *parent, CMenuItem *item, const QSet<const void *> &expanded)
{
    const SMenuNode node = SMenuNode::of(item);
    auto *t = new QTreeWidgetItem(parent, QStringList(menuNodeText(node)));
    t->setIcon(0, image(menuNodeImage(m_model.menu(), node)));
    t->setData(0, MenuNodeKindRole, int(SMenuNode::Item));
    t->setData(0, MenuNodeItemRole, QVariant::fromValue(quintptr(item)));
    if (!item->isPopup())
        return;
    if (CMenuItemList *children = item->children()) {
        for (const auto &child : *children)
            addNode(t, child.get(), expanded);
    }
    auto *end = new QTreeWidgetItem(t, QStringList(QString::fromUtf16(kMenuEndMarkerText)));
    end->setIcon(0, image(5));
    end->setData(0, MenuNodeKindRole, int(SMenuNode::EndMarker));
    end->setData(0, MenuNodeItemRole, QVariant::fromValue(quintptr(item)));
    t->setExpanded(expanded.contains(item));
}

void CMenuCustomizeDlg::rebuildTree(const SMenuNode &select)
{
    // Open popups stay open.
    QSet<const void *> expanded;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // The addresses are only collected and later compared, not dereferenced, because after a
        // delete an old node may still hold the address of an item that is gone.
        const SMenuNode n = menuNodeOfItem(*it);
        if (n.kind == SMenuNode::Item && (*it)->isExpanded())
            expanded.insert(n.item);
    }
    // Clearing and refilling would emit currentItemChanged and run updateButtons on a half-built
    // tree; the buttons are brought up to date at the end instead.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, QStringList(QString::fromUtf16(kMenuRootText)));
    root->setIcon(0, image(0));
    root->setData(0, MenuNodeKindRole, int(SMenuNode::Root));
    root->setData(0, MenuNodeItemRole, QVariant::fromValue(quintptr(0)));
    if (CMenuItemList *items = m_model.menu().items()) {
        for (const auto &item : *items)
            addNode(root, item.get(), expanded);
    }
    root->setExpanded(true);
    selectNode(select);
    updateButtons();
}

// Walks the whole tree in display order and returns the first match, or null. Tree items are
// replaced at each rebuild, so callers keep an SMenuNode and look its item up again.
QTreeWidgetItem *CMenuCustomizeDlg::nodeItem(const SMenuNode &node) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (menuNodeOfItem(*it) == node)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem *CMenuCustomizeDlg::topLevelItem(int index) const
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    // The root has no end marker, so its child count equals the number of top-level menu items.
    return root && index >= 0 && index < root->childCount() ? root->child(index) : nullptr;
}

SMenuNode CMenuCustomizeDlg::selectedNode() const
{
    return menuNodeOfItem(m_tree->currentItem());
}

void CMenuCustomizeDlg::selectNode(const SMenuNode &node)
{
    QTreeWidgetItem *item = nodeItem(node);
    // A node that is not in the tree falls back to the root, so something stays selected.
    if (!item)
        item = m_tree->topLevelItem(0);
    for (QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
    m_tree->setCurrentItem(item);
    if (item)
        m_tree->scrollToItem(item);
    updateButtons();
}

bool CMenuCustomizeDlg::selectCommand(quint32 id)
{
    for (QTreeWidgetItemIterator it(m_commands); *it; ++it) {
        const SCommandEntry *e = commandEntryOfItem(*it);
        if (e && e->id == id) {
            if ((*it)->parent())
                (*it)->parent()->setExpanded(true);
            m_commands->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

quint32 CMenuCustomizeDlg::selectedCommand() const
{
    const SCommandEntry *e = commandEntryOfItem(m_commands->currentItem());
    return e ? e->id : 0;
}

void CMenuCustomizeDlg::commandSelected()
{
    const quint32 id = selectedCommand();
    m_description->setText(id ? commandPromptText(quint16(id)) : QString());
    updateButtons();
}

void CMenuCustomizeDlg::updateButtons()
{
    const SMenuNode s = selectedNode();
    const bool insert = m_model.canInsert(s);
    // Add depends on both trees, so a change of the current row in either one has to lead here.
    // Reset, save and load are left alone and stay enabled.
    m_buttons[Add]->setEnabled(insert && selectedCommand() != 0);
    m_buttons[Separator]->setEnabled(insert);
    m_buttons[Popup]->setEnabled(insert);
    m_buttons[Delete]->setEnabled(m_model.canEdit(s));
    m_buttons[Properties]->setEnabled(m_model.canEdit(s));
    m_buttons[MoveUp]->setEnabled(m_model.canMoveUp(s));
    m_buttons[MoveDown]->setEnabled(m_model.canMoveDown(s));
}

void CMenuCustomizeDlg::doAdd()
{
    const SMenuNode s = selectedNode();
    const quint32 id = selectedCommand();
    // The selection stays on the node that was chosen before, not on the new item. The node is a
    // value, so it survives the rebuild that deletes the tree items.
    if (id && m_model.addCommand(s, id))
        rebuildTree(s);
}

void CMenuCustomizeDlg::doSeparator()
{
    const SMenuNode s = selectedNode();
    if (m_model.addSeparator(s))
        rebuildTree(s);
}

void CMenuCustomizeDlg::doPopup()
{
    const SMenuNode s = selectedNode();
    if (m_model.addPopup(s))
        rebuildTree(s);
}

void CMenuCustomizeDlg::doDelete()
{
    const SMenuNode s = selectedNode();
    if (!m_model.canEdit(s))
        return;
    // The removed item can no longer be selected, so the model names the node that takes its place
    // as the selection.
    rebuildTree(m_model.remove(s));
}

void CMenuCustomizeDlg::doMove(int delta)
{
    const SMenuNode s = selectedNode();
    if (delta < 0 ? m_model.moveUp(s) : m_model.moveDown(s))
        rebuildTree(s);
}

void CMenuCustomizeDlg::doProperties()
{
    const SMenuNode s = selectedNode();
    // Only a node that can be edited is taken to have an item, so this test must stand before
    // s.item is dereferenced.
    if (!m_model.canEdit(s))
        return;
    const CMenuCustomizeModel::SProperties p = m_model.properties(*s.item);
    CMenuPropDlg dlg(p.text, p.accessKey, p.commandName, this);
    const int rc = runDialog ? runDialog(dlg) : dlg.exec();
    if (rc != QDialog::Accepted)
        return;
    m_model.setProperties(*s.item, dlg.text(), dlg.accessKey());
    // Text and key change nothing in the structure, so the one label is replaced and the tree is
    // not rebuilt.
    if (QTreeWidgetItem *item = nodeItem(s))
        item->setText(0, menuItemDisplayText(*s.item));
    updateButtons();
}

void CMenuCustomizeDlg::doReset()
{
    if (settingsQuestion(this, QString::fromUtf16(kMenuResetQuestion)) != QMessageBox::Yes)
        return;
    m_tree->clear();  // the nodes point into the definition that goes
    m_model.reset();
    rebuildTree(SMenuNode::root());
}

void CMenuCustomizeDlg::doSaveFile()
{
    saveMenuFileDialog(this, m_model.menu());
}

void CMenuCustomizeDlg::doLoadFile()
{
    // Reads into a copy, so a cancelled or failed load leaves the edited definition as it was. The
    // hasList() test also guards the dereference of items() below.
    CUserMenu loaded(m_model.menu());
    if (!loadMenuFileDialog(this, loaded) || !loaded.hasList())
        return;
    // The nodes point to items that setItems replaces, so they go first.
    m_tree->clear();
    auto list = std::make_unique<CMenuItemList>(*loaded.items());
    m_model.menu().setItems(std::move(list));
    m_model.fileLoaded();
    rebuildTree(SMenuNode::root());
}

bool CMenuCustomizeDlg::dropCommandOn(QTreeWidgetItem *target, quint32 id)
{
    const SMenuNode t = menuNodeOfItem(target);
    if (!m_model.canInsert(t))
        return false;
    m_model.dropCommandOn(t, id);
    rebuildTree(t);
    return true;
}

bool CMenuCustomizeDlg::moveByDrag(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    // Null means the model refused the move and nothing is rebuilt; otherwise the returned item is
    // the one to select at its new place.
    CMenuItem *moved = m_model.dropOn(menuNodeOfItem(dragged), menuNodeOfItem(target));
    if (!moved)
        return false;
    rebuildTree(SMenuNode::of(moved));
    return true;
}

void CMenuCustomizeDlg::reject()
{
    // QDialog also calls this for Esc and for the close button of the window. The question appears
    // only in the state Changed; in any other state the dialog closes at once. Any answer but Yes
    // keeps it open.
    if (m_model.changeState() == CMenuCustomizeModel::Changed
        && settingsQuestion(this, QString::fromUtf16(kMenuDiscardQuestion)) != QMessageBox::Yes)
        return;
    QDialog::reject();
}

// ---------------------------------------------------------------- CMenuPropDlg

CMenuPropDlg::CMenuPropDlg(const QString &text, const QString &accessKey, const QString &commandName, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("メニュープロパティ"));
    auto *grid = new QGridLayout(this);
    m_text = new QLineEdit(text, this);
    m_key = new QLineEdit(accessKey, this);
    m_key->setMaximumWidth(60);
    m_command = new QLineEdit(commandName, this);
    m_command->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("ﾒﾆｭｰ文字列："), this), 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ｱｸｾｽｷｰ："), this), 1, 0);
    grid->addWidget(m_key, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("ﾒﾆｭｰ："), this), 2, 0);
    grid->addWidget(m_command, 2, 1);
    grid->addWidget(okCancelButtons(this), 3, 0, 1, 2);
    // Checks each change of the key text and empties the field when it is not valid. Connected
    // after the field was filled, so the initial key is not checked.
    connect(m_key, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (m_clearing || isValidAccessKey(t))
            return;
        settingsMessage(this, QString::fromUtf16(kBadAccessKeyMessage));
        // clear() emits textChanged again; the flag makes the nested call return at once, so one
        // bad key cannot lead to a second message.
        m_clearing = true;
        m_key->clear();
        m_clearing = false;
    });
    resize(360, sizeHint().height());
}

QString CMenuPropDlg::text() const
{
    return m_text->text();
}

QString CMenuPropDlg::accessKey() const
{
    return m_key->text();
}

// ---------------------------------------------------------------- CEmpMenuStrDlg

CEmpMenuStrDlg::CEmpMenuStrDlg(const QString &current, const QStringList &history, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("メニュー強調文字列設定"));
    auto *grid = new QGridLayout(this);
    m_box = new QComboBox(this);
    m_box->setEditable(true);
    // Pressing Enter would otherwise add the typed text to the list; the history is only shown
    // here.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItems(history);
    // Must follow addItems: filling an empty box makes its first entry current, which would
    // overwrite the text.
    m_box->setEditText(current);
    auto *label = new QLabel(QStringLiteral("強調文字列(&E)："), this);
    label->setBuddy(m_box);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_box, 0, 1);
    grid->addWidget(okCancelButtons(this), 1, 0, 1, 2);
    m_box->setMinimumWidth(240);
}

QString CEmpMenuStrDlg::text() const
{
    return m_box->currentText();
}
