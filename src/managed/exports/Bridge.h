#pragma once
/// The native side of the C# bridge.
///
/// Every export is declared once, with DORNEL_EXPORT, in a .cpp file of this folder; tools/bindgen writes the
/// matching DllImport. No C++ exception may cross into the managed runtime, so each export runs its body
/// inside guarded(): an exception is caught there, recorded for the calling thread, and the export returns a
/// value-initialised result. The generated C# method then throws it as a dornel.NativeException.
///
/// Parameter forms the generator understands: numbers and bool; const char* (UTF-8) and const char16_t*
/// (UTF-16) strings; pointers to numbers (arrays, whose length the wrapper has checked); DORNEL_OUT and
/// DORNEL_REF pointers to one number; any other pointer as an opaque handle.

#include "core/Error.h"
#include "core/GObj.h"

#include <utility>

#define DORNEL_EXPORT(type) extern "C" __attribute__((visibility("default"))) type
#define DORNEL_OUT
#define DORNEL_REF

namespace dornel::bridge {

/// Set on every thread that has called an export: the host's threads, as against the engine's own (loaders,
/// the block reader, task workers), which never do.
inline thread_local bool t_hostThread = false;

/// Records the exception being handled for the calling thread. Call only from inside a catch block.
void recordCurrentException() noexcept;

/// Raises the host's error for a null handle: "<what>: null object".
[[noreturn]] void nullObject(const char* what);

/// The native object behind a handle the host passed (a disposed wrapper passes null, which is an error).
template <class T>
T* object(void* handle, const char* what) {
    if (!handle) {
        nullObject(what);
    }
    return static_cast<T*>(handle);
}

/// Raises the host's error text for a handle that is null or of another kind.
[[noreturn]] void wrongObject(const char* error);

/// The shared engine object behind a handle, checked to be a T; null or another kind raises `error`.
template <class T>
T* gobject(void* handle, const char* error) {
    auto* t = handle ? dynamic_cast<T*>(static_cast<corelib::GObj*>(handle)) : nullptr;
    if (!t) {
        wrongObject(error);
    }
    return t;
}

/// The shared engine object behind a handle when it is a T; null otherwise.
template <class T>
T* gobjectOrNull(void* handle) {
    return handle ? dynamic_cast<T*>(static_cast<corelib::GObj*>(handle)) : nullptr;
}

/// A call of the host, on the host's thread: the log lines of the engine's threads that wait for such a
/// thread are written as it comes in and as it goes out.
struct HostCall {
    HostCall() noexcept { corelib::FlushWaitingLines(); }
    ~HostCall() { corelib::FlushWaitingLines(); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
};

/// Runs an export's body; any exception is recorded and a value-initialised result returned.
template <class Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
    t_hostThread = true;
    const HostCall call;
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        recordCurrentException();
        if constexpr (!std::is_void_v<decltype(body())>) {
            return decltype(body()){};
        }
    }
}

}  // namespace dornel::bridge
