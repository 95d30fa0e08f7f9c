#pragma once
// The outline bar in the application and its main frame: the bar's host
// (outline/ui/outlinewiring.h), the comparison of a window dropped on
// another, the projects' side of the bar, and the bar's menu commands with
// the application's answers and the projects' commands.

#include <memory>

class CMainFrame;
class COutlineBar;
class COutlineBarCommands;

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame);
std::unique_ptr<COutlineBarCommands> makeOutlineCommands(COutlineBar *bar);
