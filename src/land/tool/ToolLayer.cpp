/*
 * Draws up to four editor-supplied texture layers as a tinted overlay on the loaded, visible
 * landscape blocks. PassTextureMap turns a byte map into a texture, which the nested device object
 * owns while the block holds only a plain pointer to it for drawing. Render sets the view and
 * state, and draw then visits the blocks and passes the shader each one's textures, alphas and
 * position. Since the textures are shared this way, every path that deletes one first clears the
 * block's pointer. One global instance is kept, and the landscape reaches it through the function
 * table filled at the end.
 */
#include "land/tool/ToolLayer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/DeviceResources.h"
#include "core/Error.h"
#include "land/HFLand.h"
#include "land/LandscapeParts.h"
#include "land/blocks/THFBlock.h"
#include "land/draw/BlockDraw.h"
#include "render/Camera.h"
#include "render/MatRenderState.h"
#include "render/ShaderParamTypes.h"

namespace {

using corelib::halShader2;
using corelib::halShaderProgram2;

constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr int kFillModeState = 8;
constexpr unsigned kFillWireframe = 2, kFillSolid = 3;
constexpr int kGridSide = TBlockManager::kGridSide;
constexpr int kMaxChannels = 4;
// The packed bytes follow the position, which takes three 4-byte floats.
constexpr int kPackedOffset = 12;
constexpr const char* kLayerTextures[ToolLayer::kLayers] = {"LayerTex0", "LayerTex1", "LayerTex2", "LayerTex3"};

ToolLayer* g_toolLayer = nullptr;

/// Sets a parameter on the shader when it declares one of that name and kind.
void setParam(halShader2* shader, const char* name, int kind, const void* value) {
    if (shader && shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, 1);
    }
}

void setBoth(halShaderProgram2* program, const char* name, int kind, const void* value) {
    setParam(program->shaders[kVertexStage], name, kind, value);
    setParam(program->shaders[kPixelStage], name, kind, value);
}

// The managers are globals that may be null; code that creates device objects asks here first.
bool deviceExists() {
    return corelib::context && corelib::g_ShaderManager && corelib::VAMan && corelib::TexMan;
}

// The setters and getters index their arrays straight after this call, so they depend on the error
// not returning.
void checkLayer(int num, const char* operation) {
    if (num < 0 || num >= ToolLayer::kLayers) {
        corelib::CoreERROR("ToolLayer::%s: layer %d is not 0 .. 3", operation, num);
    }
}

/// The side of a square map of the given channel count, or 0 when the size makes no square.
int squareSide(int channels, int mapSize) {
    // Bytes that do not divide evenly into texels are refused here: 100 bytes of 3 channels give
    // 0, while 12288 bytes give 4096 texels and a side of 64.
    if (mapSize <= 0 || mapSize % channels != 0) {
        return 0;
    }
    const int texels = mapSize / channels;
    // The root is rounded and then squared again in integers, so a count such as 4095, whose root
    // rounds to 64, is still refused.
    const int side = int(std::lround(std::sqrt(double(texels))));
    return side * side == texels ? side : 0;
}

/// The map's texels as red, green, blue, alpha bytes.
std::vector<uint8_t> expandTexels(const unsigned char* map, int channels, int texels) {
    std::vector<uint8_t> rgba(size_t(texels) * 4);
    for (int k = 0; k < texels; ++k) {
        const unsigned char* in = map + size_t(k) * size_t(channels);
        uint8_t* out = &rgba[size_t(k) * 4];
        switch (channels) {
            case 1:
                // A single channel goes to alpha as well as to colour, so a zero texel has zero
                // alpha.
                out[0] = out[1] = out[2] = out[3] = in[0];
                break;
            case 2:
                out[0] = out[1] = out[2] = in[0];
                // The second channel of a two-channel map is its alpha; the first becomes grey.
                out[3] = in[1];
                break;
            case 3:
                // Three channels carry no alpha, so the texel is made opaque.
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
                break;
            default:
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = in[3];
                break;
        }
    }
    return rgba;
}

/// The block geometry's first texture group holds every cell.
constexpr int kEveryCellGroup = 0;

}  // namespace

/// The layer's device objects: its program, vertex declaration, render state and the layer textures it
/// made. The device's release frees them (and takes the textures off the blocks); its restore makes the
/// program again, while the editor hands the maps in again.
struct ToolLayer::Device : corelib::accessorContext {
    static constexpr int kPriority = 1;

    explicit Device(HFLand& land) : accessorContext(kPriority), land(land) {
        // The device context calls back through plain function pointers, so the object passes
        // itself as target and the lambdas cast it back. Restore remakes only the program and
        // declaration; the textures are gone until PassTextureMap is called again.
        node().target = this;
        node().release = [](void* self) { static_cast<Device*>(self)->release(); };
        node().restore = [](void* self) { static_cast<Device*>(self)->makeProgram(); };
        for (corelib::MatBlendTarget_t& target : state.blend) {
            target.SetColorBlendFunc(corelib::kBlendSrcAlpha, corelib::kBlendInvSrcAlpha);
            target.SetAlphaBlendFunc(corelib::kBlendOne, corelib::kBlendZero);
        }
        // The overlay leaves the depth buffer as it found it.
        state.SetDepthMask(false);
        state.SetCullMode(corelib::kCullFront);
        // The overlay tints the ground's colour only.
        state.SetTargetColorWriteMask(0, kColourOnly);
        // The remaining render targets take no writes at all, so the overlay cannot disturb what
        // they hold.
        for (int t = 1; t < corelib::MatRenderState_t::kTargets; ++t) {
            state.SetTargetColorWriteMask(t, 0);
        }
        makeProgram();
        Register();
    }
    // Release runs while the object is still registered, and it reaches into the land's blocks, so
    // the land must outlive the layer.
    ~Device() override {
        release();
        Unregister();
    }

    static constexpr uint8_t kColourOnly = 0x07;

    void makeProgram() {
        // An existing program is kept, which makes a repeated call harmless and avoids leaking the
        // first one.
        if (!deviceExists() || program) {
            return;
        }
        const corelib::ShaderMacros& macros = corelib::context->getShaderMacros();
        halShader2* vertex = corelib::g_ShaderManager->createShader("HFLandVP_Tool", kVertexStage, macros[kVertexStage], 1);
        halShader2* pixel = corelib::g_ShaderManager->createShader("HFLandFP_Tool", kPixelStage, macros[kPixelStage], 1);
        program = corelib::g_ShaderManager->AddProgram("ToolLayerShader0", vertex, pixel, nullptr, nullptr, nullptr,
                                                       nullptr, kProgramKind);
        // The declaration is built against the vertex shader, so it is made only when that shader
        // is drawable. Without it, Render leaves the current vertex declaration in place.
        if (program && vertex && vertex->IsDrawable()) {
            corelib::HALVERTEXELEMENT elements[3];
            elements[0].stream = 0;
            elements[0].type = corelib::HALDECLTYPE_FLOAT3;
            elements[0].usage = corelib::HALDECLUSAGE_POSITION;
            elements[1].stream = 0;
            elements[1].offset = kPackedOffset;
            elements[1].type = corelib::HALDECLTYPE_UBYTE4N;
            elements[1].usage = corelib::HALDECLUSAGE_TEXCOORD;
            declaration = corelib::VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
        }
    }

    void release() {
        for (auto& [key, texture] : textures) {
            // The block lets go of its pointer before the texture is deleted, so no block is left
            // pointing at freed memory.
            takeOffBlock(key, texture);
            if (corelib::TexMan) {
                corelib::TexMan->DeleteTexture(&texture);
            }
        }
        textures.clear();
        if (declaration && corelib::VAMan) {
            corelib::VAMan->DeleteVertexDeclaration(&declaration);
        }
        declaration = nullptr;
        if (program && corelib::g_ShaderManager) {
            // A program still set as current is unset before its deletion, so the manager does not
            // go on using it.
            if (corelib::g_ShaderManager->currentProgram() == program) {
                corelib::g_ShaderManager->setProgram(nullptr);
            }
            corelib::g_ShaderManager->deleteProgram(program);
        }
        program = nullptr;
        state.ReleaseStateBlocks();
    }

    // Packs block and layer into one unique integer, with the layer in the lowest place. With four
    // layers, cell 10 and layer 2 give 42, and takeOffBlock gets them back as 42 / 4 = 10 and 42 %
    // 4 = 2.
    static int keyOf(int i, int j, int layer) { return (i * kGridSide + j) * ToolLayer::kLayers + layer; }

    /// Clears the block's reference when it still points at the texture.
    void takeOffBlock(int key, corelib::I_Texture* texture) {
        const int layer = key % ToolLayer::kLayers;
        const int cell = key / ToolLayer::kLayers;
        // The block may be absent by now, and one that holds a different texture in this slot
        // keeps it.
        THFBlock* block = land.blocks().block(cell / kGridSide, cell % kGridSide);
        if (block && block->layerTextures[layer] == texture) {
            block->layerTextures[layer] = nullptr;
        }
    }

    // Swaps the texture of one block layer and takes ownership of the new one; null just removes
    // the old. The caller must have checked the indices, and the texture manager must exist.
    void replace(int i, int j, int layer, corelib::I_Texture* texture) {
        const int key = keyOf(i, j, layer);
        if (auto found = textures.find(key); found != textures.end()) {
            takeOffBlock(key, found->second);
            corelib::TexMan->DeleteTexture(&found->second);
            textures.erase(found);
        }
        if (texture) {
            textures[key] = texture;
        }
        // Without a block in this cell the texture is still recorded above, so release will free
        // it.
        if (THFBlock* block = land.blocks().block(i, j)) {
            block->layerTextures[layer] = texture;
        }
    }

    HFLand& land;
    halShaderProgram2* program = nullptr;
    corelib::halVertexDeclaration* declaration = nullptr;
    corelib::MatRenderState_t state;
    std::map<int, corelib::I_Texture*> textures;
};

// Once a layer exists it is returned as it is, and the land argument is then ignored.
ToolLayer* ToolLayer::Create(HFLand& land) {
    if (!g_toolLayer) {
        g_toolLayer = new ToolLayer(land);
    }
    return g_toolLayer;
}

ToolLayer* ToolLayer::Current() { return g_toolLayer; }

ToolLayer::ToolLayer(HFLand& land) : m_land(land), m_blockSize(land.GetBlockSize()) {
    // Without a device m_device stays null, and PassTextureMap and Render then return without
    // effect.
    if (deviceExists()) {
        m_device = std::make_unique<Device>(land);
    }
    // Layers start hidden but fully opaque, so enabling one is enough to show it.
    std::fill(std::begin(m_enabled), std::end(m_enabled), 0);
    std::fill(std::begin(m_alpha), std::end(m_alpha), 255);
    // A layer constructed directly also becomes the current one, unless another already is.
    if (!g_toolLayer) {
        g_toolLayer = this;
    }
}

ToolLayer::~ToolLayer() {
    // The device objects go first, while the rest of the layer is still intact.
    m_device.reset();
    // Only the registered instance clears the global; after that Create can build a new layer.
    if (g_toolLayer == this) {
        g_toolLayer = nullptr;
    }
}

bool ToolLayer::hasProgram() const { return m_device && m_device->program; }

void ToolLayer::SetLayer(int num, bool enable) {
    checkLayer(num, "SetLayer");
    m_enabled[num] = enable ? 1 : 0;
}

bool ToolLayer::GetLayer(int num) {
    checkLayer(num, "GetLayer");
    return m_enabled[num] != 0;
}

void ToolLayer::SetLayerAlpha(int num, unsigned char alpha) {
    checkLayer(num, "SetLayerAlpha");
    m_alpha[num] = alpha;
}

unsigned char ToolLayer::GetLayerAlpha(int num) {
    checkLayer(num, "GetLayerAlpha");
    return m_alpha[num];
}

// Replaces the texture of one layer on one block with a square map of 1 to 4 bytes a texel; a size
// of 0 removes it. Arguments are checked even when there is no device, so a wrong call is reported
// either way.
void ToolLayer::PassTextureMap(int iBlock, int jBlock, int nLayer, int channels, const unsigned char* map,
                               int mapSize) {
    checkLayer(nLayer, "PassTextureMap");
    if (iBlock < 0 || iBlock >= kGridSide || jBlock < 0 || jBlock >= kGridSide) {
        corelib::CoreERROR("ToolLayer::PassTextureMap: block (%d, %d) is off the grid", iBlock, jBlock);
    }
    if (channels < 1 || channels > kMaxChannels) {
        corelib::CoreERROR("ToolLayer::PassTextureMap: %d channels (1 .. 4)", channels);
    }
    const int side = squareSide(channels, mapSize);
    // A size of 0 is valid and needs no map pointer; any other size needs both a pointer and a
    // square.
    if (mapSize < 0 || (mapSize > 0 && (side == 0 || !map))) {
        corelib::CoreERROR("ToolLayer::PassTextureMap: %d bytes of %d channels make no square map", mapSize,
                           channels);
    }
    if (!m_device || !corelib::TexMan) {
        return;
    }
    corelib::I_Texture* texture = nullptr;
    if (mapSize > 0) {
        const std::vector<uint8_t> rgba = expandTexels(map, channels, side * side);
        corelib::HALTexSamplerState sampler;
        // Clamping keeps filtering at a block's border from blending in texels of the opposite
        // edge.
        sampler.address = corelib::HALTADDRESS_CLAMPTOEDGE;
        sampler.mipFilter = corelib::HALTMIPFILTER_NONE;
        texture = corelib::TexMan->CreateTextureWithData(rgba.data(), corelib::HALFMT_R8G8B8A8, 0, sampler,
                                                         uint32_t(side), uint32_t(side), 1, "", 1);
    }
    // Reached with a null texture when the size is 0, which takes the layer off the block.
    m_device->replace(iBlock, jBlock, nLayer, texture);
}

void ToolLayer::Render() {
    // Reset before the early return, so a frame that draws nothing reports 0 and not the previous
    // count.
    m_blocksDrawn = 0;
    if (!m_device || !m_device->program || !corelib::context || !corelib::VAMan) {
        return;
    }
    corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix().m);
    if (m_device->declaration) {
        corelib::VAMan->SetVertexDeclaration(m_device->declaration);
    }
    // The state's solid variant is chosen from the fill mode at activation, so solid comes first.
    const bool wireframe = corelib::context->getRenderState(kFillModeState) == kFillWireframe;
    if (wireframe) {
        corelib::context->setRenderState(kFillModeState, kFillSolid);
    }
    m_device->state.Activate();
    draw();
    // Puts wireframe back if it was on; any other earlier mode ends as solid.
    corelib::context->setRenderState(kFillModeState, wireframe ? kFillWireframe : kFillSolid);
}

void ToolLayer::draw() {
    corelib::Vector3<float> virt, real;
    corelib::Cam.GetPos_Virt(virt);
    corelib::Cam.GetPos_Float(real);
    m_cameraShaderPos[0] = virt.x, m_cameraShaderPos[1] = virt.y, m_cameraShaderPos[2] = virt.z;
    m_cameraVector[0] = real.x, m_cameraVector[1] = real.y, m_cameraVector[2] = real.z;
    halShaderProgram2* program = m_device->program;
    corelib::g_ShaderManager->setProgram(program);
    TBlockManager& blocks = m_land.blocks();
    // Only the first two values are sent, as the parameter is a FLOAT2: the inverse block size,
    // which scales a distance across the block to 0 .. 1, and 1.
    const float packed[4] = {1.0f / m_blockSize, 1.0f, 0.0f, 0.0f};
    setBoth(program, "CamPos", SPT_FLOAT3, m_cameraShaderPos);
    setBoth(program, "LodRadius", SPT_FLOAT4, blocks.lodDistances());
    setBoth(program, "PackedParams", SPT_FLOAT2, packed);
    halShader2* pixel = program->shaders[kPixelStage];
    // The range starts out empty, with last below first, so the loops do nothing if the call
    // leaves the values alone.
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    blocks.GetLoadedBlocks(&i0, &j0, &i1, &j1);
    // The loaded range is cut to the grid, so block is never asked for a cell outside it.
    for (int i = std::max(i0, 0); i <= std::min(i1, kGridSide - 1); ++i) {
        for (int j = std::max(j0, 0); j <= std::min(j1, kGridSide - 1); ++j) {
            THFBlock* block = blocks.block(i, j);
            if (!block || !block->visible) {
                continue;
            }
            // The block's corner less the camera's virtual offset: a corner at x = 51200 with an
            // offset of 51000 gives 200. The smaller numbers keep float precision far from the
            // world's origin. Height has only the offset, negated.
            const float shift[4] = {block->x0() - corelib::Cam.VirtOffsetX(), block->y0() - corelib::Cam.VirtOffsetY(),
                                    -corelib::Cam.VirtOffsetZ(), 0.0f};
            setBoth(program, "BlockShift", SPT_FLOAT4, shift);
            float exists[kLayers] = {}, alphas[kLayers] = {};
            bool any = false;
            for (int n = 0; n < kLayers; ++n) {
                void* texture = m_enabled[n] ? block->layerTextures[n] : nullptr;
                // The sampler is set even when the texture is null, so a slot does not keep the
                // texture of the block drawn before.
                setParam(pixel, kLayerTextures[n], SPT_SAMPLER, texture);
                if (texture) {
                    exists[n] = 1.0f;
                    // Maps the byte to 0 .. 1, so 255 gives 1.0 and 51 gives 0.2. Absent layers
                    // keep 0 both here and in the mask.
                    alphas[n] = float(m_alpha[n]) / 255.0f;
                    any = true;
                }
            }
            // A block without a shown layer is skipped, which saves its draw and keeps it out of
            // the count.
            if (!any) {
                continue;
            }
            setParam(pixel, "TextureExistMask", SPT_FLOAT4, exists);
            setParam(pixel, "LayerAlpha", SPT_FLOAT4, alphas);
            land::BlockDraw::Render(*block, kEveryCellGroup, nullptr);
            ++m_blocksDrawn;
        }
    }
    corelib::g_ShaderManager->setProgram(nullptr);
}

namespace land {

// Must run before the landscape uses these entries. Each is a lambda without captures, so the
// layer it works on is always passed in by the caller.
void InstallToolLayer() {
    LandscapeParts& parts = landscapeParts();
    // Gives back the one shared layer, so a second call returns the same pointer and not a second
    // object to delete.
    parts.createToolLayer = [](HFLand& land) -> I_ToolLayer* { return ToolLayer::Create(land); };
    parts.destroyToolLayer = [](I_ToolLayer* layer) { delete layer; };
    parts.renderToolLayer = [](I_ToolLayer* layer) { layer->Render(); };
    parts.passTextureMap = [](I_ToolLayer* layer, int i, int j, int n, int channels, const uint8_t* map, int size) {
        layer->PassTextureMap(i, j, n, channels, map, size);
    };
    parts.setLayer = [](I_ToolLayer* layer, int num, bool enable) { layer->SetLayer(num, enable); };
    parts.getLayer = [](I_ToolLayer* layer, int num) { return layer->GetLayer(num); };
    parts.setLayerAlpha = [](I_ToolLayer* layer, int num, uint8_t alpha) { layer->SetLayerAlpha(num, alpha); };
    parts.getLayerAlpha = [](I_ToolLayer* layer, int num) { return layer->GetLayerAlpha(num); };
}

}  // namespace land
