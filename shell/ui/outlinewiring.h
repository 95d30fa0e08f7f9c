#pragma once
// The outline bar inside the application: its hooks to the vi engine, the
// views, the output and the main frame's menus, and the commands the bar
// answers first while its tree holds the focus.

#include "shell/commandtarget.h"

#include <QString>

class COutlineBar;
class CMainFrame;

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame);

// A '/' or '?' line typed on the command line the bar opened: the bar
// searches its tree; false when nothing was found.
bool outlineBarSearchLine(const QString &line);

// Commands of the bar's menu that act on the selected item.
class COutlineCommands : public CCommandMapTarget {
public:
    explicit COutlineCommands(COutlineBar *bar);

private:
    COutlineBar *m_bar;
};
