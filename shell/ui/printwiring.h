#pragma once
// The print commands of text view panes and the application's print setup.

class CViewPane;

// Print (57607), direct print (57608), print preview (57609) and print
// settings (32893) on the pane's command map.
void installPrintCommands(CViewPane *pane);
// The print setup dialog (57606) with the orientation of the pane's file
// type (null: the dialog alone).
void runPrintSetup(CViewPane *pane);
