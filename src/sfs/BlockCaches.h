#pragma once
/// The two block caches of the archives, behind one lock.
///
/// Cache 1 holds decoded blocks (32768-byte slots, keyed by archive and block number; never fewer than one
/// slot; 8 slots after start-up). Cache 0 holds raw file bytes of archives read in mode 2 (slots of the cache-0
/// block size, 8192 after start-up, keyed by archive and the file offset of the slot's first byte; empty after
/// start-up). Each list is kept in most-recently-used order: a hit moves its slot to the front, a miss takes a
/// free slot or else the least recently used one.
///
/// Contract: every operation takes the cache lock itself; none calls out while holding it, so the lock is
/// always the innermost one. Keys carry the archive's serial number (never reused), and forget() frees the
/// slots of an archive that goes away. Slot buffers are page-aligned.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace sfslib {

/// One list of equal-sized slots with its lookup by key. Not locked: BlockCaches holds the lock.
class CacheList {
public:
    CacheList(uint32_t slotSize, uint32_t minimumSlots);

    uint32_t slotSize() const { return m_slotSize; }
    uint64_t totalBytes() const { return uint64_t(m_slots.size()) * m_slotSize; }
    size_t slotCount() const { return m_slots.size(); }

    /// The data of the slot keyed (owner, key), moved to the front; null on a miss.
    const uint8_t* find(uint64_t owner, uint64_t key);
    /// A slot for (owner, key): the one holding it, else a free one or the least recently used, moved to the
    /// front and keyed. Its data is whatever it held; fill it before the lock is left. Null with no slots.
    uint8_t* take(uint64_t owner, uint64_t key);
    /// Frees the slot keyed (owner, key), if any.
    void drop(uint64_t owner, uint64_t key);
    /// Frees every slot of owner.
    void forget(uint64_t owner);
    /// Adds slots until the total reaches target or allocation fails; removes slots from the end while the
    /// total is above it, keeping the minimum.
    void resize(uint64_t target);
    /// Empties the list and changes the slot size.
    void reshape(uint32_t slotSize);

private:
    struct CacheSlot {
        uint64_t owner = 0;  ///< 0: free
        uint64_t key = ~uint64_t(0);
        std::unique_ptr<uint8_t, void (*)(void*)> data{nullptr, nullptr};
    };
    struct Key {
        uint64_t owner, key;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.owner * 0x9E3779B97F4A7C15ull ^ k.key); }
    };
    using Slots = std::list<CacheSlot>;

    void release(Slots::iterator slot);

    uint32_t m_slotSize;
    uint32_t m_minimumSlots;
    Slots m_slots;
    std::unordered_map<Key, Slots::iterator, KeyHash> m_lookup;
};

/// The process's archive caches: decoded blocks (cache 1) and raw mode-2 file blocks (cache 0).
class BlockCaches {
public:
    static constexpr uint32_t kDecodedStartBytes = 262144;
    static constexpr uint32_t kRawStartBlockSize = 8192;

    /// The one instance. Made on first use; start() and stop() bring it back to its start-up state.
    static BlockCaches& instance();

    /// Start-up state: cache 1 at 262144 bytes, cache 0 empty with block size 8192. False when not even one
    /// cache-1 slot could be had.
    bool start();
    /// Releases every slot.
    void stop();

    /// Copies count bytes at `inside` of the decoded block; false on a miss.
    bool copyDecoded(uint64_t owner, uint32_t block, uint32_t inside, void* dst, uint32_t count);
    /// Keeps a decoded block (32768 bytes).
    void keepDecoded(uint64_t owner, uint32_t block, const void* data);
    /// Changes bytes of a decoded block in the cache, when it is there (after a write to disk).
    void patchDecoded(uint64_t owner, uint32_t block, uint32_t inside, const void* src, uint32_t count);
    /// Frees the cached decoded block.
    void dropDecoded(uint64_t owner, uint32_t block);

    /// Whether cache 0 has slots; its block size.
    bool rawEnabled();
    uint32_t rawBlockSize();
    /// Copies count bytes at `inside` of the raw block starting at file offset `start`; false on a miss.
    bool copyRaw(uint64_t owner, uint64_t start, uint32_t inside, void* dst, uint32_t count);
    /// Keeps the first `size` bytes of the raw block at file offset `start` that was read for the block size
    /// `blockSize`: all of it, or less where the file ends inside the block (the rest of the slot is never read
    /// then). Nothing when the block size has changed since, or start is no multiple of it.
    void keepRaw(uint64_t owner, uint64_t start, uint32_t blockSize, const void* data, uint32_t size);

    /// Frees every slot of both caches that holds bytes of owner.
    void forget(uint64_t owner);

    /// The cache-size calls of the file API: cache 0 or 1; other numbers do nothing (sizes answer 0).
    void setSize(int cache, int bytes);
    int size(int cache);
    void setBlockSize(int cache, int bytes);
    int blockSize(int cache);

private:
    BlockCaches();

    std::mutex m_lock;
    CacheList m_decoded;
    CacheList m_raw;
};

}  // namespace sfslib

/// The cache-size calls of the file API (cache 0: raw mode-2 blocks; cache 1: decoded blocks).
void SFS_SetCacheSize(int cache, int bytes);
/// Stores slots x slot size of cache 0 or 1, 0 for any other number.
void SFS_GetCacheSize(int cache, int* bytes);
/// Cache 0 only: empties it, changes its block size and grows it back to its previous total. A size below 1
/// and other cache numbers are ignored.
void SFS_SetCacheBlockSize(int cache, int bytes);
/// Stores the cache-0 block size for 0, 32768 for 1, 0 otherwise.
void SFS_GetCacheBlockSize(int cache, int* bytes);
