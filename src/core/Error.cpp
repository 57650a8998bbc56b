/*
 * Turns printf-style messages into single lines, sends them to standard output or the host's
 * console, and ends fatal ones by throwing a constant kind text. The reporting functions compose
 * into a `MessageBuffer` and hand the line to `LogLine`; the fatal ones then store it per thread,
 * ask for a crash report and throw. `LogLine` picks the route: with the console on, engine threads
 * queue their lines, and host threads write the queue out before their own line. Path, queue,
 * console writer and box handler are shared by the process, while the last fatal line and the
 * engine mark belong to one thread.
 */
#include "core/Error.h"

#include "core/CrashDump.h"
#include "core/MessageBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/tasks/Tasks.h"

int corelib::logLevel = 0;
int corelib::enableClrType = 0;

namespace corelib {
namespace {

// These texts are thrown as bare pointers as well as printed, so they need static storage: a
// handler reads them after the throwing function's buffers are gone.
constexpr const char* kErrorText = "ERROR";
constexpr const char* kOutOfMemoryText = "NOT ENOUGH MEMORY";
constexpr const char* kInternalText = "INTERNAL ERROR";
constexpr const char* kUnknownText = "UNKNOWN ERROR";
constexpr const char* kWarningText = "WARNING";

constexpr size_t kErrorOnlyLogPathSize = 260;
constexpr size_t kDebugTextSize = 1024;

std::atomic<ConsoleWriter> g_consoleWriter{nullptr};
std::atomic<MessageBoxHandler> g_messageBoxHandler{nullptr};
std::mutex g_errorOnlyLogLock;  ///< guards the path only; the file is appended without a lock
char g_errorOnlyLogPath[kErrorOnlyLogPathSize] = "";

// Per thread, so a catch block reads its own failure even when another thread fails at the same
// moment.
thread_local std::string t_lastFatalLine;

const char* kindText(int code) {
    switch (code) {
        case kErrorKind:
            return kErrorText;
        case kOutOfMemoryKind:
            return kOutOfMemoryText;
        case kInternalKind:
            return kInternalText;
        default:
            return kUnknownText;
    }
}

/// Composes "<prefix>: <message>" (or the message alone without a prefix) into the buffer.
void compose(MessageBuffer& buffer, const char* prefix, const char* fmt, va_list args) {
    if (prefix) {
        buffer.append(prefix);
        buffer.append(": ");
    }
    buffer.appendFormat(fmt, args);
}

// Copying the line may run out of memory. An exception leaving here would replace the kind text
// about to be thrown, so it is swallowed, and the old line is cleared lest it pass for the current
// failure.
void rememberFatalLine(const char* line) {
    try {
        t_lastFatalLine = line;
    } catch (...) {
        t_lastFatalLine.clear();
    }
}

/// What every fatal kind does once its line is composed: write it, report the throw, throw.
[[noreturn]] void throwFatal(const char* kind, const MessageBuffer& buffer) {
    LogLine(buffer.line());
    rememberFatalLine(buffer.line());
    DumpThrownError(kind, buffer.line());
    throw kind;
}

BoxAnswer unattendedBox(const char* text, const char* caption, BoxButtons buttons) {
    MessageBuffer buffer(MessageBuffer::Mode::Grow);
    buffer.append(caption);
    buffer.append(": ");
    std::string shown(text);
    // `OutDebugInfoMB` text arrives with a line feed at its end; "disk full\n" under the caption
    // "Error" is logged as "Error: disk full".
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
        shown.pop_back();  // the sink ends the line itself
    }
    buffer.append(shown.c_str());
    LogLine(buffer.line());
    if (buttons == BoxButtons::YesNo) {
        return BoxAnswer::No;
    }
    return buttons == BoxButtons::AbortRetryIgnore ? BoxAnswer::Ignore : BoxAnswer::Ok;
}

/// Formats into a fixed buffer of 1024 characters, keeping room for the line end.
void formatDebugText(char (&text)[kDebugTextSize], const char* fmt, va_list args) {
    // With a size of 1023, vsnprintf stores at most 1022 characters and puts its null at index
    // 1022 at the latest. The line feed then takes index 1022 and the new null 1023, the last
    // element.
    int length = std::vsnprintf(text, kDebugTextSize - 1, fmt, args);
    if (length < 0) {
        text[0] = 0;
        length = 0;
    }
    size_t end = std::strlen(text);
    text[end] = '\n';
    text[end + 1] = 0;
}

}  // namespace

void setConsoleWriter(ConsoleWriter writer) { g_consoleWriter.store(writer); }

namespace {

// A nesting count, not a flag: the thread counts as the engine's while it is above zero.
thread_local int t_engineThread = 0;

/// The lines of engine threads waiting for a thread of the host; made once and never freed, so that a line
/// logged during the process's exit still finds it.
struct WaitingLines {
    std::mutex lock;
    std::vector<std::string> lines;
    size_t dropped = 0;
};
WaitingLines& waitingLines() {
    static WaitingLines* const made = new WaitingLines;
    return *made;
}
// Lets host threads skip the lock when nothing waits. It is set and cleared only while the queue's
// lock is held, so it cannot end up false with a line still queued.
std::atomic<bool> g_linesWaiting{false};

/// The console's writer while it is on, else null.
ConsoleWriter consoleWriter() {
    ConsoleWriter writer = g_consoleWriter.load();
    return enableClrType != 0 ? writer : nullptr;
}

void writeNow(const char* line) {
    if (ConsoleWriter writer = consoleWriter()) {
        writer(line);
        return;
    }
    std::fprintf(stdout, "%s\r\n", line);
    std::fflush(stdout);
}

// When 4100 lines arrive between two flushes, the first 4096 are kept and 4 are counted as
// dropped. A failed allocation counts as a dropped line too, so logging does not throw from here.
void queueLine(const char* line) {
    WaitingLines& waiting = waitingLines();
    std::lock_guard lock(waiting.lock);
    try {
        if (waiting.lines.size() < size_t(kMostWaitingLines)) {
            waiting.lines.emplace_back(line);
        } else {
            ++waiting.dropped;
        }
    } catch (...) {
        ++waiting.dropped;
    }
    g_linesWaiting.store(true, std::memory_order_release);
}

void writeWaiting() {
    if (!g_linesWaiting.load(std::memory_order_acquire)) {
        return;
    }
    WaitingLines& waiting = waitingLines();
    std::vector<std::string> lines;
    size_t dropped = 0;
    {
        std::lock_guard lock(waiting.lock);
        // Taking the whole batch by swap keeps the lock short: the console writer runs without it,
        // and engine threads can go on queueing. Their new lines form the next batch.
        lines.swap(waiting.lines);
        std::swap(dropped, waiting.dropped);
        g_linesWaiting.store(false, std::memory_order_relaxed);
    }
    for (const std::string& line : lines) {
        writeNow(line.c_str());
    }
    if (dropped > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: %zu log lines of the engine's threads were dropped (at most %d wait)",
                      kWarningText, dropped, kMostWaitingLines);
        writeNow(text);
    }
}

}  // namespace

// Each call with true needs a matching call with false on the same thread; a surplus false leaves
// the count negative and cancels a later mark.
void SetEngineThread(bool on) noexcept {
    t_engineThread += on ? 1 : -1;
}

bool OnEngineThread() noexcept {
    return t_engineThread > 0 || dornel::platform::tasks::onPoolThread();
}

void FlushWaitingLines() noexcept {
    if (OnEngineThread()) {
        return;
    }
    try {
        writeWaiting();
    } catch (...) {
        // The lines are lost, not the host's call.
    }
}

void LogLine(const char* line) {
    if (!line) {
        line = "";
    }
    // An engine thread queues only while the console is on; otherwise it writes to standard output
    // directly. A host thread empties the queue first, so earlier engine lines appear before its
    // own.
    if (OnEngineThread()) {
        if (consoleWriter()) {
            queueLine(line);
            return;
        }
    } else {
        writeWaiting();
    }
    writeNow(line);
}

void LOG(const char* fmt, ...) {
    if (logLevel < 2) {
        return;
    }
    MessageBuffer buffer(MessageBuffer::Mode::Grow);
    va_list args;
    va_start(args, fmt);
    compose(buffer, nullptr, fmt, args);
    va_end(args);
    LogLine(buffer.line());
}

void WARNING(const char* fmt, ...) {
    // Tested before any formatting, so a silenced warning costs only the comparison.
    if (logLevel < 1) {
        return;
    }
    MessageBuffer buffer(MessageBuffer::Mode::Grow);
    va_list args;
    va_start(args, fmt);
    compose(buffer, kWarningText, fmt, args);
    va_end(args);
    LogLine(buffer.line());
}

void CoreERROR(const char* fmt, ...) {
    // Gives active scopes a first-chance report before the message is formatted; `throwFatal` asks
    // for another one that carries the finished line.
    RaiseForDump();
    MessageBuffer buffer(MessageBuffer::Mode::Grow);
    va_list args;
    va_start(args, fmt);
    compose(buffer, kErrorText, fmt, args);
    va_end(args);
    throwFatal(kErrorText, buffer);
}

void INTERNAL_ERROR(const char* fmt, ...) {
    RaiseForDump();
    MessageBuffer buffer(MessageBuffer::Mode::Cut);
    va_list args;
    va_start(args, fmt);
    compose(buffer, kInternalText, fmt, args);
    va_end(args);
    throwFatal(kInternalText, buffer);
}

void NOT_ENOUGH_MEMORY(const char* fmt, ...) {
    RaiseForDump();
    MessageBuffer buffer(MessageBuffer::Mode::Cut);
    va_list args;
    va_start(args, fmt);
    compose(buffer, kOutOfMemoryText, fmt, args);
    va_end(args);
    throwFatal(kOutOfMemoryText, buffer);
}

void ErrorReport(int flags, const char* fmt, ...) {
    // Flags 0x102 split into code 2 and action 0x100: the line "INTERNAL ERROR: ..." is logged and
    // the caller goes on. Flags 0x001 log "NOT ENOUGH MEMORY: ..." and throw that text.
    int code = flags & 0xFF;
    int action = flags & 0xFF00;
    const char* kind = kindText(code);
    MessageBuffer buffer(code == kErrorKind ? MessageBuffer::Mode::Grow : MessageBuffer::Mode::Cut);
    va_list args;
    va_start(args, fmt);
    compose(buffer, kind, fmt, args);
    va_end(args);
    ErrorAction(action, kind, buffer.line());
}

void ErrorAction(int action, const char* kind, const char* line) {
    LogLine(line);
    if (action == kActionLogOnly) {
        return;
    }
    // Abort and Retry both lead to the throw. With no box handler installed the answer is Ignore,
    // so the caller goes on, and the line is logged a second time under the caption.
    if (action == kActionAsk && showMessageBox(line, "Error", BoxButtons::AbortRetryIgnore) == BoxAnswer::Ignore) {
        return;
    }
    RaiseLoggedError(kind, line);
}

// The pointer itself is thrown, so `kind` must outlive the unwinding, as the constant texts do;
// `line` is copied and may be temporary.
void RaiseLoggedError(const char* kind, const char* line) {
    rememberFatalLine(line);
    DumpThrownError(kind, line);
    throw kind;
}

void setErrorOnlyLog(const char* path) {
    if (!path) {
        path = "";
    }
    size_t length = std::strlen(path);
    // The limit leaves room for the null: 259 bytes fit, 260 raise the error. It is checked before
    // the lock and the copy, so a refused path leaves the old one in place.
    if (length >= kErrorOnlyLogPathSize) {
        CoreERROR("ErrorOnlyLog: path of %u characters is too long (at most %u): '%.64s...'",
                  static_cast<unsigned>(length), static_cast<unsigned>(kErrorOnlyLogPathSize - 1), path);
    }
    std::lock_guard lock(g_errorOnlyLogLock);
    std::memcpy(g_errorOnlyLogPath, path, length + 1);
}

int logInErrorOnlyLog(const char* text, bool newline) {
    if (!text) {
        text = "";
    }
    WARNING("%s", text);
    char path[kErrorOnlyLogPathSize];
    {
        // Works on a copy of the path, so the lock is not held during the warnings and file calls
        // below.
        std::lock_guard lock(g_errorOnlyLogLock);
        std::memcpy(path, g_errorOnlyLogPath, sizeof path);
    }
    if (path[0] == 0) {
        WARNING("no ErrorOnlyLog defined");
        return -1;
    }
    int file = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        return -1;
    }
    ::lseek(file, 0, SEEK_END);
    size_t length = std::strlen(text);
    ssize_t written = length ? ::write(file, text, length) : 0;
    if (newline) {
        written = ::write(file, "\n", 1);
    }
    (void)written;  // write errors are not reported
    ::close(file);
    return 0;
}

// The pointer is valid until the calling thread stores its next fatal line or ends; copy the text
// to keep it longer.
const char* lastFatalLine() { return t_lastFatalLine.c_str(); }

void setMessageBoxHandler(MessageBoxHandler handler) { g_messageBoxHandler.store(handler); }

BoxAnswer showMessageBox(const char* text, const char* caption, BoxButtons buttons) {
    MessageBoxHandler handler = g_messageBoxHandler.load();
    // Nulls become empty strings here because the unattended default builds a `std::string` from
    // the text, which must not be null.
    return handler ? handler(text ? text : "", caption ? caption : "", buttons)
                   : unattendedBox(text ? text : "", caption ? caption : "", buttons);
}

}  // namespace corelib

// Bypasses `LogLine`: neither `logLevel` nor the console setting applies, and an engine thread's
// text is written at once.
void OutDebugInfo(const char* fmt, ...) {
    char text[corelib::kDebugTextSize];
    va_list args;
    va_start(args, fmt);
    corelib::formatDebugText(text, fmt, args);
    va_end(args);
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void OutDebugInfoMB(const char* fmt, ...) {
    char text[corelib::kDebugTextSize];
    va_list args;
    va_start(args, fmt);
    corelib::formatDebugText(text, fmt, args);
    va_end(args);
    corelib::showMessageBox(text, "Error", corelib::BoxButtons::Ok);
}
