#include "frame/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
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

// The depth order of a bucket: the keys' bits as unsigned numbers, ascending, equal keys by index. The
// plain rule is a stable sort of the indices by those bits; the fixture mixes ties, both zeros, NaNs of
// both signs, infinities, negative and subnormal keys, at sizes about the insertion sort's limit and past
// the 65,536 records of one flush, with digits the same in every key.
TEST(RadixSortTest, OrderByKeyBitsIsTheStableSortOfTheBits) {
    const float special[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             std::bit_cast<float>(0x7F800001u),  // a signalling NaN
                             std::numeric_limits<float>::denorm_min(),
                             -1.0f,
                             1.0f,
                             2.5e7f};
    struct Case {
        size_t count;
        uint32_t bitsMask;  ///< applied to random keys: few distinct keys, or digits the same in every key
        int specialEvery;   ///< every so many keys is one of the special values (0: none)
    };
    const Case cases[] = {{0, ~0u, 0},         {1, ~0u, 1},          {2, 0, 0},           {47, ~0u, 3},
                          {48, 0x0Fu, 2},      {49, ~0u, 5},         {50, 0x3u, 0},       {1000, 0x4E0F0000u, 7},
                          {3000, 0x000007FFu, 0}, {3000, 0xFFC00000u, 0}, {3000, 0x003FF800u, 9}, {6000, ~0u, 11},
                          {70000, 0xFFu, 0},   {70000, ~0u, 13}};
    std::mt19937 random(29);
    for (const Case& c : cases) {
        std::vector<float> keys(c.count);
        for (size_t i = 0; i < c.count; ++i) {
            keys[i] = c.specialEvery && i % size_t(c.specialEvery) == 0
                          ? special[random() % std::size(special)]
                          : std::bit_cast<float>((uint32_t(random()) & c.bitsMask) | (0x41234567u & ~c.bitsMask));
        }
        std::vector<uint32_t> expected(c.count);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
            return std::bit_cast<uint32_t>(keys[a]) < std::bit_cast<uint32_t>(keys[b]);
        });
        std::vector<uint64_t> items(c.count + 3, ~0ull), scratch(c.count + 3, ~0ull);
        const KeyBitsOrder order(keys, items, scratch);
        std::vector<uint32_t> placed(c.count, ~0u);
        order.place([&](size_t place, uint32_t index) {
            ASSERT_LT(place, c.count);
            placed[place] = index;
        });
        EXPECT_EQ(placed, expected) << c.count << " keys";
    }
    std::vector<float> keys(10);
    std::vector<uint64_t> shorter(9), enough(10);
    EXPECT_THROW(KeyBitsOrder(keys, shorter, enough), const char*);
    EXPECT_THROW(KeyBitsOrder(keys, enough, shorter), const char*);
}

}  // namespace
}  // namespace corelib
