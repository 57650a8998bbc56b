#include "platform/tasks/Tasks.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>

#if defined(__SANITIZE_THREAD__)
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

}  // namespace

void parallelFor(int begin, int end, IndexBody body) {
    if (begin >= end) {
        return;
    }
    HandOver handOver;
    DORNEL_TSAN_RELEASE(&handOver.toTasks);
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, 1), [&](const tbb::blocked_range<int>& range) {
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
    DORNEL_TSAN_RELEASE(&handOver->toTasks);
    m_state->group.run([handOver, task = std::move(task)] {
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
