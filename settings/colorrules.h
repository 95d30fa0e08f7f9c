#pragma once
// Colouring rules of a file type: highlight rules (keywords from a keyword
// file, or a regular expression), line-comment rules and block-comment rules.
// Each rule is parsed from one line of text, which is kept for saving.

#include "settings/keywordtree.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CUnitSet;

// Contexts a rule applies in (a request with context 0 accepts any rule).
enum : uint8_t {
    CTX_NORMAL = 0x01,    // n
    CTX_QUOTE = 0x02,     // q
    CTX_TAG = 0x04,       // t
    CTX_SCRIPT = 0x08,    // s
    CTX_PHP = 0x10,       // ?
    CTX_ASP = 0x20,       // %
    CTX_LINECMT = 0x40,   // l
    CTX_BLOCKCMT = 0x80,  // c
};
// The context bit of a letter, 0 for other characters.
uint8_t contextBitOf(char16_t c);

// A compiled regular expression of a rule or a heading.
class CRulePattern {
public:
    ~CRulePattern();
    // Null when the pattern does not compile. captures keeps the groups
    // (heading templates).
    static std::unique_ptr<CRulePattern> compile(const QString &pattern, bool ignoreCase, bool captures = false);
    bool anchoredAtLineStart() const { return m_bol; }
    bool anchoredAtLineEnd() const { return m_eol; }
    // Length of a match that begins exactly at pos (line text [lineStart, end)),
    // -1 when none. groups (optional) receives the whole match and its groups.
    int matchAt(const char16_t *lineStart, const char16_t *pos, const char16_t *end,
                QStringList *groups = nullptr) const;
    // Adds the units a match may begin with; false (nothing added) when the
    // pattern cannot tell, as when a match may be empty.
    bool addFirstUnits(CUnitSet &set) const;
    // The replacement template expanded with the last match of matchAt.
    QString expand(const QString &tmpl) const;

private:
    CRulePattern() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_bol = false;
    bool m_eol = false;
};

class CStgText {
public:
    virtual ~CStgText() = default;
    virtual void parse(const QString &text) = 0;
    QString ruleText;
    uint32_t color = 0;
};

class CStgHighlight : public CStgText {
public:
    void parse(const QString &text) override;
    bool matchAt(const char16_t *pos, const char16_t *end, const char16_t *lineStart, int column, int &length,
                 bool &bold, int context) const;
    // Adds the units a match may begin with (every unit for a regular
    // expression that cannot tell); a rule that matches nothing adds none.
    void addStartUnits(CUnitSet &set) const;
    void loadKeywordFile();

    uint8_t isKeywordFile = 0;
    uint8_t bold = 0;
    uint8_t ignoreCase = 0;
    uint8_t contexts = 0;
    QString target;
    std::unique_ptr<CKeywordTree> keywords;
    std::unique_ptr<CRulePattern> regex;
};

class CStgLineComment : public CStgText {
public:
    void parse(const QString &text) override;
    bool matchAt(const char16_t *lineStart, const char16_t *pos, const char16_t *end, int column, int &length,
                 int context) const;
    // Adds the units a match may begin with (every unit for a regular
    // expression that cannot tell); the column and context are left to
    // matchAt.
    void addStartUnits(CUnitSet &set) const;

    int startColumn = 0;
    uint8_t contexts = 0;
    uint8_t bold = 0;
    uint8_t ignoreCase = 0;
    uint8_t isRegex = 0;
    QString startText;
    std::unique_ptr<CRulePattern> regex;
};

class CStgBlockComment : public CStgText {
public:
    void parse(const QString &text) override;
    bool matchBegin(const char16_t *pos, const char16_t *end, int &length, int context) const;
    bool matchEnd(const char16_t *pos, const char16_t *end, int &length) const;
    // Adds the first units of the beginning and of the end.
    void addStartUnits(CUnitSet &set) const;

    uint8_t contexts = 0;
    uint8_t bold = 0;
    uint8_t ignoreCase = 0;
    QString beginText;
    QString endText;
};

// 0 highlight, 1 line comment, 2 block comment; null for other kinds.
std::unique_ptr<CStgText> createStgItem(int kind);
// A rule of that kind parsed from its text (null for other kinds).
std::unique_ptr<CStgText> makeStgItem(int kind, const QString &text);

// The escaped-field reader used by rule texts and settings lists: leading
// spaces skipped, a backslash makes the next character literal, a field ends
// at sep (consumed) or at the end of the text.
QString readEscapedField(const QString &text, int &pos, QChar sep = u',');
// Fields split at ',' with spaces at the start of a field skipped (no escapes).
QStringList splitFieldList(const QString &text, QChar sep = u',');
// Path of a file named relative to the program folder (absolute paths stay).
QString programRelativePath(const QString &name);
// The file a keyword rule names, resolved inside the program's keyword
// folder or the settings folders; empty when it lies elsewhere or is missing.
QString keywordFilePath(const QString &name);
