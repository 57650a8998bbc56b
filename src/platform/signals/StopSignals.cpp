#include "platform/signals/StopSignals.h"

#include <atomic>
#include <csignal>

namespace dornel::platform::signals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

/// The signal that asked to stop, until taken: the handler's only work.
std::atomic<int> g_request{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

// The rest belongs to the thread that arms, takes and disarms.
bool g_armed = false;
bool g_fired = false;  ///< a signal came since arm: both keep their default action until disarm
bool g_taken[kSignalCount] = {};
struct sigaction g_previous[kSignalCount];

/// The system resets the action to the default before it calls this (SA_RESETHAND), so a second signal of the
/// kind ends the process; the other kind is reset when the request is taken. Until then a signal of the other
/// kind that finds a request waiting is the second one: sent again, it meets its default action once this returns.
extern "C" void onStopSignal(int signal) {
    int none = 0;
    if (!g_request.compare_exchange_strong(none, signal, std::memory_order_relaxed)) {
        raise(signal);
    }
}

bool isPlainHandler(const struct sigaction& action, void (*handler)(int)) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == handler;
}

void setDefaultAction(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
}

/// Each signal still caught by us gets `restore` back, or the default action when restore is false.
void letGo(bool restore) {
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction now {};
        if (g_taken[i] && ::sigaction(kSignals[i], nullptr, &now) == 0 && isPlainHandler(now, &onStopSignal)) {
            if (restore) {
                ::sigaction(kSignals[i], &g_previous[i], nullptr);
            } else {
                setDefaultAction(kSignals[i]);
            }
        }
    }
}

}  // namespace

void StopSignals::arm() {
    if (g_armed || g_fired) {
        return;
    }
    struct sigaction ours {};
    ours.sa_handler = &onStopSignal;
    ours.sa_flags = SA_RESTART | SA_RESETHAND;  // calls the signal finds go on; the next one ends the process
    sigemptyset(&ours.sa_mask);
    for (int signal : kSignals) {
        sigaddset(&ours.sa_mask, signal);  // one at a time: the other waits and then finds its default action
    }
    g_request.store(0, std::memory_order_relaxed);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction now {};
        g_taken[i] = ::sigaction(kSignals[i], nullptr, &now) == 0 && !isPlainHandler(now, SIG_IGN) &&
                     ::sigaction(kSignals[i], &ours, &g_previous[i]) == 0;
    }
    g_armed = true;
}

void StopSignals::disarm() {
    if (g_armed) {
        g_fired = g_fired || g_request.load(std::memory_order_relaxed) != 0;
        letGo(!g_fired);
    }
    g_request.store(0, std::memory_order_relaxed);
    for (bool& taken : g_taken) {
        taken = false;
    }
    g_armed = g_fired = false;
}

bool StopSignals::armed() {
    return g_armed && !g_fired && g_request.load(std::memory_order_relaxed) == 0;
}

int StopSignals::take() {
    const int signal = g_request.exchange(0, std::memory_order_relaxed);
    if (signal != 0 && !g_fired) {
        g_fired = true;
        letGo(false);  // the kind that did not come ends the process as well from now on
    }
    return signal;
}

const char* StopSignals::name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace dornel::platform::signals
