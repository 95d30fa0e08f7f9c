#pragma once
// The outline bar inside the application: its hooks to the vi engine, the
// views, the output and the main frame's menus, and the commands the bar
// answers first while its tree holds the focus.

#include "frame/commandtarget.h"

#include <QString>

class COutlineBar;
class CMainFrame;
class CDocManager;

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame);
// The bar's side of projects: closed members and folders opened from the
// tree, member marks, an open file dropped onto a project item.
void wireProjectOutline(COutlineBar *bar);
// From now on the bar asks the manager which open project lists a path.
void listProjectMembersInOutline(COutlineBar *bar, CDocManager *mgr);
// The bar's project commands: refresh, add the item or its children, remove
// from the project, the to-do scan of one member.
void installProjectOutlineCommands(CCommandMap &m, COutlineBar *bar);

// Commands of the bar's menu that act on the selected item.
class COutlineCommands : public CCommandMapTarget {
public:
    explicit COutlineCommands(COutlineBar *bar);

private:
    COutlineBar *m_bar;
};
