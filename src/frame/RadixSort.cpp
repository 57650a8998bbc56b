#include "frame/RadixSort.h"

#include "core/Error.h"

#include <algorithm>

namespace corelib {
namespace {

constexpr int kDigits = 256;
constexpr int kDigitBits = 8;
constexpr int kPasses = 4;

/// The digit counts of all four passes, from one read of the keys.
struct DigitCounts {
    uint32_t counts[kPasses][kDigits] = {};

    explicit DigitCounts(std::span<const uint32_t> keys) {
        for (uint32_t key : keys) {
            for (int pass = 0; pass < kPasses; ++pass) {
                ++counts[pass][(key >> (pass * kDigitBits)) & (kDigits - 1)];
            }
        }
    }

    /// A pass whose digit is the same in every key would scatter the keys onto themselves: it is skipped.
    bool constant(int pass, size_t n) const {
        const uint32_t* c = counts[pass];
        return n == 0 || std::find(c, c + kDigits, static_cast<uint32_t>(n)) != c + kDigits;
    }
};

/// One stable pass from the counts of its digit.
void scatter(std::span<const uint32_t> keys, const uint32_t* indices, std::span<uint32_t> outKeys,
             uint32_t* outIndices, int shift, const uint32_t counts[kDigits]) {
    uint32_t start[kDigits];
    uint32_t offset = 0;
    for (int d = 0; d < kDigits; ++d) {
        start[d] = offset;
        offset += counts[d];
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t at = start[(keys[i] >> shift) & (kDigits - 1)]++;
        outKeys[at] = keys[i];
        if (indices) {
            outIndices[at] = indices[i];
        }
    }
}

/// The four passes over the digits that differ between keys; the result ends in keys (and indices).
void sortByDigits(std::span<uint32_t> keys, uint32_t* indices, std::span<uint32_t> otherKeys, uint32_t* otherIndices) {
    const DigitCounts digits(keys);
    std::span<uint32_t> from = keys, to = otherKeys;
    uint32_t* fromIndices = indices;
    uint32_t* toIndices = otherIndices;
    for (int pass = 0; pass < kPasses; ++pass) {
        if (digits.constant(pass, keys.size())) {
            continue;
        }
        scatter(from, fromIndices, to, toIndices, pass * kDigitBits, digits.counts[pass]);
        std::swap(from, to);
        std::swap(fromIndices, toIndices);
    }
    if (from.data() != keys.data()) {
        std::copy(from.begin(), from.end(), keys.begin());
        if (indices) {
            std::copy(fromIndices, fromIndices + keys.size(), indices);
        }
    }
}

}  // namespace

void RadixSortPass(std::span<const uint32_t> keys, const uint32_t* indices, std::span<uint32_t> outKeys,
                   uint32_t* outIndices, int shift) {
    uint32_t counts[kDigits] = {};
    for (uint32_t key : keys) {
        ++counts[(key >> shift) & (kDigits - 1)];
    }
    scatter(keys, indices, outKeys, outIndices, shift, counts);
}

void RadixSortKeys(std::span<uint32_t> keys, std::span<uint32_t> scratch) {
    if (scratch.size() < keys.size()) {
        INTERNAL_ERROR("RadixSortKeys: scratch of %zu for %zu keys", scratch.size(), keys.size());
    }
    sortByDigits(keys, nullptr, scratch.first(keys.size()), nullptr);
}

void RadixSortKeysWithIndex(std::span<uint32_t> keys, std::span<uint32_t> indices, std::span<uint32_t> keyScratch,
                            std::span<uint32_t> indexScratch) {
    if (indices.size() < keys.size() || keyScratch.size() < keys.size() || indexScratch.size() < keys.size()) {
        INTERNAL_ERROR("RadixSortKeysWithIndex: arrays too short for %zu keys", keys.size());
    }
    sortByDigits(keys, indices.data(), keyScratch.first(keys.size()), indexScratch.data());
}

}  // namespace corelib
