// The file-type manager and the extension-to-type dialog (see typemgrdlg.h).

#include "settings/ui/typemgrdlg.h"

#include "engine/ui/clipboard.h"
#include "engine/ui/dialogbuttons.h"
#include "settings/typesettingsmgr.h"
#include "settings/ui/settingsmsg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace {

// Runs two modal dialogs over the type settings manager. The larger one shows the registered types
// in a tree, with their aliases as child rows marked by kAliasRole, next to a field and a list of
// known extensions. Its buttons ask m_rules whether a step is allowed, show the refusal text if
// there is one, and then change the types and the tree at once, so closing undoes nothing.
// Selection and typing only switch buttons and keep field and list in step, with m_typing stopping
// one from overwriting the other. The smaller dialog just collects a type name; its caller does
// the mapping.
constexpr int kAliasRole = Qt::UserRole + 30;

// Copy and paste both get the format here, registered once at first use, so they agree on it.
ClipFormat typeSettingsFormat()
{
    static const ClipFormat f = registerClipboardFormat(QStringLiteral("CF_TYPE_SETTINGS"));
    return f;
}

}  // namespace

QStringList knownExtensions()
{
    // The set sorts the suffixes and drops repeats, as several MIME types may share one.
    std::set<QString> exts;
    const QMimeDatabase db;
    for (const QMimeType &t : db.allMimeTypes()) {
        for (const QString &s : t.suffixes()) {
            // Plain suffixes only: no patterns, no inner dots.
            bool plain = !s.isEmpty();
            // Every character must pass: "c++" is kept, "tar.gz" fails at the dot.
            for (QChar c : s)
                plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'+');
            if (plain)
                exts.insert(s.toLower());
        }
    }
    return QStringList(exts.begin(), exts.end());
}

CTypePropMgrDlg::CTypePropMgrDlg(CTypeSettingsMgr &mgr, QWidget *parent) : QDialog(parent), m_mgr(mgr), m_rules(mgr)
{
    setWindowTitle(QStringLiteral("タイプ設定管理"));
    // Looks at the dialog's own typeInUse at each call, because the owner sets it after
    // construction. While it is unset, no type counts as in use.
    m_rules.typeInUse = [this](const QString &t) { return typeInUse && typeInUse(t); };
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("登録済みタイプ(&T):"), this));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    left->addWidget(m_tree, 1);
    top->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    // The labels are picked by button index, so their order must follow Register, Alias, Delete,
    // Copy, Paste, Change.
    const char16_t *names[ButtonCount] = {
        u"登録(&<<)", u"ｴｲﾘｱｽ(&A)", u"登録削除(&>>)", u"コピー(&C)", u"ペースト(&P)", u"設定変更(&M)"};
    middle->addStretch(1);
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i] = new QPushButton(QString::fromUtf16(names[i]), this);
        // Buttons in a QDialog are auto-default otherwise, and Enter in the extension field could
        // press one of them.
        m_buttons[i]->setAutoDefault(false);
        m_buttons[i]->setEnabled(false);
        middle->addWidget(m_buttons[i]);
    }
    middle->addStretch(1);
    top->addLayout(middle);

    auto *right = new QVBoxLayout;
    auto *label = new QLabel(QStringLiteral("拡張子(&L):"), this);
    m_edit = new QLineEdit(this);
    label->setBuddy(m_edit);
    right->addWidget(label);
    right->addWidget(m_edit);
    m_list = new QListWidget(this);
    m_list->addItems(knownExtensions());
    right->addWidget(m_list, 1);
    auto *close = new QDialogButtonBox(this);
    close->addButton(QStringLiteral("閉じる"), QDialogButtonBox::AcceptRole);
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    right->addWidget(close);
    top->addLayout(right, 1);

    // Filled before the signals are connected, so building the tree does not run the selection
    // handlers.
    fillTree();
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { doChange(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { listRule(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { doRegister(); });
    // textEdited fires for the user's typing only, not for setText. Moving the list's row runs
    // listRule, which would replace the typed text with the row's: typing "ht" may select "htm",
    // and m_typing keeps "ht" in the field.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_typing = true;
        // The list's type-ahead follows what is typed.
        const QList<QListWidgetItem *> found = m_list->findItems(text, Qt::MatchStartsWith);
        if (!found.isEmpty())
            m_list->setCurrentItem(found.first());
        m_typing = false;
        typingRule();
    });
    connect(m_buttons[Register], &QPushButton::clicked, this, [this] { doRegister(); });
    connect(m_buttons[Alias], &QPushButton::clicked, this, [this] { doAlias(); });
    connect(m_buttons[Delete], &QPushButton::clicked, this, [this] { doDelete(); });
    connect(m_buttons[Copy], &QPushButton::clicked, this, [this] { doCopy(); });
    connect(m_buttons[Paste], &QPushButton::clicked, this, [this] { doPaste(); });
    connect(m_buttons[Change], &QPushButton::clicked, this, [this] { doChange(); });
    resize(560, 420);
}

// Deletes every row and builds new ones, so item pointers held from before are invalid; callers
// keep the name and look the row up again.
void CTypePropMgrDlg::fillTree()
{
    m_tree->clear();
    for (const QString &type : m_rules.typeNames()) {
        auto *item = new QTreeWidgetItem(m_tree, QStringList(type));
        for (const QString &ext : m_rules.aliasesOf(type)) {
            auto *alias = new QTreeWidgetItem(item, QStringList(ext));
            alias->setData(0, kAliasRole, true);
        }
    }
}

QTreeWidgetItem *CTypePropMgrDlg::typeItem(const QString &typeName) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->text(0).compare(typeName, Qt::CaseInsensitive) == 0)
            return m_tree->topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem *CTypePropMgrDlg::aliasItem(const QString &ext) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *t = m_tree->topLevelItem(i);
        for (int j = 0; j < t->childCount(); ++j) {
            if (t->child(j)->text(0).compare(ext, Qt::CaseInsensitive) == 0)
                return t->child(j);
        }
    }
    return nullptr;
}

bool CTypePropMgrDlg::selectedIsAlias() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    return item && item->data(0, kAliasRole).toBool();
}

QTreeWidgetItem *CTypePropMgrDlg::selectedTypeItem() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    // An alias row stands for its parent type and a type row for itself; null without a selection.
    return item && item->parent() ? item->parent() : item;
}

void CTypePropMgrDlg::onTreeSelection()
{
    const bool any = m_tree->currentItem() != nullptr;
    for (int b : {Delete, Change, Copy, Paste})
        m_buttons[b]->setEnabled(any);
    // The Alias button depends on the tree as well as on the list, so a new tree row has to run
    // the list's rule again.
    listRule();
}

void CTypePropMgrDlg::listRule()
{
    QListWidgetItem *cur = m_list->currentItem();
    m_buttons[Register]->setEnabled(cur != nullptr);
    QTreeWidgetItem *sel = m_tree->currentItem();
    // Alias stays off while the list's extension equals the selected tree row, as a type cannot be
    // an alias of itself.
    m_buttons[Alias]->setEnabled(cur && sel && cur->text().compare(sel->text(0), Qt::CaseInsensitive) != 0);
    if (cur && !m_typing)
        m_edit->setText(cur->text());
}

void CTypePropMgrDlg::typingRule()
{
    // The field may hold an extension the list does not know, so its text decides here, not the
    // list's row. Whether the name is allowed is checked at the click.
    const bool any = !m_edit->text().isEmpty();
    m_buttons[Register]->setEnabled(any);
    m_buttons[Alias]->setEnabled(any && m_tree->currentItem());
}

void CTypePropMgrDlg::selectListEntry(const QString &text)
{
    const QList<QListWidgetItem *> found = m_list->findItems(text, Qt::MatchExactly);
    // The guard keeps the text the caller has put into the field. An extension missing from the
    // list leaves the row as it is, and typingRule still enables the buttons for it.
    m_typing = true;
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
    m_typing = false;
    typingRule();
}

void CTypePropMgrDlg::doRegister()
{
    const QString ext = m_edit->text().toLower();
    if (ext.isEmpty())
        return;
    QString refusal = m_rules.checkRegister(ext);
    if (!refusal.isEmpty()) {
        settingsMessage(this, refusal);
        return;
    }
    if (settingsQuestion(this, QStringLiteral("タイプ %1 を登録します。いいですか？").arg(ext)) != QMessageBox::Yes)
        return;
    // Checked again because the question box runs an event loop, in which the types or their use
    // may have changed since the first check.
    refusal = m_rules.checkRegister(ext);
    if (!refusal.isEmpty()) {
        settingsMessage(this, refusal);
        return;
    }
    // The returned name, not the typed one, is used to find the new row.
    const QString type = m_rules.registerType(ext);
    fillTree();
    if (QTreeWidgetItem *item = typeItem(type)) {
        item->setExpanded(true);
        m_tree->setCurrentItem(item);
    }
}

void CTypePropMgrDlg::doAlias()
{
    const QString ext = m_edit->text().toLower();
    QTreeWidgetItem *type = selectedTypeItem();
    if (ext.isEmpty() || !type)
        return;
    const QString refusal = m_rules.checkAlias(ext);
    if (!refusal.isEmpty()) {
        settingsMessage(this, refusal);
        return;
    }
    // Copied before fillTree, which deletes the row that type points to.
    const QString typeName = type->text(0);
    m_rules.addAlias(ext, typeName);
    fillTree();
    if (QTreeWidgetItem *item = typeItem(typeName)) {
        item->setExpanded(true);
        m_tree->setCurrentItem(item);
    }
}

void CTypePropMgrDlg::doDelete()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const QString text = item->text(0);
    // An alias goes without a question, since no settings are lost with it and the field still
    // offers the extension for adding it again.
    if (selectedIsAlias()) {
        m_rules.removeAlias(text);
        delete item;
        // Set after the delete: removing the row can change the tree's selection, which runs
        // listRule and writes the list's row into the field.
        m_edit->setText(text);
        selectListEntry(text);
        return;
    }
    QString refusal = m_rules.checkDeleteType(text);
    if (!refusal.isEmpty()) {
        settingsMessage(this, refusal);
        return;
    }
    if (settingsQuestion(this, QStringLiteral("タイプ %1 の設定情報を削除します。\n後悔しませんか？").arg(text))
        != QMessageBox::Yes)
        return;
    // The type may have come into use while the question was open, so the check is repeated before
    // its settings are deleted.
    refusal = m_rules.checkDeleteType(text);
    if (!refusal.isEmpty()) {
        settingsMessage(this, refusal);
        return;
    }
    m_rules.deleteType(text);
    // Deleting a type's row takes its alias rows with it.
    delete item;
    m_edit->setText(text);
    selectListEntry(text);
}

void CTypePropMgrDlg::doCopy()
{
    QTreeWidgetItem *type = selectedTypeItem();
    if (!type)
        return;
    QString text = m_rules.typeText(type->text(0));
    // The terminating zero is part of the data: "ab" becomes three UTF-16 units, so six bytes are
    // put on the clipboard.
    text.append(QChar(0));
    setClipboardData(
        typeSettingsFormat(), QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), false);
}

void CTypePropMgrDlg::doPaste()
{
    QTreeWidgetItem *type = selectedTypeItem();
    if (!type)
        return;
    // Unlike copying, which takes the parent type of an alias, pasting needs the type's own row,
    // so settings are not overwritten through an alias.
    if (selectedIsAlias()) {
        settingsMessage(this, QStringLiteral("エイリアスにはコピーできません．"));
        return;
    }
    QByteArray data;
    if (!getClipboardData(typeSettingsFormat(), data)) {
        settingsMessage(this, QStringLiteral("タイプ設定がクリップボードにありません。"));
        return;
    }
    const QString name = type->text(0);
    if (settingsQuestion(this, QStringLiteral("タイプ %1 の設定を変更します。後悔しませんか？").arg(name))
        != QMessageBox::Yes)
        return;
    // Halving the byte count drops an odd last byte: 7 bytes give 3 units. The text is then cut at
    // the first zero, which removes the terminator and whatever follows it.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    // A refused text ends the paste without a message, and the documents are not told to reapply.
    if (!m_rules.pasteText(name, text))
        return;
    if (settingsChanged)
        settingsChanged();
    settingsMessage(this, QStringLiteral("タイプ %1 の設定を変更しました。").arg(name));
}

void CTypePropMgrDlg::doChange()
{
    // On an alias row this opens the settings of its parent type; a double click comes here too.
    QTreeWidgetItem *type = selectedTypeItem();
    if (type && openTypeSettings)
        openTypeSettings(type->text(0));
}

// ---------------------------------------------------------------- CTypeMapDlg

CTypeMapDlg::CTypeMapDlg(CTypeSettingsMgr &mgr, const QString &extension, QWidget *parent)
    : QDialog(parent), m_ext(extension.isEmpty() ? QStringLiteral(".") : extension)
{
    setWindowTitle(QStringLiteral("拡張子 → ﾀｲﾌﾟ 設定"));
    auto *layout = new QVBoxLayout(this);
    m_message = new QLineEdit(typeMapPrompt(m_ext), this);
    m_message->setReadOnly(true);
    layout->addWidget(m_message);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("ﾀｲﾌﾟ(&T)："), this);
    m_box = new QComboBox(this);
    m_box->setEditable(true);
    label->setBuddy(m_box);
    std::map<QString, QString> types;
    mgr.typeMapText(types);
    QStringList names;
    for (const auto &[type, exts] : types)
        names.append(type);
    names.sort();
    m_box->addItems(names);
    // Set after addItems, which puts the first type into an empty editable box. The extension
    // itself is thus the proposed name: for "md" the box starts with "md", even if no such type
    // exists.
    m_box->setEditText(m_ext);
    row->addWidget(label);
    row->addWidget(m_box, 1);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(this));
}

QString CTypeMapDlg::typeName() const
{
    // The box is editable, so the name may be new, and a blank entry comes back empty.
    return m_box->currentText().trimmed();
}
