#pragma once
// Comparing two open text documents from a view: the partner's placement
// ("diffViewPosition"), the spacer lines that make equal lines face each
// other, scrolling and carets that follow, and the comparison commands of a
// view pane (next and previous difference, jump to the partner line, end).
// The panes, their windows and the application are reached through
// comparehost.h.

#include <QString>

#include <vector>

class CCommandMap;
class CZnDoc;
class IComparePane;

// Compares the pane's document with d; messages for refusals go to
// `message` (and a message box). False when refused.
bool compareWithDocument(IComparePane *pane, CZnDoc *d, bool output, QString *message = nullptr);
// The same with a path: an open document, a file, or the file of the same
// name in a folder.
bool compareWithPath(IComparePane *pane, const QString &path, bool output, QString *message = nullptr);
// Ends the comparison the pane takes part in (nothing without one).
void endCompare(IComparePane *pane);
// Ends every comparison a window of those documents shows (before they all
// close).
void endAllComparisons(const std::vector<CZnDoc *> &docs);
// The pane that shows the partner document, or null.
IComparePane *partnerPane(IComparePane *pane);
// Lines up the pane's layout lines with its partner's again.
void alignComparedPanes(IComparePane *pane);
// Compares the first view of a with b (the "-diff" start-up option and
// "?=D" of another process). With leftOrTop (a or b), a placement beside or
// above each other puts that document's frame on the left or on top,
// whichever side the source takes otherwise: "-diff x y" reads as "diff x y".
bool compareDocuments(CZnDoc *a, CZnDoc *b, bool output = true, CZnDoc *leftOrTop = nullptr);

// The comparison dialog preset with `target`: on OK its values become the
// global settings and the pane is compared with the target.
bool showDiffDialog(IComparePane *pane, const QString &target, QString *message = nullptr);
// The last target of a comparison by path (the dialog's preset).
struct SCompareTarget {
    QString path;
    QString fileName;
};
SCompareTarget &lastCompareTarget();

// Copies the difference block at the pane's cursor (or every block of its
// line selection) from `from`'s document into `to`'s; false when nothing
// was copied.
bool makeBlockEqual(IComparePane *pane, IComparePane *from, IComparePane *to);
// Compares the block at the cursor of both sides character by character
// and writes the character listing and the result line to the output.
bool compareBlockChars(IComparePane *pane);
// The clipboard text against the selected lines (line listing) or the
// selected text (character listing), written to the output.
bool compareClipboardLines(IComparePane *pane, const QString &clipboard);
bool compareClipboardChars(IComparePane *pane, const QString &clipboard);

// The comparison commands of a text pane (and, once, the ":diff" ex
// command).
void bindCompareCommands(CCommandMap &map, IComparePane *pane);
