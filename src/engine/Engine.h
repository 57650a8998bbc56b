#pragma once
/// Start-up and shutdown of the whole library, in the order the folders below need.
///
/// There are no loader notifications: the managed assembly calls attach() before its first other native
/// call, and native programs (tests, tools) call it themselves. attach() and detach() may be called again
/// after each other in one process; repeated attach() calls without detach() do nothing.

namespace dornel::engine {

/// The library's attach step.
void attach();

/// The library's detach step.
void detach();

/// The last fatal error line logged on this thread (empty when none), for the bridge's exception text.
const char* lastFatalLine();

/// Writes a crash report for a foreign C++ exception that reached an export's guard.
void reportForeignException(const char* what);

}  // namespace dornel::engine
