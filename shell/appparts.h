#pragma once
// The parts of the application that its wiring reaches without the
// application's class. Each is null before the application (or the part)
// is made.

class CGlobalSettings;
class CGlobalValues;
class CGrepRunner;
class CMainFrame;
class CTagJumper;
class CTypeSettingsMgr;
class COutputPanes;
class CViEngine;
class QWidget;

// The output sink, the output bar and the output documents.
COutputPanes *appOutputPanes();
// The one vi engine.
CViEngine *appViEngine();
CGlobalSettings *appGlobalSettings();
// Its values by index, without the rest of the settings.
CGlobalValues *appGlobalValues();
CTypeSettingsMgr *appTypeSettingsMgr();
// The grep runs.
CGrepRunner *appGrepRunner();
CMainFrame *appMainFrame();
// The view that has the keys: a text view, or the outline bar's selected
// frame while the bar has the focus.
QWidget *appActiveView();
// The tag jumps and the last jump's definitions.
CTagJumper *appTagJumper();
