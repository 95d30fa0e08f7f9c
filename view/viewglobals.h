#pragma once
// The global settings a text view reads, by meaning, from the values it is
// handed (null: none; each reader then gives the view's own fallback). Read
// at each use, so a change made at run time shows at the next one.

#include <QString>

class CGlobalValues;

// The view options kept from the global settings; false without settings.
struct SGlobalViewOptions {
    bool ruler = false;
    bool scrollBeyondEOF = false;
    int cursorScroll = 0;
    bool cursorViCompatiblePaging = false;
};
bool globalViewOptionsOf(const CGlobalValues *g, SGlobalViewOptions &out);

// What a paint reads, taken once at its start.
struct SViewPaintGlobals {
    int lineCursor = 0;  // 1: underline, 2: cursor line background
    bool distinguishRetSym = false;
    int dispMarkChar = 1;
    bool highlightMatchParen = false;
    bool softwareScroll = false;
};
SViewPaintGlobals viewPaintGlobals(const CGlobalValues *g);

// Caret shapes by mode; false without settings.
struct SCaretShapes {
    int replace = 0;
    int insert = 0;
    int command = 0;
};
bool caretShapesOf(const CGlobalValues *g, SCaretShapes &out);

// True without settings: caretBlinks, highlightMatchSetting; 5 without
// settings: the word tip's duration and delay; the others false, 0 or empty.
bool caretBlinks(const CGlobalValues *g);
int wordTipShowDuration(const CGlobalValues *g);
int wordTipDelay(const CGlobalValues *g);
bool confirmReloadSetting(const CGlobalValues *g);
bool indentWithSpaces(const CGlobalValues *g);
bool showMatchSetting(const CGlobalValues *g);
bool softwareScrollSetting(const CGlobalValues *g);
bool matchToCenterSetting(const CGlobalValues *g);
int wrapScanSetting(const CGlobalValues *g);
bool highlightMatchParenSetting(const CGlobalValues *g);
// "collapseTolH": Ctrl+Left at a line start folds (true without settings).
bool ctrlLeftFoldsSetting(const CGlobalValues *g);
bool highlightMatchSetting(const CGlobalValues *g);
int lineCursorSetting(const CGlobalValues *g);
QString wikiLinkExtSetting(const CGlobalValues *g);

// The case and regular expression settings of searches.
struct SSearchGlobals {
    bool present = false;
    bool smartCase = false;   // iclower
    bool ignoreCase = false;  // ignorecase
    bool viParen = false;     // regexpViParen
};
SSearchGlobals searchGlobalsOf(const CGlobalValues *g);

// Read from the process-wide settings: the line limit of a bracket pair
// jump (0 without settings) and whether an edit at a diff mark applies
// (true without settings).
int matchLineLimitSetting();
bool editAtDiffCompares();
