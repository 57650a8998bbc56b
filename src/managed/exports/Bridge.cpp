#include "managed/exports/Bridge.h"

#include "core/Error.h"
#include "engine/Engine.h"

#include <exception>
#include <string>

namespace dornel::bridge {
namespace {

/// What the last failed export on this thread left for the managed side.
struct PendingError {
    int pending = 0;
    std::string kind;
    std::string message;
};

thread_local PendingError t_error;

}  // namespace

void nullObject(const char* what) { corelib::CoreERROR("%s: null object", what); }

void wrongObject(const char* error) { corelib::CoreERROR("%s", error); }

void recordCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const char* kind) {
            t_error.kind = kind ? kind : "ERROR";
            t_error.message = engine::lastFatalLine();
        } catch (const std::exception& error) {
            t_error.kind = "EXCEPTION";
            t_error.message = error.what();
            engine::reportForeignException(error.what());
        } catch (...) {
            t_error.kind = "EXCEPTION";
            t_error.message = "unknown C++ exception";
            engine::reportForeignException(t_error.message.c_str());
        }
        if (t_error.message.empty()) {
            t_error.message = t_error.kind;
        }
    } catch (...) {
        // Out of memory while copying the texts: the flag alone still reaches the host.
    }
    t_error.pending = 1;
}

}  // namespace dornel::bridge

using dornel::bridge::t_error;

/// The address of this thread's error flag, read by the managed side after every call.
DORNEL_EXPORT(const int*) Bridge_ErrorFlag() { return &t_error.pending; }

/// The kind of the pending error ("ERROR", "INTERNAL ERROR", ...); valid until the next Bridge_Clear.
DORNEL_EXPORT(const char*) Bridge_ErrorKind() { return t_error.kind.c_str(); }

/// The log line of the pending error; valid until the next Bridge_Clear.
DORNEL_EXPORT(const char*) Bridge_ErrorMessage() { return t_error.message.c_str(); }

DORNEL_EXPORT(void) Bridge_Clear() {
    t_error.pending = 0;
    t_error.kind.clear();
    t_error.message.clear();
}

/// The library's attach step; the managed side runs it before its first other native call.
DORNEL_EXPORT(void) Bridge_Attach() { dornel::bridge::guarded([] { dornel::engine::attach(); }); }
