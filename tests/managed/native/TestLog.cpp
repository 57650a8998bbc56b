// A log line made on a thread of the engine's own, for the managed tests of where such lines go.
#include "core/Error.h"

#include <string>
#include <thread>

/// Logs the warning on a new native thread, as a loader or a task worker does, and waits for the thread.
extern "C" __attribute__((visibility("default"))) void TestLog_WarnOnOwnThread(const char* text) {
    const std::string line = text ? text : "";
    std::thread([&line] { corelib::WARNING("%s", line.c_str()); }).join();
}
