// Ctrl-C and SIGTERM end the sample through its ordinary shutdown, without a display and in a window: the engine
// reports the signal to the sample as a close request, the sample leaves its frame loop, unloads the map, destroys
// the render context and ends with status 0 within a second (or, on a machine so loaded that a frame is dear, within
// the frames it still has to finish), and the log has no error and no leak. A second SIGINT ends it at once. The
// flight is long (only a signal ends it) and small, so that its frames are cheap.
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kStartWithin = 120s;  // Mono, the map load, the first frames
constexpr auto kSettle = 3s;         // the first frames, slow with first draws, before the steady flight
constexpr auto kEndWithin = 1s;      // from the signal to the end of the process, at a cheap frame
constexpr int kFramesInFlight = 1;   // recorded frames the device may still be drawing: on a processor, the last
constexpr int kFramesToEnd = 3;      // or at a dear one: the frame in hand, the shutdown, one to spare
constexpr auto kHangAfter = 20s;     // still running then: the signal did not end it
constexpr const char* kFrames = "1000000";
constexpr const char* kSize = "320x180";

/// The sample flying in a child process, its standard output and error read through one pipe.
class SampleProcess {
public:
    explicit SampleProcess(bool onDisplay) {
        // Made before the fork: the child only redirects, resets its signals and runs mono.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (onDisplay || (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0)) {
                environment.push_back(text);
            }
        }
        std::vector<char*> envp;
        for (std::string& text : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        const char* argv[] = {"mono",   "--debug", "bin/sample.exe", "--frames", kFrames,
                              "--size", kSize,     "--assets",       "assets",   nullptr};
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            dup2(ends[1], STDERR_FILENO);
            close(ends[0]);
            close(ends[1]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test stopped from outside takes its flight along
            // A user's shell starts it with the signals at their default action and none blocked.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            execvpe(argv[0], const_cast<char* const*>(argv), envp.data());
            _exit(127);
        }
        close(ends[1]);
        m_output = ends[0];
        fcntl(m_output, F_SETFL, O_NONBLOCK);
    }
    ~SampleProcess() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) {
            close(m_output);
        }
    }

    bool started() const { return m_pid > 0; }
    const std::string& output() const { return m_text; }

    /// Reads until the output holds the text or the time is up.
    bool readUntil(const std::string& text, Clock::duration limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (m_text.find(text) == std::string::npos) {
            if (Clock::now() > end || !readFor(50ms)) {
                return m_text.find(text) != std::string::npos;
            }
        }
        return true;
    }

    /// Whether the process has a handler for the signal (SigCgt of /proc).
    bool catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0) {
                return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
            }
        }
        return false;
    }

    /// Waits, reading, until the condition holds or the time is up.
    template <class Condition>
    bool waitFor(Condition condition, Clock::duration limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (!condition()) {
            if (Clock::now() > end) {
                return false;
            }
            readFor(5ms);
        }
        return true;
    }

    void send(int signal) {
        kill(m_pid, signal);
        m_sentAt = Clock::now();
    }
    Clock::time_point sentAt() const { return m_sentAt; }

    /// The wait status once the process has ended within the limit; the time from the last signal in `took`.
    std::optional<int> waitForEnd(Clock::duration limit) {
        if (waitFor([this] { return reaped(); }, limit)) {
            drain();
        }
        return m_status;
    }
    Clock::duration took() const { return m_endedAt - m_sentAt; }

private:
    /// False once the output has ended.
    bool readFor(Clock::duration wait) {
        pollfd ready{m_output, POLLIN, 0};
        poll(&ready, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        char buffer[4096];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got > 0) {
            m_text.append(buffer, static_cast<size_t>(got));
        }
        return got > 0 || (got < 0 && errno == EAGAIN);
    }
    /// What the ended process left in the pipe.
    void drain() {
        fcntl(m_output, F_SETFL, 0);
        char buffer[4096];
        for (ssize_t got; (got = read(m_output, buffer, sizeof buffer)) > 0;) {
            m_text.append(buffer, static_cast<size_t>(got));
        }
    }
    bool reaped() {
        int status = 0;
        if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_endedAt = Clock::now();
            m_status = status;
        }
        return m_status.has_value();
    }

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_text;
    std::optional<int> m_status;
    Clock::time_point m_sentAt, m_endedAt;
};

std::string lastLines(const std::string& text) {
    return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
}

const char* nameOf(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

struct Case {
    bool onDisplay;
    int signal;
};

void PrintTo(const Case& flight, std::ostream* out) {
    *out << (flight.onDisplay ? "in a window, " : "headless, ") << nameOf(flight.signal);
}

class SampleStopTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "Mono loads a sanitized engine only with the sanitizer preloaded";
#endif
        if (GetParam().onDisplay) {
            m_display.emplace(640, 480);
            if (!m_display->available()) {
                GTEST_SKIP() << m_display->reason();
            }
        }
    }

    /// Starts the sample, waits until its frame loop reads the close requests (the engine holds the signals), then
    /// lets it fly a moment. The frames drawn ahead by the device are finished before the device goes, so a signal
    /// within the very first frames, slow with first draws, waits for them.
    void startFlying(std::optional<SampleProcess>& sample) {
        sample.emplace(GetParam().onDisplay);
        ASSERT_TRUE(sample->started());
        ASSERT_TRUE(sample->readUntil("Flying", kStartWithin)) << lastLines(sample->output());
        ASSERT_TRUE(sample->waitFor([&] { return sample->catches(SIGINT) && sample->catches(SIGTERM); }, kStartWithin))
            << "the frame loop never took the signals\n"
            << lastLines(sample->output());
        m_loopSince = Clock::now();
        sample->waitFor([] { return false; }, kSettle);
    }

    /// The longest the sample may take from the signal to its end: a second, or the frames it still has to finish
    /// when a loaded machine makes them dear. A frame's cost is the loop's time until the signal over the frames
    /// the device had finished by then: "Asked to close after N" means N - 1 were recorded, of which up to
    /// kFramesInFlight were still being drawn.
    Clock::duration endLimit(const SampleProcess& sample) const {
        const std::string mark = "Asked to close after ";
        const size_t at = sample.output().find(mark);
        const int reported = at == std::string::npos ? 1 : std::atoi(sample.output().c_str() + at + mark.size());
        const Clock::duration frame = (sample.sentAt() - m_loopSince) / std::max(reported - 1 - kFramesInFlight, 1);
        return std::max<Clock::duration>(kEndWithin, kFramesToEnd * frame);
    }

    static long long milliseconds(Clock::duration time) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    }

    std::optional<dornel::test::VirtualDisplay> m_display;
    Clock::time_point m_loopSince;
};

TEST_P(SampleStopTest, TheSignalEndsTheFlightThroughItsOrdinaryShutdown) {
    const int signal = GetParam().signal;
    std::optional<SampleProcess> sample;
    ASSERT_NO_FATAL_FAILURE(startFlying(sample));
    sample->send(signal);
    const std::optional<int> status = sample->waitForEnd(kHangAfter);
    ASSERT_TRUE(status) << "still flying after " << nameOf(signal) << "\n" << lastLines(sample->output());
    const std::string& log = sample->output();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << lastLines(log);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << lastLines(log);
    RecordProperty("ms_to_end", static_cast<int>(milliseconds(sample->took())));
    EXPECT_LT(sample->took(), endLimit(*sample))
        << milliseconds(sample->took()) << " ms, frames " << milliseconds(endLimit(*sample)) / kFramesToEnd << " ms";
    EXPECT_NE(log.find(std::string(nameOf(signal)) + ": the host is asked to close"), std::string::npos) << log;
    EXPECT_NE(log.find("Asked to close after"), std::string::npos) << lastLines(log);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("eak"), std::string::npos) << "a leak at shutdown\n" << log;
}

/// Ctrl-C twice.
class SampleSecondSigintTest : public SampleStopTest {};

TEST_P(SampleSecondSigintTest, EndsItAtOnce) {
    std::optional<SampleProcess> sample;
    ASSERT_NO_FATAL_FAILURE(startFlying(sample));
    sample->send(SIGINT);
    // Once the first has been caught, SIGINT has its default action again; the second comes before the shutdown
    // the first asked for is over.
    ASSERT_TRUE(sample->waitFor([&] { return !sample->catches(SIGINT); }, 5s)) << lastLines(sample->output());
    sample->send(SIGINT);
    const std::optional<int> status = sample->waitForEnd(kHangAfter);
    ASSERT_TRUE(status) << lastLines(sample->output());
    ASSERT_TRUE(WIFSIGNALED(*status)) << "ended with status " << WEXITSTATUS(*status) << "\n"
                                      << lastLines(sample->output());
    EXPECT_EQ(WTERMSIG(*status), SIGINT) << "the default action, not the shutdown the first asked for";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.onDisplay ? "InAWindow" : "Headless") + nameOf(info.param.signal);
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleStopTest,
                         ::testing::Values(Case{false, SIGINT}, Case{false, SIGTERM}, Case{true, SIGINT},
                                           Case{true, SIGTERM}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Sample, SampleSecondSigintTest, ::testing::Values(Case{false, SIGINT}, Case{true, SIGINT}),
                         caseName);

}  // namespace
