/*
 * Builds the binary view's dialogs in code and turns what is typed or picked there into a search,
 * a jump target or a key string. The find dialog starts from the stored settings and the search
 * history, runs the search itself on the view's core and stores the choices again. The jump dialog
 * only collects: its caller reads target and addressValue() after acceptance. The command list
 * runs modally over a fixed table and returns keys without carrying them out. Radio button ids
 * equal the numbers kept in the dialogs' public fields, so the order of the labels must not
 * change.
 */
#include "views/ui/bindialogs.h"

#include "views/binsettings.h"
#include "views/ui/binview.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The position of a label becomes the button's id, so checkedId() later gives back the same number
// that checked takes: in the wrap group 0, 1 and 2 from top to bottom. If checked matches no
// position, no button is set and checkedId() is -1.
QGroupBox *radioGroup(const QString &title, QButtonGroup *group, const QStringList &labels, int checked,
                      QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *lay = new QVBoxLayout(box);
    for (int i = 0; i < labels.size(); ++i) {
        auto *r = new QRadioButton(labels[i], box);
        group->addButton(r, i);
        lay->addWidget(r);
        if (i == checked)
            r->setChecked(true);
    }
    return box;
}

}  // namespace

CBinFindDlg::CBinFindDlg(CBinView *view) : QDialog(view), m_view(view)
{
    setWindowTitle(QStringLiteral("検索"));
    // Both values must be loaded before the radio groups are built, as the groups take their
    // initial choice from these fields.
    endian = binSearchLittleEndian() ? 1 : 0;
    wrapMode = binWrapScan();
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("検索データ(&S)："), this), 0, 0);
    m_text = new QComboBox(this);
    m_text->setEditable(true);
    m_text->setMinimumWidth(260);
    const QStringList history = view->env()->searchHistory();
    m_text->addItems(history);
    // The first history entry is offered as the text; the test is needed because front() must not
    // be called on an empty list.
    m_text->setEditText(history.isEmpty() ? QString() : history.front());
    grid->addWidget(m_text, 0, 1, 1, 2);
    m_direction = new QButtonGroup(this);
    m_wrap = new QButtonGroup(this);
    m_endian = new QButtonGroup(this);
    grid->addWidget(radioGroup(QStringLiteral("方向"),
                               m_direction,
                               {QStringLiteral("上へ(&U)"), QStringLiteral("下へ(&D)")},
                               direction,
                               this),
                    1,
                    0);
    grid->addWidget(radioGroup(QStringLiteral("ﾄﾞｷｭﾒﾝﾄの最後／最初まで検索した場合"),
                               m_wrap,
                               {QStringLiteral("ループ(&L)"), QStringLiteral("確認(&K)"), QStringLiteral("終了(&Q)")},
                               wrapMode,
                               this),
                    1,
                    1);
    grid->addWidget(radioGroup(QStringLiteral("データに0x100以上を指定した場合"),
                               m_endian,
                               {QStringLiteral("&Big-Endian とみなす"), QStringLiteral("&Little-Endian とみなす")},
                               endian,
                               this),
                    1,
                    2);
    auto *buttons = new QVBoxLayout;
    auto *next = new QPushButton(QStringLiteral("次を検索(&N)"), this);
    auto *findClose = new QPushButton(QStringLiteral("検索・閉じる(&F)"), this);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    auto *highlight = new QPushButton(QStringLiteral("ﾏｯﾁ強調(&H)"), this);
    highlight->setEnabled(false);
    next->setDefault(true);
    for (QPushButton *b : {next, findClose, close, highlight})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);
    connect(next, &QPushButton::clicked, this, [this] { findStep(); });
    // Closes only after a hit. After a failure the dialog stays open with the text in place, so it
    // can be corrected.
    connect(findClose, &QPushButton::clicked, this, [this] {
        if (findStep())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, [this] {
        setBinWrapScan(wrapMode);
    });
}

// Copies the controls into the public fields first, so these hold the latest choice even when the
// search fails. The byte order is stored at each attempt, whereas the wrap mode and the history
// entry are stored here only after a hit.
bool CBinFindDlg::findStep()
{
    text = m_text->currentText();
    direction = m_direction->checkedId();
    wrapMode = m_wrap->checkedId();
    endian = m_endian->checkedId();
    // findHexString() has no parameter for the byte order, so the choice is written to the
    // settings before the search starts.
    setBinSearchLittleEndian(endian == 1);
    // An empty field counts as not found, but without a status message and without touching the
    // history.
    if (text.isEmpty())
        return false;
    if (!m_view->core().findHexString(text, direction == 1, wrapMode)) {
        m_view->env()->setStatusText(QStringLiteral("検索データが見つかりませんでした（%1）。").arg(text));
        return false;
    }
    m_view->env()->addSearchHistory(text);
    setBinWrapScan(wrapMode);
    return true;
}

CBinJumpDlg::CBinJumpDlg(quint32 caret, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ジャンプ"));
    auto *lay = new QVBoxLayout(this);
    m_target = new QButtonGroup(this);
    const QStringList labels = {QStringLiteral("ジャンプ先アドレス（&16進数、例：12ab）"),
                                QStringLiteral("文書先頭にジャンプ(&B)"),
                                QStringLiteral("文書末尾にジャンプ(&E)")};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(labels[i], this);
        m_target->addButton(r, i);
        lay->addWidget(r);
        // The address field is created in the first pass so that it sits directly under its own
        // button. It shows the caret as eight hexadecimal digits with leading zeros: 0x12ab
        // appears as 000012ab.
        if (i == 0) {
            r->setChecked(true);
            m_address = new QLineEdit(QStringLiteral("%1").arg(caret, 8, 16, QLatin1Char('0')), this);
            lay->addWidget(m_address);
        }
    }
    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("Jump"), QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    lay->addWidget(box);
    // target is taken over only on acceptance; after a cancel it keeps its initial 0, so the
    // caller has to check the dialog's result first.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        target = m_target->checkedId();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_address->setFocus();
    // With the whole address selected, typing replaces it at once.
    m_address->selectAll();
}

// Reads digits up to the first character that is not one: "12ab xyz" gives 0x12ab, "0x10" gives 0
// because it stops at the x, and an empty field gives 0 too.
quint32 CBinJumpDlg::addressValue() const
{
    const QString t = m_address->text().trimmed();
    quint64 v = 0;
    for (QChar c : t) {
        // toInt() returns 0 both for the digit 0 and for a failure, so a 0 counts only if the
        // character really is '0'. The limit of 127 keeps out digits from other scripts, such as
        // full-width ones.
        const int d = QString(c).toInt(nullptr, 16);
        if (!c.isLetterOrNumber() || c.unicode() > 127 || (d == 0 && c != u'0'))
            break;
        // Limited after each digit, so the 64-bit value cannot overflow however long the text is.
        // "123456789" needs more than 32 bits and gives 0xFFFFFFFF, as does anything longer that
        // starts with it.
        v = std::min<quint64>(v * 16 + quint64(d), 0xFFFFFFFFull);
    }
    return quint32(v);
}

// The first column is what the list returns and filters by, the second only what it shows; they
// differ for keys like Space or "/". The size is fixed here and in the header: with a row fewer
// the code would still compile, and the last entry would hold null pointers.
const SBinCommandRow kBinCommandRows[36] = {
    {u" ", u"[Space]", u"カーソル右（1バイト）移動"},
    {u"\b", u"[BackSpace]", u"カーソル左（1バイト）移動"},
    {u"\r", u"[Enter]", u"次行先頭にカーソル移動"},
    {u"\x1b", u"[Esc]", u"選択解除、(挿入|置換) → コマンドモード移行"},
    {u"$", u"$", u"行末にカーソル移動"},
    {u"+", u"+", u"次行先頭にカーソル移動"},
    {u"-", u"-", u"前行先頭にカーソル移動"},
    {u"''", u"''", u"ジャンプ元にカーソル移動"},
    {u"*", u"*", u"カーソル位置データ、または選択されたデータを検索"},
    {u"/", u"/<pat>[Enter]", u"文書末尾方向データ検索"},
    {u"?", u"?<pat>[Enter]", u"文書先頭方向データ検索"},
    {u"^", u"^", u"行先頭にカーソル移動"},
    {u"0", u"0", u"行先頭にカーソル移動"},
    {u"a", u"a", u"カーソルアドレス直後にデータ挿入"},
    {u"h", u"h", u"カーソル左（1バイト）移動"},
    {u"i", u"i", u"カーソルアドレスにデータ挿入"},
    {u"j", u"j", u"カーソル下移動"},
    {u"k", u"k", u"カーソル上移動"},
    {u"l", u"l", u"カーソル右（1バイト）移動"},
    {u"n", u"n", u"再検索"},
    {u"p", u"p", u"カーソルアドレス直後にヤンクバッファ内データ挿入"},
    {u"q", u"q", u"アウトラインバーにフォーカス移動"},
    {u"u", u"u", u"undo"},
    {u"vv", u"vv", u"カーソル位置から４バイト選択"},
    {u"vw", u"vw", u"カーソル位置から２バイト選択"},
    {u"v", u"v", u"ビジュアルモード（データ選択モード）移行"},
    {u"x", u"x", u"カーソル位置データ削除"},
    {u"y", u"y", u"選択範囲データをヤンクバッファにコピー"},
    {u"G", u"G", u"文書末尾にカーソル移動"},
    {u"J", u"J", u"カーソル位置からの４バイトをLittle-Endianデータとみなしてジャンプ"},
    {u"K", u"K", u"カーソル位置からの４バイトをBig-Endianデータとみなしてジャンプ"},
    {u"N", u"N", u"逆方向再検索"},
    {u"P", u"P", u"カーソルアドレスにヤンクバッファ内データ挿入"},
    {u"R", u"R", u"上書きモード、Esc で上書きモード終了"},
    {u"U", u"U", u"redo"},
    {u"V", u"V", u"行単位ビジュアルモード（データ選択モード）移行"},
};

// The result is either the keys of the current row or the typed text. The text is used when no row
// matches: "/ab" hides all rows, since the search row's key is just "/", and so "/ab" itself is
// returned.
QString runBinCommandList(QWidget *parent)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("コマンド一覧"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *filter = new QLineEdit(&dlg);
    auto *list = new QTreeWidget(&dlg);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("キー"), QStringLiteral("説明")});
    list->setRootIsDecorated(false);
    for (const SBinCommandRow &r : kBinCommandRows) {
        auto *item = new QTreeWidgetItem(list, {QString::fromUtf16(r.shown), QString::fromUtf16(r.description)});
        // The real keys travel with the item, because the visible column holds a readable form
        // such as [Space] that could not be carried out.
        item->setData(0, Qt::UserRole, QString::fromUtf16(r.keys));
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A current row from the start means that OK without any typing returns the first row's keys,
    // a single space.
    list->setCurrentItem(list->topLevelItem(0));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    lay->addWidget(filter);
    lay->addWidget(list);
    lay->addWidget(box);
    dlg.resize(560, 520);
    QObject::connect(filter, &QLineEdit::textChanged, &dlg, [list](const QString &t) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = list->topLevelItem(i);
            // Compares the beginning and respects case, so "j" does not show J. Typing "v" leaves
            // vv, vw and v, and the first of them in table order, vv, becomes current.
            const bool show = t.isEmpty() || it->data(0, Qt::UserRole).toString().startsWith(t);
            it->setHidden(!show);
            if (show && !first)
                first = it;
        }
        // first is null when nothing matches. That clears the current row, which is what makes the
        // typed text the result after OK.
        list->setCurrentItem(first);
    });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    filter->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    // The test for hidden rows keeps a row that the filter has removed from view from being
    // returned in place of the typed text.
    if (QTreeWidgetItem *it = list->currentItem(); it && !it->isHidden())
        return it->data(0, Qt::UserRole).toString();
    return filter->text();
}
