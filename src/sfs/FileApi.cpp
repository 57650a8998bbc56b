// Handles: open by fingerprint, read, write, seek, close; memory files; the callback table.

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "sfs/ErrorSlot.h"
#include "sfs/FileSystem.h"
#include "sfs/Locks.h"
#include "sfs/SFS.h"

namespace sfslib {
namespace {

using Lock = std::unique_lock<std::recursive_mutex>;

/// Runs an operation that may allocate; running out of memory answers failure with error 12.
template <class Body, class Result>
Result noThrow(Result failure, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetError(kErrNoMemory);
        return failure;
    }
}

// Disk records must not come here: whatever is not a memory file is taken for an archive entry.
// Seek therefore deals with disk handles before it asks for a size.
uint64_t sizeOf(const Handle& record) {
    if (record.kind == HandleKind::Memory) {
        return record.memFile->size;
    }
    return uint64_t(record.archive->entry(record.entry).size);
}

// Takes over the caller's record and lock, and returns with the lock held again. The local copy of
// the disk pointer keeps the file open if another thread closes the handle during the read.
int readDisk(HandlePtr record, Lock& lock, void* buffer, unsigned n, unsigned* got) {
    // The disk read runs outside the file lock; the shared file stays open until it is done.
    std::shared_ptr<dornel::platform::files::DiskFile> disk = record->disk;
    record.reset();
    lock.unlock();
    const int64_t count = disk->read(buffer, n);
    lock.lock();
    // Dropped only after the lock is retaken, because Close tests the pointer's use count under
    // that lock to decide whether it closes the file itself.
    disk.reset();
    if (count < 0) {
        SetError(kErrRead);
        return 0;
    }
    *got = unsigned(count);
    return 1;
}

// Reading at the end is a success with a count of 0. With size 10, position 8 and n 5, left is 2,
// so two bytes are copied and the next call gets none.
int readMemFile(Handle& record, void* buffer, unsigned n, unsigned* got) {
    const MemFile& file = *record.memFile;
    const uint64_t left = record.position < file.size ? file.size - record.position : 0;
    const unsigned count = unsigned(std::min<uint64_t>(n, left));
    // A null buffer is allowed when n is 0, so memcpy is called only when there is something to
    // copy.
    if (count > 0) {
        std::memcpy(buffer, file.data.get() + record.position, count);
    }
    record.position += count;
    *got = count;
    return 1;
}

int readEntry(Handle& record, void* buffer, unsigned n, unsigned* got) {
    uint32_t count = 0;
    // Handing over the file lock lets the archive leave it during a disk read. The caller's
    // HandlePtr keeps the record alive even if the handle is closed in that time.
    const ArchiveStatus status =
        record.archive->read(record.entry, record.position, buffer, n, count, &FileLock());
    // The position moves and the count is reported before the status is checked, so a read that
    // fails part of the way still accounts for the bytes it counted.
    record.position += count;
    *got = count;
    if (status != ArchiveOk) {
        SetError(kErrRead);
        return 0;
    }
    return 1;
}

}  // namespace

// Returns 1 or 0 and zeroes the count first, so an early failure reports no bytes. The lock is a
// unique_lock, not a lock_guard, because readDisk has to release it around the disk read.
int Read(int64_t handle, void* buffer, unsigned n, unsigned* got) {
    unsigned ignored;
    unsigned* count = got ? got : &ignored;
    *count = 0;
    Lock lock(FileLock());
    HandlePtr record = Fs().handles.get(handle);
    if (!record) {
        SetError(kErrBadHandle);
        return 0;
    }
    if (buffer == nullptr && n > 0) {
        SetError(kErrRead);
        return 0;
    }
    switch (record->kind) {
        case HandleKind::Disk:
            return readDisk(std::move(record), lock, buffer, n, count);
        case HandleKind::Memory:
            return readMemFile(*record, buffer, n, count);
        case HandleKind::Entry:
            return readEntry(*record, buffer, n, count);
    }
    return 0;
}

// Unlike Read, this keeps the file lock for the whole call, disk writes included. Memory files
// refuse every write, and entries accept one only when the handle was opened for writing.
int Write(int64_t handle, const void* buffer, unsigned n, unsigned* put) {
    unsigned ignored;
    unsigned* count = put ? put : &ignored;
    *count = 0;
    std::lock_guard lock(FileLock());
    HandlePtr record = Fs().handles.get(handle);
    if (!record) {
        SetError(kErrBadHandle);
        return 0;
    }
    if (buffer == nullptr && n > 0) {
        SetError(kErrWrite);
        return 0;
    }
    switch (record->kind) {
        case HandleKind::Disk: {
            const int64_t written = record->disk->write(buffer, n);
            if (written < 0) {
                SetError(kErrWrite);
                return 0;
            }
            *count = unsigned(written);
            return 1;
        }
        case HandleKind::Memory:
            SetError(kErrAccess);
            return 0;
        case HandleKind::Entry: {
            if (!record->write) {
                SetError(kErrAccess);
                return 0;
            }
            uint32_t written = 0;
            const ArchiveStatus status = record->archive->write(record->entry, record->position, buffer, n, written);
            record->position += written;
            *count = written;
            if (status != ArchiveOk) {
                SetError(kErrWrite);
                return 0;
            }
            return 1;
        }
    }
    return 0;
}

int64_t Seek(int64_t handle, int64_t offset, int whence) {
    std::lock_guard lock(FileLock());
    HandlePtr record = Fs().handles.get(handle);
    if (!record) {
        SetError(kErrBadHandle);
        return -1;
    }
    // The disk file keeps its own position and applies its own limits; record->position serves
    // only memory files and entries.
    if (record->kind == HandleKind::Disk) {
        const int64_t position = record->disk->seek(offset, whence);
        if (position < 0) {
            SetError(kErrSeek);
        }
        return position < 0 ? -1 : position;
    }
    // For memory files and entries the target must lie within 0..size. From base 5, offset -5
    // gives 0, while -6 is refused because -(-6 + 1) = 5 is not below 5. Adding 1 before negating
    // keeps the smallest int64_t from overflowing, and comparing offset with size - base avoids an
    // overflowing sum.
    const int64_t size = int64_t(sizeOf(*record));
    int64_t base;
    switch (whence) {
        case 0:
            base = 0;
            break;
        case 1:
            base = int64_t(record->position);
            break;
        case 2:
            base = size;
            break;
        default:
            SetError(kErrSeek);
            return -1;
    }
    // Both terms lie within 0..2^63 - 1 in magnitude once offset is checked against them.
    if ((offset < 0 && -(offset + 1) >= base) || (offset > 0 && offset > size - base)) {
        SetError(kErrSeek);
        return -1;
    }
    record->position = uint64_t(base + offset);
    return base + offset;
}

int Close(int64_t handle) {
    std::lock_guard lock(FileLock());
    // The handle leaves the table before anything is closed, so it is invalid afterwards even when
    // the disk close fails and the result is 0.
    HandlePtr record = Fs().handles.take(handle);
    if (!record) {
        SetError(kErrBadHandle);
        return 0;
    }
    // A disk file that a read on another thread still holds is closed when that read ends.
    if (record->kind == HandleKind::Disk && record->disk.use_count() == 1 && !record->disk->close()) {
        SetError(kErrClose);
        return 0;
    }
    return 1;
}

}  // namespace sfslib

using namespace sfslib;

// Lookup and open share one hold of the lock, so what the lookup found cannot be removed before it
// is opened.
int64_t SFS_openf(TFinger finger, int flags) {
    std::lock_guard lock(FileLock());
    return noThrow(int64_t(-1), [&] { return Fs().open(Fs().lookup(finger), OpenRequest::fromFlags(flags)); });
}

// The request is cut to INT_MAX so that the count fits the int result and cannot be mistaken for
// -1. A request for 3000000000 bytes therefore reads at most 2147483647.
int SFS_read(int64_t handle, void* buffer, unsigned n) {
    unsigned got = 0;
    return Read(handle, buffer, std::min<unsigned>(n, INT_MAX), &got) ? int(got) : -1;
}

int SFS_write(int64_t handle, const void* buffer, unsigned n) {
    unsigned put = 0;
    return Write(handle, buffer, std::min<unsigned>(n, INT_MAX), &put) ? int(put) : -1;
}

int64_t SFS_lseeki64(int64_t handle, int64_t offset, int whence) {
    // An unknown whence is turned away here without setting an error; the same value passed
    // straight to Seek on a memory file or entry sets kErrSeek.
    if (whence < 0 || whence > 2) {
        return -1;
    }
    return Seek(handle, offset, whence);
}

int SFS_close(int64_t handle) { return Close(handle) ? 0 : -1; }

// Answers 0 for yes and -1 for no. An unknown handle is also -1, and no error is set.
int SFS_isMEM(int64_t handle) {
    std::lock_guard lock(FileLock());
    HandlePtr record = Fs().handles.get(handle);
    return (record && record->kind == HandleKind::Memory) ? 0 : -1;
}

int SFS_isSFS(int64_t handle) {
    std::lock_guard lock(FileLock());
    HandlePtr record = Fs().handles.get(handle);
    return (record && record->kind == HandleKind::Entry) ? 0 : -1;
}

int SFS_containsf(TFinger finger) {
    std::lock_guard lock(FileLock());
    return Fs().lookup(finger) ? 0 : -1;
}

int SFS_contains(const char* path) { return path ? SFS_containsf(FingerOfPath(path)) : -1; }

int SFS_existFile(TFinger finger) {
    std::lock_guard lock(FileLock());
    return Fs().memFiles.find(finger) ? 0 : -1;
}

int64_t SFS_newFile(TFinger finger, const void* data, int size) {
    std::lock_guard lock(FileLock());
    return noThrow(int64_t(-1), [&] { return Fs().memFiles.create(finger, data, size); });
}

int SFS_delFile(TFinger finger) {
    std::lock_guard lock(FileLock());
    return Fs().memFiles.remove(finger);
}

void* SFS_newMemFile(const char* path, void*, int size) {
    if (path == nullptr) {
        SetError(kErrNotFound);
        return nullptr;
    }
    const TFinger finger = FingerOfPath(path);
    // SFS_newFile locks again, which works because the mutex is recursive. Holding the lock out
    // here keeps other threads from removing the file between its creation and the find below.
    std::lock_guard lock(FileLock());
    if (SFS_newFile(finger, nullptr, size) != 0) {
        return nullptr;
    }
    return Fs().memFiles.find(finger)->data.get();
}

void SFS_delMemFile(const char* path) {
    if (path != nullptr) {
        SFS_delFile(FingerOfPath(path));
    }
}

namespace {

// Adapts SFS_lseeki64 to the callback table, whose seek works with int offsets and results.
int seekCallback(int64_t handle, int offset, int whence) {
    const int64_t position = SFS_lseeki64(handle, offset, whence);
    return position < 0 ? -1 : int(uint32_t(position));
}

}  // namespace

void* SFS_Interf() {
    // The one table is static, so the returned pointer stays valid, and it is refilled on each
    // call, which undoes changes made through an earlier pointer.
    static SFS_Callbacks table;
    table = SFS_Callbacks{SFS_open, SFS_read, SFS_write, seekCallback, SFS_close};
    return &table;
}
