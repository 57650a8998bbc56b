#include "frame/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace corelib {
namespace {

TEST(RadixSortTest, KeysWithIndexAgreeWithStableSort) {
    struct Case {
        size_t count;
        uint32_t keyMask;  ///< few distinct keys test the stability
    };
    const Case cases[] = {{0, ~0u}, {1, ~0u}, {2, 1}, {1000, ~0u}, {1000, 0x0F000F00u}, {70000, 0xFF}, {70000, ~0u}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        std::vector<uint32_t> keys(c.count), indices(c.count), keyScratch(c.count), indexScratch(c.count);
        for (uint32_t& k : keys) {
            k = uint32_t(random()) & c.keyMask;
        }
        std::iota(indices.begin(), indices.end(), 0u);
        std::vector<uint32_t> expected(indices);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        std::vector<uint32_t> sortedKeys(keys);
        RadixSortKeysWithIndex(sortedKeys, indices, keyScratch, indexScratch);
        EXPECT_EQ(indices, expected) << c.count;
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(sortedKeys[i], keys[expected[i]]);
        }
    }
}

TEST(RadixSortTest, KeysAloneAndNonNegativeFloats) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1e6f);
    std::vector<float> floats(5000);
    for (float& f : floats) {
        f = value(random);
    }
    floats[7] = 0.0f;
    std::vector<uint32_t> keys(floats.size()), scratch(floats.size());
    for (size_t i = 0; i < floats.size(); ++i) {
        std::memcpy(&keys[i], &floats[i], 4);
    }
    RadixSortKeys(keys, scratch);
    std::vector<float> expected(floats);
    std::stable_sort(expected.begin(), expected.end());
    for (size_t i = 0; i < keys.size(); ++i) {
        float f;
        std::memcpy(&f, &keys[i], 4);
        ASSERT_EQ(f, expected[i]) << i;
    }
}

TEST(RadixSortTest, KeysAloneWhoseDigitsAreTheSameInEveryKey) {
    // The passes of such digits are skipped: an odd number of them leaves the sorted keys in the scratch
    // until they are copied back.
    std::mt19937 random(3);
    for (uint32_t mask : {0x000000FFu, 0x0000FF00u, 0xFF00FF00u, 0x00FFFFFFu, 0u, ~0u}) {
        std::vector<uint32_t> keys(3000), scratch(3000);
        for (uint32_t& k : keys) {
            k = (uint32_t(random()) & mask) | (0x12345678u & ~mask);
        }
        std::vector<uint32_t> expected(keys);
        std::sort(expected.begin(), expected.end());
        RadixSortKeys(keys, scratch);
        EXPECT_EQ(keys, expected) << std::hex << mask;
    }
}

TEST(RadixSortTest, OnePassScattersByOneDigit) {
    const std::vector<uint32_t> keys = {0x0201, 0x0102, 0x0301, 0x0002};
    const uint32_t indices[] = {0, 1, 2, 3};
    std::vector<uint32_t> outKeys(4);
    uint32_t outIndices[4];
    RadixSortPass(keys, indices, outKeys, outIndices, 0);
    EXPECT_EQ(outKeys, (std::vector<uint32_t>{0x0201, 0x0301, 0x0102, 0x0002}));
    EXPECT_EQ(std::vector<uint32_t>(outIndices, outIndices + 4), (std::vector<uint32_t>{0, 2, 1, 3}));
}

}  // namespace
}  // namespace corelib
