/*
 * Finds a descriptor set again by the words it was written from, through a linear-probing table of
 * indices into an entry list. A find hashes the words and walks from the home slot until it meets
 * an equal entry or a free slot. An add appends the entry and its words, then takes the first free
 * slot on the same walk. Growing rebuilds the table alone, from the stored hashes.
 */
#include "platform/gpu/detail/FrameSetCache.h"

#include <algorithm>

namespace dornel::platform::gpu {

uint64_t FrameSetCache::hashOf(std::span<const uint64_t> contents)
{
    uint64_t h = 1469598103934665603ull;
    for (uint64_t w : contents)
        h = (h ^ w) * 1099511628211ull;
    return h;
}

bool FrameSetCache::matches(const Entry& e, uint64_t hash, std::span<const uint64_t> contents) const
{
    // The length test also keeps std::equal within this entry's own words.
    return e.hash == hash && e.count == contents.size() &&
           std::equal(contents.begin(), contents.end(), words_.begin() + e.first);
}

VkDescriptorSet FrameSetCache::find(std::span<const uint64_t> contents) const
{
    // Before the first add there is no table, and size() - 1 would wrap.
    if (slots_.empty())
        return VK_NULL_HANDLE;
    const uint64_t hash = hashOf(contents);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const int32_t index = slots_[at];
        if (index == kEmpty)
            return VK_NULL_HANDLE;
        if (matches(entries_[size_t(index)], hash, contents))
            return entries_[size_t(index)].set;
    }
}

void FrameSetCache::add(std::span<const uint64_t> contents, VkDescriptorSet set)
{
    // Keep the table at most half full, so that a probe meets a free slot soon.
    if ((entries_.size() + 1) * 2 > slots_.size())
        grow();
    const uint64_t hash = hashOf(contents);
    entries_.push_back({hash, uint32_t(words_.size()), uint32_t(contents.size()), set});
    words_.insert(words_.end(), contents.begin(), contents.end());
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at] != kEmpty)
        at = (at + 1) & mask;
    slots_[at] = int32_t(entries_.size() - 1);
}

void FrameSetCache::grow()
{
    // Starting at 64 and doubling keeps the size a power of two, as the mask needs.
    slots_.assign(std::max<size_t>(64, slots_.size() * 2), kEmpty);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t at = entries_[i].hash & mask;
        while (slots_[at] != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = int32_t(i);
    }
}

void FrameSetCache::clear()
{
    words_.clear();
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), kEmpty);
}

} // namespace dornel::platform::gpu
