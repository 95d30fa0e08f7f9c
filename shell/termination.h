#pragma once
// The signals that end a session (SIGTERM, SIGHUP, SIGINT). The handler
// only notes the signal: terminationPending turns true at once, so that a
// long operation stops at its next look as on Esc, and the callback runs on
// the installing thread from its event loop, where the session can close.

#include <functional>

class QObject;

// Installs the handlers once; the callback lives as long as owner.
void installTerminationSignals(QObject *owner, std::function<void()> onSignal);
// Whether a termination signal has come and was not taken yet.
bool terminationPending();
// The signal is taken: a close the user cancels leaves later operations
// running.
void takeTerminationSignal();
