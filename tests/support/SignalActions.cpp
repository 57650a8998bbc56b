/*
 * Reads or replaces a signal's process-wide action through sigaction.
 */
#include "support/SignalActions.h"

#include <csignal>

namespace dornel::test {

SignalHandler actionOf(int signal) {
    struct sigaction now {};
    // With a null new action the call only queries, leaving the handler in place.
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

void setAction(int signal, SignalHandler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace dornel::test
