// The frame's descriptor-set cache against a plain map of the same keys: every key added is found with its
// set, a key that is another's prefix or extension is not, and a cleared cache finds nothing.
#include "platform/gpu/detail/FrameSetCache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace dornel::platform::gpu::testing {
namespace {

VkDescriptorSet fakeSet(uint64_t n) { return reinterpret_cast<VkDescriptorSet>(uintptr_t(n + 1) * 16); }

TEST(FrameSetCacheTest, FindsWhatWasAddedAndNothingElseOverSeveralFrames)
{
    FrameSetCache cache;
    std::mt19937_64 random(7);
    for (int frame = 0; frame < 3; ++frame) {
        std::map<std::vector<uint64_t>, VkDescriptorSet> expected;
        // Many keys, so the index grows; small word values, so that keys share prefixes and collide.
        for (uint64_t n = 0; n < 700; ++n) {
            std::vector<uint64_t> key(1 + random() % 6);
            for (uint64_t& word : key)
                word = random() % 3;
            if (expected.count(key))
                continue;
            ASSERT_EQ(cache.find(key), VK_NULL_HANDLE);
            cache.add(key, fakeSet(n));
            expected[key] = fakeSet(n);
        }
        EXPECT_EQ(cache.size(), expected.size());
        for (const auto& [key, set] : expected) {
            EXPECT_EQ(cache.find(key), set);
            std::vector<uint64_t> longer = key;
            longer.push_back(9);
            EXPECT_EQ(cache.find(longer), VK_NULL_HANDLE);
        }
        cache.clear();
        EXPECT_EQ(cache.size(), 0u);
        for (const auto& entry : expected)
            EXPECT_EQ(cache.find(entry.first), VK_NULL_HANDLE);
    }
}

} // namespace
} // namespace dornel::platform::gpu::testing
