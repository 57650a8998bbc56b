/*
 * Draws landscape blocks into the texture cache, composing a block's layers in several passes over
 * the same quads. RenderRegion sets the parameters shared by a region and hands it to the land
 * services; RenderBlockToCache binds one block's maps to the current program and draws the batch
 * once for each pass. The first pass replaces what the target holds and later ones add to it, so
 * the pass order matters. Both render states are made on first use and shared until ReleaseStates.
 */
#include "land/virtual/CacheDrawing.h"

#include <memory>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "land/LandShaderParams.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "render/Camera.h"
#include "render/MatRenderState.h"
#include "render/ShaderParamTypes.h"
#include "render/TRenderManager.h"

namespace land {

namespace {

constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr float kBlockSize = 8192.0f;
constexpr float kByteHeights = 255.0f;

std::unique_ptr<corelib::MatRenderState_t>& firstState() {
    static std::unique_ptr<corelib::MatRenderState_t> state;
    return state;
}
std::unique_ptr<corelib::MatRenderState_t>& laterState() {
    static std::unique_ptr<corelib::MatRenderState_t> state;
    return state;
}

// The factors one and one sum the passes: 0.3 followed by 0.2 gives 0.5. One and zero let the
// first pass overwrite old cache contents. Depth is neither tested nor written, so passes over the
// same quads cannot reject each other.
void cacheState(corelib::MatRenderState_t& s, bool additive) {
    s.SetDefaults();
    if (additive) {
        for (corelib::MatBlendTarget_t& target : s.blend) {
            target.SetBlendFuncSeparate(corelib::kBlendOne, corelib::kBlendOne, corelib::kBlendOne, corelib::kBlendOne);
        }
    } else {
        for (corelib::MatBlendTarget_t& target : s.blend) {
            target.SetColorBlendFunc(corelib::kBlendOne, corelib::kBlendZero);
        }
    }
    s.EnableZTest(false);
    s.SetDepthMask(false);
    s.SetCullMode(corelib::kCullNone);
    s.SetColorWriteMask(corelib::MatRenderState_t::kAllChannels);
}

bool drawable(corelib::halShaderProgram2* program) {
    return program && program->shaders[kVertexStage] && program->shaders[kPixelStage];
}

}  // namespace

corelib::MatRenderState_t& CacheDrawing::firstPassState() {
    if (!firstState()) {
        firstState() = std::make_unique<corelib::MatRenderState_t>();
        cacheState(*firstState(), false);
    }
    return *firstState();
}

corelib::MatRenderState_t& CacheDrawing::laterPassState() {
    if (!laterState()) {
        laterState() = std::make_unique<corelib::MatRenderState_t>();
        cacheState(*laterState(), true);
    }
    return *laterState();
}

// References obtained earlier from firstPassState or laterPassState dangle after this; the next
// call to either makes a new state.
void CacheDrawing::ReleaseStates() {
    firstState().reset();
    laterState().reset();
}

// Returns 1 when the block is not ready or PrepareBlockLayers reports pending layers, else 0. In
// the pending case the block is still drawn with what it has. A program lacking a vertex or pixel
// shader also gives 0, with nothing drawn.
int CacheDrawing::RenderBlockToCache(LandCacheServices& land, int column, int row, Clipmaps& clipmaps,
                                     Clipmaps::QuadBatch& batch) {
    corelib::halShaderProgram2* program = land.currentProgram();
    if (!drawable(program)) {
        return 0;
    }
    TBlockManager* manager = Clipmaps::blockManager ? Clipmaps::blockManager() : nullptr;
    THFBlock* block = manager ? manager->GetBlockClamped(column, row) : nullptr;
    if (!block || !block->GetData() || block->loadState() == THFBlock::kRequested) {
        return 1;
    }
    bool pending = false;
    land.PrepareBlockLayers(block->i(), block->j(), pending);
    // Built from the requested column and row, while the layers use the indices of the block that
    // GetBlockClamped returned. Column 3, row 2 gives a shift of 24576, 16384.
    const float shift[4] = {float(column) * kBlockSize, float(row) * kBlockSize, -corelib::Cam.VirtOffsetZ(), 0.0f};

    BlockCacheTextures textures;
    // Tells the shader how to read HeightMap. The initial value stays for blocks whose heights are
    // not 8-bit; an 8-bit block with hMin 40 gives 0, 40, 0, 255.
    float heightMask[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    if (block->hasHeights()) {
        textures = land.blockTextures(*block);
        if (block->is8bit()) {
            heightMask[0] = 0.0f;
            heightMask[1] = block->hMin();
            heightMask[3] = kByteHeights;
        }
    } else {
        // Without heights just the type mask is kept; the other maps stay null and fall to the
        // manager's defaults below.
        textures.typeMask = land.blockTextures(*block).typeMask;
    }
    using Defaults = TBlockManager::DefaultTexture;
    auto orDefault = [&](corelib::I_Texture* t, Defaults d) { return t ? t : manager->defaultTexture(d); };
    corelib::I_Texture* waterTable = orDefault(textures.waterTable, TBlockManager::kWaterTable);
    corelib::I_Texture* waterMap = orDefault(textures.waterMap, TBlockManager::kDefaultWaterMap);
    // Without a type mask, the default texture: its white holds no layer's index, so no layer covers the block.
    corelib::I_Texture* typeMask =
        textures.typeMask ? textures.typeMask : corelib::GetRenderManager().GetWhiteTexture();
    corelib::I_Texture* heightMap = orDefault(textures.heightMap, TBlockManager::kDefaultHeightMap);
    corelib::I_Texture* riverMap = orDefault(textures.riverMap, TBlockManager::kDefaultRiverMap);
    SetLandParam(program, "WaterTableTex", SPT_SAMPLER, waterTable);
    SetLandParam(program, "WaterMap", SPT_SAMPLER, waterMap);
    SetLandParam(program, "sTypeMask", SPT_SAMPLER, typeMask);
    if (waterMap) {
        const float size[4] = {float(waterMap->GetWidth()), float(waterMap->GetHeight()), 0.0f, 0.0f};
        SetLandParam(program, "WaterMap_Size", SPT_FLOAT4, size);
    }
    if (typeMask) {
        const float size[4] = {float(typeMask->GetWidth()), float(typeMask->GetHeight()), 0.0f, 0.0f};
        SetLandParam(program, "sTypeMask_Size", SPT_FLOAT4, size);
    }
    SetLandParam(program, "GlobalDiffuseMap", SPT_SAMPLER, land.globalDiffuse());
    SetLandParam(program, "GlobalNormalMap", SPT_SAMPLER, land.globalNormal());
    SetLandParam(program, "HeightMap", SPT_SAMPLER, heightMap);
    SetLandParam(program, "HeightMapMask", SPT_FLOAT4, heightMask);
    SetLandParam(program, "RiverMap", SPT_SAMPLER, riverMap);
    SetLandParam(program, "BlockShift", SPT_FLOAT4, shift);

    TPerBlockTextureData* data = block->GetData();
    const int layers = data->layerCount;
    const int passes = PassCount(layers);
    for (int p = 0; p < passes; ++p) {
        land.SetLayerTextures(p, data, layers, program, kCacheTextureLod, kLayersPerPass);
        // Counts from 1: the first pass sends 1, the second 2. It is set inside the loop because
        // the parameter changes with each pass.
        const float count = float(p + 1);
        SetLandParam(program, "Pass_Count", SPT_FLOAT, &count);
        (p == 0 ? firstPassState() : laterPassState()).Activate();
        clipmaps.DrawBatch(batch);
    }
    return pending ? 1 : 0;
}

void CacheDrawing::RenderRegion(LandCacheServices& land, int x, int y, int width, int height,
                                corelib::halShaderProgram2* program) {
    land.SetLandShaderParams(program);
    // Origin and size, not two corners: a 256 x 256 region at 128, 64 is sent as 128, 64, 256,
    // 256. The integer copy below carries the same values to RenderBlocks.
    const float rect[4] = {float(x), float(y), float(width), float(height)};
    SetLandParam(program, "RegionRect", SPT_FLOAT4, rect);
    const int region[4] = {x, y, width, height};
    land.RenderBlocks(0, program, region, true, kRegionLevel, true);
    // Unbinds the program, so later drawing has to set its own.
    if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->setProgram(nullptr);
    }
}

}  // namespace land
