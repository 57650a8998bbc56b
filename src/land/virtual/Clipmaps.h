#pragma once
/// The clipmap virtual texture: a stack of L square levels centred on the camera, each 1024 x 1024 texels
/// covering twice the ground of the one before (level k: 2^k units a texel), drawn from the land textures
/// into one atlas with a colour and a normal layer. Land shaders sample the level that covers a point
/// instead of blending the block layers themselves.
///
/// L follows "LandDetails": the doublings of 1024 needed to reach twice the view distance (5, 6 or 7).
/// The atlas is 4096 wide and R = (L + 4) / 4 levels high; level k sits at column k mod 4 and, counted from
/// the bottom, row R - 1 - k div 4. A level is redrawn when the camera leaves a window of 63 of its texels
/// around its centre, when a block it was drawn from changes, when a texture it used loads better detail,
/// and once more after a redraw that met a block still streaming. All quads of all dirty levels are grouped
/// by their source block into 100 x 100 batches, so each block's textures are bound once a redraw. The
/// dirty state exists once per frame slot of alternate-frame rendering.
///
/// Drawing into the cache is the land texture object's (`CacheHooks`, served by `CacheDrawing`): it binds
/// a block's texture set and draws the block's batch once per layer pass. Render thread only.

#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "land/virtual/I_VirtualTexture.h"

class THFBlock;
class TBlockManager;

namespace corelib {
class I_IndexBuffer;
class I_RenderBundle;
class I_Texture;
class I_VertexBuffer;
class MatTexture_t;
struct halVertexDeclaration;
}  // namespace corelib

namespace land {

class Clipmaps : public I_VirtualTexture, public corelib::accessorContext {
public:
    static constexpr int kLevelSize = 1024;
    static constexpr int kAtlasWidth = 4096;
    static constexpr int kMaxLevels = 16;
    static constexpr int kBatchSide = 100;
    static constexpr int kBatchOffset = 50;
    static constexpr int kCopies = 4;
    static constexpr int kRecentreTexels = 63;
    static constexpr double kBaseViewDistance = 12000.0;
    static constexpr float kInvalid = 4294967296.0f;
    static constexpr int kNoDensity = INT_MAX;
    static constexpr uint32_t kBufferBytes = 2u * 1024u * 1024u;
    static constexpr int kDevicePriority = 60;
    static constexpr const char* kLevelDefine = "-DCLIPMAP_NUM_LEVELS=";
    static constexpr const char* kQuadProgram = "MegaLandCacheQuads";
    static constexpr const char* kQuadShader = "$core/shaders/MegaLandCache";
    static constexpr const char* kQuadDefine = "-DBLOCK_QUADS";

    /// 16 bytes: atlas x, y (0 .. 1, y from the atlas's bottom) and block-local ground x, y.
    struct QuadVertex {
        float atlasX, atlasY, x, y;
    };
    /// The quads of one source block.
    struct QuadBatch {
        std::vector<QuadVertex> vertices;
        int count = 0;
        int capacity = 0;
        int density = kNoDensity;
        corelib::I_VertexBuffer* buffer = nullptr;
        bool uploaded = false;
    };
    /// Refresh states.
    enum Refresh : int { kRefreshNone = 0, kRefreshAll = 1, kRefreshIncomplete = 2 };

    /// How the land texture object draws into the cache; every hook may be null.
    struct CacheHooks {
        /// Prepares the quad program's land parameters before the batches draw.
        void (*setLandShaderParams)(corelib::halShaderProgram2* program) = nullptr;
        /// Binds block (column, row)'s textures and draws its batch per layer pass through `DrawBatch`;
        /// above 0 when the block could not be drawn or its textures are still streaming.
        int (*renderBlockToCache)(int column, int row, Clipmaps& clipmaps, QuadBatch& batch) = nullptr;
        /// The texture references of a block's layers (at most max), their number.
        int (*layerTextures)(THFBlock& block, corelib::MatTexture_t** out, int max) = nullptr;
        /// The detail level a reference's texture has loaded (larger is finer).
        int (*loadedDetail)(corelib::MatTexture_t* reference) = nullptr;
    };
    static CacheHooks& cacheHooks();
    /// The block manager of the current landscape, or null (the global height field's by default).
    static TBlockManager* (*blockManager)();

    /// Levels for a "LandDetails" state (0 .. 2) and atlas rows for a level count.
    static int LevelCount(int landDetails);
    static int AtlasRows(int levels) { return (levels + 4) / 4; }

    Clipmaps();
    ~Clipmaps() override;
    Clipmaps(const Clipmaps&) = delete;
    Clipmaps& operator=(const Clipmaps&) = delete;

    void RestoreDevice();
    void ReleaseDevice();
    /// Replaces "-DCLIPMAP_NUM_LEVELS=" of the level count in use in the context's defines; with recompute
    /// the count is taken again from "LandDetails" and its define added.
    void UpdateLevelDefine(bool recompute);

    void UpdateCache() override;
    void SetShaderParams(corelib::halShaderProgram2* program) override;
    void* GetDiffuseTexture() override;
    void* GetNormalTexture() override;
    void GetRegion(float[4]) override {}
    const float* GetLevelOffsets(int* levels) override;

    void OnBlockChanged(THFBlock* block);
    void OnTextureUpdated(corelib::MatTexture_t* reference);

    /// Redraws the dirty levels of one frame slot.
    void RenderLevels(int copy);
    /// The quads of level k over [x0, x1) x [y0, y1), added to their blocks' batches; their number.
    int CollectLevelQuads(int k, int x0, int y0, int x1, int y1);
    /// One quad: atlas rectangle (normalised) and block-local ground rectangle.
    void AddQuad(QuadBatch& batch, const float atlas[4], const float ground[4]);
    /// Uploads a batch when it changed and draws it (nothing below one quad).
    void DrawBatch(QuadBatch& batch);

    int levels() const { return m_levels; }
    /// Level k's record: centre x, y, camera height at recentring, 0.
    const float* level(int k) const { return m_records[k]; }
    bool dirty(int copy, int k) const { return m_dirty[copy][k]; }
    int refreshState() const { return m_refresh; }
    QuadBatch& batch(int bx, int by) { return m_batches[size_t(by + kBatchOffset) * kBatchSide + size_t(bx + kBatchOffset)]; }
    /// Whether level k was drawn from the block key (j << 16) + i.
    bool levelHoldsBlock(int k, int key) const;

private:
    struct LevelContents {
        std::unordered_map<int, int> blocks;
        std::unordered_map<const corelib::MatTexture_t*, int> textures;
    };
    void invalidate(int k);
    void recentre(int copy);
    void clearCopy(int copy);
    bool anyDirty(int copy) const;
    void createTargets();
    void releaseTargets();
    void releaseBatches();
    void fillSharedIndices(uint32_t count);

    int m_levels = 0;
    int m_defineLevels = 0;
    float m_records[kMaxLevels][4] = {};
    int m_refresh = kRefreshNone;
    bool m_dirty[kCopies][kMaxLevels + 1] = {};  ///< last entry: the copy has been cleared
    std::vector<QuadBatch> m_batches;
    LevelContents m_contents[kMaxLevels];
    corelib::I_RenderBundle* m_cache = nullptr;
    corelib::I_RenderBundle* m_normalBundle = nullptr;
    corelib::I_Texture* m_normals = nullptr;
    corelib::halShaderProgram2* m_program = nullptr;
    corelib::halVertexDeclaration* m_declaration = nullptr;
    corelib::I_IndexBuffer* m_indices = nullptr;
    uint32_t m_indexCount = 0;
    corelib::accessor m_listener;
};

}  // namespace land
