// Parallel loops and task groups: every index once, results as in a one-thread run, errors reach the caller.

#include "platform/tasks/Tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace dornel::platform::tasks;

namespace {

/// Fills out[i] with a value that takes some work, so that several workers take part.
void fill(std::vector<uint64_t>& out) {
    parallelFor(0, static_cast<int>(out.size()), [&](int i) {
        uint64_t x = static_cast<uint64_t>(i) * 2654435761u + 1;
        for (int k = 0; k < 2000; ++k) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
        out[i] = x;
    });
}

}  // namespace

TEST(Tasks, ParallelLoopMatchesItsOneThreadRun) {
    std::vector<uint64_t> threaded(4000), single(4000);
    fill(threaded);
    {
        ThreadLimit limit(1);
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> elsewhere{0};
        parallelFor(0, 500, [&](int) { elsewhere += std::this_thread::get_id() != caller; });
        EXPECT_EQ(elsewhere.load(), 0) << "a limit of one thread runs on the caller";
        fill(single);
    }
    EXPECT_EQ(threaded, single);
}

TEST(Tasks, EmptyRangeAndErrors) {
    int calls = 0;
    parallelFor(5, 5, [&](int) { ++calls; });
    parallelFor(5, 2, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(parallelFor(0, 100, [](int i) {
                     if (i == 37) {
                         throw "ERROR";
                     }
                 }),
                 const char*);
}

TEST(Tasks, GroupRunsEveryTaskBeforeWaitReturns) {
    std::vector<int> slots(64, 0);
    TaskGroup group;
    for (int i = 0; i < 64; ++i) {
        group.run([&slots, i] { slots[i] = i * i; });
    }
    group.wait();
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(slots[i], i * i);
    }
    group.run([] { throw "INTERNAL ERROR"; });
    EXPECT_THROW(group.wait(), const char*);
}

#if defined(__SANITIZE_THREAD__)
namespace {

/// Work that races on purpose: every piece adds to one plain counter, with pauses so that the pool's threads
/// take part.
struct RacyWork {
    const char* name;
    void (*run)(int& counter);
};

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const RacyWork kRacyWork[] = {
    {"the bodies of one loop",
     [](int& counter) {
         parallelFor(0, 64, [&](int i) {
             counter += i;
             pause();
         });
     }},
    {"the tasks of one group",
     [](int& counter) {
         TaskGroup group;
         for (int i = 0; i < 16; ++i) {
             group.run([&counter] {
                 counter += 1;
                 pause();
             });
         }
         group.wait();
     }},
};

}  // namespace

// The pool's own synchronisation is hidden from ThreadSanitizer (and its reports suppressed); that must not hide
// a race in the work the tasks do.
TEST(Tasks, ARaceInTheWorkIsStillReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const RacyWork& work : kRacyWork) {
        SCOPED_TRACE(work.name);
        EXPECT_EXIT(
            {
                int counter = 0;
                work.run(counter);
                std::exit(counter >= 0 ? 0 : 1);  // ThreadSanitizer's exit code, when it saw the race
            },
            ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
    }
}
#endif
