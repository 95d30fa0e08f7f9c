#include "edit/ui/vibridge.h"

#include "edit/viengine.h"

CViBridge::CViBridge(CViEngine *vi, IViBridgeFrame *frame) : m_vi(vi), m_frame(frame) {}

CViBridge::~CViBridge()
{
    if (m_vi && m_vi->activeView == this)
        m_vi->setActiveView(nullptr);
}

void CViBridge::activate()
{
    if (m_vi)
        m_vi->setActiveView(this);
}

bool CViBridge::isEngineActiveView() const
{
    return m_vi && m_vi->activeView == this;
}

EViMode CViBridge::engineMode(EViMode fallback) const
{
    return m_vi ? m_vi->mode : fallback;
}

void CViBridge::passToEngine(char16_t ch, int count)
{
    if (!m_vi)
        return;
    activate();
    if (count > 0) {
        m_vi->count1 = count;
        m_vi->flags |= CViEngine::FlagCount1;
    }
    m_vi->processKey(ch, 1);
    modeChanged(m_vi->mode);
}

void CViBridge::sendKeysToEngine(const QString &keys)
{
    if (!m_vi)
        return;
    activate();
    m_vi->reset();
    for (QChar c : keys)
        m_vi->processKey(c.unicode(), 1);
    modeChanged(m_vi->mode);
}

void CViBridge::jumpToEngineMark(char16_t letter, bool lineOnly)
{
    if (!m_vi)
        return;
    if (lineOnly)
        m_vi->jumpToMarkLine(letter);
    else
        m_vi->jumpToMark(letter);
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
