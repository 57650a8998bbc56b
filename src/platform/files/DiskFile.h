#pragma once
/// Files on disk: an owned POSIX descriptor with positioned and sequential I/O, and a read-only mapping.
///
/// Names are UTF-8 with '/' separators. An open tries the exact name first; when it is missing, each step of
/// the path is looked for ignoring case (see NoCasePath.h), so a file or folder that a caller names works
/// whatever its letters. No open creates a folder. A DiskFile may be used from several threads at once
/// for positioned reads; sequential reads, writes and seeks share one position and need the caller's lock.
/// Every failing call answers false or -1 and keeps the system's error number in lastError().

#include <cstddef>
#include <cstdint>
#include <string>

namespace dornel::platform::files {

class DiskFile {
public:
    enum class Access { Read, ReadWrite };
    enum class Creation {
        OpenExisting,      ///< the file must exist
        CreateAlways,      ///< created when missing, emptied when it exists
        TruncateExisting,  ///< the file must exist and is emptied
    };

    DiskFile() = default;
    ~DiskFile();
    DiskFile(DiskFile&& other) noexcept;
    DiskFile& operator=(DiskFile&& other) noexcept;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    /// Opens path (closing any file held before). A folder is refused (EISDIR).
    bool open(const std::string& path, Access access, Creation creation);
    bool isOpen() const { return m_fd >= 0; }

    /// Reads up to n bytes at the position and advances it; the count, short only at the end; -1 on failure.
    int64_t read(void* buffer, size_t n);
    /// Reads up to n bytes at offset without moving the position; the count, or -1.
    int64_t readAt(uint64_t offset, void* buffer, size_t n) const;
    /// Writes n bytes at the position; the count, or -1.
    int64_t write(const void* buffer, size_t n);
    /// Writes n bytes at offset without moving the position; the count, or -1.
    int64_t writeAt(uint64_t offset, const void* buffer, size_t n);
    /// Moves the position (whence 0 start, 1 current, 2 end); the new position, or -1.
    int64_t seek(int64_t offset, int whence);
    /// Size in bytes, or -1.
    int64_t size() const;
    /// Closes the file; false when the system reported a failure (the descriptor is released all the same).
    bool close();

    int descriptor() const { return m_fd; }
    /// The system error number of the last failing call on this object (0 when none failed).
    int lastError() const { return m_error; }

private:
    int m_fd = -1;
    mutable int m_error = 0;
};

/// A read-only mapping of a whole file. Empty files map to an empty view.
///
/// Touching a page of the view that the file no longer holds (another program cut the file after it was
/// mapped) raises a bus error, so bytes are taken out only through copy(), which never touches the pages
/// itself: the kernel copies them and reports a page past the file's end as a failure. The file must stay
/// open while the view is used.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    /// Maps the whole of an open file; false when the system refuses.
    bool map(const DiskFile& file);
    void unmap();

    /// Copies n bytes at offset of the view into dst; false when they lie outside the view or the file no
    /// longer holds all of them (dst then holds nothing meaningful).
    bool copy(uint64_t offset, void* dst, size_t n) const;

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    int m_fd = -1;  ///< the mapped file, for copies when the kernel will not copy from the view
    bool m_mapped = false;
};

}  // namespace dornel::platform::files
