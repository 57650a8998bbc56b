/*
 * Draws a disc of grass around a point ahead of the camera. Render finds that point, now and then
 * hands a job the ground blocks around it, redraws a mask from the roads and the triangles of
 * meshes near the ground, then draws the disc with the offset texture and the mask. TakeOffsets
 * uploads new offsets and records the centre they belong to; the draw and the mask use that
 * recorded centre, not the camera's present one. Centres are counted in half units, so 200 means
 * 100.0. Restore and Release make and give back the device objects, and no grass is drawn after a
 * Restore until offsets arrive.
 */
#include "vegetation/grass/Grass2.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshPreRenderEvent.h"
#include "HAL/d3d11/AsyncJobQueue.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "frame/shadow/I_Shadows.h"
#include "image/ImageBuffers.h"
#include "land/HFLand.h"
#include "land/LandConf.h"
#include "land/Landscape.h"
#include "land/LandscapeSettings.h"
#include "land/blocks/THFBlock.h"
#include "land/textures/LandTextureObject.h"
#include "land/virtual/I_VirtualTexture.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "roads/road/RoadManager.h"
#include "vegetation/grass/GrassDisc.h"
#include "vegetation/grass/GrassMask.h"
#include "vegetation/grass/Grass_JobParam.h"
#include "vegetation/grass/RenderTriList.h"

namespace vegetation {
namespace {

using corelib::Cam;
using corelib::halShader2;

constexpr const char* kShaderSource = "GrassVerticalRad";
constexpr const char* kProgramName = "VertGrassShader";
constexpr const char* kVertexBufferName = "grass2v:VB";
constexpr const char* kIndexBufferName = "grass2v:IB";
constexpr const char* kOffsetName = "grass_offset";
constexpr const char* kMaskName = "GrassMaskTex";
constexpr const char* kScratchTag = "grassRestore";
constexpr const char* kSection = "[GROUNDGRASS]";
constexpr const char* kShadowDefine = "-DSHADOW";
// A lower bound for the scratch reservation; makeDisc asks for more when the disc's vertices and
// indices need it.
constexpr size_t kScratchBytes = 0x580000;
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr uint32_t kFullSizeTarget = 0x8000;
constexpr uint32_t kDiscStride = sizeof(GrassDiscVertex);

constexpr float kLookAhead = 48.0f;
constexpr float kRangeRadius = 256.0f;
constexpr float kAboveRange = 64.0f;
constexpr float kHalfArea = 128.0f;
// Half a unit, one centre step, more than the full 256 of the area, so the far corner lies just
// past it.
constexpr float kCornerReach = 256.5f;
constexpr double kBlockSize = 8192.0;
constexpr int kGridSide = 48;
// Maps 64 units on either side of the drawn centre to -1..1 in the mask.
constexpr float kMaskScale = 1.0f / 64.0f;
constexpr float kMaskDepth = 0.5f;
constexpr float kTwoPi = 6.283185307179586f;
constexpr float kAtlasHalfTexel = 1.0f / 2048.0f;
constexpr float kGroundClearance = 0.05f;

Grass2* g_current = nullptr;
corelib::I_RenderBundle* g_mask = nullptr;

// The subtraction is done in double, so a large running time keeps its fraction before the
// narrowing to float. For a negative value floor goes down: -0.25 gives 0.75.
float frac(double x) { return float(x - std::floor(x)); }

// Serves the pixel stage as well as the vertex stage; a null shader is skipped, so callers need no
// check.
void setVertex(halShader2* shader, const char* name, int kind, const void* value, unsigned count = 1) {
    if (shader) {
        shader->SetParameter(name, kind, value, count);
    }
}

corelib::String_<char, 32> withShadow(const corelib::String_<char, 32>& defines, bool shadow) {
    if (!shadow) {
        return defines;
    }
    return corelib::String_<char, 32>((std::string(defines.c_str()) + kShadowDefine).c_str());
}

/// The block of the 48 x 48 grid under a world coordinate pair, or null.
THFBlock* blockUnder(HFLand& land, float x, float y) {
    const double fi = std::trunc(double(x) / kBlockSize), fj = std::trunc(double(y) / kBlockSize);
    // Written as a negated range test so that a NaN, which fails every comparison, also returns
    // null and never reaches the conversion to int.
    if (!(fi >= 0 && fj >= 0 && fi < kGridSide && fj < kGridSide)) {
        return nullptr;
    }
    return land.blocks().block(int(fi), int(fj));
}

// Tells postJob whether two corners share a block. The clamp to -1..48 keeps the conversion to int
// in range for huge coordinates, and a value that is not finite counts as -1. For example 20000 /
// 8192 = 2.44 gives 2.
int blockIndex(float v) {
    const double f = std::trunc(double(v) / kBlockSize);
    return std::isfinite(f) ? int(std::clamp(f, -1.0, double(kGridSide))) : -1;
}

}  // namespace

// ---- construction and destruction

Grass2::Grass2(HFLand* land) : accessorContext(kDevicePriority), m_land(land) {
    setRenderStates();
    node().target = this;
    node().release = onRelease;
    node().restore = onRestore;
    Register();
    corelib::g_MeshPreRenderEvent.Subscribe(this, this, onMeshQueued);
    m_postedX = m_postedY = kNoPostedCentre;
    m_drawnX = m_drawnY = kNoCentre;
    g_current = this;
    // A constructor that throws never runs its own destructor, so the handler has to give back
    // whatever Restore had made up to then.
    try {
        Restore();
    } catch (...) {
        // A fatal configuration (no types file) leaves no current grass and no device object behind.
        Release();
        g_current = nullptr;
        throw;
    }
}

Grass2::~Grass2() {
    // A job may be reading the ground that goes with the landscape: none may outlive the grass.
    if (corelib::TAsyncJobQueue* jobs = corelib::g_asyncJobQueue.load()) {
        jobs->CancelAll();
    }
    // Device objects are given back only while the vertex array manager still exists.
    if (corelib::VAMan) {
        Release();
    }
    Unregister();
    // A later Grass2 may have taken the slot; then its pointer must stay.
    if (g_current == this) {
        g_current = nullptr;
    }
}

Grass2* Grass2::Current() {
    return g_current;
}

// The caller gets a borrowed pointer, null when there is no target; the next Release gives the
// bundle back, so it must not be kept across a device reset.
corelib::I_RenderBundle* Grass2::MaskTarget() {
    return g_mask;
}

void Grass2::onRelease(void* self) { static_cast<Grass2*>(self)->Release(); }
void Grass2::onRestore(void* self) { static_cast<Grass2*>(self)->Restore(); }

// ---- device objects

void Grass2::Restore() {
    Release();  // a restore asked for while the objects exist makes no second set
    makeProgram();
    makeDisc();
    // Has to run before the two loads below, which use the paths and the material name it fills
    // in.
    readConfiguration();
    m_albedo = land::LoadLandTexture(m_texturePath, m_material);
    m_types.Load(m_typesPath);
    makeOffsetTexture();
    setRenderStates();
    m_noise.Fill();
    makeMaskTarget();
    // The new offset texture holds nothing yet: draw nothing until a job has filled it.
    m_drawnX = m_drawnY = kNoCentre;
}

// Can be called twice in a row or after a Restore that stopped halfway: pointers are tested before
// use and nulled afterwards. Where a manager is already gone, its objects are merely forgotten.
void Grass2::Release() {
    if (g_mask && corelib::context) {
        corelib::context->releaseRenderBundlePair(&g_mask);
    }
    g_mask = nullptr;
    // Passes the null on to the road code, so that it is not left with the bundle given back
    // above.
    setRoadGrassMaskBundle(nullptr);
    if (corelib::VAMan) {
        if (m_vertices) {
            corelib::VAMan->DeleteVertexBuffer(m_vertices);
        }
        if (m_indices) {
            corelib::VAMan->DeleteIndexBuffer(m_indices);
        }
    }
    m_vertices = nullptr;
    m_indices = nullptr;
    m_quads = 0;
    if (m_program && corelib::g_ShaderManager) {
        corelib::ReleaseShaderProgram(m_program);
    }
    m_program = nullptr;
    if (m_offsets && corelib::TexMan) {
        corelib::TexMan->DeleteTexture(&m_offsets);
    }
    m_offsets = nullptr;
    corelib::GObj::UnlinkB(m_albedo);
    m_albedo = nullptr;
    m_grassState.ReleaseStateBlocks();
    m_maskState.ReleaseStateBlocks();
}

void Grass2::makeProgram() {
    if (!corelib::g_ShaderManager || !corelib::context) {
        return;
    }
    // Decided when the program is made: a shadows object that appears or goes later changes the
    // shaders only at the next Restore.
    const bool shadow = corelib::GetGlobalShadowsObject() != nullptr;
    const corelib::ShaderMacros& defines = corelib::context->getShaderMacros();
    halShader2* vs = corelib::g_ShaderManager->createShader(kShaderSource, kVertexStage,
                                                            withShadow(defines[kVertexStage], shadow), 1);
    halShader2* ps = corelib::g_ShaderManager->createShader(kShaderSource, kPixelStage,
                                                            withShadow(defines[kPixelStage], shadow), 1);
    m_program = corelib::g_ShaderManager->AddProgram(kProgramName, vs, ps, nullptr, nullptr, nullptr, nullptr,
                                                     kProgramKind);
}

void Grass2::makeDisc() {
    if (!corelib::VAMan) {
        return;
    }
    m_vertices = corelib::VAMan->CreateVertexBuffer(kVertexBufferName, corelib::HALUSAGE_IMMUTABLE, corelib::VBF_POS4);
    m_indices = corelib::VAMan->CreateIndexBuffer(kIndexBufferName, corelib::HALUSAGE_STATIC, corelib::INDEX_32);
    const int quads = GrassDisc::QuadCount();
    const size_t vertexBytes = size_t(quads) * GrassDisc::kVerticesPerQuad * sizeof(GrassDiscVertex);
    const size_t indexBytes = size_t(quads) * GrassDisc::kIndicesPerQuad * sizeof(uint32_t);
    // The lock must outlive both Create calls below, because the vertex and index pointers lead
    // into its scratch memory.
    corelib::TImageBuffers::Lock scratch(kScratchTag);
    auto* bytes = static_cast<uint8_t*>(scratch.Reserve(std::max(kScratchBytes, vertexBytes + indexBytes)));
    auto* vertices = reinterpret_cast<GrassDiscVertex*>(bytes);
    // Indices follow directly behind the vertices in the same reservation, so both sizes must be
    // known before Build writes anything.
    auto* indices = reinterpret_cast<uint32_t*>(bytes + vertexBytes);
    // The returned count is what DrawGrass later multiplies into its index and vertex counts.
    m_quads = GrassDisc::Build(vertices, indices);
    if (m_vertices) {
        m_vertices->Create(vertices, uint32_t(vertexBytes));
    }
    if (m_indices) {
        m_indices->Create(indices, uint32_t(indexBytes), sizeof(uint32_t));
    }
}

void Grass2::readConfiguration() {
    struct Key {
        const char* name;
        const char* fallback;
        char* out;
    };
    const Key keys[] = {{"tex", kDefaultTexture, m_texturePath},
                        {"map", kDefaultTypes, m_typesPath},
                        {"tep", kDefaultMaterial, m_material}};
    const bool section = corelib::LandConf::iniPath() && corelib::LandConf::hasSection(kSection);
    for (const Key& key : keys) {
        // The default goes in first, so each early continue below leaves a usable string. The size
        // of m_texturePath is applied to all three outputs, since key.out is a bare pointer; the
        // other two buffers must therefore be no smaller.
        std::snprintf(key.out, sizeof m_texturePath, "%s", key.fallback);
        char value[corelib::LandConf::kValueSize] = {};
        if (!section || !corelib::LandConf::_Value(kSection, key.name, value, int(sizeof value))) {
            continue;
        }
        // Equality is refused too, because the terminating zero needs the last byte. An overlong
        // value is dropped whole rather than cut to a different path.
        if (std::strlen(value) >= sizeof m_texturePath) {
            corelib::WARNING("Grass2: value of '%s' in %s is longer than %i characters; the default stays", key.name,
                             kSection, int(sizeof m_texturePath) - 1);
            continue;
        }
        std::memcpy(key.out, value, std::strlen(value) + 1);  // the length was checked above
    }
}

void Grass2::makeOffsetTexture() {
    if (!corelib::TexMan) {
        return;
    }
    corelib::HALTexSamplerState sampler;
    sampler.address = corelib::HALTADDRESS_CLAMP;
    // Nearest filtering returns the stored offsets as they are, never a blend of neighbouring
    // texels.
    sampler.magFilter = sampler.minFilter = corelib::HALTFILTER_NEAREST;
    sampler.mipFilter = corelib::HALTMIPFILTER_NONE;
    m_offsets = corelib::TexMan->CreateTexture2(corelib::HALTEXTURE_2D, 1, kOffsetSide, kOffsetSide, 1,
                                                corelib::HALFMT_A32B32G32R32F, 0, sampler, kOffsetName);
}

void Grass2::setRenderStates() {
    using corelib::MatRenderState_t;
    m_grassState.SetDefaults();
    m_grassState.SetCullMode(corelib::kCullNone);
    // The grass is blended over the scene and leaves the depth buffer unwritten, so blades do not
    // hide one another by depth.
    m_grassState.SetDepthMask(false);
    m_maskState.SetDefaults();
    m_maskState.SetCullMode(corelib::kCullNone);
    m_maskState.EnableZTest(false);
    m_maskState.SetDepthMask(false);
    for (int k = 0; k < MatRenderState_t::kTargets; ++k) {
        m_grassState.blend[k].SetColorBlendFunc(corelib::kBlendSrcAlpha, corelib::kBlendInvSrcAlpha);
        m_grassState.blend[k].SetAlphaBlendFunc(corelib::kBlendOne, corelib::kBlendZero);
        // Source and target are added, so overlapping contact triangles accumulate and their
        // drawing order does not matter.
        m_maskState.blend[k].SetColorBlendFunc(corelib::kBlendOne, corelib::kBlendOne);
        m_maskState.blend[k].SetAlphaBlendFunc(corelib::kBlendOne, corelib::kBlendOne);
    }
    m_grassState.changed = m_maskState.changed = true;
}

void Grass2::makeMaskTarget() {
    // The target is shared by the whole file, not owned by one object: an existing one is kept and
    // only handed to the roads again.
    if (g_mask || !corelib::context || !corelib::TexMan) {
        setRoadGrassMaskBundle(g_mask);
        return;
    }
    g_mask = corelib::context->createRenderBundlePair(kMaskName, kFullSizeTarget, 0, kMaskSide, kMaskSide,
                                                      corelib::HALFMT_R8G8B8A8, true, corelib::HALFMT_D16, true);
    if (corelib::I_Texture* texture = g_mask ? g_mask->GetColorTexture(0) : nullptr) {
        corelib::HALTexSamplerState sampler;
        sampler.address = corelib::HALTADDRESS_CLAMPTOBORDER;  // nothing masked outside the target
        sampler.magFilter = sampler.minFilter = corelib::HALTFILTER_LINEAR;
        sampler.mipFilter = corelib::HALTMIPFILTER_NONE;
        texture->CreateSamplerState(sampler);
    }
    setRoadGrassMaskBundle(g_mask);
}

// ---- the frame

void Grass2::Render() {
    if (land::settingState("Grass", -1) <= 0 || !corelib::context) {
        return;
    }
    // RenderMask swaps only the projection, so the view set here also applies to what is drawn
    // into the mask.
    corelib::context->SetTransform(corelib::HALTS_VIEW, &Cam.viewVirt);
    land::TLandscape* landscape = land::globalLandscape();
    RoadManager* roads = nullptr;
    if (landscape) {
        m_textures = landscape->GetLandTextureObject();
        roads = landscape->GetRoadManager();
    }
    // The test order matters: PrepareJob reads m_land at once and may pass m_textures to a job.
    if (!m_land || !m_textures || !PrepareJob()) {
        return;
    }
    // The mask comes first because the grass shaders sample it.
    RenderMask(roads);
    DrawGrass();
}

// The result says whether to draw this frame, not whether a job was posted. It also leaves the
// area centre and its distance for setGrassParameters.
bool Grass2::PrepareJob() {
    const corelib::Vector3<double>& p = Cam.pos;
    const corelib::Vector3<float>& f = Cam.nose;
    const float h = m_land->HQ(float(p.x), float(p.y));
    // The centre moves ahead along the nose by the camera's height above or below the ground, up
    // to 48: 10 units up gives a reach of 10, 200 units up gives 48.
    const float a = std::min(std::fabs(float(p.z) - h), kLookAhead);
    corelib::Vector3<float> c{float(p.x + f.x * a), float(p.y + f.y * a), float(p.z)};
    // Kept before the rounding below, so values derived from it move smoothly instead of in whole
    // units.
    m_areaCentre = c;
    const float dx = c.x - float(p.x), dy = c.y - float(p.y);
    m_areaDistance = std::sqrt(dx * dx + dy * dy);
    c.x = std::trunc(c.x);
    c.y = std::trunc(c.y);
    // The limit keeps the doubled centre within int: 2 * 1e9 is still below 2147483647. Infinities
    // and NaN are refused before the conversion.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > 1e9f || std::fabs(c.y) > 1e9f) {
        return false;
    }
    const int ix = int(2.0f * c.x), iy = int(2.0f * c.y);
    float highest = 0.0f;
    m_land->GetHeightMinMax(c.x, c.y, 0.0f, 0.0f, kRangeRadius, &highest);
    m_rangeHeight = highest;
    // No grass when the camera is more than 64 above the highest ground found: with ground at 130,
    // a camera at 200 exceeds 194 and is refused.
    if (float(p.z) > highest + kAboveRange || highest < 0.0f) {
        return false;
    }
    // The mask works as a modulo only while kPostEvery is a power of two. In the frames between,
    // the grass is still drawn with the offsets taken last.
    if ((corelib::g_frameCounter & (kPostEvery - 1)) != 0) {
        return true;
    }
    postJob(ix, iy);
    return true;
}

void Grass2::postJob(int ix, int iy) {
    const float x0 = float(ix) * 0.5f - kHalfArea, y0 = float(iy) * 0.5f - kHalfArea;
    const float x1 = x0 + kCornerReach, y1 = y0 + kCornerReach;
    // The window is far smaller than a block, so it touches at most two columns and two rows and
    // its corners suffice. For ix = 16400, x0 is 8072 and x1 is 8328.5: columns 0 and 1. When both
    // ends share a column or row, the duplicate entry stays null, so no block is locked twice.
    const bool newColumn = blockIndex(x1) != blockIndex(x0), newRow = blockIndex(y1) != blockIndex(y0);
    THFBlock* blocks[Grass_JobParam::kBlocks] = {
        blockUnder(*m_land, x0, y0), newColumn ? blockUnder(*m_land, x1, y0) : nullptr,
        newRow ? blockUnder(*m_land, x0, y1) : nullptr, newColumn && newRow ? blockUnder(*m_land, x1, y1) : nullptr};
    // The read locks are taken before the job exists and are not released in this function; the
    // blocks go to the job locked.
    for (THFBlock* b : blocks) {
        if (b) {
            b->LockForRead();
        }
    }
    // Recorded before the job is made, because without a running queue it completes before this
    // function returns.
    m_postedX = ix;
    m_postedY = iy;
    auto ground = std::make_shared<LandscapeGrassGround>(*m_land, m_textures);
    auto job = std::make_unique<Grass_JobParam>(std::move(ground), blocks, ix, iy);
    corelib::TAsyncJobQueue* queue = corelib::g_asyncJobQueue.load();
    if (queue && queue->started() && !queue->stopping()) {
        // The queue takes over the job, filed under this object's address.
        queue->Post(job.release(), reinterpret_cast<uintptr_t>(this));
        return;
    }
    // With no running queue the same two steps run here on the calling thread, and the job is
    // destroyed on return.
    job->Execute();
    job->Complete();
}

void Grass2::TakeOffsets(int ix, int iy, const float* texels) {
    // Centre and texels have to change together: the disc and the mask are placed by this centre,
    // so old texels under a new one would shift the grass.
    m_drawnX = ix;
    m_drawnY = iy;
    if (m_offsets && texels) {
        m_offsets->SetLevelData(0, texels, kOffsetSide, kOffsetSide, 1, 0, corelib::HALFMT_UNKNOWN);
    }
}

// ---- the draw

void Grass2::DrawGrass() {
    if (!m_program || !corelib::g_ShaderManager || !corelib::VAMan) {
        return;
    }
    corelib::g_ShaderManager->setProgram(m_program);
    // m_drawnX holds kNoCentre from Restore until TakeOffsets runs, which keeps an unfilled offset
    // texture off the screen.
    if (!m_program->shaders[kVertexStage] || !m_program->shaders[kPixelStage] || m_drawnX < kNoCentre + 1) {
        return;
    }
    setGrassParameters();
    // Zero counts as on here, unlike the "Grass" setting in Render, which must be above zero.
    if (land::settingState("MegaTexture", -1) >= 0) {
        if (land::I_VirtualTexture* vt = land::GetActiveVirtualTexture()) {
            vt->SetShaderParams(m_program);
        }
    }
    m_grassState.Activate();
    corelib::VAMan->SetStreamSource(0, m_vertices, 0, kDiscStride, corelib::VBF_POS4);
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    corelib::VAMan->DrawIndexed(m_indices, uint32_t(m_quads * GrassDisc::kIndicesPerQuad), 0, 0,
                                uint32_t(m_quads * GrassDisc::kVerticesPerQuad), 0);
}

void Grass2::setGrassParameters() {
    halShader2* vs = m_program->shaders[kVertexStage];
    halShader2* ps = m_program->shaders[kPixelStage];
    const double t = rts::GetGameTime();
    const corelib::Vector3<float>& o = Cam.virtOrigin;
    const corelib::Vector3<float>& f = Cam.nose;
    const corelib::Vector3<float>& r = Cam.right;
    const corelib::Vector3<float>& u = Cam.up;
    const float cx = float(m_drawnX) * 0.5f, cy = float(m_drawnY) * 0.5f;

    setVertex(vs, "VS_OffsetMap", SPT_SAMPLER, m_offsets);
    corelib::I_Texture* mask = g_mask ? g_mask->GetColorTexture(0) : nullptr;
    setVertex(vs, "GrassMaskTex", SPT_SAMPLER, mask);
    setVertex(ps, "GrassMaskTex", SPT_SAMPLER, mask);
    // Positions are passed relative to Cam.virtOrigin, the same origin MaskProjection subtracts;
    // mixing in absolute coordinates would part the grass from its mask.
    const float offset[4] = {cx - o.x, cy - o.y, -o.z, 0.0f};
    setVertex(vs, "VS_GlobalOffset", SPT_FLOAT4, offset);
    const float sx = f.x > 0 ? -1.0f : 1.0f, sy = f.y > 0 ? -1.0f : 1.0f;
    float world[4] = {0, sx, sy, 0};
    // Picks mirrored or swapped axes from the nose's signs and its larger component. A nose of
    // (0.9, 0.3) keeps {0, -1, -1, 0}; (0.3, -0.9) gives {-1, 0, 0, 1}.
    if (std::fabs(f.x) <= std::fabs(f.y)) {
        world[0] = sx;
        world[1] = 0;
        world[2] = 0;
        world[3] = sy;
    }
    setVertex(vs, "VS_WorldMatrix", SPT_FLOAT4, world);
    const float right[3] = {r.x, r.y, r.z};
    setVertex(vs, "VS_CamRight", SPT_FLOAT3, right);
    // The third value is minus the reciprocal of the second, so third * d + fourth reaches zero at
    // d = 60.8 + m_areaDistance. The factors must be changed together.
    const float step[4] = {0.5f, 60.8f, -0.016447369f, 1.0f + 0.016447369f * m_areaDistance};
    setVertex(vs, "VS_GrassStep_FarZ", SPT_FLOAT4, step);
    // The scale is 1/512 and the shift is one half plus half that step, so 0 lands on the centre
    // of texel 256 in a texture 512 wide.
    const float texGen[4] = {0.001953125f, 0.001953125f, 0.5009765625f, 0.5009765625f};
    setVertex(vs, "VS_TexGen", SPT_FLOAT4, texGen);
    // Leans the camera's up vector towards world up, then restores unit length: (1, 0, 0) becomes
    // about (0.89, 0, 0.45). The length test avoids a division by zero when the sum cancels out.
    float up[3] = {u.x, u.y, u.z + 0.5f};
    const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    if (length > 0) {
        for (float& v : up) {
            v /= length;
        }
    }
    setVertex(vs, "VS_GrassUp", SPT_FLOAT3, up);
    const corelib::Vector3<float>& c = m_areaCentre;
    const float windPos[4] = {c.x + 7 * f.x + r.x - o.x, c.y + 7 * f.y + r.y - o.y, c.z + 7 * f.z + r.z - o.z, 0.25f};
    setVertex(vs, "VS_LocalWindPos", SPT_FLOAT4, windPos);
    const float localWind[4] = {1, 0, 0, kTwoPi * frac(t / 0.2)};
    setVertex(vs, "VS_LocalWindDir", SPT_FLOAT4, localWind);
    const GrassVec3 n = m_noise.Noise(frac(t / 20.0), frac(t / 70.0));
    // The wind direction makes one turn per 100 time units, swayed by the noise by 0.2 radians per
    // unit of n.x.
    const float w = kTwoPi * frac(t / 100.0) + 0.2f * n.x;
    const float wind[4] = {std::cos(w), std::sin(w), kTwoPi * frac(t / 5.0), 0};
    setVertex(vs, "VS_WindDir", SPT_FLOAT4, wind);
    corelib::Matrix4_<float> a;
    // Turns clip coordinates into texture coordinates with v running downwards: (-1, 1) becomes
    // (0, 0) and (1, -1) becomes (1, 1). It must act after the projection, hence its place as the
    // left factor.
    a.setColumnMajor(std::array<float, 16>{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}.data());
    corelib::Matrix4_<float> maskMatrix;
    maskMatrix.mul(a, MaskProjection());
    setVertex(vs, "grassMaskMatrix", SPT_FLOAT4X4, maskMatrix.m);
    setVertex(ps, "grassMaskMatrix", SPT_FLOAT4X4, maskMatrix.m);
    // The array starts uninitialised: the loop fills kEntries slots and the lines after it the
    // last one, so kUVArraySize has to be kEntries + 1.
    float uv[kUVArraySize][4];
    for (int i = 0; i < GrassTypeTable::kEntries; ++i) {
        const GrassTypeTable::Entry& e = m_types.entry(i);
        uv[i][0] = e[0] + kAtlasHalfTexel;
        uv[i][1] = e[1];
        uv[i][2] = e[2];
        uv[i][3] = e[3] + e[4];
    }
    uv[kUVArraySize - 1][0] = uv[kUVArraySize - 1][1] = uv[kUVArraySize - 1][3] = 0.0f;
    uv[kUVArraySize - 1][2] = 1.0f;
    setVertex(vs, "VS_UVArray", SPT_FLOAT4, uv, kUVArraySize);
    setVertex(ps, "PS_AlbedoMap", SPT_SAMPLER, corelib::MatTexture_t::getPTex(m_albedo, 0.0f));
}

// A view straight down without perspective, centred on the drawn offsets. With m_drawnX = 200 and
// o.x = 90 the centre is at 10, so x = 74 maps to (74 - 10) / 64 = 1, the edge.
corelib::Matrix4_<float> Grass2::MaskProjection() const {
    const corelib::Vector3<float>& o = Cam.virtOrigin;
    corelib::Matrix4_<float> m;
    m.setIdentity();
    m.m[0] = m.m[5] = kMaskScale;
    // Height is dropped and depth fixed at 0.5, so nothing is clipped for being too high or too
    // low.
    m.m[10] = 0.0f;
    m.m[14] = kMaskDepth;
    m.m[12] = -(float(m_drawnX) * 0.5f - o.x) * kMaskScale;
    m.m[13] = -(float(m_drawnY) * 0.5f - o.y) * kMaskScale;
    return m;
}

// ---- the mask

void Grass2::RenderMask(RoadManager* roads) {
    if (!g_mask || !corelib::context) {
        return;
    }
    corelib::context->pushRenderBundle(g_mask);
    // Runs even when there is nothing to draw, so marks from the previous frame do not linger.
    corelib::context->clear(true, 0, 0, 0, 0, false, 0, false);
    float saved[16];
    // Saved here and put back before the bundle is popped, since the grass and later draws need
    // the camera's projection.
    corelib::context->GetTransform(corelib::HALTS_PROJECTION, saved);
    const corelib::Matrix4_<float> m = MaskProjection();
    corelib::context->SetTransform(corelib::HALTS_PROJECTION, m.m);
    if (roads) {
        roads->Render();
    }
    TriListQueue& lists = triListQueue();
    if (lists.used() > 0) {
        m_maskState.Activate();
        for (int i = 0; i < lists.used(); ++i) {
            const TriListQueue::Entry& e = lists.entry(i);
            render_trilist(e.vertices.data(), e.vertexCount, e.indices.data(), e.indexCount);
        }
        // Emptied once drawn, so a list does not show up again in the next mask.
        lists.Reset();
    }
    corelib::context->SetTransform(corelib::HALTS_PROJECTION, saved);
    corelib::context->popRenderBundle();
}

void Grass2::onMeshQueued(void* self, const corelib::MeshPreRenderInfo* info) {
    if (info) {
        static_cast<Grass2*>(self)->OnMeshQueued(*info);
    }
}

// Takes no object: it serves as the plain callback of ContactListBuilder, and the frame counter
// goes along with each list.
void Grass2::QueueTriList(const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    triListQueue().Queue(corelib::g_frameCounter, vertices, vertexCount, indices, indexCount);
}

void Grass2::OnMeshQueued(const corelib::MeshPreRenderInfo& info) {
    if (!info.object || !info.matrix || !m_land) {
        return;
    }
    const corelib::Matrix4_<float>& world = *info.matrix;
    const corelib::Vector3<float>& o = Cam.virtOrigin;
    const corelib::Vector3<float> p{world.m[12], world.m[13], world.m[14]};
    const float radius = info.object->GetVisibilityRadius();
    // The height lookup takes world coordinates, so the origin is added for x and y and taken off
    // the resulting height. Ground at 20 with o.z = 15 gives 5.05, clearance included.
    const float ground = m_land->HQ(p.x + o.x, p.y + o.y) + kGroundClearance - o.z;
    // A cheap test by position and radius that spares most of the work below for meshes away from
    // the ground.
    if (!MayTouchGround(Cam.posVirt, p, radius, ground)) {
        return;
    }
    ContactListBuilder lists(QueueTriList);
    // Kind 1 is handled as a hierarchy of chunks, other kinds as a single mesh; the casts skip an
    // object whose real type does not match.
    if (info.kind != 1) {
        if (auto* mesh = dynamic_cast<corelib::MeshObj*>(info.object); mesh && mesh->Geometry()) {
            AddSingleMeshContact(*mesh->Geometry(), world, ground, lists);
        }
        return;
    }
    auto* hier = dynamic_cast<corelib::HierMeshObj*>(info.object);
    if (!hier) {
        return;
    }
    for (int k = 1; k < hier->ChunkCount(); ++k) {  // the first chunk never reaches the mask
        const corelib::HierMeshChunk& chunk = hier->Chunk(k);
        if (chunk.hidden() || !chunk.mesh) {
            continue;
        }
        corelib::Matrix4_<float> chunkWorld;
        chunkWorld.mulOrthonormalized(world, chunk.ltm);
        // Chunks are placed by their own matrix but share the ground height sampled under the
        // object's origin, so on a slope it is the same for all of them.
        AddChunkContact(*chunk.mesh, chunkWorld, ground, lists);
    }
}

}  // namespace vegetation
