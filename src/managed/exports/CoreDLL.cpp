// Log output, log level and the allocator's report, for dornel.rts.CoreDLL.
#include "core/Error.h"
#include "core/Memory.h"
#include "managed/exports/Bridge.h"

using dornel::bridge::guarded;

/// Sends log lines to the host's console writer (a function taking one UTF-8 line), or, with enable 0,
/// back to standard output.
DORNEL_EXPORT(void) CoreDLL_SetConsole(int enable, void* writer) {
    guarded([&] {
        if (enable) {
            corelib::setConsoleWriter(reinterpret_cast<corelib::ConsoleWriter>(writer));
            corelib::enableClrType = 1;
        } else {
            corelib::enableClrType = 0;
            corelib::setConsoleWriter(nullptr);
        }
    });
}

DORNEL_EXPORT(void) CoreDLL_SetLogLevel(int level) {
    guarded([&] { corelib::logLevel = level; });
}

DORNEL_EXPORT(int) CoreDLL_LogLevel() {
    return guarded([] { return corelib::logLevel; });
}

DORNEL_EXPORT(void) CoreDLL_MemHeapInfo(int command) {
    guarded([&] { corelib::mem_heap_info(command); });
}
