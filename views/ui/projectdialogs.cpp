/*
 * Builds the project dialogs in code and carries their values between widgets and plain data. For
 * project settings, projectSettingsOf reads a project into a struct, setFields shows it, fields
 * reads the edited controls back and applyProjectSettings writes them to the project, so the
 * dialog itself never touches a project. The widgets for name, location and folder exist only in a
 * new-project dialog, and their null pointers mark the properties form. The chooser and the
 * restore dialog merely report a row number or a restore string; acting on it is left to the
 * caller.
 */
#include "views/ui/projectdialogs.h"

#include "views/projectdoc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// One constructor serves both forms: the new-project part is put on top, and everything below it
// is common. Widgets made only for a new project stay null otherwise, which the accessors rely on.
CPrjPropDlg::CPrjPropDlg(QWidget *parent, bool newProject) : QDialog(parent)
{
    setWindowTitle(newProject ? QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ新規作成") : QStringLiteral("プロジェクト プロパティ"));
    auto *lay = new QVBoxLayout(this);
    if (newProject) {
        auto *form = new QFormLayout;
        nameEdit = new QLineEdit(this);
        nameEdit->setObjectName(QStringLiteral("projectName"));
        form->addRow(QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ名(&N)："), nameEdit);
        auto *row = new QHBoxLayout;
        locationEdit = new QLineEdit(this);
        locationEdit->setObjectName(QStringLiteral("projectLocation"));
        auto *browse = new QPushButton(QStringLiteral("参照(&R)..."), this);
        // Push buttons in a dialog are auto-default, so Enter in a text box could otherwise press
        // this one and open the folder chooser.
        browse->setAutoDefault(false);
        row->addWidget(locationEdit, 1);
        row->addWidget(browse);
        // A row of widgets gets no buddy from the form: its mnemonic goes
        // to the path box.
        auto *locationLabel = new QLabel(QStringLiteral("位置(&P)："), this);
        locationLabel->setBuddy(locationEdit);
        form->addRow(locationLabel, row);
        lay->addLayout(form);
        folderCheck = new QCheckBox(QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ用ﾃﾞｨﾚｸﾄﾘを作成(&C)"), this);
        lay->addWidget(folderCheck);
        connect(browse, &QPushButton::clicked, this, [this] {
            // An unset chooseFolder behaves like a cancelled one: both give an empty string and
            // the typed location stays.
            const QString dir = chooseFolder ? chooseFolder(locationEdit->text()) : QString();
            if (!dir.isEmpty())
                locationEdit->setText(dir);
        });
    }
    auto *extLabel = new QLabel(QStringLiteral("ﾘﾌﾚｯｼｭで自動的にﾌﾟﾛｼﾞｪｸﾄに追加するファイル拡張子(&E)："), this);
    extEdit = new QLineEdit(this);
    extEdit->setObjectName(QStringLiteral("extList"));
    extLabel->setBuddy(extEdit);
    lay->addWidget(extLabel);
    lay->addWidget(extEdit);
    lay->addWidget(new QLabel(QStringLiteral("（txt,cpp,h の様に拡張子をｶﾝﾏで区切って指定してください）"), this));
    autoOpenCheck = new QCheckBox(QStringLiteral("以前にｵｰﾌﾟﾝしていたﾒﾝﾊﾞﾌｧｲﾙを自動ｵｰﾌﾟﾝ(&A)"), this);
    treeAllCheck = new QCheckBox(QStringLiteral("ｵｰﾌﾟﾝしていないﾒﾝﾊﾞﾌｧｲﾙもﾂﾘｰに表示(&T)"), this);
    lay->addWidget(autoOpenCheck);
    lay->addWidget(treeAllCheck);
    auto *keywordLabel = new QLabel(QStringLiteral("T&oDo ｷｰﾜｰﾄﾞ（複数ある場合はｶﾝﾏ区切り）："), this);
    keywordEdit = new QLineEdit(this);
    keywordEdit->setObjectName(QStringLiteral("todoKeyWord"));
    keywordLabel->setBuddy(keywordEdit);
    lay->addWidget(keywordLabel);
    lay->addWidget(keywordEdit);
    tagsCheck = new QCheckBox(QStringLiteral("ta&gs ﾌｧｲﾙ自動更新"), this);
    defineCheck = new QCheckBox(QStringLiteral("&define ﾘｽﾄ自動更新"), this);
    lay->addWidget(tagsCheck);
    lay->addWidget(defineCheck);
    auto *box = new QGroupBox(QStringLiteral("可視化情報読み込み"), this);
    auto *bl = new QVBoxLayout(box);
    vizGroup = new QButtonGroup(this);
    // The order matters: the index of a text becomes its button id, and that id is the number kept
    // in autoLoadVizInfo.
    const QString texts[] = {QStringLiteral("設定によらず、自動読み込み(&1)"),
                             QStringLiteral("設定によらず、自動読み込みを行わない(&2)"),
                             QStringLiteral("global設定に従う(&3)")};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(texts[i], box);
        vizGroup->addButton(r, i);
        bl->addWidget(r);
    }
    lay->addWidget(box);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(newProject ? QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ作成") : QStringLiteral("OK"),
                       QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // Default fields put the controls in a defined state. autoLoadVizInfo defaults to 2, so the
    // third radio button starts checked and the group has a selection before a caller sets
    // anything.
    setFields(SProjectSettingsFields());
}

void CPrjPropDlg::setFields(const SProjectSettingsFields &f)
{
    extEdit->setText(f.extList);
    autoOpenCheck->setChecked(f.autoOpen);
    treeAllCheck->setChecked(f.dispTreeAllFiles);
    keywordEdit->setText(f.todoKeyWord);
    tagsCheck->setChecked(f.autoUpdateTags);
    defineCheck->setChecked(f.autoUpdateDefineList);
    // Values out of range are pulled to the nearest choice, so 7 checks button 2 and -1 checks
    // button 0. The group is exclusive, so checking one button clears the previous one.
    if (QAbstractButton *b = vizGroup->button(std::clamp(f.autoLoadVizInfo, 0, 2)))
        b->setChecked(true);
}

SProjectSettingsFields CPrjPropDlg::fields() const
{
    SProjectSettingsFields f;
    f.extList = extEdit->text();
    f.autoOpen = autoOpenCheck->isChecked();
    f.dispTreeAllFiles = treeAllCheck->isChecked();
    f.todoKeyWord = keywordEdit->text();
    f.autoUpdateTags = tagsCheck->isChecked();
    f.autoUpdateDefineList = defineCheck->isChecked();
    // checkedId() is -1 when no button is checked; that becomes 0, which keeps the result within 0
    // to 2.
    f.autoLoadVizInfo = std::max(0, vizGroup->checkedId());
    return f;
}

// Surrounding blanks are dropped, so a name made only of spaces reads as empty and accept()
// refuses it. The properties form has no name box and gives an empty string.
QString CPrjPropDlg::projectName() const
{
    return nameEdit ? nameEdit->text().trimmed() : QString();
}
QString CPrjPropDlg::location() const
{
    return locationEdit ? locationEdit->text().trimmed() : QString();
}
// False in the properties form, where the check box was never created.
bool CPrjPropDlg::createFolder() const
{
    return folderCheck && folderCheck->isChecked();
}
// Does nothing in the properties form, so a caller need not know which form it holds.
void CPrjPropDlg::setLocation(const QString &location)
{
    if (locationEdit)
        locationEdit->setText(location);
}
void CPrjPropDlg::setProjectName(const QString &name)
{
    if (nameEdit)
        nameEdit->setText(name);
}

// The OK button is connected to QDialog::accept, but that slot is virtual, so the click lands
// here. A new project without a name keeps the dialog open, even when no message callback is set
// to say why. The properties form skips the test because nameEdit is null.
void CPrjPropDlg::accept()
{
    if (nameEdit && projectName().isEmpty()) {
        if (message)
            message(QStringLiteral("プロジェクト名を指定してください。"));
        return;
    }
    QDialog::accept();
}

// Copies every field and marks the project modified without comparing, so applying unchanged
// values sets the flag too. A setting added to the struct has to be added here, in
// projectSettingsOf and in the dialog's setFields and fields, or it is lost on the way.
void applyProjectSettings(CProjectDoc &doc, const SProjectSettingsFields &f)
{
    doc.extList = f.extList;
    doc.autoOpen = f.autoOpen;
    doc.todoKeyWord = f.todoKeyWord;
    doc.autoUpdateTags = f.autoUpdateTags;
    doc.autoUpdateDefineList = f.autoUpdateDefineList;
    doc.autoLoadVizInfo = f.autoLoadVizInfo;
    doc.dispTreeAllFiles = f.dispTreeAllFiles;
    doc.setModified(true);
}

// The reverse of applyProjectSettings; it leaves the project untouched.
SProjectSettingsFields projectSettingsOf(const CProjectDoc &doc)
{
    SProjectSettingsFields f;
    f.extList = doc.extList;
    f.autoOpen = doc.autoOpen;
    f.dispTreeAllFiles = doc.dispTreeAllFiles;
    f.todoKeyWord = doc.todoKeyWord;
    f.autoUpdateTags = doc.autoUpdateTags;
    f.autoUpdateDefineList = doc.autoUpdateDefineList;
    f.autoLoadVizInfo = doc.autoLoadVizInfo;
    return f;
}

CSelProjectDlg::CSelProjectDlg(const QStringList &names, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ選択"));
    auto *lay = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->addItems(names);
    // The first name is preselected, so Enter alone takes it.
    if (!names.isEmpty())
        m_list->setCurrentRow(0);
    lay->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts at once; the click has already made that item current, so accept()
    // reads the right row.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    lay->addWidget(buttons);
}

// The row is recorded only here, so after Cancel chosen() is still -1. Accepting the third name
// gives 2; with an empty list currentRow() is -1 as well.
void CSelProjectDlg::accept()
{
    m_chosen = m_list->currentRow();
    QDialog::accept();
}

CRestoreDlg::CRestoreDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄ ﾒﾝﾊﾞﾌｧｲﾙ復元"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    modeGroup = new QButtonGroup(this);
    auto *tagRadio = new QRadioButton(QStringLiteral("&Tag 文字列："), this);
    auto *dateRadio = new QRadioButton(QStringLiteral("日付時刻(&D)："), this);
    // The enum values serve as button ids, which lets mode() and setFields() map between buttons
    // and modes without a table.
    modeGroup->addButton(tagRadio, ModeTag);
    modeGroup->addButton(dateRadio, ModeDate);
    tagEdit = new QLineEdit(this);
    tagEdit->setObjectName(QStringLiteral("restoreTag"));
    dateEdit = new QDateEdit(this);
    dateEdit->setObjectName(QStringLiteral("restoreDate"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dateEdit->setCalendarPopup(true);
    timeEdit = new QTimeEdit(this);
    timeEdit->setObjectName(QStringLiteral("restoreTime"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(tagRadio, 0, 0);
    grid->addWidget(tagEdit, 0, 1, 1, 2);
    grid->addWidget(dateRadio, 1, 0);
    grid->addWidget(dateEdit, 1, 1);
    grid->addWidget(timeEdit, 1, 2);
    lay->addLayout(grid);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // Typing a tag means restoring by it.
    connect(tagEdit, &QLineEdit::textEdited, this, [this] {
        if (QAbstractButton *b = modeGroup->button(ModeTag))
            b->setChecked(true);
    });
    // Starts with neither radio button checked.
    setFields(ModeNone, QDate(1970, 1, 1), QTime(0, 0), QString());
}

void CRestoreDlg::setFields(EMode mode, const QDate &date, const QTime &time, const QString &tag)
{
    dateEdit->setDate(date);
    timeEdit->setTime(time);
    tagEdit->setText(tag);
    // An exclusive group does not let its checked button be unchecked, so ModeNone could not clear
    // an earlier choice. Exclusivity is lifted while each button is set by comparing its id with
    // the mode: ModeDate checks id 1 and clears id 0, and ModeNone (-1) matches neither. It is
    // restored afterwards so that clicks switch between the two again.
    modeGroup->setExclusive(false);
    for (QAbstractButton *b : modeGroup->buttons())
        b->setChecked(modeGroup->id(b) == mode);
    modeGroup->setExclusive(true);
}

// checkedId() returns -1 with nothing checked, which falls through to ModeNone.
CRestoreDlg::EMode CRestoreDlg::mode() const
{
    const int id = modeGroup->checkedId();
    return id == ModeTag ? ModeTag : id == ModeDate ? ModeDate : ModeNone;
}

QDate CRestoreDlg::date() const
{
    return dateEdit->date();
}

QTime CRestoreDlg::time() const
{
    return timeEdit->time();
}

QString CRestoreDlg::tag() const
{
    return tagEdit->text();
}

// Date mode joins both editors into one fixed-width string: the constructor's initial date and
// time would give "1970/01/01 00:00:00". With no mode chosen the tag text is returned, just as in
// tag mode, and it may be empty. The tag is passed on as typed, without trimming.
QString CRestoreDlg::restorePoint() const
{
    if (mode() == ModeDate)
        return date().toString(QStringLiteral("yyyy/MM/dd")) + time().toString(QStringLiteral(" HH:mm:ss"));
    return tag();
}
