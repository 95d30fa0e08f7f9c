#pragma once
// The global settings the document tabs read, by meaning, from the
// process-wide settings at each call (the table defaults before they exist).

#include <QString>

#include <cstdint>

bool tabsShowIcons();
bool tabsMultiRows();
int tabsStyleSetting();     // MDITabsStyle
int tabsPositionSetting();  // MDITabsPos2; 1: at the bottom
void setTabsPositionSetting(int position);  // nothing before the settings exist
int tabsInsertPosition();   // MDITabsInsPos
int tabsMaxPathSetting();
QString tabsProjectType();
bool tabsPathSlash();
uint32_t tabsBackground();  // COLORREF
uint32_t tabsTrapezoidBackground();
bool tabsMiddleClickCloses();
bool tabsDoubleClickCloses();
