#pragma once
// Layout helpers over a file type's values: tab stops, display columns of a
// text, the cell separator of the table view and the indent words. No
// virtual functions: layout asks them on every line. CTypeSettings derives
// from it (through CTypeRules); code that holds only a CTypeSettings pointer
// reaches it through typeLayoutOf().

#include "settings/typevalues.h"

#include <QString>

class CTypeSettings;

struct STypeLayout : STypeValues {
    // 1-based display columns.
    int nextTabStop(int column) const;
    int columnAfter(const char16_t *text, int count, int startColumn) const;
    int indexAtColumn(const char16_t *first, const char16_t *last, int &column, int startColumn) const;
    char16_t cellSeparator() const;
    bool isIndentWord(const QString &word) const;
};

// The layout helpers of a type's settings; null for null.
STypeLayout *typeLayoutOf(CTypeSettings *ts);
const STypeLayout *typeLayoutOf(const CTypeSettings *ts);
