#pragma once
// The application as the ex commands for files, windows, settings, tests
// and folders see it (edit/exapp.h): each operation goes to the document
// manager, the main frame, the comparison, the grep, the tags or the
// script layer.

#include "edit/exapp.h"

#include <memory>

class CZnApp;

// The application's implementation; made once and handed to the vi engine.
IExApplication *zunoExApplication(CZnApp *app);

// A new untitled text document with the text inserted at its caret (the
// output's copy to a new document).
void copyTextToNewDocument(const QString &text);
