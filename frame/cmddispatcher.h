#pragma once
// The one command dispatcher: walks the routing chain for a command id.

#include "frame/commandtarget.h"

#include <functional>
#include <vector>

class CCommandDispatcher {
public:
    // Fills the chain in routing order for the moment of the call.
    using ChainBuilder = std::function<void(std::vector<ICommandTarget *> &chain)>;

    void setChainBuilder(ChainBuilder builder) { m_builder = std::move(builder); }
    // Sees every dispatch before it runs: the id and the target that
    // answers it (null when none does). When it returns false the command is
    // not run and dispatch reports whether a target would have run it (a
    // walk over the routes that must not open dialogs or close windows).
    using Observer = std::function<bool(int id, ICommandTarget *answering)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }
    // Runs the command in the first target that handles it; false when none does.
    bool dispatch(int id) const;
    // The command's state: from the first target with a state handler; else
    // enabled exactly when some target handles the command.
    SCmdUIState update(int id) const;
    std::vector<ICommandTarget *> chain() const;

private:
    ChainBuilder m_builder;
    Observer m_observer;
};
