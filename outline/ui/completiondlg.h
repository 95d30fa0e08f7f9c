#pragma once
// CCompletionDlg: the modal picker that lets the user choose one text of a
// list by typing its beginning. The caller fills up to three parallel lists
// (text, format, description), may preset the filter, a title and the
// switches, runs exec() and reads resultText after it returned Accepted.
//
// The list shows the rows whose text starts with the filter (ASCII letters
// without case under ignoreCase); the edit completes the typed text with the
// rest of the selected row, that rest selected, so typing narrows further.
// Keys: Up, Ctrl+K, Ctrl+P (K on the list) select the previous row; Down,
// Ctrl+J, Ctrl+N, Ctrl+L (J on the list) the next, both wrapping; Space takes
// the row and appends " "; Shift+minus under acceptEquals takes it and
// appends "="; Ctrl+[ cancels; Backspace shortens the filter; Left, Right,
// Home and End are swallowed. In colour mode the rows are colour names with
// a swatch column, and the row naming colourValue is selected first.

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CCompletionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCompletionDlg(QWidget *parent = nullptr);
    ~CCompletionDlg() override;

    QString resultText;
    QString filter;
    QStringList texts, formats, descriptions;
    QString title;
    bool acceptEquals = false;
    bool ignoreCase = false;
    bool colourMode = false;
    uint32_t colourValue = 0;  // COLORREF (0x00BBGGRR)

    int exec() override;

    // Fills the list with the matching rows and selects the remembered colour
    // row or the first; the number of rows.
    int refill();
    // refill, then the edit shows the filter and the selected row's rest.
    void refillAndComplete();
    // Marks the row (-1: the selected one), puts its text into the edit with
    // the part beyond the filter selected.
    void selectRow(int index);
    void selectNext();
    void selectPrevious();
    void backspaceFilter();

    // For tests and callers that drive the dialog without running it.
    QLineEdit *edit() const { return m_edit; }
    QTreeWidget *list() const { return m_list; }
    // The text column's width in pixels (660 with texts only).
    int textColumnWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepare();
    void editChanged(const QString &text);
    void takeRowAndAppend(const QString &suffix);
    bool matches(const QString &text) const;
    int selectedIndex() const;

    QLineEdit *m_edit = nullptr;
    QTreeWidget *m_list = nullptr;
    bool m_inUpdate = false;
    bool m_prepared = false;
};
