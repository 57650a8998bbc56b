#pragma once
/// The file system's state behind the SFS_ functions: open handles, memory files, the mounted archives
/// and the name index over them. Internal to the sfs folder; everything here is used under the file lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sfs/Archive.h"
#include "sfs/FingerChains.h"
#include "sfs/Fingerprint.h"
#include "sfs/HandleTable.h"
#include "sfs/MemFiles.h"

namespace sfslib {

inline uint64_t fingerValue(const ArchiveEntry& entry) { return entry.finger; }

/// A mounted archive with the upper-cased name it is unmounted and listed by.
struct MountedArchive {
    std::unique_ptr<Archive> archive;
    std::string name;
};

/// What a fingerprint names: a memory file, an archive entry, or nothing.
struct Found {
    MemFile* memFile = nullptr;
    Archive* archive = nullptr;
    uint32_t entry = 0;

    explicit operator bool() const { return memFile != nullptr || archive != nullptr; }
};

/// How an open asks for its file, decoded from the open flags.
struct OpenRequest {
    enum Creation : int { kCreateAlways = 2, kOpenExisting = 3, kTruncateExisting = 5 };
    /// Read sharing for other openers; absent with the exclusive flag.
    static constexpr uint32_t kShareRead = 1;
    static constexpr uint32_t kShareWrite = 2;

    bool write = false;
    bool append = false;
    int creation = kOpenExisting;
    uint32_t share = kShareRead;

    static OpenRequest fromFlags(int flags);
};

class FileSystem {
public:
    HandleTable handles;
    MemFiles memFiles;
    std::vector<MountedArchive> general;  ///< newest first
    MountedArchive single;
    FingerChains<ArchiveEntry> generalEntries;
    FingerChains<ArchiveEntry> singleEntries;

    /// Memory files first; then the single archive when one is mounted, else the general set.
    Found lookup(TFinger finger) const;

    /// Opens what lookup found (memory file or entry) as asked; the handle, or -1 with the error set.
    int64_t open(const Found& found, const OpenRequest& request);

    /// Adds every entry of archive to chains in table order; false when the index could not grow.
    static bool index(FingerChains<ArchiveEntry>& chains, Archive& archive);
    /// Indexes the general set again, from the oldest archive to the newest.
    bool reindexGeneral();
    /// Whether an open handle refers to archive, or a read still runs in it.
    bool inUse(const Archive* archive) const;
    /// Whether a read still runs in any mounted archive.
    bool reading() const;

    /// Closes every handle, frees every memory file and archive.
    void reset();

private:
    int64_t openMemFile(MemFile* file, const OpenRequest& request);
    int64_t openEntry(Archive* archive, uint32_t entry, const OpenRequest& request);
    int64_t store(HandlePtr record, bool append, uint64_t size);
};

/// The one instance (never destroyed, so that nothing depends on the order of exit destructors).
FileSystem& Fs();

/// A new handle record whose release (open counts, a deletion waiting for the last close) runs when its
/// last reference goes; null when memory ran out.
HandlePtr NewHandleRecord(HandleKind kind);

}  // namespace sfslib
