// The rows of the heading-rule editor.

#include "outline/headingrules.h"

#include "settings/typerules.h"

#include <algorithm>

// Keeps heading rules sorted by level while they are edited. Changes of level remove the row and
// pass it through insertRuleRow, which alone picks a row's place and thereby holds the order.
// loadFrom takes the rows over as they come, without sorting them.
int CHeadingRuleRows::insertRuleRow(int level, int icon, const QString &pattern, const QString &heading)
{
    level = std::clamp(level, kMinLevel, kMaxLevel);
    // With levels 1, 2, 2, 3 a new row of level 2 stops at the 3 and gets index 3.
    const auto at =
        std::find_if(m_rows.begin(), m_rows.end(), [level](const SHeadingRuleRow &r) { return r.level > level; });
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, SHeadingRuleRow{level, std::clamp(icon, 0, 3), pattern, heading});
    return index;
}

void CHeadingRuleRows::removeRow(int row)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows.erase(m_rows.begin() + row);
}

int CHeadingRuleRows::replaceRow(int row, int level, int icon, const QString &pattern, const QString &heading)
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    SHeadingRuleRow &r = m_rows[size_t(row)];
    if (r.level == level) {
        r.icon = std::clamp(icon, 0, 3);
        r.pattern = pattern;
        r.heading = heading;
        return row;
    }
    // The old row goes first, so the returned index no longer counts it.
    removeRow(row);
    return insertRuleRow(level, icon, pattern, heading);
}

int CHeadingRuleRows::moveLevel(int row, int delta)
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    // A copy, because removeRow erases the element before its values are inserted again.
    const SHeadingRuleRow r = m_rows[size_t(row)];
    const int level = r.level + delta;
    if (level < kMinLevel || level > kMaxLevel)
        return -1;
    removeRow(row);
    return insertRuleRow(level, r.icon, r.pattern, r.heading);
}

QString CHeadingRuleRows::indentedPattern(const SHeadingRuleRow &row)
{
    return QString(2 * std::max(0, row.level - 1), u' ') + row.pattern;
}

int CHeadingRuleRows::patternKind(const QString &pattern)
{
    // Tested first, so "^1" is a regular expression and not a sequence number.
    if (pattern.startsWith(u'^'))
        return 3;
    return pattern.contains(u'1') ? 2 : 1;
}

void CHeadingRuleRows::loadFrom(const CTypeRules &ts)
{
    m_rows.clear();
    for (const SOutlineHeading &h : ts.outlineHeadings)
        m_rows.push_back(SHeadingRuleRow{h.level, h.icon, h.pattern, h.headingTemplate});
}

void CHeadingRuleRows::storeTo(CTypeRules &ts) const
{
    ts.outlineHeadings.clear();
    for (const SHeadingRuleRow &r : m_rows)
        ts.outlineHeadings.emplace_back(r.level, patternKind(r.pattern), r.pattern, r.heading, r.icon);
    ts.compileOutlineHeadings();
}
