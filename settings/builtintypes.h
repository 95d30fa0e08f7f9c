#pragma once
// The built-in file types as data. One row per type holds all that sets it
// apart: its name, the extensions the default type map gives it, whether
// its stored values stand alone, the defaults that differ from the value
// tables' (switches, texts, the cell separator), its colouring rules, the
// outline headings it has beside everyone's, and its built-in outline
// parser. A type of the user's own has no row and starts like "Default".
//
// Adding a built-in type is adding a row (and its keyword file in data/).

#include <QString>

#include <span>

// The outline parsers built into the program (outline/outlineparsers.h).
enum class EBuiltinOutlineParser : unsigned char { None, Cpp, Script, Java };

// A switch of TB:: turned on or off.
struct SBuiltinSwitch {
    int index;
    bool on;
};

// A text of TS::.
struct SBuiltinText {
    int index;
    const char16_t *value;
};

// A colouring rule: list 0 highlight words, 1 line comment, 2 block comment;
// the rule in the settings file's form.
struct SBuiltinRule {
    int list;
    const char16_t *rule;
};

// An outline heading rule: level, kind (1 leading mark, 2 numbering,
// 3 regular expression), pattern and the heading's template.
struct SBuiltinHeading {
    int level;
    int kind;
    const char16_t *pattern;
    const char16_t *tmpl;
};

struct SBuiltinType {
    const char *name;
    const char16_t *extensions;  // comma-separated; null: none in the default map
    bool ownStore;               // its stored values do not fall back to those of "Default"
    std::span<const SBuiltinSwitch> switches;
    std::span<const SBuiltinText> texts;
    int cellSeparator;  // TE::XSV: -1 the table's default
    std::span<const SBuiltinRule> rules;
    std::span<const SBuiltinHeading> headings;  // each at the end of its level
    EBuiltinOutlineParser outlineParser;
};

// Every built-in type, in the order of the default type map; "Default" last.
std::span<const SBuiltinType> builtinTypes();
// The row of a type name (case ignored); null for a type of the user's own.
const SBuiltinType *findBuiltinType(const QString &name);
// The row a type starts from: its own, else the one of "Default".
const SBuiltinType &builtinTypeOrDefault(const QString &name);
// The headings every type has, by level.
std::span<const SBuiltinHeading> commonHeadings();
// The default type map: "ext,ext=NAME;…" over the types with extensions.
QString builtinTypeMapText();
