#pragma once
/// What a crash report says about the process: the calling thread's frames, readable names for code
/// addresses, and the loaded modules.
///
/// Everything here may run inside a fatal-signal handler: output goes straight to a file descriptor through
/// `ReportWriter`'s fixed buffer, names are read from the modules' own symbol tables (mapped read-only from
/// their files, so hidden and static functions are named too), and nothing takes a lock of its own. Names
/// are demangled only when asked for: the C++ runtime's demangler allocates, which a signal handler must not.

#include <cstddef>
#include <cstdint>

namespace dornel::platform {

/// Formats text into a fixed buffer and writes it to a file descriptor when full or flushed.
class ReportWriter {
public:
    explicit ReportWriter(int fd) : m_fd(fd) {}
    ~ReportWriter() { flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    void text(const char* s);
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void flush();

private:
    static constexpr size_t kSize = 4096;
    int m_fd;
    size_t m_used = 0;
    char m_buffer[kSize];
};

/// Up to max return addresses of the calling thread, innermost first.
int captureFrames(void** frames, int max);

/// The instruction address saved in a signal's machine context (ucontext_t*); null when unknown.
const void* contextInstruction(const void* context);

/// How a report names functions.
enum class SymbolNames {
    asStored,  ///< the symbol as the module holds it (mangled for C++): safe inside a signal handler
    readable,  ///< demangled where the C++ runtime can: allocates
};

/// "module+0xoffset function+0xoffset" for a code address (the function part when a symbol covers it).
void describeAddress(const void* address, char* out, size_t size, SymbolNames names);

/// True when the address lies in a module the dynamic loader mapped (code the runtime generated does not).
bool inLoadedModule(const void* address);

/// Writes one line per loaded module: its address range and file.
void writeModules(ReportWriter& out);

/// The calling thread's id and name.
long currentThreadId();
void currentThreadName(char* out, size_t size);

/// The name of a signal ("SIGSEGV"); "signal" when unknown.
const char* signalName(int signal);

/// Prepares what the first report would otherwise load inside a signal handler.
void warmUpStackTrace();

}  // namespace dornel::platform
