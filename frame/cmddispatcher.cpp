// Command dispatch through the routing chain.
#include "frame/cmddispatcher.h"

// Builds the list of targets afresh for every dispatch or state query, drops null entries, and
// offers the id to the rest in order until one accepts it. With no builder set the chain is empty,
// so no command runs and every item comes out disabled.
std::vector<ICommandTarget *> CCommandDispatcher::chain() const
{
    std::vector<ICommandTarget *> c;
    if (m_builder)
        m_builder(c);
    std::erase(c, nullptr);
    return c;
}

bool CCommandDispatcher::dispatch(int id) const
{
    const std::vector<ICommandTarget *> c = chain();
    if (m_observer) {
        ICommandTarget *answering = nullptr;
        for (ICommandTarget *t : c)
            if (t->hasCommandHandler(id)) {
                answering = t;
                break;
            }
        if (!m_observer(id, answering))
            return answering != nullptr;
    }
    for (ICommandTarget *t : c)
        if (t->onCommand(id))
            return true;
    return false;
}

SCmdUIState CCommandDispatcher::update(int id) const
{
    SCmdUIState state;
    state.id = id;
    const auto c = chain();
    for (ICommandTarget *t : c)
        if (t->updateCommandUI(id, state))
            return state;
    // No state handler answered. The state starts out enabled, so it is cleared here and set again
    // only when a target handles the id.
    state.enabled = false;
    for (ICommandTarget *t : c)
        if (t->hasCommandHandler(id)) {
            state.enabled = true;
            break;
        }
    return state;
}
