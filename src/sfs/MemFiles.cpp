/*
 * Keeps each memory file in two structures at once: the fingerprint chains for lookup and a doubly
 * linked list, newest first, that clear() empties from its head. Creation joins both, and
 * destroy() leaves both before freeing. Removal depends on the open count: at zero the file goes
 * at once, otherwise it is only marked.
 */
#include "sfs/MemFiles.h"

#include <cstring>
#include <new>

#include "sfs/ErrorSlot.h"

namespace sfslib {

MemFiles::~MemFiles() { clear(); }

int64_t MemFiles::create(TFinger finger, const void* data, int size) {
    if (MemFile* old = find(finger)) {
        if (old->openCount != 0) {
            SetError(kErrBusy);
            return old->openCount;
        }
        // The closed file goes before the new one is built, so a failure below leaves the
        // fingerprint without a file.
        destroy(old);
    }
    if (size < 0) {
        SetError(kErrNoMemory);
        return -1;
    }
    auto file = std::unique_ptr<MemFile>(new (std::nothrow) MemFile);
    // An empty file still gets a buffer, so that its creator has an address to hold.
    uint8_t* buffer = file ? new (std::nothrow) uint8_t[size > 0 ? size_t(size) : 1] : nullptr;
    if (buffer == nullptr) {
        SetError(kErrNoMemory);
        return -1;
    }
    file->data.reset(buffer);
    if (data != nullptr && size > 0) {
        std::memcpy(buffer, data, size_t(size));
    } else {
        std::memset(buffer, 0, size > 0 ? size_t(size) : 1);
    }
    file->finger = finger;
    file->size = uint32_t(size);
    bool stored = true;
    // The unique_ptr still owns the file here, so a failed insert frees it together with its
    // buffer.
    m_chains.insert(file.get(), &stored);
    if (!stored) {
        SetError(kErrNoMemory);
        return -1;
    }
    MemFile* added = file.release();
    added->olderAll = m_newest;
    if (m_newest) {
        m_newest->newerAll = added;
    }
    m_newest = added;
    return 0;
}

int MemFiles::remove(TFinger finger) {
    MemFile* file = find(finger);
    if (file == nullptr) {
        return 0;
    }
    if (file->openCount == 0) {
        destroy(file);
        return 0;
    }
    if (file->openCount > 0) {
        // With three handles open, 3 becomes -3; a second removal finds it already negative and
        // returns -3 again.
        file->openCount = -file->openCount;
    }
    return file->openCount;
}

void MemFiles::destroy(MemFile* file) {
    m_chains.unlink(file);
    if (file->newerAll) {
        file->newerAll->olderAll = file->olderAll;
    } else {
        m_newest = file->olderAll;
    }
    if (file->olderAll) {
        file->olderAll->newerAll = file->newerAll;
    }
    delete file;
}

void MemFiles::clear() {
    while (m_newest) {
        destroy(m_newest);
    }
    m_chains.clear();
}

}  // namespace sfslib
