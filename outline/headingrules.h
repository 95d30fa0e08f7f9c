#pragma once
// The rows of the heading-rule editor, decided without windows: rules kept
// ordered by level (a new rule goes after the rules of its level), moved a
// level up or down, replaced, and written back to a type's rule list with
// the pattern's kind read from its form ("^…" a regular expression, a "1"
// in it a sequence number, else literal text).

#include <QString>

#include <vector>

class CTypeRules;

struct SHeadingRuleRow {
    int level = 1;  // 1 (the highest) to 20
    int icon = 1;   // 0 the class image, 1 to 3 the heading images
    QString pattern;
    QString heading;
    friend bool operator==(const SHeadingRuleRow &, const SHeadingRuleRow &) = default;
};

class CHeadingRuleRows {
public:
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 20;

    const std::vector<SHeadingRuleRow> &rows() const { return m_rows; }
    // Inserts before the first row of a greater level; returns its index.
    int insertRuleRow(int level, int icon, const QString &pattern, const QString &heading);
    void removeRow(int row);
    // Replaces the row: in place when the level is the same, else at the
    // sorted place of the new level. Returns the row's new index.
    int replaceRow(int row, int level, int icon, const QString &pattern, const QString &heading);
    // One level up (towards 1) or down (towards 20); -1 when nothing moved,
    // else the row's new index.
    int moveLevel(int row, int delta);

    // The list column's text: the pattern after 2 × (level − 1) blanks.
    static QString indentedPattern(const SHeadingRuleRow &row);
    // Kind of a rule pattern: 3 regular expression, 2 sequence number, 1 literal.
    static int patternKind(const QString &pattern);

    void loadFrom(const CTypeRules &ts);
    // Replaces the type's rules by the rows and compiles them.
    void storeTo(CTypeRules &ts) const;

private:
    std::vector<SHeadingRuleRow> m_rows;
};
