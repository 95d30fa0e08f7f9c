/*
 * Installs a fault handler over the present one and hands faults it does not answer to the action
 * it replaced, which the owner keeps in previous.
 */
#include "engine/faultchain.h"

void installFaultHandler(int sig, FaultHandler handler, struct sigaction &previous, bool keepPrevious)
{
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    struct sigaction before {};
    ::sigaction(sig, &sa, &before);
    // Keeping the handler as its own predecessor would make passFaultOn() call it again without
    // end.
    if (keepPrevious && before.sa_sigaction != handler)
        previous = before;
}

void passFaultOn(const struct sigaction &previous, int sig, siginfo_t *info, void *context)
{
    // SA_SIGINFO tells which of the two handler members is valid.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
}

void reinstallFaultHandler(int sig, FaultHandler handler, struct sigaction &previous)
{
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    if (now.sa_sigaction == handler)
        return;
    previous = now;
    // previous already holds the action just queried, so the install must not store one.
    installFaultHandler(sig, handler, previous, false);
}
