#pragma once
// Line-range operations over an engine, built on its change API: sorting,
// reversing, indenting, newline unification, insertion of another engine's
// text, opening empty lines, the :g / :v word marking and the resolution of
// #if blocks. Each records its own undo items and tells its change as one
// change event; none fires the single-line signal. The pattern-based
// operations are in search/enginesearch.h, which has the search pattern.

#include <QStringList>

#include <vector>

class CEditEngine;
struct STextPos;

// Sorts lines [first, end) by their text from the key column (0: whole line).
bool sortLines(CEditEngine &engine, bool ascending, int first, int end, int keyColumn = 0);
void reverseLines(CEditEngine &engine, int first, int end);
// Puts lines [first, end) in a new order as one edit with one undo item:
// place first + i gets the old line order[i] (the order holds each line of
// the range once, else nothing changes and the result is false). The old
// lines flagged in `changed` (indexed from first) are marked changed, as
// lines moved by a deletion and an insertion are. A text without a final
// line end still has none after it: the line that then ends the text gives
// its line end to the line that had none.
bool reorderLines(CEditEngine &engine, int first, int end, std::vector<int> order, const std::vector<bool> &changed);
// Indents or unindents lines first … last by the type's indent unit.
bool shiftLines(CEditEngine &engine, int first, int last, bool unindent);
// Gives every line the document's newline.
void unifyNewlines(CEditEngine &engine);
// Inserts the source's whole text at pos (moved to the end of the insertion).
bool insertFromEngine(CEditEngine &engine, STextPos &pos, const CEditEngine &source);
// Replaces the whole text by the source's lines; no undo item.
void assignText(CEditEngine &engine, const CEditEngine &source);
// An empty line after `line` (0: before the first line).
bool openLineBelow(CEditEngine &engine, int line);
// An empty line before pos->line; pos moves to its start.
bool openLineAbove(CEditEngine &engine, STextPos *pos);
// The :g / :v marks: each line's mark := (line holds one of the words) == wanted.
bool markLinesContainingWord(CEditEngine &engine, bool wanted, const QStringList &words, int first, int last);
// Removes an #if block's directives and its inactive branch (line: the #if).
bool resolveConditionalBlock(CEditEngine &engine, int line, int &keptLines, int &blockLines);
