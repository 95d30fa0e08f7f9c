#pragma once
// The built-in outline parsers: heuristic token scanners over a C-mode
// CSourceReader that find class and function definitions at the top level
// and inside classes, skip function bodies by brace counting and describe
// each definition by one SOutlineItem (level 20, image 1):
//
//   class   kind 2, "Name" or "Outer::Name", line of the name, range end at
//           the closing brace;
//   function kind 3, "Scope::name(args)" ("~global" outside a class), with
//           " : type" when the return type is known (C++ and Java).
//
// Every loop reads a token per turn and every scan stops at the end of the
// text, so truncated or random input ends the parse; nesting deeper than
// kMaxNesting is skipped rather than followed.
//
// The same C++ scanner runs in target-line mode for the declaration
// analysis (outline/cppdecl.h): with a name and a line it looks for the
// function around the line and the class that declares the name.

#include "engine/outlineitem.h"

#include <QString>

class CSourceReader;
class CTypeSettings;

inline constexpr int kMaxNesting = 200;

// ---- Helpers over the reader's tokens ----

bool isControlKeyword(const QString &word);
// Reads up to the "}" closing an already-read "{"; false at the end.
bool skipBlock(CSourceReader &r);
// The same for ")" and "]".
bool skipParens(CSourceReader &r);
bool skipBrackets(CSourceReader &r);
// Reads up to the ")" closing an already-read "(", appending the tokens in
// between to text: a blank between two words and, with blankAfterComma,
// after every ",". False at the end.
bool appendParens(CSourceReader &r, QString &text, bool blankAfterComma);
// Appends the tokens of a template argument list up to the ">" closing an
// already-read "<" (nested lists kept with their brackets, a blank between
// two words). False when another symbol than "*", "&", ",", "::" or a
// bracket interrupts (that symbol is then the current token) or at the end.
bool appendTemplateArgs(CSourceReader &r, QString &text);
// Reads up to ";" (consumed), skipping parenthesised parts.
void skipStatement(CSourceReader &r);

// ---- Parsers ----

// What the C++ scanner looks for in target-line mode.
struct SCppTarget {
    QString name;  // the name looked for
    int line = 0;  // the target line
    // Results.
    QString classContext;   // the class the target line belongs to
    QString functionScope;  // qualified scope of the function around the line
    int functionLine = 0;   // line of that function's name
};

// The C and C++ parser (type "CPP").
void parseCppOutline(SOutlineItemList &items, CSourceReader &r);
// The declaration scan behind it. With a target, items may be null; the
// scan gives up (false) once the reader passes the target line by 100
// lines, and ends with true at the first function whose body ends after
// the target line.
bool parseCppDeclarations(SOutlineItemList *items, CSourceReader &r, SCppTarget *target);
// The script-language parser (type "ZNS").
void parseScriptOutline(SOutlineItemList &items, CSourceReader &r);
// The Java class parser, called after a "class" token with the enclosing
// class ("" at the top level).
void parseJavaClass(SOutlineItemList &items, CSourceReader &r, const QString &outer, int depth = 0);
// The Java pass: parseJavaClass at every "class" token of the text.
void parseJavaOutline(SOutlineItemList &items, CSourceReader &r);

// The built-in parser of a type (the row of settings/builtintypes.h; the
// name's case ignored), run over a reader; false when the type has none.
bool runBuiltinOutlineParser(const QString &typeName, SOutlineItemList &items, CSourceReader &r);
