/*
 * Holds the shared scratch arrays with their lock, and the size arithmetic and checks that readers
 * build on. A reader typically checks the level size, grows its arrays, then asks how many rows
 * fit in one chunk. Sizes are computed in 64 bits and compared with the int limits before they are
 * narrowed.
 */
#include "image/ImageFileBase.h"

#include "core/Error.h"

#include <algorithm>
#include <bit>

namespace corelib {

constinit ImageBuffer picBuffSmall("picBuffSmall");
constinit ImageBuffer picBuffBig("picBuffBig");

namespace {
constexpr uint64_t kScratchStep = 65536;
}

std::recursive_mutex& ImageLock() {
    static std::recursive_mutex lock;
    return lock;
}

int FullChain(uint32_t m) {
    // The bit width of m: 256 gives 32 - 23 = 9 levels, 256 down to 1.
    return m == 0 ? 0 : 32 - std::countl_zero(m);
}

int Image_File_Base::GetMaxMips() const {
    return FullChain(uint32_t(std::max(GetWd(), GetHg())));
}

unsigned Image_File_Base::GetStoreSize(int mip) const {
    if (mip >= GetMaxMips()) {
        return 0;
    }
    if (mip < 0) {
        CoreERROR("%s: wrong mip", GetName());
    }
    // A side that shifts to 0 counts as 1: 256x64 at mip 7 is 2x1, so 8 bytes.
    uint64_t w = std::max(1, GetWd() >> mip);
    uint64_t h = std::max(1, GetHg() >> mip);
    return unsigned(w * h * 4);
}

unsigned Image_File_Base::GetNativeStoreSize(int) const {
    CoreERROR("%s: GetNativeSS not supported", GetName());
}

const char* Image_File_Base::GetFileName() const {
    CheckOpen();
    return m_file.GetName();
}

void Image_File_Base::CheckOpen() const {
    if (!m_file.IsOpen()) {
        CoreERROR("%s: a call is out of place", GetName());
    }
}

void Image_File_Base::Grow(ImageBuffer* array, uint64_t bytes) {
    // 70000 bytes become 131072; 0 stays 0 and allocates nothing.
    uint64_t rounded = (bytes + kScratchStep - 1) / kScratchStep * kScratchStep;
    if (rounded > uint64_t(INT32_MAX)) {
        NOT_ENOUGH_MEMORY("Array '%s' [%lli]", array->name, static_cast<long long>(rounded));
    }
    if (uint64_t(array->size()) < rounded) {
        array->Alloc(int(rounded));
    }
}

int Image_File_Base::RowsPerChunk(uint64_t storedRow, int width) const {
    // A zero row size or width yields 0 rows, which ends in the error below instead of a division
    // by zero.
    uint64_t bySmall = storedRow ? uint64_t(m_small->size()) / storedRow : 0;
    uint64_t byBig = width > 0 ? uint64_t(m_big->size()) / 4 / uint64_t(width) : 0;
    uint64_t rows = std::min(bySmall, byBig);
    if (rows < 1) {
        INTERNAL_ERROR("%s: buffers sz:%i (%s)", GetName(), width, m_file.GetName());
    }
    return int(std::min<uint64_t>(rows, INT32_MAX));
}

void Image_File_Base::CheckUserBuffer(int bufferSize, int width, int height) const {
    // The sign is tested first because a negative size cast to unsigned would pass as huge.
    if (bufferSize < 0 || uint64_t(bufferSize) < uint64_t(width) * 4 * uint64_t(height)) {
        CoreERROR("%s: User buffer is too small", GetName());
    }
}

void Image_File_Base::CheckLevelSize(const char* prefix, uint64_t width, uint64_t height, uint64_t depth) const {
    // 23170x23170 still fits at 2147395600 bytes; 23171x23171 does not.
    if (width * height * 4 * depth > kMaxLevelBytes) {
        CoreERROR("%s: Wrong image sizes (%ix%i) '%s'", prefix, int(width), int(height), m_file.GetName());
    }
}

}  // namespace corelib
