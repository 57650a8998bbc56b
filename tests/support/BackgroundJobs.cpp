/*
 * Polls the global job queue, running the frame's completion hook and sleeping a millisecond
 * between checks, until the queue is idle or the deadline passes.
 */
#include "support/BackgroundJobs.h"

#include "HAL/d3d11/AsyncJobQueue.h"
#include "frame/FrameHooks.h"

#include <thread>

namespace dornel::test {

bool completeBackgroundJobs(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        corelib::TAsyncJobQueue* jobs = corelib::g_asyncJobQueue.load();
        if (!jobs || !jobs->busy()) {
            return true;
        }
        // Tested after the idle check, so an idle queue gives true even with a zero timeout.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (void (*complete)() = corelib::frameHooks().completeBackgroundJobs) {
            complete();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace dornel::test
