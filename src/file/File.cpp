/*
 * Carries one file's reads, writes and seeks to a file system handle, holding small writes back in
 * m_buffer. The m_pending held bytes belong at the handle's current position, so whatever reads or
 * moves the handle flushes first. Open and Create close the previous file before taking a new
 * handle, and Close flushes before it gives the handle up. The code after a CoreERROR or
 * INTERNAL_ERROR call relies on that call not returning.
 */
#include "file/File.h"

#include "core/Error.h"
#include "sfs/SFS.h"

#include <cstring>

namespace corelib {

namespace {

constexpr int kOpenRead = SFS_O_BINARY;
constexpr int kOpenReadWrite = SFS_O_BINARY | SFS_O_RDWR;
constexpr int kOpenCreate = SFS_O_BINARY | SFS_O_CREAT | SFS_O_RDWR;

}  // namespace

File::File() : m_handle(kClosed), m_writable(0), m_pending(0), m_buffer{}, m_name{} {}

// An exception leaving a destructor would end the program, so a failed close stops here.
File::~File() {
    try {
        Close();
    } catch (...) {
        // The error function has logged why; Close has released the handle.
    }
}

// Runs before the strcpy into m_name, which has no bound of its own: the longest name accepted is
// 255 characters plus the terminator. The null test must stay first, as the others read the name.
void File::CheckName(const char* name, bool creating) {
    if (!name) {
        INTERNAL_ERROR("%s", creating ? "Create(): null filename" : "Open(): null filename");
    }
    if (!*name) {
        INTERNAL_ERROR("%s", creating ? "Create(): empty filename" : "Open(): empty filename");
    }
    if (std::strlen(name) >= static_cast<size_t>(kNameSize)) {
        if (creating) {
            INTERNAL_ERROR("Create(): filename too long (%s). Maxlen is %i.", name, kNameSize);
        }
        INTERNAL_ERROR("Open(): filename too long (%s). Maxlen is %i.", name, kNameSize);
    }
}

void File::Open(const char* name, int writable) {
    Close();
    CheckName(name, false);
    // Copied before the open so that the error names the new file; Close() above still needed the
    // old name.
    std::strcpy(m_name, name);
    int64_t handle = SFS_open(name, writable ? kOpenReadWrite : kOpenRead);
    if (handle == kClosed) {
        CoreERROR("Can't open file '%s' (code %i)", m_name, SFS_errno());
    }
    m_handle = handle;
    m_pending = 0;
    m_writable = writable != 0;
}

void File::Create(const char* name) {
    Close();
    CheckName(name, true);
    std::strcpy(m_name, name);
    // Zero is the refusing answer; the path is turned down before kOpenCreate can empty anything.
    if (SFS_contains(name) == 0) {
        CoreERROR("Can't create file '%s'", m_name);
    }
    int64_t handle = SFS_open(name, kOpenCreate);
    if (handle == kClosed) {
        CoreERROR("Can't create file '%s'", m_name);
    }
    m_handle = handle;
    m_writable = 1;
    m_pending = 0;
}

// Forgets the handle and the held bytes before closing, so a refused close still leaves the object
// closed and is not tried again.
bool File::ReleaseHandle() {
    int64_t handle = m_handle;
    m_handle = kClosed;
    m_pending = 0;
    return sfslib::Close(handle) != 0;
}

void File::Close() {
    if (m_handle == kClosed) {
        return;
    }
    // A failed flush must not keep the handle open: it is released, then the flush's own error
    // goes on to the caller.
    try {
        Flush();
    } catch (...) {
        ReleaseHandle();
        throw;
    }
    if (!ReleaseHandle()) {
        CoreERROR("Can't close file '%s'", m_name);
    }
}

bool File::Exists(const char* name) {
    int64_t handle = SFS_open(name, kOpenRead);
    if (handle == kClosed) {
        return false;
    }
    sfslib::Close(handle);
    return true;
}

void File::Read(void* buf, unsigned n) {
    if (n == 0) {
        return;
    }
    if (m_handle == kClosed) {
        CoreERROR("Read() internal error '%s'", m_name);
    }
    Flush();
    unsigned got = 0;
    // Fewer bytes than asked for is an error too, so callers must not read past the end.
    if (!sfslib::Read(m_handle, buf, n, &got) || got != n) {
        CoreERROR("Error reading file '%s'", m_name);
    }
}

void File::WriteThrough(const void* buf, unsigned n) {
    unsigned put = 0;
    if (!sfslib::Write(m_handle, buf, n, &put) || put != n) {
        CoreERROR("Error writing file '%s'", m_name);
    }
}

void File::Write(const void* buf, unsigned n) {
    if (n == 0) {
        return;
    }
    if (m_handle == kClosed) {
        CoreERROR("Write() internal error '%s'", m_name);
    }
    if (!m_writable) {
        INTERNAL_ERROR("Write() called for file '%s' opened for reading only", m_name);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(buf);
    // A write that exactly fills the buffer also stays here, until the next write or flush.
    if (m_pending + n <= kWriteBufferSize) {
        std::memcpy(m_buffer + m_pending, bytes, n);
        m_pending += n;
        return;
    }
    // Tops the buffer up to a full block first. With 2000 bytes held and 100 coming, 48 complete
    // the block, which is written, and the other 52 are then held.
    if (m_pending > 0) {
        unsigned topUp = kWriteBufferSize - m_pending;
        std::memcpy(m_buffer + m_pending, bytes, topUp);
        bytes += topUp;
        n -= topUp;
        // Cleared before the write, as in Flush(), so that a failure does not make a later Close()
        // write the same bytes again.
        m_pending = 0;
        WriteThrough(m_buffer, kWriteBufferSize);
    }
    if (n < kWriteBufferSize) {
        std::memcpy(m_buffer, bytes, n);
        m_pending = n;
        return;
    }
    // The buffer is empty by now, so writing directly keeps the bytes in order.
    WriteThrough(bytes, n);
}

void File::Flush() {
    if (!m_writable || m_pending == 0 || m_handle == kClosed) {
        return;
    }
    unsigned n = m_pending;
    m_pending = 0;
    WriteThrough(m_buffer, n);
}

void File::LSeek(int offset, int whence) {
    if (m_handle == kClosed) {
        CoreERROR("LSeek internal error '%s'", m_name);
    }
    Flush();
    if (whence < 0 || whence > 2) {
        CoreERROR("Error positioning in file '%s'", m_name);
    }
    int64_t position = sfslib::Seek(m_handle, offset, whence);
    // Only a seek from the start has a known target to compare with; the others just need a
    // non-negative position.
    if (position < 0 || (whence == 0 && position != offset)) {
        CoreERROR("Error positioning in file '%s'", m_name);
    }
}

void File::LSeek(int pos) {
    LSeek(pos, 0);
}

void File::SeekEnd() {
    LSeek(0, 2);
}

int File::FileLength() {
    if (m_handle == kClosed) {
        CoreERROR("FileLength internal error '%s'", m_name);
    }
    Flush();
    int64_t position = sfslib::Seek(m_handle, 0, 1);
    int64_t end = position < 0 ? -1 : sfslib::Seek(m_handle, 0, 2);
    // Also puts the position back where it was. A length above INT32_MAX is fatal, because the
    // result is an int.
    if (end < 0 || end > INT32_MAX || sfslib::Seek(m_handle, position, 0) != position) {
        CoreERROR("Error positioning in file '%s'", m_name);
    }
    return static_cast<int>(end);
}

}  // namespace corelib
