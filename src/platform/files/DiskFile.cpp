#include "platform/files/DiskFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/NoCasePath.h"

namespace dornel::platform::files {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask

int openFlags(DiskFile::Access access, DiskFile::Creation creation) {
    int flags = O_CLOEXEC | (access == DiskFile::Access::ReadWrite ? O_RDWR : O_RDONLY);
    if (creation != DiskFile::Creation::OpenExisting) {
        flags |= O_TRUNC;
    }
    return flags;
}

/// What a transfer does when a call moves no byte: a read has met the end of the file; a write tries again.
enum class OnNothingMoved { Stop, Retry };

/// Repeats a partial read or write, step(done) for the bytes done so far, until n bytes have moved; an
/// interrupted call is repeated. The bytes moved, or -1 with error set from errno.
template <class Step>
int64_t transferAll(size_t n, OnNothingMoved onNothing, int& error, Step step) {
    size_t done = 0;
    while (done < n) {
        const ssize_t moved = step(done);
        if (moved < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return -1;
        }
        if (moved == 0 && onNothing == OnNothingMoved::Stop) {
            break;
        }
        done += size_t(moved);
    }
    return int64_t(done);
}

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

DiskFile::~DiskFile() { close(); }

DiskFile::DiskFile(DiskFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::exchange(other.m_error, 0)) {}

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

bool DiskFile::open(const std::string& path, Access access, Creation creation) {
    close();
    const bool creating = creation == Creation::CreateAlways;
    const int flags = openFlags(access, creation);
    // An existing file of any spelling is preferred to creating a second one that differs only in case.
    int fd = openRetrying(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        const std::string found = FindNoCase(path, creating);
        if (found.empty()) {
            errno = ENOENT;
        } else {
            fd = openRetrying(found.c_str(), flags);
            if (fd < 0 && errno == ENOENT && creating) {
                fd = openRetrying(found.c_str(), flags | O_CREAT);
                if (fd >= 0) {
                    ForgetFolderOf(found);
                }
            }
        }
    }
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        m_error = EISDIR;
        return false;
    }
    m_fd = fd;
    m_error = 0;
    return true;
}

int64_t DiskFile::read(void* buffer, size_t n) {
    auto* bytes = static_cast<char*>(buffer);
    return transferAll(n, OnNothingMoved::Stop, m_error,
                       [&](size_t done) { return ::read(m_fd, bytes + done, n - done); });
}

int64_t DiskFile::readAt(uint64_t offset, void* buffer, size_t n) const {
    auto* bytes = static_cast<char*>(buffer);
    return transferAll(n, OnNothingMoved::Stop, m_error,
                       [&](size_t done) { return ::pread(m_fd, bytes + done, n - done, off_t(offset + done)); });
}

int64_t DiskFile::write(const void* buffer, size_t n) {
    const auto* bytes = static_cast<const char*>(buffer);
    return transferAll(n, OnNothingMoved::Retry, m_error,
                       [&](size_t done) { return ::write(m_fd, bytes + done, n - done); });
}

int64_t DiskFile::writeAt(uint64_t offset, const void* buffer, size_t n) {
    const auto* bytes = static_cast<const char*>(buffer);
    return transferAll(n, OnNothingMoved::Retry, m_error,
                       [&](size_t done) { return ::pwrite(m_fd, bytes + done, n - done, off_t(offset + done)); });
}

int64_t DiskFile::seek(int64_t offset, int whence) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
        m_error = EINVAL;
        return -1;
    }
    const off_t position = ::lseek(m_fd, off_t(offset), kWhence[whence]);
    if (position < 0) {
        m_error = errno;
        return -1;
    }
    return int64_t(position);
}

int64_t DiskFile::size() const {
    struct stat info;
    if (::fstat(m_fd, &info) != 0) {
        m_error = errno;
        return -1;
    }
    return int64_t(info.st_size);
}

bool DiskFile::close() {
    if (m_fd < 0) {
        return true;
    }
    const int fd = std::exchange(m_fd, -1);
    // The descriptor is released even when close reports an error; it must not be closed again.
    if (::close(fd) != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
    return true;
}

MappedView::~MappedView() { unmap(); }

MappedView::MappedView(MappedView&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_mapped(std::exchange(other.m_mapped, false)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        unmap();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_fd = std::exchange(other.m_fd, -1);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

bool MappedView::map(const DiskFile& file) {
    unmap();
    const int64_t size = file.size();
    if (size < 0) {
        return false;
    }
    if (size == 0) {
        m_fd = file.descriptor();
        m_mapped = true;
        return true;
    }
    void* view = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, file.descriptor(), 0);
    if (view == MAP_FAILED) {
        return false;
    }
    m_data = static_cast<const uint8_t*>(view);
    m_size = size_t(size);
    m_fd = file.descriptor();
    m_mapped = true;
    return true;
}

bool MappedView::copy(uint64_t offset, void* dst, size_t n) const {
    if (offset > m_size || m_size - offset < n) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    // The kernel reads the pages for us: a page past the file's end is a short count or EFAULT, never a
    // signal. Where a sandbox forbids the call, a positioned read of the file gives the same bytes just as
    // safely.
    iovec local{dst, n};
    iovec remote{const_cast<uint8_t*>(m_data + offset), n};
    const ssize_t copied = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (copied >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return copied == ssize_t(n);
    }
    auto* bytes = static_cast<uint8_t*>(dst);
    int error = 0;
    return transferAll(n, OnNothingMoved::Stop, error, [&](size_t done) {
               return ::pread(m_fd, bytes + done, n - done, off_t(offset + done));
           }) == int64_t(n);
}

void MappedView::unmap() {
    if (m_data != nullptr) {
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
    }
    m_data = nullptr;
    m_size = 0;
    m_fd = -1;
    m_mapped = false;
}

}  // namespace dornel::platform::files
