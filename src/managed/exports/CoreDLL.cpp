// The log level and the allocator's report, for dornel.rts.CoreDLL.
#include "core/Error.h"
#include "core/Memory.h"
#include "managed/exports/Bridge.h"

using dornel::bridge::guarded;

DORNEL_EXPORT(void) CoreDLL_SetLogLevel(int level) {
    guarded([&] { corelib::logLevel = level; });
}

DORNEL_EXPORT(void) CoreDLL_MemHeapInfo(int command) {
    guarded([&] { corelib::mem_heap_info(command); });
}
