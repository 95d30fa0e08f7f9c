// The jump-back stack's records: pushed with the oldest dropped beyond the
// limit, received from another process, dropped again.
#include "shell/jumpback.h"

#include "handover/handover.h"

void CJumpBackStack::pushJumpBack(const SJumpBackEntry &e)
{
    jumpBackStack.push_back(e);
    while (jumpBackStack.size() > kMaxJumpBack)
        jumpBackStack.pop_front();
}

bool CJumpBackStack::pushJumpRecordFromText(const QString &text)
{
    SJumpBackOrigin o;
    if (!parseJumpBackText(text, o))
        return false;
    SJumpBackEntry e;
    e.process = o.process;
    e.view = o.view;
    e.line = o.line;
    e.column = o.offset;
    pushJumpBack(e);
    return true;
}

void CJumpBackStack::dropNewestJumpBack()
{
    if (!jumpBackStack.empty())
        jumpBackStack.pop_back();
}
