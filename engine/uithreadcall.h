#pragma once
// Runs a function on the thread of a context object and waits until it has
// run (at once when called on that thread). The request is posted while a
// lock is held and takes that lock before it runs, and the wait is a
// promise: the hand-over between the threads goes through the standard
// library, where thread checkers see it, rather than through Qt's blocking
// queued call, whose semaphore they cannot see. A request the context's
// thread drops (the context went away) ends the wait without running.
// The calling thread must not be the one that runs the context's loop.

#include <functional>

class QObject;

void callAndWait(QObject *context, const std::function<void()> &f);

// Posts a function to run later on the thread of a context object, without
// waiting, through the same lock as callAndWait, so that what the posting
// thread wrote before is seen by the function. Dropped when the context goes
// away first. Safe from any thread.
void postTo(QObject *context, std::function<void()> f);
