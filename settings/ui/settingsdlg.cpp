// The settings dialog, the display-font size dialog and the settings export's
// file dialog (see settingsdlg.h).

#include "settings/ui/settingsdlg.h"

#include "engine/ui/clipboard.h"
#include "engine/ui/dialogbuttons.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/ui/propertylist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

// These dialogs collect settings from the user and hand the results to their callers. For the
// settings dialog the caller fills the public fields first; exec() then runs prepare(), which
// fills the property list and restores the view from the memory shared by the whole process.
// Values reach the settings objects only in accept(), and every close passes through done(), which
// stores the view for the next opening. The font size dialog can be replaced by a callback, and
// the export dialog adds its own check boxes and radio buttons to the Qt file dialog.
SSettingsDlgMemory &settingsDlgMemory()
{
    static SSettingsDlgMemory memory;
    return memory;
}

CSettingsDlg::CSettingsDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("設定"));
    auto *top = new QVBoxLayout(this);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    auto *down = new QPushButton(QStringLiteral("↓検索(&F)"), this);
    auto *up = new QPushButton(QStringLiteral("↑検索(&B)"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter could press a search
    // button instead of reaching accept().
    down->setAutoDefault(false);
    up->setAutoDefault(false);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(down);
    searchRow->addWidget(up);
    for (int level = 1; level <= 3; ++level) {
        auto *b = new QPushButton(QStringLiteral("&%1").arg(level), this);
        b->setAutoDefault(false);
        b->setMaximumWidth(32);
        connect(b, &QPushButton::clicked, this, [this, level] {
            m_list->setDisplayLevel(level, -1, true);
            m_list->setFocus();
        });
        searchRow->addWidget(b);
    }
    top->addLayout(searchRow);

    m_list = new CPropListCtrl(this);
    m_list->setMinimumSize(240 + 210 + 17 + 24, 360);
    top->addWidget(m_list, 1);

    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    m_description->setMaximumHeight(4 * fontMetrics().height() + 8);
    top->addWidget(m_description);

    auto *bottom = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("現項目を&CBにｺﾋﾟｰ"), this);
    auto *savePos = new QPushButton(QStringLiteral("ﾒｲﾝﾌﾚｰﾑ位置・ｻｲｽﾞ保存(&S)"), this);
    copy->setAutoDefault(false);
    savePos->setAutoDefault(false);
    m_scope = new QComboBox(this);
    // The order must match ESettingsScope, because scope() derives its result from the index.
    m_scope->addItems({QStringLiteral("現ﾀｲﾌﾟにのみ適用"),
                       QStringLiteral("現文書にのみ適用"),
                       QStringLiteral("変更箇所を開タイプに適用"),
                       QStringLiteral("変更箇所を全てのタイプに適用")});
    bottom->addWidget(copy);
    bottom->addWidget(savePos);
    bottom->addStretch(1);
    bottom->addWidget(m_scope);
    bottom->addWidget(okCancelButtons(this));
    top->addLayout(bottom);

    connect(m_search, &QLineEdit::textChanged, m_list, &CPropListCtrl::setSearchText);
    connect(down, &QPushButton::clicked, this, [this] { m_list->findRow(true); });
    connect(up, &QPushButton::clicked, this, [this] { m_list->findRow(false); });
    connect(m_list, &CPropListCtrl::searchFocusRequested, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
    connect(m_list, &CPropListCtrl::itemInfoChanged, this, [this](const QString &, const QString &description) {
        m_description->setPlainText(description);
    });
    connect(copy, &QPushButton::clicked, this, [this] { setClipboardText(m_list->itemPathText()); });
    connect(savePos, &QPushButton::clicked, this, [this] {
        if (saveFramePlacement)
            saveFramePlacement();
    });
}

// Defined here because destroying m_docCopy needs the complete CTypeSettings, which the header
// only forward-declares.
CSettingsDlg::~CSettingsDlg() = default;

// Ownership passes to the caller and a second call gives null. writtenType() still points to the
// same copy, so it is valid only as long as the caller keeps that object.
std::unique_ptr<CTypeSettings> CSettingsDlg::takeDocumentCopy()
{
    return std::move(m_docCopy);
}

// Takes effect once, so the public fields must be set before the first call; later changes to them
// don't rebuild the list.
void CSettingsDlg::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (type && !type->name.isEmpty() && type->name != currentDocTypeName)
        setWindowTitle(QStringLiteral("設定 (タイプ名：%1)").arg(type->name));
    else if (type)
        setWindowTitle(QStringLiteral("設定 (タイプ名：%1)").arg(currentDocTypeName));
    SSettingsDlgMemory &mem = settingsDlgMemory();
    // Type sections count only when a type was given: section 105 without a type is treated like
    // no section. Section 19 isn't named either; it is a row number handled further down.
    const bool named = (section >= 1 && section <= 18) || (type && section >= 101 && section <= 110);
    // A stored level of 0 becomes 1 and 12 becomes 9; without global settings the level is 3.
    const int level = global ? std::clamp(int(global->ints[GI::stgInitDispLevel]), 1, 9) : 3;
    if (named || !mem.used) {
        m_list->buildRows(global, type, -1, nullptr);
        if (named) {
            m_list->setDisplayLevel(level, -1, true);
            m_list->setDisplayLevel(level, section, true);
        } else if (recordToSelect >= 0) {
            m_list->setDisplayLevel(3, -1, true);
            m_list->selectRecord(recordToSelect);
        } else {
            m_list->setDisplayLevel(level, -1, true);
            if (m_list->rowCount() > 0)
                m_list->setCurrentCell(0, 0);
        }
    } else {
        // The saved expansion has to be in place first, since the remembered row and scroll
        // position refer to the rows listed with it.
        m_list->buildRows(global, type, -1, &mem.expanded);
        if (section == 19) {
            if (m_list->rowCount() > 19) {
                m_list->setCurrentCell(19, 0);
                m_list->scrollToItem(m_list->item(19, 0));
            }
        } else {
            // The list may now be shorter than when the row was remembered, so the row is checked
            // before use.
            if (mem.selectedRow >= 0 && mem.selectedRow < m_list->rowCount())
                m_list->setCurrentCell(mem.selectedRow, 0);
            // Set after the current cell, because selecting a cell can itself scroll the view.
            m_list->verticalScrollBar()->setValue(mem.scroll);
        }
    }
    // Scope: a document with settings of its own only edits those.
    m_scope->setCurrentIndex(0);
    if (!type) {
        m_scope->setEnabled(false);
    } else if (docHasOwnSettings) {
        m_scope->setCurrentIndex(ScopeDocument);
        m_scope->setEnabled(false);
    } else if (!hasDocument) {
        // Removing this entry moves the later ones up by one, which scope() has to undo.
        m_scope->removeItem(ScopeDocument);
    }
    QString description;
    m_list->itemPathText(&description);
    m_description->setPlainText(description);
}

int CSettingsDlg::exec()
{
    prepare();
    // Starting in the list keeps Enter from being taken as a search, as accept() does while the
    // search field has the focus.
    m_list->setFocus();
    return QDialog::exec();
}

// Translates the box index back to an ESettingsScope value. With the document entry removed, index
// 1 gives 2 (open types) and index 2 gives 3 (all types), while 0 stays 0.
int CSettingsDlg::scope() const
{
    const int i = m_scope->currentIndex();
    // Without a document the list lacks its second entry.
    if (type && !hasDocument && !docHasOwnSettings && i >= ScopeDocument)
        return i + 1;
    return i;
}

// Enter in the search field finds the next match and leaves the dialog open. Otherwise a pending
// edit is committed first, and a refused value also keeps the dialog open with nothing written.
void CSettingsDlg::accept()
{
    if (m_search->hasFocus()) {
        m_list->findRow(true);
        return;
    }
    if (!m_list->endEdit(false))
        return;
    m_lastRecord = m_list->lastRecord() >= 0 ? m_list->lastRecord() : m_list->currentRecord();
    m_written = type;
    // For the document scope the values go into a clone, so the type passed in stays unchanged. A
    // document that already has its own settings is edited directly.
    if (type && scope() == ScopeDocument && !docHasOwnSettings) {
        m_docCopy.reset(CTypeSettings::cloneAs(*type, currentDocTypeName));
        m_written = m_docCopy.get();
    }
    m_list->applyValues(global, m_written, false);
    settingsDlgMemory().lastRecord = m_lastRecord;
    QDialog::accept();
}

// Reached from both accept() and reject(), so a cancelled dialog is remembered too. On accept the
// edit is already committed; on any other result it is dropped here.
void CSettingsDlg::done(int result)
{
    if (result != Accepted)
        m_list->endEdit(true);
    remember();
    QDialog::done(result);
}

// Leaves lastRecord alone: only accept() stores it, so cancelling keeps the earlier one.
void CSettingsDlg::remember()
{
    SSettingsDlgMemory &mem = settingsDlgMemory();
    mem.used = true;
    mem.expanded = m_list->listModel().expandedFlags();
    mem.selectedRow = m_list->currentRow();
    mem.scroll = m_list->verticalScrollBar()->value();
}

// ---------------------------------------------------------------- CFontDlg

CFontDlg::CFontDlg(int size, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表示ﾌｫﾝﾄ"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("ﾌｫﾝﾄｻｲｽﾞ(&S):"), this);
    m_spin = new QSpinBox(this);
    m_spin->setRange(1, 99);
    // A size outside the range starts at the nearer bound: 0 opens as 1 and 120 as 99.
    m_spin->setValue(std::clamp(size, 1, 99));
    label->setBuddy(m_spin);
    row->addWidget(label);
    row->addWidget(m_spin);
    layout->addLayout(row);
    layout->addWidget(okCancelButtons(this));
}

int CFontDlg::fontSize() const
{
    return m_spin->value();
}

// Holds the replacement dialog, created on first use and empty until one is set.
static FontSizeDialogFn &fontSizeDialogFn()
{
    static FontSizeDialogFn fn;
    return fn;
}

// Passing an empty function brings the built-in dialog back.
void setFontSizeDialog(FontSizeDialogFn fn)
{
    fontSizeDialogFn() = std::move(fn);
}

// With the built-in dialog, size is changed only on OK; a replacement decides this itself.
bool runFontSizeDialog(QWidget *parent, int &size)
{
    if (fontSizeDialogFn())
        return fontSizeDialogFn()(parent, size);
    CFontDlg dlg(size, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    size = dlg.fontSize();
    return true;
}

// ---------------------------------------------------------------- CSettingsSaveDlg

CSettingsSaveDlg::CSettingsSaveDlg(QWidget *parent, int typeChoice) : QFileDialog(parent)
{
    // A native file dialog has no Qt layout to extend, so the Qt one is needed for the extra
    // widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_global = new QCheckBox(QStringLiteral("ｸﾞﾛｰﾊﾞﾙ設定を保存(&P)"), box);
    m_typeMap = new QCheckBox(QStringLiteral("t&ypemap を保存"), box);
    m_keys = new QCheckBox(QStringLiteral("ｷｰｶｽﾀﾏｲｽﾞ情報を保存(&K)"), box);
    m_menus = new QCheckBox(QStringLiteral("ﾒﾆｭｰｶｽﾀﾏｲｽﾞ情報を保存(&M)"), box);
    m_global->setChecked(true);
    grid->addWidget(m_global, 0, 0);
    grid->addWidget(m_typeMap, 1, 0);
    grid->addWidget(m_keys, 2, 0);
    grid->addWidget(m_menus, 3, 0);
    auto *group = new QGroupBox(QStringLiteral("タイプ別プロパティ"), box);
    auto *gl = new QVBoxLayout(group);
    // The order gives the numbers that typeChoice() returns, 0 to 3.
    const char16_t *labels[4] = {u"保存しない(&X)", u"現タイプのみ(&C)", u"開タイプ全て(&O)", u"全タイプ(&A)"};
    for (int i = 0; i < 4; ++i) {
        // The shared parent makes the buttons exclusive, so checking one clears the others.
        m_choice[i] = new QRadioButton(QString::fromUtf16(labels[i]), group);
        gl->addWidget(m_choice[i]);
    }
    m_choice[std::clamp(typeChoice, 0, 3)]->setChecked(true);
    grid->addWidget(group, 0, 1, 4, 1);
    // Adds the box as a new last row across the full width, provided the dialog's layout is a
    // grid.
    if (auto *l = qobject_cast<QGridLayout *>(layout()))
        l->addWidget(box, l->rowCount(), 0, 1, l->columnCount());
}

bool CSettingsSaveDlg::saveGlobal() const
{
    return m_global->isChecked();
}

bool CSettingsSaveDlg::saveTypeMap() const
{
    return m_typeMap->isChecked();
}

bool CSettingsSaveDlg::saveKeys() const
{
    return m_keys->isChecked();
}

bool CSettingsSaveDlg::saveMenus() const
{
    return m_menus->isChecked();
}

int CSettingsSaveDlg::typeChoice() const
{
    for (int i = 0; i < 4; ++i) {
        if (m_choice[i]->isChecked())
            return i;
    }
    return 0;
}
