#pragma once
// The application's mode switches (vi on or off, ruled-line and box
// selection, ruled-line protection) and the header/source switch: rows of
// the application's command table that run with or without a text view.

class CZnApp;

// The counterpart of the active document (x.h and x.cpp, x.c or x.cxx)
// opened; "ファイルが存在しません。" in the status bar when none exists.
void switchHeaderSource(CZnApp *app);
