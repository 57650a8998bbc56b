/*
 * Moves each job from the pending list through the worker to the finished list, where the render
 * thread completes and deletes it. m_running covers the gap while a job is in neither list: it is
 * raised before the pending lock is released and lowered after the job is listed as finished.
 * CancelAll and busy rely on that order, so a job in transit is not missed.
 */
#include "HAL/d3d11/AsyncJobQueue.h"

#include "core/LibraryEvents.h"

#include <chrono>

namespace corelib {

std::atomic<TAsyncJobQueue*> g_asyncJobQueue{nullptr};

namespace {

uint32_t steadyTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<TAsyncJobQueue::TickSource> g_tickSource{nullptr};

uint32_t ticks() {
    TAsyncJobQueue::TickSource source = g_tickSource.load();
    return source ? source() : steadyTicks();
}

void idle() { std::this_thread::sleep_for(std::chrono::milliseconds(TAsyncJobQueue::kIdleSleepMs)); }

}  // namespace

void TAsyncJobQueue::setTickSource(TickSource source) { g_tickSource.store(source); }

// A std::thread destroyed while still joinable ends the process, so the worker is joined here even
// if the owner did not call Stop.
TAsyncJobQueue::~TAsyncJobQueue() { Stop(); }

void TAsyncJobQueue::Start() {
    if (m_worker.joinable()) {
        return;
    }
    // No worker exists at this point, so the lists are emptied without their locks.
    deleteAll(m_pending);
    deleteAll(m_finished);
    g_asyncJobQueue.store(this);
    m_stop.store(false);
    m_running.store(false);
    m_worker = std::thread([this] { workerLoop(); });
}

void TAsyncJobQueue::Stop() {
    if (m_worker.joinable()) {
        m_stop.store(true);
        m_worker.join();
    }
    // The exchange overwrites its expected value on failure, hence the local copy. If another
    // queue has been started since, the global pointer stays with that one.
    TAsyncJobQueue* self = this;
    g_asyncJobQueue.compare_exchange_strong(self, nullptr);
    {
        std::scoped_lock hold(m_pendingLock);
        deleteAll(m_pending);
    }
    std::scoped_lock hold(m_finishedLock);
    deleteAll(m_finished);
}

void TAsyncJobQueue::Post(TAsyncJob* job, uintptr_t key) {
    if (!job) {
        return;
    }
    std::scoped_lock hold(m_pendingLock);
    // Walking down keeps the indices still to be visited valid after a removal, and the test
    // before the decrement stops the unsigned index at 0.
    for (unsigned i = m_pending.count; i-- > 0;) {
        if (m_pending[i]->key == key) {
            delete m_pending[i];
            m_pending.remove(i);
        }
    }
    job->key = key;
    m_pending.push_back(job);
}

TAsyncJob* TAsyncJobQueue::takePending() {
    std::scoped_lock hold(m_pendingLock);
    if (m_pending.empty()) {
        return nullptr;
    }
    TAsyncJob* job = m_pending[0];
    m_pending.remove(0);
    m_running.store(true);  // under the pending lock, so that CancelAll sees either the job or the flag
    return job;
}

void TAsyncJobQueue::handOver(TAsyncJob* job) {
    {
        std::scoped_lock hold(m_finishedLock);
        m_finished.push_back(job);
    }
    m_running.store(false);  // after the hand-over: a job CancelAll waited for is in the finished list
}

void TAsyncJobQueue::workerLoop() {
    ThreadEventScope threadEvents;
    while (!m_stop.load()) {
        TAsyncJob* job = takePending();
        if (job) {
            job->Execute();
            handOver(job);
        }
        // Skips a last idle sleep when the stop came during this pass.
        if (m_stop.load()) {
            break;
        }
        if (!job) {
            idle();
        }
    }
}

TAsyncJob* TAsyncJobQueue::takeFinished() {
    std::scoped_lock hold(m_finishedLock);
    if (m_finished.empty()) {
        return nullptr;
    }
    TAsyncJob* job = m_finished[0];
    m_finished.remove(0);
    return job;
}

void TAsyncJobQueue::ProcessFinished() {
    uint32_t start = ticks();
    // Jobs that finish while this loop runs are left for the next call.
    size_t n = finishedCount();
    for (size_t done = 0; done < n; ++done) {
        TAsyncJob* job = takeFinished();
        if (!job) {
            break;
        }
        job->Complete();
        delete job;
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFFE to 5 is 7 ticks, so
        // another job is taken.
        if (ticks() - start > kCompleteBudgetMs) {
            break;  // the rest waits for the next frame
        }
    }
}

void TAsyncJobQueue::CancelAll() {
    {
        std::scoped_lock hold(m_pendingLock);
        deleteAll(m_pending);
    }
    // A job must not call this from Execute, as it would wait for its own flag.
    while (m_running.load()) {
        idle();
    }
    std::scoped_lock hold(m_finishedLock);
    deleteAll(m_finished);
}

size_t TAsyncJobQueue::pendingCount() {
    std::scoped_lock hold(m_pendingLock);
    return m_pending.count;
}

bool TAsyncJobQueue::busy() {
    // In the order a job moves: one taken since the first look is running, or handed over by the last.
    return pendingCount() > 0 || m_running.load() || finishedCount() > 0;
}

size_t TAsyncJobQueue::finishedCount() {
    std::scoped_lock hold(m_finishedLock);
    return m_finished.count;
}

void TAsyncJobQueue::deleteAll(ArrayDynamic<TAsyncJob*>& jobs) {
    for (TAsyncJob* job : jobs) {
        delete job;
    }
    jobs.clear();
}

}  // namespace corelib
