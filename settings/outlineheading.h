#pragma once
// One outline heading rule of a file type (a literal prefix, a
// sequence-number pattern or a regular expression, with its level and icon)
// and the result of matching the rules against a line.

#include <QString>

#include <cstdint>
#include <memory>

class CRulePattern;

// One outline heading rule.
struct SOutlineHeading {
    uint8_t level = 1;
    uint8_t icon = 1;
    uint8_t kind = 1;  // 1 literal prefix, 2 sequence-number pattern, 3 regular expression
    QString pattern;
    QString headingTemplate;
    std::unique_ptr<CRulePattern> compiled;

    SOutlineHeading();
    SOutlineHeading(int level, int kind, const QString &pattern, const QString &headingTemplate, int icon = 1);
    SOutlineHeading(const SOutlineHeading &other);  // copies the first five fields
    SOutlineHeading &operator=(const SOutlineHeading &other);
    SOutlineHeading(SOutlineHeading &&) noexcept;
    SOutlineHeading &operator=(SOutlineHeading &&) noexcept;
    ~SOutlineHeading();

    // "%d:%s\t%s\t%d" form; parse returns false for a text that does not parse.
    QString toText() const;
    static bool parse(const QString &text, SOutlineHeading &out);
};

// Result of matching a heading rule against a line.
struct SOutlineMatch {
    const char16_t *matchEnd = nullptr;     // end of the heading marker
    const char16_t *afterBlanks = nullptr;  // after the blanks that follow it
    const char16_t *numberStart = nullptr;  // kind 2: the sequence number
    const char16_t *numberEnd = nullptr;
    int ruleIndex = -1;
    const SOutlineHeading *rule = nullptr;
};
