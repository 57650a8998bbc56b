#pragma once
/// The landscape's height field: owns the block manager and answers every question about the ground.
///
/// World coordinates: x and y horizontal, z up; block (i, j) covers [8192 i, 8192 (i + 1)) x
/// [8192 j, 8192 (j + 1)). Queries find the block under the point and ask it. Missing ground answers
/// as each query says (-32 for heights, -1 before the first triangulation, true for water, 28 for the
/// pass map); a non-finite point gets the same neutral answer. Queries may run on any thread once the map
/// is loaded; loading and the editor's hand-ins run on the render thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "land/blocks/TBlockManager.h"

/// The height field as the rest of the engine and the host's editor see it.
class I_HFLand {
public:
    virtual ~I_HFLand() = default;
    /// Throws the text "not impl".
    virtual void NotImpl();
    virtual void LoadTriangulation(int iMin, int jMin, int iMax, int jMax) = 0;
    virtual void GetLoadedBlocks(int* iMin, int* jMin, int* iMax, int* jMax) const = 0;
    virtual float GetHeight(int lod, float x, float y, float* dHdX = nullptr, float* dHdY = nullptr,
                            int* bCacheUsed = nullptr) const = 0;
    virtual bool IsWater(double x, double y) const = 0;
    virtual int Trace(const corelib::Vector3<float>& start, const corelib::Vector3<float>& end,
                      corelib::Vector3<float>& hit, float step) const = 0;
    virtual void CreateQuadTree() = 0;
    /// No effect.
    virtual void SetBlocksValue(float) {}
};

class HFLand : public I_HFLand {
public:
    static constexpr double kBlockSize = 8192.0;
    static constexpr int kGridSide = TBlockManager::kGridSide;
    static constexpr uint8_t kNoPassType = 28;
    static constexpr int kGrassGrid = 512;

    HFLand();
    ~HFLand() override;
    HFLand(const HFLand&) = delete;
    HFLand& operator=(const HFLand&) = delete;

    TBlockManager& blocks() { return *m_manager; }
    /// The same, for the forest and the other parts that walk the blocks.
    TBlockManager* GetBlockManager() { return m_manager.get(); }
    const TBlockManager& blocks() const { return *m_manager; }

    // ---- set-up
    void LoadTriangulation(int iMin, int jMin, int iMax, int jMax) override;
    void CreateQuadTree() override;
    void GetLoadedBlocks(int* iMin, int* jMin, int* iMax, int* jMax) const override;
    int GetNumLod() const { return 2; }
    void SetCurrentView(int i0, int j0, int i1, int j1) { m_manager->SetViewRange(i0, j0, i1, j1); }
    void SetPolygonOffset(float scale, float bias);
    void GetPolygonOffset(float* scale, float* bias) const;
    void SetLightParam(const corelib::Vector3<float>& dir, const float* ka, const float* kd, const float* third);
    void GetLightParam(corelib::Vector3<float>* dir, float* ka, float* kd, float* third) const;
    void SetResolution(float factor);
    float GetResolution() const { return m_resolution; }
    void SetScaleSize(float size);
    bool loaded() const { return m_loaded.load(std::memory_order_acquire) != 0; }
    /// Reloads every shader when the shader manager exists.
    void ToolReloadShaders();
    /// Writes the memory-block statistics of the vertex buffers to the debugger output.
    void HALStatistic() const;

    // ---- queries
    float GetHeight(int lod, float x, float y, float* dHdX = nullptr, float* dHdY = nullptr,
                    int* bCacheUsed = nullptr) const override;
    float HQ(float x, float y) const { return GetHeight(0, x, y); }
    bool IsAboveGround(float x, float y, float z, float clearance, float* height) const;
    float GetNormal(int lod, float x, float y, corelib::Vector3<float>* normal) const;
    bool IsWater(double x, double y) const override;
    float GetHeightMinMax(float x, float y, float vx, float vy, float radius, float* maxHeight) const;
    bool GetBlockIndex(float x, float y, int* i, int* j) const;
    int IsBlockVisible(int i, int j) const;
    float GetBlockSize() const { return float(kBlockSize); }
    int Trace(const corelib::Vector3<float>& start, const corelib::Vector3<float>& end, corelib::Vector3<float>& hit,
              float step) const override;
    uint8_t GetMapTValue(int x, int y) const;
    void SetMapTValue(int x, int y, uint8_t value);

    // ---- static objects
    /// Files a static entity in the block under its position (nothing off the grid or without a block).
    void AddStaticObject(corelib::RenderStaticMeshObj* object);
    /// Takes a static entity out of the node it was filed in; nothing when it is not there.
    void RemoveStaticObject(corelib::RenderStaticMeshObj* object);
    void ClearStaticInBlock(int i, int j, void (*destroy)(corelib::RenderStaticMeshObj*));
    void ClearStatic();

private:
    /// The block under a world point with S = 256 x scale size, or null.
    const THFBlock* blockAt(double x, double y, double blockSize, int* i = nullptr, int* j = nullptr) const;
    bool seamStep(const double start[3], const double d[3], double t, double w) const;

    std::unique_ptr<TBlockManager> m_manager;
    float m_resolution = 1.0f;
    float m_offsetScale = 0.0f;
    float m_offsetBias = 0.0f;
    std::atomic<int> m_loaded{0};
};

/// One memory block of vertex or index data, as the statistics list it.
struct HalMemoryBlock {
    uint32_t size;
    uint32_t flags;  ///< bit 21 static, 9 dynamic, 23 streamed, 22 system
    bool locked;
    bool readable = true;  ///< false when the block's record cannot be read: its line says so
};
/// The statistics lines of a list of memory blocks, as `HALStatistic` writes them.
std::vector<std::string> HalStatisticLines(const std::vector<HalMemoryBlock>& blocks);

/// The ground heights of a 512 x 512 grid of spacing size from (x0, y0), by the cell rule; the highest
/// corner sample met (from -32).
float SampleGroundHeightGrid(const HFLand& land, float x0, float y0, float* out, float size);

namespace land {

/// The exported height field: one at a time; a second creation answers the first.
HFLand* createHFLand();
/// Destroys it (any height field given) and forgets the remembered one.
void destroyHFLand(HFLand* land);

/// The height field of the current landscape, or null; forgotten when that height field dies.
HFLand* globalHeightField();
void setGlobalHeightField(HFLand* land);

}  // namespace land
