// The global settings the views of this folder read, each by meaning; the
// only place here that knows the settings table.

#include "view/viewglobals.h"

#include "settings/globalvalues.h"
#include "view/mditabsettings.h"

bool globalViewOptionsOf(const CGlobalValues *g, SGlobalViewOptions &out)
{
    // Nothing is written before this test, so without settings the caller's struct keeps the
    // values it held before the call.
    if (!g)
        return false;
    out.ruler = g->bools[GB::ruler] != 0;
    out.scrollBeyondEOF = g->bools[GB::scrollBeyondEOF] != 0;
    out.cursorScroll = g->enums[GE::cursorScroll];
    out.cursorViCompatiblePaging = g->bools[GB::cfcbCurposViCompatible] != 0;
    return true;
}

SViewPaintGlobals viewPaintGlobals(const CGlobalValues *g)
{
    SViewPaintGlobals p;
    // With a null g the initial values of the struct stand: no line cursor, no matching-paren
    // highlight, and dispMarkChar 1 rather than 0.
    if (g) {
        p.lineCursor = g->enums[GE::lineCursor];
        p.distinguishRetSym = g->bools[GB::distinguishRetSym] != 0;
        p.dispMarkChar = g->enums[GE::dispMarkChar];
        p.highlightMatchParen = g->bools[GB::highlightMatchParen] != 0;
        p.softwareScroll = g->bools[GB::SWScrollMode] != 0;
    }
    return p;
}

bool caretShapesOf(const CGlobalValues *g, SCaretShapes &out)
{
    if (!g)
        return false;
    out.replace = g->enums[GE::cusorRep];
    out.insert = g->enums[GE::cusorInd];
    out.command = g->enums[GE::cusorCmd];
    return true;
}

bool caretBlinks(const CGlobalValues *g)
{
    // The null test short-circuits, so the table is read only when there is one; blinking is off
    // only when settings exist and hold it off.
    return !g || g->bools[GB::blinkCursor];
}

int wordTipShowDuration(const CGlobalValues *g)
{
    return g ? int(g->ints[GI::lexEditTipShowDuration]) : 5;
}

int wordTipDelay(const CGlobalValues *g)
{
    return g ? int(g->ints[GI::lexEditTipDelay]) : 5;
}

bool confirmReloadSetting(const CGlobalValues *g)
{
    return g && g->bools[GB::confirmReload];
}

bool indentWithSpaces(const CGlobalValues *g)
{
    return g && g->bools[GB::indentToSpace];
}

bool ctrlLeftFoldsSetting(const CGlobalValues *g)
{
    return !g || g->bools[GB::collapseTolH];
}

bool showMatchSetting(const CGlobalValues *g)
{
    return g && g->bools[GB::showmatch];
}

bool softwareScrollSetting(const CGlobalValues *g)
{
    return g && g->bools[GB::SWScrollMode];
}

bool matchToCenterSetting(const CGlobalValues *g)
{
    return g && g->bools[GB::matchYoCenter];
}

int wrapScanSetting(const CGlobalValues *g)
{
    // The 0 given without settings is the wrap mode in which CViewCursor::searchFrom wraps without
    // asking; 1 asks first and 2 stops at the end of the text.
    return g ? g->getEnum(GE::wrapScan2) : 0;
}

bool highlightMatchParenSetting(const CGlobalValues *g)
{
    return g && g->bools[GB::highlightMatchParen];
}

bool highlightMatchSetting(const CGlobalValues *g)
{
    return !g || g->bools[GB::highlightMatch];
}

int lineCursorSetting(const CGlobalValues *g)
{
    return g ? int(g->enums[GE::lineCursor]) : 0;
}

QString wikiLinkExtSetting(const CGlobalValues *g)
{
    return g ? g->strings[GS::wikiLinkExt] : QString();
}

// searchFlagsFor tests present before it looks at the two case settings, and smartCase then wins
// over ignoreCase. With both on, "abc" ignores case, "Abc" does not, and "123" does not either,
// since it has no lower-case letter. Options given with the call replace both case settings, while
// viParen still takes effect.
SSearchGlobals searchGlobalsOf(const CGlobalValues *g)
{
    SSearchGlobals s;
    if (g) {
        s.present = true;
        s.smartCase = g->bools[GB::iclower] != 0;
        s.ignoreCase = g->bools[GB::ignorecase] != 0;
        s.viParen = g->bools[GB::regexpViParen] != 0;
    }
    return s;
}

int matchLineLimitSetting()
{
    const CGlobalValues *g = globalValues();
    return g ? int(g->ints[GI::matchLineLimit]) : 0;
}

bool editAtDiffCompares()
{
    const CGlobalValues *g = globalValues();
    // With settings, only the enum value 1 lets the edit apply; 0 and every other value give
    // false.
    return !g || g->enums[GE::editAtDiff] == 1;
}

// ---- document tabs

bool tabsShowIcons()
{
    return globalBoolOrDefault(GB::MDITabsViewICON);
}

bool tabsMultiRows()
{
    return globalBoolOrDefault(GB::MDITabsMultiRows);
}

int tabsStyleSetting()
{
    return globalEnumOrDefault(GE::MDITabsStyle);
}

int tabsPositionSetting()
{
    return globalEnumOrDefault(GE::MDITabsPos2);
}

void setTabsPositionSetting(int position)
{
    // Without settings the position is dropped silently. It is passed on with no range check, so
    // the caller must hand in a valid one.
    if (CGlobalValues *gs = globalValues())
        gs->setEnum(GE::MDITabsPos2, position);
}

int tabsInsertPosition()
{
    return globalEnumOrDefault(GE::MDITabsInsPos);
}

int tabsMaxPathSetting()
{
    return globalIntOrDefault(GI::MDITabMaxPath);
}

QString tabsProjectType()
{
    return globalStringOrDefault(GS::prjtype);
}

bool tabsPathSlash()
{
    return globalBoolOrDefault(GB::pathSepSlash);
}

uint32_t tabsBackground()
{
    // The conversion wraps modulo 2^32, so a colour stored as a negative int keeps its bit
    // pattern: -1 becomes 0xFFFFFFFF.
    return uint32_t(globalIntOrDefault(GI::MDITabsBgColor));
}

uint32_t tabsTrapezoidBackground()
{
    return uint32_t(globalIntOrDefault(GI::MDITabsTrapezoidBG));
}

bool tabsMiddleClickCloses()
{
    return globalBoolOrDefault(GB::MDITabsMClkClose);
}

bool tabsDoubleClickCloses()
{
    return globalBoolOrDefault(GB::MDITabsDblClkClose);
}
