/*
 * Shows the texts that begin with what the user has typed and completes the edit from the selected
 * row. Typing reaches editChanged, which stores the new filter, refills the list and writes the
 * completion back into the edit. An event filter on the edit and the list turns keys into row
 * moves, a shorter filter, cancelling or taking the text. The code's own writes to the edit would
 * look like typing, so m_inUpdate is set around them and editChanged then does nothing. The lists
 * and switches must be set before prepare first runs, because it builds the columns only once.
 */
#include "outline/ui/completiondlg.h"

#include "settings/colornames.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These two columns are fixed; the places of the others depend on which lists are filled and are
// worked out in refill.
constexpr int kMarkerColumn = 0;
constexpr int kTextColumn = 1;

QColor qcolorOf(uint32_t colorRef)
{
    // Red is in the lowest byte: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives pure blue.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Folds only A to Z by adding 32 ("A" 65 becomes "a" 97); all other characters must be identical.
bool startsWithAsciiNoCase(const QString &text, const QString &prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i].unicode(), b = prefix[i].unicode();
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

}  // namespace

// Builds only what does not depend on the caller's data; columns, title and rows wait for prepare,
// as the public fields are still unset here.
CCompletionDlg::CCompletionDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("入力補完"));
    m_edit = new QLineEdit(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    auto *help = new QLabel(QStringLiteral("help:↑^P ^K ↓^N ^J でｶｰｿﾙ上下移動"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_list, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(help, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(640, 420);

    // OK goes through takeRowAndAppend and not straight to accept, so that resultText holds the
    // completed text and not just the typed part.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { takeRowAndAppend(QString()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CCompletionDlg::editChanged);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        selectRow(m_list->indexOfTopLevelItem(item));
    });
    // The row is selected first because taking reads the edit, which selectRow fills.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        selectRow(m_list->indexOfTopLevelItem(item));
        takeRowAndAppend(QString());
    });
    // Both widgets are watched so that the keys work whichever of them has the focus.
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
}

CCompletionDlg::~CCompletionDlg() = default;

// The text column gets the room that missing columns leave: texts only 260 + 400 = 660, with
// formats 100 + 400 = 500, with descriptions only 260, with both 100.
int CCompletionDlg::textColumnWidth() const
{
    if (colourMode)
        return 100;
    return (formats.isEmpty() ? 260 : 100) + (descriptions.isEmpty() ? 400 : 0);
}

// The columns, the filter in the edit and the first fill; done once, before
// the dialog shows (tests call the operations without running it).
void CCompletionDlg::prepare()
{
    if (m_prepared)
        return;
    // Set before the work, because editChanged below leads to refill, which calls prepare again.
    m_prepared = true;
    QStringList headers{QString(), QStringLiteral("text")};
    QList<int> widths{16, textColumnWidth()};
    if (colourMode) {
        headers << QStringLiteral("色");
        widths << 160;
    } else if (!formats.isEmpty()) {
        headers << QStringLiteral("書式");
        widths << 160;
    }
    if (!descriptions.isEmpty()) {
        headers << QStringLiteral("説明");
        widths << 400;
    }
    m_list->setColumnCount(int(headers.size()));
    m_list->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        m_list->setColumnWidth(i, widths[i]);
    if (colourMode)
        setWindowTitle(QStringLiteral("色選択"));
    if (!title.isEmpty())
        setWindowTitle(title);
    resultText = filter;
    m_inUpdate = true;
    m_edit->setText(filter);
    m_inUpdate = false;
    // Called directly, since the signal is held off by the flag and an empty filter would not
    // change the edit's text at all.
    editChanged(filter);
}

int CCompletionDlg::exec()
{
    prepare();
    m_edit->setFocus();
    return QDialog::exec();
}

bool CCompletionDlg::matches(const QString &text) const
{
    if (filter.isEmpty())
        return true;
    return ignoreCase ? startsWithAsciiNoCase(text, filter) : text.startsWith(filter);
}

int CCompletionDlg::refill()
{
    prepare();
    m_list->clear();
    // Colours and formats share column 2. Descriptions come after it in column 3, or move up to 2
    // when neither is shown.
    const int extra = colourMode || !formats.isEmpty() ? 2 : -1;
    const int descColumn = descriptions.isEmpty() ? -1 : (extra >= 0 ? 3 : 2);
    // An index among the rows shown, not into texts, because the filter may have skipped some. The
    // first row with the wanted colour wins.
    int remembered = -1;
    QList<QTreeWidgetItem *> rows;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!matches(texts[i]))
            continue;
        auto *item = new QTreeWidgetItem;
        item->setText(kTextColumn, texts[i]);
        if (colourMode) {
            uint32_t value = 0;
            if (colorFromName(texts[i], value)) {
                item->setBackground(2, qcolorOf(value));
                if (remembered < 0 && value == colourValue)
                    remembered = int(rows.size());
            }
        } else if (extra >= 0 && i < formats.size()) {
            item->setText(2, formats[i]);
        }
        // The lists run parallel by the index in texts; a shorter one simply leaves its cells
        // empty.
        if (descColumn >= 0 && i < descriptions.size())
            item->setText(descColumn, descriptions[i]);
        rows << item;
    }
    m_list->addTopLevelItems(rows);
    if (rows.isEmpty())
        return 0;
    QTreeWidgetItem *chosen = rows[remembered >= 0 ? remembered : 0];
    m_list->setCurrentItem(chosen);
    chosen->setSelected(true);
    chosen->setText(kMarkerColumn, QStringLiteral("*"));
    m_list->scrollToItem(chosen);
    return int(rows.size());
}

void CCompletionDlg::refillAndComplete()
{
    // The old value is restored, not false, since callers such as backspaceFilter have the flag
    // set already and still rely on it.
    const bool was = m_inUpdate;
    m_inUpdate = true;
    if (refill() == 0) {
        // Without a matching row the typed text stays, with the cursor behind it.
        m_edit->setCursorPosition(int(filter.size()));
    } else if (const int row = selectedIndex(); row >= 0) {
        const QString text = m_list->topLevelItem(row)->text(kTextColumn);
        if (text.size() >= filter.size()) {
            // Keeps the letters as typed: under ignoreCase, filter "ab" and row "ABC" show "abC"
            // with "C" selected. The next key then replaces the selected rest.
            m_edit->setText(filter + text.mid(filter.size()));
            m_edit->setSelection(int(filter.size()), int(text.size() - filter.size()));
        }
    }
    m_inUpdate = was;
}

void CCompletionDlg::editChanged(const QString &text)
{
    // Leaves here when the dialog itself changed the edit; otherwise a completion would be taken
    // for the new filter.
    if (m_inUpdate)
        return;
    m_inUpdate = true;
    resultText = text;
    filter = text;
    refillAndComplete();
    m_inUpdate = false;
}

int CCompletionDlg::selectedIndex() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

void CCompletionDlg::selectRow(int index)
{
    if (index < 0)
        index = selectedIndex();
    if (index < 0 || index >= m_list->topLevelItemCount())
        return;
    // Clears all the markers first, so that only one row carries the star.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setText(kMarkerColumn, QString());
    QTreeWidgetItem *item = m_list->topLevelItem(index);
    item->setText(kMarkerColumn, QStringLiteral("*"));
    m_list->setCurrentItem(item);
    const QString text = item->text(kTextColumn);
    const bool was = m_inUpdate;
    m_inUpdate = true;
    m_edit->setText(text);
    resultText = text;
    // With filter "ab" and text "abcde", 2 characters stay unselected and 3 are selected. The
    // minimum keeps the selection valid for a text shorter than the filter.
    const int keep = int(std::min(filter.size(), text.size()));
    m_edit->setSelection(keep, int(text.size()) - keep);
    m_inUpdate = was;
}

void CCompletionDlg::selectNext()
{
    const int n = m_list->topLevelItemCount();
    if (n == 0)
        return;
    const int row = selectedIndex();
    // Of 3 rows, row 2 goes on to 0; with no current row the first is taken.
    const int next = row < 0 || row + 1 >= n ? 0 : row + 1;
    m_list->scrollToItem(m_list->topLevelItem(next));
    selectRow(next);
}

void CCompletionDlg::selectPrevious()
{
    const int n = m_list->topLevelItemCount();
    if (n == 0)
        return;
    const int row = selectedIndex();
    // Row 0 and no current row (-1) both lead to the last row.
    const int prev = row <= 0 ? n - 1 : row - 1;
    m_list->scrollToItem(m_list->topLevelItem(prev));
    selectRow(prev);
}

void CCompletionDlg::backspaceFilter()
{
    // Shortens the filter and not the edit's text: deleting in the edit would only remove the
    // selected rest, which would then be completed again.
    if (!filter.isEmpty())
        filter.chop(1);
    const bool was = m_inUpdate;
    m_inUpdate = true;
    m_edit->setText(filter);
    resultText = filter;
    refillAndComplete();
    m_inUpdate = was;
}

void CCompletionDlg::takeRowAndAppend(const QString &suffix)
{
    // Reads the edit and not the list, so a typed text that matches no row can be returned as
    // well.
    resultText = m_edit->text() + suffix;
    done(QDialog::Accepted);
}

bool CCompletionDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Selects the completed part again when the edit gets the focus; returning false lets the edit
    // handle the event too.
    if (event->type() == QEvent::FocusIn && watched == m_edit) {
        if (m_edit->text().size() > filter.size())
            m_edit->setSelection(int(filter.size()), int(m_edit->text().size() - filter.size()));
        else
            m_edit->deselect();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool onList = watched == m_list;
    switch (key->key()) {
    case Qt::Key_Up:
        selectPrevious();
        return true;
    case Qt::Key_Down:
        selectNext();
        return true;
    case Qt::Key_K:
    case Qt::Key_P:
        // In the edit a plain K or P has to remain typable, so Ctrl is needed there; on the list K
        // alone is enough, but P is not.
        if (ctrl || (onList && key->key() == Qt::Key_K)) {
            selectPrevious();
            return true;
        }
        break;
    case Qt::Key_J:
    case Qt::Key_N:
    case Qt::Key_L:
        if (ctrl || (onList && key->key() == Qt::Key_J)) {
            selectNext();
            return true;
        }
        break;
    // Moving the cursor would undo the selection of the completed part, so these keys stop here.
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    case Qt::Key_Space:
        takeRowAndAppend(QStringLiteral(" "));
        return true;
    // Which code a shifted key reports depends on the keyboard layout, so three codes share this
    // branch. Without Shift or acceptEquals the character is typed normally.
    case Qt::Key_Minus:
    case Qt::Key_Equal:
    case Qt::Key_Underscore:
        if (acceptEquals && (key->modifiers() & Qt::ShiftModifier)) {
            takeRowAndAppend(QStringLiteral("="));
            return true;
        }
        break;
    case Qt::Key_BracketLeft:
        if (ctrl) {
            reject();
            return true;
        }
        break;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Backspace:
        backspaceFilter();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeRowAndAppend(QString());
        return true;
    default:
        break;
    }
    // Keys that left the switch by break are not consumed here, so ordinary letters get to the
    // edit and narrow the filter.
    return QDialog::eventFilter(watched, event);
}
