/*
 * Checks that faults, stack overflows, uncaught exceptions and engine errors leave a readable
 * report in the crash folder, and that the crash handler hands faults on to the handler that was
 * there before it. Whatever would end the process runs in a forked child through inChild; the
 * parent then judges the wait status and the files left behind. Errors that merely throw are
 * raised in the test process itself. Handlers and the user folder are process-wide, so tests that
 * change them here put them back.
 */
#include "core/CrashDump.h"
#include "core/Error.h"

#include "support/CrashFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using dornel::test::CrashFolder;

/// Runs body in a child process; its wait status.
int inChild(const std::function<void()>& body) {
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        body();
        // Reached only when body returns, so exit code 0 means that the expected fault did not
        // happen. _exit also keeps the child from running the exit handlers and the remaining
        // tests of its parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

/// A page that faults on every access.
void* forbiddenPage() {
    // PROT_NONE makes the page mapped but inaccessible, so the fault address is certain to be
    // invalid for as long as the mapping lives.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(page, MAP_FAILED);
    return page;
}

__attribute__((noinline)) void crashOnPurpose(volatile int* where) {
    *where = 1;
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void callerOfTheCrash(volatile int* where) {
    crashOnPurpose(where);
    // The empty asm leaves something to do after the call, so the compiler cannot turn it into a
    // tail jump, which would drop this function from the backtrace the test looks through.
    asm volatile("" ::: "memory");
}

volatile bool g_keepRecursing = true;

/// Recurses until the stack runs out (the flag is never cleared; the compiler cannot know that).
__attribute__((noinline)) int recurseForever(int depth) {
    // The volatile buffer makes each level use at least 512 bytes of stack, and reading it after
    // the inner call prevents the recursion from becoming a loop.
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    int below = g_keepRecursing ? recurseForever(depth + 1) : 0;
    return below + frame[(depth * 7) % 512];
}

__attribute__((noinline)) void throwTheJam() { throw std::runtime_error("gearbox jammed"); }

/// Nothing catches what leaves a noexcept function: the runtime terminates.
__attribute__((noinline)) void escapeUncaught() noexcept { throwTheJam(); }

/// Stands for the managed runtime's own fault handler: it ends the child with a code of its own.
void runtimeHandler(int, siginfo_t*, void*) { _exit(42); }

void installRuntimeHandler() {
    struct sigaction action {};
    action.sa_sigaction = &runtimeHandler;
    // SA_SIGINFO selects the three-argument form of the handler, which is why sa_sigaction is set
    // and not sa_handler.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

TEST(CrashReport, AChildsFaultLeavesAReadableReport) {
    CrashFolder crash;
    void* page = forbiddenPage();
    // The handler is installed inside the child, so the test process keeps its own signal
    // handling.
    int status = inChild([&] {
        corelib::InstallCrashHandler();
        callerOfTheCrash(static_cast<volatile int*>(page));
    });
    // Death by a signal and a nonzero exit code are both accepted; a clean exit is not.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child went on after its fault";
    std::vector<fs::path> reports = crash.reports();
    ASSERT_EQ(reports.size(), 1u);
    std::string name = reports.front().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(5042_\d\d_\d\d_\d\d__\d\d_\d\d_\d\d_\d+_\d{1,3}\.dmp)"))) << name;
    std::string text = crash.onlyReport();
    EXPECT_NE(text.find("Cause: signal (SIGSEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("Thread: "), std::string::npos);
    size_t crashFrame = text.find("crashOnPurpose");
    size_t callerFrame = text.find("callerOfTheCrash");
    // npos is the largest size_t, so without these asserts a missing caller would pass the order
    // check below.
    ASSERT_NE(crashFrame, std::string::npos) << text;
    ASSERT_NE(callerFrame, std::string::npos) << text;
    EXPECT_LT(crashFrame, callerFrame) << "the innermost frame comes first";
    EXPECT_LT(text.find("Backtrace:"), crashFrame);
    EXPECT_NE(text.find("Modules:"), std::string::npos);
    EXPECT_NE(text.find("libdornel_core.so"), std::string::npos);
    munmap(page, 4096);
}

TEST(CrashReport, AStackOverflowIsReportedFromTheSpareStack) {
    CrashFolder crash;
    int status = inChild([] {
        corelib::InstallCrashHandler();
        // The fault comes when the normal stack has no room left for a handler, so a report can
        // only appear if the handler runs on a stack of its own.
        recurseForever(0);
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string text = crash.onlyReport();
    EXPECT_NE(text.find("Cause: signal (SIGSEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("recurseForever"), std::string::npos) << text;
}

TEST(CrashReport, AnUncaughtExceptionIsReportedWithItsText) {
    CrashFolder crash;
    int status = inChild([] {
        corelib::InstallCrashHandler();
        escapeUncaught();
    });
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
    std::string text = crash.onlyReport();  // one report: the abort that follows adds none
    EXPECT_NE(text.find("Cause: uncaught exception (gearbox jammed)"), std::string::npos) << text;
}

TEST(CrashReport, FaultsOfGeneratedCodeGoToTheRuntimeUntouched) {
    CrashFolder crash;
    void* page = forbiddenPage();
    // "movl $1, (%rdi); ret" in an anonymous page, as a runtime's generated code would be.
    const unsigned char code[] = {0xC7, 0x07, 0x01, 0x00, 0x00, 0x00, 0xC3};
    // Writable for the copy and executable for the call. The bytes are x86-64 code that takes its
    // address from rdi, where the System V convention passes the first argument, so page is what
    // it writes to.
    void* generated = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(generated, MAP_FAILED);
    std::memcpy(generated, code, sizeof code);
    int status = inChild([&] {
        // The order matters: the runtime's handler has to be in place first for
        // InstallCrashHandler to find it and pass faults on to it.
        installRuntimeHandler();
        corelib::InstallCrashHandler();
        reinterpret_cast<void (*)(void*)>(generated)(page);
    });
    // WEXITSTATUS means something only after a normal exit, hence the assert before the code is
    // compared.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the runtime's handler was not called";
    EXPECT_TRUE(crash.reports().empty());

    // A fault of the engine's own code is reported, then handed on as well.
    status = inChild([&] {
        installRuntimeHandler();
        corelib::InstallCrashHandler();
        callerOfTheCrash(static_cast<volatile int*>(page));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(crash.reports().size(), 1u);
    munmap(generated, 4096);
    munmap(page, 4096);
}

TEST(CrashReport, RemovingTheHandlerPutsBackWhatWasThere) {
    struct sigaction saved {};
    // A null new action only reads the current one; it is restored before the child is started, so
    // the test program keeps the handling it had.
    sigaction(SIGSEGV, nullptr, &saved);
    installRuntimeHandler();
    std::terminate_handler before = std::get_terminate();
    corelib::InstallCrashHandler();
    EXPECT_TRUE(corelib::crashHandlerInstalled());
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, &runtimeHandler);
    corelib::RemoveCrashHandler();
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, &runtimeHandler);
    EXPECT_EQ(std::get_terminate(), before);
    EXPECT_FALSE(corelib::crashHandlerInstalled());
    sigaction(SIGSEGV, &saved, nullptr);

    // Installed and removed again in one process, and after that no report is written.
    CrashFolder crash;
    void* page = forbiddenPage();
    // Two rounds show that removal leaves the handler installable again. The runtime's handler is
    // set after the last removal, so exit code 42 with no report means that the fault went
    // straight to it.
    int status = inChild([&] {
        corelib::InstallCrashHandler();
        corelib::RemoveCrashHandler();
        corelib::InstallCrashHandler();
        corelib::RemoveCrashHandler();
        installRuntimeHandler();
        callerOfTheCrash(static_cast<volatile int*>(page));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_TRUE(crash.reports().empty());
    munmap(page, 4096);
}

TEST(StackTraceScope, FatalErrorsInsideAScopeWriteTwoReports) {
    CrashFolder crash;
    dornel::test::LogCapture log(0);
    // With no scope open the error still throws but writes nothing, and RaiseForDump simply
    // returns.
    EXPECT_THROW(corelib::CoreERROR("outside"), const char*);
    corelib::RaiseForDump();
    EXPECT_TRUE(crash.reports().empty());
    {
        corelib::TStackTraceMethodBody scope;
        EXPECT_EQ(corelib::activeStackTraceScopes(), 1);
        // One error gives two reports: one for the first-chance stage and one with the formatted
        // engine message.
        EXPECT_THROW(corelib::CoreERROR("wing %d lost", 2), const char*);
    }
    EXPECT_EQ(corelib::activeStackTraceScopes(), 0);
    std::vector<fs::path> reports = crash.reports();
    ASSERT_EQ(reports.size(), 2u);
    std::string texts = crash.allReports();
    EXPECT_NE(texts.find("Cause: first-chance error, code 0"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Cause: engine error (ERROR: wing 2 lost)"), std::string::npos) << texts;
    // GoogleTest joins suite and test name into the class of the test body, so the symbol of that
    // frame contains this text.
    EXPECT_NE(texts.find("StackTraceScope_FatalErrorsInsideAScopeWriteTwoReports"), std::string::npos)
        << "the backtrace names the test";
}

TEST(StackTraceScope, NestedScopesReportOncePerScope) {
    CrashFolder crash;
    corelib::TStackTraceMethodBody outer;
    corelib::TStackTraceMethodBody inner;
    // Raised once with two scopes open, hence two reports.
    corelib::RaiseForDump();
    EXPECT_EQ(crash.reports().size(), 2u);
}

TEST(CrashReport, ForeignExceptionsAreReportedAtTheGuard) {
    CrashFolder crash;
    corelib::WriteForeignExceptionReport("std::bad_alloc");
    std::string text = crash.onlyReport();
    EXPECT_NE(text.find("Cause: foreign exception (std::bad_alloc)"), std::string::npos) << text;
    EXPECT_EQ(corelib::lastCrashReport(), crash.reports().front().string());
}

TEST(CrashReport, WithoutAUserFolderReportsGoBelowTheCurrentFolder) {
    corelib::setCrashUserFolder(nullptr);
    EXPECT_EQ(corelib::crashFolder(), (fs::current_path() / "cppcrash").string());
    // The trailing slash is not doubled in the result.
    corelib::setCrashUserFolder("/data/user/");
    EXPECT_EQ(corelib::crashFolder(), "/data/user/cppcrash");
    corelib::setCrashUserFolder(std::string(600, 'x').c_str());  // too long: the current folder serves
    EXPECT_EQ(corelib::crashFolder(), (fs::current_path() / "cppcrash").string());
    // Clears the folder again for the tests that follow.
    corelib::setCrashUserFolder(nullptr);
}

}  // namespace
