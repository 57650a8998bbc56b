#pragma once
// What every fuzz target shares: the input bytes as a file on disk (the readers open files by path), and the
// engine's errors kept quiet. A target answers 0 for every input; only a crash, a hang, a leak or a sanitizer
// report counts as a finding.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dornel::fuzz {

/// Writes the input into a file of the given extension in this process's own temporary folder and answers
/// its path. The same path is reused by every input of the run.
std::string writeInput(const uint8_t* data, size_t size, const char* extension);

/// Silences warnings and plain log lines (errors still write their line, which libFuzzer's -close_fd_mask
/// hides), once a process.
void quietLog();

/// A target's start-up when it reads through the whole engine: the log quietened and the engine attached.
/// Answers 0 when the engine is ready (libFuzzer's answer for a start-up that went well).
int attachEngine();

/// Maps the path root "core" to the stock assets the default build generated (build/assets/core beside this
/// program's build folder), for inputs that include or name stock files.
void mapStockAssets();

/// Runs one read of an input that the engine makes on a call of the host, whose guard turns the engine's
/// fatal error (a thrown text) into the host's error: there it is an answer like any other.
template <class Read>
int readSurvivingFatal(Read&& read) {
    try {
        read();
    } catch (const char*) {
    }
    return 0;
}

/// Reports a fatal error that the engine would have thrown where nothing catches it, and aborts.
[[noreturn]] void fatalIsAFinding(const char* where);

/// Runs a read that the engine makes where no caller turns a fatal error into an answer (a thread of its own,
/// such as the block reader, whose damaged files give a warning and are left out): a fatal error there is a
/// finding.
template <class Read>
void readWithoutFatal(const char* where, Read&& read) {
    try {
        read();
    } catch (const char*) {
        fatalIsAFinding(where);
    }
}

/// The input as a memory file of the virtual file system under a fresh name (the engine's readers open it
/// as they open any stored file); removed by the destructor.
class MemoryInput {
public:
    MemoryInput(const uint8_t* data, size_t size, const char* extension);
    /// The input under a name of the caller's (for readers that find their files by fixed names); a memory
    /// file left under that name is replaced.
    MemoryInput(std::string path, const uint8_t* data, size_t size);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

}  // namespace dornel::fuzz
