#pragma once
// The documents and the main frame as the application's output panes see
// them (views/ui/outputpanes.h).

#include <functional>
#include <memory>

class CAppState;
class CMainFrame;
class IOutputPanesHost;

// state takes the alternate file; frame gives the application's main frame.
std::unique_ptr<IOutputPanesHost> makeOutputPanesHost(CAppState *state, std::function<CMainFrame *()> frame);
