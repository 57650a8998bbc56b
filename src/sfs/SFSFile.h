#pragma once
/// A file of the virtual file system opened for reading, closed when it goes: the owner of one handle for
/// readers that take a whole file in a few reads. Not copyable; any thread, one at a time.

#include <cstddef>
#include <cstdint>

namespace sfslib {

class SFSFile {
public:
    /// Opens path for reading; isOpen tells whether that worked.
    explicit SFSFile(const char* path);
    ~SFSFile();
    SFSFile(const SFSFile&) = delete;
    SFSFile& operator=(const SFSFile&) = delete;

    bool isOpen() const { return m_handle != -1; }
    /// Reads exactly bytes (none always succeeds); false when the file ends first or the read fails.
    bool readExactly(void* out, size_t bytes);
    /// The bytes from the current position to the end, so that a stored count never asks for more than
    /// exists; 0 when the position cannot be told.
    int64_t remaining();

private:
    int64_t m_handle;
};

}  // namespace sfslib
