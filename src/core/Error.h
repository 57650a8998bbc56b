#pragma once
/// Errors, warnings and the log.
///
/// Every part of the engine reports through these functions. A message is formatted printf-style and
/// written as one line, "<kind>: <message>" (plain log lines have no kind), through the log sink `LogLine`,
/// which writes to standard output or, while `enableClrType` is set and the host installed its console
/// writer, to the host's managed console (lines of the engine's own threads reach it through the host's
/// threads, below).
///
/// - `LOG` writes when `logLevel` >= 2, `WARNING` when `logLevel` >= 1; both return.
/// - `CoreERROR`, `INTERNAL_ERROR` and `NOT_ENOUGH_MEMORY` never return: they give an active stack-trace
///   scope the chance to dump (`RaiseForDump`), write their line, and throw the kind's text as a
///   `const char*` ("ERROR", "INTERNAL ERROR", "NOT ENOUGH MEMORY"). The message is only in the log, and in
///   `lastFatalLine()` of the throwing thread.
/// - `ErrorReport` lets the caller choose what follows the line (`ErrorAction`).
/// Errors, warnings and log lines keep overlong messages whole; internal, out-of-memory and other report
/// lines are cut to 508 characters and "...". Any thread may report; no lock is taken.

#include <cstdarg>

namespace corelib {

/// 0 at load: warnings and plain log lines stay silent. 1 shows warnings, 2 also plain log lines.
extern int logLevel;
/// 0 at load; when non-zero and a console writer is installed, log lines go to the host's console.
extern int enableClrType;

/// The host's console writer (`wclrType`): takes one UTF-8 line without line end.
using ConsoleWriter = void (*)(const char* line);
/// Installs the console writer that `LogLine` uses while `enableClrType` is set; null removes it.
void setConsoleWriter(ConsoleWriter writer);

/// Kind codes of the low byte of `ErrorReport`'s flags.
enum ErrorKind : int { kErrorKind = 0, kOutOfMemoryKind = 1, kInternalKind = 2 };
/// Actions of bits 8 to 15 of `ErrorReport`'s flags, as `ErrorAction` takes them.
enum ErrorActionCode : int {
    kActionThrow = 0,          ///< the line, then the throw
    kActionLogOnly = 0x100,    ///< the line, then the caller goes on
    kActionThrowAlso = 0x200,  ///< the line, then the throw
    kActionAsk = 0x300,        ///< the line, then a box with Abort, Retry and Ignore; Ignore goes on
};

/// The log sink: writes one line (the sink adds the line end).
void LogLine(const char* line);

/// The log lines of the engine's own threads (the block reader, the texture loader, the background job
/// thread, the task pool's workers) never enter the host's console writer from those threads: the host's
/// runtime would take such a thread for one of its own and wait at exit for it to end, which a pool thread
/// never does. While the console writer is on, their lines wait, in order, for a thread of the host: they
/// are written before the next line logged there and by `FlushWaitingLines`, which every call of the host
/// makes on its way in and out. At most `kMostWaitingLines` wait; what comes beyond is counted, and the
/// count is written with them.
constexpr int kMostWaitingLines = 4096;
/// On a thread of the host: writes the lines that wait. On an engine thread it does nothing.
void FlushWaitingLines() noexcept;
/// Marks the calling thread as one of the engine's own for as long as it is on (calls nest);
/// ThreadEventScope does it for the threads the engine starts.
void SetEngineThread(bool on) noexcept;
/// The calling thread is one of the engine's own, or a pool thread running a task.
bool OnEngineThread() noexcept;

void LOG(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void WARNING(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void CoreERROR(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void INTERNAL_ERROR(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void NOT_ENOUGH_MEMORY(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/// Low byte of flags: the kind code (0 error, 1 out of memory, 2 internal, 3..255 "UNKNOWN ERROR");
/// bits 8 to 15: the action of `ErrorAction`. Ignores the log level and raises nothing for dumps.
void ErrorReport(int flags, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// Writes the line, then returns (0x100), asks (0x300) or throws kindText (every other action).
void ErrorAction(int action, const char* kindText, const char* line);

/// Raises on the calling thread a fatal error that another thread has already logged: its line becomes this
/// thread's `lastFatalLine()` and kindText is thrown, without writing the line again.
[[noreturn]] void RaiseLoggedError(const char* kindText, const char* line);

/// The path of the error-only log file; a path of more than 259 bytes is a fatal error (the old one stays).
void setErrorOnlyLog(const char* path);
/// Logs the text as a warning, then appends it (and, with newline, one line feed) to the error-only log.
/// 0, or -1 when no path is set or the file cannot be opened.
int logInErrorOnlyLog(const char* text, bool newline);

/// The last line written by a fatal error or a throwing report on the calling thread; empty when none.
const char* lastFatalLine();

/// The answers of a message box.
enum class BoxAnswer { Ok, Abort, Retry, Ignore, Yes, No };
/// Buttons of a message box.
enum class BoxButtons { Ok, AbortRetryIgnore, YesNo };
/// Shows a message box and answers the user's choice. With no display the default handler writes the
/// text to the log and answers the choice that goes on (Ok, Ignore, No).
using MessageBoxHandler = BoxAnswer (*)(const char* text, const char* caption, BoxButtons buttons);
/// Installs the handler the window layer provides; null restores the unattended default.
void setMessageBoxHandler(MessageBoxHandler handler);
BoxAnswer showMessageBox(const char* text, const char* caption, BoxButtons buttons);

}  // namespace corelib

/// Formats the message (at most 1022 characters; longer ones are cut) and writes it with a line end to
/// standard error, the debugger's output here.
void OutDebugInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Formats the message like `OutDebugInfo` and shows it in a message box captioned "Error", with OK.
void OutDebugInfoMB(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
