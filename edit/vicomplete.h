#pragma once
// The lists the vi command line and vi command mode complete from, and the
// request the engine hands its host to show one in the candidate picker.

#include <QString>
#include <QStringList>

#include <span>

// One row of a completion list: the key typed, its syntax, a description,
// and whether it is a motion (offered after an operator).
struct SViCompletionRow {
    const char16_t *key;
    const char16_t *syntax;
    const char16_t *description;
    int motion;
};

// The regular-expression syntax (25 rows), the search options (8 rows) and
// the vi commands (in the order of the key table).
std::span<const SViCompletionRow> viRegexCompletionRows();
std::span<const SViCompletionRow> viSearchOptionRows();
std::span<const SViCompletionRow> viCommandCompletionRows();

// What the picker shows and, after OK, the chosen text (or what was typed).
struct SViCompletionList {
    QString title;
    QStringList texts, formats, descriptions;
    QString filter;
    bool colourMode = false;
    QString result;
};

// Arguments of ex command lines. skipToNextArg steps over the first
// argument (a quoted one whole) and the spaces after it; false when no
// space follows. readQuotedArg reads a double-quoted argument (backslash
// escapes kept) and moves past its closing quote; false without one.
bool skipToNextArg(QStringView text, qsizetype &pos);
bool readQuotedArg(QStringView text, qsizetype &pos, QString &out);
// "~name=": the start of a directory alias assignment.
bool isDirAliasAssignment(QStringView text);
// '&', '#' and '%' doubled, so that the command's placeholder expansion
// gives them back as typed.
QString escapeCommandPlaceholders(const QString &text);
