#pragma once
// The display tokenizer: cuts a line into coloured tokens by the settings of
// the document's file type (tab and blank marks, control characters,
// comments, strings, numbers, highlight matches, links, HTML tags and
// entities, sections and text excluded by preprocessor conditions).
//
// Every caller (line drawing, printing, the colouring-state pass) owns its
// own CDisplayTokenizer: the token record, the pending part of a cut token
// and the states carried between calls all live in that object, so two
// callers never disturb each other.

#include "settings/ppeval.h"
#include "settings/unitset.h"

#include <QString>

#include <cstdint>

class CTypeRules;

enum class EDisplayTokenKind : uint8_t {
    Plain,      // ordinary run in the base colour
    Tab,        // tab mark
    Control,    // control character drawn as its letter
    ZenSpace,   // ideographic space
    C1Control,  // U+0080-U+009F drawn as a space
    Braille,    // Braille pattern
    Inactive,   // text in a false preprocessor branch
    Number,
    String,
    Highlight,  // a highlight rule's match
    Comment,    // line or block comment
    Link,       // URL, wiki link or shell link
    Tag,        // HTML tag
    Entity,     // HTML entity substitution
};
const char *displayTokenKindName(EDisplayTokenKind kind);

// One token; valid until the tokenizer's next call.
struct SDisplayToken {
    const char16_t *text = nullptr;  // into the line, or a constant string
    int length = 0;
    uint32_t colour = 0;  // COLORREF (0x01000000 + n: system colour n)
    uint8_t invert = 0;   // a control character drawn inverted
    uint8_t bold = 0;
    uint8_t box = 0;  // padded non-breaking-space entity
    EDisplayTokenKind kind = EDisplayTokenKind::Plain;
};

// Bits of the per-line flags (state within one logical line).
namespace DisplayLineFlag {
enum : uint16_t {
    Pending = 0x01,      // the rest of a cut token follows
    DoubleQuote = 0x02,  // inside a double-quoted string
    SingleQuote = 0x04,  // inside a single-quoted string
    LineComment = 0x10,
    InWord = 0x20,
    ScriptTag = 0x40,  // a script start tag is open (its '>' not yet seen)
};
}

// Bits of the colouring state carried from line to line.
namespace ColorStateBit {
enum : uint16_t {
    Directive = 0x08,      // the line is a preprocessor directive (cleared at its end)
    BlockComment = 0x10,   // its rule index is the block-comment rule
    PhpSection = 0x20,     // inside "<?"
    AspSection = 0x40,     // inside "<%"
    ScriptSection = 0x80,  // inside a script element
    NotComputed = 0x100,   // (engine only) state not computed yet
    InTag = 0x200,         // inside an HTML tag
};
}
constexpr int kNoBlockCommentRule = 15;

class CDisplayTokenizer {
public:
    explicit CDisplayTokenizer(const CTypeRules &ts);

    // ---- state kept by the caller between calls ----
    uint16_t lineFlags = 0;   // reset at each logical line
    uint16_t colorState = 0;  // carried from line to line
    SIfdefState ifdefState;   // carried from line to line
    uint8_t blockCommentRule = kNoBlockCommentRule;
    // Display column of the position (1 at the start of the line or of the
    // wrapped part); the logical column is column + columnBase.
    int column = 1;
    int columnBase = 0;
    bool showEntities = false;
    const CMapStringToDefInfo *defineMap = nullptr;

    // Starts a logical line: line flags 0, column 1, nothing pending.
    void beginLine();
    // Starts a wrapped part of the current line whose first character lies
    // `columnBase` columns after the line's first column.
    void beginPart(int base);
    // Ends a logical line: the directive bit and the line flags are cleared.
    void endLine();

    // The next token of [pos, rangeEnd) of the line starting at lineStart and
    // ending (content only) at lineEnd; pos and the column advance past it.
    const SDisplayToken &nextDisplayToken(const char16_t *lineStart, const char16_t *&pos, const char16_t *rangeEnd,
                                          const char16_t *lineEnd);
    const SDisplayToken &token() const { return m_tok; }

    // Runs the tokenizer over a whole line (content without its newline),
    // only for the states it leaves (beginLine and endLine included).
    void tokenizeLine(const char16_t *lineStart, const char16_t *lineEnd);

    const CTypeRules &settings() const { return m_ts; }

    // Where a character can begin no rule, mark or link, the tokenizer
    // takes it into the current run without asking the rules; the rules
    // read at construction decide which units those are. For tests: asks
    // the rules at every character again (the tokens must not change).
    void askRulesEverywhere() { m_mayStart.addAll(); }

private:
    const SDisplayToken &takePending(const char16_t *&pos, const char16_t *rangeEnd);
    const SDisplayToken &emitLine(const char16_t *start, const char16_t *&pos, int length, uint32_t colour, bool bold,
                                  EDisplayTokenKind kind, const char16_t *rangeEnd);
    const SDisplayToken &charToken(const char16_t *&pos);
    const SDisplayToken &stringToken(const char16_t *lineStart, const char16_t *start, const char16_t *&pos,
                                     const char16_t *rangeEnd, const char16_t *lineEnd, bool opening);
    const SDisplayToken &run(const char16_t *lineStart, const char16_t *start, const char16_t *q, const char16_t *&pos,
                             const char16_t *rangeEnd, const char16_t *lineEnd, uint32_t colour,
                             EDisplayTokenKind kind);
    // The token [start, end); the column moves past it (to columnAfter when
    // the caller counted it, 0: counted here).
    const SDisplayToken &finish(const char16_t *start, const char16_t *end, const char16_t *&pos, uint32_t colour,
                                bool bold, EDisplayTokenKind kind, int columnAfter = 0);
    void setPending(int length, uint32_t colour, bool bold, EDisplayTokenKind kind);
    int context() const;
    int advanceColumn(int col, const char16_t *from, const char16_t *to) const;
    bool stringStartsAt(const char16_t *p, const char16_t *lineEnd) const;
    bool tagStartAt(const char16_t *p, const char16_t *lineEnd) const;
    // A section start or end at p: the characters it takes (0 or 2) in
    // consume; applied to the states when apply is set.
    bool sectionMarkAt(const char16_t *p, const char16_t *lineEnd, int &consume, bool apply);
    int entityAt(const char16_t *p, const char16_t *rangeEnd) const;
    int linkAt(const char16_t *p, const char16_t *lineEnd, bool inTag) const;
    // Takes the first characters of the wiki and shell links' opening tags,
    // which may change between lines only.
    void readLinkTags();

    const CTypeRules &m_ts;
    SDisplayToken m_tok;
    int m_pendingLength = 0;
    uint32_t m_pendingColour = 0;
    bool m_pendingBold = false;
    EDisplayTokenKind m_pendingKind = EDisplayTokenKind::Plain;
    uint32_t m_lineCommentColour = 0;
    char16_t m_linkTagFirst[2] = {};  // no tagged link starts elsewhere
    // The units at which something other than a plain character may begin:
    // the rules' first units, the tokenizer's marks and link starts.
    CUnitSet m_mayStart;
};

// Word reader for the line classifiers: blanks skipped; 0 at the end, 1 for
// a run of ASCII letters, digits and '_', 4 for "::" or any other single
// character. The position moves past the token; out receives its text.
int nextWordToken(const char16_t *&pos, const char16_t *end, QString &out);
// TAB, LF, CR or space.
bool isSpaceOrNewline(char16_t c);
