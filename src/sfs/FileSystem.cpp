/*
 * Resolves fingerprints to memory files or archive entries and opens them as handles. What lookup
 * finds goes to open, which checks the request, creates a record, raises the target's open count
 * and stores the record in the handle table. releaseRecord lowers that count when the record's
 * last reference goes. All state sits in the single object behind Fs() and is used under the file
 * lock, with SFS_Init and SFS_Done at the two ends of its life.
 */
#include "sfs/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "sfs/BlockCaches.h"
#include "sfs/ErrorSlot.h"
#include "sfs/Locks.h"
#include "sfs/SFS.h"

namespace sfslib {
namespace {

/// How long shutdown sleeps while a read still runs in an archive.
constexpr std::chrono::milliseconds kReadDrainPause{1};

/// Runs under the file lock: the last reference of every memory and entry record is dropped there.
void releaseRecord(Handle* record) {
    if (record->kind == HandleKind::Memory) {
        MemFile* file = record->memFile;
        // A positive count is the number of open handles; a negative one means the same with a
        // deletion waiting. From -2, the first release gives -1 and the second gives 0, which
        // destroys the file.
        if (file->openCount > 0) {
            --file->openCount;
        } else if (file->openCount < 0 && ++file->openCount == 0) {
            Fs().memFiles.destroy(file);
        }
    } else if (record->kind == HandleKind::Entry) {
        ArchiveEntry& entry = record->archive->entry(record->entry);
        if (entry.openCount > 0) {
            --entry.openCount;
        }
    }
    delete record;
}

/// The index of entry in archive, when it is one of its entries.
bool entryIndexIn(const Archive& archive, const ArchiveEntry* entry, uint32_t* index) {
    // With no entries there is no entry(0) whose address could be taken below.
    if (archive.entryCount() == 0) {
        return false;
    }
    const ArchiveEntry* first = &archive.entry(0);
    const ArchiveEntry* end = first + archive.entryCount();
    // The entry may belong to another archive's array. Built-in < on pointers into different
    // arrays has no specified result, whereas std::less and std::less_equal give a total order.
    std::less_equal<const ArchiveEntry*> notAfter;
    std::less<const ArchiveEntry*> before;
    if (notAfter(first, entry) && before(entry, end)) {
        *index = uint32_t(entry - first);
        return true;
    }
    return false;
}

}  // namespace

// The creation values are combined bit by bit: create alone gives 2, create with truncate gives 2
// | 5 = 7, and append with create gives 3 | 2 = 3. Memory files and entries open only when the
// outcome is exactly kOpenExisting.
OpenRequest OpenRequest::fromFlags(int flags) {
    OpenRequest request;
    request.write = (flags & (SFS_O_WRONLY | SFS_O_RDWR)) != 0;
    request.append = (flags & SFS_O_APPEND) != 0;
    int creation = request.append ? kOpenExisting : 0;
    if (flags & SFS_O_CREAT) {
        creation |= kCreateAlways;
    }
    if (flags & SFS_O_TRUNC) {
        creation |= kTruncateExisting;
    }
    request.creation = creation == 0 ? kOpenExisting : creation;
    request.share = (flags & SFS_O_EXCL) ? 0 : kShareRead;
    return request;
}

Found FileSystem::lookup(TFinger finger) const {
    Found found;
    if ((found.memFile = memFiles.find(finger)) != nullptr) {
        return found;
    }
    // A mounted single archive hides the general set completely: a name it lacks is not looked for
    // in the general archives.
    const bool useSingle = single.archive != nullptr;
    const ArchiveEntry* entry = (useSingle ? singleEntries : generalEntries).find(finger.value());
    if (entry == nullptr) {
        return found;
    }
    if (useSingle) {
        if (entryIndexIn(*single.archive, entry, &found.entry)) {
            found.archive = single.archive.get();
        }
        return found;
    }
    // The index holds bare entry pointers that do not say which archive they belong to, so the
    // owner is found by address.
    for (const MountedArchive& mounted : general) {
        if (entryIndexIn(*mounted.archive, entry, &found.entry)) {
            found.archive = mounted.archive.get();
            break;
        }
    }
    return found;
}

int64_t FileSystem::open(const Found& found, const OpenRequest& request) {
    if (found.memFile) {
        return openMemFile(found.memFile, request);
    }
    if (found.archive) {
        return openEntry(found.archive, found.entry, request);
    }
    SetError(kErrNotFound);
    return -1;
}

int64_t FileSystem::openMemFile(MemFile* file, const OpenRequest& request) {
    if (request.creation != OpenRequest::kOpenExisting) {
        SetError(kErrCreationMode);
        return -1;
    }
    if (request.write) {
        SetError(kErrAccess);
        return -1;
    }
    // Further opens must ask for the same sharing as the first, and that sharing must include
    // reading. After an exclusive open the mode is 0, so every other open is refused until the
    // count is back at zero.
    if (file->openCount != 0) {
        if (!(file->shareMode & OpenRequest::kShareRead) || request.share != file->shareMode) {
            SetError(kErrAccess);
            return -1;
        }
    }
    // The record is created before the count changes, so running out of memory leaves the file as
    // it was. Once the count is raised, releasing the record is what gives it back.
    HandlePtr record = NewHandleRecord(HandleKind::Memory);
    if (!record) {
        SetError(kErrNoMemory);
        return -1;
    }
    if (file->openCount == 0) {
        file->shareMode = request.share;
    }
    // The count moves away from zero; a deletion that waits keeps waiting.
    file->openCount += file->openCount >= 0 ? 1 : -1;
    record->memFile = file;
    return store(std::move(record), request.append, file->size);
}

int64_t FileSystem::openEntry(Archive* archive, uint32_t index, const OpenRequest& request) {
    ArchiveEntry& entry = archive->entry(index);
    if (request.creation != OpenRequest::kOpenExisting) {
        SetError(kErrCreationMode);
        return -1;
    }
    if (entry.flags & EntryDirectory) {
        SetError(kErrDirectory);
        return -1;
    }
    if (request.write && (!archive->writable() || (entry.flags & EntryReadOnly))) {
        SetError(kErrAccess);
        return -1;
    }
    if (entry.flags & (EntryNoOpen2 | EntryNoOpen4)) {
        SetError(kErrAccess);
        return -1;
    }
    // A second opener that writes needs both sharing bits, 1 | 2 = 3. Since fromFlags grants at
    // most 1, such a writer is refused with (1 & 3) != 3, while a reader may join an entry already
    // open for writing.
    if (entry.openCount > 0) {
        const uint32_t needed = OpenRequest::kShareRead | (request.write ? OpenRequest::kShareWrite : 0);
        if ((entry.shareMode & needed) != needed || request.share != entry.shareMode) {
            SetError(kErrAccess);
            return -1;
        }
    }
    HandlePtr record = NewHandleRecord(HandleKind::Entry);
    if (!record) {
        SetError(kErrNoMemory);
        return -1;
    }
    if (entry.openCount == 0) {
        entry.shareMode = request.share;
    }
    ++entry.openCount;
    record->archive = archive;
    record->entry = index;
    record->write = request.write;
    return store(std::move(record), request.append, uint64_t(entry.size));
}

int64_t FileSystem::store(HandlePtr record, bool append, uint64_t size) {
    // Append only sets where the handle starts. Later writes to an entry go to the current
    // position, so a seek moves them away from the end.
    if (append) {
        record->position = size;
    }
    const int64_t handle = handles.add(std::move(record));
    if (handle == -1) {
        SetError(kErrNoMemory);  // the record was released by add's failure
    }
    return handle;
}

bool FileSystem::index(FingerChains<ArchiveEntry>& chains, Archive& archive) {
    bool complete = true;
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        bool stored = true;
        // An entry with a fingerprint already in the chains replaces the older node, so the last
        // one indexed wins. The loop goes on after a failed insert and reports it in the result.
        chains.insert(&archive.entry(i), &stored);
        complete &= stored;
    }
    return complete;
}

bool FileSystem::reindexGeneral() {
    // The general list is newest first, so walking it backwards inserts the newest archive last. A
    // name held by two archives then resolves to the newer one.
    generalEntries.clear();
    bool complete = true;
    for (auto mounted = general.rbegin(); mounted != general.rend(); ++mounted) {
        complete &= index(generalEntries, *mounted->archive);
    }
    return complete;
}

bool FileSystem::inUse(const Archive* archive) const {
    // A read through a handle closed meanwhile still runs in the archive.
    return archive->reading() || handles.any([archive](const Handle& record) {
        return record.kind == HandleKind::Entry && record.archive == archive;
    });
}

bool FileSystem::reading() const {
    return (single.archive && single.archive->reading()) ||
           std::any_of(general.begin(), general.end(),
                       [](const MountedArchive& mounted) { return mounted.archive->reading(); });
}

void FileSystem::reset() {
    // The order matters. Releasing handles touches memory files and archive entries, so these must
    // still exist, and the chains point into the archives, so they are emptied before the archives
    // go.
    handles.clear();
    memFiles.clear();
    generalEntries.clear();
    singleEntries.clear();
    single = MountedArchive{};
    general.clear();
}

FileSystem& Fs() {
    static FileSystem* fileSystem = new FileSystem;
    return *fileSystem;
}

HandlePtr NewHandleRecord(HandleKind kind) {
    auto* record = new (std::nothrow) Handle;
    if (record == nullptr) {
        return nullptr;
    }
    try {
        HandlePtr shared(record, releaseRecord);
        shared->kind = kind;  // only now: a record that holds nothing yet releases nothing
        return shared;
    } catch (const std::bad_alloc&) {
        return nullptr;  // the deleter has freed the record
    }
}

}  // namespace sfslib

// Calling this again discards all handles, memory files and mounts. The result is 1, or 0 when the
// block caches do not start.
int SFS_Init() {
    std::lock_guard lock(sfslib::FileLock());
    sfslib::Fs().reset();
    sfslib::ClearThreadError();
    return sfslib::BlockCaches::instance().start() ? 1 : 0;
}

void SFS_Done() {
    std::unique_lock lock(sfslib::FileLock());
    sfslib::FileSystem& fs = sfslib::Fs();
    fs.handles.clear();  // no read starts from now on
    // A mode-2 read leaves the lock while it reads from disk; its archive goes once it is done.
    while (fs.reading()) {
        // The running read needs this lock to finish, so waiting while holding it would never end.
        lock.unlock();
        std::this_thread::sleep_for(sfslib::kReadDrainPause);
        lock.lock();
    }
    fs.reset();
    sfslib::BlockCaches::instance().stop();
}
