/*
 * Builds three small dialogs that hand over their result in different ways. The line-text dialog
 * is read through its two getters, the clipboard history stores the choice in public fields in
 * accept(), and the yank buffer list acts on the vi engine itself in put() before it closes. Both
 * list dialogs filter the events of their list, so their keys are handled before the list's own
 * key search sees them. In the yank list registerOfRow() ties rows to register names, and the
 * digit and letter keys rely on the same layout.
 */
#include "edit/ui/editdialogs.h"

#include "engine/ui/dialogbuttons.h"
#include "edit/viengine.h"
#include "settings/globalindex.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputBegEndDlg::CInputBegEndDlg(QWidget *parent)
    : QDialog(parent), m_begin(new QLineEdit(this)), m_end(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("行頭・行末文字列挿入"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("行頭(&B)："), m_begin);
    form->addRow(QStringLiteral("行末(&E)："), m_end);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this));
}

QString CInputBegEndDlg::beginText() const
{
    return m_begin->text();
}

QString CInputBegEndDlg::endText() const
{
    return m_end->text();
}

// ---------------------------------------------------------------- clipboard history

CCbHistDlg::CCbHistDlg(const QStringList &history, QWidget *parent)
    : QDialog(parent), m_history(history), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ履歴"));
    // The entry is a copy, so the replacement changes the shown text only; accept() returns the
    // text from m_history, with any NUL still in it.
    for (QString entry : history) {
        // A NUL would end the shown text: the whole entry is listed.
        entry.replace(QChar(0), QChar(1));
        m_list->addItem(entry);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->installEventFilter(this);
    auto *insert = new QPushButton(QStringLiteral("ｶｰｿﾙ位置に挿入"), this);
    auto *update = new QPushButton(QStringLiteral("CB内容更新(&U)"), this);
    auto *cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    insert->setDefault(true);
    connect(insert, &QPushButton::clicked, this, &CCbHistDlg::accept);
    connect(update, &QPushButton::clicked, this, &CCbHistDlg::updateClipboard);
    connect(cancel, &QPushButton::clicked, this, &CCbHistDlg::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CCbHistDlg::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(update);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(520, 300);
}

// The rows were added in the order of m_history, so the row is also its index. With an empty list
// the row is -1 and the text empty, yet the dialog still ends as accepted: callers must look at
// chosenIndex.
void CCbHistDlg::accept()
{
    chosenIndex = m_list->currentRow();
    chosenText = chosenIndex >= 0 && chosenIndex < m_history.size() ? m_history[chosenIndex] : QString();
    QDialog::accept();
}

// The flag is what tells the two accepted outcomes apart, so it has to be cleared before accept()
// ends the dialog.
void CCbHistDlg::updateClipboard()
{
    insertAtCursor = false;
    accept();
}

bool CCbHistDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = (k->modifiers() & Qt::ControlModifier) && !(k->modifiers() & Qt::ShiftModifier);
        int step = 0;
        if (ctrl && (k->key() == Qt::Key_J || k->key() == Qt::Key_N))
            step = 1;
        else if (ctrl && (k->key() == Qt::Key_K || k->key() == Qt::Key_P))
            step = -1;
        // At either end the choice stays but the key is still consumed: Ctrl+K on row 0 gives -1,
        // which is out of range. An empty list has row -1 and count 0, so no step is valid there.
        if (step) {
            const int row = m_list->currentRow() + step;
            if (row >= 0 && row < m_list->count())
                m_list->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- yank buffers

char16_t CYankBufDlg::registerOfRow(int row)
{
    // Row 3 gives '0' + 2 = '2' and row 13 gives 'a' + 2 = 'c'. Row 0 and rows outside the list
    // give 0, which put() turns into the name '"'.
    if (row >= 1 && row <= 10)
        return char16_t(u'0' + row - 1);
    if (row >= 11 && row <= 36)
        return char16_t(u'a' + row - 11);
    return 0;
}

// Keeps a text of several lines on one row: a newline (0x0A) becomes "^J" and a tab (0x09) "^I".
// Quotes inside the text are not escaped, so the result is for display only.
QString CYankBufDlg::displayText(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() < 0x20) {
            out += QChar(u'^');
            out += QChar(char16_t(c.unicode() + 0x40));
        } else {
            out += c;
        }
    }
    out += QChar(u'"');
    return out;
}

CYankBufDlg::CYankBufDlg(CViEngine *vi, const QString &clipboardText, QWidget *parent)
    : QDialog(parent), m_vi(vi), m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("ヤンクバッファ"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("buffer")});
    m_list->setColumnWidth(0, 32);
    m_list->setColumnWidth(1, 32);
    m_list->setColumnWidth(2, 512);
    // One unnamed register, ten digits and 26 letters make 37 rows; the last one, 36, is also the
    // limit of Ctrl+J in eventFilter().
    for (int row = 0; row < 37; ++row) {
        QString text;
        QString kind;
        // The clipboard brings no register kind, so it is derived from the text: a newline at the
        // end gives "l", anything else "c".
        if (row == 0 && vi && vi->gbool(GB::commonCbYb)) {
            text = clipboardText;
            kind = text.endsWith(QChar(u'\n')) ? QStringLiteral("l") : QStringLiteral("c");
        } else if (vi) {
            // The engine's index is one less than the row: '0' in row 1 is index 0, 'a' in row 11
            // is index 10.
            const SRegister &r = row == 0 ? vi->unnamedRegister() : vi->registerAt(row - 1);
            text = r.text;
            kind = r.kind == 0 ? QStringLiteral("c") : QStringLiteral("l");
        }
        const char16_t name = registerOfRow(row);
        auto *item = new QTreeWidgetItem(m_list, {name ? QString(QChar(name)) : QString(), kind, displayText(text)});
        (void)item;
    }
    auto *before = new QPushButton(QStringLiteral("直前 &Paste"), this);
    auto *after = new QPushButton(QStringLiteral("直後 past&e"), this);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    before->setDefault(true);
    connect(before, &QPushButton::clicked, this, [this] { put(false); });
    connect(after, &QPushButton::clicked, this, [this] { put(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(before);
    buttons->addWidget(after);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    m_list->installEventFilter(this);
    selectRow(0);
    // The filter sees only keys sent to the list, so the focus must start there for the register
    // keys to work at once.
    m_list->setFocus();
    resize(640, 420);
}

void CYankBufDlg::selectRow(int row)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }
}

// The put calls take just a count, so the register has to be selected first. The dialog closes as
// accepted even when there was no row or engine and nothing was put.
void CYankBufDlg::put(bool after)
{
    QTreeWidgetItem *item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (row >= 0 && m_vi) {
        const char16_t name = registerOfRow(row);
        m_vi->selectRegister(name ? name : u'"');
        if (after)
            m_vi->putAfter(1);
        else
            m_vi->putBefore(1);
    }
    accept();
}

bool CYankBufDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Alt combinations are passed on so that the button mnemonics Alt+P and Alt+E still work;
        // further down they would pick the registers 'p' and 'e'.
        if (k->modifiers() & Qt::AltModifier)
            return QDialog::eventFilter(watched, event);
        const int key = k->key();
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        const int current = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : 0;
        if (ctrl && key == Qt::Key_K) {
            selectRow(std::max(0, current - 1));
            return true;
        }
        if (ctrl && key == Qt::Key_J) {
            selectRow(std::min(36, current + 1));
            return true;
        }
        // Other Ctrl combinations must leave here, or Ctrl+C would select register 'c'.
        if (ctrl)
            return QDialog::eventFilter(watched, event);
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            selectRow(1 + key - Qt::Key_0);
            return true;
        }
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // Qt reports the same key code with and without Shift, so both cases of a letter pick
            // the same row: C gives 11 + 2 = 13.
            selectRow(11 + key - Qt::Key_A);
            return true;
        }
        // Other keys of virtual-key code 32 and above pick the first row;
        // Enter, Escape and Tab work as in any dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab
            || key == Qt::Key_Backtab || key == Qt::Key_Backspace || key == Qt::Key_Shift || key == Qt::Key_Control
            || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return QDialog::eventFilter(watched, event);
        selectRow(0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
