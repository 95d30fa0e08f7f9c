#pragma once
// The rules of one file type's settings, over its values and layout
// helpers: the three colouring rule lists (highlight, line comment, block
// comment) and the outline heading rules, with the matching the tokenizer,
// bracket matching and the outline ask per line. No virtual functions.
// CTypeSettings derives from it; code that holds only a CTypeSettings
// pointer reaches it through typeRulesOf().

#include "settings/outlineheading.h"
#include "settings/typelayout.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CStgText;
class CUnitSet;
class CTypeSettings;
struct STypeColorRecord;

class CTypeRules : public STypeLayout {
public:
    CTypeRules();
    ~CTypeRules();
    CTypeRules(const CTypeRules &) = delete;
    CTypeRules &operator=(const CTypeRules &) = delete;

    std::vector<std::unique_ptr<CStgText>> ruleLists[3];
    std::vector<SOutlineHeading> outlineHeadings;

    // Colouring rules (context 0 = any).
    bool matchLineComment(const char16_t *lineStart, const char16_t *pos, const char16_t *end, int column,
                          uint32_t &color, int &length, int context) const;
    int matchBlockCommentBegin(const char16_t *pos, const char16_t *end, int &length, uint32_t &color,
                               int context) const;
    uint32_t blockCommentColor(int n) const;
    bool matchBlockCommentEnd(const char16_t *pos, const char16_t *end, int &length) const;
    bool matchBlockCommentEndOf(const char16_t *pos, const char16_t *end, int &length, int n) const;
    const char16_t *findBlockCommentEnd(const char16_t *first, const char16_t *last, int n) const;
    bool matchHighlight(const char16_t *pos, const char16_t *end, int column, int &length, uint32_t &color, bool &bold,
                        int context, const char16_t *lineStart = nullptr) const;
    // Adds every unit at which one of the three lists' rules may match
    // (highlight, line comment, block comment beginning or end): at any
    // other unit none of the match functions above can answer true.
    void addRuleStarts(CUnitSet &set) const;
    void setItemList(int n, const QStringList &texts);
    QStringList itemTexts(int n) const;
    // The colours and rule texts to and from the colour dialog record.
    void copyColorsTo(STypeColorRecord &record) const;
    void takeColorsFrom(const STypeColorRecord &record);

    // Outline headings.
    void compileOutlineHeadings();
    const SOutlineHeading *matchOutlineHeading(const char16_t *line, const char16_t *end, SOutlineMatch &result,
                                               int skipRegex) const;
    int outlineHeadingLevel(const char16_t *line, const char16_t *end) const;
    int headingLevel(const char16_t *first, const char16_t *last) const { return outlineHeadingLevel(first, last); }
    // Level of the heading (0 for none); marker and heading text of the line.
    int parseOutlineHeading(const char16_t *line, const char16_t *end, QString &marker, QString &heading) const;
};

// The rules of a type's settings; null for null.
CTypeRules *typeRulesOf(CTypeSettings *ts);
const CTypeRules *typeRulesOf(const CTypeSettings *ts);
