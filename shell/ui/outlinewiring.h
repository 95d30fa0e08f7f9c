#pragma once
// The outline bar inside the application: its hooks to the vi engine, the
// views, the output and the main frame's menus, and the commands the bar
// answers first while its tree holds the focus.

#include "outline/ui/outlinecommands.h"

#include <QString>

class COutlineBar;
class CMainFrame;

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame);

// The bar's menu commands (outline/ui/outlinecommands.h) with the
// application's answers and the bar's project commands.
class COutlineCommands : public COutlineBarCommands {
public:
    explicit COutlineCommands(COutlineBar *bar);
};
