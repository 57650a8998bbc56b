/*
 * Keeps decoded archive blocks and raw file blocks in memory, in two slot lists behind one mutex.
 * Each list pairs a linked list in order of use with a hash map of iterators into it, so a hit
 * relinks a node and moves no data. Bytes come in through the keep functions and go out through
 * the copy functions. Slot pointers hold only while the mutex is held, so both copy before leaving
 * it. The free functions at the end hand the size settings to the single instance.
 */
#include "sfs/BlockCaches.h"

#include <cstdlib>
#include <cstring>

namespace sfslib {
namespace {

constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kDecodedSlotSize = 32768;
constexpr uint64_t kFreeKey = ~uint64_t(0);

/// A page-aligned buffer of whole pages; null when memory runs out. It is left as it comes: a slot is always
/// written before it is read, and a large one then costs only the pages written.
std::unique_ptr<uint8_t, void (*)(void*)> allocatePages(uint32_t bytes) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 5000 bytes become 8192
    // while 8192 stays as it is.
    size_t rounded = (size_t(bytes) + kPageSize - 1) / kPageSize * kPageSize;
    return {static_cast<uint8_t*>(std::aligned_alloc(kPageSize, rounded)), &std::free};
}

}  // namespace

CacheList::CacheList(uint32_t slotSize, uint32_t minimumSlots) : m_slotSize(slotSize), m_minimumSlots(minimumSlots) {}

const uint8_t* CacheList::find(uint64_t owner, uint64_t key) {
    auto found = m_lookup.find(Key{owner, key});
    if (found == m_lookup.end()) {
        return nullptr;
    }
    // Splicing relinks the node in place, so the iterators stored in m_lookup stay valid.
    m_slots.splice(m_slots.begin(), m_slots, found->second);
    return found->second->data.get();
}

// Owner 0 marks a free slot, so callers must pass a non-zero owner. The caller has to fill the
// slot, because the key is findable as soon as this returns.
uint8_t* CacheList::take(uint64_t owner, uint64_t key) {
    if (m_slots.empty()) {
        return nullptr;
    }
    auto found = m_lookup.find(Key{owner, key});
    Slots::iterator slot;
    if (found != m_lookup.end()) {
        slot = found->second;
    } else {
        slot = m_slots.begin();
        while (slot != m_slots.end() && slot->owner != 0) {
            ++slot;
        }
        if (slot == m_slots.end()) {
            slot = std::prev(m_slots.end());
            // The old key must leave m_lookup before the slot is rekeyed, or a lookup of the old
            // block would return the new block's bytes.
            release(slot);
        }
        slot->owner = owner;
        slot->key = key;
        m_lookup.emplace(Key{owner, key}, slot);
    }
    m_slots.splice(m_slots.begin(), m_slots, slot);
    return slot->data.get();
}

void CacheList::release(Slots::iterator slot) {
    if (slot->owner != 0) {
        m_lookup.erase(Key{slot->owner, slot->key});
    }
    slot->owner = 0;
    slot->key = kFreeKey;
}

void CacheList::drop(uint64_t owner, uint64_t key) {
    auto found = m_lookup.find(Key{owner, key});
    if (found != m_lookup.end()) {
        release(found->second);
    }
}

// Walks all slots, since the map cannot be searched by owner alone. Releasing leaves the node in
// the list, so the loop's iterator stays good.
void CacheList::forget(uint64_t owner) {
    for (auto slot = m_slots.begin(); slot != m_slots.end(); ++slot) {
        if (slot->owner == owner) {
            release(slot);
        }
    }
}

// Growth that runs out of memory keeps the slots gained so far. A target that is no multiple of
// the slot size is overshot and then trimmed: with 5000-byte slots and a target of 32768, seven
// slots (35000) shrink to six (30000).
void CacheList::resize(uint64_t target) {
    while (totalBytes() < target) {
        CacheSlot slot;
        slot.data = allocatePages(m_slotSize);
        if (!slot.data) {
            return;
        }
        m_slots.push_back(std::move(slot));
    }
    while (totalBytes() > target && m_slots.size() > m_minimumSlots) {
        // Removes the map entry first, which would otherwise point to a destroyed node.
        release(std::prev(m_slots.end()));
        m_slots.pop_back();
    }
}

// Ignores the minimum slot count: the list has no slots until resize() is called.
void CacheList::reshape(uint32_t slotSize) {
    m_lookup.clear();
    m_slots.clear();
    m_slotSize = slotSize;
}

BlockCaches::BlockCaches() : m_decoded(kDecodedSlotSize, 1), m_raw(kRawStartBlockSize, 0) {}

BlockCaches& BlockCaches::instance() {
    static BlockCaches caches;
    return caches;
}

bool BlockCaches::start() {
    std::lock_guard lock(m_lock);
    m_decoded.reshape(kDecodedSlotSize);
    m_raw.reshape(kRawStartBlockSize);
    // 262144 / 32768 gives 8 slots; fewer are accepted when memory is short, as long as there is
    // one.
    m_decoded.resize(kDecodedStartBytes);
    return m_decoded.slotCount() >= 1;
}

void BlockCaches::stop() {
    std::lock_guard lock(m_lock);
    m_decoded.reshape(kDecodedSlotSize);
    m_raw.reshape(kRawStartBlockSize);
}

bool BlockCaches::copyDecoded(uint64_t owner, uint32_t block, uint32_t inside, void* dst, uint32_t count) {
    std::lock_guard lock(m_lock);
    const uint8_t* data = m_decoded.find(owner, block);
    if (!data) {
        return false;
    }
    std::memcpy(dst, data + inside, count);
    return true;
}

void BlockCaches::keepDecoded(uint64_t owner, uint32_t block, const void* data) {
    std::lock_guard lock(m_lock);
    // After stop() the list has no slots, so one is made on demand.
    if (m_decoded.slotCount() == 0) {
        m_decoded.resize(kDecodedSlotSize);
    }
    if (uint8_t* slot = m_decoded.take(owner, block)) {
        // Always copies a full slot, so data must be 32768 bytes long even when the block decoded
        // to fewer.
        std::memcpy(slot, data, kDecodedSlotSize);
    }
}

void BlockCaches::patchDecoded(uint64_t owner, uint32_t block, uint32_t inside, const void* src, uint32_t count) {
    std::lock_guard lock(m_lock);
    // Checking first keeps a miss from claiming a slot that would hold only the patched bytes. On
    // a hit, take() returns the same slot, writable.
    if (m_decoded.find(owner, block)) {
        std::memcpy(m_decoded.take(owner, block) + inside, src, count);
    }
}

void BlockCaches::dropDecoded(uint64_t owner, uint32_t block) {
    std::lock_guard lock(m_lock);
    m_decoded.drop(owner, block);
}

bool BlockCaches::rawEnabled() {
    std::lock_guard lock(m_lock);
    return m_raw.slotCount() > 0;
}

uint32_t BlockCaches::rawBlockSize() {
    std::lock_guard lock(m_lock);
    return m_raw.slotSize();
}

bool BlockCaches::copyRaw(uint64_t owner, uint64_t start, uint32_t inside, void* dst, uint32_t count) {
    std::lock_guard lock(m_lock);
    const uint8_t* data = m_raw.find(owner, start);
    // The sum is formed in 64 bits so it cannot wrap. With 8192-byte slots, inside 8000 and count
    // 200 reach 8200 and count as a miss.
    if (!data || uint64_t(inside) + count > m_raw.slotSize()) {
        return false;
    }
    std::memcpy(dst, data + inside, count);
    return true;
}

void BlockCaches::keepRaw(uint64_t owner, uint64_t start, uint32_t blockSize, const void* data, uint32_t size) {
    std::lock_guard lock(m_lock);
    // A block read for another block size would leave the end of a larger slot unwritten.
    if (blockSize != m_raw.slotSize() || size > blockSize || start % blockSize != 0) {
        return;
    }
    if (uint8_t* slot = m_raw.take(owner, start)) {
        std::memcpy(slot, data, size);
    }
}

void BlockCaches::forget(uint64_t owner) {
    std::lock_guard lock(m_lock);
    m_decoded.forget(owner);
    m_raw.forget(owner);
}

void BlockCaches::setSize(int cache, int bytes) {
    std::lock_guard lock(m_lock);
    // Rounds down to multiples of 32768 for both caches: 100000 becomes 98304, which is 3 decoded
    // slots or 12 raw slots of 8192. Negative sizes become 0, which empties cache 0, while cache 1
    // keeps one slot.
    uint64_t target = bytes < 0 ? 0 : uint64_t(bytes) / kDecodedSlotSize * kDecodedSlotSize;
    if (cache == 0) {
        m_raw.resize(target);
    } else if (cache == 1) {
        m_decoded.resize(target < kDecodedSlotSize ? kDecodedSlotSize : target);
    }
}

int BlockCaches::size(int cache) {
    std::lock_guard lock(m_lock);
    if (cache == 0) {
        return static_cast<int>(m_raw.totalBytes());
    }
    if (cache == 1) {
        return static_cast<int>(m_decoded.totalBytes());
    }
    return 0;
}

void BlockCaches::setBlockSize(int cache, int bytes) {
    // A block size below one byte would make a slot that holds nothing: it is ignored.
    if (cache != 0 || bytes < 1) {
        return;
    }
    std::lock_guard lock(m_lock);
    // Setting the current size again returns early and so keeps the cached blocks.
    if (uint32_t(bytes) == m_raw.slotSize()) {
        return;
    }
    // Taken before reshape(), which drops the total to 0. A cache of 32768 bytes changed to
    // 16384-byte blocks comes back with 2 slots; an empty one stays empty.
    uint64_t total = m_raw.totalBytes();
    m_raw.reshape(uint32_t(bytes));
    m_raw.resize(total);
}

int BlockCaches::blockSize(int cache) {
    std::lock_guard lock(m_lock);
    if (cache == 0) {
        return static_cast<int>(m_raw.slotSize());
    }
    return cache == 1 ? static_cast<int>(kDecodedSlotSize) : 0;
}

}  // namespace sfslib

void SFS_SetCacheSize(int cache, int bytes) {
    sfslib::BlockCaches::instance().setSize(cache, bytes);
}

void SFS_GetCacheSize(int cache, int* bytes) {
    if (bytes) {
        *bytes = sfslib::BlockCaches::instance().size(cache);
    }
}

void SFS_SetCacheBlockSize(int cache, int bytes) {
    sfslib::BlockCaches::instance().setBlockSize(cache, bytes);
}

void SFS_GetCacheBlockSize(int cache, int* bytes) {
    if (bytes) {
        *bytes = sfslib::BlockCaches::instance().blockSize(cache);
    }
}
