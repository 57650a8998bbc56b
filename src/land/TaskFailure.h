#pragma once
/// What a task threw, kept so that the thread that waits for the task raises it, wherever the task ran.
///
/// An engine error thrown on another thread was logged there; the waiting thread takes it over with its line,
/// so that the host's error names it, and does not log it a second time. Anything else is rethrown as it was.

#include <exception>
#include <string>
#include <thread>

#include "core/Error.h"

namespace land {

class TaskFailure {
public:
    /// Runs the body, keeping what it throws.
    template <class F>
    void run(F&& body) {
        try {
            body();
        } catch (...) {
            m_error = std::current_exception();
            m_line = corelib::lastFatalLine();
            m_thread = std::this_thread::get_id();
        }
    }

    /// Throws what the body threw, if anything.
    void raiseHere() {
        if (!m_error) {
            return;
        }
        if (m_thread == std::this_thread::get_id() || m_line.empty()) {
            std::rethrow_exception(m_error);
        }
        try {
            std::rethrow_exception(m_error);
        } catch (const char* kind) {
            corelib::RaiseLoggedError(kind, m_line.c_str());
        }
    }

private:
    std::exception_ptr m_error;
    std::string m_line;
    std::thread::id m_thread;
};

}  // namespace land
