#include "frame/RadixSort.h"

#include "core/Error.h"

namespace corelib {
namespace {

constexpr int kDigits = 256;
constexpr int kDigitBits = 8;
constexpr int kPasses = 4;

}  // namespace

void RadixSortPass(std::span<const uint32_t> keys, const uint32_t* indices, std::span<uint32_t> outKeys,
                   uint32_t* outIndices, int shift) {
    uint32_t start[kDigits] = {};
    for (uint32_t key : keys) {
        ++start[(key >> shift) & (kDigits - 1)];
    }
    uint32_t offset = 0;
    for (uint32_t& slot : start) {
        const uint32_t count = slot;
        slot = offset;
        offset += count;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t at = start[(keys[i] >> shift) & (kDigits - 1)]++;
        outKeys[at] = keys[i];
        if (indices) {
            outIndices[at] = indices[i];
        }
    }
}

void RadixSortKeys(std::span<uint32_t> keys, std::span<uint32_t> scratch) {
    if (scratch.size() < keys.size()) {
        INTERNAL_ERROR("RadixSortKeys: scratch of %zu for %zu keys", scratch.size(), keys.size());
    }
    std::span<uint32_t> other = scratch.first(keys.size());
    for (int pass = 0; pass < kPasses; ++pass) {
        RadixSortPass(keys, nullptr, other, nullptr, pass * kDigitBits);
        std::swap(keys, other);
    }
}

void RadixSortKeysWithIndex(std::span<uint32_t> keys, std::span<uint32_t> indices, std::span<uint32_t> keyScratch,
                            std::span<uint32_t> indexScratch) {
    if (indices.size() < keys.size() || keyScratch.size() < keys.size() || indexScratch.size() < keys.size()) {
        INTERNAL_ERROR("RadixSortKeysWithIndex: arrays too short for %zu keys", keys.size());
    }
    std::span<uint32_t> otherKeys = keyScratch.first(keys.size());
    uint32_t* from = indices.data();
    uint32_t* to = indexScratch.data();
    for (int pass = 0; pass < kPasses; ++pass) {
        RadixSortPass(keys, from, otherKeys, to, pass * kDigitBits);
        std::swap(keys, otherKeys);
        std::swap(from, to);
    }
}

}  // namespace corelib
