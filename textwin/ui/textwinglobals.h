#pragma once
// The global settings the text windows read and write, by meaning, on the
// process-wide settings at each call. Before they exist the frame's readers
// give the table defaults and the others false (writes do nothing).

// The child frame.
bool frameHidesHScrollBar();        // hScrollBar off; false without settings
bool frameScrollBeyondEOF();        // false without settings
int frameOverviewMaxLines();        // olimgMaxLine
int frameOutlineWidth();            // wibWidth
bool frameDiffTwoPane(int twoPaneValue);  // diffViewPosition == twoPaneValue
int frameDiffSplitRatio();          // percent of the partner pane
bool frameCaptionFullPath();
bool frameCaptionCharCode();
bool frameCaptionNewlineCode();

// The vi host: whether the vi layer is off (false without settings), and
// writing the global settings out.
bool viLayerOff();
void saveGlobalSettings();
