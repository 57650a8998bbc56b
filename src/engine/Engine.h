#pragma once
/// Start-up and shutdown of the whole library, in the order the folders below need.
///
/// There are no loader notifications: the managed assembly calls attach() before its first other native
/// call, and native programs (tests, tools) call it themselves. attach() and detach() may be called again
/// after each other in one process; repeated attach() calls without detach() do nothing. The first attach()
/// also arranges for detach() to run when the process exits, before the destructors of what it made.
///
/// attach: the process and thread events with 0, the crash handler, the file system.
/// detach: the crash handler removed, the leak report of file objects (while the file system still works),
///         the file system stopped, the thread and process events with -1.

namespace dornel::engine {

/// The library's attach step. False when the file system did not start; the detach steps have then run.
bool attach();

/// The library's detach step.
void detach();

/// Whether the library is attached.
bool attached();

/// The last fatal error line logged on this thread (empty when none), for the bridge's exception text.
const char* lastFatalLine();

/// Writes a crash report for a foreign C++ exception that reached an export's guard.
void reportForeignException(const char* what);

}  // namespace dornel::engine
