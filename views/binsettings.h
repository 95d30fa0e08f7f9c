#pragma once
// The global settings the binary viewer reads and writes, by meaning. Each
// call reads the live value, so a change made at run time shows at once;
// before the settings exist the reads give the table defaults (the wrap mode
// gives 0) and the writes do nothing.

#include <cstdint>

// Colours of the binary view, as COLORREF values.
struct SBinViewColors {
    uint32_t background = 0;
    uint32_t addressBackground = 0;
    uint32_t addressText = 0;
    uint32_t text = 0;
    uint32_t matchedBackground = 0;
    uint32_t selectedBackground = 0;
    uint32_t selectedText = 0;
};
SBinViewColors binViewColors();

// Byte order of multi-byte runs in the hexadecimal search text.
bool binSearchLittleEndian();
void setBinSearchLittleEndian(bool littleEndian);

// Wrap mode of searches (the shared wrap-scan setting).
int binWrapScan();
void setBinWrapScan(int mode);

// Frame title and outline width of the binary child frame.
bool binCaptionFullPath();
bool binCaptionCharCode();
int binOutlineWidth();

// Scrolling past the end, and following the active file's folder.
bool binScrollBeyondEOF();
bool binChangeToFileDir();
