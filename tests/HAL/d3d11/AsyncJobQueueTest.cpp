// The background job queue: jobs execute on the worker and complete on the calling thread, a newer post
// of a key replaces the pending job, the completion budget counts ticks of a scripted counter, CancelAll
// waits for a running job, Stop leaves pending jobs unexecuted. Waits are for events, never for time.
#include "HAL/d3d11/AsyncJobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corelib::testing {
namespace {

/// What the jobs of one test did, in order.
struct Journal {
    // Jobs write to the journal from the worker and from the thread that completes or deletes
    // them, so their writes to the fields below take this lock.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> executed;
    std::vector<std::string> completed;
    int deleted = 0;
    std::thread::id executeThread;

    // The list must be one of this journal's own vectors, because the lock taken here is the
    // journal's.
    void note(std::vector<std::string>& list, const std::string& name) {
        std::scoped_lock hold(lock);
        list.push_back(name);
        changed.notify_all();
    }
    template <class Predicate>
    void waitFor(Predicate done) {
        std::unique_lock hold(lock);
        changed.wait(hold, done);
    }
};

/// A gate a job can wait at until the test opens it.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    // Nothing sets this back to false, so a gate opens once and a later pass goes straight
    // through.
    bool open = false;
    bool reached = false;

    // Announces the arrival before blocking. One condition variable serves both directions, hence
    // notify_all and a separate predicate for each side; the wait gives up the mutex, which lets
    // release() in.
    void pass() {
        std::unique_lock hold(lock);
        reached = true;
        opened.notify_all();
        opened.wait(hold, [&] { return open; });
    }
    void waitUntilReached() {
        std::unique_lock hold(lock);
        opened.wait(hold, [&] { return reached; });
    }
    void release() {
        std::scoped_lock hold(lock);
        open = true;
        opened.notify_all();
    }
};

class Job : public TAsyncJob {
public:
    // The job keeps a reference and a bare pointer, so journal and gate must outlive it. A gate
    // local to a test is gone before TearDown stops the queue, so the test has to see the job past
    // the gate first.
    Job(Journal& journal, std::string name, Gate* gate = nullptr) : m_journal(journal), m_name(std::move(name)), m_gate(gate) {}
    ~Job() override {
        std::scoped_lock hold(m_journal.lock);
        ++m_journal.deleted;
        m_journal.changed.notify_all();
    }
    void Execute() override {
        if (m_gate) {
            m_gate->pass();
        }
        {
            // This scope must close before note(), which takes the same non-recursive mutex.
            std::scoped_lock hold(m_journal.lock);
            m_journal.executeThread = std::this_thread::get_id();
        }
        m_journal.note(m_journal.executed, m_name);
    }
    void Complete() override;

private:
    Journal& m_journal;
    std::string m_name;
    Gate* m_gate;
};

std::atomic<uint32_t> g_ticks{0};
uint32_t g_ticksPerComplete = 0;

void Job::Complete() {
    // The clock moves by the cost of this job while it completes, so the queue's budget check
    // afterwards already sees it.
    g_ticks += g_ticksPerComplete;
    m_journal.note(m_journal.completed, m_name);
}

class AsyncJobQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_ticks = 0;
        g_ticksPerComplete = 0;
        // Installed before Start and removed after Stop, so the source does not change under a
        // running queue.
        TAsyncJobQueue::setTickSource([] { return g_ticks.load(); });
        queue.Start();
    }
    void TearDown() override {
        queue.Stop();
        EXPECT_EQ(g_asyncJobQueue.load(), nullptr);
        TAsyncJobQueue::setTickSource(nullptr);
    }
    // Counts jobs that have executed and still wait for ProcessFinished. Asking for more than were
    // posted would spin forever.
    void waitFinished(size_t n) {
        while (queue.finishedCount() < n) {
            std::this_thread::yield();
        }
    }

    // Declared before the queue and so destroyed after it: job destructors still write here.
    Journal journal;
    TAsyncJobQueue queue;
};

TEST_F(AsyncJobQueueTest, JobsExecuteOnTheWorkerAndCompleteOnTheCaller) {
    EXPECT_EQ(g_asyncJobQueue.load(), &queue);
    queue.Post(new Job(journal, "a"), 1);
    queue.Post(new Job(journal, "b"), 2);
    waitFinished(2);
    EXPECT_TRUE(journal.completed.empty());
    queue.ProcessFinished();
    EXPECT_EQ(journal.executed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(journal.completed, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(journal.executeThread, std::this_thread::get_id());
    EXPECT_EQ(journal.deleted, 2);
}

TEST_F(AsyncJobQueueTest, ANewerPostOfAKeyReplacesThePendingJobs) {
    Gate gate;
    queue.Post(new Job(journal, "blocker", &gate), 99);
    // Once the blocker is at the gate it has left the pending list and holds the worker, so the
    // posts below stay pending.
    gate.waitUntilReached();
    // Key 7 equals the low half of this one. If keys were compared by 32 bits, "other half" would
    // replace "second" and "third" would replace "other half", giving three deletions instead of
    // two.
    const uintptr_t block = uintptr_t(0x1234) << 32 | 7;
    queue.Post(new Job(journal, "first"), block);
    queue.Post(new Job(journal, "second"), block);
    queue.Post(new Job(journal, "other half"), 7);  // the same low 32 bits: another key
    queue.Post(new Job(journal, "third"), block);
    EXPECT_EQ(journal.deleted, 2);  // at once, never executed
    gate.release();
    waitFinished(3);
    queue.ProcessFinished();
    // "third" runs after "other half": a replacement goes to the end of the list, not into the
    // slot of the job it replaces.
    EXPECT_EQ(journal.executed, (std::vector<std::string>{"blocker", "other half", "third"}));
    EXPECT_EQ(journal.completed, journal.executed);
}

TEST_F(AsyncJobQueueTest, APostWhileItsKeyRunsRunsBoth) {
    Gate gate;
    EXPECT_FALSE(queue.busy());
    queue.Post(new Job(journal, "running", &gate), 5);
    gate.waitUntilReached();
    EXPECT_TRUE(queue.busy()) << "running, nothing pending";
    // Replacement touches pending jobs, not the one being executed, so both complete.
    queue.Post(new Job(journal, "newer"), 5);
    gate.release();
    waitFinished(2);
    EXPECT_TRUE(queue.busy()) << "finished, not yet completed";
    queue.ProcessFinished();
    EXPECT_EQ(journal.completed, (std::vector<std::string>{"running", "newer"}));
    EXPECT_FALSE(queue.busy());
}

TEST_F(AsyncJobQueueTest, CompletionStopsOnceMoreThanTheBudgetHasPassed) {
    struct Case {
        int jobs;
        uint32_t ticksPerComplete;
        std::vector<size_t> perFrame;  ///< completed by each ProcessFinished
    };
    // The budget is 8 ticks, checked after a job completes. At 3 ticks per job the clock reads 3,
    // 6, 9, and 9 > 8 stops the frame at three jobs; at 1 tick, 8 is not yet more than 8, so a
    // ninth job runs.
    const Case cases[] = {
        {100, 1, {9, 9}},  // after the ninth job 9 > 8 ticks have passed
        {20, 3, {3, 3}},
        {1, 100, {1}},      // one job is always completed
        {3, 100, {1, 1, 1, 0}},
        {5, 0, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs of " + std::to_string(c.ticksPerComplete) + " ticks");
        journal.completed.clear();
        g_ticksPerComplete = c.ticksPerComplete;
        for (int i = 0; i < c.jobs; ++i) {
            // Distinct keys, so no job of a case replaces another.
            queue.Post(new Job(journal, std::to_string(i)), uintptr_t(i));
        }
        waitFinished(size_t(c.jobs));
        size_t before = 0;
        for (size_t want : c.perFrame) {
            queue.ProcessFinished();
            EXPECT_EQ(journal.completed.size() - before, want);
            before = journal.completed.size();
        }
        // Drops what the frames left over, 82 of 100 jobs in the first case; otherwise the next
        // waitFinished would count them.
        queue.CancelAll();
    }
}

TEST_F(AsyncJobQueueTest, CancelAllWaitsForTheRunningJobAndCompletesNothing) {
    Gate gate;
    queue.Post(new Job(journal, "running", &gate), 1);
    gate.waitUntilReached();
    queue.Post(new Job(journal, "pending"), 2);
    // CancelAll blocks this thread until the running job ends, so another thread must open the
    // gate.
    std::thread opener([&] {
        while (queue.pendingCount() != 0) {  // CancelAll has dropped the pending job
            std::this_thread::yield();
        }
        gate.release();
    });
    queue.CancelAll();
    opener.join();
    EXPECT_EQ(journal.executed, (std::vector<std::string>{"running"}));
    EXPECT_TRUE(journal.completed.empty());
    // Both jobs are deleted by the time CancelAll returns, the executed one without its Complete.
    EXPECT_EQ(journal.deleted, 2);
    EXPECT_EQ(queue.finishedCount(), 0u);
}

TEST_F(AsyncJobQueueTest, StopEndsAfterTheCurrentJobAndRunsNoPendingOne) {
    Gate gate;
    queue.Post(new Job(journal, "running", &gate), 1);
    gate.waitUntilReached();
    queue.Post(new Job(journal, "pending 1"), 2);
    queue.Post(new Job(journal, "pending 2"), 3);
    std::thread opener([&] {
        // Opening the gate before Stop has raised its flag could let the worker go on to "pending
        // 1".
        while (!queue.stopping()) {
            std::this_thread::yield();
        }
        gate.release();
    });
    queue.Stop();
    opener.join();
    EXPECT_EQ(journal.executed, (std::vector<std::string>{"running"}));
    EXPECT_EQ(journal.deleted, 3);  // what Stop left in the lists is deleted, not run
    EXPECT_FALSE(queue.started());
    queue.Start();  // and it starts again
    queue.Post(new Job(journal, "again"), 1);
    waitFinished(1);
    queue.ProcessFinished();
    EXPECT_EQ(journal.completed, (std::vector<std::string>{"again"}));
}

}  // namespace
}  // namespace corelib::testing
