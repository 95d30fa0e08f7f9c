/*
 * Shows the recent history codes as rows and turns the user's choice of rows back into a list of
 * codes with an action. rowsFor filters and reverses the codes once, in the constructor; from then
 * on m_rows and the tree's items share one index, which both selectDynamicMacro and chooseAction
 * rely on. Choosing an action stores the codes and the action and accepts the dialog; the caller
 * reads them through selectedCodes and action after exec.
 */
#include "script/ui/cmdhistdlg.h"

#include "edit/cmdhistory.h"
#include "settings/cmdcatalog.h"
#include "settings/cmdids_script.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kShownCodes = 100;

}  // namespace

std::vector<CCmdHistDlg::SRow> CCmdHistDlg::rowsFor(const std::vector<uint32_t> &recent)
{
    std::vector<SRow> rows;
    // With the codes {c0, k1, k2} the loop below takes i = 2, then 1, and gives k2, k1. With 250
    // codes n is 100, i runs from 99 down to 1 and at most 99 rows come out. An empty list or a
    // single code gives no rows.
    const size_t n = std::min(recent.size(), size_t(kShownCodes));
    // recent[0] is the command that opened the dialog.
    for (size_t i = n; i-- > 1;) {
        const uint32_t c = recent[i];
        SRow r;
        r.value = c;
        if (CCmdHistory::isKey(c)) {
            // A unit above 0xFF gets four digits and a smaller one two: U+3042 shows as 0x3042 and
            // 'A' as 0x41. Of the smaller ones those outside 0x20 to 0x7E get no text, which keeps
            // control characters out of the column.
            const char16_t u = CCmdHistory::keyUnit(c);
            r.type = QStringLiteral("key");
            if (u > 0xFF) {
                r.code = QStringLiteral("0x%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
                r.text = QString(QChar(u));
            } else {
                r.code = QStringLiteral("0x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
                if (u >= 0x20 && u <= 0x7E)
                    r.text = QString(QChar(u));
            }
        } else if (CCmdHistory::isCommand(c) && CCmdHistory::commandId(c) != ID_COMMAND_HISTORY) {
            const int id = CCmdHistory::commandId(c);
            r.type = QStringLiteral("CMD");
            r.code = QString::number(id);
            r.text = commandDisplayName(quint32(id));
        } else {
            continue;
        }
        rows.push_back(r);
    }
    return rows;
}

CCmdHistDlg::CCmdHistDlg(const std::vector<uint32_t> &recent, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("コマンド履歴"));
    m_rows = rowsFor(recent);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("type"), QStringLiteral("code"), QStringLiteral("文字・ｺﾏﾝﾄﾞ概要")});
    m_list->setColumnWidth(0, 48);
    // Wide enough for a code of four hexadecimal digits.
    m_list->setColumnWidth(1, 64);
    m_list->setColumnWidth(2, 196);
    // One item per row in the same order; sorting or removing items alone would break the shared
    // index.
    for (const SRow &r : m_rows)
        new QTreeWidgetItem(m_list, {r.type, r.code, r.text});
    if (m_list->topLevelItemCount() > 0)
        m_list->scrollToItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));

    auto *buttons = new QVBoxLayout;
    const struct {
        int id;
        const char16_t *text;
        std::function<void()> run;
    } defs[] = {
        {kDynMacroId, u"&DynMcr選択", [this] { selectDynamicMacro(); }},
        {kExecuteId, u"ｺﾏﾝﾄﾞ実行(&E)", [this] { chooseAction(Execute); }},
        {kScriptId, u"ｽｸﾘﾌﾟﾄ変換", [this] { chooseAction(ToScript); }},
        {kKeyMacroId, u"&KeyMacro変換", [this] { chooseAction(ToKeyboardMacro); }},
    };
    for (const auto &d : defs) {
        auto *b = new QPushButton(QString::fromUtf16(d.text), this);
        b->setObjectName(QStringLiteral("button%1").arg(d.id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, d.run);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("buttonCancel"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(480, 360);
}

void CCmdHistDlg::message(const QString &text)
{
    if (messageHook)
        messageHook(text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void CCmdHistDlg::selectDynamicMacro()
{
    // The search reads newest first: the bottom row first.
    std::vector<uint32_t> codes;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        codes.push_back(it->value);
    SRepeatedSequence found;
    if (findRepeatedSequence(codes, found) == 0) {
        message(QStringLiteral("ダイナミックマクロコマンド列は発見できませんでした。"));
        return;
    }
    const int n = int(m_rows.size());
    m_list->clearSelection();
    for (int i = found.start; i < found.start + found.length; ++i) {
        // Turns an index into the newest-first codes back into a row: with n = 10, start 0 and
        // length 3 the rows 9, 8 and 7 are selected.
        QTreeWidgetItem *item = m_list->topLevelItem(n - 1 - i);
        item->setSelected(true);
        // The Current flag moves the current item without touching the selection built so far.
        if (i == found.start)
            m_list->setCurrentItem(item, 0, QItemSelectionModel::Current);
    }
    m_list->setFocus();
}

void CCmdHistDlg::chooseAction(EAction action)
{
    // Cleared first, since a call that finds nothing selected leaves the dialog open and another
    // one may follow.
    m_selected.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            m_selected.push_back(m_rows[size_t(i)].value);
    if (m_selected.empty()) {
        message(action == Execute ? QStringLiteral("実行するコマンド列が選択されていません。")
                : action == ToKeyboardMacro ? QStringLiteral("キーボードマクロ化するコマンド列が選択されていません。")
                                            : QStringLiteral("スクリプト化するコマンド列が選択されていません。"));
        return;
    }
    m_action = action;
    accept();
}
