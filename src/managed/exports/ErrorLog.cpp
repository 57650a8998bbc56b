// The error-only log and the console hook of the log sink, for the managed side.
#include "managed/exports/Bridge.h"

#include "core/Error.h"
#include "core/Utf16.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<corelib::ConsoleWriter> g_managedWriter{nullptr};

/// The log sink's console writer while the host has one. A line made on one of the host's threads goes to the
/// managed console; a line made on one of the engine's own threads goes straight to standard output, as the
/// console would write it, and never enters the managed runtime: Mono does not end a process while a native
/// thread that once called into it is alive, and the engine's loaders and task workers live until the
/// library is unloaded, after Mono has waited for them.
void hostConsoleWriter(const char* line) {
    corelib::ConsoleWriter managed = g_managedWriter.load();
    if (managed && dornel::bridge::t_hostThread) {
        managed(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

}  // namespace

/// corelib.WErrorOnlyLog.setLog: the path of the error-only log file.
DORNEL_EXPORT(void) WErrorOnlyLog_setLog(const char16_t* path) {
    dornel::bridge::guarded([&] { corelib::setErrorOnlyLog(corelib::Utf16ToUtf8(path).c_str()); });
}

/// corelib.WErrorOnlyLog.log: appends one line; the result of the append is ignored.
DORNEL_EXPORT(void) WErrorOnlyLog_log(const char16_t* text) {
    dornel::bridge::guarded([&] { corelib::logInErrorOnlyLog(corelib::Utf16ToUtf8(text).c_str(), true); });
}

/// The managed console writer (a rooted delegate taking one UTF-8 line), or null.
DORNEL_EXPORT(void) Core_SetConsoleWriter(void* writer) {
    dornel::bridge::guarded([&] {
        g_managedWriter.store(reinterpret_cast<corelib::ConsoleWriter>(writer));
        corelib::setConsoleWriter(writer ? &hostConsoleWriter : nullptr);
    });
}

/// The console switch of the log sink (corelib::enableClrType).
DORNEL_EXPORT(void) Core_SetClrType(int enable) {
    dornel::bridge::guarded([&] { corelib::enableClrType = enable; });
}
