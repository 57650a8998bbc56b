#pragma once
/// The library's lifetime events, raised with 0 when the library or a thread starts and -1 when it ends.
///
/// The library's attach and detach steps raise both events; every thread the engine starts raises the thread
/// event on itself through ThreadEventScope (or ThreadAttach / ThreadDetach). Nothing in the library
/// subscribes. Raises are made one at a time; listeners run on the thread concerned and must not wait for
/// other threads. Subscribe before the threads that raise start.

#include "core/Error.h"
#include "core/Event.h"

namespace corelib {

extern event<int> g_ProcessEvent;
extern event<int> g_ThreadEvent;

/// Values the events are raised with.
constexpr int kEventStart = 0;
constexpr int kEventEnd = -1;

/// Raises g_ProcessEvent with value (the library's attach and detach steps).
void RaiseProcessEvent(int value);

/// A thread starts: raises g_ThreadEvent with 0 and clears the thread's file-system error number.
void ThreadAttach();

/// A thread ends: raises g_ThreadEvent with -1.
void ThreadDetach();

/// ThreadAttach for its lifetime, and the thread counts as the engine's own for the log (Error.h): make one
/// first thing in an engine thread's function.
class ThreadEventScope {
public:
    ThreadEventScope() {
        SetEngineThread(true);
        ThreadAttach();
    }
    ~ThreadEventScope() {
        ThreadDetach();
        SetEngineThread(false);
    }
    ThreadEventScope(const ThreadEventScope&) = delete;
    ThreadEventScope& operator=(const ThreadEventScope&) = delete;
};

}  // namespace corelib
