/*
 * Links one view to a vi engine and a frame: keys and mark jumps go to the engine, while status
 * texts, command lines and commands go to the frame. Either pointer may be null; calls that need
 * it then do nothing or return a fallback.
 */
#include "edit/ui/vibridge.h"

#include "edit/vientry.h"
#include "edit/vistate.h"

CViBridge::CViBridge(CViEngine *vi, IViBridgeFrame *frame) : m_vi(vi), m_frame(frame) {}

CViBridge::~CViBridge()
{
    // Cleared only if it is this object, since another view may be active by now; otherwise the
    // engine would keep a dangling pointer.
    if (CViState *vi = viState(m_vi); vi && vi->activeView == this)
        vi->setActiveView(nullptr);
}

void CViBridge::activate()
{
    if (m_vi)
        viState(m_vi)->setActiveView(this);
}

bool CViBridge::isEngineActiveView() const
{
    return m_vi && viState(m_vi)->activeView == this;
}

EViMode CViBridge::engineMode(EViMode fallback) const
{
    return m_vi ? viState(m_vi)->mode : fallback;
}

void CViBridge::passToEngine(char16_t ch, int count)
{
    if (!m_vi)
        return;
    activate();
    CViState *vi = viState(m_vi);
    // A count of 3 goes into count1 and is flagged before the key is processed; 0 leaves the
    // engine's count alone.
    if (count > 0) {
        vi->count1 = count;
        vi->flags |= CViState::FlagCount1;
    }
    viProcessKey(*m_vi, ch, 1);
    modeChanged(vi->mode);
}

void CViBridge::sendKeysToEngine(const QString &keys)
{
    if (!m_vi)
        return;
    activate();
    viReset(*m_vi);
    for (QChar c : keys)
        viProcessKey(*m_vi, c.unicode(), 1);
    modeChanged(viState(m_vi)->mode);
}

void CViBridge::jumpToEngineMark(char16_t letter, bool lineOnly)
{
    if (!m_vi)
        return;
    viJumpToMark(*m_vi, letter, lineOnly);
}

void CViBridge::showStatus(const QString &text)
{
    if (m_frame)
        m_frame->showStatus(text);
}

void CViBridge::showCommandLine(const QString &text)
{
    if (m_frame && !text.isEmpty())
        m_frame->showCommandLine(text);
}

void CViBridge::modeChanged(EViMode)
{
    if (m_frame)
        m_frame->modeChanged();
    afterModeChange();
}

void CViBridge::runCommand(int id)
{
    if (m_frame)
        m_frame->runCommand(id);
}
