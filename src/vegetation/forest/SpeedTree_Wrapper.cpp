// The forest object: the singleton, construction and destruction, the device release and restore, the
// block events and the entry of each render pass.
#include "vegetation/forest/SpeedTree_Wrapper.h"

#include <cstring>
#include <new>

#include "core/Error.h"
#include "HAL/d3d11/TextureManager.h"
#include "core/Memory.h"
#include "frame/RenderPassMode.h"
#include "frame/shadow/I_Shadows.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/ForestSettings.h"

namespace {

SpeedTree_Wrapper* g_forest = nullptr;
ForestSpeciesHooks g_speciesHooks;

/// The tree layer's larger blocks come from the engine allocator.
class CCustomAllocator final : public SpeedTree::CAllocator {
public:
    void* Alloc(std::size_t bytes, SpeedTree::EAllocationType) override { return corelib::mem_alloc(bytes); }
    void Free(void* block, SpeedTree::EAllocationType) override {
        if (block) {
            corelib::mem_free(block);
        }
    }
};

CCustomAllocator g_allocator;
// Must stay below g_allocator: objects of one source file are constructed in the order of their
// definitions.
SpeedTree::CAllocatorInterface g_allocatorRegistration(&g_allocator);

/// The split from which the shadow passes draw billboards too.
constexpr int kFirstBillboardSplit = 2;

}  // namespace

ForestSpeciesHooks& forestSpeciesHooks() {
    return g_speciesHooks;
}

// ---- singleton

SpeedTree_Wrapper* createSpeedTree(HFLand* land) {
    // Catches everything because construct() throws a plain string when the cells do not fit, and
    // other allocations may throw their own types. The pointer is assigned only after the
    // constructor returns, so getSpeedTree() does not yet give the new forest while it is being
    // built.
    try {
        g_forest = new SpeedTree_Wrapper(land);
    } catch (...) {
        g_forest = nullptr;
    }
    return g_forest;
}

void destroySpeedTree() {
    delete g_forest;
    g_forest = nullptr;
}

SpeedTree_Wrapper* getSpeedTree() {
    return g_forest;
}

// ---- lifetime

SpeedTree_Wrapper::SpeedTree_Wrapper(HFLand* land)
    : m_ownLand(std::make_unique<HeightFieldForestLand>(land)), m_land(m_ownLand.get()) {
    construct();
}

SpeedTree_Wrapper::SpeedTree_Wrapper(ForestLand& land) : m_land(&land) {
    construct();
}

void SpeedTree_Wrapper::construct() {
    for (auto& bound : m_bounds) {
        bound.store(0);
    }
    m_bounds[0] = 2049;
    m_bounds[1] = 2049;
    m_bounds[2] = -1;
    m_bounds[3] = -1;
    try {
        m_cells.resize(kWindowCells);
    } catch (const std::bad_alloc&) {
        corelib::WARNING("No memory for trees!");
        throw "No memory for trees!";
    }
    // One buffer per species and level, stored species by species: GetInstancingBuffer(2, 1) reads
    // entry 2 * kLevels + 1.
    m_instancingBuffers.resize(static_cast<size_t>(kMaxSpecies * kLevels));
    for (auto& buffer : m_instancingBuffers) {
        buffer = std::make_unique<SpeedTree::InstancingBuffer>();
    }
    m_density.assign(static_cast<size_t>(kDensityTexels * kDensityTexels), 0);
    // The callbacks are plain functions without captures, so the object travels as the target
    // pointer and is cast back. Release and restore are virtual and reach an override once
    // construction is over.
    node().target = this;
    node().release = [](void* self) { static_cast<SpeedTree_Wrapper*>(self)->ReleaseAll(); };
    node().restore = [](void* self) { static_cast<SpeedTree_Wrapper*>(self)->InitShaders(); };
    Register();
    OnBlockDataChanged().Subscribe(this, this, [](void* self, THFBlock* block) {
        static_cast<SpeedTree_Wrapper*>(self)->LoadBlockTrees(block);
    });
    OnBlockUnloaded().Subscribe(this, this, [](void* self, THFBlock* block) {
        static_cast<SpeedTree_Wrapper*>(self)->UnloadBlockTrees(block);
    });
    // Inside the constructor this virtual call runs this class's own version, even for a derived
    // object.
    InitShaders();
    LoadTrees();
}

// The order matters. The tasks end before anything they may use goes; ReleaseAll still needs the
// cells and the species, because it empties the first and hands the second to the release hook;
// the library is shut down only after the last species is deleted.
SpeedTree_Wrapper::~SpeedTree_Wrapper() {
    m_tasks.wait();
    ReleaseAll();
    m_cells.clear();
    m_cull.Clear();
    m_forest.DeleteSpecies();
    SpeedTree::CCore::ShutDown();
    Unregister();
}

// Runs on a device release and again from the destructor, so each step must bear being repeated:
// pointers are nulled and the block table is skipped once it is gone. Species, cells and stores
// survive as objects, ready for the restore.
void SpeedTree_Wrapper::ReleaseAll() {
    m_tasks.wait();
    // Walks the window in world cell coordinates, which start at the window's origin. The test for
    // an empty vector covers a forest without cells.
    for (int r = 0; r < kWindow && !m_cells.empty(); ++r) {
        for (int c = 0; c < kWindow; ++c) {
            SetCellState(m_originX + c, m_originY + r, Empty, 0);
        }
    }
    // The cell lists hold pointers to cells that have just been emptied.
    m_cull.Clear();
    if (m_blockTextures) {
        for (int j = 0; j < kBlockTable; ++j) {
            for (int i = 0; i < kBlockTable; ++i) {
                releaseBlockTexture(i, j);
            }
        }
    }
    m_blockTextures.reset();
    for (corelib::I_Texture*& texture : m_farTextures) {
        if (texture && corelib::TexMan) {
            corelib::TexMan->DeleteTexture(&texture);
        }
        // Nulled even when the texture manager is already gone, so that no stale pointer stays
        // behind.
        texture = nullptr;
    }
    // Compact and Grow work only on a changed store and shrink it to the blocks still in use. The
    // buffer goes last: releasing it marks a store that still has bytes as changed, and the next
    // Upload then makes a new buffer.
    for (TSolidMemList& store : m_billboardStores) {
        store.Compact();
        store.Grow();
        store.ReleaseVertexBuffer();
    }
    for (auto& buffer : m_instancingBuffers) {
        buffer->ReleaseVertexBuffer();
    }
    const ForestSpeciesHooks& hooks = forestSpeciesHooks();
    if (hooks.releaseGraphics) {
        for (SpeedTree::CCore* species : m_forest.Species()) {
            hooks.releaseGraphics(species);
        }
    }
    for (auto& pass : m_shaders) {
        pass[0] = pass[1] = nullptr;  // the shader manager owns and releases them
    }
    m_farShaders[0] = m_farShaders[1] = nullptr;
    for (auto& kind : m_states) {
        kind[0].ReleaseStateBlocks();
        kind[1].ReleaseStateBlocks();
    }
    m_lastFrame = -1;
}

// ---- block events

void SpeedTree_Wrapper::LoadBlockTrees(THFBlock* block) {
    if (!block) {
        return;
    }
    // Words 0 and 1 are the block's indices. Word 5 carries the bits of a float, copied out with
    // memcpy because reading them through a float pointer would break the aliasing rules. Zero or
    // more means the block has a forest; a negative value or a NaN means none, and AnnounceBlock
    // then removes its trees.
    uint32_t info[8];
    block->GetBlockInfo(info);
    float second = 0.0f;
    std::memcpy(&second, &info[5], sizeof second);
    AnnounceBlock(static_cast<int>(info[0]), static_cast<int>(info[1]), second >= 0.0f);
}

void SpeedTree_Wrapper::UnloadBlockTrees(THFBlock* block) {
    if (!block) {
        return;
    }
    uint32_t info[8];
    block->GetBlockInfo(info);
    RemoveBlock(static_cast<int>(info[0]), static_cast<int>(info[1]));
}

// ---- drawing

void SpeedTree_Wrapper::Render() {
    // The passes read the cull results, so the worker tasks must have finished. Passes other than
    // main and shadow draw nothing.
    m_tasks.wait();
    const uint32_t mode = corelib::GetRenderPassMode();
    if (mode == corelib::kPassMain) {
        renderMainPass();
    } else if (mode == corelib::kPassShadow) {
        renderShadowPass();
    }
}

void SpeedTree_Wrapper::renderMainPass() {
    if (forest::forestSetting() == forest::kForestFull) {
        RenderFarForest();
    }
    RenderBranches(m_cull);
    RenderFronds(m_cull);
    RenderLeafCards(m_cull, corelib::kPassMain, m_cullView);
    RenderLeafMeshes(m_cull);
    RenderBillboards(m_cull, corelib::kPassMain, m_cullView);
}

// Draws the same cull results as the main pass, so the trees and their levels match in both; only
// leaf cards and billboards take the split's own view.
void SpeedTree_Wrapper::renderShadowPass() {
    corelib::I_Shadows* shadows = corelib::GetGlobalShadowsObject();
    const int split = shadows ? shadows->GetCurrentCascade() : 0;
    // A split outside 0 to 3 falls back to the first view and so stays inside the array.
    const SpeedTree::CView& view = m_shadowViews[split >= 0 && split < kShadowSplits ? split : 0];
    RenderBranches(m_cull);
    RenderFronds(m_cull);
    RenderLeafCards(m_cull, corelib::kPassShadow, view);
    RenderLeafMeshes(m_cull);
    // Splits 0 and 1 go without billboards; splits 2 and 3 draw them.
    if (split >= kFirstBillboardSplit) {
        RenderBillboards(m_cull, corelib::kPassShadow, view);
    }
}
