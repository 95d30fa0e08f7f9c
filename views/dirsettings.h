#pragma once
// The global settings the directory view reads, by meaning, read live at each
// call; before the settings exist each gives the table default.

#include <QString>

#include <cstdint>

// Colours of the directory list, as COLORREF values.
struct SDirViewColors {
    uint32_t background = 0;
    uint32_t text = 0;
    uint32_t ancient = 0;
    uint32_t recent = 0;
    uint32_t created = 0;
    uint32_t highlightBackground = 0;
};
SDirViewColors dirViewColors();

bool dirCloseDuplicate();
bool dirAutoOpen();
bool dirConfirmDelete();
// Whether moving to a folder makes it the process's current one.
bool dirChangeCurrentDir();
// Comma-separated extensions the directory view runs instead of opening.
QString dirExecExtensions();
