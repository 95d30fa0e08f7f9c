/*
 * Edits ten script titles with their commands. exec copies the two string lists into the edit
 * lines and accept rebuilds the lists from them, so they hold exactly ten entries after OK and are
 * unchanged after a cancel. An event filter on the command lines catches Shift+Enter and
 * Shift+Escape and inserts their control characters before the dialog can act on the keys.
 */
#include "script/ui/regscriptdlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The character Shift with a key puts into a command entry: a line feed
// for Enter and ESC for Escape, so that a "#" entry can hold vi commands
// that press them; 0 for every other key.
QChar shiftedEntryChar(const QKeyEvent &key)
{
    // The keypad bit is masked out, so that Shift with the keypad's Enter counts too; with Ctrl or
    // Alt added the key is left alone.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return QChar();
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\n');
    case Qt::Key_Escape:
        return QChar(char16_t(0x1B));
    default:
        return QChar();
    }
}

}  // namespace

CRegScriptDlg::CRegScriptDlg(QWidget *parent) : QDialog(parent)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("タイトル："), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("{ファイル名 | #<vi command>}："), this), 0, 2);
    for (int i = 0; i < 10; ++i) {
        // "Script&1:" … "Script&9:", "Script1&0:".
        const QString number = QString::number(i + 1);
        auto *label = new QLabel(QStringLiteral("Script") + number.chopped(1) + u'&' + number.right(1) + u':', this);
        m_titles[i] = new QLineEdit(this);
        m_commands[i] = new QLineEdit(this);
        m_commands[i]->setMinimumWidth(300);
        // The filter sits on the command lines alone; in a title these keys keep their usual
        // meaning.
        m_commands[i]->installEventFilter(this);
        label->setBuddy(m_titles[i]);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(m_titles[i], i + 1, 1);
        grid->addWidget(m_commands[i], i + 1, 2);
    }
    grid->addWidget(
        new QLabel(QStringLiteral("(Enter は Shit + Enter で、Esc は Shift + Esc で入力)"), this), 11, 0, 1, 3);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 12, 0, 1, 3);
}

int CRegScriptDlg::exec()
{
    setWindowTitle(perType ? QStringLiteral("タイプ別 スクリプト登録") : QStringLiteral("スクリプト登録"));
    for (int i = 0; i < 10; ++i) {
        // value() gives an empty string past the end of a shorter list, so the caller may pass
        // fewer than ten entries.
        m_titles[i]->setText(titles.value(i));
        m_commands[i]->setText(commands.value(i));
    }
    return QDialog::exec();
}

void CRegScriptDlg::accept()
{
    titles.clear();
    commands.clear();
    for (int i = 0; i < 10; ++i) {
        titles.append(m_titles[i]->text());
        commands.append(m_commands[i]->text());
    }
    QDialog::accept();
}

bool CRegScriptDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Before the dialog's own Enter (the default button) and Escape (cancel).
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            if (const QChar c = shiftedEntryChar(*static_cast<QKeyEvent *>(event)); !c.isNull()) {
                event->accept();
                // Both event types are taken, but the character goes in on KeyPress alone: one
                // press can send a ShortcutOverride and then a KeyPress, and would otherwise
                // insert it twice.
                if (event->type() == QEvent::KeyPress)
                    edit->insert(QString(c));
                return true;
            }
    return QDialog::eventFilter(watched, event);
}
