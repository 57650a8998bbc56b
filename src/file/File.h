#pragma once
/// Buffered files over the virtual file system.
///
/// `File` opens or creates one file by virtual path, reads exact byte counts, gathers small writes in a
/// 2048-byte buffer (writes of 2048 bytes or more bypass it), and seeks. Reads, seeks and positions always
/// flush first, so they see every byte written. Every failure is fatal (CoreERROR or INTERNAL_ERROR) and
/// names the file: "Can't open file '%s' (code %i)", "Error reading file '%s'", "Error writing file '%s'",
/// "Error positioning in file '%s'" and the rest. The destructor closes an open file; a close that fails
/// there (its flush or the close itself) is logged by the error function and the handle is released
/// anyway, so a destructor never throws.
/// `TextFile` (TextFile.h) reads text through one. A file object is used by one thread at a time; the file system
/// beneath takes its own locks.

#include <cstdint>

namespace corelib {

class File {
public:
    static constexpr int kNameSize = 256;
    static constexpr unsigned kWriteBufferSize = 2048;

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Opens for reading, or for reading and writing when writable is non-zero (closing an open file first).
    void Open(const char* name, int writable = 0);
    /// Creates the file, or empties it; a path that a memory file or a mounted archive holds is refused.
    void Create(const char* name);
    void Close();
    /// Whether the path opens for reading.
    static bool Exists(const char* name);

    /// Reads exactly n bytes.
    void Read(void* buf, unsigned n);
    void Write(const void* buf, unsigned n);
    void Flush();
    /// whence 0 from the start, 1 from the current position, 2 from the end.
    void LSeek(int offset, int whence);
    void LSeek(int pos);
    void SeekEnd();
    /// The length in bytes; the position stays where it was.
    int FileLength();

    bool IsOpen() const { return m_handle != kClosed; }
    const char* GetName() const { return m_name; }

protected:
    static constexpr int64_t kClosed = -1;

    /// Refuses a null, empty or overlong name (INTERNAL_ERROR).
    void CheckName(const char* name, bool creating);
    /// Writes n bytes straight to the file system; a short write is fatal.
    void WriteThrough(const void* buf, unsigned n);
    /// Releases the handle; false when the file system refused the close.
    bool ReleaseHandle();

    int64_t m_handle;
    int m_writable;
    unsigned m_pending;
    uint8_t m_buffer[kWriteBufferSize];
    char m_name[kNameSize];
};

}  // namespace corelib
