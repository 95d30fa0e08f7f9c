/*
 * Shows a document's properties in a form and reads the changed choices back into a copy of the
 * record it was given. The constructor fills the controls from that record, then updateEnabled()
 * greys those that do not apply to the current choices. showDocumentProperties() runs the whole
 * path: it collects the record from the document, runs the dialog and, after an accept, hands the
 * shown and the edited record to applyDocProperties(). The dialog class holds no pointer to the
 * document, so the choices reach it through that last call alone.
 */
#include "edit/ui/docpropdlg.h"

#include "document/zndoc.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit *readOnlyEdit(const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    return e;
}

}  // namespace

CDocPropDlg::CDocPropDlg(const SDocProperties &props, const QStringList &typeNames, QWidget *parent)
    : QDialog(parent), m_props(props), m_code(new QButtonGroup(this)), m_newline(new QButtonGroup(this)),
      m_bom(new QCheckBox(QStringLiteral("BOMあり(&W)"), this)),
      m_writeProtect(new QCheckBox(QStringLiteral("書き込み禁止(&R)"), this)),
      m_changeNewline(new QCheckBox(QStringLiteral("改行ｺｰﾄﾞ変更"), this)), m_type(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("ドキュメントプロパティ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ﾌｧｲﾙ名："), readOnlyEdit(props.fileName, this));
    form->addRow(QStringLiteral("ﾌﾙﾊﾟｽ："), readOnlyEdit(props.fullPath, this));
    m_type->addItems(typeNames);
    // setCurrentText() on a list that is not editable selects existing entries only. Without this
    // addition an unlisted type would leave another entry chosen, and properties() would return a
    // type the user never picked.
    if (m_type->findText(props.typeName) < 0)
        m_type->addItem(props.typeName);
    m_type->setCurrentText(props.typeName);
    form->addRow(QStringLiteral("設定ﾀｲﾌﾟ："), m_type);
    form->addRow(QStringLiteral("行数（論理）："), readOnlyEdit(props.lines, this));
    form->addRow(QStringLiteral("文字数："), readOnlyEdit(props.characters, this));
    form->addRow(QStringLiteral("文字数（含空白類）："), readOnlyEdit(props.charactersWithBlanks, this));
    form->addRow(QStringLiteral("ﾊﾞｲﾄ数："), readOnlyEdit(props.bytes, this));
    form->addRow(QStringLiteral("更新日時："), readOnlyEdit(props.modifiedTime, this));

    auto *codeBox = new QGroupBox(QStringLiteral("ﾌｧｲﾙの文字ｺｰﾄﾞ（保存時）"), this);
    auto *codeRow = new QHBoxLayout(codeBox);
    // The position in the array is the button id and the value of codeIndex, so the order must not
    // change. The labels at 3 and 4 read as one text over two neighbouring buttons.
    const QString codes[] = {QStringLiteral("SJIS(&M)"),
                             QStringLiteral("&EUC"),
                             QStringLiteral("&JIS"),
                             QStringLiteral("UTF-16 (&LE"),
                             QStringLiteral("&BE)"),
                             QStringLiteral("UTF-&8")};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QRadioButton(codes[i], codeBox);
        b->setChecked(i == props.codeIndex);
        m_code->addButton(b, i);
        codeRow->addWidget(b);
    }
    // No code checked until one is chosen when the document has none of the six.
    m_code->setExclusive(props.codeIndex >= 0);
    // After the first click the group is exclusive, so a later choice clears the earlier one.
    connect(m_code, &QButtonGroup::idClicked, this, [this] {
        m_code->setExclusive(true);
        updateEnabled();
    });

    auto *newlineBox = new QGroupBox(QStringLiteral("改行ｺｰﾄﾞ"), this);
    auto *newlineRow = new QHBoxLayout(newlineBox);
    const QString newlines[] = {QStringLiteral("\\r\\n"), QStringLiteral("\\n"), QStringLiteral("\\r")};
    // The ids are the newlineIndex values: 0 for CR LF, 1 for LF, 2 for CR.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(newlines[i], newlineBox);
        b->setChecked(i == props.newlineIndex);
        m_newline->addButton(b, i);
        newlineRow->addWidget(b);
    }
    newlineRow->addWidget(m_changeNewline);
    m_changeNewline->setChecked(props.changeNewline);
    connect(m_changeNewline, &QCheckBox::toggled, this, [this] { updateEnabled(); });

    m_bom->setChecked(props.bom);
    m_writeProtect->setChecked(props.writeProtected);
    // For a read-only file the box shows its state but cannot be changed, so properties() returns
    // the value that was given.
    m_writeProtect->setEnabled(!props.fileReadOnly);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_bom);
    checks->addWidget(m_writeProtect);
    checks->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("更新"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("閉じる"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(codeBox);
    layout->addLayout(checks);
    layout->addWidget(newlineBox);
    layout->addWidget(buttons);
    updateEnabled();
}

// Ids 3 to 5 are the two UTF-16 orders and UTF-8. With no code checked checkedId() is -1, which
// disables the mark as well.
void CDocPropDlg::updateEnabled()
{
    // The byte-order mark belongs to the Unicode codes; its check mark stays.
    m_bom->setEnabled(m_code->checkedId() > 2);
    for (QAbstractButton *b : m_newline->buttons())
        b->setEnabled(m_changeNewline->isChecked());
}

// Starts from the given record, so fields without an editable control, such as the counts, come
// back unchanged.
SDocProperties CDocPropDlg::properties() const
{
    SDocProperties p = m_props;
    p.codeIndex = m_code->checkedId();
    p.bom = m_bom->isChecked();
    p.writeProtected = m_writeProtect->isChecked();
    // With no newline button checked the id is -1 and becomes 0 here, whereas codeIndex above
    // keeps -1 for "none chosen".
    p.newlineIndex = std::max(0, m_newline->checkedId());
    p.changeNewline = m_changeNewline->isChecked();
    p.typeName = m_type->currentText();
    return p;
}

bool showDocumentProperties(CZnDoc *doc, QWidget *parent, const QStringList &typeNames,
                            const std::function<void(const QString &)> &report)
{
    if (!doc)
        return false;
    const SDocProperties shown = collectDocProperties(*doc);
    CDocPropDlg dlg(shown, typeNames, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QString message;
    // A failure is reported only if it left a message. The result is true even then: it says that
    // the dialog was accepted, not that every change took effect.
    if (!applyDocProperties(*doc, shown, dlg.properties(), message) && !message.isEmpty() && report)
        report(message);
    return true;
}
