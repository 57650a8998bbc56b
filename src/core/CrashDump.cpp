#include "core/CrashDump.h"

#include "platform/dumps/StackTrace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace corelib {
namespace {

using dornel::platform::ReportWriter;

constexpr int kMajorVersion = 5;
constexpr int kMinorVersion = 42;
constexpr size_t kFolderSize = 520;  ///< the dump folder, terminator included
constexpr size_t kNameSize = 260;    ///< a report's path, terminator included
constexpr int kMaxFrames = 64;
constexpr const char* kCrashSubfolder = "cppcrash";

/// The signals that end a process with a fault.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

std::atomic<bool> g_writing{false};
std::atomic<int> g_scopes{0};
int g_scopeToken = 0;  ///< what a scope's handler field points to while the scope is counted

std::mutex g_folderLock;  ///< guards g_userFolder; a report only tries it
char g_userFolder[kFolderSize] = "";

std::mutex g_lastReportLock;
char g_lastReport[kNameSize] = "";

std::mutex g_installLock;
bool g_installed = false;
struct sigaction g_previous[kFatalSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
/// Set once a fatal signal or an uncaught exception was reported: what follows (the abort of the runtime
/// or of a sanitizer that received the signal next) belongs to the same crash.
std::atomic<bool> g_crashReported{false};
/// The alternate stack fatal signals run on, so that a stack overflow can still be reported.
alignas(16) char g_signalStack[64 * 1024];

/// snprintf that may cut: the text is ended at size - 1 characters, as a report's names are.
void formatCut(char* out, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void formatCut(char* out, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(out, size, fmt, args);
    va_end(args);
}

/// The dump folder: the user folder's "cppcrash", else the current folder's.
void dumpFolder(char (&out)[kFolderSize]) {
    out[0] = 0;
    if (g_folderLock.try_lock()) {
        if (g_userFolder[0]) {
            formatCut(out, kFolderSize, "%s/%s", g_userFolder, kCrashSubfolder);
        }
        g_folderLock.unlock();
    }
    if (!out[0]) {
        char current[kFolderSize - 16];
        if (::getcwd(current, sizeof current)) {
            formatCut(out, kFolderSize, "%s/%s", current, kCrashSubfolder);
        } else {
            std::snprintf(out, kFolderSize, "%s", kCrashSubfolder);
        }
    }
}

unsigned tickRemainder() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto ms = static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
    return static_cast<unsigned>(ms % 1000ull);
}

/// "<folder>/5042_<time>_<thread>_<tick mod 1000>.dmp", cut to 259 characters.
void reportName(const char* folder, char (&out)[kNameSize]) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[kNameSize];
    std::strftime(stamp, sizeof stamp, "%d_%m_%y__%H_%M_%S", &local);
    std::memset(out, 0, sizeof out);
    formatCut(out, sizeof out, "%s/%d%03d_%s_%u_%u.dmp", folder, kMajorVersion, kMinorVersion, stamp,
                  static_cast<unsigned>(dornel::platform::currentThreadId()), tickRemainder());
}

void writeBacktrace(ReportWriter& out, const CrashCause& cause) {
    void* frames[kMaxFrames];
    int count = dornel::platform::captureFrames(frames, kMaxFrames);
    const void* faulting = dornel::platform::contextInstruction(cause.context);
    int first = 0;
    bool faultingListed = false;
    for (int i = 0; faulting && i < count; ++i) {
        if (frames[i] == faulting) {  // the frames before it are the handler's own
            first = i;
            faultingListed = true;
            break;
        }
    }
    // Inside a signal handler nothing may allocate, so a signal's report names functions as the modules store them.
    const auto names =
        cause.context ? dornel::platform::SymbolNames::asStored : dornel::platform::SymbolNames::readable;
    out.text("Backtrace:\n");
    char line[1024];
    int number = 0;
    if (faulting && !faultingListed) {
        dornel::platform::describeAddress(faulting, line, sizeof line, names);
        out.printf("  #%d %p %s\n", number++, faulting, line);
    }
    for (int i = first; i < count; ++i) {
        // A return address points after its call: name the function of the call instruction.
        bool exact = faultingListed && i == first;
        const void* where = exact ? frames[i] : static_cast<const char*>(frames[i]) - 1;
        dornel::platform::describeAddress(where, line, sizeof line, names);
        out.printf("  #%d %p %s\n", number++, frames[i], line);
    }
}

void writeReport(int fd, const CrashCause& cause) {
    ReportWriter out(fd);
    out.printf("Dornel crash report, version %d.%d\n", kMajorVersion, kMinorVersion);
    out.printf("Cause: %s", cause.kind && cause.kind[0] ? cause.kind : "unknown");
    if (cause.detail && cause.detail[0]) {
        out.printf(" (%s)", cause.detail);
    }
    out.printf(", code %u", cause.code);
    if (cause.faultAddress) {
        out.printf(", address %p", cause.faultAddress);
    }
    out.text("\n");
    char name[32];
    dornel::platform::currentThreadName(name, sizeof name);
    out.printf("Thread: %ld \"%s\"\n", dornel::platform::currentThreadId(), name);
    out.printf("Process: %ld\n", static_cast<long>(::getpid()));
    out.flush();  // what is known so far survives a failure while the stack is read
    writeBacktrace(out, cause);
    out.flush();
    out.text("Modules:\n");
    dornel::platform::writeModules(out);
}

void rememberReport(const char* path) {
    if (g_lastReportLock.try_lock()) {
        std::snprintf(g_lastReport, sizeof g_lastReport, "%s", path);
        g_lastReportLock.unlock();
    }
}

void pause1ms() {
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
}

/// Writes one report per active scope, each 1 ms after the one before.
void writePerScope(const CrashCause& cause) {
    int scopes = g_scopes.load();
    for (int i = 0; i < scopes; ++i) {
        WriteCrashDump(cause);
    }
}

// ---- fatal signals and the terminate handler -----------------------------------------------------------

int indexOfSignal(int signal) {
    for (int i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i] == signal) {
            return i;
        }
    }
    return -1;
}

/// Hands the signal to what was installed before: its handler, or the default action.
void passOn(int signal, siginfo_t* info, void* context) {
    int index = indexOfSignal(signal);
    const struct sigaction& previous = g_previous[index];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    } else if (previous.sa_handler == SIG_IGN) {
        return;
    }
    // The default action: put it back and let the signal end the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0 || signal == SIGTRAP) {
        ::raise(signal);  // sent, or a trap that returns past its instruction: send it again
    }
    // A fault: returning runs the instruction again, which now ends the process.
}

/// A fault of code that no loaded module holds (code the managed runtime generated) is the runtime's own.
bool isForeignFault(int signal, siginfo_t* info, void* context) {
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGFPE) {
        return false;
    }
    if (info->si_code <= 0) {
        return false;
    }
    const void* pc = dornel::platform::contextInstruction(context);
    return pc && !dornel::platform::inLoadedModule(pc);
}

void onFatalSignal(int signal, siginfo_t* info, void* context) {
    int savedErrno = errno;
    if (!isForeignFault(signal, info, context) && !g_crashReported.exchange(true)) {
        CrashCause cause;
        cause.code = static_cast<uint32_t>(signal);
        cause.kind = "signal";
        cause.detail = dornel::platform::signalName(signal);
        cause.faultAddress = info->si_code > 0 ? info->si_addr : nullptr;
        cause.context = context;
        WriteCrashDump(cause);
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

void onTerminate() {
    g_crashReported.store(true);
    char detail[512] = "no active exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            std::snprintf(detail, sizeof detail, "%s", error.what());
        } catch (const char* text) {
            std::snprintf(detail, sizeof detail, "%s", text ? text : "(null text)");
        } catch (...) {
            std::snprintf(detail, sizeof detail, "unknown exception");
        }
    }
    CrashCause cause;
    cause.kind = "uncaught exception";
    cause.detail = detail;
    WriteCrashDump(cause);
    std::terminate_handler previous = g_previousTerminate;
    if (previous && previous != &onTerminate) {
        previous();
    }
    std::abort();
}

/// Gives the calling thread the alternate signal stack, once per process: one stack serves one thread.
void installSignalStack() {
    static bool given = false;
    if (given) {
        return;
    }
    given = true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_sp) {
        return;  // the thread has one already (the managed runtime sets its own)
    }
    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    ::sigaltstack(&stack, nullptr);
}

}  // namespace

// ---- public operations ---------------------------------------------------------------------------------

void InstallCrashHandler() {
    std::lock_guard lock(g_installLock);
    if (g_installed) {
        return;
    }
    dornel::platform::warmUpStackTrace();
    // A report's name holds the local time: read the time zone now, since its first reading allocates, which a
    // signal handler must not.
    ::tzset();
    installSignalStack();
    for (int i = 0; i < kFatalSignalCount; ++i) {
        struct sigaction ours {};
        ours.sa_sigaction = &onFatalSignal;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&ours.sa_mask);
        ::sigaction(kFatalSignals[i], &ours, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(&onTerminate);
    g_crashReported.store(false);
    g_installed = true;
}

void RemoveCrashHandler() {
    std::lock_guard lock(g_installLock);
    if (!g_installed) {
        return;
    }
    for (int i = 0; i < kFatalSignalCount; ++i) {
        ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    g_installed = false;
}

bool crashHandlerInstalled() {
    std::lock_guard lock(g_installLock);
    return g_installed;
}

void RaiseForDump() {
    if (g_scopes.load() == 0) {
        return;
    }
    CrashCause cause;
    cause.kind = "first-chance error";
    writePerScope(cause);
}

TStackTraceMethodBody::TStackTraceMethodBody() : m_handler(&g_scopeToken) { g_scopes.fetch_add(1); }

TStackTraceMethodBody::~TStackTraceMethodBody() {
    if (m_handler) {
        g_scopes.fetch_sub(1);
    }
}

int activeStackTraceScopes() { return g_scopes.load(); }

bool WriteCrashDump(const CrashCause& cause) {
    bool expected = false;
    if (!g_writing.compare_exchange_strong(expected, true)) {
        return false;  // a report is being written
    }
    bool written = false;
    try {
        char folder[kFolderSize];
        dumpFolder(folder);
        struct stat info {};
        if (::stat(folder, &info) != 0) {
            ::mkdir(folder, 0755);  // one level only
        }
        char path[kNameSize];
        reportName(folder, path);
        int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeReport(fd, cause);
            ::close(fd);
            rememberReport(path);
            written = true;
        }
        pause1ms();
    } catch (...) {
        // reporting is silent on failure
    }
    g_writing.store(false);
    return written;
}

void DumpThrownError(const char* kind, const char* line) {
    if (g_scopes.load() == 0) {
        return;
    }
    CrashCause cause;
    cause.kind = "engine error";
    cause.detail = line && line[0] ? line : kind;
    writePerScope(cause);
}

void WriteForeignExceptionReport(const char* what) {
    CrashCause cause;
    cause.kind = "foreign exception";
    cause.detail = what ? what : "";
    WriteCrashDump(cause);
}

std::string lastCrashReport() {
    std::lock_guard lock(g_lastReportLock);
    return g_lastReport;
}

std::string crashFolder() {
    char folder[kFolderSize];
    dumpFolder(folder);
    return folder;
}

void setCrashUserFolder(const char* userFolder) {
    std::lock_guard lock(g_folderLock);
    size_t length = userFolder ? std::strlen(userFolder) : 0;
    if (length + std::strlen(kCrashSubfolder) + 2 > kFolderSize) {
        g_userFolder[0] = 0;  // too long for a report's name: the current folder serves
        return;
    }
    std::snprintf(g_userFolder, sizeof g_userFolder, "%s", userFolder ? userFolder : "");
    // A trailing separator would double in "<folder>/cppcrash".
    while (length > 1 && (g_userFolder[length - 1] == '/' || g_userFolder[length - 1] == '\\')) {
        g_userFolder[--length] = 0;
    }
}

}  // namespace corelib
