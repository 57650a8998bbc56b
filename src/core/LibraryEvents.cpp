#include "core/LibraryEvents.h"

#include "sfs/SFS.h"

#include <mutex>

namespace corelib {
namespace {

/// Threads raise the thread event at once: one raise at a time.
constinit std::recursive_mutex g_raiseLock;

void raiseLocked(event<int>& which, int value) {
    std::lock_guard lock(g_raiseLock);
    which.raise(value);
}

}  // namespace

event<int> g_ProcessEvent;
event<int> g_ThreadEvent;

void RaiseProcessEvent(int value) {
    raiseLocked(g_ProcessEvent, value);
}

void ThreadAttach() {
    raiseLocked(g_ThreadEvent, kEventStart);
    sfslib::ClearThreadError();
}

void ThreadDetach() {
    raiseLocked(g_ThreadEvent, kEventEnd);
}

}  // namespace corelib
