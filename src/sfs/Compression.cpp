/*
 * Packs and unpacks a caller's buffer in place: Deflater or Inflater writes into a temporary heap
 * buffer, and the result is copied back once its length has been checked. A failed allocation
 * shows in the return value, not as an exception.
 */
#include "sfs/Compression.h"

#include "sfs/Deflater.h"
#include "sfs/Inflater.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

std::unique_ptr<uint8_t[]> workingBuffer(int size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]);
}

}  // namespace

int SFS_Code(uint8_t* buffer, int size) {
    if (!buffer || size <= 0) {
        return size;
    }
    std::unique_ptr<uint8_t[]> packed = workingBuffer(size);
    if (!packed) {
        return size;
    }
    int n = sfslib::Deflater::pack(buffer, size_t(size), packed.get(), size_t(size));
    // This also catches the negative result for no room. An input of 100 bytes is replaced by a
    // container of at most 99.
    if (n < 1 || n >= size) {
        return size;
    }
    std::memcpy(buffer, packed.get(), size_t(n));
    return n;
}

int SFS_Decode(uint8_t* buffer, int bufferSize, int packedSize) {
    if (!buffer) {
        return 0;
    }
    if (bufferSize < 0 || packedSize < 2 || packedSize > bufferSize) {
        return sfslib::Inflater::kDamaged;
    }
    std::unique_ptr<uint8_t[]> unpacked = workingBuffer(bufferSize == 0 ? 1 : bufferSize);
    if (!unpacked) {
        return 0;
    }
    int n = sfslib::Inflater::unpack(buffer, size_t(packedSize), unpacked.get(), size_t(bufferSize));
    if (n < 1) {
        return n;
    }
    std::memcpy(buffer, unpacked.get(), size_t(n));
    return n;
}
