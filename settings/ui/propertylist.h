#pragma once
// The settings property list: one row per listed catalogue record with its
// label, value and a button cell; values change by click, pop-up, spin,
// picker, vi-like keys or an in-place edit (see settings/settingslist.h for
// the rules).

#include "settings/settingslist.h"
#include "settings/ui/settingsmsg.h"

#include <QTableWidget>

#include <functional>

class QLineEdit;

// The colour-name picker of a colour row: true and the chosen colour name.
using ColorNamePickerFn = std::function<bool(QWidget *parent, QString &name)>;
void setColorNamePicker(ColorNamePickerFn fn);
bool pickColorName(QWidget *parent, QString &name);

// Monospaced screen fonts with Japanese characters (vertical "@" faces
// left out); latin: the monospaced faces with Latin characters.
QStringList japaneseFixedFontFaces();
QStringList latinFixedFontFaces();

class CPropListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CPropListCtrl(QWidget *parent = nullptr);

    // Fills the value records and the list; returns the row to select.
    int buildRows(CGlobalSettings *global, CTypeSettings *type, int section, const std::vector<bool> *savedExpanded);
    void applyValues(CGlobalSettings *global, CTypeSettings *type, bool onlyChanged) const
    {
        m_model.applyValues(global, type, onlyChanged);
    }
    // Level 1-9; with a section (>= 0) that section opened instead.
    void setDisplayLevel(int level, int section, bool force);
    // False when a range check refuses (the value is set to the nearer bound).
    bool endEdit(bool cancel);
    bool isEditing() const { return m_edit != nullptr; }
    QLineEdit *editor() const { return m_edit; }
    bool findRow(bool forward);
    QString itemPathText(QString *description = nullptr) const;

    void setSearchText(const QString &text) { m_searchText = text; }
    CSettingsListModel &listModel() { return m_model; }
    int currentRecord() const { return m_model.recordAt(currentRow()); }
    int lastRecord() const { return m_lastRecord; }
    void selectRecord(int record);
    // Relists from the model's rows, keeping the selected record when listed.
    void relist();
    // Acts on a cell as a click there would (column 1 value, 2 button;
    // lowerHalf: the lower half of the button cell).
    void clickCell(int row, int column, bool lowerHalf = false);
    // Starts the in-place edit of a row.
    void startEdit(int row);

Q_SIGNALS:
    void itemInfoChanged(const QString &path, const QString &description);
    void searchFocusRequested();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRow(int row);
    void refreshRecord(int record);
    void postItemInfo();
    void toggleHeading(int record);
    void popupLabels(int row);
    void pickColor(int record);
    void chooseFileOrFolder(int record);
    void moveTo(int row);

    mutable CSettingsListModel m_model;
    QLineEdit *m_edit = nullptr;
    int m_editRecord = -1;
    int32_t m_savedInt = 0;
    QString m_savedText;
    bool m_savedChanged = false;
    int m_lastRecord = -1;
    QString m_searchText;
};
