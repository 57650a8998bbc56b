/*
 * Keeps a stack of square ground levels in one atlas and redraws just those marked dirty.
 * UpdateCache drives a frame: recentre turns camera movement, invalidated records and a pending
 * refresh into dirty flags, clearCopy wipes a frame slot's targets once, and RenderLevels gathers
 * quads into per-block batches before drawing them. The block and texture callbacks draw nothing;
 * they overwrite a level's record with an impossible centre, which the next recentre notices.
 * Records and content lists are shared by the frame slots, dirty flags are per slot. RestoreDevice
 * begins with ReleaseDevice, so it can be repeated.
 */
#include "land/virtual/Clipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/Context.h"
#include "core/Error.h"
#include "land/HFLand.h"
#include "land/blocks/TBlockManager.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/TSliderStates.h"

namespace land {

namespace {

// Side of a land block in ground units; block (bx, by) covers bx * 8192 up to, but not including,
// (bx + 1) * 8192.
constexpr int kBlockSize = 8192;
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr int kQuadVertices = 4;
constexpr int kMaxBatchVertices = 65536;  ///< what 16-bit indices reach
// Size of the stack array handed to the layerTextures hook; a larger number returned by the hook
// is cut to this.
constexpr int kMaxLayerTextures = 64;
constexpr uint32_t kFullSize = 0x8000;
constexpr const char* kCacheName = "Clipmaps::m_pCacheRB";
constexpr const char* kNormalsName = "Clipmaps::m_pCacheNormals";
constexpr const char* kNormalBundleName = "Clipmaps::RBNrm";
constexpr const char* kQuadBufferName = "BlockQuadVB";
constexpr const char* kIndexBufferName = "BlockQuadIB";

// A missing slider counts as state 0, and the clamp keeps the state within what LevelCount
// expects.
int landDetails() {
    corelib::TSliderStatesUpd* slider = corelib::renderManagerSettings().LandDetails;
    return slider ? std::clamp(slider->getState(), 0, 2) : 0;
}

TBlockManager* globalBlockManager() {
    HFLand* land = globalHeightField();
    return land ? &land->blocks() : nullptr;
}

// Rounds towards minus infinity, which block numbers west or south of the origin need: -1 / 8192
// is 0 in integer division, but the point lies in block -1.
int floorDiv(int v, int d) {
    return int(std::floor(double(v) / d));
}

/// A parameter of the program's shaders by name: the kind it was declared with, or -1.
int declaredKind(corelib::halShaderProgram2* program, const char* name) {
    // Stages without a shader are null entries. The first match wins, with a shader's constants
    // searched before its resources.
    for (corelib::halShader2* shader : program->shaders) {
        if (!shader) {
            continue;
        }
        for (const auto* list : {&shader->ownBuffer.variables, &shader->resources}) {
            for (const auto& p : *list) {
                if (std::strcmp(p->name.c_str(), name) == 0) {
                    return int(p->kind);
                }
            }
        }
    }
    return -1;
}

/// Sets a value at the temporary level when the program declares the parameter; another type is fatal.
void setParam(corelib::halShaderProgram2* program, const char* name, int kind, const void* value, unsigned count) {
    // A name the program does not declare, or a null value such as a texture not yet made, is
    // skipped silently, so callers can offer the same parameters to any land program.
    const int declared = declaredKind(program, name);
    if (declared < 0 || !value) {
        return;
    }
    const bool texture = kind == SPT_SAMPLER;
    // A texture may be declared as a sampler or as a resource view; other kinds must match
    // exactly. The registry lookup below therefore uses the declared kind, not the requested one.
    const bool fits = texture ? (declared == SPT_SAMPLER || declared == SPT_RESOURCEVIEW) : declared == kind;
    if (!fits) {
        corelib::CoreERROR("set: Shader parameter type mismatch: %s", name);
    }
    const int id = corelib::ShaderParamRegistry::FindByName(name, declared);
    if (id >= 0) {
        corelib::ShaderParamRegistry::SetValue(corelib::ShaderParamRegistry::kTemporaryLevel, id, value, count);
    }
}

}  // namespace

// Replaceable, and may be set to null: CollectLevelQuads then finds no blocks and adds no quads.
TBlockManager* (*Clipmaps::blockManager)() = globalBlockManager;

// One set of hooks serves every Clipmaps object. The hooks start out null, and RenderLevels and
// CollectLevelQuads have a fallback for each.
Clipmaps::CacheHooks& Clipmaps::cacheHooks() {
    static CacheHooks hooks;
    return hooks;
}

int Clipmaps::LevelCount(int details) {
    // Each details state doubles the reach: 24000, 48000 or 96000 units. For 24000 the loop stops
    // at n = 5, since 1024 * 16 = 16384 is still short and 1024 * 32 = 32768 is enough.
    const double reach = 2.0 * kBaseViewDistance * double(1 << std::clamp(details, 0, 2));
    if (reach <= kLevelSize) {
        return 0;
    }
    int n = 0;
    while (n < kMaxLevels && double(kLevelSize) * double(1 << n) < reach) {
        ++n;
    }
    return n;
}

// Hooks the object into device loss and restore, and into the texture and block change events. The
// level count must be known before the first UpdateCache, so the define is set here. All 16
// records are invalidated, not just those in use, so a level that a later, higher count adds also
// starts out as needing a redraw.
Clipmaps::Clipmaps() : accessorContext(kDevicePriority) {
    Register();
    node().target = this;
    node().release = [](void* self) { static_cast<Clipmaps*>(self)->ReleaseDevice(); };
    node().restore = [](void* self) { static_cast<Clipmaps*>(self)->RestoreDevice(); };
    if (corelib::g_pTextureCache) {
        corelib::g_pTextureCache->LoadEvent().Subscribe(&m_listener, this, [](void* self, void* owner) {
            static_cast<Clipmaps*>(self)->OnTextureUpdated(static_cast<corelib::MatTexture_t*>(owner));
        });
    }
    OnBlockDataChanged().Subscribe(&m_listener, this,
                                   [](void* self, THFBlock* block) { static_cast<Clipmaps*>(self)->OnBlockChanged(block); });
    for (auto& copy : m_dirty) {
        std::fill(std::begin(copy), std::end(copy), false);
    }
    UpdateLevelDefine(true);
    for (int k = 0; k < kMaxLevels; ++k) {
        invalidate(k);
    }
}

Clipmaps::~Clipmaps() {
    ReleaseDevice();
    if (corelib::context) {
        UpdateLevelDefine(false);
    }
}

// m_defineLevels remembers the number in the define that was added, apart from m_levels, because
// removal needs exactly the same text: going from 5 to 6 levels removes the define ending in 5 and
// then adds the one ending in 6. Zero means that no define is in place.
void Clipmaps::UpdateLevelDefine(bool recompute) {
    char text[64];
    if (corelib::context && m_defineLevels > 0) {
        std::snprintf(text, sizeof text, "%s%d", kLevelDefine, m_defineLevels);
        corelib::context->removeShaderDefine(text);
    }
    m_defineLevels = 0;
    if (!recompute) {
        return;
    }
    m_levels = LevelCount(landDetails());
    if (corelib::context) {
        std::snprintf(text, sizeof text, "%s%d", kLevelDefine, m_levels);
        corelib::context->addShaderDefine(text);
        m_defineLevels = m_levels;
    }
}

void Clipmaps::RestoreDevice() {
    if (!corelib::context || !corelib::TexMan || !corelib::VAMan) {
        return;
    }
    // Frees what an earlier restore made, so a second call does not leak, and resets the cleared
    // flags so that the new targets get wiped.
    ReleaseDevice();
    m_batches.assign(size_t(kBatchSide) * kBatchSide, QuadBatch{});
    createTargets();
    if (corelib::g_ShaderManager) {
        // The program stays with the shader manager under its name, so a later restore finds it
        // and skips the compile. When it is built, it takes the context's current defines, among
        // them the level count, plus the one that selects block quads.
        m_program = corelib::g_ShaderManager->FindProgram(kQuadProgram);
        if (!m_program) {
            const corelib::ShaderMacros& defines = corelib::context->getShaderMacros();
            corelib::String_<char, 32> vertexDefines = defines[kVertexStage];
            corelib::String_<char, 32> pixelDefines = defines[kPixelStage];
            vertexDefines.append(kQuadDefine);
            pixelDefines.append(kQuadDefine);
            corelib::halShader2* vertex = corelib::g_ShaderManager->createShader(kQuadShader, kVertexStage, vertexDefines, 1);
            corelib::halShader2* pixel = corelib::g_ShaderManager->createShader(kQuadShader, kPixelStage, pixelDefines, 1);
            m_program = corelib::g_ShaderManager->AddProgram(kQuadProgram, vertex, pixel, nullptr, nullptr, nullptr,
                                                             nullptr, kProgramKind);
        }
    }
    corelib::halShader2* vertex = m_program ? m_program->shaders[kVertexStage] : nullptr;
    // The declaration is made against the vertex shader, so without a drawable one it stays null
    // and DrawBatch leaves the current declaration alone. The two elements mirror QuadVertex: the
    // atlas position in the first 8 bytes, the ground position after it.
    if (vertex && vertex->IsDrawable()) {
        corelib::HALVERTEXELEMENT elements[3];
        elements[0].stream = 0;
        elements[0].type = corelib::HALDECLTYPE_FLOAT2;
        elements[0].usage = corelib::HALDECLUSAGE_POSITION;
        elements[1].stream = 0;
        elements[1].offset = 8;
        elements[1].type = corelib::HALDECLTYPE_FLOAT2;
        elements[1].usage = corelib::HALDECLUSAGE_TEXCOORD;
        m_declaration = corelib::VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
    }
    // The new targets hold no land yet, so each level has to be drawn again.
    for (int k = 0; k < kMaxLevels; ++k) {
        invalidate(k);
    }
}

void Clipmaps::createTargets() {
    // The counts 5, 6 and 7 all give 2 rows, so the atlas is 4096 x 2048 for each details state.
    const int height = AtlasRows(m_levels) * kLevelSize;
    m_cache = corelib::context->createRenderBundlePair(kCacheName, kFullSize, 0, kAtlasWidth, height,
                                                       corelib::HALFMT_R8G8B8A8, false, corelib::HALFMT_D24S8, true);
    m_normals = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kAtlasWidth, uint32_t(height), 1,
                                                corelib::HALFMT_R8G8B8A8, corelib::HALUSAGE_RENDERTARGET,
                                                corelib::HALTexSamplerState{}, kNormalsName);
    // The normals texture is bound twice: as colour target 1 of the cache, so one draw can fill
    // both layers, and as the only target of its own bundle, so clearCopy can clear it to a
    // different value.
    if (m_cache && m_normals) {
        m_cache->SetColorTarget(1, m_normals, 0, corelib::kRawViewFace);
        m_normalBundle = corelib::context->createRenderBundle(kNormalBundleName);
        corelib::context->addRenderBundle(m_normalBundle);
        m_normalBundle->SetColorTarget(0, m_normals, 0, corelib::kRawViewFace);
    }
    if (m_cache) {
        corelib::context->pushRenderBundle(m_cache);
        corelib::context->clear(true, 0, 0, 0, 1, false, 1.0f, false);
        corelib::context->popRenderBundle();
    }
}

void Clipmaps::releaseTargets() {
    // Bundles can be released only through the context; without one the pointers are just dropped.
    if (!corelib::context) {
        m_cache = m_normalBundle = nullptr;
        m_normals = nullptr;
        return;
    }
    if (m_normalBundle) {
        corelib::context->releaseRenderBundle(m_normalBundle);
        m_normalBundle = nullptr;
    }
    if (m_cache) {
        // Detaches the normals before the pair is released, because that texture is owned here and
        // is deleted separately below.
        m_cache->SetColorTarget(1, nullptr, 0, corelib::kRawViewFace);
        corelib::context->releaseRenderBundlePair(&m_cache);
    }
    if (m_normals && corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&m_normals);
    }
    m_normals = nullptr;
}

// Frees the vertex buffer of each batch and the index buffer they share. Setting m_indexCount to
// zero makes the next DrawBatch refill the indices; CollectLevelQuads builds the batch grid again
// if it finds it empty.
void Clipmaps::releaseBatches() {
    for (QuadBatch& b : m_batches) {
        if (b.buffer && corelib::VAMan) {
            corelib::VAMan->DeleteVertexBuffer(b.buffer);
        }
    }
    m_batches.clear();
    if (m_indices && corelib::VAMan) {
        corelib::VAMan->DeleteIndexBuffer(m_indices);
    }
    m_indices = nullptr;
    m_indexCount = 0;
}

void Clipmaps::ReleaseDevice() {
    releaseTargets();
    releaseBatches();
    if (m_declaration && corelib::VAMan) {
        corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
    }
    m_declaration = nullptr;
    m_program = nullptr;  // the shader manager's, kept for the next restore to find
    for (int k = 0; k < kMaxLevels; ++k) {
        invalidate(k);
    }
    // The last flag of a slot says that its targets have been cleared; resetting it makes
    // clearCopy run again for each slot.
    for (auto& copy : m_dirty) {
        copy[kMaxLevels] = false;
    }
}

// Puts the centre at 2^32. A camera position held in an int is at least 2^31 away from that, while
// the widest window, at level 15, is 63 * 32768 = 2064384 units, so the next recentre always sees
// the level as left.
void Clipmaps::invalidate(int k) {
    std::fill(std::begin(m_records[k]), std::end(m_records[k]), kInvalid);
}

// Looks at the levels in use only; the extra last entry is the cleared flag and must not count as
// dirty.
bool Clipmaps::anyDirty(int copy) const {
    for (int k = 0; k < m_levels; ++k) {
        if (m_dirty[copy][k]) {
            return true;
        }
    }
    return false;
}

// Moves the centre of a level to the camera once the camera is more than 63 of its texels away on
// either axis: 63 units at level 0, 504 at level 3. With 512 texels from centre to edge, at least
// 449 remain on each side before a move.
void Clipmaps::recentre(int copy) {
    (void)copy;
    const corelib::Camera& cam = corelib::Cam;
    const int x = int(cam.pos.x), y = int(cam.pos.y), z = int(cam.pos.z);
    for (int k = 0; k < m_levels; ++k) {
        const double window = double(kRecentreTexels) * double(1 << k);
        if (std::fabs(double(m_records[k][0]) - x) > window || std::fabs(double(m_records[k][1]) - y) > window) {
            m_records[k][0] = float(x);
            m_records[k][1] = float(y);
            m_records[k][2] = float(z);
            m_records[k][3] = 0.0f;
            // The record is shared, but each frame slot has its own picture, so the level becomes
            // dirty in all slots and each one redraws it on its own turn.
            for (auto& flags : m_dirty) {
                flags[k] = true;
            }
        }
    }
    // A refresh request is used up here: it becomes dirty flags for the levels in use, without
    // moving their centres.
    if (m_refresh == kRefreshAll) {
        for (auto& flags : m_dirty) {
            std::fill(flags, flags + m_levels, true);
        }
        m_refresh = kRefreshNone;
    }
}

void Clipmaps::clearCopy(int copy) {
    if (m_dirty[copy][kMaxLevels]) {
        return;
    }
    // Set before the target check, so a slot without targets also counts as cleared; making
    // targets goes through ReleaseDevice, which resets the flag.
    m_dirty[copy][kMaxLevels] = true;
    if (!corelib::context || !m_cache) {
        return;
    }
    corelib::context->pushRenderBundle(m_cache);
    corelib::context->clear(true, 0, 0, 0, 1, false, 1.0f, false);
    corelib::context->popRenderBundle();
    // Cleared after the cache, which has the same texture attached as target 1, so the zero
    // written here is what stays in the normals.
    if (m_normalBundle) {
        corelib::context->pushRenderBundle(m_normalBundle);
        corelib::context->clear(true, 0, 0, 0, 0, false, 1.0f, false);
        corelib::context->popRenderBundle();
    }
}

// The order matters: recentre sets the flags that anyDirty reads, and the clear has to come before
// the levels are drawn, or it would wipe them.
void Clipmaps::UpdateCache() {
    int copy = corelib::context ? corelib::context->getFrameSlot() : 0;
    copy = std::clamp(copy, 0, kCopies - 1);
    recentre(copy);
    clearCopy(copy);
    if (!anyDirty(copy)) {
        return;
    }
    if (corelib::g_ShaderManager && corelib::g_ShaderManager->globalBuffer()) {
        corelib::halShader_HLSLD3D11::RefreshGlobalConstants(corelib::g_ShaderManager->globalBuffer());
    }
    RenderLevels(copy);
}

// Blocks are stored with the value -1 under the key that CollectLevelQuads builds from the source
// block's own indices.
bool Clipmaps::levelHoldsBlock(int k, int key) const {
    const auto found = m_contents[k].blocks.find(key);
    return found != m_contents[k].blocks.end() && found->second == -1;
}

// Works in two steps: first the quads of each dirty level are sorted into batches by block, then
// each block is drawn once for all the levels it appears in. Drawing level by level would bind the
// same block's textures again for each level.
void Clipmaps::RenderLevels(int copy) {
    int quads = 0;
    for (int k = 0; k < m_levels; ++k) {
        if (!m_dirty[copy][k]) {
            continue;
        }
        // Cleared before drawing, so a level that yields no quads is not tried again each frame; a
        // change event or a move marks it again.
        m_dirty[copy][k] = false;
        // Level 3 covers 1024 << 3 = 8192 units, so with its centre at x = 5000 it runs from 904
        // to 9096 and touches blocks 0 and 1.
        const int side = kLevelSize << k;
        const int x0 = int(m_records[k][0]) - side / 2;
        const int y0 = int(m_records[k][1]) - side / 2;
        // The lists describe the latest collection only; entries left from an older centre would
        // cause redraws for blocks the level no longer shows.
        m_contents[k].blocks.clear();
        m_contents[k].textures.clear();
        quads += CollectLevelQuads(k, x0, y0, x0 + side, y0 + side);
    }
    if (quads == 0 || m_batches.empty()) {
        return;
    }
    if (corelib::context && m_cache) {
        corelib::context->pushRenderBundle(m_cache);
        corelib::Camera::ApplyCurrentToContext();
    }
    CacheHooks& hooks = cacheHooks();
    // The program is bound once, ahead of the batches, either with its land parameters through the
    // hook or plainly through the shader manager.
    if (hooks.setLandShaderParams) {
        hooks.setLandShaderParams(m_program);
    } else if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->setProgram(m_program);
    }
    bool incomplete = false;
    for (int row = -kBatchOffset; row < kBatchSide - kBatchOffset; ++row) {
        for (int column = -kBatchOffset; column < kBatchSide - kBatchOffset; ++column) {
            QuadBatch& b = batch(column, row);
            if (b.count == 0) {
                continue;
            }
            if (hooks.renderBlockToCache) {
                incomplete |= hooks.renderBlockToCache(column, row, *this, b) > 0;
            } else {
                DrawBatch(b);
            }
            // Empties the batch but keeps its storage and vertex buffer for the next redraw. The
            // density must go back to its maximum, since AddQuad only ever lowers it.
            b.count = 0;
            b.density = kNoDensity;
        }
    }
    // An incomplete redraw is remembered, and the first redraw after it that meets nothing missing
    // asks for one more pass over all levels. The next recentre carries that out, so levels drawn
    // while data was streaming are replaced.
    if (incomplete) {
        m_refresh = kRefreshIncomplete;
    } else if (m_refresh == kRefreshIncomplete) {
        m_refresh = kRefreshAll;
    }
    if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->setProgram(nullptr);
    }
    // Uses the same condition as the push above, so that the bundle stack stays balanced.
    if (corelib::context && m_cache) {
        corelib::context->popRenderBundle();
    }
}

// Cuts the ground rectangle along block borders and adds one quad for each block it touches. A
// batch therefore gains at most one quad per level, which is at most 28 vertices with 7 levels.
int Clipmaps::CollectLevelQuads(int k, int x0, int y0, int x1, int y1) {
    TBlockManager* manager = blockManager ? blockManager() : nullptr;
    if (!manager || x1 <= x0 || y1 <= y0) {
        return 0;
    }
    if (m_batches.empty()) {
        m_batches.assign(size_t(kBatchSide) * kBatchSide, QuadBatch{});
    }
    const int rows = AtlasRows(m_levels);
    const double levelX = double((k % 4) * kLevelSize);
    // Rows count from the bottom, so level 0 lies in the top row. With 6 levels and 2 rows, level
    // 5 starts at texel (1024, 0), which is 0.25 to 0.5 across and 0 to 0.5 up.
    const double levelY = double((rows - 1 - k / 4) * kLevelSize);
    CacheHooks& hooks = cacheHooks();
    int quads = 0;
    // The far edge is exclusive, hence the minus one: a level that ends exactly at 8192 does not
    // touch block 1.
    for (int by = floorDiv(y0, kBlockSize); by <= floorDiv(y1 - 1, kBlockSize); ++by) {
        for (int bx = floorDiv(x0, kBlockSize); bx <= floorDiv(x1 - 1, kBlockSize); ++bx) {
            // The batch grid has slots for blocks -50 to 49 only, and batch() does not check its
            // indices.
            if (bx < -kBatchOffset || bx >= kBatchSide - kBatchOffset || by < -kBatchOffset ||
                by >= kBatchSide - kBatchOffset) {
                continue;
            }
            const int px0 = std::max(x0, bx * kBlockSize), px1 = std::min(x1, (bx + 1) * kBlockSize);
            const int py0 = std::max(y0, by * kBlockSize), py1 = std::min(y1, (by + 1) * kBlockSize);
            THFBlock* source = manager->GetBlockClamped(bx, by);
            if (!source) {
                continue;
            }
            // Noted before the load check, so that a block still loading is already listed and
            // OnBlockChanged can invalidate the level later. The key comes from the block
            // returned, because clamping may give another block than (bx, by).
            m_contents[k].blocks[(source->j() << 16) + source->i()] = -1;
            // A block whose render data the reader is filling (state 1) is drawn once it is loaded.
            if (!source->GetData() || source->loadState() == THFBlock::kRequested) {
                continue;
            }
            if (hooks.layerTextures) {
                corelib::MatTexture_t* refs[kMaxLayerTextures];
                const int n = std::min(hooks.layerTextures(*source, refs, kMaxLayerTextures), kMaxLayerTextures);
                for (int t = 0; t < n; ++t) {
                    corelib::MatTexture_t::getPTex(refs[t], float(k));
                    // Remembers how much detail the texture had at this redraw; OnTextureUpdated
                    // compares against it.
                    m_contents[k].textures[refs[t]] = hooks.loadedDetail ? hooks.loadedDetail(refs[t]) : 0;
                }
            }
            // Maps ground to atlas in proportion. In level 5, 32768 units wide, a piece that
            // starts 8192 units in begins 256 texels into the level: (1024 + 256) / 4096 = 0.3125.
            const float atlas[4] = {
                float((levelX + double(kLevelSize) * (px0 - x0) / (x1 - x0)) / kAtlasWidth),
                float((levelY + double(kLevelSize) * (py0 - y0) / (y1 - y0)) / (rows * kLevelSize)),
                float((levelX + double(kLevelSize) * (px1 - x0) / (x1 - x0)) / kAtlasWidth),
                float((levelY + double(kLevelSize) * (py1 - y0) / (y1 - y0)) / (rows * kLevelSize)),
            };
            // Measured from the corner of (bx, by), so the values stay between 0 and 8192
            // whichever block the clamping returned.
            const float ground[4] = {float(px0 - bx * kBlockSize), float(py0 - by * kBlockSize),
                                     float(px1 - bx * kBlockSize), float(py1 - by * kBlockSize)};
            AddQuad(batch(bx, by), atlas, ground);
            ++quads;
        }
    }
    return quads;
}

void Clipmaps::AddQuad(QuadBatch& b, const float atlas[4], const float ground[4]) {
    // Storage doubles from 4 vertices: 4, 8, 16. It never shrinks, as the count is reset without
    // touching the capacity.
    if (b.count + kQuadVertices > b.capacity) {
        b.capacity = std::max(kQuadVertices, b.capacity * 2);
        while (b.capacity < b.count + kQuadVertices) {
            b.capacity *= 2;
        }
        b.vertices.resize(size_t(b.capacity));
    }
    const double atlasWidth = double(atlas[2]) - atlas[0];
    if (atlasWidth > 0.0) {
        // Ground units per 1024th of the atlas width, cut to an int. It depends on the level and
        // not on the size of the piece: about 4 at level 0 and 32 at level 3. The smallest value,
        // from the finest level in the batch, is kept.
        const double density = (double(ground[2]) - ground[0]) / (atlasWidth * kLevelSize);
        b.density = std::min(b.density, int(std::min(density, double(kNoDensity))));
    }
    QuadVertex* v = &b.vertices[size_t(b.count)];
    // Corner order is low-low, high-high, low-high, high-low. fillSharedIndices relies on it:
    // corners 0 and 1 are the diagonal that both triangles share.
    v[0] = {atlas[0], atlas[1], ground[0], ground[1]};
    v[1] = {atlas[2], atlas[3], ground[2], ground[3]};
    v[2] = {atlas[0], atlas[3], ground[0], ground[3]};
    v[3] = {atlas[2], atlas[1], ground[2], ground[1]};
    b.count += kQuadVertices;
    // Makes the next DrawBatch upload the vertices again.
    b.uploaded = false;
}

// Repeats the two-triangle pattern with 4 added per quad, so quad 2 gets 8, 9, 10, 8, 11, 9. The
// caller's limit of 65536 vertices keeps the largest index at 65535, which still fits 16 bits.
void Clipmaps::fillSharedIndices(uint32_t count) {
    std::vector<uint16_t> indices(count);
    for (uint32_t n = 0; n < count; ++n) {
        static constexpr uint16_t kPattern[6] = {0, 1, 2, 0, 3, 1};
        indices[n] = uint16_t(kPattern[n % 6] + 4 * (n / 6));
    }
    m_indices->Create(indices.data(), count * sizeof(uint16_t), sizeof(uint16_t));
    m_indexCount = count;
}

void Clipmaps::DrawBatch(QuadBatch& b) {
    if (b.count < kQuadVertices || !corelib::VAMan) {
        return;
    }
    const int vertices = std::min(b.count, kMaxBatchVertices);
    const uint32_t indexCount = uint32_t(vertices / kQuadVertices) * 6;
    // A block is drawn once per layer pass, so the upload happens on the first draw after a change
    // and later passes reuse the buffer.
    if (!b.uploaded) {
        if (!b.buffer) {
            b.buffer = corelib::VAMan->CreateVertexBuffer(kQuadBufferName, corelib::HALUSAGE_STATIC, corelib::VBF_NONE);
        }
        b.buffer->Create(b.vertices.data(), uint32_t(vertices) * sizeof(QuadVertex));
        if (!m_indices) {
            m_indices = corelib::VAMan->CreateIndexBuffer(kIndexBufferName, corelib::HALUSAGE_STATIC, corelib::INDEX_16);
        }
        // The indices are the same for any batch, so one buffer serves them all and is refilled
        // only when a batch needs more than it holds.
        if (m_indexCount < indexCount) {
            fillSharedIndices(indexCount);
        }
        b.uploaded = true;
    }
    if (m_declaration) {
        corelib::VAMan->SetVertexDeclaration(m_declaration);
    }
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    corelib::VAMan->SetStreamSource(0, b.buffer, 0, sizeof(QuadVertex), corelib::VBF_NONE);
    corelib::VAMan->DrawIndexed(m_indices, indexCount, 0, 0, uint32_t(vertices), 0);
}

void Clipmaps::SetShaderParams(corelib::halShaderProgram2* program) {
    if (!program) {
        return;
    }
    const float data[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Passes one record of four floats per level in use, so the shader's array must match the
    // level count in the define.
    setParam(program, "stackOffset", SPT_FLOAT4, m_records, unsigned(m_levels));
    setParam(program, "clipMap", SPT_SAMPLER, GetDiffuseTexture(), 1);
    setParam(program, "clipNormals", SPT_SAMPLER, GetNormalTexture(), 1);
    setParam(program, "VirtualTextureData", SPT_FLOAT4, data, 1);
}

void* Clipmaps::GetDiffuseTexture() {
    return m_cache ? m_cache->GetColorTexture(0) : nullptr;
}

void* Clipmaps::GetNormalTexture() {
    // Target 1 of the cache is the normals texture that createTargets attached.
    return m_cache ? m_cache->GetColorTexture(1) : nullptr;
}

// Hands out the live records, four floats per level, with level k starting at index 4 * k. The
// pointer to the count must not be null, and the values change with the next recentre or
// invalidation.
const float* Clipmaps::GetLevelOffsets(int* levels) {
    *levels = m_levels;
    return &m_records[0][0];
}

// Invalidates the levels drawn from this block and leaves the redraw to the next UpdateCache, so
// several changes in one frame cost a single redraw.
void Clipmaps::OnBlockChanged(THFBlock* block) {
    if (!block) {
        return;
    }
    const int key = (block->j() << 16) + block->i();
    for (int k = 0; k < m_levels; ++k) {
        if (levelHoldsBlock(k, key)) {
            invalidate(k);
        }
    }
}

void Clipmaps::OnTextureUpdated(corelib::MatTexture_t* reference) {
    if (!reference) {
        return;
    }
    const CacheHooks& hooks = cacheHooks();
    // Without the loadedDetail hook both the stored and the current detail are 0, so texture
    // events never invalidate a level.
    const int now = hooks.loadedDetail ? hooks.loadedDetail(reference) : 0;
    for (int k = 0; k < m_levels; ++k) {
        const auto found = m_contents[k].textures.find(reference);
        // Only finer detail counts: a level drawn with detail 3 is redrawn when 5 arrives, but not
        // when 3 is reported again or the texture drops to 2.
        if (found != m_contents[k].textures.end() && found->second < now) {
            invalidate(k);
        }
    }
}

}  // namespace land
