/*
 * Wraps the virtual file system for file objects; a short or empty read still succeeds, the
 * caller's zeroed buffer ending the text.
 */
#include "core/FObjFiles.h"

#include "sfs/SFS.h"

namespace corelib {

bool ReadFileHead(const char* path, char* text, int count) {
    const int64_t handle = SFS_open(path, 0);
    if (handle == -1) {
        return false;
    }
    sfslib::Read(handle, text, static_cast<unsigned>(count), nullptr);
    sfslib::Close(handle);
    return true;
}

void DeleteMemoryFile(const char* name) {
    SFS_delMemFile(name);
}

}  // namespace corelib
