#pragma once
// The script layer's own built-ins: the host objects (console, cout,
// globalSettings, statusBar, theApp), the methods that any value can be
// called with and the global functions, registered family by family
// (script/scriptregistry.h) beside those of other features. The tables are
// filled once (call_once) before the first compile; the editor reaches
// through IScriptHost, so every family runs the same over a fake host in
// tests.

#include "script/scriptvalue.h"

#include <QString>

// Fill the tables from the registry (installed as the runner's registrar by
// installScriptBuiltins).
void registerBuiltinGlobals();
void registerBuiltinMethods();
void installScriptBuiltins();
// Rows of the method table (0) and of the global table (1).
int builtinTableRows(int which);

// Receiver checks shared by the families.
bool checkViewReceiver(CScriptRunner *runner);
bool checkDocumentReceiver(CScriptRunner *runner);

// printf-style formatting: %d %i %u %x %X %o %c %s %e %E %f %g %G %% with
// flags, width and precision ("*" reads an argument). %s takes the text of a
// string value and an empty text for any other value. %n, %p and unknown
// conversions are written literally; arguments beyond the list are never read.
QString scriptFormat(const QString &format, const CScriptValueVector &args, int first);

// The built-in's cached regular expression text, emptied at every run start.
void clearBuiltinRegexpCache();
