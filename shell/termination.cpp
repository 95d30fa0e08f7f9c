/*
 * Turns a termination signal into a call from the event loop. The handler sets a flag and writes
 * one byte into a socket pair; a notifier on the other end reads it and runs the callback. The
 * flag can be polled meanwhile and stays set until takeTerminationSignal clears it.
 */
#include "termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

volatile sig_atomic_t g_terminationPending = 0;

void onTerminationSignal(int)
{
    g_terminationPending = 1;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
}

}  // namespace

bool terminationPending()
{
    return g_terminationPending != 0;
}

void takeTerminationSignal()
{
    g_terminationPending = 0;
}

void installTerminationSignals(QObject *owner, std::function<void()> onSignal)
{
    // A second call ends here. When the pair cannot be made, the signals keep the handling they
    // had.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onSignal = std::move(onSignal)] {
        char b;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &b, 1);
        onSignal();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
}
