/*
 * Gives unbuffered access to one file and reports failure through return values, leaving the
 * decision to the caller. OpenRead and OpenOrCreate store the path and the handle; Size, Read and
 * Write test that handle before using it, and Close resets it. The m_read and m_written totals
 * count bytes asked for, whether or not the transfer succeeded.
 */
#include "file/RawFile.h"

#include "core/Error.h"
#include "sfs/SFS.h"

#include <cstring>

namespace corelib {

namespace {

constexpr int kOpenAny = 0;
constexpr int kOpenRead = SFS_O_BINARY;
constexpr int kOpenReadWrite = SFS_O_BINARY | SFS_O_RDWR;
constexpr int kCreateRead = SFS_O_BINARY | SFS_O_CREAT;
constexpr int kCreateReadWrite = SFS_O_BINARY | SFS_O_CREAT | SFS_O_RDWR;

}  // namespace

RawFile::RawFile() : m_path{}, m_handle(kClosed), m_written(0), m_read(0) {}

RawFile::~RawFile() {
    Close();
}

bool RawFile::Exists(const char* path) {
    int64_t handle = SFS_open(path, kOpenAny);
    if (handle == kClosed) {
        return false;
    }
    sfslib::Close(handle);
    return true;
}

// Leaves m_path unchanged when the path and its terminator do not fit; the open calls then fail
// without trying the file system.
bool RawFile::CopyPath(const char* path) {
    if (std::strlen(path) >= static_cast<size_t>(kPathSize)) {
        return false;
    }
    std::strcpy(m_path, path);
    return true;
}

int RawFile::OpenRead(const char* path) {
    if (CopyPath(path)) {
        m_handle = SFS_open(path, kOpenRead);
        if (m_handle != kClosed) {
            return kOpened;
        }
    }
    OutDebugInfo("Can't open file  %s", path);
    return kFailed;
}

// Tries a plain open first, so that the answer can tell an existing file (kOpened) from a new one
// (kCreated).
int RawFile::OpenOrCreate(const char* path, bool readOnly) {
    if (CopyPath(path)) {
        m_handle = SFS_open(path, readOnly ? kOpenRead : kOpenReadWrite);
        if (m_handle != kClosed) {
            return kOpened;
        }
        m_handle = SFS_open(path, readOnly ? kCreateRead : kCreateReadWrite);
        if (m_handle != kClosed) {
            return kCreated;
        }
    }
    OutDebugInfoMB("Can't open/create file  %s", path);
    return kFailed;
}

int RawFile::Size() {
    if (m_handle == kClosed) {
        return -1;
    }
    int64_t position = sfslib::Seek(m_handle, 0, 1);
    int64_t end = position < 0 ? -1 : sfslib::Seek(m_handle, 0, 2);
    // The position is restored before the size is judged, so a file too long for an int gives -1
    // but keeps its place.
    if (end < 0 || sfslib::Seek(m_handle, position, 0) != position || end > INT32_MAX) {
        return -1;
    }
    return static_cast<int>(end);
}

bool RawFile::ReadFromStart(void* buf, unsigned n) {
    if (m_handle == kClosed || sfslib::Seek(m_handle, 0, 0) != 0) {
        // Read() is not reached on this path, so the request is counted here; each call counts
        // once.
        m_read += n;
        return false;
    }
    return Read(buf, n);
}

bool RawFile::Read(void* buf, unsigned n) {
    m_read += n;
    unsigned got = 0;
    // A short read gives false, though buf may already hold the bytes that arrived.
    return m_handle != kClosed && sfslib::Read(m_handle, buf, n, &got) && got == n;
}

bool RawFile::Write(const void* buf, unsigned n) {
    m_written += n;
    unsigned put = 0;
    return m_handle != kClosed && sfslib::Write(m_handle, buf, n, &put) && put == n;
}

void RawFile::Close() {
    if (m_handle != kClosed) {
        CloseHandle();
    }
}

void RawFile::CloseHandle() {
    // The close's result is not looked at: the handle is given up either way.
    sfslib::Close(m_handle);
    m_handle = kClosed;
}

RawFileHolder::RawFileHolder() : m_text{}, m_file(std::make_unique<RawFile>()) {}

RawFileHolder::~RawFileHolder() {
    // RawFile's own destructor then finds the handle closed and does nothing.
    m_file->Close();
}

}  // namespace corelib
