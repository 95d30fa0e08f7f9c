#include "outline/ui/outlinewiring.h"

#include "edit/ui/textviewhost.h"
#include "edit/viengine.h"
#include "outline/ui/headingrangeop.h"
#include "view/ui/textviewhandle.h"

#include <algorithm>

void COutlineAppHost::openCommandLine(char16_t key)
{
    CViEngine *vi = m_app.viEngine();
    if (!vi)
        return;
    vi->reset();
    vi->outlineCommandLine = true;
    vi->processKey(key, 1);
}

bool COutlineAppHost::commandLineBusy()
{
    const CViEngine *vi = m_app.viEngine();
    if (!vi || vi->mode != EViMode::CommandLine || vi->commandLine.isEmpty())
        return false;
    const QChar first = vi->commandLine[0];
    return first == u':' || first == u'/' || first == u'?';
}

void COutlineAppHost::passToCommandLine(char16_t ch)
{
    if (CViEngine *vi = m_app.viEngine())
        vi->processKey(ch, 1);
}

void COutlineAppHost::headingRangeOp(QWidget *frame, int op, int startLine, int endLine)
{
    ITextViewHost *host = m_app.textHostOfFrame(frame);
    CZnView *view = host ? host->view() : nullptr;
    CViEngine *vi = m_app.viEngine();
    if (!view || !vi || !CTextViewHandle(view).lineMgr())
        return;
    runHeadingRangeOp(view, host, vi, op, startLine, endLine);
    if (!vi->message.isEmpty())
        m_app.setStatusText(vi->message);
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
    if (CViEngine *vi = m_app.viEngine())
        vi->searchForward = forward;
}
