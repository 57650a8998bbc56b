// Log lines from the engine's own threads, for the exit host: one from a task the pool runs on another
// thread than the caller's, and one from a thread of the engine's kind that stays alive to the process's end
// (as the texture loader does).
#include <atomic>
#include <chrono>
#include <thread>

#include "core/Error.h"
#include "core/LibraryEvents.h"
#include "platform/tasks/Tasks.h"

namespace {

constexpr int kTries = 200;
constexpr int kTasks = 64;

void logFromAPoolThread() {
    std::atomic<bool> logged{false};
    for (int t = 0; t < kTries && !logged.load(); ++t) {
        dornel::platform::tasks::parallelFor(0, kTasks, [&](int) {
            if (dornel::platform::tasks::onPoolThread() && !logged.exchange(true)) {
                corelib::LogLine("a line of a pool thread");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
    }
}

void logFromALastingThread() {
    std::atomic<bool> logged{false};
    std::thread([&logged] {
        corelib::ThreadEventScope engineThread;
        corelib::LogLine("a line of an engine thread");
        logged.store(true);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }).detach();
    while (!logged.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void TestThreads_LogFromEngineThreads() {
    logFromAPoolThread();
    logFromALastingThread();
}
