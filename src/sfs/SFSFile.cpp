/*
 * Keeps one handle from the constructor's open to the destructor's close; -1 marks a failed open,
 * which has nothing to close.
 */
#include "sfs/SFSFile.h"

#include "sfs/SFS.h"

namespace sfslib {

namespace {
constexpr int kFromStart = 0, kFromHere = 1, kFromEnd = 2;
}  // namespace

SFSFile::SFSFile(const char* path) : m_handle(SFS_open(path, 0)) {}

SFSFile::~SFSFile() {
    if (m_handle != -1) {
        SFS_close(m_handle);
    }
}

bool SFSFile::readExactly(void* out, size_t bytes) {
    return bytes == 0 || SFS_read(m_handle, out, unsigned(bytes)) == int(bytes);
}

int64_t SFSFile::remaining() {
    const int64_t here = SFS_lseeki64(m_handle, 0, kFromHere);
    const int64_t end = SFS_lseeki64(m_handle, 0, kFromEnd);
    // Measuring moved the position to the end, so it goes back here before the next read.
    SFS_lseeki64(m_handle, here, kFromStart);
    return here < 0 || end < here ? 0 : end - here;
}

}  // namespace sfslib
