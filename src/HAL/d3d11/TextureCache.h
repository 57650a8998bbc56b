#pragma once
/// The streaming texture cache: material textures loaded from files at a level of detail that follows their
/// use and the video-memory budget. Each cached file is an entry; the material layer creates one for every
/// texture reference whose parameters ask for stored mips, requests a level each time it binds the texture,
/// and releases the entry with the reference. Once a frame `Process` moves every entry's level towards what
/// was asked, pushes all levels coarser while the estimated memory is over the budget, and reloads the
/// entries whose level moved far enough, the most needed first, through the texture loader. A level of
/// detail runs from 0 (the file's full size) to 5 (five levels down); a load at level n starts at mip n.
///
/// Level changes are damped: a level must hold for 300 ms and leave the band [L - 0.5, L + 1.3] around the
/// loaded level L before a reload, and levels drift coarser 200 times slower than finer. One pass decides at
/// most 1024 entries and, after the first frames, loads about 16 MiB of estimated texture data at most.
/// An entry's first texture is loaded at once; a reload is read and given its levels on the loader's worker
/// and swapped in by a later pass, the entry keeping its texture meanwhile.
/// Render thread only, but for the loader's worker, which touches only the requests handed to it.

#include "core/Event.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace corelib {

class I_Texture;
class TexParameters_t;
struct TextureLoadRequest;

/// One cached file.
struct TextureCacheEntry {
    char fileName[256] = {};       ///< empty once released
    TexParameters_t* params = nullptr;  ///< one reference
    void* userValue = nullptr;     ///< the owner, handed to load-event listeners
    uint32_t width = 256, height = 256;  ///< the file's level 0, once loaded
    float wantedLod = 99.0f;       ///< the finest level asked since the last pass; 99: none
    float lod = 5.0f;
    int32_t intLod = 5;            ///< trunc(lod + 0.2) at the last decision
    int32_t lastUsedFrame = 0;
    int32_t useCount = 0;
    uint32_t lodChangeTick = 0;    ///< when intLod last changed
    TextureLoadRequest* request = nullptr;  ///< the load in progress (maybe on the loader's worker)
    int32_t loadLod = 5;           ///< the level the last load started from
    I_Texture* texture = nullptr;  ///< one reference
    I_Texture* newTexture = nullptr;  ///< built by a load, waiting for the swap
    bool failed = false;           ///< a load gave no texture: not loaded again until the device comes back
};

class TTextureCache {
public:
    static constexpr float kNoLod = 99.0f;
    static constexpr float kCoarsest = 5.0f;
    static constexpr int kMaxCandidates = 1024;

    /// Makes the cache when there is none. The render queue makes it, before it starts the loader.
    static void Init();
    /// Frees the cache with every entry (no reference may hold one any more), once the loader has stopped.
    static void Done();

    /// A new entry with its level-5 load done.
    TextureCacheEntry* CreateEntry(const char* fileName, TexParameters_t* params, void* userValue);
    /// Freed by a later Process, once no load is in progress.
    void ReleaseEntry(TextureCacheEntry* entry);
    /// Counts a use in this frame; the texture, or the render manager's blank texture while there is none.
    I_Texture* Use(TextureCacheEntry* entry);
    /// Asks for at most the quality skip + bias.
    void RequestLod(TextureCacheEntry* entry, float bias);
    /// Asks for at most this level (quality skip included).
    static void Want(TextureCacheEntry* entry, float level);
    void Process(bool force);
    /// True when every entry has a texture or failed to load one.
    bool IsAllLoaded() const;
    bool IsStable() const { return !m_loading; }
    /// The device goes: entries their owners released are freed, the others lose their textures and load
    /// again when the device is back.
    void ReleaseAll();
    /// A load's texture, made from the file's level `level` on, waiting for the swap (under the swap lock).
    void Completed(TextureCacheEntry& entry, I_Texture* texture, int32_t level);

    /// Raised with an entry's userValue after a load has been swapped in, when its parameters ask for it.
    event<void*>& LoadEvent() { return m_loadEvent; }
    void SetBudget(uint64_t bytes) { m_budget = bytes; }
    int EntryCount() const { return static_cast<int>(m_entries.size() + m_newEntries.size()); }

    /// The entry's estimated size in bytes.
    static uint64_t EstimatedSize(const TextureCacheEntry& entry);
    /// The millisecond tick (replaceable in tests); null restores the system's.
    static void setTickSource(uint32_t (*ticks)());
    static uint32_t Ticks();

private:
    TTextureCache() = default;
    void Intake();
    void Drift(bool overBudget, float rate);
    /// The candidates' count after deciding the entries with this bias.
    int Decide(float bias);
    void LoadCandidates(int candidates);
    void SwapAll();
    bool Swap(TextureCacheEntry& entry);
    static void Release(TextureCacheEntry& entry);
    uint64_t TotalSize() const;

    std::vector<TextureCacheEntry*> m_newEntries;
    std::vector<TextureCacheEntry*> m_entries;
    std::vector<TextureCacheEntry*> m_released;
    bool m_loading = false;
    uint64_t m_budget = 330ull << 20;
    int32_t m_lastFrame = -1;
    uint32_t m_lastTick = 0;
    std::mutex m_newLock;
    std::recursive_mutex m_swapLock;
    std::recursive_mutex m_releaseLock;
    event<void*> m_loadEvent;
    float m_priorities[kMaxCandidates] = {};
    uint32_t m_keys[kMaxCandidates] = {};
    uint32_t m_indices[kMaxCandidates] = {};
    uint32_t m_keyScratch[kMaxCandidates] = {};
    uint32_t m_indexScratch[kMaxCandidates] = {};

};

/// The one cache, from Init to Done; null otherwise.
extern TTextureCache* g_pTextureCache;

/// The number of top mip levels the texture-quality setting drops (3, 2, 1, 0 from "Downscaled8x" up).
int GetTextureQualitySkip();

/// Points the material layer's cache hooks and the context's process and release hooks at the cache.
void InstallTextureCacheHooks();

}  // namespace corelib
