#pragma once
/// Finishes the background jobs the way the frame does: the frame's completion step (at most 8 ms of jobs a
/// call) is called again and again until no job is pending, running or waiting to complete. For tests that
/// build land cells or grass and look at the result before drawing a whole frame.

#include <chrono>

namespace dornel::test {

/// True once the job queue is idle (at once when none is running); false after the time-out.
bool completeBackgroundJobs(std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace dornel::test
