#pragma once
/// Lock flags of textures and buffers. Any value that is none of the three is a discarding write lock.

#include <cstdint>

namespace corelib {

enum HalLockFlags : uint32_t {
    HALLOCK_READONLY = 0x10000,
    HALLOCK_WRITEONLY = 0x20000,
    HALLOCK_READWRITE = 0x40000,
};

}  // namespace corelib
