#pragma once
/// The action of a signal, read and set as a host would, for the tests of what the engine does with SIGINT and
/// SIGTERM.

namespace dornel::test {

using SignalHandler = void (*)(int);

/// The signal's handler (SIG_DFL, SIG_IGN or a function).
SignalHandler actionOf(int signal);
/// Gives the signal a plain handler with nothing masked and no flags.
void setAction(int signal, SignalHandler handler);

}  // namespace dornel::test
