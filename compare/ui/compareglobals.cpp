// The global settings of comparisons and backup logs, each by meaning; the
// only place of the comparison code that knows the settings table.

#include "compare/ui/compareglobals.h"

#include "search/ui/diffdlg.h"
#include "settings/globalvalues.h"

#include <QDir>

// Carries values between the process-wide settings and the comparison code, one at a time or as
// the dialog's group of options, and keeps no copy here, so a changed setting shows at the next
// call.
int diffViewPositionSetting()
{
    return globalEnumOrDefault(GE::diffViewPosition);
}

bool diffOutputSetting()
{
    const CGlobalValues *gs = globalValues();
    return gs && gs->bools[GB::diffOutput];
}

bool compareOutputInView()
{
    const CGlobalValues *gs = globalValues();
    return gs && gs->bools[GB::outputViewOrBar];
}

bool readDiffDialogSettings(CDiffDlg &s)
{
    const CGlobalValues *gs = globalValues();
    if (!gs)
        return false;
    s.ignoreCase = gs->bools[GB::diffIgnoreCase];
    s.ignoreHeadTail = gs->bools[GB::diffIgnHTSpc];
    s.ignoreChange = gs->bools[GB::diffIgnSpcChg];
    s.ignoreBlanks = gs->bools[GB::diffIgnSpc];
    s.output = gs->bools[GB::diffOutput];
    s.editAtDiff = gs->enums[GE::editAtDiff];
    return true;
}

void storeDiffDialogSettings(const CDiffDlg &s)
{
    CGlobalValues *gs = globalValues();
    if (!gs)
        return;
    gs->bools[GB::diffIgnoreCase] = s.ignoreCase;
    gs->bools[GB::diffIgnHTSpc] = s.ignoreHeadTail;
    gs->bools[GB::diffIgnSpcChg] = s.ignoreChange;
    gs->bools[GB::diffIgnSpc] = s.ignoreBlanks;
    gs->bools[GB::diffOutput] = s.output;
    // The cast keeps the low eight bits, so the dialog's value has to lie within 0 to 255; 256
    // would be stored as 0.
    gs->enums[GE::editAtDiff] = uint8_t(s.editAtDiff);
    gs->saveToRegistry();
}

bool diffLogHistorySource(QString &folder, QString &ext)
{
    const CGlobalValues *gs = globalValues();
    if (!gs)
        return false;
    // The lookup gets a file path made from the current directory, /work/x for /work; QDir only
    // joins the text and needs no such file.
    folder = gs->diffLogDirOf(QDir::current().filePath(QStringLiteral("x")));
    ext = gs->strings[GS::diffLogExt];
    return true;
}
