#include "core/FObjFiles.h"

namespace corelib {

// The virtual file system is wired in here once it is part of the library.
bool ReadFileHead(const char*, char*, int) {
    return false;
}

void DeleteMemoryFile(const char*) {}

}  // namespace corelib
