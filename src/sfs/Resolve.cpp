// Where a virtual path is looked for: memory files, archives through path maps, disk folders.

#include <cerrno>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "sfs/ErrorSlot.h"
#include "sfs/FileSystem.h"
#include "sfs/Locks.h"
#include "sfs/PathMaps.h"
#include "sfs/PathText.h"
#include "sfs/SFS.h"

namespace sfslib {
namespace {

using dornel::platform::files::DiskFile;

// A third caret stays part of the path: "^^^a" is looked up as "^a".
constexpr int kMaxCarets = 2;

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Tested before carets are skipped, so "^/x" is not a disk path: it goes on as "/x" through
// openRelative, archives first.
bool isDiskPath(std::u16string_view path) {
    return (!path.empty() && isSeparator(path[0])) || (path.size() > 1 && path[1] == u':');
}

/// One disk candidate: the whole path, every step kept.
int64_t openOnDisk(std::u16string_view path, const OpenRequest& request) {
    // The disk open runs before the file lock is taken; only the handle table needs that lock. The
    // path lock is still held by SFS_openw.
    DiskFile::Creation creation;
    switch (request.creation) {
        case OpenRequest::kOpenExisting:
            creation = DiskFile::Creation::OpenExisting;
            break;
        case OpenRequest::kCreateAlways:
            creation = DiskFile::Creation::CreateAlways;
            break;
        case OpenRequest::kTruncateExisting:
            creation = DiskFile::Creation::TruncateExisting;
            break;
        // A creation mode without a disk counterpart fails here before any file is touched.
        default:
            SetError(kErrDiskOpen);
            return -1;
    }
    auto file = std::make_shared<DiskFile>();
    const auto access = request.write ? DiskFile::Access::ReadWrite : DiskFile::Access::Read;
    if (!file->open(DiskPath(path), access, creation)) {
        // ENOTDIR means a step of the path is not a folder, which counts as not found just like a
        // missing file.
        const bool missing = file->lastError() == ENOENT || file->lastError() == ENOTDIR;
        SetError(missing ? kErrNotFound : kErrDiskOpen);
        return -1;
    }
    // Moves to the end of the file (whence 2), so that the first write appends.
    if (request.append && file->seek(0, 2) < 0) {
        SetError(kErrDiskOpen);
        return -1;
    }
    std::lock_guard lock(FileLock());
    HandlePtr record = NewHandleRecord(HandleKind::Disk);
    if (!record) {
        SetError(kErrNoMemory);
        return -1;
    }
    record->write = request.write;
    record->disk = std::move(file);
    const int64_t handle = Fs().handles.add(std::move(record));
    if (handle == -1) {
        SetError(kErrNoMemory);
    }
    return handle;
}

/// One archive candidate: memory files and archive entries by the fingerprint of the 8-bit path.
int64_t openInArchives(std::u16string_view path, const OpenRequest& request) {
    std::string narrow;
    if (!NarrowPath(path, narrow)) {
        return -1;  // such a path is never in an archive; no error of its own
    }
    const TFinger finger = FingerOfPath(narrow.c_str());
    std::lock_guard lock(FileLock());
    // Look-up and open share one hold of the lock, so the entry found cannot be unmounted or
    // deleted by another thread in between.
    return Fs().open(Fs().lookup(finger), request);
}

// Asks for memory files only; an archive entry whose name starts with "$" does not count.
bool memFileExists(std::u16string_view path) {
    std::string narrow;
    if (!NarrowPath(path, narrow)) {
        return false;
    }
    const TFinger finger = FingerOfPath(narrow.c_str());
    std::lock_guard lock(FileLock());
    return Fs().memFiles.find(finger) != nullptr;
}

/// prefix + rest, or rest without its separator when prefix is empty.
std::u16string joinMapped(const std::u16string& prefix, std::u16string_view rest) {
    // rest must start with a separator, as openMapped ensures. Prefix "data" with rest "/a.txt"
    // gives "data/a.txt"; an empty prefix gives "a.txt", which keeps the result from becoming a
    // path from the disk's root.
    return prefix.empty() ? std::u16string(rest.substr(1)) : prefix + std::u16string(rest);
}

/// Tries each disk candidate in order; after a success the error is what it was on entry.
template <class Candidates>
int64_t openFirstOnDisk(const Candidates& candidates, const OpenRequest& request, int savedError) {
    // Failed candidates overwrite the thread's error, hence the restore after a success. When all
    // fail, the last one's error stays; with no candidates, the error is left untouched.
    for (const std::u16string& candidate : candidates) {
        const int64_t handle = openOnDisk(candidate, request);
        if (handle != -1) {
            SetError(savedError);
            return handle;
        }
    }
    return -1;
}

/// "$root/rest" with a map for root: the archives under the map's prefix, then its folders. False in
/// *mapped when root has no map (the path is then taken as relative).
int64_t openMapped(std::u16string_view path, const OpenRequest& request, int savedError, bool* mapped) {
    *mapped = false;
    // In "$user/save/a" the separator is at 5, so the root is "user" and the rest "/save/a". A
    // separator at 1 means an empty root, and no separator means no root at all; both are treated
    // as unmapped.
    const size_t separator = path.find_first_of(u"/\\");
    if (separator == std::u16string_view::npos || separator < 2) {
        return -1;
    }
    const PathMap* map = Paths().find(path.substr(1, separator - 1));
    if (map == nullptr) {
        return -1;
    }
    *mapped = true;
    const std::u16string_view rest = path.substr(separator);
    // A path that cannot be narrowed to 8 bits simply fails here, and the search goes on to the
    // folders.
    const int64_t handle = openInArchives(joinMapped(map->path, rest), request);
    if (handle != -1) {
        return handle;
    }
    std::vector<std::u16string> candidates;
    for (const std::u16string& dir : map->dirs) {
        candidates.push_back(joinMapped(dir, rest));
    }
    return openFirstOnDisk(candidates, request, savedError);
}

int64_t openRelative(std::u16string_view path, const OpenRequest& request, int savedError) {
    const int64_t handle = openInArchives(path, request);
    if (handle != -1) {
        return handle;
    }
    // The path itself is tried before the merged folders. The backslash used for joining becomes
    // '/' in DiskPath.
    std::vector<std::u16string> candidates{std::u16string(path)};
    for (const std::u16string& dir : Paths().merged()) {
        candidates.push_back(dir + u"\\" + std::u16string(path));
    }
    return openFirstOnDisk(candidates, request, savedError);
}

int64_t resolve(std::u16string_view path, const OpenRequest& request) {
    // Read before the first attempt, since each failed one may replace it.
    const int savedError = GetError();
    if (isDiskPath(path)) {
        return openOnDisk(path, request);
    }
    for (int caret = 0; caret < kMaxCarets && !path.empty() && path[0] == u'^'; ++caret) {
        path.remove_prefix(1);
    }
    if (!path.empty() && path[0] == u'$') {
        // A memory file under the literal "$..." name ends the search, even when opening it fails;
        // the map is then not tried.
        if (memFileExists(path)) {
            return openInArchives(path, request);
        }
        bool mapped;
        const int64_t handle = openMapped(path, request, savedError, &mapped);
        // The flag decides, not the handle: once a root has a map, a failure is final and the
        // relative search is skipped.
        if (mapped) {
            return handle;
        }
    }
    return openRelative(path, request, savedError);
}

}  // namespace
}  // namespace sfslib

using namespace sfslib;

int64_t SFS_openw(const char16_t* path, int flags) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return -1;
    }
    try {
        // Held for the whole search, because openMapped keeps a pointer to a map and openRelative
        // walks the merged list. The file lock is taken inside it, so code holding the file lock
        // must not ask for this one.
        std::lock_guard lock(PathLock());
        return resolve(path, OpenRequest::fromFlags(flags));
    } catch (const std::bad_alloc&) {
        SetError(kErrNoMemory);
        return -1;
    }
}

int64_t SFS_open(const char* path, int flags) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return -1;
    }
    // Widening allocates outside the try block of SFS_openw, so it needs its own handler.
    try {
        const std::u16string wide = WidenPath(path);
        return SFS_openw(wide.c_str(), flags);
    } catch (const std::bad_alloc&) {
        SetError(kErrNoMemory);
        return -1;
    }
}

int SFS_existw(const char16_t* path) {
    // Performs a real open, so the answer follows the same search order, and a failure leaves its
    // error in the thread's slot. The handle must be closed again or its table entry would stay
    // taken.
    const int64_t handle = SFS_openw(path, 0);
    if (handle == -1) {
        return -1;
    }
    SFS_close(handle);
    return 0;
}
