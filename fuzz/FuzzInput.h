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

/// The input as a memory file of the virtual file system under a fresh name (the engine's readers open it
/// as they open any stored file); removed by the destructor.
class MemoryInput {
public:
    MemoryInput(const uint8_t* data, size_t size, const char* extension);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

}  // namespace dornel::fuzz
