#pragma once
/// The background job queue: one worker thread runs the jobs' `Execute`, and the render thread completes
/// finished jobs (`Complete`, then the job is deleted) for at most 8 ms of ticks a frame in
/// `ProcessFinished`, always at least one. Posting a job with a key first deletes the pending jobs of that
/// key, so only the newest request for a block runs; running and finished jobs are not affected. Keys are
/// pointer-wide, so the address of a block is a key of its own.
///
/// Lifetime: Start (from the owner's constructor, never a static initialiser) -> Post / ProcessFinished /
/// CancelAll -> Stop, any number of times in one process. Stop ends the worker after its current job; jobs
/// still listed then are deleted without running. Post and CancelAll from the render thread; the worker idles
/// in steps of 10 ms. The pending and the finished list each have their own lock; no call holds both.

#include "core/Array.h"
#include "core/AsyncJob.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corelib {

class TAsyncJobQueue {
public:
    /// A millisecond tick counter; the budget of ProcessFinished is measured on it.
    using TickSource = uint32_t (*)();

    static constexpr uint32_t kCompleteBudgetMs = 8;
    static constexpr int kIdleSleepMs = 10;

    TAsyncJobQueue() = default;
    ~TAsyncJobQueue();
    TAsyncJobQueue(const TAsyncJobQueue&) = delete;
    TAsyncJobQueue& operator=(const TAsyncJobQueue&) = delete;

    /// Empties both lists, makes this the global queue and starts the worker.
    void Start();
    /// Ends the worker after its current job, deletes the jobs left in both lists, clears the global queue.
    void Stop();
    /// Takes the job over: deletes every pending job with this key, then appends the job.
    void Post(TAsyncJob* job, uintptr_t key);
    /// Completes and deletes finished jobs, in order of arrival, until those finished at the call are done
    /// or more than 8 ticks have passed after a job.
    void ProcessFinished();
    /// Deletes every pending job, waits for a running one, then deletes every finished job uncompleted.
    void CancelAll();

    bool started() const { return m_worker.joinable(); }
    /// True from the start of Stop until the next Start.
    bool stopping() const { return m_stop.load(); }
    size_t pendingCount();
    size_t finishedCount();
    /// Whether any job is pending, running, or finished and not yet completed.
    bool busy();

    /// The tick counter of every queue (null: the steady clock in milliseconds).
    static void setTickSource(TickSource source);

private:
    void workerLoop();
    TAsyncJob* takePending();
    void handOver(TAsyncJob* job);
    TAsyncJob* takeFinished();
    static void deleteAll(ArrayDynamic<TAsyncJob*>& jobs);

    std::thread m_worker;
    std::mutex m_pendingLock;
    std::mutex m_finishedLock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    ArrayDynamic<TAsyncJob*> m_pending;   ///< in order of arrival
    ArrayDynamic<TAsyncJob*> m_finished;
};

/// The queue between its Start and its Stop, else null.
extern std::atomic<TAsyncJobQueue*> g_asyncJobQueue;

}  // namespace corelib
