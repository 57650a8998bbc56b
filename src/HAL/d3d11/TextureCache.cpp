/*
 * Keeps streamed material textures at a level of detail that follows demand and the memory budget.
 * A new entry is loaded at once at level 5, and its texture waits in `newTexture` until a swap
 * makes it visible. `Process` drives the rest in a fixed order: collect the worker's results, take
 * in new and released entries, drift the levels, decide, start loads, swap. Between passes the
 * binding code only records wishes and uses in the entry. Where locks nest, the order is new,
 * swap, release; another order could deadlock.
 */
#include "HAL/d3d11/TextureCache.h"

#include "HAL/d3d11/TextureLoader.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "frame/RadixSort.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/TexParameters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace corelib {

TTextureCache* g_pTextureCache = nullptr;

namespace {

// Added before truncation, so a level rounds up only from a fraction of about 0.8: 1.7 gives 1,
// 1.85 gives 2. The loader's `levelOf` adds the same 0.2 and has to stay equal, or the cache and
// the loader would disagree about the level to read.
constexpr float kLodRounding = 0.2f;
constexpr float kFinerShare = 0.2f;
constexpr float kCoarserShare = 0.001f;
// Doubles as the mark of a forced pass: `Drift` compares the rate with it exactly. An ordinary
// rate is at most 100 / 2000 = 0.05, so the two can't be confused.
constexpr float kForceRate = 5.0f;
constexpr uint32_t kMaxStepMs = 100;
constexpr float kRateDivisor = 2000.0f;
constexpr double kBudgetShare = 0.8;
constexpr int kIdleFrames = 1024;
constexpr float kPressureFloor = -0.15f;
constexpr float kMaxBias = 3.0f;
constexpr float kBiasPerRate = 0.3f;
constexpr uint32_t kHoldMs = 300;
constexpr float kBandBelow = 0.5f;
constexpr float kBandAbove = 1.3f;
constexpr float kMissingPriority = 5.0f;
constexpr uint64_t kLoadBytesPerPass = 16ull << 20;
constexpr int kFirstFrames = 2;
constexpr double kSizeFactor = 1.35;

uint32_t systemTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t (*g_ticks)() = systemTicks;

int intLevel(float lod) { return static_cast<int>(lod + kLodRounding); }

void dropTexture(I_Texture*& texture) {
    if (texture && TexMan) {
        TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

I_Texture* blankTexture() {
    MatTextureHooks& hooks = matTextureHooks();
    return hooks.peekBlankTexture ? hooks.peekBlankTexture() : nullptr;
}

}  // namespace

void TTextureCache::setTickSource(uint32_t (*ticks)()) { g_ticks = ticks ? ticks : systemTicks; }
uint32_t TTextureCache::Ticks() { return g_ticks(); }

void TTextureCache::Init() {
    if (!g_pTextureCache) {
        g_pTextureCache = new TTextureCache;
    }
}

// Call it after `TTextureLoader::Stop`: with no loader, `Cancel` deletes a request outright
// instead of leaving it for a later `Collect`. Entries waiting in `m_released` are still in one of
// the two lists walked here, so walking that list too would free them twice.
void TTextureCache::Done() {
    if (g_pTextureCache) {
        for (std::vector<TextureCacheEntry*>* list : {&g_pTextureCache->m_newEntries, &g_pTextureCache->m_entries}) {
            for (TextureCacheEntry* entry : *list) {
                Release(*entry);
                delete entry;
            }
        }
    }
    delete g_pTextureCache;
    g_pTextureCache = nullptr;
}

uint64_t TTextureCache::EstimatedSize(const TextureCacheEntry& entry) {
    if (entry.fileName[0] == 0) {
        return 0;
    }
    // Two bytes a pixel with a factor on top, halved for each level down. A 256 x 256 file gives
    // 131072 * 1.35 = 176947 bytes at level 0 and 176947 >> 5 = 5529 at level 5.
    const auto bytes = static_cast<uint64_t>(static_cast<float>(entry.width * entry.height * 2) * kSizeFactor);
    return bytes >> intLevel(entry.lod);
}

TextureCacheEntry* TTextureCache::CreateEntry(const char* fileName, TexParameters_t* params, void* userValue) {
    if (!fileName || std::strlen(fileName) > 255) {
        CoreERROR("textureload: too big name");
    }
    auto* entry = new TextureCacheEntry;
    std::lock_guard<std::mutex> hold(m_newLock);
    m_newEntries.push_back(entry);
    std::strcpy(entry->fileName, fileName);
    entry->params = params ? static_cast<TexParameters_t*>(params->Link()) : nullptr;
    entry->userValue = userValue;
    entry->lodChangeTick = Ticks();
    // Runs the whole load before returning, with the new-entry lock held. The texture lands in
    // `newTexture`, so `Use` still hands out the blank one until a `Process` swaps it in.
    entry->request = TTextureLoader::Post(entry);
    entry->intLod = 5;
    return entry;
}

// Queues the entry only; `Intake` frees it. Release an entry once: a second place in the list
// would be freed twice. Clearing `userValue` under the lock that `Swap` holds while raising its
// event means no listener is handed an owner that has gone.
void TTextureCache::ReleaseEntry(TextureCacheEntry* entry) {
    if (!entry) {
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_releaseLock);
    m_released.push_back(entry);
    entry->userValue = nullptr;
}

I_Texture* TTextureCache::Use(TextureCacheEntry* entry) {
    ++entry->useCount;
    entry->lastUsedFrame = g_frameCounter;
    return entry->texture ? entry->texture : blankTexture();
}

void TTextureCache::Want(TextureCacheEntry* entry, float level) {
    if (entry) {
        // The finest wish wins: asks for 3, 1 and 2 between two passes leave 1. `Drift` resets it
        // after using it.
        entry->wantedLod = std::min(entry->wantedLod, level);
    }
}

void TTextureCache::RequestLod(TextureCacheEntry* entry, float bias) {
    Want(entry, static_cast<float>(GetTextureQualitySkip()) + bias);
}

bool TTextureCache::IsAllLoaded() const {
    for (const std::vector<TextureCacheEntry*>* list : {&m_newEntries, &m_entries}) {
        for (const TextureCacheEntry* entry : *list) {
            if (!entry->texture && !entry->failed) {
                return false;
            }
        }
    }
    return true;
}

void TTextureCache::Completed(TextureCacheEntry& entry, I_Texture* texture, int32_t level) {
    std::lock_guard<std::recursive_mutex> hold(m_swapLock);
    dropTexture(entry.newTexture);
    entry.newTexture = texture;
    entry.loadLod = level;  // what was read, though the level may have moved while the worker read it
}

void TTextureCache::Release(TextureCacheEntry& entry) {
    dropTexture(entry.texture);
    dropTexture(entry.newTexture);
    if (entry.request) {
        TTextureLoader::Cancel(entry.request);
        entry.request = nullptr;
    }
    entry.fileName[0] = 0;
    GObj::UnlinkB(entry.params);
    entry.params = nullptr;
    entry.userValue = nullptr;
}

void TTextureCache::Intake() {
    {
        std::lock_guard<std::mutex> hold(m_newLock);
        m_entries.insert(m_entries.end(), m_newEntries.begin(), m_newEntries.end());
        m_newEntries.clear();
    }
    std::lock_guard<std::recursive_mutex> hold(m_releaseLock);
    for (size_t i = m_released.size(); i-- > 0;) {
        TextureCacheEntry* entry = m_released[i];
        if (entry->request) {
            continue;  // its load is swapped in first
        }
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
        Release(*entry);
        delete entry;
        m_released.erase(m_released.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

uint64_t TTextureCache::TotalSize() const {
    // Starts at 1 so that the logarithm taken in `Process` never sees zero, even with no entries.
    uint64_t total = 1;
    for (const TextureCacheEntry* entry : m_entries) {
        total += EstimatedSize(*entry);
    }
    return total;
}

// An entry nobody asked for keeps its level. From 5 with 0 wanted, the level goes to 4, then 3.2;
// from 0 with 5 wanted it gains only 0.005 in a pass. A forced pass skips the damping and sets
// level 0 for the entries asked for.
void TTextureCache::Drift(bool overBudget, float rate) {
    for (TextureCacheEntry* entry : m_entries) {
        if (entry->fileName[0] == 0) {
            continue;
        }
        if (overBudget && entry->lastUsedFrame + kIdleFrames < g_frameCounter) {
            entry->wantedLod = kCoarsest;
        }
        if (entry->wantedLod < kNoLod) {
            const float d = entry->wantedLod - entry->lod;
            entry->lod += d < 0 ? kFinerShare * d : kCoarserShare * d;
            if (rate == kForceRate) {
                entry->lod = 0.0f;
            }
            entry->wantedLod = kNoLod;
        }
    }
}

// Fills `m_priorities` and `m_indices` side by side; priority 0 means no load. The scan stops at
// 1024 candidates, and entries behind that point don't get this pass's bias either.
int TTextureCache::Decide(float bias) {
    const uint32_t now = Ticks();
    int candidates = 0;
    for (size_t index = 0; index < m_entries.size() && candidates < kMaxCandidates; ++index) {
        TextureCacheEntry& entry = *m_entries[index];
        float priority = 0.0f;
        if (entry.fileName[0] != 0) {
            entry.lod = std::clamp(entry.lod + bias, 0.0f, kCoarsest);
            if (entry.request || entry.failed) {
                priority = 0.0f;
            } else if (!entry.texture) {
                priority = kMissingPriority;
            } else {
                const int level = intLevel(entry.lod);
                if (level != entry.intLod) {
                    // Restarts the 300 ms hold, so a level that flips more often than that
                    // triggers no reload.
                    entry.lodChangeTick = now;
                }
                entry.intLod = level;
                const auto loaded = static_cast<float>(entry.loadLod);
                if (now > entry.lodChangeTick + kHoldMs) {
                    // With level 3 loaded, 2.4 scores 0.6 and 4.4 scores 1.4 * 0.5 = 0.7, while
                    // 2.6 to 4.2 is left alone. The halving puts saving memory behind gaining
                    // sharpness at the same distance.
                    if (entry.lod < loaded - kBandBelow) {
                        priority = loaded - entry.lod;
                    } else if (entry.lod > loaded + kBandAbove) {
                        priority = (entry.lod - loaded) * 0.5f;
                    }
                }
                entry.useCount = 0;
            }
        }
        if (priority != 0.0f) {
            m_priorities[candidates] = priority;
            m_indices[candidates] = static_cast<uint32_t>(index);
            ++candidates;
        }
    }
    return candidates;
}

void TTextureCache::LoadCandidates(int candidates) {
    for (int i = 0; i < candidates; ++i) {
        // The priorities are positive floats, whose bit patterns sort as unsigned integers in the
        // same order as the values, so an integer radix sort can be used.
        std::memcpy(&m_keys[i], &m_priorities[i], sizeof(uint32_t));
    }
    const auto n = static_cast<std::size_t>(candidates);
    RadixSortKeysWithIndex({m_keys, n}, {m_indices, n}, {m_keyScratch, n}, {m_indexScratch, n});
    uint64_t loaded = 0;
    // Walked from the end, where the largest keys are. The limit is tested after a load was
    // started, so a pass can exceed it by one entry's size but always makes progress.
    for (int i = candidates; i-- > 0;) {
        TextureCacheEntry& entry = *m_entries[m_indices[i]];
        entry.loadLod = intLevel(entry.lod);
        // An entry showing the blank texture gets its first one at once; a sharper or coarser copy of a
        // texture it shows is made off the render thread.
        entry.request = entry.texture ? TTextureLoader::Queue(&entry) : TTextureLoader::Post(&entry);
        loaded += EstimatedSize(entry);
        if (g_frameCounter > kFirstFrames && loaded > kLoadBytesPerPass) {
            break;
        }
    }
}

bool TTextureCache::Swap(TextureCacheEntry& entry) {
    if (!entry.request) {
        return false;
    }
    if (!entry.request->finished || (!entry.newTexture && !entry.request->failed)) {
        return true;  // still loading
    }
    if (entry.newTexture) {
        dropTexture(entry.texture);
        entry.texture = entry.newTexture;
        entry.newTexture = nullptr;
    } else {
        entry.failed = true;  // keeps what it shows; warned once by the load
    }
    TTextureLoader::Finish(entry.request);
    entry.request = nullptr;
    // Keeps `ReleaseEntry` from clearing `userValue` between the test and the call. The lock is
    // recursive, so a listener may release entries itself.
    std::lock_guard<std::recursive_mutex> hold(m_releaseLock);
    if (entry.userValue && entry.params && entry.params->raiseLoadEvent && entry.texture) {
        m_loadEvent.raise(entry.userValue);
    }
    return false;
}

void TTextureCache::SwapAll() {
    std::lock_guard<std::recursive_mutex> hold(m_swapLock);
    bool loading = false;
    for (TextureCacheEntry* entry : m_entries) {
        loading = Swap(*entry) || loading;
    }
    m_loading = m_loading || loading;
}

void TTextureCache::Process(bool force) {
    TTextureLoader::Collect();
    Intake();
    m_loading = false;
    if (!m_entries.empty() && (g_frameCounter != m_lastFrame || force)) {
        const uint32_t now0 = Ticks();
        // Unsigned subtraction stays right across a tick wrap. The cap keeps a long stall, or the
        // first pass with its last tick of 0, from counting as more than 100 ms.
        const uint32_t dt = std::min(now0 - m_lastTick, kMaxStepMs);
        m_lastTick = now0;
        const float rate = force ? kForceRate : static_cast<float>(std::max(dt, 1u)) / kRateDivisor;
        m_lastFrame = g_frameCounter;
        const bool overBudget = static_cast<double>(TotalSize()) > kBudgetShare * static_cast<double>(m_budget);
        Drift(overBudget, rate);
        // One level down halves each side, hence the root: four times the budget gives
        // log2(sqrt(4)) = 1.
        float pressure = static_cast<float>(std::log2(std::sqrt(static_cast<double>(TotalSize()) /
                                                                static_cast<double>(std::max<uint64_t>(m_budget, 1)))));
        if (pressure > kPressureFloor) {
            pressure = std::max(pressure, 0.0f);
        }
        // From about 81% of the budget to all of it the pressure is zero and levels hold. Below
        // that they sharpen slowly: at 16 ms the rate is 0.008 and the bias -0.0024. Above it the
        // pressure applies in full on each pass, up to 3 levels.
        const float bias = std::min(kMaxBias, std::max(-kBiasPerRate * rate, pressure));
        LoadCandidates(Decide(bias));
    }
    SwapAll();
}

void TTextureCache::ReleaseAll() {
    std::lock_guard<std::mutex> holdNew(m_newLock);
    std::lock_guard<std::recursive_mutex> holdSwap(m_swapLock);
    std::lock_guard<std::recursive_mutex> holdRelease(m_releaseLock);
    m_entries.insert(m_entries.end(), m_newEntries.begin(), m_newEntries.end());
    m_newEntries.clear();
    for (TextureCacheEntry* entry : m_released) {
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
        // Unlike `Intake`, this doesn't wait for a load in progress: `Release` cancels it, and the
        // loader deletes the request once it is back.
        Release(*entry);
        delete entry;
    }
    m_released.clear();
    // The entries that references still hold lose their textures only: they are loaded again once the
    // device is back, and the references never point at a freed entry.
    for (TextureCacheEntry* entry : m_entries) {
        dropTexture(entry->texture);
        dropTexture(entry->newTexture);
        if (entry->request) {
            TTextureLoader::Cancel(entry->request);
            entry->request = nullptr;
        }
        entry->lod = kCoarsest;
        entry->loadLod = static_cast<int32_t>(kCoarsest);
        entry->intLod = static_cast<int32_t>(kCoarsest);
        entry->failed = false;
    }
    // Lets the next `Process` decide even within the same frame; the entries left without a
    // texture then become candidates.
    m_lastFrame = -1;
}

int GetTextureQualitySkip() { return renderManagerSettings().TextureQualitySkip(); }

void InstallTextureCacheHooks() {
    MatTextureHooks& hooks = matTextureHooks();
    hooks.acquireCacheEntry = [](const char* file, const TexParameters_t* parameters, FObj* reference) -> void* {
        if (!g_pTextureCache) {
            return nullptr;
        }
        return g_pTextureCache->CreateEntry(file, const_cast<TexParameters_t*>(parameters), reference);
    };
    hooks.releaseCacheEntry = [](void* entry) {
        if (g_pTextureCache) {
            g_pTextureCache->ReleaseEntry(static_cast<TextureCacheEntry*>(entry));
        }
    };
    hooks.touchCacheEntry = [](void* entry, float level, int) -> I_Texture* {
        auto* cached = static_cast<TextureCacheEntry*>(entry);
        if (level >= 0.0f) {
            TTextureCache::Want(cached, level);
        }
        if (!g_pTextureCache) {
            return cached->texture;
        }
        I_Texture* texture = g_pTextureCache->Use(cached);
        // `Use` answers with the blank texture while the entry has none; the material layer gets
        // null instead.
        return texture == blankTexture() && !cached->texture ? nullptr : texture;
    };
    hooks.cacheEntryFailed = [](void* entry) { return static_cast<TextureCacheEntry*>(entry)->failed; };
    hooks.qualitySkip = GetTextureQualitySkip;
    g_contextHooks.processTextureCache = [](int force) {
        if (g_pTextureCache) {
            g_pTextureCache->Process(force != 0);
        }
    };
    g_contextHooks.emptyTextureCache = [] {
        if (g_pTextureCache) {
            g_pTextureCache->ReleaseAll();
        }
    };
}

}  // namespace corelib
