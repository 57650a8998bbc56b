#pragma once
/// Drawing the textured land, seen from above, into a virtual texture's cache: one block's layer passes
/// into the clipmap batch it owns (`RenderBlockToCache`), or every block under a world rectangle with a
/// program the caller chose (`RenderRegion`).
///
/// The land texture object owns the land programs and the block texture sets; it lends them through
/// `LandCacheServices`. The two cache render states (first pass: one, zero; later passes: one, one; no
/// depth, no culling, all channels) are made here. Render thread only.

#include <algorithm>

#include "land/virtual/Clipmaps.h"

namespace corelib {
class I_Texture;
struct MatRenderState_t;
}  // namespace corelib

namespace land {

struct TPerBlockTextureData;

/// The textures of one block that its cache draw binds; null entries take the block manager's defaults.
struct BlockCacheTextures {
    corelib::I_Texture* heightMap = nullptr;
    corelib::I_Texture* riverMap = nullptr;
    corelib::I_Texture* waterMap = nullptr;
    corelib::I_Texture* waterTable = nullptr;
    corelib::I_Texture* typeMask = nullptr;
};

/// What the land texture object lends to the cache drawing.
class LandCacheServices {
public:
    virtual ~LandCacheServices() = default;
    /// The land program bound by `SetLandShaderParams`, or null.
    virtual corelib::halShaderProgram2* currentProgram() = 0;
    virtual void SetLandShaderParams(corelib::halShaderProgram2* program) = 0;
    /// Makes the block's layer textures ready; pending set while one still streams.
    virtual void PrepareBlockLayers(int column, int row, bool& pending) = 0;
    /// The layer textures, "TypeSel" and "TileScaleShift" of one pass.
    virtual void SetLayerTextures(int pass, TPerBlockTextureData* data, int layerCount,
                                  corelib::halShaderProgram2* program, float textureLod, int perPass) = 0;
    /// Draws the blocks of a world rectangle with their layer passes.
    virtual void RenderBlocks(int mode, corelib::halShaderProgram2* program, const int region[4], bool skipVisibility,
                              int level, bool nearSide) = 0;
    virtual BlockCacheTextures blockTextures(THFBlock& block) = 0;
    /// The whole map's clipmap colour and height textures.
    virtual corelib::I_Texture* globalDiffuse() = 0;
    virtual corelib::I_Texture* globalNormal() = 0;
};

class CacheDrawing {
public:
    static constexpr int kLayersPerPass = 4;
    static constexpr float kCacheTextureLod = -1.0f;
    static constexpr int kRegionLevel = 99;

    /// 0 when no usable land program is bound; 1 when the block (clamped into the loaded range) cannot be
    /// drawn or a layer texture still streams; otherwise 0 after drawing the block's passes.
    static int RenderBlockToCache(LandCacheServices& land, int column, int row, Clipmaps& clipmaps,
                                  Clipmaps::QuadBatch& batch);
    static void RenderRegion(LandCacheServices& land, int x, int y, int width, int height,
                             corelib::halShaderProgram2* program);

    /// The two cache states (made on first use); released with `ReleaseStates`.
    static corelib::MatRenderState_t& firstPassState();
    static corelib::MatRenderState_t& laterPassState();
    static void ReleaseStates();
    /// Passes for a layer count: ceil(max(count, 1) / 4).
    static int PassCount(int layers) { return (std::max(layers, 1) + kLayersPerPass - 1) / kLayersPerPass; }
};

}  // namespace land
