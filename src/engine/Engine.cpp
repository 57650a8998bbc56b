#include "engine/Engine.h"

#include "core/CrashDump.h"
#include "core/Error.h"
#include "sfs/SFS.h"

#include <mutex>

namespace dornel::engine {
namespace {

std::mutex g_lifetimeLock;
bool g_attached = false;

}  // namespace

void attach() {
    std::lock_guard lock(g_lifetimeLock);
    if (g_attached) {
        return;
    }
    g_attached = true;
    SFS_Init();
}

void detach() {
    std::lock_guard lock(g_lifetimeLock);
    if (!g_attached) {
        return;
    }
    g_attached = false;
    SFS_Done();
}

const char* lastFatalLine() { return corelib::lastFatalLine(); }

void reportForeignException(const char* what) { corelib::WriteForeignExceptionReport(what); }

}  // namespace dornel::engine
