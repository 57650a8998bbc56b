#pragma once
/// Parallel work for the engine: a parallel loop over an index range, a group of tasks that is waited for
/// as a whole, and a scoped limit on the number of worker threads (a limit of 1 runs everything on the
/// calling thread, for comparing threaded code with its one-thread run).
///
/// Workers start on first use, never in a static initialiser. The caller's writes before a call are
/// visible to every task, and every task's writes are visible to the caller once the loop or `wait`
/// returns; these hand-overs are annotated for ThreadSanitizer. An exception thrown by a task ends the
/// loop or the wait and is rethrown to the caller (the first one, when several tasks throw).

#include <functional>
#include <memory>
#include <type_traits>

namespace dornel::platform::tasks {

/// The loop body of `parallelFor`, borrowed for the length of the call: it holds the callable by address, so
/// passing a lambda with many captures allocates nothing.
class IndexBody {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, IndexBody>>>
    IndexBody(F&& body)  // NOLINT: converts from any callable, as a std::function parameter would
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(body)))),
          m_call([](void* object, int i) { (*static_cast<std::remove_reference_t<F>*>(object))(i); }) {}

    void operator()(int i) const { m_call(m_object, i); }

private:
    void* m_object;
    void (*m_call)(void*, int);
};

/// Calls body(i) for every i in [begin, end), possibly on several threads at once; returns when all calls
/// have returned. An empty range calls nothing.
void parallelFor(int begin, int end, IndexBody body);

/// Tasks started together and waited for together. The destructor waits for tasks still running.
class TaskGroup {
public:
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    /// Starts the task; it may already be running when run returns.
    void run(std::function<void()> task);
    /// Returns when every task started so far has finished; rethrows a task's exception.
    void wait();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// True on a thread while it runs a task that another thread started: a pool thread (or a thread that
/// waits and meanwhile runs another's task).
bool onPoolThread() noexcept;

/// While it lives, at most `threads` threads (the caller's included) run parallel work of this process.
class ThreadLimit {
public:
    explicit ThreadLimit(int threads);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace dornel::platform::tasks
