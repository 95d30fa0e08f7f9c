/*
 * Extends Qt's own widget-based file dialog by appending rows of controls to its grid. The
 * constructors only build and connect those controls; exec() copies the public members into them,
 * runs the modal dialog and copies the controls back whatever the result. Callers therefore set
 * members first and test the return code before using what they read. Both dialogs share the
 * directory lists and the row helper, and the order of the addRow() calls is the order on screen.
 */
#include "frame/ui/zfiledialog.h"


#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Null unless the dialog's top layout is a grid. The constructors switch the native dialog off
// before adding rows, because Qt's widgets and their layout are needed here.
QGridLayout *gridOf(QFileDialog *dlg)
{
    return qobject_cast<QGridLayout *>(dlg->layout());
}

void addRow(QFileDialog *dlg, QWidget *w)
{
    // rowCount() is one past the last row, so with rows 0 to 3 in use the widget lands in row 4,
    // and the next call goes below it. The column span of -1 stretches it to the right edge.
    if (QGridLayout *grid = gridOf(dlg))
        grid->addWidget(w, grid->rowCount(), 0, 1, -1);
}

QComboBox *labelledList(const QString &label, const QStringList &entries, QHBoxLayout *row, QWidget *parent)
{
    auto *caption = new QLabel(label, parent);
    auto *list = new QComboBox(parent);
    list->addItems(entries);
    // Nothing chosen until the user picks an entry.
    list->setCurrentIndex(-1);
    // Together with the policy below, this sizes the list for about 16 characters instead of its
    // longest entry, so a long path does not widen the dialog.
    list->setMinimumContentsLength(16);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    caption->setBuddy(list);
    row->addWidget(caption);
    row->addWidget(list, 1);
    return list;
}

// Looks up Qt's internal line edit by its object name; null when no such child exists, which
// moveTo() allows for.
QLineEdit *fileNameEditOf(const QFileDialog *dlg)
{
    return dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

}  // namespace

// ---------------------------------------------------------------- directory lists

void CDirListsRow::build(QFileDialog *dlg, const QStringList &recent, const QStringList &favourite)
{
    auto *box = new QWidget(dlg);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_recent = labelledList(QStringLiteral("最近のﾃﾞｨﾚｸﾄﾘ(&R)："), recent, row, box);
    m_favourite = labelledList(QStringLiteral("お気に入りの&Dir："), favourite, row, box);
    addRow(dlg, box);
    // activated comes from a user's choice only, also when the same entry is picked again. The
    // lambda keeps this, so the row has to stay at its address while the dialog lives; as a member
    // of the dialog it does.
    QObject::connect(m_recent, &QComboBox::activated, dlg, [this, dlg](int i) { moveTo(dlg, m_recent, i); });
    QObject::connect(m_favourite, &QComboBox::activated, dlg, [this, dlg](int i) { moveTo(dlg, m_favourite, i); });
}

void CDirListsRow::moveTo(QFileDialog *dlg, QComboBox *list, int index)
{
    const QString dir = list->itemText(index);
    if (dir.isEmpty())
        return;
    // The file name typed so far survives the move.
    QLineEdit *name = fileNameEditOf(dlg);
    // Read before setDirectory(), which can change the box.
    const QString typed = name ? name->text() : QString();
    dlg->setDirectory(dir);
    if (name) {
        name->setText(typed);
        name->setFocus();
    }
}

// ---------------------------------------------------------------- Save As

CZFileDialog::CZFileDialog(bool open, const QString &defaultExt, const QString &fileName, const QString &filter,
                           QWidget *parent, const QStringList &recentDirs, const QStringList &favouriteDirs)
    : QFileDialog(parent)
{
    // The extra controls need the dialog's own widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!filter.isEmpty())
        setNameFilter(filter);
    // Added only to a name without a suffix: with "txt", "a" becomes "a.txt" while "a.b" stays as
    // it is.
    setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty())
        selectFile(fileName);

    auto *codeBox = new QGroupBox(QStringLiteral("文字ｺｰﾄﾞ(&O)"), this);
    auto *codeRow = new QHBoxLayout(codeBox);
    m_code = new QComboBox(codeBox);
    // The position of an entry is the value of codeIndex. updateEnabled() counts on the Unicode
    // codes starting at 3, and initControls() on 5 being the last index.
    m_code->addItems({QStringLiteral("SJIS"),
                      QStringLiteral("EUC"),
                      QStringLiteral("JIS"),
                      QStringLiteral("UTF-16 Little Endian"),
                      QStringLiteral("UTF-16 Big Endian"),
                      QStringLiteral("UTF-8")});
    m_bom = new QCheckBox(QStringLiteral("&BOM"), codeBox);
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_bom);

    auto *newlineBox = new QGroupBox(QStringLiteral("改行ｺｰﾄﾞ(&L)"), this);
    auto *newlineRow = new QHBoxLayout(newlineBox);
    m_change = new QCheckBox(QStringLiteral("改行ｺｰﾄﾞ変更"), newlineBox);
    m_buffer = new QCheckBox(QStringLiteral("ﾊﾞｯﾌｧも変更"), newlineBox);
    m_newline = new QButtonGroup(this);
    newlineRow->addWidget(m_change);
    newlineRow->addWidget(m_buffer);
    // The texts are the escapes as written, not control characters.
    const QString texts[3] = {QStringLiteral("\\r\\n"), QStringLiteral("\\n"), QStringLiteral("\\r")};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(texts[i], newlineBox);
        // The button id is the value of newlineIndex, which initControls() and readControls() use
        // to find the radio.
        m_newline->addButton(radio, i);
        newlineRow->addWidget(radio);
    }

    auto *codes = new QWidget(this);
    auto *codesRow = new QHBoxLayout(codes);
    codesRow->setContentsMargins(0, 0, 0, 0);
    codesRow->addWidget(codeBox, 1);
    codesRow->addWidget(newlineBox, 1);
    addRow(this, codes);

    auto *commentRow = new QWidget(this);
    auto *commentLayout = new QHBoxLayout(commentRow);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    auto *commentLabel = new QLabel(QStringLiteral("世代ﾊﾞｯｸｱｯﾌﾟｺﾒﾝﾄ(&C)："), commentRow);
    m_comment = new QLineEdit(commentRow);
    commentLabel->setBuddy(m_comment);
    commentLayout->addWidget(commentLabel);
    commentLayout->addWidget(m_comment, 1);
    addRow(this, commentRow);

    m_dirs.build(this, recentDirs, favouriteDirs);

    // Connected only now that all controls exist: updateEnabled() touches the newline controls
    // too, and filling the list has already moved its index from -1 to 0. codeIndex and
    // changeNewline follow their controls while the dialog is open; the other members wait for
    // readControls().
    connect(m_code, &QComboBox::currentIndexChanged, this, [this](int i) {
        codeIndex = std::max(0, i);
        updateEnabled();
    });
    connect(m_change, &QCheckBox::toggled, this, [this](bool on) {
        changeNewline = on;
        updateEnabled();
    });
}

QLineEdit *CZFileDialog::fileNameBox() const
{
    return fileNameEditOf(this);
}

void CZFileDialog::initControls()
{
    // An index out of range goes to the nearest entry, so -1 gives 0 and 9 gives 5. A bad
    // newlineIndex falls back to 0 instead, so 7 selects the first radio and button() finds one.
    m_code->setCurrentIndex(std::clamp(codeIndex, 0, 5));
    m_bom->setChecked(bom);
    QAbstractButton *radio = m_newline->button(newlineIndex >= 0 && newlineIndex <= 2 ? newlineIndex : 0);
    radio->setChecked(true);
    m_buffer->setChecked(updateNewlineInBuffer);
    m_change->setChecked(changeNewline);
    m_comment->setText(backupComment);
    // Needed although the signals above call it as well: they stay silent when a value does not
    // change. With code 0 and the change box off on a new dialog, the radios would otherwise
    // remain enabled.
    updateEnabled();
}

void CZFileDialog::updateEnabled()
{
    // A byte-order mark belongs to the Unicode codes only; the check mark
    // stays when another code is chosen.
    m_bom->setEnabled(m_code->currentIndex() > 2);
    const bool change = m_change->isChecked();
    for (QAbstractButton *b : m_newline->buttons())
        b->setEnabled(change);
    m_buffer->setEnabled(change);
}

// Disabled controls are read like enabled ones: bom can be true with code 0, and newlineIndex can
// be 2 while changeNewline is false. A caller has to look at the governing member first.
void CZFileDialog::readControls()
{
    codeIndex = std::max(0, m_code->currentIndex());
    bom = m_bom->isChecked();
    newlineIndex = std::max(0, m_newline->checkedId());
    changeNewline = m_change->isChecked();
    backupComment = m_comment->text();
    updateNewlineInBuffer = m_buffer->isChecked();
}

// Only this route copies the members in and out; a dialog opened with show() or open() needs
// initControls() and readControls() called separately.
int CZFileDialog::exec()
{
    initControls();
    const int rc = QFileDialog::exec();
    readControls();
    return rc;
}

// ---------------------------------------------------------------- Open

CFileOpenDlg::CFileOpenDlg(const QString &title, const QString &filter, QWidget *parent, const QStringList &recentDirs,
                           const QStringList &favouriteDirs)
    : QFileDialog(parent, title, QString(), filter)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Several files can be chosen at once, and each has to exist.
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    m_dirs.build(this, recentDirs, favouriteDirs);
    m_binary = new QCheckBox(QStringLiteral("設定によらず、バイナリモードでオープン(&B)"), this);
    m_binary->setObjectName(QStringLiteral("openBinary"));
    addRow(this, m_binary);
}

int CFileOpenDlg::exec()
{
    // binaryMode is both the initial state and the result, so it carries over to the next exec()
    // of the same dialog.
    m_binary->setChecked(binaryMode);
    const int rc = QFileDialog::exec();
    binaryMode = m_binary->isChecked();
    return rc;
}
