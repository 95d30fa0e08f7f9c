#pragma once
// Tokenizer of the editor's regular-expression dialect.

#include <cstdint>

class CRegexLexer {
public:
    enum Token : uint8_t {
        End = 0,
        Literal = 1,
        Dot = 2,
        BracketOpen = 5,
        BracketClose = 6,
        Star = 7,
        Plus = 8,
        Question = 9,
        GroupOpen = 10,
        GroupClose = 11,
        Bar = 12,
        NonCapturingOpen = 13,
        BraceOpen = 14,
        BraceClose = 15,
        LineBreak = 16,
        ClassAlnum = 17,     // \a
        ClassAlpha = 18,     // \c
        ClassDigit = 19,     // \d
        ClassNotDigit = 20,  // \D
        ClassSpace = 21,     // \s
        ClassNotSpace = 22,  // \S
        ClassWord = 23,      // \w
        ClassNotWord = 24,   // \W
        LookBehind = 25,
        NegLookBehind = 26,
        LookAhead = 27,
        NegLookAhead = 28,
        WordStart = 29,
        WordEnd = 30,
    };

    // Positioned on the first token of [begin, end).
    CRegexLexer(const char16_t *begin, const char16_t *end, uint32_t flags);

    // Reads the next token and returns its kind.
    int nextToken();

    int token() const { return m_token; }
    // The unit the current token stands for (a literal's value, the written
    // character of an operator).
    char16_t value() const { return m_value; }
    char16_t currentChar() const { return m_value; }
    bool escaped() const { return m_escaped; }
    uint32_t flags() const { return m_flags; }

    // Inside a bracket expression "(" is always a single character.
    void setInBracket(bool on) { m_inBracket = on; }

private:
    bool atEnd() const { return m_cur >= m_end; }
    bool lookingAt(const char16_t *s) const;

    const char16_t *m_cur;
    const char16_t *m_end;
    uint32_t m_flags;
    int m_token = End;
    char16_t m_value = 0;
    bool m_escaped = false;
    bool m_inBracket = false;
};
