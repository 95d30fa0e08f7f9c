#pragma once
// The documents' boxes in the editor (IDocUi of document/docui.h): the
// questions and messages stand over the window parent() gives (wrapping a
// long path instead of running off the box), the wait cursor, the
// clipboard, the desktop's opener, and the save dialog with its code, line
// end, BOM and backup comment (saveFilter: its file types in Qt's form).
// Installed once, before the first document opens; the boxes of a document
// before it go.

#include <QString>

#include <functional>

class QWidget;

void installDocumentBoxes(std::function<QWidget *()> parent, const QString &saveFilter);
