// Mounting and unmounting archives: the general set (newest first) and the single archive.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/files/NoCasePath.h"
#include "sfs/ErrorSlot.h"
#include "sfs/FileSystem.h"
#include "sfs/Locks.h"
#include "sfs/SFS.h"

namespace sfslib {
namespace {

using dornel::platform::files::FindNoCase;
using dornel::platform::files::FoldName;

constexpr auto kUnmountPause = std::chrono::milliseconds(10);

std::atomic<bool (*)()> g_unmountWait{nullptr};

/// The archive's name for unmounting and listing: the path with its letters upper-cased.
std::string archiveName(const char* path) { return FoldName(path); }

/// Opens an archive by its name as given; when no file has that exact name, one whose letters differ.
ArchiveStatus openArchive(const char* path, bool write, int mode, std::unique_ptr<Archive>& out) {
    // The second attempt runs only after ArchiveNotFound, so a damaged or unreadable file keeps
    // its first status and no look-alike is opened in its place.
    Archive::OpenRequest request;
    request.path = path;
    request.write = write;
    request.mode = mode;
    ArchiveStatus status = Archive::open(request, out);
    if (status == ArchiveNotFound) {
        const std::string found = FindNoCase(path, false);
        if (!found.empty() && found != path) {
            // request.path is a bare pointer into found, so found has to outlive the second open.
            request.path = found.c_str();
            status = Archive::open(request, out);
        }
    }
    return status;
}

// Follows the same two steps as openArchive, so that SFS_IsFile accepts the names a mount accepts,
// but keeps no archive open.
ArchiveStatus checkArchive(const char* path) {
    ArchiveStatus status = Archive::checkHeader(path);
    if (status == ArchiveNotFound) {
        const std::string found = FindNoCase(path, false);
        if (!found.empty() && found != path) {
            status = Archive::checkHeader(found.c_str());
        }
    }
    return status;
}

/// Opens an archive and adds it to the general set (newest first) or makes it the single archive.
int mount(bool single, const char* path, bool write, int mode) {
    // mounted is declared after the lock, so on failure its archive is released while the lock is
    // still held.
    std::lock_guard lock(FileLock());
    MountedArchive mounted;
    // The name comes from the path as the caller gave it, not from the file found by ignoring
    // case. Unmounting therefore needs the same path text, in any letter case.
    mounted.name = archiveName(path);
    if (const ArchiveStatus status = openArchive(path, write, mode, mounted.archive); status != ArchiveOk) {
        SetError(status);
        return 0;
    }
    FileSystem& fs = Fs();
    if (single) {
        fs.single = std::move(mounted);
        if (!FileSystem::index(fs.singleEntries, *fs.single.archive)) {
            // Entries go before the archive they were read from, and both go, so a failed index
            // leaves no single archive mounted.
            fs.singleEntries.clear();
            fs.single = MountedArchive{};
            SetError(kErrNoMemory);
            return 0;
        }
        return 1;
    }
    // Inserting at the front keeps the newest-first order that SFS_Mounted reports and
    // unmountGeneral searches.
    fs.general.insert(fs.general.begin(), std::move(mounted));
    if (!FileSystem::index(fs.generalEntries, *fs.general.front().archive)) {
        // Takes the archive out of the set but keeps it alive until reindexGeneral has run,
        // because entries already indexed may still refer to it.
        std::unique_ptr<Archive> undone = std::move(fs.general.front().archive);
        fs.general.erase(fs.general.begin());
        fs.reindexGeneral();
        SetError(kErrNoMemory);
        return 0;
    }
    return 1;
}

// The caller must hold the file lock, so that no handle can be opened between the inUse check and
// the release.
int unmountSingle() {
    FileSystem& fs = Fs();
    if (!fs.single.archive) {
        SetError(kErrNotMounted);
        return -1;
    }
    if (fs.inUse(fs.single.archive.get())) {
        SetError(kErrBusy);
        return -1;
    }
    fs.singleEntries.clear();
    fs.single = MountedArchive{};
    return 0;
}

// The file lock is held over both steps and taken again inside mount(), so it has to be re-entrant
// for one thread. The old archive leaves before the new one is opened: when that open fails, no
// single archive is mounted.
int mountSingle(const char* path) {
    std::lock_guard lock(FileLock());
    if (Fs().single.archive && unmountSingle() != 0) {
        return -1;
    }
    return MountArchive(1, path, kAccessRead, kShareRead, 0) ? 0 : -1;
}

// Waits before taking the file lock, since a running load may need that lock to finish. The
// callback is loaded afresh on each round, so removing it also ends the wait.
int unmountGeneral(const char* path) {
    while (auto busy = g_unmountWait.load()) {
        if (!busy()) {
            break;
        }
        std::this_thread::sleep_for(kUnmountPause);
    }
    std::lock_guard lock(FileLock());
    FileSystem& fs = Fs();
    const std::string name = archiveName(path);
    // Takes the first match. When one name was mounted twice, the newest mount goes and the older
    // stays.
    auto found = std::find_if(fs.general.begin(), fs.general.end(),
                              [&](const MountedArchive& mounted) { return mounted.name == name; });
    if (found == fs.general.end()) {
        SetError(kErrNotMounted);
        return -1;
    }
    if (fs.inUse(found->archive.get())) {
        SetError(kErrBusy);
        return -1;
    }
    // The index forgets the archive's entries before they are freed.
    std::unique_ptr<Archive> leaving = std::move(found->archive);
    fs.general.erase(found);
    fs.reindexGeneral();
    return 0;
}

// Turns an allocation failure into -1 with kErrNoMemory. Locks taken inside body are released by
// the unwinding before the handler runs; other exceptions pass through.
template <class Body>
int noThrow(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetError(kErrNoMemory);
        return -1;
    }
}

}  // namespace

void SetUnmountWait(bool (*busy)()) { g_unmountWait.store(busy); }

int MountArchive(int single, const char* path, uint32_t access, uint32_t, int mode) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return 0;
    }
    // noThrow can answer 1, 0 or -1, and the comparison folds the last two into 0. The share
    // argument is unnamed and has no effect here.
    return noThrow([&] { return mount(single != 0, path, (access & kAccessWrite) != 0, mode); }) == 1 ? 1 : 0;
}

}  // namespace sfslib

using namespace sfslib;

int SFS_Mount(const char* path, int flags, int mode) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return -1;
    }
    // Read access is always included: flags 0 gives access 1, SFS_O_RDWR gives 3.
    const uint32_t access = kAccessRead | ((flags & (SFS_O_WRONLY | SFS_O_RDWR)) ? uint32_t(kAccessWrite) : 0u);
    const uint32_t share = (flags & SFS_O_EXCL) ? uint32_t(kShareNone) : uint32_t(kShareRead);
    return MountArchive(0, path, access, share, mode) ? 0 : -1;
}

int SFS_MountSingle(const char* path) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return -1;
    }
    return noThrow([&] { return mountSingle(path); });
}

int SFS_UnMount(const char* path) {
    if (path == nullptr) {
        SetError(kErrNotMounted);
        return -1;
    }
    return noThrow([&] { return unmountGeneral(path); });
}

int SFS_UnMountSingle() {
    // unmountSingle does not lock by itself, so the lock is taken here.
    std::lock_guard lock(FileLock());
    return unmountSingle();
}

int SFS_CountMounted() {
    std::lock_guard lock(FileLock());
    return int(Fs().general.size());
}

int SFS_Mounted(int i, char* out, int outSize) {
    std::lock_guard lock(FileLock());
    const auto& general = Fs().general;
    // The sign test comes first because a negative i cast to size_t would become a huge index. An
    // outSize of at least 1 guarantees room for the closing zero.
    if (i < 0 || size_t(i) >= general.size() || out == nullptr || outSize < 1) {
        SetError(kErrNotMounted);
        return -1;
    }
    const std::string& name = general[size_t(i)].name;
    // With outSize 8 and a 12-letter name, 7 letters are copied and out[7] becomes the zero.
    const size_t length = std::min(name.size(), size_t(outSize - 1));
    std::memcpy(out, name.data(), length);
    out[length] = 0;
    return 0;
}

int SFS_IsFile(const char* path, int) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return -1;
    }
    return noThrow([&] {
        const ArchiveStatus status = checkArchive(path);
        if (status != ArchiveOk) {
            SetError(status);
            return -1;
        }
        return 0;
    });
}
