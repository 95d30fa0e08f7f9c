#pragma once
// The outline bar inside the application: its hooks to the vi engine, the
// views, the output and the main frame's menus, and the commands the bar
// answers first while its tree holds the focus.

#include "frame/commandtarget.h"

#include <QString>

class COutlineBar;
class CMainFrame;

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame);

// Commands of the bar's menu that act on the selected item.
class COutlineCommands : public CCommandMapTarget {
public:
    explicit COutlineCommands(COutlineBar *bar);

private:
    COutlineBar *m_bar;
};
