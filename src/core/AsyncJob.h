#pragma once
/// The base of background jobs. A job is posted to the job queue, which sets its key (a newer job with the
/// same key replaces a pending one), runs Execute on the worker thread, Complete on the render thread, and
/// then deletes the job.

#include <cstdint>

namespace corelib {

class TAsyncJob {
public:
    TAsyncJob() = default;
    TAsyncJob(const TAsyncJob&) = delete;
    TAsyncJob& operator=(const TAsyncJob&) = delete;
    virtual ~TAsyncJob() = default;

    /// The work, on the worker thread.
    virtual void Execute() = 0;

    /// Applies the result, on the render thread.
    virtual void Complete() = 0;

    uintptr_t key = 0;  ///< pointer-wide: the address of the block a job is for
};

}  // namespace corelib
