#pragma once
// Pairs in the text of an engine: the partner of a bracket (counting
// nesting, skipping strings, comments and inactive preprocessor branches
// the way the colouring sees them), the partner directive of an #if chain,
// and the start tag that an end tag closes. Positions are logical.

#include <QChar>
#include <QString>

class CEditEngine;
struct STextPos;

// Directive keywords of an #if chain.
enum EDirectiveKind : int {
    DirectiveNone = 0,
    DirectiveIf = 1,
    DirectiveElse = 2,
    DirectiveElif = 3,
    DirectiveEndif = 4
};

// The count of leading TAB and space units; when '#' follows them, the
// position after '#' and the blanks behind it, else null.
const QChar *directiveAfterHash(const QChar *text, const QChar *end, int &leadingBlanks);
// The #if-chain keyword of a line ("if" also covers ifdef and ifndef; the
// keywords compare as prefixes).
int directiveKindOf(const QChar *text, const QChar *end);
// Whether a line's text (length units with its line ends) opens or
// continues an #if chain (#if, #ifdef, #ifndef, #else, #elif): a fold
// starts there.
bool opensDirectiveBlock(const QChar *text, int length);
bool isElseDirectiveLine(const QChar *text, const QChar *end);
// The identifier at the start of the range (an ASCII letter or '_', then
// ASCII letters, digits and '_'; a unit above 255 ends it), lower-cased.
bool readIdentifier(const QChar *first, const QChar *last, QString &out);

// The partner of the bracket `open` (forward) or `close` (backward) at pos.
// The line limit bounds how far the search goes (0: no limit). On success
// pos becomes the partner's position.
bool findMatchingBracket(CEditEngine &engine, STextPos &pos, char16_t open, char16_t close, bool backward,
                         int lineLimit);
// The opening bracket that a closing bracket standing (or typed) at pos
// would close: the backward search of findMatchingBracket from just before
// pos, in the run (code, string, comment) that pos lies in. On success pos
// becomes the opening bracket's position.
bool findOpeningBracketBefore(CEditEngine &engine, STextPos &pos, char16_t open, char16_t close, int lineLimit);
// From an #if, #else, #elif or #endif line, the next directive of the same
// chain forward (#else, #elif, #endif) or backward (#if, #else, #elif) at
// depth 1. On success pos is that line at the column of its '#'.
bool findMatchingConditional(CEditEngine &engine, bool backward, STextPos &pos, int lineLimit);
// From the unit at pos walking back: the innermost start tag that is not
// closed before it (starting on an end tag: the start tag it closes). On
// success pos is the '<' of that tag.
bool findUnclosedTag(CEditEngine &engine, STextPos &pos);

// The bracket pairs: true with the pair when the unit is a bracket.
bool bracketPairOf(char16_t unit, char16_t &open, char16_t &close);
// The first unit in text[from, end) that bracketPairOf knows, or -1.
int firstBracketIn(const QChar *text, int from, int end);
