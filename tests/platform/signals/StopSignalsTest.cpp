// SIGINT and SIGTERM as a request to stop: the first becomes one request, a second ends the process at once, an
// ignored signal stays ignored, and disarming gives the actions back. SDL, started the engine's way, takes neither.
#include "platform/signals/StopSignals.h"
#include "platform/window/SdlStart.h"
#include "support/SignalActions.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

namespace dornel::platform::signals {
namespace {

using dornel::test::actionOf;
using dornel::test::setAction;

volatile sig_atomic_t g_hostCalls = 0;
void hostHandler(int) {
    g_hostCalls = g_hostCalls + 1;
}

/// A signal sent to the process is handled on any of its threads, not always before `kill` returns (ThreadSanitizer
/// holds a signal back until its thread next calls into the system): the sender waits for the request, at most 5 s.
void waitForDelivery() {
    for (int i = 0; i < 5000 && StopSignals::armed(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// Every case starts and ends with both signals at their default action and the engine's catch let go.
class StopSignalsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        StopSignals::disarm();
        setAction(SIGINT, SIG_DFL);
        setAction(SIGTERM, SIG_DFL);
        g_hostCalls = 0;
    }
    void TearDown() override {
        StopSignals::disarm();
        setAction(SIGINT, SIG_DFL);
        setAction(SIGTERM, SIG_DFL);
    }
    static int other(int signal) { return signal == SIGINT ? SIGTERM : SIGINT; }
};

TEST_P(StopSignalsTest, TheFirstSignalIsOneRequestAndTheNextHasTheDefaultAction) {
    const int signal = GetParam();
    StopSignals::arm();
    EXPECT_TRUE(StopSignals::armed());
    EXPECT_EQ(StopSignals::take(), 0);
    // From another thread, as a terminal or `kill` may reach any thread of the process.
    // ThreadSanitizer starts a thread of its own with the process's first other thread, and a signal that comes
    // meanwhile can be lost: that thread is started first.
    std::thread([] {}).join();
    std::thread([] {
        kill(getpid(), GetParam());
        waitForDelivery();
    }).join();
    EXPECT_FALSE(StopSignals::armed());
    EXPECT_EQ(actionOf(signal), SIG_DFL) << "a second one of the kind ends the process";
    EXPECT_EQ(StopSignals::take(), signal);
    EXPECT_EQ(StopSignals::take(), 0) << "taken once";
    EXPECT_EQ(actionOf(other(signal)), SIG_DFL) << "so does the other kind once the request is taken";
    StopSignals::arm();
    EXPECT_FALSE(StopSignals::armed()) << "no second catch before disarm";
}

TEST_P(StopSignalsTest, ASecondSignalEndsTheProcessAtOnce) {
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            StopSignals::arm();
            raise(signal);
            raise(signal);
            _exit(0);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EXIT(
        {
            StopSignals::arm();
            raise(signal);
            StopSignals::take();
            raise(other(signal));
            _exit(0);
        },
        ::testing::KilledBySignal(other(signal)), "");
    // Ctrl-C, then `kill` before the host read the request: a host stuck in a long call still ends.
    EXPECT_EXIT(
        {
            StopSignals::arm();
            raise(signal);
            raise(other(signal));
            _exit(0);
        },
        ::testing::KilledBySignal(other(signal)), "");
}

TEST_P(StopSignalsTest, DisarmGivesBackTheHostsActionUnlessASignalCame) {
    const int signal = GetParam();
    setAction(signal, &hostHandler);
    StopSignals::arm();
    EXPECT_NE(actionOf(signal), &hostHandler);
    StopSignals::disarm();
    EXPECT_EQ(actionOf(signal), &hostHandler);
    EXPECT_EQ(actionOf(other(signal)), SIG_DFL);
    raise(signal);
    EXPECT_EQ(g_hostCalls, 1);
    EXPECT_EQ(StopSignals::take(), 0);

    StopSignals::arm();
    raise(other(signal));
    StopSignals::disarm();
    EXPECT_EQ(actionOf(signal), SIG_DFL) << "a stop was asked: a hanging shutdown can still be ended";
    EXPECT_EQ(StopSignals::take(), 0) << "a request not taken is forgotten";
    StopSignals::arm();
    EXPECT_TRUE(StopSignals::armed()) << "armed afresh after disarm";
}

TEST_P(StopSignalsTest, AnIgnoredSignalStaysIgnored) {
    const int signal = GetParam();
    setAction(signal, SIG_IGN);
    StopSignals::arm();
    EXPECT_EQ(actionOf(signal), SIG_IGN);
    raise(signal);
    EXPECT_EQ(StopSignals::take(), 0);
    StopSignals::disarm();
    EXPECT_EQ(actionOf(signal), SIG_IGN);
}

TEST_P(StopSignalsTest, WhileDisarmedTheSignalHasItsUsualAction) {
    EXPECT_EXIT(
        {
            StopSignals::arm();
            StopSignals::disarm();
            raise(GetParam());
            _exit(0);
        },
        ::testing::KilledBySignal(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) { return StopSignals::name(info.param); });

TEST(SdlStart, SdlLeavesTheSignalsAlone) {
    setAction(SIGINT, SIG_DFL);
    setAction(SIGTERM, SIG_DFL);
    ASSERT_TRUE(window::startSdl(SDL_INIT_EVENTS)) << SDL_GetError();
    EXPECT_EQ(actionOf(SIGINT), SIG_DFL);
    EXPECT_EQ(actionOf(SIGTERM), SIG_DFL);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace dornel::platform::signals
