#pragma once
// Comparing two open text documents from a view: the partner's placement
// ("diffViewPosition"), the spacer lines that make equal lines face each
// other, scrolling and carets that follow, and the comparison commands of a
// view pane (next and previous difference, jump to the partner line, end).

#include <QString>

class CViewPane;
class CZnDoc;

// Compares the pane's document with d; messages for refusals go to
// `message` (and a message box). False when refused.
bool compareWithDocument(CViewPane *pane, CZnDoc *d, bool output, QString *message = nullptr);
// The same with a path: an open document, a file, or the file of the same
// name in a folder.
bool compareWithPath(CViewPane *pane, const QString &path, bool output, QString *message = nullptr);
// Ends the comparison the pane takes part in (nothing without one).
void endCompare(CViewPane *pane);
// The pane that shows the partner document, or null.
CViewPane *partnerPane(CViewPane *pane);
// Lines up the pane's layout lines with its partner's again.
void alignComparedPanes(CViewPane *pane);
// The comparison commands in the pane's command map.
void installCompareCommands(CViewPane *pane);
// Compares the first view of a with b (the "-diff" start-up option).
bool compareDocuments(CZnDoc *a, CZnDoc *b);
