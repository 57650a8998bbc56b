#pragma once
/// The descriptor sets written in the frame being recorded, found again by their contents (a run of words:
/// the set layout, then each binding's handles), so that draws alternating between bindings reuse a set.
/// Keys live in one word array and the index is open addressing, so after the first frames have grown the
/// storage, `clear` and the finds and adds of a steady frame allocate nothing.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dornel::platform::gpu {

class FrameSetCache {
public:
    /// The set recorded for these contents in this frame, or VK_NULL_HANDLE.
    VkDescriptorSet find(std::span<const uint64_t> contents) const;
    /// Records `set` for `contents`; the contents must not be present yet.
    void add(std::span<const uint64_t> contents, VkDescriptorSet set);
    /// Forgets every set (they die with the frame's descriptor pools), keeping the storage.
    void clear();
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t hash;
        uint32_t first; ///< index of the first word in `words_`
        uint32_t count;
        VkDescriptorSet set;
    };
    static constexpr int32_t kEmpty = -1;

    static uint64_t hashOf(std::span<const uint64_t> contents);
    bool matches(const Entry& e, uint64_t hash, std::span<const uint64_t> contents) const;
    void grow();

    std::vector<uint64_t> words_;
    std::vector<Entry> entries_;
    std::vector<int32_t> slots_; ///< entry indices, kEmpty where free; the size is a power of two
};

} // namespace dornel::platform::gpu
