#include "frame/RadixSort.h"

#include "core/Error.h"

#include <algorithm>
#include <bit>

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

/// Up to this many keys an insertion sort costs less than clearing and summing the counts.
constexpr size_t kInsertionSortMost = 48;

/// The items are unique (their indices differ), so ordering them whole is the stable order of their keys.
void insertionSort(std::span<uint64_t> items) {
    for (size_t i = 1; i < items.size(); ++i) {
        const uint64_t item = items[i];
        size_t j = i;
        for (; j > 0 && items[j - 1] > item; --j) {
            items[j] = items[j - 1];
        }
        items[j] = item;
    }
}

}  // namespace

KeyBitsOrder::KeyBitsOrder(std::span<const float> keys, std::span<uint64_t> items, std::span<uint64_t> scratch) {
    const size_t n = keys.size();
    if (items.size() < n || scratch.size() < n || n > UINT32_MAX) {
        INTERNAL_ERROR("KeyBitsOrder: arrays of %zu and %zu for %zu keys", items.size(), scratch.size(), n);
    }
    std::span<uint64_t> from = items.first(n), to = scratch.first(n);
    m_items = from;
    if (n <= kInsertionSortMost) {
        for (size_t i = 0; i < n; ++i) {
            from[i] = uint64_t(std::bit_cast<uint32_t>(keys[i])) << kKeyShift | i;
        }
        insertionSort(from);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint64_t item = uint64_t(std::bit_cast<uint32_t>(keys[i])) << kKeyShift | i;
        from[i] = item;
        for (int pass = 0; pass < kPasses; ++pass) {
            ++m_counts[pass][digit(item, pass)];
        }
    }
    // A pass whose digit is the same in every key would leave the order as it is.
    int passes[kPasses];
    int count = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        if (m_counts[pass][digit(from[0], pass)] != n) {
            passes[count++] = pass;
        }
    }
    for (int k = 0; k + 1 < count; ++k) {
        uint32_t start[kDigits];
        starts(passes[k], start);
        for (const uint64_t item : from) {
            to[start[digit(item, passes[k])]++] = item;
        }
        std::swap(from, to);
    }
    m_items = from;
    m_lastPass = count > 0 ? passes[count - 1] : -1;
}

void KeyBitsOrder::starts(int pass, uint32_t start[kDigits]) const {
    uint32_t offset = 0;
    for (uint32_t d = 0; d < kDigits; ++d) {
        start[d] = offset;
        offset += m_counts[pass][d];
    }
}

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
