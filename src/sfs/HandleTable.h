#pragma once
/// The table of open handles. A handle is a number, never an address: slot index in the low 32 bits and
/// the slot's generation (1 .. 2^31 - 1) in the high ones, so 0 and -1 are never handles, and a closed or
/// invented handle is found to be stale instead of touching freed memory.
///
/// Records are shared: an operation that leaves the file lock while it works (a disk read, a mode-2
/// archive read) holds its own reference, so a close on another thread cannot free the record under it.
/// A record's release (open counts, deferred deletions) runs when its last reference goes, which the file
/// API arranges to happen under the file lock. Not locked itself: the file lock guards it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files/DiskFile.h"

namespace sfslib {

class Archive;
struct MemFile;

enum class HandleKind : uint32_t { Disk = 24, Memory = 32, Entry = 48 };

struct Handle {
    HandleKind kind = HandleKind::Disk;
    bool write = false;       ///< opened with write access
    uint64_t position = 0;    ///< memory files and archive entries
    std::shared_ptr<dornel::platform::files::DiskFile> disk;
    MemFile* memFile = nullptr;
    Archive* archive = nullptr;
    uint32_t entry = 0;  ///< index in the archive's entry table
};

using HandlePtr = std::shared_ptr<Handle>;

class HandleTable {
public:
    /// The most handles open at once.
    static constexpr uint32_t kMaxHandles = 1u << 20;

    /// Stores a record; its handle, or -1 when the table is full or memory ran out.
    int64_t add(HandlePtr record);
    /// The record of a live handle, or null.
    HandlePtr get(int64_t handle) const;
    /// Removes a live handle and answers its record (null when the handle is not live).
    HandlePtr take(int64_t handle);
    /// Whether some live record satisfies pred.
    template <class Pred>
    bool any(Pred pred) const {
        for (const Slot& slot : m_slots) {
            if (slot.record && pred(*slot.record)) {
                return true;
            }
        }
        return false;
    }
    /// Removes every handle.
    void clear();

private:
    struct Slot {
        uint32_t generation = 1;
        HandlePtr record;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
};

}  // namespace sfslib
