#pragma once
// The print commands of text view panes and the application's print setup.

class CViewPane;

// The print setup dialog (57606) with the orientation of the pane's file
// type (null: the dialog alone).
void runPrintSetup(CViewPane *pane);
