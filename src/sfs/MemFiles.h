#pragma once
/// Memory files: buffers the program registers under a path fingerprint, found before any archive entry.
///
/// A memory file is filled by its creator and read through handles; it is never written through one. Its
/// open count is above 0 while handles are open, 0 when closed, and below 0 while a deletion waits for the
/// last of -count handles to close. Every operation runs under the file lock.

#include <cstdint>
#include <memory>

#include "sfs/FingerChains.h"
#include "sfs/Fingerprint.h"

namespace sfslib {

struct MemFile {
    TFinger finger;
    MemFile* next = nullptr;  ///< chain of the index
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    uint32_t shareMode = 0;  ///< of the current openers
    int32_t openCount = 0;
    MemFile* olderAll = nullptr;  ///< list of every memory file, for clear()
    MemFile* newerAll = nullptr;
};

inline uint64_t fingerValue(const MemFile& file) { return file.finger.value(); }

class MemFiles {
public:
    MemFiles() = default;
    ~MemFiles();
    MemFiles(const MemFiles&) = delete;
    MemFiles& operator=(const MemFiles&) = delete;

    MemFile* find(TFinger finger) const { return m_chains.find(finger.value()); }

    /// SFS_newFile: 0; -1 on failure (error set); the open count of an open file in the way (error set).
    int64_t create(TFinger finger, const void* data, int size);
    /// SFS_delFile: 0 when deleted or absent, else the (negative) pending open count.
    int remove(TFinger finger);
    /// Unlinks and frees a file.
    void destroy(MemFile* file);
    /// Frees every file.
    void clear();

private:
    FingerChains<MemFile> m_chains;
    MemFile* m_newest = nullptr;
};

}  // namespace sfslib
