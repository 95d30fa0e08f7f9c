// The settings property list (see propertylist.h).

#include "settings/ui/propertylist.h"

#include "engine/ui/dialogbuttons.h"
#include "engine/ui/filechooser.h"
#include "settings/colornames.h"

#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

ColorNamePickerFn &colorPicker()
{
    // An empty function means that no replacement is installed, and pickColorName then shows its
    // own dialog.
    static ColorNamePickerFn fn;
    return fn;
}

// The value keeps red in the lowest byte, then green, then blue: 0x00FF8040 gives red 64, green
// 128 and blue 255. A value with any of the top eight bits set is no plain colour and gives an
// invalid QColor, which fillRow tests for.
QColor qcolorOf(uint32_t v)
{
    if (v & 0xFF000000u)
        return QColor();
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

enum { ColLabel, ColValue, ColButton };

}  // namespace

void setColorNamePicker(ColorNamePickerFn fn)
{
    colorPicker() = std::move(fn);
}

// The name serves both ways: on entry it preselects the equal row, on success it holds the choice,
// and after a cancel of the dialog it is unchanged.
bool pickColorName(QWidget *parent, QString &name)
{
    if (colorPicker())
        return colorPicker()(parent, name);
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("色名"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *list = new QListWidget(&dlg);
    QStringList names;
    listColorNames(names);
    for (const QString &n : names) {
        uint32_t v = 0;
        colorFromName(n, v);
        QPixmap swatch(16, 16);
        swatch.fill(qcolorOf(v));
        auto *item = new QListWidgetItem(QIcon(swatch), n, list);
        if (n == name)
            list->setCurrentItem(item);
    }
    layout->addWidget(list);
    layout->addWidget(okCancelButtons(&dlg));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    dlg.resize(260, 420);
    if (dlg.exec() != QDialog::Accepted || !list->currentItem())
        return false;
    name = list->currentItem()->text();
    return true;
}

static QStringList fixedFaces(QFontDatabase::WritingSystem ws)
{
    QStringList out;
    for (const QString &f : QFontDatabase::families(ws)) {
        // On Windows a face name with a leading @ is the variant for vertical text, which is left
        // out here.
        if (!f.startsWith(u'@') && QFontDatabase::isFixedPitch(f))
            out.append(f);
    }
    return out;
}

QStringList japaneseFixedFontFaces()
{
    return fixedFaces(QFontDatabase::Japanese);
}

QStringList latinFixedFontFaces()
{
    return fixedFaces(QFontDatabase::Latin);
}

// ---------------------------------------------------------------- CPropListCtrl

CPropListCtrl::CPropListCtrl(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(3);
    setHorizontalHeaderLabels({QStringLiteral("Option"), QStringLiteral("Value"), QString()});
    horizontalHeader()->resizeSection(ColLabel, 240);
    horizontalHeader()->resizeSection(ColValue, 210);
    horizontalHeader()->resizeSection(ColButton, 17);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(ColButton, QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The table's own editors stay off; values are edited only through the QLineEdit of startEdit,
    // which passes the text to the model.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Letters are commands in keyPressEvent; an input method would take them for composing text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { postItemInfo(); });
}

int CPropListCtrl::buildRows(CGlobalSettings *global, CTypeSettings *type, int section,
                             const std::vector<bool> *savedExpanded)
{
    // The font lists are looked up only when type is given; otherwise empty lists go in. The order
    // matters: build sets up the records, the saved flags apply to those, and relist shows the
    // rows that listRows leaves in the model.
    m_model.build(
        global, type, type ? japaneseFixedFontFaces() : QStringList(), type ? latinFixedFontFaces() : QStringList());
    if (savedExpanded)
        m_model.setExpandedFlags(*savedExpanded);
    const int select = m_model.listRows(section >= 0 ? 2 : 0, section);
    relist();
    return select;
}

void CPropListCtrl::relist()
{
    // Row numbers change with the listing, so the current position is kept as a record number. A
    // record that has no row afterwards is not selected again. Signals are blocked meanwhile, so a
    // caller that needs the item info posts it itself.
    const int keep = currentRecord();
    QSignalBlocker block(this);
    clearContents();
    setRowCount(int(m_model.rows().size()));
    for (int row = 0; row < rowCount(); ++row)
        fillRow(row);
    const int row = m_model.rowOf(keep);
    if (row >= 0)
        setCurrentCell(row, ColLabel);
}

void CPropListCtrl::fillRow(int row)
{
    const int r = m_model.recordAt(row);
    if (r < 0)
        return;
    const SSettingsItem &it = m_model.item(r);
    const SSettingsItemValue &v = m_model.value(r);
    // Full-width blanks and marks keep every row's label at the same place.
    QString label = QString(it.level, QChar(0x3000));
    // The mark lands at index it.level: at level 2 two blanks stand at 0 and 1 and the mark at 2.
    // startEdit overwrites the character at that index, so there must be exactly one here.
    if (m_model.isHeading(r))
        label += v.expanded ? QStringLiteral("⊟") : QStringLiteral("⊞");
    else
        label += m_model.isChanged(r) ? QStringLiteral("＊") : QStringLiteral("\u3000");
    label += m_model.labelText(r);
    auto *labelItem = new QTableWidgetItem(label);
    labelItem->setToolTip(m_model.labelText(r));
    if (m_model.isHeading(r)) {
        QFont f = font();
        f.setBold(true);
        labelItem->setFont(f);
    }
    setItem(row, ColLabel, labelItem);
    QString valueText = m_model.valueText(r);
    // A line break would spoil the one-line row; only the shown text is changed, the model keeps
    // the break.
    valueText.replace(u'\n', u' ');
    setItem(row, ColValue, new QTableWidgetItem(valueText));
    auto *button = new QTableWidgetItem;
    if (!m_model.isHeading(r)) {
        switch (it.kind) {
        case KindBool:
            // Two or more value labels mean that clickCell opens a list; otherwise the mark is the
            // state itself and a click steps it.
            button->setText(v.valueLabels.size() >= 2 ? QStringLiteral("▼")
                            : v.boolValue             ? QStringLiteral("☑")
                                                      : QStringLiteral("☐"));
            break;
        case KindEnum:
        case KindFont:
            button->setText(QStringLiteral("▼"));
            break;
        case KindFile:
        case KindFolder:
            button->setText(QStringLiteral("…"));
            break;
        case KindInt:
            button->setText(QStringLiteral("↕"));
            break;
        case KindColor: {
            const QColor c = qcolorOf(uint32_t(v.intValue));
            if (c.isValid())
                button->setBackground(c);
            break;
        }
        default:
            break;
        }
    }
    button->setTextAlignment(Qt::AlignCenter);
    setItem(row, ColButton, button);
}

void CPropListCtrl::refreshRecord(int record)
{
    const int row = m_model.rowOf(record);
    if (row < 0)
        return;
    QSignalBlocker block(this);
    // fillRow replaces the row's items, so the current cell is set again. It is the row that was
    // current, which need not be the one refreshed.
    const int cur = currentRow();
    fillRow(row);
    setCurrentCell(cur, ColLabel);
}

void CPropListCtrl::selectRecord(int record)
{
    int row = m_model.rowOf(record);
    if (row < 0)
        return;
    setCurrentCell(row, ColLabel);
    scrollToItem(item(row, ColLabel));
}

void CPropListCtrl::setDisplayLevel(int level, int section, bool force)
{
    // The relisting would destroy an open editor, so it is closed first; when its number is out of
    // range the edit goes on and the listing stays.
    if (!endEdit(false))
        return;
    if (section >= 0) {
        const int row = m_model.listRows(2, section);
        relist();
        if (row >= 0)
            moveTo(row);
        return;
    }
    if (m_model.setDisplayLevel(level, force))
        relist();
    if (currentRow() < 0 && rowCount() > 0)
        setCurrentCell(0, ColLabel);
}

void CPropListCtrl::postItemInfo()
{
    QString description;
    const QString path = itemPathText(&description);
    Q_EMIT itemInfoChanged(path, description);
}

QString CPropListCtrl::itemPathText(QString *description) const
{
    return m_model.itemPathText(currentRecord(), description);
}

void CPropListCtrl::moveTo(int row)
{
    // Rows out of range are ignored, so J on the last row and K on the first do nothing.
    if (row < 0 || row >= rowCount())
        return;
    setCurrentCell(row, ColLabel);
    scrollToItem(item(row, ColLabel));
}

void CPropListCtrl::toggleHeading(int record)
{
    m_model.setExpanded(record, !m_model.value(record).expanded);
    relist();
    selectRecord(record);
}

// ---------------------------------------------------------------- acting on cells

void CPropListCtrl::clickCell(int row, int column, bool lowerHalf)
{
    const int r = m_model.recordAt(row);
    if (r < 0)
        return;
    m_lastRecord = r;
    if (m_model.isHeading(r)) {
        toggleHeading(r);
        return;
    }
    const SSettingsItem &it = m_model.item(r);
    // The button cell acts by itself for numbers, colours and paths. Other kinds leave the switch
    // and go on as if the value cell had been clicked.
    if (column == ColButton) {
        switch (it.kind) {
        case KindInt:
            m_model.spin(r, !lowerHalf);
            refreshRecord(r);
            postItemInfo();
            return;
        case KindColor:
            pickColor(r);
            return;
        case KindFile:
        case KindFolder:
            chooseFileOrFolder(r);
            return;
        default:
            break;
        }
    }
    if (column == ColLabel)
        return;
    switch (it.kind) {
    case KindBool:
        if (m_model.value(r).valueLabels.size() >= 2)
            popupLabels(row);
        else
            m_model.step(r, true);
        break;
    case KindEnum:
    case KindFont:
        popupLabels(row);
        break;
    default:
        startEdit(row);
        return;
    }
    refreshRecord(r);
    postItemInfo();
}

void CPropListCtrl::popupLabels(int row)
{
    const int r = m_model.recordAt(row);
    const QStringList labels = m_model.labelsOf(r);
    QMenu menu(this);
    for (int i = 0; i < labels.size(); ++i) {
        QAction *a = menu.addAction(labels[i]);
        // The index travels with the action, so two labels with the same text are still told
        // apart.
        a->setData(i);
    }
    const QRect cell = visualRect(model()->index(row, ColValue));
    QAction *chosen = menu.exec(viewport()->mapToGlobal(cell.bottomLeft()));
    if (chosen)
        m_model.chooseLabel(r, chosen->data().toInt());
}

void CPropListCtrl::pickColor(int record)
{
    QString name;
    colorNameOf(uint32_t(m_model.value(record).intValue), name);
    if (!pickColorName(this, name))
        return;
    uint32_t v = 0;
    if (!colorFromName(name, v))
        return;
    m_model.setColor(record, v);
    refreshRecord(record);
    postItemInfo();
}

void CPropListCtrl::chooseFileOrFolder(int record)
{
    QString path = m_model.value(record).text;
    bool ok;
    if (m_model.item(record).kind == KindFolder)
        ok = chooseFolder(this, path);
    else
        ok = chooseFile(path, QStringLiteral("*"), path.isEmpty() ? QString() : QFileInfo(path).absolutePath(), this);
    if (!ok)
        return;
    m_model.setText(record, path);
    refreshRecord(record);
    postItemInfo();
}

// ---------------------------------------------------------------- in-place edit

void CPropListCtrl::startEdit(int row)
{
    if (!endEdit(false))
        return;
    const int r = m_model.recordAt(row);
    if (r < 0 || m_model.isHeading(r))
        return;
    const SSettingsItem &it = m_model.item(r);
    if (it.kind == KindBool || it.kind == KindEnum || it.kind == KindFont)
        return;
    m_editRecord = r;
    m_lastRecord = r;
    // Each keystroke goes straight into the model, so the number, the text and the changed flag
    // are saved for Esc to restore.
    m_savedInt = m_model.value(r).intValue;
    m_savedText = m_model.value(r).text;
    m_savedChanged = m_model.isChanged(r);
    m_edit = new QLineEdit;
    m_edit->setFont(font());
    m_edit->setFrame(false);
    m_edit->setText(m_model.editText(r));
    m_edit->installEventFilter(this);
    // textEdited comes from typing, not from setText(), so the text that endEdit puts back after a
    // range error is not stored through here.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_editRecord < 0)
            return;
        m_model.storeEditText(m_editRecord, text);
        const int row = m_model.rowOf(m_editRecord);
        if (row >= 0 && item(row, ColLabel)) {
            QString label = item(row, ColLabel)->text();
            const int at = m_model.item(m_editRecord).level;
            // Shows the changed mark at the place fillRow gave it, without refilling the row under
            // the open editor.
            if (label.size() > at)
                label[at] = QChar(0xFF0A);
            item(row, ColLabel)->setText(label);
        }
        postItemInfo();
    });
    setCurrentCell(row, ColLabel);
    setCellWidget(row, ColValue, m_edit);
    m_edit->setFocus();
    m_edit->selectAll();
}

// Closes the editor and returns true, also when none is open; false means that the number is out
// of range and the edit goes on. Cancelling skips the range test and restores what startEdit
// saved.
bool CPropListCtrl::endEdit(bool cancel)
{
    if (!m_edit)
        return true;
    const int r = m_editRecord;
    if (cancel) {
        m_model.value(r).intValue = m_savedInt;
        m_model.value(r).text = m_savedText;
        m_model.setChanged(r, m_savedChanged);
    } else {
        int lo, hi;
        if (!m_model.inRange(r, lo, hi)) {
            settingsMessage(this, CSettingsListModel::rangeMessage(lo, hi));
            // The model is clamped and the editor shows that value, so trying again to close can
            // succeed.
            m_model.clampToRange(r);
            if (m_edit) {
                m_edit->setText(m_model.editText(r));
                m_edit->setFocus();
            }
            return false;
        }
    }
    // The members are cleared before the widget goes, so a call that comes back here during the
    // removal finds no open edit and returns at once.
    QLineEdit *edit = m_edit;
    m_edit = nullptr;
    m_editRecord = -1;
    edit->removeEventFilter(this);
    const int row = m_model.rowOf(r);
    if (row >= 0)
        removeCellWidget(row, ColValue);  // deletes the editor
    else
        edit->deleteLater();
    refreshRecord(r);
    setFocus();
    postItemInfo();
    return true;
}

bool CPropListCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            // With Ctrl these keys insert a line break or a tab instead of ending the edit;
            // textEdited then carries the text to the model.
            if (ctrl) {
                m_edit->insert(k->key() == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\n"));
                Q_EMIT m_edit->textEdited(m_edit->text());
                return true;
            }
            {
                // Tested here ahead of endEdit, because endEdit would replace the typed number by
                // the clamped one.
                int lo, hi;
                if (!m_model.inRange(m_editRecord, lo, hi)) {
                    // The edit stays open with the number typed.
                    settingsMessage(this, CSettingsListModel::rangeMessage(lo, hi));
                    return true;
                }
            }
            endEdit(false);
            // The key is consumed, so it cannot also press the dialog's default button or move the
            // focus.
            return true;
        case Qt::Key_Escape:
            endEdit(true);
            return true;
        default:
            break;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- mouse and keys

void CPropListCtrl::mousePressEvent(QMouseEvent *e)
{
    if (m_edit && !endEdit(false))
        return;
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!idx.isValid() || e->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(e);
        return;
    }
    setCurrentCell(idx.row(), ColLabel);
    const QRect cell = visualRect(idx);
    // Splits the cell for numbers: with its top at 40 and a height of 20, the centre is 49, so a
    // press at 45 counts as the upper half and one at 55 as the lower.
    clickCell(idx.row(), idx.column(), e->position().y() > cell.center().y());
}

void CPropListCtrl::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    // A double click matters only on the label, where the single press does nothing but select;
    // the other cells and headings have already acted on the press.
    if (!idx.isValid() || idx.column() != ColLabel)
        return;
    const int r = m_model.recordAt(idx.row());
    if (r < 0 || m_model.isHeading(r))
        return;
    if (m_model.item(r).kind == KindBool) {
        clickCell(idx.row(), ColValue);
    } else if (m_model.item(r).kind != KindEnum && m_model.item(r).kind != KindFont) {
        startEdit(idx.row());
    }
}

void CPropListCtrl::focusInEvent(QFocusEvent *e)
{
    QTableWidget::focusInEvent(e);
    // Without a current row the keys would have no record to act on.
    if (currentRow() < 0 && rowCount() > 0)
        setCurrentCell(0, ColLabel);
}

bool CPropListCtrl::findRow(bool forward)
{
    QString error;
    // The search returns a record, which may have no row at the moment. The list is therefore
    // opened and filled again before selectRecord, which ignores records without a row.
    const int r = m_model.findRecord(m_searchText, currentRecord(), forward, &error);
    if (!error.isEmpty()) {
        settingsMessage(this, error);
        return false;
    }
    if (r < 0)
        return false;
    if (!endEdit(false))
        return false;
    m_model.setDisplayLevel(3, true);
    relist();
    selectRecord(r);
    setFocus();
    postItemInfo();
    return true;
}

void CPropListCtrl::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int row = currentRow();
    const int r = m_model.recordAt(row);
    // Tested before the general modifier check, which would pass Shift+N on to the table.
    if (mods == Qt::ShiftModifier && e->key() == Qt::Key_N) {
        findRow(false);
        return;
    }
    if (mods) {
        QTableWidget::keyPressEvent(e);
        return;
    }
    const int key = e->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        setDisplayLevel(key - Qt::Key_0, -1, false);
        return;
    }
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Backspace: {
        if (r < 0)
            return;
        m_lastRecord = r;
        // The model either changes the value itself or answers what the view has to do, such as
        // opening an editor; Space passes true, Backspace false.
        switch (m_model.step(r, key == Qt::Key_Space)) {
        case EStepAction::Changed:
            refreshRecord(r);
            postItemInfo();
            break;
        case EStepAction::StartEdit:
            startEdit(row);
            break;
        case EStepAction::PickColor:
            pickColor(r);
            break;
        case EStepAction::Expand:
            toggleHeading(r);
            break;
        case EStepAction::None:
            break;
        }
        return;
    }
    case Qt::Key_Right:
    case Qt::Key_L:
        // Right opens a closed heading and otherwise goes down one row, so pressing it again and
        // again opens and visits each heading in turn.
        if (r >= 0 && m_model.isHeading(r) && !m_model.value(r).expanded)
            toggleHeading(r);
        else
            moveTo(row + 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_H:
        // Left closes an open heading; on any other row it climbs to the parent heading, and a
        // second press closes that.
        if (r >= 0 && m_model.isHeading(r) && m_model.value(r).expanded)
            toggleHeading(r);
        else if (r >= 0)
            selectRecord(m_model.parentHeading(r));
        return;
    case Qt::Key_J:
        moveTo(row + 1);
        return;
    case Qt::Key_K:
        moveTo(row - 1);
        return;
    case Qt::Key_N:
        findRow(true);
        return;
    case Qt::Key_R:
        if (r >= 0 && !m_model.isHeading(r) && (m_model.item(r).kind == KindFile || m_model.item(r).kind == KindFolder))
            chooseFileOrFolder(r);
        return;
    case Qt::Key_Slash:
        Q_EMIT searchFocusRequested();
        return;
    default:
        QTableWidget::keyPressEvent(e);
    }
}
