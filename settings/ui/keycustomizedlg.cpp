// The key customisation and command ID dialogs (see keycustomizedlg.h).

#include "settings/ui/keycustomizedlg.h"

#include "settings/cmdcatalog.h"

#include "engine/ui/dialogbuttons.h"
#include "settings/ui/cmdcatalog_tree.h"
#include "settings/ui/keymap_filedialogs.h"
#include "settings/ui/settingsmsg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The key tree: takes a command dropped on a key leaf.
class CKeyTree : public QTreeWidget {
public:
    // Set by the dialog's constructor right after creation; while it is null, dropEvent ignores
    // every drop.
    CKeyCustomizeDlg *dialog = nullptr;
    using QTreeWidget::QTreeWidget;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // Entry is judged by the data format alone, since the pointer may not be over a key yet.
        if (e->mimeData()->hasFormat(QLatin1String(kCommandIdMime)))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        QTreeWidgetItem *item = itemAt(e->position().toPoint());
        // Key leaves are told apart by their KeyRowRole data, which the root and the group rows
        // lack.
        if (item && item->data(0, KeyRowRole).isValid())
            e->acceptProposedAction();
        else
            e->ignore();
        QTreeWidget::dragMoveEvent(e);
    }
    // The base handler is not called, so the drop inserts no row in the tree; the dialog only
    // changes the binding.
    void dropEvent(QDropEvent *e) override
    {
        QTreeWidgetItem *item = itemAt(e->position().toPoint());
        // The id travels as decimal text. Missing or malformed data reads as 0, which
        // dropCommandOn refuses.
        const quint16 id = quint16(e->mimeData()->data(QLatin1String(kCommandIdMime)).toUInt());
        if (dialog && dialog->dropCommandOn(item, id))
            e->acceptProposedAction();
        else
            e->ignore();
    }
};

// Turns the number stored in a leaf back into a pointer to its key row. A null item, the root and
// the group rows give null, so callers use this as the test for a key leaf.
const SKeyName *keyRowOf(const QTreeWidgetItem *item)
{
    const QVariant v = item ? item->data(0, KeyRowRole) : QVariant();
    return v.isValid() ? reinterpret_cast<const SKeyName *>(v.value<quintptr>()) : nullptr;
}

// Shows a command in the tree without telling the model: callers set the model's command
// themselves. The first leaf with the id wins; when none matches, the tree ends up with no current
// item and no selection.
void selectCommandLeaf(QTreeWidget *tree, quint16 id)
{
    QTreeWidgetItem *found = nullptr;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    for (int c = 0; root && c < root->childCount() && !found; ++c) {
        QTreeWidgetItem *cat = root->child(c);
        for (int i = 0; i < cat->childCount(); ++i) {
            const SCommandEntry *e = commandEntryOfItem(cat->child(i));
            // Ids are compared by their low 16 bits, the width in which the maps and the model
            // handle them.
            if (e && quint16(e->id) == id) {
                found = cat->child(i);
                break;
            }
        }
    }
    // Without the blocker, currentItemChanged would run onCommandSelected in the middle of the
    // caller's own update.
    QSignalBlocker block(tree);
    tree->setCurrentItem(found);
    if (!found)
        tree->clearSelection();
    else
        tree->scrollToItem(found);
}

}  // namespace

// Builds the three columns, connects the signals and only then pushes the model's state into the
// controls. The maps are filled by the caller after construction, so the caller must run
// refreshKeys() to show their bindings.
CKeyCustomizeDlg::CKeyCustomizeDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ｷｰｶｽﾀﾏｲｽﾞ"));
    auto *top = new QHBoxLayout(this);

    // Left: keys, modifiers, display and targets.
    auto *left = new QVBoxLayout;
    auto *keys = new CKeyTree(this);
    keys->dialog = this;
    keys->setAcceptDrops(true);
    // Drag events of an item view arrive at its viewport, so that widget has to accept drops as
    // well.
    keys->viewport()->setAcceptDrops(true);
    keys->setDragDropMode(QAbstractItemView::DropOnly);
    m_keys = keys;
    m_keys->setHeaderHidden(true);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    auto *root = new QTreeWidgetItem(m_keys, QStringList(QStringLiteral("キー")));
    root->setIcon(0, folder);
    for (const SKeyNameGroup &g : keyNameTable()) {
        auto *group = new QTreeWidgetItem(root, QStringList(g.nameText()));
        group->setIcon(0, folder);
        for (const SKeyName &k : g.keys()) {
            auto *leaf = new QTreeWidgetItem(group, QStringList(k.nameText()));
            // Only the address is stored, and k is a reference to the row itself, so the rows of
            // keyNameTable() must live as long as the tree.
            leaf->setData(0, KeyRowRole, QVariant::fromValue(quintptr(&k)));
        }
    }
    root->setExpanded(true);
    left->addWidget(m_keys, 1);
    auto *mods = new QHBoxLayout;
    const char16_t *modNames[3] = {u"&Ctrl+", u"&Shift+", u"&Alt+"};
    for (int i = 0; i < 3; ++i) {
        m_mod[i] = new QCheckBox(QString::fromUtf16(modNames[i]), this);
        mods->addWidget(m_mod[i]);
        connect(m_mod[i], &QCheckBox::toggled, this, [this] {
            // Boxes 0, 1 and 2 are Ctrl, Shift and Alt. With the first and last checked the model
            // gets FCONTROL | FALT.
            m_model.setModifiers(quint8((m_mod[0]->isChecked() ? FCONTROL : 0) | (m_mod[1]->isChecked() ? FSHIFT : 0)
                                        | (m_mod[2]->isChecked() ? FALT : 0)));
            refreshKeys();
            // The same leaf now stands for another stroke, so its command must be looked up again.
            onKeySelected();
        });
    }
    left->addLayout(mods);
    auto *display = new QGroupBox(QStringLiteral("表示(&D)"), this);
    auto *dl = new QHBoxLayout(display);
    const char16_t *modeNames[3] = {u"挿入", u"cmd", u"ex"};
    for (int i = 0; i < 3; ++i) {
        m_modeButtons[i] = new QRadioButton(QString::fromUtf16(modeNames[i]), display);
        dl->addWidget(m_modeButtons[i]);
        connect(m_modeButtons[i], &QRadioButton::toggled, this, [this](bool on) {
            // Switching modes toggles two buttons, one off and one on; reacting to the one turned
            // on handles the switch once.
            if (on)
                onDisplayChanged();
        });
    }
    m_ruled = new QCheckBox(QStringLiteral("罫線ﾓｰﾄﾞ(&K)"), display);
    dl->addWidget(m_ruled);
    connect(m_ruled, &QCheckBox::toggled, this, [this] { onDisplayChanged(); });
    left->addWidget(display);
    auto *targets = new QGroupBox(QStringLiteral("ｱｻｲﾝ、Drop、解除 対象(&X)"), this);
    auto *tl = new QGridLayout(targets);
    const char16_t *targetNames[KeyMapCount] = {u"挿入", u"罫線（挿入）", u"cmd", u"罫線（cmd）", u"ex"};
    for (int i = 0; i < KeyMapCount; ++i) {
        m_targets[i] = new QCheckBox(QString::fromUtf16(targetNames[i]), targets);
        // Checked before the connect below, so onTargetToggled does not run; syncDisplayControls
        // later replaces this with the model's value.
        m_targets[i]->setChecked(true);
        // Fills two rows column by column: maps 0 and 1 go in column 0, 2 and 3 in column 1, and
        // map 4 sits alone at row 0, column 2.
        tl->addWidget(m_targets[i], i == 4 ? 0 : i % 2, i == 4 ? 2 : i / 2);
        connect(m_targets[i], &QCheckBox::toggled, this, [this, i](bool on) { onTargetToggled(i, on); });
    }
    left->addWidget(targets);
    top->addLayout(left, 1);

    // Middle: assign and remove.
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    m_assign = new QPushButton(QStringLiteral("ｱｻｲﾝ"), this);
    m_remove = new QPushButton(QStringLiteral("解除"), this);
    for (QPushButton *b : {m_assign, m_remove}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press this one.
        b->setAutoDefault(false);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    top->addLayout(middle);

    // Right: commands, description, keys of the command, the other buttons.
    auto *right = new QVBoxLayout;
    m_commands = new CCommandDragTree(this);
    m_commands->setHeaderHidden(true);
    m_commands->setDragEnabled(true);
    m_commands->setDragDropMode(QAbstractItemView::DragOnly);
    buildCommandTree(m_commands);
    right->addWidget(m_commands, 1);
    auto *descRow = new QHBoxLayout;
    descRow->addWidget(new QLabel(QStringLiteral("ｺﾏﾝﾄﾞ概要："), this));
    m_description = new QLineEdit(this);
    m_description->setReadOnly(true);
    descRow->addWidget(m_description, 1);
    right->addLayout(descRow);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("対応ｷｰ："), this));
    m_keyList = new QListWidget(this);
    // Room for about four lines of text plus 8 pixels.
    m_keyList->setMaximumHeight(4 * fontMetrics().height() + 8);
    keyRow->addWidget(m_keyList, 1);
    right->addLayout(keyRow);
    auto *buttons = new QGridLayout;
    auto *resetStd = new QPushButton(QStringLiteral("Zuno標準に ﾘｾｯﾄ(&R)"), this);
    auto *resetVi = new QPushButton(QStringLiteral("&UNIX vi に ﾘｾｯﾄ"), this);
    auto *listButton = new QPushButton(QStringLiteral("一覧"), this);
    listButton->setEnabled(false);
    auto *save = new QPushButton(QStringLiteral("ﾌｧｲﾙ保存(&W)"), this);
    auto *load = new QPushButton(QStringLiteral("ﾌｧｲﾙ読込(&Y)"), this);
    auto *append = new QPushButton(QStringLiteral("追加読込(&P)"), this);
    int n = 0;
    for (QPushButton *b : {resetStd, resetVi, listButton, save, load, append}) {
        b->setAutoDefault(false);
        // Three buttons to a row: load has n = 4 and lands in row 1, column 1.
        buttons->addWidget(b, n / 3, n % 3);
        ++n;
    }
    right->addLayout(buttons);
    right->addWidget(okCancelButtons(this));
    top->addLayout(right, 1);

    connect(m_keys, &QTreeWidget::currentItemChanged, this, [this] { onKeySelected(); });
    connect(m_commands, &QTreeWidget::currentItemChanged, this, [this] { onCommandSelected(); });
    for (QTreeWidget *t : {m_keys, m_commands}) {
        // Both trees swap the folder icon as a row opens or closes. Key leaves have no children,
        // so their bound mark is not touched.
        connect(t, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) {
            i->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
        });
        connect(t, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) {
            i->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        });
    }
    connect(m_assign, &QPushButton::clicked, this, [this] { doAssign(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { doRemove(); });
    connect(resetStd, &QPushButton::clicked, this, [this] { doReset(false); });
    connect(resetVi, &QPushButton::clicked, this, [this] { doReset(true); });
    connect(save, &QPushButton::clicked, this, [this] { saveKeyFile(this, m_model.maps); });
    connect(load, &QPushButton::clicked, this, [this] {
        // False covers a cancelled dialog as well as a failed read, and then the modified flag
        // stays as it was. After a successful load the flag makes reject() ask before discarding.
        if (loadKeyFile(this, m_model.maps, false)) {
            m_model.markModified();
            refreshKeys();
        }
    });
    connect(append, &QPushButton::clicked, this, [this] {
        if (loadKeyFile(this, m_model.maps, true)) {
            m_model.markModified();
            refreshKeys();
        }
    });

    // Starts on the insert map without ruled lines. The sync that follows checks the matching mode
    // button for the first time.
    m_model.setDisplay(0, false);
    syncDisplayControls();
    resize(760, 560);
}

// Finds a key leaf by its exact label; the first match wins, and null means there is none.
QTreeWidgetItem *CKeyCustomizeDlg::keyItem(const QString &name) const
{
    QTreeWidgetItem *root = m_keys->topLevelItem(0);
    for (int g = 0; root && g < root->childCount(); ++g) {
        for (int i = 0; i < root->child(g)->childCount(); ++i) {
            QTreeWidgetItem *leaf = root->child(g)->child(i);
            if (leaf->text(0) == name)
                return leaf;
        }
    }
    return nullptr;
}

// Walks the tree as selectCommandLeaf does but only returns the leaf, leaving the selection and
// the model alone.
QTreeWidgetItem *CKeyCustomizeDlg::commandItem(quint16 id) const
{
    QTreeWidgetItem *root = m_commands->topLevelItem(0);
    for (int c = 0; root && c < root->childCount(); ++c) {
        for (int i = 0; i < root->child(c)->childCount(); ++i) {
            const SCommandEntry *e = commandEntryOfItem(root->child(c)->child(i));
            if (e && quint16(e->id) == id)
                return root->child(c)->child(i);
        }
    }
    return nullptr;
}

// Re-reads each leaf's state from the model, so it must run after anything that changes the maps,
// the shown map or the modifiers. Command 0 means unbound: no icon, normal weight and false in
// KeyBoundRole.
void CKeyCustomizeDlg::refreshKeys()
{
    QTreeWidgetItem *root = m_keys->topLevelItem(0);
    const QIcon bound = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (int g = 0; root && g < root->childCount(); ++g) {
        for (int i = 0; i < root->child(g)->childCount(); ++i) {
            QTreeWidgetItem *leaf = root->child(g)->child(i);
            const SKeyName *k = keyRowOf(leaf);
            const bool isBound = k && m_model.commandOfKey(*k) != 0;
            leaf->setData(0, KeyBoundRole, isBound);
            leaf->setIcon(0, isBound ? bound : QIcon());
            QFont f = leaf->font(0);
            f.setBold(isBound);
            leaf->setFont(0, f);
        }
    }
}

// Hands the current key to the model, then makes the command side follow it. When the current row
// is not a key leaf the model's key becomes null, but the chosen command, its description and its
// key list stay.
void CKeyCustomizeDlg::onKeySelected()
{
    const SKeyName *k = keyRowOf(m_keys->currentItem());
    m_model.selectKey(k);
    if (k) {
        const quint16 cmd = m_model.commandOfKey(*k);
        // For an unbound key cmd is 0. The tree emits no signal here, so the model, the
        // description and the key list are updated by hand below.
        selectCommandLeaf(m_commands, cmd);
        if (cmd) {
            m_model.selectCommand(cmd);
            m_description->setText(commandPromptText(cmd));
            refreshKeyList();
        } else {
            m_model.selectCommand(0);
            m_description->clear();
            m_keyList->clear();
        }
    }
    updateButtons();
}

// Runs when the current command row changes by mouse, keyboard or code that does not block
// signals. The selected key is left alone, so a key and a new command can be paired for
// assignment. A category row has no entry and counts as command 0 with a blank description.
void CKeyCustomizeDlg::onCommandSelected()
{
    const SCommandEntry *e = commandEntryOfItem(m_commands->currentItem());
    m_model.selectCommand(e ? quint16(e->id) : 0);
    m_description->setText(e ? commandPromptText(quint16(e->id)) : QString());
    refreshKeyList();
    updateButtons();
}

void CKeyCustomizeDlg::refreshKeyList()
{
    m_keyList->clear();
    m_keyList->addItems(m_model.keysOfSelectedCommand());
}

// The model decides what is possible; call this after each change of key, command or bindings, or
// the buttons show the earlier state.
void CKeyCustomizeDlg::updateButtons()
{
    m_assign->setEnabled(m_model.canAssign());
    m_remove->setEnabled(m_model.canRemove());
}

// Sends the radio buttons and the ruled-line box to the model together, then reads everything
// back, because the model has the last word on what is shown.
void CKeyCustomizeDlg::onDisplayChanged()
{
    // syncDisplayControls sets these same controls; without this check its half-updated state
    // would be written to the model.
    if (m_syncing)
        return;
    int mode = 0;
    for (int i = 0; i < 3; ++i) {
        if (m_modeButtons[i]->isChecked())
            mode = i;
    }
    m_model.setDisplay(mode, m_ruled->isChecked());
    syncDisplayControls();
}

// Passes a target's new state to the model, which may refuse it with a message.
void CKeyCustomizeDlg::onTargetToggled(int map, bool on)
{
    if (m_syncing)
        return;
    QString message;
    if (!m_model.setTarget(map, on, &message))
        settingsMessage(this, message);
    // Needed after a refusal too: if the user clears a box and the model keeps that target, the
    // box is ticked again.
    syncDisplayControls();
}

// Copies mode, ruled-line state and targets from the model to the controls, then refreshes
// whatever depends on the shown map.
void CKeyCustomizeDlg::syncDisplayControls()
{
    m_syncing = true;
    m_modeButtons[m_model.mode()]->setChecked(true);
    m_ruled->setChecked(m_model.ruledLine());
    // Mode 2, ex, has a single map, while the other two modes have a ruled-line map each.
    m_ruled->setEnabled(m_model.mode() != 2);
    for (int i = 0; i < KeyMapCount; ++i)
        m_targets[i]->setChecked(m_model.target(i));
    // Cleared only after the last setChecked, since toggled signals arrive during those calls.
    m_syncing = false;
    refreshKeys();
    onKeySelected();
    // onKeySelected skips the key list when no key leaf is current, so it is refreshed here in
    // either case.
    refreshKeyList();
}

// Binds the model's selected command to its selected key. When the model declines, the widgets are
// left as they are; otherwise the key marks, the command's key list and both buttons are brought
// up to date.
void CKeyCustomizeDlg::doAssign()
{
    if (!m_model.assign())
        return;
    refreshKeys();
    refreshKeyList();
    updateButtons();
}

// Counterpart of doAssign with the same refresh steps; the selected key and command are not
// changed here.
void CKeyCustomizeDlg::doRemove()
{
    if (!m_model.remove())
        return;
    refreshKeys();
    refreshKeyList();
    updateButtons();
}

bool CKeyCustomizeDlg::dropCommandOn(QTreeWidgetItem *item, quint16 id)
{
    if (!keyRowOf(item) || !id)
        return false;
    // The key must come first: a changed current item runs onKeySelected, which selects the
    // command already bound to that key. The dropped command then replaces it.
    m_keys->setCurrentItem(item);
    selectCommandLeaf(m_commands, id);
    // selectCommandLeaf emits no signal, so without this call doAssign would use the key's old
    // command.
    m_model.selectCommand(id);
    doAssign();
    return true;
}

void CKeyCustomizeDlg::doReset(bool unixVi)
{
    const QString text = unixVi ? QStringLiteral("全てのモードの現在のキー設定をすべて破棄し、UNIX vi "
                                                 "キーバインドに設定します。\n後悔しませんか？")
                                : QStringLiteral("全てのモードの現在のキー設定をすべて破棄し、Zuno "
                                                 "標準設定に戻します。\n後悔しませんか？");
    // Any answer but Yes, including a closed box, keeps the maps.
    if (settingsQuestion(this, text) != QMessageBox::Yes)
        return;
    m_model.reset(unixVi);
    {
        // Clears the command tree without running onCommandSelected; the refreshes below read the
        // model after its reset.
        QSignalBlocker block(m_commands);
        m_commands->setCurrentItem(nullptr);
        m_commands->clearSelection();
    }
    refreshKeys();
    refreshKeyList();
    updateButtons();
}

// Cancel, Escape and closing the window all come through here. An unmodified dialog closes at
// once, because the question is asked only when isModified() holds.
void CKeyCustomizeDlg::reject()
{
    if (m_model.isModified()
        && settingsQuestion(this, QStringLiteral("カスタマイズした内容が破棄されます。\r\nよろしいですか？"))
               != QMessageBox::Yes)
        return;
    QDialog::reject();
}

// ---------------------------------------------------------------- CCommandIDDlg

CCommandIDDlg::CCommandIDDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("コマンド ID"));
    auto *layout = new QVBoxLayout(this);
    m_commands = new QTreeWidget(this);
    m_commands->setHeaderHidden(true);
    buildCommandTree(m_commands);
    layout->addWidget(m_commands, 1);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ｺﾏﾝﾄﾞ概要："), this), 0, 0);
    m_description = new QLineEdit(this);
    m_description->setReadOnly(true);
    grid->addWidget(m_description, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ｺﾏﾝﾄﾞID："), this), 1, 0);
    m_id = new QLineEdit(this);
    m_id->setReadOnly(true);
    grid->addWidget(m_id, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(okCancelButtons(this));
    // Both fields follow the current row; a category row has no entry and blanks them.
    connect(m_commands, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        const SCommandEntry *e = commandEntryOfItem(item);
        m_description->setText(e ? commandPromptText(quint16(e->id)) : QString());
        // The low 16 bits are shown as an unsigned number: 0x10064 would appear as 100.
        m_id->setText(e ? QString::number(e->id & 0xFFFF) : QString());
    });
    resize(360, 480);
}

// Empty while no command leaf is current, so a caller has to allow for that even after OK.
QString CCommandIDDlg::idText() const
{
    return m_id->text();
}
