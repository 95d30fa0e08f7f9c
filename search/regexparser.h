#pragma once
// Syntax tree of a regular expression and its recursive-descent parser.

#include "search/charset.h"
#include "search/regexatoms.h"
#include "search/regexlexer.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class CRegexp;
using CRegexSequence = std::vector<std::unique_ptr<CRegexp>>;

// Kinds 3..14 are the one-character atoms.
class CRegexp : public SRegexAtomKinds {
public:
    enum Kind : uint8_t {
        Literal = 2,
        LineStart = 16,
        LineEnd = 17,
        Star = 18,
        Plus = 19,
        Question = 20,
        Group = 21,
        MinMax = 22,
        LookAhead = 23,
        NegLookAhead = 24,
        LookBehind = 25,
        NegLookBehind = 26,
        WordStart = 27,
        WordEnd = 28,
    };

    explicit CRegexp(int k) : kind(uint8_t(k)) {}
    std::unique_ptr<CRegexp> clone() const;
    bool isCharAtom() const { return kind >= Literal && kind <= NotSpace; }
    bool isRepeat() const { return kind == Star || kind == Plus || kind == Question || kind == MinMax; }

    uint8_t kind;
    uint8_t flag = 0;            // groups: 1 non-capturing
    bool containsCount = false;  // a counted repeat stands inside
    int min = 0, max = 0;
    std::unique_ptr<CRegexp> child;
    std::vector<CRegexSequence> alternatives;
    std::u16string text;  // literal run
    std::shared_ptr<CCharset> charset;
    const CRegexp *origin = nullptr;  // the group this one was copied from
};

struct SRegexParseResult {
    CRegexSequence main;
    bool hasLookBehind = false;
    bool lookBehindPositive = true;
    std::unique_ptr<CRegexp> lookBehind;  // a group-like node holding the alternatives
    bool hasLookAhead = false;
    bool lookAheadPositive = true;
    std::unique_ptr<CRegexp> lookAhead;
    int errorCode = 0;
    QString errorText;
};

// Parses a whole pattern; on failure errorCode is set (1..11) and errorText
// holds the message (empty for codes 1 and 3).
SRegexParseResult parseRegex(CRegexLexer &lexer, bool startAnchored, bool endAnchored);

// Turns a "^" at the front (or "$" at the back) of the alternatives of a
// leading (trailing) group into line-start (line-end) nodes.
void rewriteLineStartEdges(CRegexSequence &seq);
void rewriteLineEndEdges(CRegexSequence &seq);
void rewriteGroupStart(CRegexp &group);
void rewriteGroupEnd(CRegexp &group);
