#pragma once
// The operations that run a search pattern over an engine's lines: the
// replacement of every match in a range, the test of a selection against a
// pattern, the :g / :v marking by a regular expression and the first line a
// pattern is found in. Each edit records its own undo items.

#include <QString>
#include <QtGlobal>

class CEditEngine;
class CEngineText;
class CSearchPattern;
struct STextPos;

// Replacement routines of replaceAllInRange: the template routine expands
// the replacement text for the last match of the pattern; the expression
// routine also gets the matched text, the caller's value and the engine.
using ReplaceTemplateProc = void (*)(const CSearchPattern &pattern, QString &out, const QString &replacement);
using ReplaceExpressionProc = void (*)(const CSearchPattern &pattern, QString &out, const QString &replacement,
                                       const QString &matched, void *value, CEditEngine *engine);

// Replaces every match of the pattern from … to; last gets the end of the
// last replacement, count (when given) is raised per match and lineDelta
// gets the change of the line count. False when nothing could be searched
// or an edit failed.
bool replaceAllInRange(CEditEngine &engine, const STextPos &from, const STextPos &to, STextPos &last,
                       CSearchPattern *pattern, const QString &replacement, ReplaceTemplateProc templateProc,
                       ReplaceExpressionProc expressionProc, void *value, int *count, int *lineDelta);
// Whether the pattern matches exactly the text from … to on one line.
bool selectionMatches(const CEngineText &engine, const STextPos &from, const STextPos &to, const QChar *pattern,
                      int length, quint32 flags, CSearchPattern *cache);
// The :g / :v marks: each line's mark := (line matches) == wanted.
bool markLinesMatchingRegex(CEditEngine &engine, bool wanted, const QChar *pattern, int length, int first, int last,
                            CSearchPattern *regex);
// The first line the regular expression is found in; 0 when none.
int findFirstMatchingLine(const CEngineText &engine, const QString &pattern, bool ignoreCase);
