#pragma once
/// Crash reports and stack-trace scopes.
///
/// A crash report is a text file (cause, thread, a readable backtrace, the loaded modules) named
/// "<folder>/5042_<dd_mm_yy__HH_MM_SS>_<thread id>_<tick ms mod 1000>.dmp", written into the dump folder:
/// the "user" path map's folder followed by "cppcrash" (the current folder when there is no "user" map).
/// Reports are written
/// - for a fatal signal or a C++ exception that nobody catches, between `InstallCrashHandler` and
///   `RemoveCrashHandler` (the handlers that were in place before are put back and called afterwards);
/// - inside a `TStackTraceMethodBody` scope, for `RaiseForDump` (which every fatal error calls first) and
///   for the engine's own throws, once per active scope;
/// - for a foreign exception that reaches an export's guard (`WriteForeignExceptionReport`).
/// Writing is silent on failure and never changes the failure being reported. One report at a time: a
/// report asked for while another is being written is skipped. Signals that are not faults of this
/// process's code (a fault the managed runtime handles itself) are passed on untouched.

#include <cstdint>
#include <string>

namespace corelib {

/// Installs the handlers for the fatal signals and the terminate handler, saving the ones they replace.
/// Repeated calls without `RemoveCrashHandler` do nothing.
void InstallCrashHandler();
/// Puts back the handlers that `InstallCrashHandler` replaced.
void RemoveCrashHandler();
bool crashHandlerInstalled();

/// The first-chance report of a fatal error: inside an active scope, writes one report with code 0 per
/// scope; otherwise does nothing. Always returns.
void RaiseForDump();

/// A scope during which every error raised by the engine, on any thread, writes a report.
class TStackTraceMethodBody {
public:
    TStackTraceMethodBody();
    ~TStackTraceMethodBody();
    TStackTraceMethodBody(const TStackTraceMethodBody&) = delete;
    TStackTraceMethodBody& operator=(const TStackTraceMethodBody&) = delete;

private:
    void* m_handler;  ///< the scope's entry in the handler list; null when adding it failed
};

/// The number of active stack-trace scopes of the process.
int activeStackTraceScopes();

/// What a report says about its cause.
struct CrashCause {
    uint32_t code = 0;            ///< 0 for a first-chance report, else the signal number
    const char* kind = "";        ///< "first-chance error", "signal", "exception", ...
    const char* detail = "";      ///< the signal's name, the exception's text, ...
    const void* faultAddress = nullptr;
    const void* context = nullptr;  ///< the signal's machine context, for the faulting instruction
};

/// Writes one report; false when none was written (another is being written, the folder or the file
/// could not be made). The path of the report written last is kept for `lastCrashReport`.
bool WriteCrashDump(const CrashCause& cause);

/// Inside an active scope, writes one report per scope for an error the engine throws (kind, line).
void DumpThrownError(const char* kind, const char* line);
/// Writes a report for a foreign C++ exception that reached an export's guard.
void WriteForeignExceptionReport(const char* what);

/// The path of the last report this process wrote; empty when none.
std::string lastCrashReport();

/// The folder that reports go to, as UTF-8; see the file comment.
std::string crashFolder();

/// The folder of the "user" path map, as UTF-8 (the map's path, or its first folder when the path is empty);
/// null or empty when there is no "user" map. The file system calls it whenever that map changes; reports
/// then go to its "cppcrash" folder. A folder too long for a report's name is ignored.
void setCrashUserFolder(const char* userFolder);

}  // namespace corelib
