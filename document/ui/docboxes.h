#pragma once
// The documents' boxes in the editor (IDocUi of document/docui.h): the
// questions and messages stand over the window parent() gives (wrapping a
// long path instead of running off the box), the wait cursor, the
// clipboard, the desktop's opener, and the save dialog with its code, line
// end, BOM and backup comment.
// Installed once, before the first document opens; the boxes of a document
// before it go.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

void installDocumentBoxes(std::function<QWidget *()> parent);
// The file-open dialog over the same window, with the same file types and
// the check box for the binary editor, starting in the current folder:
// the chosen files (none when cancelled) and whether the box was checked.
QStringList runDocumentOpenDialog(const QString &initialName, bool &binary);
