/*
 * Checks the path of a message from the logging and error calls to the console: which level lets
 * it through, how its text is prefixed or cut, which thread may write it and what is thrown
 * afterwards. Fatal calls throw their kind as a const char*, which thrownKind turns into a string
 * for comparison. LogCapture collects the lines in most tests, while WrittenLines installs a
 * console writer of its own to see the writing thread as well. Settings such as the writer, the
 * box handler and the error log path are global, so the tests that change them reset them at the
 * end.
 */
#include "core/Error.h"
#include "core/LibraryEvents.h"
#include "platform/tasks/Tasks.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using dornel::test::LogCapture;

/// Runs a call that must throw a kind text; answers that text ("" when nothing was thrown).
template <class Call>
std::string thrownKind(Call&& call) {
    // Only a const char* is caught; an exception of another type passes through and fails the
    // test.
    try {
        call();
    } catch (const char* kind) {
        return kind;
    }
    return "";
}

TEST(Log, LevelsGateWarningsAndPlainLines) {
    struct Case {
        int level;
        size_t warningLines;
        size_t logLines;
    };
    // Level 0 silences both, level 1 lets warnings through, and level 2 adds plain lines.
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}}) {
        LogCapture log(c.level);
        corelib::WARNING("x");
        EXPECT_EQ(log.lines().size(), c.warningLines) << "level " << c.level;
        log.clear();
        corelib::LOG("plain %d", 5);
        EXPECT_EQ(log.lines().size(), c.logLines) << "level " << c.level;
    }
    LogCapture log(2);
    corelib::WARNING("x");
    EXPECT_EQ(log.onlyLine(), "WARNING: x");
    log.clear();
    corelib::LOG("plain %d", 5);
    EXPECT_EQ(log.onlyLine(), "plain 5");
}

TEST(Log, OverlongPlainLinesAndWarningsStayWhole) {
    LogCapture log(2);
    std::string big(10000, 'q');
    corelib::LOG("%s", big.c_str());
    EXPECT_EQ(log.onlyLine(), big);
    log.clear();
    // A prefix and a message that only together pass the inline size.
    std::string half(400, 'w');
    corelib::WARNING("%s|%s", half.c_str(), half.c_str());
    EXPECT_EQ(log.onlyLine(), "WARNING: " + half + "|" + half);
}

TEST(Log, LinesOfManyThreadsArriveWhole) {
    LogCapture log(2);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // A letter and a length for each thread, 600 to 1300 characters, so that a line mixed
            // from two threads or cut short cannot match an expected one.
            std::string body(600 + t * 100, static_cast<char>('a' + t));  // on the heap, each its own length
            for (int i = 0; i < kLines; ++i) {
                corelib::LOG("%d:%d:%s", t, i, body.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The order between threads is not fixed, so the lines go into a set. The prefix t:i makes
    // each of the 8 * 200 = 1600 lines distinct; with that size and each expected line found, no
    // damaged line can be left over.
    std::set<std::string> seen;
    for (const std::string& line : log.lines()) {
        seen.insert(line);
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        std::string body(600 + t * 100, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) {
            ASSERT_TRUE(seen.count(std::to_string(t) + ":" + std::to_string(i) + ":" + body)) << t << ":" << i;
        }
    }
}

/// The console writer of the tests below: each line with the thread that wrote it.
struct WrittenLines {
    // Static because the writer is installed as a plain function pointer and has no object to
    // refer to. Two instances at once would share the lines and clear each other's.
    static std::mutex lock;
    static std::vector<std::pair<std::thread::id, std::string>> lines;
    static void write(const char* line) {
        std::lock_guard hold(lock);
        lines.emplace_back(std::this_thread::get_id(), line);
    }
    WrittenLines() {
        lines.clear();
        // Lines still waiting from an earlier test are flushed before the new writer is in place,
        // so they do not end up among the lines of this one.
        corelib::FlushWaitingLines();
        corelib::setConsoleWriter(&WrittenLines::write);
        corelib::enableClrType = 1;
    }
    ~WrittenLines() {
        corelib::enableClrType = 0;
        corelib::setConsoleWriter(nullptr);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [thread, text] : lines) {
            // The test's own thread plays the host, and no other thread may have called the
            // writer.
            EXPECT_EQ(thread, std::this_thread::get_id()) << "written on another thread: " << text;
            out.push_back(text);
        }
        return out;
    }
};
std::mutex WrittenLines::lock;
std::vector<std::pair<std::thread::id, std::string>> WrittenLines::lines;

/// On an engine thread: its lines, one after the other.
void logOnAnEngineThread(const std::vector<std::string>& texts) {
    // Joined before returning, so the lines are all logged by the time the caller looks at them.
    std::thread([&] {
        // Marks the thread as the engine's while it lives; without it the lines would not have to
        // wait.
        corelib::ThreadEventScope engineThread;
        for (const std::string& text : texts) {
            corelib::LogLine(text.c_str());
        }
    }).join();
}

TEST(Log, LinesOfEngineThreadsWaitInOrderForAThreadOfTheHost) {
    WrittenLines written;
    logOnAnEngineThread({"reader 1", "reader 2"});
    EXPECT_TRUE(written.texts().empty()) << "the console writer is the host's: no engine thread calls it";
    // A line from the host first brings out those that wait, so the older ones keep their place
    // before it.
    corelib::LogLine("host");
    EXPECT_EQ(written.texts(), (std::vector<std::string>{"reader 1", "reader 2", "host"}));
    // The pool's threads are the engine's while they run another thread's tasks.
    std::atomic<int> pooled{0};
    // Whether a pool thread takes any of the work is up to the scheduler. The sleep gives the pool
    // time to join in, up to 50 rounds are tried, and fetch_add lets only the first pool task log,
    // so at most one "pool" line exists.
    for (int round = 0; round < 50 && pooled.load() == 0; ++round) {
        dornel::platform::tasks::parallelFor(0, 64, [&](int) {
            if (dornel::platform::tasks::onPoolThread() && pooled.fetch_add(1) == 0) {
                corelib::LogLine("pool");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
    }
    logOnAnEngineThread({"reader 3"});
    corelib::FlushWaitingLines();  // what a call of the host does on its way in and out
    std::vector<std::string> want = {"reader 1", "reader 2", "host", "reader 3"};
    if (pooled.load() > 0) {
        // Index 3 is the place after "host" and before "reader 3", the order in which the lines
        // were logged. When no pool thread took part, the line is not expected at all.
        want.insert(want.begin() + 3, "pool");
    }
    EXPECT_EQ(written.texts(), want);
}

TEST(Log, LinesOfEngineThreadsBeyondTheLimitAreCounted) {
    WrittenLines written;
    std::vector<std::string> many;
    for (int k = 0; k < corelib::kMostWaitingLines + 5; ++k) {
        many.push_back(std::to_string(k));
    }
    logOnAnEngineThread(many);
    corelib::FlushWaitingLines();
    const std::vector<std::string> texts = written.texts();
    // The lines up to the limit, plus one that tells how many were lost. The last one kept has the
    // number kMostWaitingLines - 1, so the oldest lines stay and the newest are dropped.
    ASSERT_EQ(texts.size(), size_t(corelib::kMostWaitingLines) + 1);
    EXPECT_EQ(texts[size_t(corelib::kMostWaitingLines) - 1], std::to_string(corelib::kMostWaitingLines - 1));
    // The 4096 is spelled out here, so a new value of kMostWaitingLines needs this text changed
    // too.
    EXPECT_EQ(texts.back(), "WARNING: 5 log lines of the engine's threads were dropped (at most 4096 wait)");
}

TEST(Error, CoreErrorLogsTheWholeMessageAndThrowsItsKind) {
    LogCapture log(0);
    std::string argument(3000, 'e');
    EXPECT_EQ(thrownKind([&] { corelib::CoreERROR("%s", argument.c_str()); }), "ERROR");
    std::string line = log.onlyLine();
    // The prefix "ERROR: " has 7 characters, and 7 + 3000 = 3007: this kind of error is never cut.
    EXPECT_EQ(line.size(), 3007u);
    EXPECT_EQ(line, "ERROR: " + argument);
    EXPECT_EQ(std::string(corelib::lastFatalLine()), line);
    std::string otherThread = "unset";
    std::thread([&] { otherThread = corelib::lastFatalLine(); }).join();
    EXPECT_EQ(otherThread, "") << "the last fatal line is kept for each thread";
}

TEST(Error, InternalAndMemoryErrorsCutLongLinesVisibly) {
    struct Case {
        size_t messageLength;
        size_t lineLength;  // expected
    };
    const size_t internalPrefix = std::string("INTERNAL ERROR: ").size();
    // The prefix has 16 characters, so 493 of message give a line of 509, which stays whole. One
    // more makes 510, which is already cut to 508 characters and three dots, 511 in all.
    for (Case c : {Case{509 - internalPrefix, 509}, Case{510 - internalPrefix, 511}, Case{2000, 511}}) {
        LogCapture log(0);
        std::string message(c.messageLength, 'i');
        EXPECT_EQ(thrownKind([&] { corelib::INTERNAL_ERROR("%s", message.c_str()); }), "INTERNAL ERROR");
        std::string line = log.onlyLine();
        ASSERT_EQ(line.size(), c.lineLength) << "message of " << c.messageLength;
        std::string whole = "INTERNAL ERROR: " + message;
        if (c.lineLength == 511) {
            EXPECT_EQ(line, whole.substr(0, 508) + "...");
        } else {
            EXPECT_EQ(line, whole);
        }
    }
    LogCapture log(0);
    std::string message(900, 'm');
    EXPECT_EQ(thrownKind([&] { corelib::NOT_ENOUGH_MEMORY("Array '%s' [%i]", message.c_str(), 7); }),
              "NOT ENOUGH MEMORY");
    EXPECT_EQ(log.onlyLine(), ("NOT ENOUGH MEMORY: Array '" + message).substr(0, 508) + "...");
}

TEST(Error, ReportChoosesKindAndActionFromItsFlags) {
    struct Case {
        int flags;
        const char* line;
        const char* thrown;  // "" when the call returns
    };
    // The lowest digit chooses the kind: 0, 1 and 2 have names of their own, and 7 falls to the
    // unknown one. The hundreds choose the action: 0x100 logs and returns, 0x300 asks, and 0x000,
    // 0x200 and 0x500 throw.
    const Case cases[] = {
        {0x100, "ERROR: x", ""},
        {0x000, "ERROR: x", "ERROR"},
        {0x200, "ERROR: x", "ERROR"},
        {0x500, "ERROR: x", "ERROR"},
        {0x101, "NOT ENOUGH MEMORY: x", ""},
        {0x002, "INTERNAL ERROR: x", "INTERNAL ERROR"},
        {0x007, "UNKNOWN ERROR: x", "UNKNOWN ERROR"},
        {0x300, "ERROR: x", ""},  // unattended: the box answers Ignore
    };
    for (const Case& c : cases) {
        LogCapture log(0);
        EXPECT_EQ(thrownKind([&] { corelib::ErrorReport(c.flags, "x"); }), c.thrown) << std::hex << c.flags;
        // Only the first line is compared, so a case that logs more than one line still passes.
        EXPECT_EQ(log.lines().front(), c.line) << std::hex << c.flags;
    }
}

TEST(Error, ReportCutsLongLinesExceptForPlainErrors) {
    LogCapture log(0);
    std::string message(700, 'r');
    // Same message and same action twice; only the kind differs, and with it whether the line is
    // cut.
    corelib::ErrorReport(0x100, "%s", message.c_str());
    EXPECT_EQ(log.onlyLine(), "ERROR: " + message);
    log.clear();
    corelib::ErrorReport(0x107, "%s", message.c_str());
    EXPECT_EQ(log.onlyLine(), ("UNKNOWN ERROR: " + message).substr(0, 508) + "...");
}

TEST(Error, AskedReportThrowsUnlessTheUserIgnores) {
    // Static so that the lambda below can use it without a capture; a lambda with captures does
    // not convert to a plain function pointer.
    static corelib::BoxAnswer answer;
    corelib::setMessageBoxHandler([](const char*, const char*, corelib::BoxButtons) { return answer; });
    LogCapture log(0);
    for (auto [choice, thrown] : {std::pair{corelib::BoxAnswer::Abort, "ERROR"},
                                  std::pair{corelib::BoxAnswer::Retry, "ERROR"},
                                  std::pair{corelib::BoxAnswer::Ignore, ""}}) {
        answer = choice;
        EXPECT_EQ(thrownKind([] { corelib::ErrorReport(0x300, "asked"); }), thrown);
    }
    // Back to no handler, which the unattended cases of the other tests rely on.
    corelib::setMessageBoxHandler(nullptr);
}

TEST(ErrorOnlyLog, AppendsLinesOnlyOnceAPathIsSet) {
    dornel::test::TempFolder folder;
    LogCapture log(1);
    corelib::setErrorOnlyLog("");
    EXPECT_EQ(corelib::logInErrorOnlyLog("lost", true), -1);
    EXPECT_TRUE(log.contains("WARNING: no ErrorOnlyLog defined"));

    // The text already in the file shows that lines are added at its end and do not replace it.
    folder.write("errors.log", "before\n");
    corelib::setErrorOnlyLog(folder.file("errors.log").c_str());
    EXPECT_EQ(corelib::logInErrorOnlyLog("a", true), 0);
    EXPECT_EQ(corelib::logInErrorOnlyLog("b", true), 0);
    // The flag decides about the line end: "a" and "b" get one, "c" does not, so the file ends
    // right after the c.
    EXPECT_EQ(corelib::logInErrorOnlyLog("c", false), 0);
    EXPECT_EQ(folder.read("errors.log"), "before\na\nb\nc");
    EXPECT_TRUE(log.contains("WARNING: a"));

    // The parent folder does not exist and is not created, so the file cannot be opened and the
    // call answers -1.
    corelib::setErrorOnlyLog(folder.file("missing/errors.log").c_str());
    EXPECT_EQ(corelib::logInErrorOnlyLog("x", true), -1);
    corelib::setErrorOnlyLog("");
}

TEST(DebugOutput, GoesToStandardErrorWithALineEndAndACut) {
    testing::internal::CaptureStderr();
    OutDebugInfo("value %d", 42);
    std::string big(3000, 'd');
    OutDebugInfo("%s", big.c_str());
    std::string written = testing::internal::GetCapturedStderr();
    // The cut keeps 1022 characters of the 3000 and still adds the line end, so the next message
    // starts on a line of its own.
    EXPECT_EQ(written, "value 42\n" + big.substr(0, 1022) + "\n");
}

TEST(DebugOutput, UnattendedMessageBoxLogsItsText) {
    LogCapture log(0);
    OutDebugInfoMB("road %s", "broken");
    EXPECT_EQ(log.onlyLine(), "Error: road broken");
}

}  // namespace
