#include "engine/Engine.h"

#include "core/CrashDump.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "core/LibraryEvents.h"
#include "sfs/SFS.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace dornel::engine {
namespace {

/// Records every raise of the two lifetime events as "process 0", "thread -1", ...
class EventLog : public corelib::accessor {
public:
    EventLog() {
        corelib::g_ProcessEvent.Subscribe(this, this, [](void* self, int value) {
            static_cast<EventLog*>(self)->seen.push_back("process " + std::to_string(value));
        });
        corelib::g_ThreadEvent.Subscribe(this, this, [](void* self, int value) {
            static_cast<EventLog*>(self)->seen.push_back("thread " + std::to_string(value));
        });
    }
    std::vector<std::string> seen;
};

class Leaky : public corelib::FObj {
public:
    static inline corelib::CppClass s_class{"StartupLeaky"};
    static inline int alive = 0;
    /// Whether the file system still worked when the last Leaky went.
    static inline bool fileSystemAtEnd = false;
    Leaky() { ++alive; }
    ~Leaky() noexcept(false) override {
        --alive;
        fileSystemAtEnd = SFS_contains("$mem/witness") == 0;
    }
    int Load() override { return 1; }
};

corelib::TFObjLink<Leaky> g_leakyLink(&Leaky::s_class, "leaky");

using Lines = std::vector<std::string>;

TEST(Startup, StartsStopsAndStartsAgainInOneProcess) {
    detach();  // whatever an earlier test left
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EventLog events;
        ASSERT_TRUE(attach());
        EXPECT_TRUE(attached());
        EXPECT_TRUE(corelib::crashHandlerInstalled());
        EXPECT_TRUE(attach());  // again: nothing more happens
        EXPECT_EQ(events.seen, (Lines{"process 0", "thread 0"}));

        corelib::FObj* leaked = corelib::FObj::Get("$core/left.leaky");
        ASSERT_NE(leaked, nullptr);
        EXPECT_EQ(Leaky::alive, 1);
        ASSERT_NE(SFS_newMemFile("$mem/witness", nullptr, 1), nullptr);
        Leaky::fileSystemAtEnd = false;

        test::LogCapture log(1);
        detach();
        EXPECT_FALSE(attached());
        EXPECT_FALSE(corelib::crashHandlerInstalled());
        EXPECT_EQ(log.onlyLine(), "WARNING: FObjTableDestructor: Leak!!!: FObj '$core/left.leaky' is not deleted");
        EXPECT_EQ(Leaky::alive, 0);
        EXPECT_TRUE(Leaky::fileSystemAtEnd);  // the leak report runs before the file system stops
        EXPECT_EQ(SFS_contains("$mem/witness"), -1);
        EXPECT_EQ(events.seen, (Lines{"process 0", "thread 0", "thread -1", "process -1"}));
        detach();  // again: nothing more happens
        EXPECT_EQ(events.seen.size(), 4u);
    }
    ASSERT_TRUE(attach());
}

/// Everything a child process writes to standard output until it exits, and its exit status.
struct ChildRun {
    std::string output;
    int status = -1;
};

template <class Body>
ChildRun runChild(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        body();
        std::exit(0);
    }
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    waitpid(child, &run.status, 0);
    return run;
}

TEST(Startup, AProcessThatExitsWhileAttachedReportsItsLeaksAndStopsCleanly) {
    ASSERT_TRUE(attach());
    const ChildRun run = runChild([] {
        corelib::logLevel = 1;
        corelib::FObj::Get("$core/exit.leaky");
        SFS_newMemFile("$mem/witness", nullptr, 1);
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "WARNING: FObjTableDestructor: Leak!!!: FObj '$core/exit.leaky' is not deleted\r\n");
}

TEST(Startup, EngineThreadsRaiseTheThreadEventOnThemselves) {
    EventLog events;
    std::thread::id raisedOn;
    corelib::g_ThreadEvent.Subscribe(
        &events, &raisedOn, [](void* on, int) { *static_cast<std::thread::id*>(on) = std::this_thread::get_id(); });
    std::thread::id worker;
    std::thread([&] {
        corelib::ThreadEventScope scope;
        worker = std::this_thread::get_id();
    }).join();
    EXPECT_EQ(events.seen, (Lines{"thread 0", "thread -1"}));
    EXPECT_EQ(raisedOn, worker);
}

}  // namespace
}  // namespace dornel::engine
