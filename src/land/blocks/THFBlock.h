#pragma once
/// One block of the landscape's 48 x 48 grid: 8192 units square, 257 x 257 height samples on a 32-unit
/// grid, its terrain maps (type map, water spans, road hash), static-object records, cliffs, quadtrees, and
/// the render data that streams with the camera.
///
/// Terrain data is loaded once with the map (or handed in by the editor) and kept until the block dies.
/// Render data (`TPerBlockTextureData`, cell geometry) is made when the camera comes near and released
/// when it goes far; the load state says where it stands: 0 not loaded, 1 requested, 2 loaded.
/// Readers and writers of the data take the block's read or write lock (polled with 5 ms sleeps under the
/// block manager's block-data lock); the queries below read the terrain data and need no lock.
/// Coordinates of the queries are block-local: 0 .. 8192 on each axis.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Event.h"
#include "land/blocks/BlockCodecs.h"
#include "land/blocks/BlockQuadTrees.h"
#include "land/blocks/CliffMap.h"
#include "land/blocks/StaticObjectTable.h"
#include "land/blocks/TCellGeometry.h"
#include "land/blocks/TPerBlockTextureData.h"

class TBlockManager;
struct RoadBlockMesh;

namespace land {

/// A ray's hit on the ground: the point, block-local until the height field adds the block origin.
struct RayHit {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    /// Distance from the ray's start along its direction.
    double t = 0.0;
};

/// One static object of a block's user data (24 stored bytes).
struct StaticRecord {
    int32_t fingerprint;
    float x;
    float y;
    float angle;
    float unused;
    float heightOffset;
};

/// True while the editor's tool primitives exist: the reader thread then loads nothing, and block rays
/// march the block's own box.
bool editorMode();
void setEditorMode(bool on);

/// The landscape-wide generator: seed (initially 7) = seed x 16807 modulo 2^32; answers in [0, 1].
float LandRandom();
void ResetLandRandom();

}  // namespace land

class THFBlock {
public:
    static constexpr int kSamples = 257;
    static constexpr int kCells = 256;
    static constexpr int kCellSize = 32;
    static constexpr float kBlockSize = 8192.0f;
    static constexpr int kTypeSide = 128;
    static constexpr int kTileTableEntries = 2 * 1025;
    static constexpr int kSubBlocks = 16;
    static constexpr float kNoHeight = -32.0f;
    static constexpr uint16_t kNoUserHeight = 0xD8F0;  ///< -10000

    enum LoadState : int { kNotLoaded = 0, kRequested = 1, kLoaded = 2 };

    THFBlock(TBlockManager* owner, int i, int j);
    ~THFBlock();
    THFBlock(const THFBlock&) = delete;
    THFBlock& operator=(const THFBlock&) = delete;

    // ---- locking
    void LockForRead();
    void UnlockRead();
    /// The readers that hold the block now.
    int readerCount() const;
    void LockForWrite(const char* name);
    void UnlockWrite();

    // ---- heights and terrain maps
    void LoadHeightMapFromCache(const uint16_t* generated, const uint16_t* user);
    void PassHeightMap(const uint16_t* generated, const uint16_t* user);
    void CreateEmptyHeightMap();
    /// Takes each non-empty blob, replacing the one held.
    void SetTerrainMaps(std::vector<uint8_t>* waterSpans, std::unique_ptr<uint8_t[]>* typeMap,
                        std::vector<uint8_t>* roadHash);
    /// Cliff splines handed in by the editor: Bezier segments of 2D nodes (P0, P1, P2, P3 per segment).
    struct CliffSpline {
        std::vector<float> nodes;  ///< 8 floats per segment: P0, P1, P2, P3
        int type = 0;
    };
    void PassCliffSplines(const CliffSpline* splines, int count);
    /// Hands the texture maps (272 x 272 each) to the texture data, made when missing; raises the
    /// block-data-changed event.
    void PassTexMap(const uint16_t* generated, const uint16_t* user);
    /// Hands the water mask (tiles pages of 64 x 64 bytes) and the water's height to the texture data.
    void PassWaterMask(int tiles, const uint8_t* data, float height);
    /// After the heights changed under them: the trees' ranges and the bounding box from the heights.
    void RefreshHeightBounds();

    bool hasHeights() const { return m_h16 || m_h8; }
    bool is8bit() const { return m_h8 != nullptr; }
    /// Sample (c, r), 0 <= c, r <= 256, as a height.
    double sample(int c, int r) const {
        const int at = r * kSamples + c;
        return m_h8 ? double(m_h8[at]) + m_hMin : double(m_h16[at]);
    }
    /// Sample (c, r) as a signed 16-bit height (8-bit samples plus the integer base).
    int sample16(int c, int r) const {
        const int at = r * kSamples + c;
        return m_h8 ? int16_t(m_h8[at] + m_sMin) : m_h16[at];
    }
    void setSample16(int c, int r, int value);

    // ---- queries (block-local)
    double GetHeight(double x, double y) const;
    /// The cell rule alone: height inside cell (ci, cj) at fractions (fx, fy).
    double PlainHeight(int ci, int cj, double fx, double fy) const;
    /// Lowest and highest sample of the box's cells, last row and column included: writes min[2], max[2].
    void GetHeightRange(float min[3], float max[3]) const;
    /// Ray of at most length along dir (normalised here); 255 on a hit.
    int Trace(const double start[3], const double dir[3], double length, land::RayHit& hit) const;
    /// The first ground hit of segment start-end inside the box (clipped in x and y); true on a hit.
    bool TraceSegment(const double start[3], const double end[3], land::RayHit& hit, const float boxMin[3],
                      const float boxMax[3]) const;
    bool IsWater(double x, double y) const;

    // ---- render data
    void Activate(bool on);
    void FinishLoad();
    /// After a load step that failed: the block keeps empty render data (no textures, roads or river banks),
    /// so that it draws as a block without its files and is not asked for again until it unloads.
    void LeaveOutRenderData();
    void UnloadRenderData();
    void ReleaseRenderData();
    void ReleaseCellGeometry();
    land::TPerBlockTextureData* GetData() const { return m_textureData.get(); }
    /// The texture data's height-map and river-map textures; null without texture data.
    corelib::I_Texture* GetHeightMapTexture() const;
    corelib::I_Texture* GetRiverMapTexture() const;
    /// Makes the texture data when missing; false (with the warning) when it cannot be had.
    bool EnsureTextureData(const char* lockName);
    int loadState() const { return m_loadState.load(std::memory_order_acquire); }
    void setLoadState(int state) { m_loadState.store(state, std::memory_order_release); }

    // ---- quadtrees and statics
    void BuildQuadTrees();
    void LoadUserStatics();
    void MarkPassMap();
    bool isAnyBuildingInBlock() const { return hasHeights(); }
    /// Fills the building buffer with the block's building codes; their number.
    int getBuildingCountInBlock();
    /// Sorts the codes the last count left by tile: tileOffsets[t] the first code's int32 offset (3 per code)
    /// or -1; codes receives them without their tile bits. The number of tiles with codes.
    int getBuildingBlocks(int32_t tileOffsets[1024], land::BuildingCode* codes);
    /// The records (table id, x and y in the tile, angle: 20 bytes each) of tile (tx, ty), at most maxRecords.
    int GetTileStaticObjects(int tx, int ty, float* out, int maxRecords) const;
    int GetRoadHash(land::RoadHashCell* cells, int* cellCount, land::RoadHashItem* records, int maxRecords) const;

    void GetBlockInfo(uint32_t out[8]) const;
    const float* GetCameraRelativeOrigin(const double camera[3]);

    // ---- fields the landscape reads
    TBlockManager* owner() const { return m_owner; }
    int i() const { return m_i; }
    int j() const { return m_j; }
    float x0() const { return m_x0; }
    float y0() const { return m_y0; }
    float hMin() const { return m_hMin; }
    float hMax() const { return m_hMax; }
    int16_t sMin() const { return m_sMin; }
    int16_t sMax() const { return m_sMax; }
    const land::Box3& bounds() const { return m_box; }
    uint8_t* typeMap() { return m_typeMap.get(); }
    const uint8_t* typeMap() const { return m_typeMap.get(); }
    const std::vector<uint8_t>& waterSpans() const { return m_waterSpans; }
    const std::vector<uint8_t>& roadHash() const { return m_roadHash; }
    land::CliffMap* cliffMap() { return m_cliffs.get(); }
    const land::CliffMap* cliffMap() const { return m_cliffs.get(); }
    land::CliffMap& makeCliffMap();
    const std::vector<land::StaticRecord>& statics() const { return m_statics; }
    int buildingCount() const { return m_buildingCount; }
    const int32_t* tileTables() const { return m_tileTables; }
    land::StaticObjectQuadTree& staticTree() { return m_staticTree; }
    const land::StaticObjectQuadTree& staticTree() const { return m_staticTree; }
    const land::HeightRangeTree& heightTree() const { return m_heightTree; }
    /// The quadtree node for a static object at a world position: one cached answer for the whole
    /// landscape while the position stays in the same 512-unit cell.
    land::StaticObjectQuadTree* FindStaticNode(const double position[3]);
    /// The height tree's circle and sweep queries over the block square; they widen out.
    void QueryHeightTreeCircle(float x, float y, float radius, land::HeightRangeTree::Range& out) const;
    void QueryHeightTreeSweep(float x, float y, float length, float vx, float vy,
                              land::HeightRangeTree::Range& out) const;
    /// Node k of the block's node array, or null.
    land::StaticObjectQuadTree* node(int k) { return k >= 0 && k < m_nodeCount ? &m_staticNodes[k] : nullptr; }
    /// Index of a node in the block's node array, or -1.
    int GetNodeIndex(const land::StaticObjectQuadTree* node) const;
    land::TCellGeometry& wholeGeometry() { return m_whole; }
    land::TCellGeometry& subGeometry(int k) { return m_sub[k]; }

    // ---- roads
    /// Deletes the editor-layer mesh of the road record, when there is one.
    static void ReleaseSecondRoadMesh(THFBlock* block);
    /// Moves the source's editor-layer mesh and types into the block's road record (made when missing).
    static void SetSecondRoadMesh(THFBlock* block, RoadBlockMesh* source);
    /// The block loader's road steps, while roads exist. The road mesh from the block's gen_roads data and
    /// the road geometry file's record (none without either); the river banks are left as they are.
    void LoadRoads();
    /// The river-bank mesh from the block's gen_river_bank data, or none without it.
    void LoadRiverBanks();
    /// The road and river-bank records; both go when the render data unload.
    std::unique_ptr<RoadBlockMesh> roads;
    std::unique_ptr<RoadBlockMesh> riverBanks;

    bool visible = false;
    bool dataPending = false;
    float nearLod = -100.0f;
    float farLod = -100.0f;
    float textureLod = 10.0f;
    void* layerTextures[4] = {};

private:
    std::mutex& dataLock() const;
    void freeHeights();
    void setRange(int lowest, int highest);
    void storeMerged(const uint16_t* generated, const uint16_t* user, bool allow8bit);
    bool rayInCell(int ci, int cj, const double p[3], const double d[3], double t0, double t1, double& tHit) const;
    /// The crossed cliff cell's ground and wall against the piece [t0, t1] of the ray.
    bool rayInCliffCell(int ci, int cj, const double p[3], const double d[3], double t0, double t1, double& tHit) const;

    TBlockManager* m_owner;
    int m_i;
    int m_j;
    float m_hMin = kNoHeight;
    float m_hMax = kNoHeight;
    int16_t m_sMin = -32;
    int16_t m_sMax = -32;
    float m_x0;
    float m_y0;
    land::Box3 m_box{};
    std::unique_ptr<int16_t[]> m_h16;
    std::unique_ptr<uint8_t[]> m_h8;
    std::unique_ptr<uint8_t[]> m_typeMap;
    std::vector<uint8_t> m_waterSpans;
    std::vector<uint8_t> m_roadHash;
    std::atomic<int> m_loadState{kNotLoaded};
    bool m_staticsLoaded = false;
    std::vector<land::StaticRecord> m_statics;
    int m_buildingCount = 0;
    int32_t m_tileTables[kTileTableEntries];
    float m_cameraOrigin[4] = {};
    land::StaticObjectQuadTree m_staticTree;
    std::unique_ptr<land::StaticObjectQuadTree[]> m_staticNodes;
    land::HeightRangeTree m_heightTree;
    std::unique_ptr<land::HeightRangeTree[]> m_heightNodes;
    int m_nodeCount = 0;
    std::unique_ptr<land::TPerBlockTextureData> m_textureData;
    std::unique_ptr<land::CliffMap> m_cliffs;
    land::TCellGeometry m_whole;
    land::TCellGeometry m_sub[kSubBlocks];
    bool m_writer = false;
    int m_readers = 0;
    const char* m_writerName = nullptr;
};

/// Raised when a block's render data is released; the forest listens.
corelib::event<THFBlock*>& OnBlockUnloaded();
