/*
 * Carries calls both ways between the clipmaps and the land renderer through two tables of
 * function pointers. To draw a block into the cache, a clipmap hook looks up the current land
 * texture object and wraps its renderer in a short-lived adapter. In the other direction, the land
 * drawing's hooks look up the current virtual texture and forward to it. Both objects are looked
 * up at each call, not stored, so the hooks cope with either one being absent.
 */
#include "land/virtual/LandTextureCache.h"

#include <algorithm>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureCache.h"
#include "land/blocks/THFBlock.h"
#include "land/textures/LandDrawHooks.h"
#include "land/textures/LandTextureObject.h"
#include "land/textures/LandTextureRenderer.h"
#include "land/virtual/CacheDrawing.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/MatTexture.h"

namespace land {

namespace {

// The offset that turns load levels into scores in loadedDetail.
constexpr int kCoarsestDetail = 5;

/// The current land texture object's renderer, as the cache drawing asks for it.
class RendererServices final : public LandCacheServices {
public:
    // Holds a plain reference, so the adapter must not outlive the land texture object.
    explicit RendererServices(LandTextureObject& owner) : m_owner(owner) {}
    corelib::halShaderProgram2* currentProgram() override { return m_owner.renderer().currentProgram(); }
    void SetLandShaderParams(corelib::halShaderProgram2* program) override {
        m_owner.renderer().SetLandShaderParams(program);
    }
    void PrepareBlockLayers(int column, int row, bool& pending) override {
        m_owner.renderer().PrepareBlockLayers(column, row, &pending);
    }
    void SetLayerTextures(int pass, TPerBlockTextureData* data, int layerCount, corelib::halShaderProgram2* program,
                          float textureLod, int perPass) override {
        // A block without texture data binds nothing here; the textures already set on the program
        // stay.
        if (data) {
            m_owner.renderer().SetLayerTextures(pass, *data, layerCount, program, textureLod, perPass);
        }
    }
    void RenderBlocks(int mode, corelib::halShaderProgram2* program, const int region[4], bool skipVisibility,
                      int level, bool nearSide) override {
        const float r[4] = {float(region[0]), float(region[1]), float(region[2]), float(region[3])};
        m_owner.renderer().RenderBlocks(mode, program, r, skipVisibility, level, nearSide);
    }
    BlockCacheTextures blockTextures(THFBlock& block) override {
        BlockCacheTextures t;
        // Without texture data even the height and river maps are withheld, so the caller gets an
        // entirely default record.
        if (const TPerBlockTextureData* data = block.GetData()) {
            t.heightMap = block.GetHeightMapTexture();
            t.riverMap = block.GetRiverMapTexture();
            t.waterMap = data->waterMap;
            t.waterTable = data->waterTable;
            t.typeMask = data->typeMask;
        }
        return t;
    }
    corelib::I_Texture* globalDiffuse() override { return m_owner.clipmapDiffuse(); }
    corelib::I_Texture* globalNormal() override { return m_owner.clipmapHeight(); }

private:
    LandTextureObject& m_owner;
};

void setLandShaderParams(corelib::halShaderProgram2* program) {
    // With no land texture object the program is still made current, only without the land's
    // parameters.
    if (LandTextureObject* owner = CurrentLandTextureObject()) {
        owner->renderer().SetLandShaderParams(program);
    } else if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->setProgram(program);
    }
}

int renderBlockToCache(int column, int row, Clipmaps& clipmaps, Clipmaps::QuadBatch& batch) {
    LandTextureObject* owner = CurrentLandTextureObject();
    // Without a renderer the block itself can't be drawn, but the batch is still handed to the
    // clipmaps for drawing.
    if (!owner) {
        clipmaps.DrawBatch(batch);
        return 0;
    }
    RendererServices services(*owner);
    return CacheDrawing::RenderBlockToCache(services, column, row, clipmaps, batch);
}

int layerTextures(THFBlock& block, corelib::MatTexture_t** out, int max) {
    const TPerBlockTextureData* data = block.GetData();
    if (!data) {
        return 0;
    }
    int n = 0;
    // The count is capped at the size limit of the record, so a larger layerCount can't index past
    // it.
    const int layers = std::min(data->layerCount, int(TPerBlockTextureData::kMostTextures));
    for (int k = 0; k < layers; ++k) {
        for (corelib::MatTexture_t* ref : {data->layers[size_t(k)].diffuse, data->layers[size_t(k)].normal}) {
            // Null references are skipped and the rest packed together, so a position in the
            // output doesn't tell the layer. Textures shared by layers appear more than once.
            if (ref && n < max) {
                out[n++] = ref;
            }
        }
    }
    return n;
}

/// Finer loads count higher: a streamed texture by the level its last load started from, a texture held
/// whole at the finest.
int loadedDetail(corelib::MatTexture_t* reference) {
    if (auto* entry = static_cast<corelib::TextureCacheEntry*>(reference->cacheEntry())) {
        // A load that started at level 0 scores 5, one at level 2 scores 3, one at level 5 scores
        // 0.
        return kCoarsestDetail - entry->loadLod;
    }
    // No cache entry means the texture isn't streamed: 5 if it is there, 0 if not.
    return reference->texture() ? kCoarsestDetail : 0;
}

}  // namespace

void InstallLandTextureCache() {
    Clipmaps::CacheHooks& hooks = Clipmaps::cacheHooks();
    hooks.setLandShaderParams = setLandShaderParams;
    hooks.renderBlockToCache = renderBlockToCache;
    hooks.layerTextures = layerTextures;
    hooks.loadedDetail = loadedDetail;
    LandDrawHooks& draw = landDrawHooks();
    draw.virtualTextureExists = [] { return GetVirtualTexture() != nullptr; };
    draw.updateVirtualTexture = [] {
        // Updating goes by existence alone, while the parameter hook below also asks the slider.
        // An existing cache is thus still updated while the slider is at -1, but programs no
        // longer receive its parameters.
        if (I_VirtualTexture* vt = GetVirtualTexture()) {
            vt->UpdateCache();
        }
    };
    draw.setVirtualTextureParams = [](corelib::halShaderProgram2* program) {
        if (I_VirtualTexture* vt = GetActiveVirtualTexture()) {
            vt->SetShaderParams(program);
        }
    };
}

void RemoveLandTextureCache() {
    // Assigning a fresh record clears the whole clipmap table, whereas the land drawing's table
    // loses just the three entries set above; its other hooks, such as the water's, stay.
    Clipmaps::cacheHooks() = Clipmaps::CacheHooks{};
    LandDrawHooks& draw = landDrawHooks();
    draw.virtualTextureExists = nullptr;
    draw.updateVirtualTexture = nullptr;
    draw.setVirtualTextureParams = nullptr;
}

}  // namespace land
