/*
 * Sets up and draws the scattering sky from precomputed tables held in textures. The constructor
 * prepares the constants and registers two callbacks; the device objects are made by init and
 * dropped by releaseAll, with m_deviceObjects keeping the two in step. The tables start at zero
 * and get their contents from recompute, which picks a file by the current constants. Programs are
 * looked up by name before they are built, and each pass draws one shared quad with its own render
 * state.
 */
#include "sky/NewSky.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "file/File.h"
#include "sky/SkyTableFile.h"
#include "sky/Stars.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace corelib {
namespace {

constexpr const char* kNewSkyDefine = "-DNEW_SKY";
constexpr const char* kTexArrayDefine = "-DUSE_TEX_ARRAY";
constexpr const char* kShadowDefine = "-DSHADOW";
constexpr const char* kQueryDefine = "-DUSE_QUERY";
constexpr const char* kShaderFolder = "$core/shaders/";
constexpr int kTextureArraySupport = 31;
constexpr int kProgramKind = 4;
constexpr uint32_t kStaticBuffer = 0x200000;
constexpr uint32_t kLockableTexture = 0x200;
constexpr int kVertexStage = 0, kPixelStage = 1, kGeometryStage = 2;
// Scattering divided by extinction: a scattering of 0.004 gives an extinction of about 0.00444.
constexpr float kMieExtinctionRatio = 0.9f;
constexpr uint32_t kQuadStride = 16;

// In this order a triangle strip forms the triangles 0-1-2 and 1-2-3, which together cover -1 to 1
// in x and y.
constexpr float kQuadCorners[4][4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}};
constexpr uint16_t kQuadIndices[4] = {0, 1, 2, 3};

constexpr const char* kProgramNames[NewSky::kProgramCount] = {"NewSky_earth", "NewSky_sky", "NewSky_sun",
                                                              "NewSky_sun",   "NewSky_light", "NewSky_cube"};

HALTexSamplerState clampLinear() {
    HALTexSamplerState s;
    s.address = HALTADDRESS_CLAMP;
    s.mipFilter = HALTMIPFILTER_NONE;
    return s;
}

I_Texture* createTable(HALTEXTURETYPE kind, int w, int h, int d, const char* name) {
    I_Texture* texture = TexMan->CreateTexture2(kind, 1, w, h, d, HALFMT_A16B16G16R16F, kLockableTexture,
                                                clampLinear(), name);
    if (texture) {
        // Eight bytes a texel, for four channels of 16 bits. The zeros give the texture defined
        // contents until recompute uploads a table.
        const std::vector<uint8_t> zeros(size_t(w) * h * d * 8, 0);
        texture->SetLevelData(0, zeros.data(), w, h, d, 0, HALFMT_UNKNOWN);
    }
    return texture;
}

// Takes the pointer by reference and nulls it even when the texture manager is gone, so that no
// stale pointer is left and a second call does nothing.
void deleteTexture(I_Texture*& texture) {
    if (texture && TexMan) {
        TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

/// A blend of one, zero or the given factors on all eight targets.
void setBlend(MatRenderState_t& s, int32_t src, int32_t dst, int32_t srcAlpha, int32_t dstAlpha) {
    for (MatBlendTarget_t& target : s.blend) {
        target.SetBlendOp(kBlendOpAdd, kBlendOpAdd);
        target.SetColorBlendFunc(src, dst);
        target.SetAlphaBlendFunc(srcAlpha, dstAlpha);
    }
    s.changed = true;
}

void setPassState(MatRenderState_t& s, bool depthTest, int32_t src, int32_t dst, int32_t srcAlpha,
                  int32_t dstAlpha, uint8_t colourMask) {
    // The defaults must come first, as they would overwrite the settings below.
    s.SetDefaults();
    s.EnableZTest(depthTest);
    s.SetDepthFunc(kCompareLessEqual);
    // No pass writes depth, so the sky leaves the scene's depth as it found it.
    s.SetDepthMask(false);
    setBlend(s, src, dst, srcAlpha, dstAlpha);
    s.SetColorWriteMask(colourMask);
    s.SetCullMode(kCullNone);
}

}  // namespace

I_Texture* LoadSkyTexture(const char* name, bool mips) {
    if (!TexMan) {
        return nullptr;
    }
    // Checked first so that a missing file gives a warning and null, which the caller must expect.
    if (!File::Exists(name)) {
        WARNING("File not found: %s", name);
        return nullptr;
    }
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_CLAMP;
    return TexMan->LoadTextureFile(name, sampler, mips, nullptr);
}

bool SkyShaderSourceExists(const char* source) {
    // A name that starts with '$' already has its folder: "$core/shaders/NewSky_sky" only gains
    // ".cg", while "NewSky_sky" gains the folder as well.
    String_<char, 32> path(source[0] == '$' ? "" : kShaderFolder);
    path.append(source);
    path.append(".cg");
    if (File::Exists(path.c_str())) {
        return true;
    }
    WARNING("File not found: %s", path.c_str());
    return false;
}

void SetSkyParam(halShader2* shader, const char* name, int kind, const void* value, unsigned count) {
    // Programs do not all declare the same parameters, so one that this shader lacks is skipped,
    // as is a null shader.
    if (shader && shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, count);
    }
}

float NewSky::sunVisibility = 1.0f;

// Creates no textures or programs itself; that is left to the restore callback. The stars are made
// before Register because init and releaseAll use m_stars without checking it. The shader define
// is added here and removed in the destructor, so it lasts as long as the sky.
NewSky::NewSky()
    : m_HR(8.0f),
      m_betaR(0.0118f, 0.0205f, 0.0331f),
      m_HM(1.2f),
      m_betaMSca(0.004f, 0.004f, 0.004f),
      m_betaMEx(0.004f / kMieExtinctionRatio, 0.004f / kMieExtinctionRatio, 0.004f / kMieExtinctionRatio),
      m_mieG(0.8f) {
    for (MatRenderState_t& s : m_states) {
        s.SetDefaults();
    }
    computeLayers(m_layerR, m_layerdhdH);
    m_stars = std::make_unique<Stars>(*this);
    if (context) {
        context->addShaderDefine(kNewSkyDefine);
    }
    node().target = this;
    node().release = releaseDeviceObjects;
    node().restore = restoreDeviceObjects;
    Register();
}

NewSky::~NewSky() {
    if (context) {
        context->removeShaderDefine(kNewSkyDefine);
    }
    // Goes through the callback so that its flag prevents a second release when the device objects
    // are already gone.
    releaseDeviceObjects(this);
    for (MatRenderState_t& s : m_states) {
        s.ReleaseStateBlocks();
    }
    Unregister();
}

// Keeps the extinction tied to the scattering. The textures still hold the old tables until
// recompute is called.
void NewSky::setBetaMSca(const Tuple3_<float>& value) {
    m_betaMSca = value;
    m_betaMEx.set(value.x / kMieExtinctionRatio, value.y / kMieExtinctionRatio, value.z / kMieExtinctionRatio);
}

// Fills the per-layer constants for the shaders. The radii are spaced so that rho, the distance to
// the horizon, grows evenly with the layer index: r * r - g2 equals f * f * (t2 - g2), so halfway
// up the index rho is half its largest value. Radii therefore do not rise in equal steps.
void NewSky::computeLayers(Vector4<float>* layerR, Vector4<float>* layerdhdH) {
    const double g2 = kGroundRadius * kGroundRadius;
    const double t2 = kTopRadius * kTopRadius;
    for (int i = 0; i < kLayers; ++i) {
        const double f = double(i) / (kLayers - 1);
        double r = std::sqrt(g2 + f * f * (t2 - g2));
        // The end layers move slightly inwards. Exactly on the ground, rho and the height would be
        // 0; exactly at the top, the distance to the top would be 0.
        r = i == 0 ? r + 0.01 : i == kLayers - 1 ? r - 0.001 : r;
        layerR[i] = Vector4<float>(float(r), 0, 0, 0);
        const double rho = std::sqrt(r * r - g2);
        // In order: the shortest and longest distance to the top of the atmosphere, then the
        // shortest and longest to the ground. The longest ones run along or through the horizon.
        layerdhdH[i] = Vector4<float>(float(kTopRadius - r), float(rho + std::sqrt(t2 - g2)),
                                      float(r - kGroundRadius), float(rho));
    }
}

const char* NewSky::cacheFileName() {
    return SkyTableFileName(SkyConstants{m_HR, m_betaR, m_HM, m_betaMSca, m_mieG});
}

// Reads the file named by the current constants and uploads its three tables. Call it after
// changing constants, since the setter for the Mie scattering uploads nothing. Textures that do
// not exist are skipped, so they need another call once they have been made.
void NewSky::recompute() {
    const char* name = cacheFileName();
    SkyTableData tables = ReadSkyTableFile(name, kTransmittanceW, kTransmittanceH, kIrradianceW, kIrradianceH);
    if (m_transmittance) {
        m_transmittance->SetLevelData(0, tables.transmittance.data(), kTransmittanceW, kTransmittanceH, 1, 0,
                                      HALFMT_UNKNOWN);
    }
    if (m_irradiance) {
        m_irradiance->SetLevelData(0, tables.irradiance.data(), kIrradianceW, kIrradianceH, 1, 0, HALFMT_UNKNOWN);
    }
    if (m_inscatter) {
        m_inscatter->SetLevelData(0, tables.inscatter.data(), kInscatterW, kInscatterH, kInscatterD, 0,
                                  HALFMT_UNKNOWN);
    }
}

void NewSky::restoreDeviceObjects(void* self) {
    auto* sky = static_cast<NewSky*>(self);
    // The flag makes a repeated restore do nothing; a second init would overwrite the pointers to
    // live objects.
    if (!sky->m_deviceObjects) {
        sky->init();
        sky->m_deviceObjects = true;
    }
}

void NewSky::releaseDeviceObjects(void* self) {
    auto* sky = static_cast<NewSky*>(self);
    if (sky->m_deviceObjects) {
        sky->releaseAll();
        sky->m_deviceObjects = false;
    }
}

// Returns the object to its state before init. Each pointer is nulled even when its manager is
// gone, so that a later init starts afresh and drawQuad sees that there is nothing to draw.
void NewSky::releaseAll() {
    if (m_sunQuery && context) {
        context->releaseQuery(m_sunQuery);
    }
    m_sunQuery = nullptr;
    deleteTexture(m_moonTexture);
    deleteTexture(m_glare);
    deleteTexture(m_clouds);
    deleteTexture(m_cloudNoise);
    deleteTexture(m_transmittance);
    deleteTexture(m_irradiance);
    deleteTexture(m_inscatter);
    if (VAMan) {
        if (m_quadVB) {
            VAMan->DeleteVertexBuffer(m_quadVB);
        }
        if (m_quadIB) {
            VAMan->DeleteIndexBuffer(m_quadIB);
        }
        if (m_quadDecl) {
            VAMan->DeleteVertexDeclaration(&m_quadDecl);
        }
    }
    m_quadVB = nullptr;
    m_quadIB = nullptr;
    m_quadDecl = nullptr;
    // Reset together with the moon texture, so that no phase stays recorded for a texture that is
    // gone.
    m_moonPhase = -1;
    for (MatRenderState_t& s : m_states) {
        s.ReleaseStateBlocks();
    }
    // The programs belong to the shader manager, which releases them with the device.
    for (halShaderProgram2*& program : m_programs) {
        program = nullptr;
    }
    m_stars->releaseDeviceObjects();
}

// The order matters: createQuad builds its vertex declaration from the sky program's vertex
// shader, so the programs must come first.
void NewSky::init() {
    if (!TexMan || !g_ShaderManager || !VAMan || !context) {
        return;
    }
    createTables();
    for (int i = 0; i < kProgramCount; ++i) {
        // Two entries share the source "NewSky_sun"; the define gives the query variant its own
        // shaders and its own name.
        m_programs[i] = getProgram(kProgramNames[i], false, i == kSunQuery ? kQueryDefine : nullptr);
    }
    createQuad();
    setStates();
    loadSpriteTextures();
    m_sunQuery = context->createQuery();
    m_stars->createDeviceObjects();
}

void NewSky::createTables() {
    m_transmittance = createTable(HALTEXTURE_2D, kTransmittanceW, kTransmittanceH, 1, "NewSky::transmittanceTexture");
    m_irradiance = createTable(HALTEXTURE_2D, kIrradianceW, kIrradianceH, 1, "NewSky::irradianceTexture");
    m_inscatter = createTable(HALTEXTURE_3D, kInscatterW, kInscatterH, kInscatterD, "NewSky::inscatterTexture");
}

void NewSky::createQuad() {
    m_quadVB = VAMan->CreateVertexBuffer("NewSkyQuadVB", kStaticBuffer, VBF_INSTANCED);
    m_quadVB->Create(kQuadCorners, sizeof kQuadCorners);
    m_quadIB = VAMan->CreateIndexBuffer("NewSkyQuadIB", kStaticBuffer, INDEX_16);
    m_quadIB->Create(kQuadIndices, sizeof kQuadIndices, 0);
    halShaderProgram2* any = m_programs[kSky];
    // Without a usable vertex shader the declaration stays null, and drawQuad then returns without
    // drawing.
    if (!any || !any->shaders[0] || !any->shaders[0]->IsDrawable()) {
        return;
    }
    HALVERTEXELEMENT elements[2];
    elements[0].stream = 0;
    elements[0].offset = 0;
    elements[0].type = HALDECLTYPE_FLOAT4;
    elements[0].usage = HALDECLUSAGE_POSITION;
    m_quadDecl = VAMan->CreateVertexDeclaration(elements, any->shaders[0], nullptr);
}

void NewSky::setStates() {
    constexpr uint8_t all = MatRenderState_t::kAllChannels;
    // One and zero replace the target, so the ground is opaque; it is also depth tested, unlike
    // the lighting, sky, cube and sun passes.
    setPassState(m_states[kStateGround], true, kBlendOne, kBlendZero, kBlendOne, kBlendZero, all);
    setPassState(m_states[kStateLighting], false, kBlendOne, kBlendZero, kBlendOne, kBlendZero, all);
    // The colour is taken as already multiplied by its coverage: a source of 0.2 with alpha 0.75
    // over 0.8 gives 0.2 + 0.8 * 0.25 = 0.4. Alpha simply adds up.
    setPassState(m_states[kStateSky], false, kBlendOne, kBlendInvSrcAlpha, kBlendOne, kBlendOne, all);
    setPassState(m_states[kStateCube], false, kBlendOne, kBlendZero, kBlendOne, kBlendZero, all);
    // Purely additive, so the sun brightens what is behind it and never darkens it.
    setPassState(m_states[kStateSun], false, kBlendOne, kBlendOne, kBlendOne, kBlendOne, all);
    // The mask of 0 writes no colour, yet the depth test still decides which samples pass, which
    // is what an occlusion query counts.
    setPassState(m_states[kStateSunQuery], true, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0);
}

void NewSky::loadSpriteTextures() {
    m_glare = LoadSkyTexture("$core\\effects\\SunGlare\\Glare02_1.tga", true);
    m_cloudNoise = LoadSkyTexture("$core/clouds/cloudsnoise.tga", true);
    m_clouds = LoadSkyTexture("$core/clouds/clouds256.tga", true);
}

// Finds a program or builds it from one source file compiled per stage. Returns null when the
// managers or the source are missing, so callers have to check.
halShaderProgram2* NewSky::getProgram(const char* name, bool withGeometryShader, const char* define) {
    if (!g_ShaderManager || !context) {
        return nullptr;
    }
    ShaderMacros defines = context->getShaderMacros();
    if (context->CheckSupport(kTextureArraySupport)) {
        defines[kPixelStage].append(kTexArrayDefine);
    }
    defines[kPixelStage].append(kShadowDefine);
    String_<char, 32> programName(name);
    // The define becomes part of the name, as in "NewSky_sun-DUSE_QUERY"; without it the lookup
    // would return the plain program for the variant.
    if (define) {
        programName.append(define);
    }
    // Looked up before the source is checked, so a program that already exists needs no file.
    if (halShaderProgram2* found = g_ShaderManager->FindProgram(programName.c_str())) {
        return found;
    }
    String_<char, 32> source(kShaderFolder);
    source.append(name);
    if (!SkyShaderSourceExists(source.c_str())) {
        return nullptr;
    }
    // Works on a copy of the stage's text, so the extra define reaches every stage compiled here
    // without changing the shared set.
    auto withDefine = [&](int stage) {
        String_<char, 32> text = defines[stage];
        if (define) {
            text.append(define);
        }
        return text;
    };
    halShader2* vertex = g_ShaderManager->createShader(source.c_str(), kVertexStage, withDefine(kVertexStage), 1);
    halShader2* geometry = withGeometryShader
                               ? g_ShaderManager->createShader(source.c_str(), kGeometryStage,
                                                               withDefine(kGeometryStage), 1)
                               : nullptr;
    halShader2* pixel = g_ShaderManager->createShader(source.c_str(), kPixelStage, withDefine(kPixelStage), 1);
    return g_ShaderManager->AddProgram(programName.c_str(), vertex, pixel, geometry, nullptr, nullptr, nullptr,
                                       kProgramKind);
}

// Draws the quad with the caller's state, after the caller has set its program and parameters.
// Does nothing until createQuad has made all three objects.
void NewSky::drawQuad(MatRenderState_t* state) {
    if (!context || !VAMan || !m_quadVB || !m_quadIB || !m_quadDecl) {
        return;
    }
    constexpr int kFillMode = 8;
    constexpr unsigned kWireframe = 2, kSolid = 3;
    const bool wasWireframe = context->getRenderState(kFillMode) == kWireframe;
    // In wireframe mode the quad would show only its edges instead of filling the screen, so it is
    // drawn solid and the mode is put back afterwards.
    if (wasWireframe) {
        context->setRenderState(kFillMode, kSolid);
    }
    state->SetNoWire();
    state->Activate();
    // The stride of 16 is one corner of four 4-byte floats, the single element of the declaration.
    VAMan->SetStreamSource(0, m_quadVB, 0, kQuadStride, VBF_NONE);
    VAMan->SetVertexDeclaration(m_quadDecl);
    VAMan->SetPrimitiveType(HALPT_TRIANGLESTRIP);
    VAMan->DrawIndexed(m_quadIB, 4, 0, 0, 4, 0);
    if (wasWireframe) {
        context->setRenderState(kFillMode, kWireframe);
    }
}

// Passes both arrays from computeLayers to the pixel shader, kLayers vectors each. A shader that
// does not declare them is left alone by SetSkyParam.
void NewSky::setLayerParameters(halShaderProgram2* program) {
    if (!program) {
        return;
    }
    SetSkyParam(program->shaders[kPixelStage], "layerR", SPT_FLOAT4, m_layerR, kLayers);
    SetSkyParam(program->shaders[kPixelStage], "layerdhdH", SPT_FLOAT4, m_layerdhdH, kLayers);
}

}  // namespace corelib
