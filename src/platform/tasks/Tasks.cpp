#include "platform/tasks/Tasks.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <thread>

#if defined(DORNEL_TSAN_ANNOTATE)  // this file is built uninstrumented under ThreadSanitizer: see CMakeLists.txt
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define DORNEL_TSAN_ACQUIRE(address) __tsan_acquire(address)
#define DORNEL_TSAN_RELEASE(address) __tsan_release(address)
#else
#define DORNEL_TSAN_ACQUIRE(address) ((void)(address))
#define DORNEL_TSAN_RELEASE(address) ((void)(address))
#endif

namespace dornel::platform::tasks {

namespace {

/// The two hand-overs of one piece of parallel work: the caller to its tasks, the tasks back to the caller.
/// The pool's own synchronisation orders them; the annotations tell ThreadSanitizer, which does not see
/// inside the pool.
struct HandOver {
    char toTasks = 0;
    char toCaller = 0;
};

thread_local int t_othersTasks = 0;

/// For the length of a task: whether the thread runs a task that another thread started.
class TaskScope {
public:
    explicit TaskScope(std::thread::id starter) : m_other(std::this_thread::get_id() != starter) {
        t_othersTasks += m_other ? 1 : 0;
    }
    ~TaskScope() { t_othersTasks -= m_other ? 1 : 0; }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

private:
    bool m_other;
};

}  // namespace

bool onPoolThread() noexcept {
    return t_othersTasks > 0;
}

void parallelFor(int begin, int end, IndexBody body) {
    if (begin >= end) {
        return;
    }
    HandOver handOver;
    const std::thread::id starter = std::this_thread::get_id();
    DORNEL_TSAN_RELEASE(&handOver.toTasks);
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, 1), [&](const tbb::blocked_range<int>& range) {
        const TaskScope scope(starter);
        DORNEL_TSAN_ACQUIRE(&handOver.toTasks);
        for (int i = range.begin(); i != range.end(); ++i) {
            body(i);
        }
        DORNEL_TSAN_RELEASE(&handOver.toCaller);
    });
    DORNEL_TSAN_ACQUIRE(&handOver.toCaller);
}

struct TaskGroup::State {
    tbb::task_group group;
    HandOver handOver;
};

TaskGroup::TaskGroup() : m_state(std::make_unique<State>()) {}

TaskGroup::~TaskGroup() {
    try {
        m_state->group.wait();
    } catch (...) {
        // A task's error was not asked for with wait(); it ends with the group.
    }
    DORNEL_TSAN_ACQUIRE(&m_state->handOver.toCaller);
}

void TaskGroup::run(std::function<void()> task) {
    HandOver* handOver = &m_state->handOver;
    const std::thread::id starter = std::this_thread::get_id();
    DORNEL_TSAN_RELEASE(&handOver->toTasks);
    m_state->group.run([handOver, starter, task = std::move(task)] {
        const TaskScope scope(starter);
        DORNEL_TSAN_ACQUIRE(&handOver->toTasks);
        task();
        DORNEL_TSAN_RELEASE(&handOver->toCaller);
    });
}

void TaskGroup::wait() {
    m_state->group.wait();
    DORNEL_TSAN_ACQUIRE(&m_state->handOver.toCaller);
}

struct ThreadLimit::State {
    explicit State(int threads)
        : control(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(std::max(threads, 1))) {}
    tbb::global_control control;
};

ThreadLimit::ThreadLimit(int threads) : m_state(std::make_unique<State>(threads)) {}

ThreadLimit::~ThreadLimit() = default;

}  // namespace dornel::platform::tasks
