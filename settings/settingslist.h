#pragma once
// The rules of the settings property list without its window: the value
// record of every catalogue entry, which rows are listed under which
// headings, the value texts, in-place edit values and range checks, stepping
// through value labels, searching the labels, the path text of a row and
// writing the values back to the settings.
//
// Records are catalogue indexes; rows are positions in the listed rows.

#include "settings/settingscatalog.h"

#include <QString>
#include <QStringList>

#include <vector>

class CGlobalSettings;
class CTypeSettings;

struct SSettingsItemValue {
    bool expanded = true;  // headings: whether their rows are listed
    uint8_t boolValue = 0;
    uint8_t kind = 0;
    int32_t intValue = 0;  // also the enumeration or font index and the colour
    QString text;
    QStringList valueLabels;  // for font items the face names
    const QString *description = nullptr;
};

// What a step of the value (Space, Backspace) asks the window to do.
enum class EStepAction { None, Changed, StartEdit, PickColor, Expand };

class CSettingsListModel {
public:
    // catalogue: null for the program's catalogue (tests give their own).
    explicit CSettingsListModel(const std::vector<SSettingsItem> *catalogue = nullptr);

    // Fills the value records from the settings being edited (either may be
    // absent; without type settings only the global part is listed).
    // fontFaces: monospaced Japanese faces; latinFaces: those added for the
    // Latin print font.
    void build(CGlobalSettings *global, CTypeSettings *type, const QStringList &fontFaces = QStringList(),
               const QStringList &latinFaces = QStringList());
    // Records 0 .. recordCount() - 1 are edited.
    int recordCount() const { return m_count; }
    const SSettingsItem &item(int record) const { return (*m_catalogue)[size_t(record)]; }
    const SSettingsItemValue &value(int record) const { return m_values[size_t(record)]; }
    SSettingsItemValue &value(int record) { return m_values[size_t(record)]; }
    CTypeSettings *typeSettings() const { return m_type; }

    // ---- listing ----
    // Lists the rows with a level limit (0: none) and, when section is not
    // negative, that section's heading opened (see listRows). Returns the
    // row to select (-1: none named).
    int listRows(int limit, int section = -1);
    const std::vector<int> &rows() const { return m_rows; }
    int rowOf(int record) const;
    int recordAt(int row) const { return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : -1; }
    // Display level 1-9; false when nothing changed (same level, not forced).
    bool setDisplayLevel(int level, bool force);
    int displayLevel() const { return m_level; }
    // Expands or collapses a heading by hand (the current level is cleared).
    void setExpanded(int record, bool expanded);
    // The expanded flags of the headings in catalogue order, and back.
    std::vector<bool> expandedFlags() const;
    void setExpandedFlags(const std::vector<bool> &flags);
    // The parent heading of a record, or -1.
    int parentHeading(int record) const;
    bool isHeading(int record) const { return item(record).source == SrcHeading; }

    // ---- texts ----
    QString labelText(int record) const;
    QString valueText(int record) const;
    QString typeNameShown() const;
    // "[heading]-[heading]-[label] : value" of a record; the description too.
    QString itemPathText(int record, QString *description = nullptr) const;

    // ---- changes ----
    bool isChanged(int record) const { return m_changed[size_t(record)]; }
    void setChanged(int record, bool changed) { m_changed[size_t(record)] = changed; }
    // The value label list of a record (booleans: their own labels only).
    QStringList labelsOf(int record) const;
    // Chooses value label index n (a boolean only when it changes).
    void chooseLabel(int record, int n);
    // Space (forward) and Backspace.
    EStepAction step(int record, bool forward);
    // The button column of an integer: +1 or -1 within the range.
    void spin(int record, bool up);
    void setColor(int record, uint32_t rgb);
    void setText(int record, const QString &text);

    // ---- in-place edit ----
    QString editText(int record) const;
    // Stores an edited text at once (integers by decimal conversion, colours
    // from hexadecimal "#rrggbb", other texts as they are).
    void storeEditText(int record, const QString &text);
    // Whether an integer lies in its range (an unranged one: in 32 bits);
    // lo and hi receive the range.
    bool inRange(int record, int &lo, int &hi) const;
    // Sets an out-of-range integer to the nearer bound.
    void clampToRange(int record);
    static QString rangeMessage(int lo, int hi);

    // ---- search ----
    // Next record (after current, wrapping) whose label holds text, ignoring
    // case and width; -1 when none or when the text is not a valid pattern
    // (error then set).
    int findRecord(const QString &text, int current, bool forward, QString *error = nullptr) const;

    // ---- writing back ----
    void applyValues(CGlobalSettings *global, CTypeSettings *type, bool onlyChanged) const;

private:
    const std::vector<SSettingsItem> *m_catalogue;
    std::vector<SSettingsItemValue> m_values;
    std::vector<bool> m_changed;
    std::vector<bool> m_overflow;  // an edited integer beyond 32 bits
    std::vector<int> m_rows;
    CGlobalSettings *m_global = nullptr;
    CTypeSettings *m_type = nullptr;
    int m_count = 0;
    int m_level = 0;
};
