/*
 * Builds each lock once, on first call, even if threads race there.
 */
#include "sfs/Locks.h"

namespace sfslib {

std::recursive_mutex& PathLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& FileLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace sfslib
