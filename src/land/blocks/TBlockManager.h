#pragma once
/// Owns the 48 x 48 grid of blocks of the current map and streams their render data.
///
/// The render thread queues load requests (`RequestBlockLoad`, load state 1); the reader thread, started
/// by the constructor and ended by the destructor, runs each block's load step and lists it as loaded
/// (state 2, set under the loaded list's lock together with the listing; a load step that fails leaves the
/// block out with one warning and the reader goes on); `PreRender` hands the loaded
/// blocks on through `OnBlockDataChanged`. `UnloadBlock` takes a block out of both lists, waiting while the
/// reader works on it. Replacing the blocks (`LoadTriangulation` again, `SetEditorWorkZone`) and the
/// destructor first stop every load, so the reader never holds a block that dies.
/// Locks: the queue lock and the loaded-list lock, never held together; the block-data lock behind every
/// block's read and write locking.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffType.h"

class HFLand;

namespace corelib {
class I_IndexBuffer;
class I_Texture;
class I_VertexBuffer;
}  // namespace corelib

namespace land {

class BlockDataStorage;

/// What the drawing side does when a block's render data has been read (textures, meshes); the default
/// does nothing.
struct BlockLoadHooks {
    virtual ~BlockLoadHooks() = default;
    virtual void onBlockLoaded(THFBlock&) {}
};

/// A grid-mesh vertex: x, y, 0 and the packed value 0x8080.
struct GridVertex {
    float x;
    float y;
    float z;
    uint16_t packed;
    uint16_t unused;
};

}  // namespace land

/// Raised on the render thread for every block whose render data the reader has finished, in load order.
corelib::event<THFBlock*>& OnBlockDataChanged();

class TBlockManager : public corelib::accessorContext {
public:
    /// Its place in the device-resource list.
    static constexpr int kDevicePriority = 50;
    /// The shared default textures, in their order.
    enum DefaultTexture { kDefaultHeightMap, kDefaultRiverMap, kDefaultWaterMap, kWaterTable, kDefaultTextures };
    static const char* const kDefaultTextureNames[kDefaultTextures];

    static constexpr int kGridSide = 48;
    static constexpr int kGridBlocks = kGridSide * kGridSide;

    explicit TBlockManager(HFLand* owner);
    ~TBlockManager() override;
    TBlockManager(const TBlockManager&) = delete;
    TBlockManager& operator=(const TBlockManager&) = delete;

    void setStorage(land::BlockDataStorage* storage) { m_storage = storage; }
    land::BlockDataStorage* storage() const { return m_storage; }
    /// Installs the drawing side's hooks (null for none); the loads queued meanwhile are dropped first.
    void setHooks(land::BlockLoadHooks* hooks);
    land::BlockLoadHooks& hooks() { return *m_hooks.load(std::memory_order_acquire); }

    /// Creates the blocks of the range and loads their heights and maps from the landscape cache.
    void LoadTriangulation(int iMin, int jMin, int iMax, int jMax);
    void SetEditorWorkZone(int i0, int j0, int i1, int j1);
    void CreateQuadTrees();

    void RequestBlockLoad(THFBlock* block, bool urgent);
    /// Urgent requests for several blocks at once, each with its texture data: those not loaded go to the
    /// head of the reader's queue in the order given, and the call returns once the reader has finished
    /// them all (one wait for the lot, where urgent requests one by one would wait for each).
    void LoadAtOnce(const std::vector<THFBlock*>& blocks);
    void UnloadBlock(THFBlock* block);
    void WaitViewLoaded();
    /// Hands loaded blocks on, then (through the visibility hook) selects visible blocks.
    bool PreRender();

    int GetTileStaticObjects(int tileX, int tileY, float* out, int maxRecords) const;
    void SetViewDistance(double d) { m_viewDistanceSq = d * d; }
    double viewDistanceSq() const { return m_viewDistanceSq; }
    void GetViewRange(int* i0, int* j0, int* i1, int* j1) const;
    void SetViewRange(int i0, int j0, int i1, int j1);
    void GetLoadedBlocks(int* i0, int* j0, int* i1, int* j1) const;
    THFBlock* block(int i, int j) const { return inRange(i, j) ? m_grid[j * kGridSide + i].get() : nullptr; }
    /// The block at (i, j), null outside 0..47 or when absent.
    THFBlock* GetBlock(int i, int j) const { return block(i, j); }
    THFBlock* GetBlockClamped(int i, int j) const;
    bool HasHeightMap(int i, int j) const;
    void SetLightParam(const float dir[3], const float ka[4], const float kd[4], const float third[4]);
    void GetLightParam(float dir[3], float ka[4], float kd[4], float third[4]) const;
    void RefreshLodDistances();
    const float* lodDistances() const { return m_lodDistances; }
    void CollectStaticTypes(std::unordered_map<int, int>& hash) const;
    const land::GridVertex* GetGridMeshVertices(int which, int* count) const;
    /// The default height map lent to blocks without heights: 257 x 257 samples of -32.
    const int16_t* defaultHeightMap() const { return m_defaultHeights.data(); }
    /// Sort order of building codes: ascending by their 256-unit tile (bits 11 to 20 of the second word).
    static bool CompareBuildingTile(const land::BuildingCode& a, const land::BuildingCode& b);

    /// Makes the default textures and the two grid meshes when the device exists.
    void RestoreDevice();
    /// Cancels the background jobs, releases the shared device objects, the blocks' cell geometry and
    /// every block's render data.
    void ReleaseDevice();
    corelib::I_Texture* defaultTexture(DefaultTexture which) const { return m_textures[which]; }

    /// The map's cliff kinds: read from the map ini by the constructor, their device objects made and
    /// released with the manager's.
    void ReadCliffTypes() { m_cliffTypes.ReadCliffTypes(); }
    void RestoreCliffTypes() { m_cliffTypes.RestoreCliffTypes(); }
    void ReleaseCliffTypes() { m_cliffTypes.ReleaseCliffTypes(); }
    /// The kind at index, or the first one when the index is not below the count.
    land::CliffType* GetCliffType(int index) const { return m_cliffTypes.GetCliffType(index); }
    int GetLastCliffTypeIndex() const { return m_cliffTypes.GetLastCliffTypeIndex(); }
    land::CliffTypes& cliffTypes() { return m_cliffTypes; }
    /// Draws the cliff walls once per kind: binds the kind's material pass (shadow technique when the
    /// render pass asks for shadows), then the walls of that kind of every visible block (the list given,
    /// or the blocks of the view range whose visible flag is set).
    void RenderCliffs(const std::vector<THFBlock*>* visible);
    /// The grid mesh's buffers: which -1 the 17 x 17 grid, otherwise the 2 x 2 grid.
    corelib::I_VertexBuffer* gridVertices(int which) const { return which < 0 ? m_fineMesh.vertices : m_coarseMesh.vertices; }
    corelib::I_IndexBuffer* gridIndices(int which) const { return which < 0 ? m_fineMesh.indices : m_coarseMesh.indices; }

    std::mutex& blockDataLock() { return m_blockDataLock; }
    /// Held by the reader while it finishes a block (and makes its textures); the device's release holds it
    /// while it gives the blocks' textures back, so that the two never work on one block at once.
    std::mutex& finishLock() { return m_finishLock; }
    /// Blocks queued or being read (for tests and the statistics line).
    int pendingLoads() const;
    /// Loads the reader gave up on: their load step threw (the block went on without its render data).
    int abandonedLoads() const { return m_abandoned.load(); }
    /// Changes each time the grid's blocks are replaced (a triangulation or a work zone): a list of blocks
    /// made under another generation names blocks that are gone.
    int generation() const { return m_generation; }
    HFLand* owner() const { return m_owner; }

    /// Takes every block out of the queue and the loaded list and waits for the block being read.
    void StopLoads();
    /// The library's unload: ends the reader thread of every manager still alive (their landscapes were
    /// never unloaded); such a manager reads no block again.
    static void StopAllReaders();

private:
    /// The reader thread: drains the request queue until the manager ends.
    void BlockReaderThread();
    /// The block's load step; whatever it throws ends there, with one warning and the block left out.
    void finishOrLeaveOut(THFBlock& block);
    /// Stops the loads and ends the reader thread (once).
    void stopReader();
    /// Destroys every block of the grid; the loads must be stopped first.
    void destroyBlocks();
    void loadCacheRow(int j, const std::vector<uint8_t>& row, int64_t rowStart);
    void buildGridMesh(int n, float spacing, std::vector<land::GridVertex>& vertices, std::vector<uint32_t>& indices);
    struct GridMesh {
        corelib::I_VertexBuffer* vertices = nullptr;
        corelib::I_IndexBuffer* indices = nullptr;
    };
    void createGridMesh(GridMesh& mesh, const std::vector<land::GridVertex>& vertices,
                        const std::vector<uint32_t>& indices);
    void releaseGridMesh(GridMesh& mesh);
    void createDefaultTextures();
    bool inRange(int i, int j) const { return i >= 0 && i < kGridSide && j >= 0 && j < kGridSide; }

    HFLand* m_owner;
    land::BlockDataStorage* m_storage = nullptr;
    land::BlockLoadHooks m_noHooks;
    std::atomic<land::BlockLoadHooks*> m_hooks{&m_noHooks};
    int m_iMin = 0, m_jMin = 0, m_iMax = 0, m_jMax = 0;
    int m_viewI0 = 0, m_viewJ0 = 0, m_viewI1 = 7, m_viewJ1 = 7;
    double m_viewDistanceSq = 256000000.0;
    int m_generation = 0;
    std::unique_ptr<THFBlock> m_grid[kGridBlocks];
    std::vector<int16_t> m_defaultHeights;
    float m_lightDir[3] = {};
    float m_ka[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float m_kd[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float m_third[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_lodDistances[4] = {};
    std::vector<land::GridVertex> m_coarseVertices, m_fineVertices;
    std::vector<uint32_t> m_coarseIndices, m_fineIndices;
    GridMesh m_coarseMesh, m_fineMesh;
    corelib::I_Texture* m_textures[kDefaultTextures] = {};
    land::CliffTypes m_cliffTypes;

    mutable std::mutex m_queueLock;
    std::mutex m_loadedLock;
    std::mutex m_blockDataLock;
    std::mutex m_finishLock;
    std::condition_variable m_request;
    std::vector<THFBlock*> m_queue;
    std::vector<THFBlock*> m_loaded;
    THFBlock* m_reading = nullptr;  ///< the block the reader works on; guarded by the queue lock
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_abandoned{0};
    std::thread m_reader;
};
