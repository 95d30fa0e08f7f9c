#pragma once
// The chain of fault handlers: a handler that answers faults in memory of
// its own (a one-byte text's view, a guarded file mapping) installs itself
// over the one that was there and passes every other fault on to it.
//
// Contract:
// - installFaultHandler() sets `handler` for `sig` (SA_SIGINFO, on the
//   alternate stack when there is one) and, when keepPrevious is set, keeps
//   the action it replaced in `previous` (unless that was `handler` itself).
// - passFaultOn() runs `previous` as the signal would have: its handler, or,
//   for the default action (or none), sets the default so that the fault,
//   met again when the handler returns, ends the process as it would have.
//   Both are safe in a signal handler.
// - reinstallFaultHandler() is for the handler's owner once someone else has
//   set the signal's action.
// - CFaultLockGuard guards what such a handler and the threads share.

#include <atomic>
#include <csignal>

#include <sched.h>

using FaultHandler = void (*)(int, siginfo_t *, void *);

void installFaultHandler(int sig, FaultHandler handler, struct sigaction &previous, bool keepPrevious);
void passFaultOn(const struct sigaction &previous, int sig, siginfo_t *info, void *context);
// When another action has replaced `handler` for `sig` (the crash handler
// removed, the default set), takes that action as `previous` and puts
// `handler` back; nothing while `handler` is still set.
void reinstallFaultHandler(int sig, FaultHandler handler, struct sigaction &previous);

// Holds a lock that a fault handler takes too, while it lives: a spin that
// yields the processor (a handler may not wait on a mutex). Nothing done
// under such a lock may fault, or its thread would wait on itself.
class CFaultLockGuard {
public:
    explicit CFaultLockGuard(std::atomic_flag &lock) : m_lock(lock)
    {
        while (m_lock.test_and_set(std::memory_order_acquire))
            ::sched_yield();
    }
    ~CFaultLockGuard() { m_lock.clear(std::memory_order_release); }
    CFaultLockGuard(const CFaultLockGuard &) = delete;
    CFaultLockGuard &operator=(const CFaultLockGuard &) = delete;

private:
    std::atomic_flag &m_lock;
};
