/*
 * Keeps a square grid of height-field blocks and has one reader thread finish their render data. A
 * requested block waits in m_queue, is finished by the reader and goes into m_loaded, from where
 * PreRender announces it to the g_blockDataChanged listeners. m_queueLock guards the queue and the
 * block being read, m_loadedLock the finished list, while a block's load state tells waiting
 * callers when it is done. The queue, the reader and the finished list hold bare block pointers,
 * so loads must be stopped before the grid is rebuilt.
 */
#include "land/blocks/TBlockManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

#include "HAL/d3d11/AsyncJobQueue.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "core/Error.h"
#include "core/LibraryEvents.h"
#include "land/draw/BlockDraw.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "land/LandScale.h"
#include "land/blocks/BlockCodecs.h"
#include "land/blocks/BlockDataStorage.h"

namespace {

// Initialised at compile time, so static initialisers elsewhere may already use it.
constinit corelib::event<THFBlock*> g_blockDataChanged;

/// The managers alive, for the library's unload; made once and never freed.
struct LiveManagers {
    std::mutex lock;
    std::vector<TBlockManager*> managers;
};
LiveManagers& liveManagers() {
    static LiveManagers* const made = new LiveManagers;
    return *made;
}
constexpr auto kStatePoll = std::chrono::milliseconds(10);
/// The wait of a load at once stands in a frame: it looks more often.
constexpr auto kAtOncePoll = std::chrono::milliseconds(1);
// stopReader sets m_quit without taking m_queueLock, so its wake-up can fall between the reader's
// test and its wait; the timeout bounds how long that goes unnoticed.
constexpr auto kReaderWake = std::chrono::milliseconds(10);
constexpr int kReserved = 256;
constexpr int kSampleCount = THFBlock::kSamples * THFBlock::kSamples;
constexpr int kTypeCells = THFBlock::kTypeSide * THFBlock::kTypeSide;

}  // namespace

corelib::event<THFBlock*>& OnBlockDataChanged() {
    return g_blockDataChanged;
}

// The order must match the specs in createDefaultTextures, which pairs names and data by index.
const char* const TBlockManager::kDefaultTextureNames[kDefaultTextures] = {
    "default_heightMap", "default_RiverMap", "$$defaulBlockWaterMap", "$$blockWaterTable"};

TBlockManager::TBlockManager(HFLand* owner)
    : accessorContext(kDevicePriority), m_owner(owner), m_defaultHeights(kSampleCount, int16_t(-32)) {
    Register();
    node().target = this;
    node().release = [](void* self) { static_cast<TBlockManager*>(self)->ReleaseDevice(); };
    node().restore = [](void* self) { static_cast<TBlockManager*>(self)->RestoreDevice(); };
    const float dir[3] = {0.0f, 1.0f, 1.0f};
    // Passes the manager's own colour arrays back in as arguments, which is why SetLightParam
    // copies with memmove.
    SetLightParam(dir, m_ka, m_kd, m_third);
    RefreshLodDistances();
    // Both grids span 8192 units: one cell of 8192 here, 16 by 16 cells of 512 in the fine one.
    buildGridMesh(2, 8192.0f, m_coarseVertices, m_coarseIndices);
    buildGridMesh(17, 512.0f, m_fineVertices, m_fineIndices);
    ReadCliffTypes();
    // Uploads the meshes built above, so it has to come after them.
    RestoreDevice();
    m_queue.reserve(kReserved);
    m_loaded.reserve(kReserved);
    // The reader starts once the queues are reserved and the rest of the set-up is done, since it
    // may run at once.
    m_reader = std::thread([this] { BlockReaderThread(); });
    LiveManagers& live = liveManagers();
    std::lock_guard lock(live.lock);
    live.managers.push_back(this);
}

TBlockManager::~TBlockManager() {
    {
        // Leaves the list first, so that StopAllReaders can no longer reach a manager that is
        // being destroyed.
        LiveManagers& live = liveManagers();
        std::lock_guard lock(live.lock);
        live.managers.erase(std::remove(live.managers.begin(), live.managers.end(), this), live.managers.end());
    }
    StopLoads();
    if (corelib::VAMan || corelib::TexMan) {
        ReleaseDevice();
    }
    // The reader is joined before the blocks go, because it works on them through plain pointers.
    stopReader();
    destroyBlocks();
    Unregister();
}

// May run twice, from StopAllReaders and then from the destructor: a thread already joined is not
// joinable and is skipped.
void TBlockManager::stopReader() {
    StopLoads();
    m_quit.store(true);
    m_request.notify_all();
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void TBlockManager::StopAllReaders() {
    LiveManagers& live = liveManagers();
    // Held throughout, so no manager can finish its destruction while its reader is being stopped.
    std::lock_guard lock(live.lock);
    for (TBlockManager* manager : live.managers) {
        manager->stopReader();
    }
}

// ---- device objects

void TBlockManager::createGridMesh(GridMesh& mesh, const std::vector<land::GridVertex>& vertices,
                                   const std::vector<uint32_t>& indices) {
    mesh.vertices = corelib::VAMan->CreateVertexBuffer("heightmap render", corelib::HALUSAGE_STATIC,
                                                       corelib::VBF_NONE);
    mesh.indices = corelib::VAMan->CreateIndexBuffer("heightmap render", corelib::HALUSAGE_STATIC, corelib::INDEX_32);
    if (mesh.vertices) {
        mesh.vertices->Create(vertices.data(), uint32_t(vertices.size() * sizeof(land::GridVertex)));
    }
    if (mesh.indices) {
        mesh.indices->Create(indices.data(), uint32_t(indices.size() * sizeof(uint32_t)), 4);
    }
}

void TBlockManager::releaseGridMesh(GridMesh& mesh) {
    if (corelib::VAMan) {
        if (mesh.vertices) {
            corelib::VAMan->DeleteVertexBuffer(mesh.vertices);
        }
        if (mesh.indices) {
            corelib::VAMan->DeleteIndexBuffer(mesh.indices);
        }
    }
    // Cleared even when the buffer manager is gone, so that RestoreDevice sees null vertices and
    // builds the mesh again.
    mesh = {};
}

void TBlockManager::createDefaultTextures() {
    corelib::HALTexSamplerState sampler;
    // The same height of -32 that fills m_defaultHeights, so both defaults agree.
    const std::vector<float> heights(4 * 4, -32.0f);
    std::vector<uint8_t> river;
    for (int k = 0; k < 16; ++k) {
        river.insert(river.end(), {255, 0, 0, 255});
    }
    const std::vector<uint8_t> water(64 * 64, 255);
    const std::vector<uint8_t> table(20 * 20 * 4, 0);
    struct Spec {
        const void* data;
        corelib::HALFORMAT format;
        uint32_t side;
    };
    const Spec specs[kDefaultTextures] = {{heights.data(), corelib::HALFMT_R32F, 4},
                                          {river.data(), corelib::HALFMT_R8G8B8A8, 4},
                                          {water.data(), corelib::HALFMT_A8, 64},
                                          {table.data(), corelib::HALFMT_R8G8B8A8, 20}};
    for (int k = 0; k < kDefaultTextures; ++k) {
        m_textures[k] = corelib::TexMan->CreateTextureWithData(specs[k].data, specs[k].format, 0, sampler,
                                                               specs[k].side, specs[k].side, 1,
                                                               kDefaultTextureNames[k], 1);
    }
}

// Can be called repeatedly: the first texture and the coarse mesh's vertices each stand for their
// whole set, and what exists is kept. Without both device managers it does nothing.
void TBlockManager::RestoreDevice() {
    if (!corelib::VAMan || !corelib::TexMan) {
        return;
    }
    if (!m_textures[kDefaultHeightMap]) {
        createDefaultTextures();
    }
    if (!m_coarseMesh.vertices) {
        createGridMesh(m_coarseMesh, m_coarseVertices, m_coarseIndices);
        createGridMesh(m_fineMesh, m_fineVertices, m_fineIndices);
    }
    RestoreCliffTypes();
}

void TBlockManager::RenderCliffs(const std::vector<THFBlock*>* visible) {
    std::vector<THFBlock*> flagged;
    if (!visible) {
        // Without a list, the blocks flagged visible in the view range are drawn. The range is
        // clamped here because SetViewRange stores it unchecked.
        for (int j = std::max(m_viewJ0, 0); j <= std::min(m_viewJ1, kGridSide - 1); ++j) {
            for (int i = std::max(m_viewI0, 0); i <= std::min(m_viewI1, kGridSide - 1); ++i) {
                THFBlock* b = block(i, j);
                if (b && b->visible) {
                    flagged.push_back(b);
                }
            }
        }
        visible = &flagged;
    }
    // Types form the outer loop, so a material pass is applied and bound once per type instead of
    // once per block. A type without a usable pass is skipped.
    for (int k = 0; k < m_cliffTypes.count(); ++k) {
        land::CliffType* type = m_cliffTypes.GetCliffType(k);
        corelib::MatPainterPass* pass = type->material() ? type->material()->GetCurrentPass() : nullptr;
        if (!pass || !pass->Apply()) {
            continue;
        }
        pass->BindMaterialParams(type->material()->params, 0.0f);
        if (corelib::VAMan) {
            corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
        }
        if (land::I_VirtualTexture* vt = land::GetActiveVirtualTexture()) {
            vt->SetShaderParams(pass->program);
        }
        for (THFBlock* b : *visible) {
            if (b) {
                land::BlockDraw::RenderCliffs(*b, pass, k, nullptr);
            }
        }
    }
}

void TBlockManager::ReleaseDevice() {
    // Geometry jobs are cancelled before the cell geometry they may be working on is released.
    if (corelib::TAsyncJobQueue* jobs = corelib::g_asyncJobQueue.load()) {
        jobs->CancelAll();
    }
    releaseGridMesh(m_coarseMesh);
    releaseGridMesh(m_fineMesh);
    ReleaseCliffTypes();
    for (corelib::I_Texture*& texture : m_textures) {
        if (texture && corelib::TexMan) {
            corelib::TexMan->DeleteTexture(&texture);
        }
        texture = nullptr;
    }
    // The blocks themselves stay in the grid; only their cell geometry and render data go.
    for (auto& b : m_grid) {
        if (b) {
            b->ReleaseCellGeometry();
            if (b->GetData()) {
                UnloadBlock(b.get());
            }
        }
    }
}

void TBlockManager::buildGridMesh(int n, float spacing, std::vector<land::GridVertex>& vertices,
                                  std::vector<uint32_t>& indices) {
    vertices.resize(size_t(n) * n);
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            // The first index runs along x: vertex a * n + b lies at (a * spacing, b * spacing).
            // With n = 17 that makes 289 vertices.
            vertices[size_t(a * n + b)] = {a * spacing, b * spacing, 0.0f, 0x8080, 0};
        }
    }
    indices.clear();
    for (int b = 0; b + 1 < n; ++b) {
        for (int a = 0; a + 1 < n; ++a) {
            const uint32_t k = uint32_t(a * n + b);
            const uint32_t un = uint32_t(n);
            // Two triangles share the diagonal from k + 1 to k + n. For n = 2 the indices are 0,
            // 1, 2 and 1, 3, 2.
            indices.insert(indices.end(), {k, k + 1, k + un, k + 1, k + un + 1, k + un});
        }
    }
}

// ---- the reader thread

void TBlockManager::BlockReaderThread() {
    corelib::ThreadEventScope threadEvents;
    for (;;) {
        THFBlock* block = nullptr;
        {
            std::unique_lock lock(m_queueLock);
            if (m_queue.empty()) {
                m_request.wait_for(lock, kReaderWake, [this] { return m_quit.load() || !m_queue.empty(); });
            }
            if (m_quit.load()) {
                return;
            }
            if (m_queue.empty()) {
                continue;
            }
            block = m_queue.front();
            m_queue.erase(m_queue.begin());
            // Set under the same lock as the removal from the queue, so StopLoads and pendingLoads
            // see the block either queued or being read, never in between.
            m_reading = block;
        }
        {
            std::lock_guard finishing(m_finishLock);
            finishOrLeaveOut(*block);
        }
        // In editor mode the block returns to the not-loaded state and is not listed, so PreRender
        // does not announce it.
        if (land::editorMode()) {
            block->setLoadState(THFBlock::kNotLoaded);
        } else {
            // The state and the list change under one lock. UnloadBlock, which waits for the state
            // and then takes this lock, is thus sure to find the block in the list.
            std::lock_guard lock(m_loadedLock);
            block->setLoadState(THFBlock::kLoaded);
            m_loaded.push_back(block);
        }
        // Cleared last, after the block has been listed: StopLoads waits for this and then empties
        // m_loaded, so no block can slip in afterwards.
        std::lock_guard lock(m_queueLock);
        m_reading = nullptr;
    }
}

void TBlockManager::finishOrLeaveOut(THFBlock& block) {
    const char* failure = nullptr;
    try {
        block.FinishLoad();
        return;
    } catch (const char* kind) {
        // A null message is replaced, since the text goes to a %s format.
        failure = kind ? kind : "ERROR";
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // Nothing may leave this thread: the block goes on without the render data its files could not give (its
    // error line is in the log already), and the reader goes on with the next.
    m_abandoned.fetch_add(1);
    // The warning or the clean-up may throw too, and an exception leaving a thread's function
    // would end the process.
    try {
        corelib::WARNING("BlockReader Thread Exception: %s; block [%d, %d] is left out", failure, block.i(), block.j());
        block.LeaveOutRenderData();
    } catch (...) {
        // Out of memory again: the block keeps what the failed load made.
    }
}

void TBlockManager::RequestBlockLoad(THFBlock* block, bool urgent) {
    if (!block) {
        return;
    }
    // Released by the caller instead of the reader, and outside the queue lock. A block already
    // requested had this done at its first request.
    if (block->loadState() != THFBlock::kRequested) {
        block->ReleaseCellGeometry();  // built again from the new render data
    }
    {
        std::lock_guard lock(m_queueLock);
        // Tested again under the lock, where the state and the queue change together, so a block
        // is not queued twice.
        if (block->loadState() != THFBlock::kRequested) {
            block->setLoadState(THFBlock::kRequested);
            if (urgent) {
                m_queue.insert(m_queue.begin(), block);
            } else {
                m_queue.push_back(block);
            }
        } else if (urgent) {
            // An urgent request for a queued block swaps it with the front: A, B, C becomes C, B,
            // A for C. A block the reader already holds is not found here and is simply waited
            // for.
            auto it = std::find(m_queue.begin(), m_queue.end(), block);
            if (it != m_queue.end() && it != m_queue.begin()) {
                std::iter_swap(it, m_queue.begin());
            }
        } else {
            return;
        }
    }
    m_request.notify_one();
    if (urgent) {
        // Ends on any state other than requested, which covers a load in editor mode and one
        // dropped by StopLoads. The reader thread must not call this, as it would wait for itself.
        while (block->loadState() == THFBlock::kRequested) {
            std::this_thread::sleep_for(kStatePoll);
        }
    }
}

void TBlockManager::LoadAtOnce(const std::vector<THFBlock*>& blocks) {
    bool any = false;
    for (THFBlock* block : blocks) {
        if (block && block->loadState() == THFBlock::kNotLoaded && block->GetData()) {
            block->ReleaseCellGeometry();  // built again from the new render data
        }
    }
    {
        std::lock_guard lock(m_queueLock);
        // Walked backwards because each block goes to the front: C, B, A are inserted in turn and
        // the reader meets A, B, C.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            THFBlock* block = *it;
            if (!block || block->loadState() == THFBlock::kLoaded || !block->GetData()) {
                continue;
            }
            // Set before the queue is searched, so a block the reader already holds is waited for
            // as well.
            any = true;
            auto queued = std::find(m_queue.begin(), m_queue.end(), block);
            // Removed and inserted again at the front, so the block appears in the queue once.
            if (queued != m_queue.end()) {
                m_queue.erase(queued);
            } else if (block->loadState() == THFBlock::kRequested) {
                continue;  // the reader has it
            }
            block->setLoadState(THFBlock::kRequested);
            m_queue.insert(m_queue.begin(), block);
        }
    }
    if (!any) {
        return;
    }
    m_request.notify_one();
    const auto loading = [&] {
        return std::any_of(blocks.begin(), blocks.end(),
                           [](const THFBlock* b) { return b && b->loadState() == THFBlock::kRequested; });
    };
    // The caller stands still until none of the given blocks is requested any more.
    while (loading()) {
        std::this_thread::sleep_for(kAtOncePoll);
    }
}

// A block can be in the queue, with the reader or in the finished list; each place is cleared in
// that order before its data is released.
void TBlockManager::UnloadBlock(THFBlock* block) {
    if (!block) {
        return;
    }
    bool wasQueued = false;
    {
        std::lock_guard lock(m_queueLock);
        auto it = std::find(m_queue.begin(), m_queue.end(), block);
        if (it != m_queue.end()) {
            m_queue.erase(it);
            wasQueued = true;
        }
    }
    // A block taken out of the queue still has the requested state, and nobody would change it
    // now: waiting on it would never end.
    if (!wasQueued) {
        while (block->loadState() == THFBlock::kRequested) {
            std::this_thread::sleep_for(kStatePoll);
        }
    }
    {
        std::lock_guard lock(m_loadedLock);
        auto it = std::find(m_loaded.begin(), m_loaded.end(), block);
        // Otherwise PreRender would announce a block whose data is gone.
        if (it != m_loaded.end()) {
            m_loaded.erase(it);
        }
    }
    block->UnloadRenderData();
}

void TBlockManager::setHooks(land::BlockLoadHooks* hooks) {
    // Loads are stopped first, so the reader is not in the middle of a block when the hooks
    // change.
    StopLoads();
    // Null is replaced by the manager's own m_noHooks, so the stored pointer is not null; the
    // release order publishes what was written to the hooks before.
    m_hooks.store(hooks ? hooks : &m_noHooks, std::memory_order_release);
}

void TBlockManager::StopLoads() {
    {
        std::lock_guard lock(m_queueLock);
        for (THFBlock* block : m_queue) {
            // Frees callers waiting on the state and lets a later request queue the block again.
            block->setLoadState(THFBlock::kNotLoaded);
        }
        m_queue.clear();
    }
    // The lock is let go between checks, because the reader needs it to clear m_reading.
    for (;;) {
        {
            std::lock_guard lock(m_queueLock);
            if (!m_reading) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(m_loadedLock);
    // Blocks that were finished but not yet announced are dropped from the list and will not reach
    // the listeners.
    m_loaded.clear();
}

int TBlockManager::pendingLoads() const {
    std::lock_guard lock(m_queueLock);
    // Counts the block being read as well as those waiting.
    return int(m_queue.size()) + (m_reading ? 1 : 0);
}

// Only waits: blocks in the view range that nobody has requested do not hold it up, and it
// requests none itself.
void TBlockManager::WaitViewLoaded() {
    for (;;) {
        bool loading = false;
        for (int j = std::max(0, m_viewJ0); j <= std::min(kGridSide - 1, m_viewJ1) && !loading; ++j) {
            for (int i = std::max(0, m_viewI0); i <= std::min(kGridSide - 1, m_viewI1); ++i) {
                const THFBlock* b = m_grid[j * kGridSide + i].get();
                if (b && b->loadState() == THFBlock::kRequested) {
                    loading = true;
                    break;
                }
            }
        }
        if (!loading) {
            return;
        }
        std::this_thread::sleep_for(kStatePoll);
    }
}

bool TBlockManager::PreRender() {
    // Held while the listeners run. UnloadBlock and StopLoads take the same lock, and the reader
    // needs it to hand over a block, so a slow listener holds up loading.
    std::lock_guard lock(m_loadedLock);
    while (!m_loaded.empty()) {
        THFBlock* block = m_loaded.front();
        g_blockDataChanged.raise(block);
        m_loaded.erase(m_loaded.begin());
    }
    return false;
}

// ---- the blocks

void TBlockManager::destroyBlocks() {
    // A geometry job keeps its block until the render thread completes it: none may outlive the block.
    const bool any = std::any_of(std::begin(m_grid), std::end(m_grid), [](const auto& b) { return b != nullptr; });
    corelib::TAsyncJobQueue* jobs = corelib::g_asyncJobQueue.load();
    if (any && jobs) {
        jobs->CancelAll();
    }
    ++m_generation;
    for (auto& b : m_grid) {
        // Render data goes as an unload does, so that those who hold a block's share (the forest) hear of it.
        // The loads are stopped already: no queue or reader holds the block.
        if (b && b->GetData()) {
            b->UnloadRenderData();
        }
        b.reset();
    }
}

THFBlock* TBlockManager::GetBlockClamped(int i, int j) const {
    // Indices outside the loaded range give the nearest border block: with columns 2 to 5 loaded,
    // 9 becomes 5.
    return block(std::clamp(i, m_iMin, m_iMax), std::clamp(j, m_jMin, m_jMax));
}

bool TBlockManager::HasHeightMap(int i, int j) const {
    const THFBlock* b = block(i, j);
    return b && b->hasHeights();
}

void TBlockManager::LoadTriangulation(int iMin, int jMin, int iMax, int jMax) {
    // Must precede destroyBlocks, which assumes that no queue or reader still holds a block.
    StopLoads();
    destroyBlocks();
    m_iMin = std::clamp(iMin, 0, kGridSide - 1);
    m_jMin = std::clamp(jMin, 0, kGridSide - 1);
    // Clamped from the lower bound up, so the range holds at least one block: a minimum of 5 with
    // a maximum of 3 gives 5 to 5. Both ends are inclusive.
    m_iMax = std::clamp(iMax, m_iMin, kGridSide - 1);
    m_jMax = std::clamp(jMax, m_jMin, kGridSide - 1);
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            m_grid[j * kGridSide + i] = std::make_unique<THFBlock>(this, i, j);
        }
    }
    // Without storage the blocks exist but nothing is read into them.
    if (!m_storage) {
        return;
    }
    m_storage->OpenLandCache();
    std::vector<uint8_t> row;
    try {
        for (int j = 0; j < kGridSide; ++j) {
            const int64_t start = m_storage->ReadCacheRow(j, row);
            // A negative start means there is nothing to load for this row.
            if (start >= 0) {
                loadCacheRow(j, row, start);
            }
        }
    } catch (...) {
        // The cache is closed on failure too, and the error goes on to the caller.
        m_storage->CloseLandCache();
        throw;
    }
    m_storage->CloseLandCache();
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            m_grid[j * kGridSide + i]->LoadUserStatics();
        }
    }
    // A pass of its own: every block has its user statics before the first pass map is marked.
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            m_grid[j * kGridSide + i]->MarkPassMap();
        }
    }
}

void TBlockManager::loadCacheRow(int j, const std::vector<uint8_t>& row, int64_t rowStart) {
    // Both buffers are reused for every block of the row, so each must be filled completely each
    // time.
    std::vector<uint16_t> generated(kSampleCount);
    std::vector<uint16_t> user(kSampleCount);
    for (int i = 0; i < kGridSide; ++i) {
        THFBlock* b = block(i, j);
        const land::CacheRecord& r = m_storage->record(i, j);
        // A zero offset marks a block without a record.
        if (!b || r.offset == 0) {
            continue;
        }
        // Offsets count from the same start as rowStart: offset 5000 in a row starting at 4096 is
        // byte 904. The streams follow back to back as heights, user heights, water, ground types
        // and hash, so `at` must advance by each length, even an unused one.
        const uint8_t* at = row.data() + (int64_t(r.offset) - rowStart);
        // Each stream must fill its map and take exactly its stored length.
        auto unpackHeights = [&](const uint8_t* data, uint32_t length, uint16_t* out) {
            size_t used = 0;
            if (length == 0 || !land::unpackHeightOrTexMap(data, length, out, kSampleCount, &used) ||
                used != length) {
                corelib::INTERNAL_ERROR("BlockDataStorage::_unpackHeightOrTexMap in '%s', block [%d, %d]",
                                        m_storage->cachePath(), i, j);
            }
        };
        unpackHeights(at, r.heightBytes, generated.data());
        at += r.heightBytes;
        if (r.userBytes != 0) {
            unpackHeights(at, r.userBytes, user.data());
        } else {
            // Overwrites what the previous block left in the buffer; the marker says no sample has
            // a user height.
            std::fill(user.begin(), user.end(), THFBlock::kNoUserHeight);
        }
        at += r.userBytes;
        b->LoadHeightMapFromCache(generated.data(), user.data());
        std::vector<uint8_t> water(at, at + r.waterBytes);
        at += r.waterBytes;
        // Stays null when the record has no ground types, and is passed on that way.
        std::unique_ptr<uint8_t[]> types;
        if (r.typeBytes != 0) {
            types = std::make_unique<uint8_t[]>(kTypeCells);
            size_t used = 0;
            if (!land::unpackByteRuns(at, r.typeBytes, types.get(), kTypeCells, &used) || used != r.typeBytes) {
                corelib::INTERNAL_ERROR("Bad ground-type map in '%s', block [%d, %d]", m_storage->cachePath(), i, j);
            }
        }
        at += r.typeBytes;
        std::vector<uint8_t> hash(at, at + r.hashBytes);
        b->SetTerrainMaps(&water, &types, &hash);
    }
}

void TBlockManager::SetEditorWorkZone(int i0, int j0, int i1, int j1) {
    StopLoads();
    destroyBlocks();
    m_iMin = std::clamp(i0, 0, kGridSide - 1);
    m_jMin = std::clamp(j0, 0, kGridSide - 1);
    // The upper bounds are exclusive here, unlike in LoadTriangulation: 2 to 5 makes blocks 2, 3
    // and 4. An empty zone still gives one block.
    m_iMax = std::clamp(i1 - 1, m_iMin, kGridSide - 1);
    m_jMax = std::clamp(j1 - 1, m_jMin, kGridSide - 1);
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            auto b = std::make_unique<THFBlock>(this, i, j);
            b->CreateEmptyHeightMap();
            m_grid[j * kGridSide + i] = std::move(b);
        }
    }
    SetViewRange(m_iMin, m_jMin, m_iMax, m_jMax);
}

void TBlockManager::CreateQuadTrees() {
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            if (THFBlock* b = block(i, j)) {
                b->BuildQuadTrees();
            }
        }
    }
}

int TBlockManager::GetTileStaticObjects(int tileX, int tileY, float* out, int maxRecords) const {
    // Refused before the division, which would round tiles -31 to -1 to block 0.
    if (tileX < 0 || tileY < 0 || tileX >= kGridSide * 32 || tileY >= kGridSide * 32) {
        return 0;
    }
    // A block is 32 tiles wide: tile 70 is tile 6 of block 2.
    const THFBlock* b = block(tileX / 32, tileY / 32);
    return b ? b->GetTileStaticObjects(tileX % 32, tileY % 32, out, maxRecords) : 0;
}

void TBlockManager::GetViewRange(int* i0, int* j0, int* i1, int* j1) const {
    *i0 = m_viewI0;
    *j0 = m_viewJ0;
    *i1 = m_viewI1;
    *j1 = m_viewJ1;
}

void TBlockManager::SetViewRange(int i0, int j0, int i1, int j1) {
    m_viewI0 = i0;
    m_viewJ0 = j0;
    m_viewI1 = i1;
    m_viewJ1 = j1;
}

void TBlockManager::GetLoadedBlocks(int* i0, int* j0, int* i1, int* j1) const {
    *i0 = m_iMin;
    *j0 = m_jMin;
    *i1 = m_iMax;
    *j1 = m_jMax;
}

void TBlockManager::SetLightParam(const float dir[3], const float ka[4], const float kd[4], const float third[4]) {
    const float n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    for (int k = 0; k < 3; ++k) {
        // A zero direction is stored as it is instead of being divided by zero.
        m_lightDir[k] = n > 0.0f ? dir[k] / n : dir[k];
    }
    std::memmove(m_ka, ka, sizeof m_ka);
    std::memmove(m_kd, kd, sizeof m_kd);
    std::memmove(m_third, third, sizeof m_third);
}

void TBlockManager::GetLightParam(float dir[3], float ka[4], float kd[4], float third[4]) const {
    std::memcpy(dir, m_lightDir, sizeof m_lightDir);
    std::memcpy(ka, m_ka, sizeof m_ka);
    std::memcpy(kd, m_kd, sizeof m_kd);
    std::memcpy(third, m_third, sizeof m_third);
}

void TBlockManager::RefreshLodDistances() {
    // A copy, so later changes to the source distances take effect only after another call.
    std::memcpy(m_lodDistances, land::lodDistances(), sizeof m_lodDistances);
}

void TBlockManager::CollectStaticTypes(std::unordered_map<int, int>& hash) const {
    for (int j = m_jMin; j <= m_jMax; ++j) {
        for (int i = m_iMin; i <= m_iMax; ++i) {
            if (const THFBlock* b = block(i, j)) {
                // Covers the first buildingCount() statics, bounded by the list's real size.
                for (int k = 0; k < b->buildingCount() && k < int(b->statics().size()); ++k) {
                    // emplace leaves an existing key alone, so values already in the caller's map
                    // survive and repeated fingerprints count once.
                    hash.emplace(b->statics()[size_t(k)].fingerprint, 0);
                }
            }
        }
    }
}

const land::GridVertex* TBlockManager::GetGridMeshVertices(int which, int* count) const {
    // For any value other than -1 the count is left unwritten, so callers must check the pointer
    // first.
    if (which != -1) {
        return nullptr;
    }
    *count = int(m_fineVertices.size());
    return m_fineVertices.data();
}

bool TBlockManager::CompareBuildingTile(const land::BuildingCode& a, const land::BuildingCode& b) {
    // Compares only the tile in bits 11 to 20: bits of 5 << 11 | 300 give tile 5, whatever the
    // angle. Codes of the same tile are equivalent, so a sort may leave them in any order.
    return (a.bits >> 11 & 0x3FF) < (b.bits >> 11 & 0x3FF);
}
