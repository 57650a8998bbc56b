/*
 * Draws the landscape's blocks in stages picked by a shading setting and by each block's texture
 * level. Render drives a frame: with shading on, blocks at or below the level go layer by layer
 * into an albedo bundle, which a screen pass then reads into a composed one; the remaining blocks
 * are drawn whole into a further bundle. For each stage SetLandShaderParams has to run first,
 * because it makes the program current, activates a state and binds the common inputs that
 * RenderBlocks and drawBlock rely on. Programs are built from define strings taken from device
 * capabilities and sliders at creation time. RestoreDevice and ReleaseDevice make and drop the
 * device objects, and a missing object mostly leads to a skipped draw.
 */
#include "land/textures/LandTextureRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/Matrix4.h"
#include "frame/RenderQueue.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/HDR.h"
#include "land/HFLand.h"
#include "land/draw/BlockDraw.h"
#include "land/textures/LandDrawHooks.h"
#include "land/textures/LandTextureObject.h"
#include "render/Camera.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"

namespace land {

namespace {

using corelib::halShader2;
using corelib::halShaderProgram2;

constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr double kBlock = 8192.0;
constexpr int kStageComposed = 3, kStageFar = 4;
constexpr float kGroundMaskReach = 12000.0f;
constexpr float kFarDepth = 1.0f;  // a context clear's depth: 1 is far
constexpr int kTextureArrayCap = 31, kDerivativesCap = 26, kShadowCap27 = 27, kFetch4Cap = 29;
constexpr int kApiKind = 2;  // the device layer's API kind: Direct3D 11
constexpr int kTargetDepth = 2;

// One row per Program value: the program's name, its two shader sources and whether its pixel
// shader is built with USE_GROUND_MASK.
struct ProgramSpec {
    const char* name;
    const char* vertex;
    const char* pixel;
    bool groundMask;
};
// Indexed by Program, so the rows must stay in the enum's order. Rows that share sources differ
// through their defines: LTSA0 and LTSA1 by the ground mask, HFLandTex_CM and LandMiscTarget by
// MISC_TARGET.
constexpr ProgramSpec kSpecs[LandTextureRenderer::kPrograms] = {
    {"HFLandTex_CM", "Land_MultiPass", "Land_MultiPass", false},
    {"LTSA0", "Land_MultiPass_Albedo", "Land_MultiPass_Albedo", false},
    {"LTSA1", "Land_MultiPass_Albedo", "Land_MultiPass_Albedo", true},
    {"LTV0", "Land_Virtual", "Land_Virtual", false},
    {"LTV1", "Land_Virtual", "Land_Virtual", true},
    {"LTC", "Land_Clipmap", "Land_Clipmap", false},
    {"HFLandTexShader3", "LandVP_Tex", "HFLandFP_Tex", false},
    {"LandMiscTarget", "Land_MultiPass", "Land_MultiPass", false},
};

// Filled in by other code through landDrawHooks(). A hook may be left empty, so test it before
// each call, as the code below does.
LandDrawHooks g_drawHooks;

// A slider that does not exist yet reads as the caller's fallback, which lets the settings be
// queried without one.
int sliderState(corelib::TSliderStates* s, int fallback) { return s ? s->getState() : fallback; }

/// Sets a parameter the shader has; one of the same name and another type is fatal.
void setParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count = 1) {
    // A null shader is ignored, so callers may pass a program's stage without testing it first.
    if (!shader) {
        return;
    }
    if (shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, count);
        return;
    }
    // A missing texture parameter is passed over quietly. For the other kinds the loop below looks
    // for the same name under another type, and a name found under none is ignored too, since
    // defines can leave a parameter out of a shader.
    if (corelib::IsTextureParamType(kind)) {
        return;
    }
    for (int other = SPT_BOOL; other < SPT_SAMPLER; ++other) {
        if (other != kind && shader->FindParameter(name, other)) {
            corelib::CoreERROR("set: Shader parameter type mismatch: %s", name);
        }
    }
}

void setBoth(halShaderProgram2* p, const char* name, int kind, const void* value, unsigned count = 1) {
    setParam(p->shaders[kVertexStage], name, kind, value, count);
    setParam(p->shaders[kPixelStage], name, kind, value, count);
}

// With a null texture neither the sampler nor its size is touched, so the two stay in step and the
// earlier binding remains.
void setTextureAndSize(halShader2* shader, const char* name, corelib::I_Texture* texture) {
    if (!shader || !texture) {
        return;
    }
    setParam(shader, name, SPT_SAMPLER, texture);
    shader->SetTextureSize(name, texture);
}

// Both stages must exist. Code that reaches into program->shaders without testing depends on this
// check having passed.
bool drawable(const halShaderProgram2* p) {
    return p && p->shaders[kVertexStage] && p->shaders[kPixelStage];
}

// Gives null when there is no context or no bundle of that name; callers pass that null on to
// setParam as the value.
corelib::I_Texture* bundleTexture(const char* bundle, int index) {
    corelib::I_RenderBundle* b = corelib::context ? corelib::context->findRenderBundle(bundle) : nullptr;
    return b ? b->GetColorTexture(uint32_t(index)) : nullptr;
}

int registryId(const char* name, int kind) { return corelib::ShaderParamRegistry::FindByName(name, kind); }

/// A float4 array of the registry's fixed entries: set on the shader (which then sends its constants again)
/// when it declares it, else stored in the registry.
void storeValues(halShader2* shader, const char* name, const void* values, unsigned count) {
    if (shader && shader->FindParameter(name, SPT_FLOAT4)) {
        shader->SetParameter(name, SPT_FLOAT4, values, count);
        return;
    }
    // A negative id means the registry has no float4 entry of this name, and the values are
    // dropped.
    const int id = registryId(name, SPT_FLOAT4);
    if (id >= 0) {
        corelib::ShaderParamRegistry::SetValue(corelib::ShaderParamRegistry::kTemporaryLevel, id, values, count);
    }
}

}  // namespace

LandDrawHooks& landDrawHooks() { return g_drawHooks; }

// ---- defines

const char* LandTextureRenderer::ProgramName(Program program) { return kSpecs[program].name; }

// Defines are joined without a separator. For kMisc with derivatives, megaTexture 0 and no texture
// arrays the result is "-DNOISE_ENABLE-DUSE_DERIVATES-DUSE_CLIPMAPS-DMISC_TARGET". kPlain gets an
// empty string here, although its pixel shader does get defines.
std::string LandTextureRenderer::VertexDefines(Program program, const DefineInputs& in) {
    if (program == kPlain) {
        return {};
    }
    std::string n = "-DNOISE_ENABLE";
    if (in.derivatives) {
        n += "-DUSE_DERIVATES";
    }
    if (in.megaTexture == 0 && program != kPlain) {
        n += "-DUSE_CLIPMAPS";
    }
    if (in.textureArrays) {
        n += "-DUSE_TEX_ARRAY";
    }
    if (program == kMisc) {
        n += "-DMISC_TARGET";
    }
    return n;
}

// Joins the shadow, noise, shading and mask parts in that order. With fetch4 but not
// shadowCompare27, megaTexture 0, landShading 2 and no other capability, kAlbedo1 gets
// "-DFETCH4-DNOISE_ENABLE-DUSE_CLIPMAPS-DLANDSHADING_MED-DLANDSHADING_HIGH-DUSE_GROUND_MASK".
std::string LandTextureRenderer::PixelDefines(Program program, const DefineInputs& in) {
    std::string b;
    // shadowCompare27 leaves out both shadow defines; without it exactly one of FETCH4 and
    // COMPAREZ is set.
    if (!in.shadowCompare27) {
        b = in.fetch4 ? "-DFETCH4" : "-DCOMPAREZ";
    }
    std::string n = "-DNOISE_ENABLE";
    if (in.derivatives) {
        n += "-DUSE_DERIVATES";
    }
    if (in.megaTexture == 0 && program != kPlain) {
        n += "-DUSE_CLIPMAPS";
    }
    if (in.textureArrays) {
        n += "-DUSE_TEX_ARRAY";
    }
    // kPlain stops here and takes no land shading, ground mask or misc define.
    if (program == kPlain) {
        return b + n;
    }
    std::string l;
    if (in.landShading == 1) {
        l = "-DLANDSHADING_MED";
    } else if (in.landShading >= 2) {
        // The high level includes the medium define, so shader code under LANDSHADING_MED also
        // holds at the high level.
        l = "-DLANDSHADING_MED-DLANDSHADING_HIGH";
    }
    std::string out = b + n + l;
    if (kSpecs[program].groundMask) {
        out += "-DUSE_GROUND_MASK";
    }
    if (program == kMisc) {
        out += "-DMISC_TARGET";
    }
    return out;
}

// Samples the capabilities and sliders at the moment of the call. The result is baked into the
// shaders by CreatePrograms, so a later slider change reaches the defines only when the programs
// are created again. Without a context the capability fields keep their defaults.
LandTextureRenderer::DefineInputs LandTextureRenderer::currentInputs() const {
    DefineInputs in;
    corelib::Context* c = corelib::context;
    if (c) {
        in.shadowCompare27 = c->CheckSupport(kShadowCap27) != 0;
        in.fetch4 = c->CheckSupport(kFetch4Cap) != 0;
        in.derivatives = c->CheckSupport(kDerivativesCap) != 0;
        in.textureArrays = c->CheckSupport(kTextureArrayCap) > 0;
    }
    in.megaTexture = sliderState(corelib::g_MegaTextureSlider, -1);
    in.landShading = sliderState(corelib::renderManagerSettings().LandShading, 0);
    return in;
}

// Turns the setting into the highest textureLod that is drawn in layers: 0 gives -1, 1 gives 2,
// and 2 or more gives 4. RenderBlocks compares a block's textureLod with this value.
int LandTextureRenderer::ShadingLevel(int landShading) {
    static constexpr int kLevels[3] = {-1, 2, 4};
    return kLevels[std::clamp(landShading, 0, 2)];
}

// Gives the inclusive range of block numbers within farDistance of the position, along one axis.
// For position 20000 and distance 10000 the edges are 1.22 and 3.66 blocks, hence 1 to 3; a
// positive heading visits 3, 2, 1 and any other heading 1, 2, 3.
void LandTextureRenderer::VisitRange(double position, double farDistance, double heading, int& first, int& last,
                                     int& step) {
    // Clamping before the cast keeps the value inside int's range, since converting a larger
    // double is undefined, and it also bounds how many blocks the caller loops over.
    const double limit = double(kMostBlocksOut);
    const double lowEdge = std::clamp((position - farDistance) / kBlock, -limit, limit);
    const double highEdge = std::clamp((position + farDistance) / kBlock, -limit, limit);
    // Floor, not truncation: west or south of the grid's origin a partly reached block still counts.
    const int low = int(std::floor(std::isnan(lowEdge) ? 0.0 : lowEdge));
    // A NaN passes through std::clamp unchanged and must not reach the cast either, so it counts
    // as block 0.
    const int high = int(std::floor(std::isnan(highEdge) ? 0.0 : highEdge));
    if (heading > 0) {
        first = high, last = low, step = -1;
    } else {
        first = low, last = high, step = 1;
    }
}

// Returns the fractions of x/a, y/a, x/b and y/b. They are taken in double before narrowing, so a
// position far from the origin keeps its precision. Truncation keeps the sign: x = -5 with a = 4
// gives -0.25, not 0.75. Neither a nor b may be zero.
void LandTextureRenderer::ComputeUVShift(double x, double y, double a, double b, float out[4]) {
    auto frac = [](double v) { return v - std::trunc(v); };
    out[0] = float(frac(x / a));
    out[1] = float(frac(y / a));
    out[2] = float(frac(x / b));
    out[3] = float(frac(y / b));
}

// ---- device objects

LandTextureRenderer::LandTextureRenderer(LandTextureObject& owner) : m_owner(owner) { makeStates(); }

LandTextureRenderer::~LandTextureRenderer() { ReleaseDevice(); }

// Sets up the five render states from their defaults, so it can run again after a device reset.
// The two layer states belong together: the first layer overwrites colour and writes depth, and
// the later ones add to it without writing depth.
void LandTextureRenderer::makeStates() {
    using namespace corelib;
    m_mainState.SetDefaults();
    m_mainState.SetBlendFunc(kBlendOne, kBlendOne, kBlendOne, kBlendZero);
    m_mainState.SetCullMode(kCullNone);
    m_firstLayerState.SetDefaults();
    m_firstLayerState.SetBlendFunc(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    m_firstLayerState.SetDepthFunc(kCompareLessEqual);
    m_firstLayerState.SetDepthMask(true);
    m_firstLayerState.SetCullMode(kCullNone);
    m_laterLayerState.SetDefaults();
    m_laterLayerState.SetBlendFunc(kBlendOne, kBlendOne, kBlendOne, kBlendOne);
    // Less-or-equal is needed because later passes draw the same block again, and its surface
    // meets the depth the first layer wrote.
    m_laterLayerState.SetDepthFunc(kCompareLessEqual);
    m_laterLayerState.SetDepthMask(false);
    m_laterLayerState.SetCullMode(kCullFront);
    // Target 2 keeps what the first layer wrote. With the additive blend its value would otherwise
    // be summed once more for each further pass.
    m_laterLayerState.SetTargetColorWriteMask(kTargetDepth, 0);
    m_composeState.SetDefaults();
    m_composeState.SetBlendFunc(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    m_composeState.EnableZTest(true);
    // With 1 as the far depth, Greater shades a pixel where the pass lies behind the stored depth.
    // Depth is tested here but not written.
    m_composeState.SetDepthFunc(kCompareGreater);
    m_composeState.SetDepthMask(false);
    m_composeState.SetCullMode(kCullNone);
    m_miscState.SetDefaults();
    m_miscState.EnableZTest(false);
    m_miscState.SetDepthMask(false);
    m_miscState.SetCullMode(kCullNone);
}

// Deletes the programs and the vertex declaration. Pointers are cleared even when a manager is
// already gone, so a second call finds nothing to delete. m_current is cleared as well because it
// can point at one of the deleted programs.
void LandTextureRenderer::deletePrograms() {
    for (halShaderProgram2*& p : m_programs) {
        if (p && corelib::g_ShaderManager) {
            corelib::g_ShaderManager->deleteProgram(p);
        }
        p = nullptr;
    }
    m_current = nullptr;
    if (m_declaration && corelib::VAMan) {
        corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
    }
    m_declaration = nullptr;
}

// Rebuilds the whole set with the current inputs. Old programs go first, so without a shader
// manager or context the slots stay null and the drawable() tests stop later draws.
void LandTextureRenderer::CreatePrograms() {
    deletePrograms();
    if (!corelib::g_ShaderManager || !corelib::context) {
        return;
    }
    const DefineInputs in = currentInputs();
    const corelib::ShaderMacros& global = corelib::context->getShaderMacros();
    for (int k = 0; k < kPrograms; ++k) {
        const Program p = Program(k);
        // kPlain is built only when the mega texture slider is -1 or absent; otherwise its slot
        // stays null.
        if (p == kPlain && in.megaTexture != -1) {
            continue;
        }
        // These are local copies of the context's global macros, so the defines appended for one
        // program do not leak into the next.
        corelib::String_<char, 32> vertexDefines = global[kVertexStage];
        vertexDefines.append(VertexDefines(p, in).c_str());
        corelib::String_<char, 32> pixelDefines = global[kPixelStage];
        pixelDefines.append(PixelDefines(p, in).c_str());
        halShader2* vertex = corelib::g_ShaderManager->createShader(kSpecs[k].vertex, kVertexStage, vertexDefines, 1);
        halShader2* pixel = corelib::g_ShaderManager->createShader(kSpecs[k].pixel, kPixelStage, pixelDefines, 1);
        m_programs[k] = corelib::g_ShaderManager->AddProgram(kSpecs[k].name, vertex, pixel, nullptr, nullptr, nullptr,
                                                             nullptr, kProgramKind);
    }
    // The declaration is made against kAlbedo0's vertex shader, yet RenderBlocks uses it for
    // whichever program it is given. The other block programs therefore need the same vertex
    // inputs.
    halShaderProgram2* albedo = m_programs[kAlbedo0];
    halShader2* vertex = albedo ? albedo->shaders[kVertexStage] : nullptr;
    if (vertex && vertex->IsDrawable() && corelib::VAMan) {
        corelib::HALVERTEXELEMENT elements[3];
        elements[0].stream = 0;
        elements[0].offset = 0;
        elements[0].type = corelib::HALDECLTYPE_FLOAT3;
        elements[0].usage = corelib::HALDECLUSAGE_POSITION;
        elements[1].stream = 0;
        // The position's three floats take 12 bytes, so the four normalised bytes start at offset
        // 12.
        elements[1].offset = 12;
        elements[1].type = corelib::HALDECLTYPE_UBYTE4N;
        elements[1].usage = corelib::HALDECLUSAGE_TEXCOORD;
        m_declaration = corelib::VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
    }
}

void LandTextureRenderer::RestoreDevice() {
    makeStates();
    CreatePrograms();
    m_detail.Release();
    m_detail.CreateDetailTextures();
}

// Drops the device objects but leaves this object usable: RestoreDevice can build them again. The
// destructor goes through here too.
void LandTextureRenderer::ReleaseDevice() {
    InvalidateGroundMask();
    deletePrograms();
    m_detail.Release();
    for (corelib::MatRenderState_t* s : {&m_mainState, &m_firstLayerState, &m_laterLayerState, &m_composeState,
                                         &m_miscState}) {
        s->ReleaseStateBlocks();
    }
}

// The value -1 differs from any real count, so renderGroundMask treats both lists as due and
// redraws the mask even when they are empty. This is needed whenever the mask's contents may be
// lost, as on a device release.
void LandTextureRenderer::InvalidateGroundMask() { m_groundMaskCounts[0] = m_groundMaskCounts[1] = -1; }

// ---- shader parameters

void LandTextureRenderer::setScreenRays(halShader2* vertex) {
    // Both matrices are inverted in local copies, which leaves the camera's own unchanged.
    corelib::Matrix4_<float> projInverse = corelib::Cam.GetProjection();
    projInverse.invert();
    corelib::Matrix4_<float> viewInverse = corelib::Cam.GetMatrix();
    viewInverse.invert();
    setParam(vertex, "projInverse", SPT_FLOAT4X4, projInverse.m);
    setParam(vertex, "viewInverse", SPT_FLOAT4X4, viewInverse.m);
}

// Makes the program current and binds the inputs shared by the blocks of a stage. Without a
// current landscape it returns early and m_current keeps its old value. A program that is not
// drawable still becomes m_current, and RenderBlocks then refuses it.
void LandTextureRenderer::SetLandShaderParams(halShaderProgram2* program) {
    if (!CurrentLandTextureObject() || !corelib::VAMan || !corelib::g_ShaderManager) {
        return;
    }
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    m_mainState.Activate();
    m_current = program;
    corelib::g_ShaderManager->setProgram(program);
    if (!drawable(program)) {
        return;
    }
    halShader2* vertex = program->shaders[kVertexStage];
    halShader2* pixel = program->shaders[kPixelStage];
    // These samplers are bound once per stage to flat textures. The textures of the single layers
    // arrive separately, as resource views that SetLayerTextures puts in the registry.
    if (kApiKind >= 1) {
        setParam(pixel, "BumpMap0", SPT_SAMPLER, m_detail.flatBump());
        setParam(pixel, "sTile0", SPT_SAMPLER, m_detail.flatBump());
        setParam(pixel, "sTilePointSmpl", SPT_SAMPLER, m_detail.flatBumpPoint());
    }
    setParam(pixel, "depthSampler", SPT_SAMPLER, bundleTexture("HDR::Deffered", 3));
    setParam(pixel, "sDsDt", SPT_SAMPLER, m_detail.dsdt());
    setParam(pixel, "NoiseMap", SPT_SAMPLER, m_detail.vectorNoise());
    setParam(pixel, "AlbedoTex", SPT_SAMPLER, bundleTexture("HDR::LandAlbedo", 0));
    setParam(pixel, "NormalTex", SPT_SAMPLER, bundleTexture("HDR::LandAlbedo", 1));
    setParam(pixel, "GroundMask", SPT_SAMPLER, bundleTexture("HDR::GroundMask", 0));
    setParam(pixel, "GlobalDiffuseMap", SPT_SAMPLER, m_owner.clipmapDiffuse());
    setParam(pixel, "GlobalNormalMap", SPT_SAMPLER, m_owner.clipmapHeight());
    setScreenRays(vertex);
    const float packed[3] = {1.0f / m_owner.blockSize(), 4.0f, float(m_owner.maskTotal())};
    setParam(vertex, "PackedParams", SPT_FLOAT3, packed);
    setParam(vertex, "LodRadius", SPT_FLOAT4, m_owner.blockManager()->lodDistances());
    const float maskScaleShift[2] = {m_owner.maskScale(), m_owner.maskShift()};
    setParam(vertex, "OverlappedMaskScaleShift", SPT_FLOAT2, maskScaleShift);
    setDefaultWaves(program);
    // From slider value 0 upwards the hooks run after the defaults above, so what they set
    // replaces the calm water. The first-layer state also takes the place of m_mainState here, so
    // stages drawn whole overwrite colour and write depth.
    if (sliderState(corelib::g_MegaTextureSlider, -1) >= 0) {
        if (g_drawHooks.setWaterParams) {
            g_drawHooks.setWaterParams(program);
        }
        m_firstLayerState.Activate();
        if (g_drawHooks.setVirtualTextureParams) {
            g_drawHooks.setVirtualTextureParams(program);
        }
    }
}

void LandTextureRenderer::setDefaultWaves(halShaderProgram2* program) {
    // Without the landscape's water the water shows calm and without foam.
    corelib::I_Texture* black = corelib::TexMan ? corelib::TexMan->FindTexture("$$BlackTexture") : nullptr;
    corelib::I_Texture* blackArray = corelib::TexMan ? corelib::TexMan->FindTexture("$$Black2dArray") : nullptr;
    for (halShader2* shader : {program->shaders[kVertexStage], program->shaders[kPixelStage]}) {
        setParam(shader, "LayerTex0RV", SPT_RESOURCEVIEW, blackArray);
        setParam(shader, "FoamMap", SPT_SAMPLER, black);
    }
}

// Fills the slots for one pass: slot i takes layer pass * perPass + i. With 6 layers and 4 per
// pass, pass 1 gets layers 4 and 5 in its first two slots, and the other two show the flat
// texture.
void LandTextureRenderer::SetLayerTextures(int pass, TPerBlockTextureData& data, int layerCount,
                                           halShaderProgram2* program, float textureLod, int perPass) {
    static const char* const kTiles[] = {"sTile0", "sTile1", "sTile2", "sTile3"};
    static const char* const kBumps[] = {"BumpMap0", "BumpMap1", "BumpMap2", "BumpMap3"};
    static const char* const kTileViews[] = {"Tile0RV", "Tile1RV", "Tile2RV", "Tile3RV"};
    static const char* const kBumpViews[] = {"BumpMap0RV", "BumpMap1RV", "BumpMap2RV", "BumpMap3RV"};
    constexpr int kSlots = 4;
    // The local arrays and the name tables hold four slots, so a larger perPass would run past
    // them.
    perPass = std::clamp(perPass, 1, kSlots);
    float typeSel[kSlots] = {};
    float tileScaleShift[kSlots][4] = {};
    for (int i = 0; i < perPass; ++i) {
        const int k = pass * perPass + i;
        corelib::I_Texture* diffuse = m_detail.flatBump();
        corelib::I_Texture* normal = m_detail.flatBump();
        if (k < layerCount && k < TPerBlockTextureData::kMostTextures) {
            const TPerBlockTextureData::LayerRecord& layer = data.layers[size_t(k)];
            // The flat texture stays in place while getPTex has none to give, so a slot is not
            // left with the previous block's texture.
            if (corelib::I_Texture* t = corelib::MatTexture_t::getPTex(layer.diffuse, textureLod)) {
                diffuse = t;
            }
            if (corelib::I_Texture* t = corelib::MatTexture_t::getPTex(layer.normal, textureLod)) {
                normal = t;
            }
            typeSel[i] = layer.typeSel;
            std::memcpy(tileScaleShift[i], layer.tileScaleShift, sizeof tileScaleShift[i]);
        } else {
            // An unused slot takes the selector stored in its record, and a slot beyond the record
            // array gets -1.
            typeSel[i] = k < TPerBlockTextureData::kMostTextures ? data.layers[size_t(k)].typeSel : -1.0f;
        }
        if (kApiKind < 1) {
            setParam(program->shaders[kPixelStage], kTiles[i], SPT_SAMPLER, diffuse);
            setParam(program->shaders[kPixelStage], kBumps[i], SPT_SAMPLER, normal);
        } else {
            const int tile = registryId(kTileViews[i], SPT_RESOURCEVIEW);
            const int bump = registryId(kBumpViews[i], SPT_RESOURCEVIEW);
            if (tile >= 0) {
                corelib::ShaderParamRegistry::SetValue(corelib::ShaderParamRegistry::kTemporaryLevel, tile, diffuse, 1);
            }
            if (bump >= 0) {
                corelib::ShaderParamRegistry::SetValue(corelib::ShaderParamRegistry::kTemporaryLevel, bump, normal, 1);
            }
        }
    }
    // Through the pixel shader when it declares them, so that its constants are sent again for this pass.
    storeValues(program->shaders[kPixelStage], "TypeSel", typeSel, unsigned(std::max(perPass / 4, 1)));
    // The counts are in float4 units: four selectors share one TypeSel entry, while each slot has
    // a whole TileScaleShift entry.
    storeValues(program->shaders[kPixelStage], "TileScaleShift", tileScaleShift, unsigned(perPass));
}

// Builds the block's layer records from its texture numbers, once, and can also report textures
// that are not available yet. A block that is missing or has no data is left alone.
void LandTextureRenderer::PrepareBlockLayers(int column, int row, bool* pending) {
    THFBlock* block = m_owner.blockManager()->block(column, row);
    TPerBlockTextureData* data = block ? block->GetData() : nullptr;
    if (!data) {
        return;
    }
    const int count = std::min(data->layerCount, TPerBlockTextureData::kMostTextures);
    // pending is raised but never lowered, so a caller can gather the answer over several blocks
    // if it starts with false. Once it is true no further textures are asked for. This check runs
    // before the layersBuilt exit, so it works on blocks already built.
    if (pending) {
        for (int k = 0; k < count; ++k) {
            for (corelib::MatTexture_t* ref : {data->layers[size_t(k)].diffuse, data->layers[size_t(k)].normal}) {
                *pending = *pending || (ref && ref->cacheEntry() && !ref->texture() &&
                                        !corelib::MatTexture_t::getPTex(ref, -1.0f));
            }
        }
    }
    // The records are kept until layersBuilt is cleared, so a change to textureNumbers or
    // layerCount has no effect on them before that.
    if (data->layersBuilt) {
        return;
    }
    // Records are wiped first because the loop below skips a texture number without an entry,
    // which would otherwise keep stale pointers.
    data->layers.fill(TPerBlockTextureData::LayerRecord{});
    if (count == 0) {
        // A block without textures still gets one pass from drawBlock, so layer 0 has a real
        // selector and the others get -1.
        data->layers[0].typeSel = 0.0f;
        for (int k = 1; k < TPerBlockTextureData::kMostTextures; ++k) {
            data->layers[size_t(k)].typeSel = -1.0f;
        }
    }
    for (int k = 0; k < count; ++k) {
        TPerBlockTextureData::LayerRecord& layer = data->layers[size_t(k)];
        // The selector is byte value 4k as a normalised float: layer 1 gives 4/255, about 0.0157,
        // and layer 3 gives 12/255, about 0.047. It has to agree with the indices held in the
        // block's type mask.
        layer.typeSel = float(k * 4) / 255.0f;
        LandTextureEntry* e = m_owner.entry(data->textureNumbers[size_t(k)]);
        if (!e) {
            continue;
        }
        layer.diffuse = e->diffuse;
        layer.normal = e->normal;
        layer.tileScaleShift[0] = e->tiling.scaleX;
        layer.tileScaleShift[1] = e->tiling.scaleY;
        // The offset is scaled beforehand, so that uv * scale + shift equals (uv + offset) *
        // scale. A scale of 2 with an offset of 0.25 stores 0.5.
        layer.tileScaleShift[2] = e->tiling.offsetX * e->tiling.scaleX;
        layer.tileScaleShift[3] = e->tiling.offsetY * e->tiling.scaleY;
    }
    data->layersBuilt = true;
}

// ---- drawing

void LandTextureRenderer::RenderBlocks(int mode, halShaderProgram2* program, const float* region,
                                       bool skipVisibility, int level, bool nearSide) {
    if (!drawable(program) || !corelib::VAMan) {
        return;
    }
    TBlockManager& blocks = *m_owner.blockManager();
    const corelib::Camera& cam = corelib::Cam;
    const double far = cam.zFar;
    int c0, c1, cs, r0, r1, rs;
    VisitRange(cam.pos.x, far, cam.nose.x, c0, c1, cs);
    VisitRange(cam.pos.y, far, cam.nose.y, r0, r1, rs);
    // The editor walks the loaded blocks instead of the camera's range but keeps the direction of
    // travel, so the ends are swapped when the step is negative.
    if (editorMode()) {
        int i0, j0, i1, j1;
        blocks.GetLoadedBlocks(&i0, &j0, &i1, &j1);
        c0 = cs > 0 ? i0 : i1, c1 = cs > 0 ? i1 : i0;
        r0 = rs > 0 ? j0 : j1, r1 = rs > 0 ? j1 : j0;
    }
    float dir[3], ka[4], kd[4], third[4];
    blocks.GetLightParam(dir, ka, kd, third);
    setBoth(program, "LightDir", SPT_FLOAT3, dir);
    corelib::VAMan->SetVertexDeclaration(m_declaration);
    // The starting values describe an empty range, so the test below also ends the draw if the
    // call leaves them untouched.
    int i0 = 0, j0 = 0, i1 = -1, j1 = -1;
    blocks.GetLoadedBlocks(&i0, &j0, &i1, &j1);
    if (i1 < i0 || j1 < j0) {
        return;
    }
    // Works for either direction: from 3 to 1 with step -1 it gives (1 - 3) * -1 + 1 = 3 columns.
    const int columns = (c1 - c0) * cs + 1, rows = (r1 - r0) * rs + 1;
    for (int a = 0; a < columns; ++a) {
        for (int b = 0; b < rows; ++b) {
            const int c = c0 + a * cs, r = r0 + b * rs;
            // region holds x, y, width and height, and null means no limit. For x 8192 and width
            // 8192, column 2 is out because 16384 exceeds 16383, while column 0 stays in because
            // its edge at 8192 touches the region.
            const bool seen = [&] {
                if (region && (c * kBlock > region[0] + region[2] - 1 || c * kBlock + kBlock < region[0] ||
                               r * kBlock > region[1] + region[3] - 1 || r * kBlock + kBlock < region[1])) {
                    return false;
                }
                if (skipVisibility) {
                    return true;
                }
                // A block in the grid uses its stored visible flag. A position without one is
                // tested against the camera as a flat box between heights 0 and 1.
                if (const THFBlock* own = blocks.block(c, r)) {
                    return own->visible;
                }
                const float min[3] = {float(c * kBlock), float(r * kBlock), 0.0f};
                const float max[3] = {float(c * kBlock + kBlock), float(r * kBlock + kBlock), 1.0f};
                return cam.ClipBoxD(min, max) != corelib::kClipOutside;
            }();
            // Positions outside the loaded range borrow the nearest edge block, which continues
            // the land towards the far plane. If the last loaded column is 9, column 12 shows
            // block 9 placed at column 12.
            THFBlock* drawn = blocks.block(std::clamp(c, i0, i1), std::clamp(r, j0, j1));
            // The last condition splits the blocks between two stages. With level 2, a block of
            // textureLod 2 is drawn when nearSide is true and one of textureLod 3 when it is
            // false, so two calls with the same level do not draw a block twice.
            if (seen && drawn && drawn->GetData() && drawn->loadState() != THFBlock::kRequested &&
                (level >= drawn->textureLod) == nearSide) {
                drawBlock(*drawn, c, r, mode, program);
            }
        }
    }
}

// The block supplies the mesh, textures and water, while column and row say where it is placed.
// The two differ for edge blocks repeated outside the loaded range.
void LandTextureRenderer::drawBlock(THFBlock& drawn, int column, int row, int mode, halShaderProgram2* program) {
    const corelib::Camera& cam = corelib::Cam;
    BlockDraw::UpdateLod(drawn, LodView::current());
    TPerBlockTextureData& data = *drawn.GetData();
    const bool layered = mode == kLayers || mode == kLayersToo;
    if (layered) {
        PrepareBlockLayers(drawn.i(), drawn.j(), nullptr);
    }
    // The position is worked out in double relative to the camera's virtual offset and narrowed
    // last, which keeps precision far from the origin.
    const float shift[4] = {float(column * kBlock - cam.VirtOffsetX()), float(row * kBlock - cam.VirtOffsetY()),
                            -cam.VirtOffsetZ(), 1.0f};
    setBoth(program, "BlockShift", SPT_FLOAT4, shift);
    setParam(program->shaders[kPixelStage], "DbgTexLod", SPT_FLOAT, &drawn.textureLod);
    setBlockWater(program, drawn);
    // The tree texture follows the drawn block's own cell, not the place where it is repeated.
    if (mode == kWholeWithTrees && g_drawHooks.treeCellTexture) {
        setParam(program->shaders[kPixelStage], "BlockTreeTexture", SPT_SAMPLER,
                 g_drawHooks.treeCellTexture(drawn.i(), drawn.j()));
    }
    ++m_blocksDrawn;
    if (!layered) {
        BlockDraw::Render(drawn, -1, &cam);
        ++m_passesDrawn;
        return;
    }
    // A block without a type mask (no ground textures, or its mask not made) reads the default texture, whose
    // white holds no layer's index: no layer covers it, and the shaders put the whole map's colour there.
    setTextureAndSize(program->shaders[kPixelStage], "sTypeMask",
                      data.typeMask ? data.typeMask : corelib::GetRenderManager().GetWhiteTexture());
    // Rounds up, and an empty block counts as one layer: 5 layers at 4 per pass give (5 + 3) / 4 =
    // 2 passes, and 0 layers give 1. GetLayersPerPass must not return 0.
    const int perPass = m_owner.GetLayersPerPass();
    const int passes = (std::max(data.layerCount, 1) + perPass - 1) / perPass;
    // Pass 0 has to come first: it overwrites colour and lays down the depth that the adding
    // passes test against.
    for (int p = 0; p < passes; ++p) {
        SetLayerTextures(p, data, data.layerCount, program, drawn.textureLod, perPass);
        (p == 0 ? m_firstLayerState : m_laterLayerState).Activate();
        BlockDraw::Render(drawn, p, &cam);
        ++m_passesDrawn;
    }
}

// Both water textures are set for every block, with the manager's defaults where the block has
// none, so that one block's water does not carry over to the next.
void LandTextureRenderer::setBlockWater(halShaderProgram2* program, const THFBlock& drawn) {
    const TPerBlockTextureData& data = *drawn.GetData();
    TBlockManager* manager = m_owner.blockManager();
    corelib::I_Texture* table = data.waterTable ? data.waterTable : manager->defaultTexture(TBlockManager::kWaterTable);
    corelib::I_Texture* pages =
        data.waterMap ? data.waterMap : manager->defaultTexture(TBlockManager::kDefaultWaterMap);
    halShader2* pixel = program->shaders[kPixelStage];
    setParam(pixel, "WaterTableTex", SPT_SAMPLER, table);
    setTextureAndSize(pixel, "WaterMap", pages);
}

// Redraws the ground mask when needed and tells Render whether to take the programs that read it.
bool LandTextureRenderer::renderGroundMask() {
    const int counts[2] = {corelib::MeshObj::GetGroundMaskCount(), corelib::HierMeshObj::GroundMaskListCount()};
    // A list is due while it has entries and once more after it empties, so the old mask gets
    // wiped. Going from 3 entries to 0, the remembered 3 forces one clear and stores 0; the next
    // frame then returns false.
    const bool due[2] = {counts[0] != 0 || m_groundMaskCounts[0] != 0, counts[1] != 0 || m_groundMaskCounts[1] != 0};
    if (!due[0] && !due[1]) {
        return false;
    }
    corelib::I_RenderBundle* mask = corelib::context->findRenderBundle("HDR::GroundMask");
    if (!mask) {
        return true;
    }
    corelib::context->pushRenderBundle(mask);
    // The detail setting doubles the cleared value at each step: 12000, 24000 and 48000 for 0, 1
    // and 2.
    const int details = std::clamp(sliderState(corelib::renderManagerSettings().LandDetails, 0), 0, 2);
    corelib::context->clear(true, kGroundMaskReach * float(1 << details), 0, 0, 0, true, kFarDepth, false);
    // The clear wipes the whole mask, but a list that is not due is empty, so nothing of it is
    // lost.
    if (due[0]) {
        corelib::MeshObj::RenderGroundMaskList();
        m_groundMaskCounts[0] = counts[0];
    }
    if (due[1]) {
        corelib::HierMeshObj::RenderGroundMaskList();
        m_groundMaskCounts[1] = counts[1];
    }
    // Queued draws must be flushed while the mask bundle is still bound, otherwise they would land
    // in the bundle below it.
    corelib::FlushDrawBucket(corelib::context, 0);
    corelib::ResetDrawBuckets();
    corelib::context->popRenderBundle();
    // Resets the depth of the bundle that is current again after the pop, so depth written there
    // before this call does not survive.
    corelib::context->clear(false, 0, 0, 0, 0, true, kFarDepth, false);
    return true;
}

// Runs the misc program as one screen pass with depth testing and writing off. It binds its own
// two inputs instead of using SetLandShaderParams, so m_current stays unchanged, and it does
// nothing if the program, target or HDR object is missing.
void LandTextureRenderer::writeMiscTarget() {
    halShaderProgram2* misc = m_programs[kMisc];
    corelib::I_RenderBundle* target = corelib::context->findRenderBundle("HDR::AADist");
    corelib::HDR* hdr = corelib::getHDR();
    if (!drawable(misc) || !target || !hdr) {
        return;
    }
    corelib::context->pushRenderBundle(target);
    corelib::g_ShaderManager->setProgram(misc);
    setParam(misc->shaders[kPixelStage], "depthSampler", SPT_SAMPLER, bundleTexture("HDR::Deffered", 3));
    setScreenRays(misc->shaders[kVertexStage]);
    hdr->BeginPass(target, misc, &m_miscState);
    corelib::context->popRenderBundle();
}

void LandTextureRenderer::Render() {
    // The counters cover one call and are reset even when nothing is drawn.
    m_blocksDrawn = m_passesDrawn = 0;
    if (!CurrentLandTextureObject() || !corelib::context || !corelib::g_ShaderManager) {
        return;
    }
    corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix().m);
    // The virtual texture is updated before any stage binds it, and only if the hooks say that it
    // exists.
    if (sliderState(corelib::g_MegaTextureSlider, -1) >= 0 && g_drawHooks.virtualTextureExists &&
        g_drawHooks.virtualTextureExists() && g_drawHooks.updateVirtualTexture) {
        g_drawHooks.updateVirtualTexture();
    }
    if (corelib::GetRenderPassMode() == corelib::kPassMirrorCall) {
        // The mirror takes a single stage with the clipmap program and returns before the ground
        // mask, albedo and composition work.
        SetLandShaderParams(m_programs[kClipmap]);
        // Every visible block: none has a texture level above the mirror's.
        RenderBlocks(kWhole, m_current, nullptr, false, kMirrorLevel, true);
        return;
    }
    // The mask is drawn in the main pass only; other passes use the programs without it.
    const bool groundMask = corelib::GetRenderPassMode() == corelib::kPassMain && renderGroundMask();
    const int shading = sliderState(corelib::renderManagerSettings().LandShading, 0);
    // The same level goes to both block stages below, which is what keeps them from overlapping.
    // With shading 0 it is -1 and the layered stage is skipped, so blocks with a textureLod of 0
    // or more go to the far stage.
    const int level = ShadingLevel(shading);
    corelib::HDR* hdr = corelib::getHDR();
    if (shading >= 1) {
        if (corelib::I_RenderBundle* albedo = corelib::context->findRenderBundle("HDR::LandAlbedo")) {
            corelib::context->pushRenderBundle(albedo);
            // Clears colour but leaves depth as it is.
            corelib::context->clear(true, 0, 0, 0, 0, false, 0.0f, false);
            SetLandShaderParams(m_programs[groundMask ? kAlbedo1 : kAlbedo0]);
            RenderBlocks(kLayers, m_current, nullptr, false, level, true);
            corelib::context->popRenderBundle();
        }
        if (corelib::I_RenderBundle* composed = corelib::context->findRenderBundle("HDR::Defferedl")) {
            // The albedo bundle was popped first because this stage samples its textures, and
            // Direct3D 11 does not let a texture be a render target and a shader input at once.
            corelib::context->pushRenderBundle(composed);
            SetLandShaderParams(m_programs[kMain]);
            float shift[4];
            // The camera position is reduced to fractions of periods 4 and 2: at x = 5 they are
            // 0.25 and 0.5.
            ComputeUVShift(corelib::Cam.pos.x, corelib::Cam.pos.y, 4.0, 2.0, shift);
            if (drawable(m_programs[kMain])) {
                setParam(m_programs[kMain]->shaders[kPixelStage], "g_UVShift4_2", SPT_FLOAT4, shift);
                if (hdr) {
                    hdr->BeginPass(composed, m_programs[kMain], &m_composeState);
                }
            }
            if (hdr) {
                hdr->SetRenderStage(kStageComposed);
            }
            // Pops only if this bundle is still on top, so that a change made during the stage
            // does not cause another bundle to be removed.
            if (corelib::context->getCurrentRenderBundle() == composed) {
                corelib::context->popRenderBundle();
            }
        }
    }
    if (corelib::I_RenderBundle* far = corelib::context->findRenderBundle("HDR::DefferedlZ")) {
        corelib::context->pushRenderBundle(far);
        SetLandShaderParams(m_programs[groundMask ? kVirtual1 : kVirtual0]);
        // Passing false for nearSide picks the blocks that the layered stage left out. This stage
        // runs at every shading setting.
        RenderBlocks(kWhole, m_current, nullptr, false, level, false);
        if (hdr) {
            hdr->SetRenderStage(kStageFar);
        }
        if (corelib::context->getCurrentRenderBundle() == far) {
            corelib::context->popRenderBundle();
        }
    }
    writeMiscTarget();
    corelib::g_ShaderManager->setProgram(nullptr);
    corelib::g_ShaderManager->setProgram(nullptr);
}

}  // namespace land
