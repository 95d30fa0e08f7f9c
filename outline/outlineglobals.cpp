// The global settings of the outline, completion and tag jump code, each by
// meaning; the only place of the outline core that knows the settings table.

#include "outline/outlineglobals.h"

#include "outline/tagjump.h"
#include "settings/globalvalues.h"

// Reads single entries of the settings table and hands them out as plain bools, numbers, strings
// and colours. The functions that take a pointer use the table they are given; the others fetch
// globalValues() anew at each call and keep nothing between calls. All of them test the pointer
// before indexing the table, so a null table ends in a fixed fallback instead of a crash.
bool bulletsAscendingOf(const CGlobalValues *values)
{
    return values && values->bools[GB::blsGenAscent];
}

QString includePathOf(const CGlobalValues *values)
{
    return values ? values->strings[GS::includePath] : QString();
}

bool openWebByZunoOf(const CGlobalValues *values)
{
    return values && values->bools[GB::openWebByZuno];
}

bool tagsJumpListOf(const CGlobalValues *values)
{
    return values && values->bools[GB::tagsJumpListDef];
}

int memberAccessWarningOf(const CGlobalValues *values)
{
    return values ? int(values->enums[GE::warnMemAcOp]) : 0;
}

bool commaDigitsOf(const CGlobalValues *values)
{
    return values && values->bools[GB::scripyAllowCommaDigit];
}

void fillTagJumpSettings(const CGlobalValues *values, STagJumpSettings &s)
{
    // Leaves early so that whatever defaults the caller put in s survive a null table.
    if (!values)
        return;
    s.tagjumpRegexp = values->getStringByIndex(GS::tagjumpRegexp);
    s.htdocsPath = values->getStringByIndex(GS::htdocsPath);
    s.includePath = values->getStringByIndex(GS::includePath);
}

bool cppLongScopeSetting()
{
    const CGlobalValues *g = globalValues();
    return g && g->bools[GB::cppForLongScope];
}

bool outlineDoubleClickStays()
{
    const CGlobalValues *g = globalValues();
    return g && g->bools[GB::olDblclkToView];
}

bool outlineOpensDirView()
{
    const CGlobalValues *g = globalValues();
    return g && g->bools[GB::autoOpenDirView];
}

bool outlineIgnoreCaseFor(const QString &pattern)
{
    const CGlobalValues *g = globalValues();
    return g && g->ignoreCaseFor(pattern);
}

int outlineWrapScan()
{
    const CGlobalValues *g = globalValues();
    return g ? g->getEnum(GE::wrapScan2) : 0;
}

uint32_t outlineMarkColor()
{
    const CGlobalValues *g = globalValues();
    return g ? uint32_t(g->ints[GI::outlineMarkColor]) : 0xff0000;
}

bool outlineColors(uint32_t &text, uint32_t &background)
{
    const CGlobalValues *g = globalValues();
    // Neither output is written on this path, so a caller has to test the result before using the
    // colours, unless it filled them in beforehand.
    if (!g)
        return false;
    text = uint32_t(g->ints[GI::outlineCharColor]);
    background = uint32_t(g->ints[GI::outlineBgColor]);
    return true;
}
