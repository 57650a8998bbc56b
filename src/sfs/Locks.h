#pragma once
/// The file system's two locks, both recursive. Order: the path lock, then the file lock; never the other
/// way. The path lock guards the path maps and merged folders and is held by a path open for its whole
/// search. The file lock guards everything else: the name index, the archives, handles, memory files and
/// the packing buffer. The locks exist from first use to the end of the process.

#include <mutex>

namespace sfslib {

std::recursive_mutex& PathLock();
std::recursive_mutex& FileLock();

}  // namespace sfslib
