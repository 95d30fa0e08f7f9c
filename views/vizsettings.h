#pragma once
// The global settings the dependency graph view reads, by meaning, read live
// at each call; before the settings exist each gives the fallback its
// painter always used. The graph's force constants: vizConstantsFromSettings
// (views/vizgraph.h).

#include <cstdint>

// Colours of the graph view, as COLORREF values.
struct SVizColors {
    uint32_t selection = 0xff;
    uint32_t background = 0x800000;
    uint32_t sameDirLine = 0x808080;
    uint32_t otherDirLine = 0xe04040;
    uint32_t arrowhead = 0xd3d3d3;
    uint32_t directory = 0xcbc0ff;
    uint32_t changedToday = 0x8080ff;
    uint32_t changedThisWeek = 0x80ffff;
    uint32_t changedIn4Weeks = 0x80ff80;
    uint32_t older = 0xffffff;
    uint32_t removed = 0x808080;
};
SVizColors vizColors();

bool vizAntialiased();
bool vizFileSizeBar();
int vizShadowLength();
// Whether a project loads the include edges of its graph by itself.
bool vizAutoLoadIncludes();
