/*
 * Forwards the outline bar's requests to the vi engine and the application. Each call asks
 * IOutlineApp for the engine or view anew, so none is cached here, and a missing one turns the vi
 * part into a no-op.
 */
#include "outline/ui/outlinewiring.h"

#include "edit/ui/textviewhost.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "outline/ui/headingrangeop.h"
#include "view/ui/textviewhandle.h"

#include <algorithm>

void COutlineAppHost::openCommandLine(char16_t key)
{
    CViEngine *vi = m_app.viEngine();
    if (!vi)
        return;
    viReset(*vi);
    // Set after the reset and before the key, so the flag is already there when the engine handles
    // the key.
    viState(vi)->outlineCommandLine = true;
    viProcessKey(*vi, key, 1);
}

bool COutlineAppHost::commandLineBusy()
{
    const CViState *vi = viState(m_app.viEngine());
    if (!vi || vi->mode != EViMode::CommandLine || vi->commandLine.isEmpty())
        return false;
    // The line's first character is its prompt; other prompts do not count as busy.
    const QChar first = vi->commandLine[0];
    return first == u':' || first == u'/' || first == u'?';
}

void COutlineAppHost::passToCommandLine(char16_t ch)
{
    if (CViEngine *vi = m_app.viEngine())
        viProcessKey(*vi, ch, 1);
}

void COutlineAppHost::headingRangeOp(QWidget *frame, int op, int startLine, int endLine)
{
    ITextViewHost *host = m_app.textHostOfFrame(frame);
    CZnView *view = host ? host->view() : nullptr;
    CViEngine *vi = m_app.viEngine();
    if (!view || !vi || !CTextViewHandle(view).lineMgr())
        return;
    runHeadingRangeOp(view, host, vi, op, startLine, endLine);
    if (!viState(vi)->message.isEmpty())
        m_app.setStatusText(viState(vi)->message);
}

QStringList COutlineAppHost::documentHistory()
{
    QStringList list = m_app.documentHistory();
    std::reverse(list.begin(), list.end());
    return list;
}

void COutlineAppHost::searchPatternChosen(const QString &pattern, bool forward)
{
    m_app.setSearchPattern(pattern);
    // The pattern is set even without vi state; only the direction needs it.
    if (CViState *vi = viState(m_app.viEngine()))
        vi->searchForward = forward;
}
