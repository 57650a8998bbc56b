/*
 * Draws a simple sky: a flat grid with cloud textures, a moon sprite and, in the lighting pass, a
 * full-screen quad that lights the G-buffer. The device objects are built by restore, which runs
 * from the constructor, from the device-object list and from render when they are absent; a null
 * m_vertexBuffer is the sign of that. render drives the rest: lighting first, then the layer, then
 * the moon, placed by the same camera shift. The scattering getters give white textures and zero
 * coefficients. The moon material is shared process-wide and dropped by release.
 */
#include "sky/Sky.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "file/File.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "sky/NewSky.h"
#include "sky/SkyHooks.h"
#include "sky/SkyLevel.h"
#include "sky/Sun.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace corelib {

I_Texture* LoadSkyTexture(const char* name, bool mips);
bool SkyShaderSourceExists(const char* source);

namespace {

constexpr uint32_t kStaticBuffer = 0x200000;
constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr uint32_t kGridStride = 12;
constexpr uint32_t kQuadStride = 16;
constexpr float kLeastDepthRange = 0.51f;
constexpr double kMoonLowest = -0.1;
constexpr float kMoonDistance = 20000.0f;
constexpr float kMoonSpriteSize = 200.0f;
constexpr int kMoonMaterials = 27;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kMoonMaterialFile = "$core\\effects\\SunGlare\\mat.mat";
/// The file the moon materials are named in, beside the base name above.
constexpr const char* kMoonMaterialPath = "$core/effects/SunGlare/Sun.mma";
constexpr const char* kLightDefine = "-DLIGHT_GBUFFER";
enum GBufferTarget { kAlbedo = 0, kNormals = 1, kMisc = 2, kDepth = 3 };

// Clip-space corners in triangle-strip order, so four vertices cover the screen without an index
// buffer; each corner is four floats, the 16 bytes of kQuadStride.
constexpr float kQuadCorners[4][4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}};

/// The moon material and the phase it was chosen for, process-wide.
MeshMaterial_t* g_moonMaterial = nullptr;
int g_moonMaterialIndex = -1;

I_Texture* whiteTexture() { return TexMan ? TexMan->FindTexture("$$WhiteTexture") : nullptr; }

void releaseTexture(I_Texture*& texture) {
    if (texture && TexMan) {
        TexMan->DeleteTexture(&texture);
    }
    texture = nullptr;
}

const Tuple3_<float>& zeroVector() {
    static const Tuple3_<float> zero(0, 0, 0);
    return zero;
}


}  // namespace

const Tuple3_<float>& Sky::getBetaR() {
    static const Tuple3_<float> zero(0, 0, 0);
    return zero;
}
const Tuple3_<float>& Sky::getBetaMSca() {
    static const Tuple3_<float> zero(0, 0, 0);
    return zero;
}
const Tuple3_<float>& Sky::getBetaMEx() { return zeroVector(); }
I_Texture* Sky::getIrradianceTexture() { return whiteTexture(); }
I_Texture* Sky::getInscatterTexture() { return whiteTexture(); }
I_Texture* Sky::getTransmittanceTexture() { return whiteTexture(); }
I_Texture* Sky::getPenumbraTexture() { return whiteTexture(); }

MeshMaterial_t* Sky::moonMaterial() { return g_moonMaterial; }
int Sky::moonMaterialIndex() { return g_moonMaterialIndex; }

Sky::Sky() {
    m_state.SetDefaults();
    // The node is filled before Register, so that the list does not hold an entry without its
    // callbacks. If the managers do not exist yet, restore returns without building and render
    // tries again.
    node().target = this;
    node().release = releaseDeviceObjects;
    node().restore = restoreDeviceObjects;
    Register();
    restore();
}

Sky::~Sky() {
    release();
    m_state.ReleaseStateBlocks();
    m_lightState.ReleaseStateBlocks();
    Unregister();
}

void Sky::restoreDeviceObjects(void* self) {
    auto* sky = static_cast<Sky*>(self);
    sky->m_sourcesMissing = false;
    sky->restore();
}

void Sky::releaseDeviceObjects(void* self) { static_cast<Sky*>(self)->release(); }

void Sky::restore() {
    if (m_vertexBuffer || !VAMan || !g_ShaderManager || !TexMan || !context) {
        return;
    }
    m_state.SetDefaults();
    m_state.EnableZTest(true);
    m_state.SetDepthFunc(kCompareLessEqual);
    m_state.SetDepthMask(true);
    m_state.EnableBlending(false);
    m_state.SetCullMode(kCullNone);
    m_state.SetColorWriteMask(MatRenderState_t::kAllChannels);
    m_lightState.SetDefaults();
    m_lightState.EnableZTest(false);
    m_lightState.SetDepthMask(false);
    m_lightState.SetCullMode(kCullNone);
    // render calls restore each time while m_vertexBuffer is null, so this flag keeps a missing
    // source from being looked up on every frame.
    if (m_sourcesMissing) {
        return;
    }
    if (!SkyShaderSourceExists("Skyvp") || !SkyShaderSourceExists("Skyfp")) {
        m_sourcesMissing = true;  // warned once; the next device restore looks again
        return;
    }
    // Only once the sources are known to exist: this sets m_vertexBuffer, after which restore
    // returns at its first test. A program or declaration that fails below therefore stays null,
    // which render checks, until release clears the buffer.
    buildGrid();
    const ShaderMacros& defines = context->getShaderMacros();
    halShader2* vertex = g_ShaderManager->createShader("Skyvp", kVertexStage, defines[kVertexStage], 1);
    halShader2* pixel = g_ShaderManager->createShader("Skyfp", kPixelStage, defines[kPixelStage], 1);
    m_program = g_ShaderManager->AddProgram("SPSkySphere", vertex, pixel, nullptr, nullptr, nullptr, nullptr,
                                            kProgramKind);
    // Copies, so that the extra define does not reach the context's own macros. The same two
    // sources are compiled again with it, and the second program has its own name to be kept apart
    // from the plain one.
    String_<char, 32> vertexLight = defines[kVertexStage];
    vertexLight.append(kLightDefine);
    String_<char, 32> pixelLight = defines[kPixelStage];
    pixelLight.append(kLightDefine);
    halShader2* lightVertex = g_ShaderManager->createShader("Skyvp", kVertexStage, vertexLight, 1);
    halShader2* lightPixel = g_ShaderManager->createShader("Skyfp", kPixelStage, pixelLight, 1);
    m_lightProgram = g_ShaderManager->AddProgram("SPSkySphere-DLIGHT_GBUFFER", lightVertex, lightPixel, nullptr,
                                                 nullptr, nullptr, nullptr, kProgramKind);
    HALVERTEXELEMENT elements[2];
    elements[0].stream = 0;
    elements[0].type = HALDECLTYPE_FLOAT3;
    elements[0].usage = HALDECLUSAGE_POSITION;
    m_declaration = vertex && vertex->IsDrawable() ? VAMan->CreateVertexDeclaration(elements, vertex, nullptr) : nullptr;
    {
        m_lightQuad = VAMan->CreateVertexBuffer("SkyLightQuadVB", kStaticBuffer, VBF_INSTANCED);
        m_lightQuad->Create(kQuadCorners, sizeof kQuadCorners);
        HALVERTEXELEMENT quad[2];
        quad[0].stream = 0;
        quad[0].type = HALDECLTYPE_FLOAT4;
        quad[0].usage = HALDECLUSAGE_POSITION;
        m_lightDeclaration = lightVertex && lightVertex->IsDrawable()
                                 ? VAMan->CreateVertexDeclaration(quad, lightVertex, nullptr)
                                 : nullptr;
    }
    m_glow = LoadSkyTexture("$core\\effects\\SunGlare\\glow.tga", true);
    m_colour = LoadSkyTexture("$core\\effects\\SunGlare\\sky.tga", true);
    m_cloudNoise = LoadSkyTexture("$core/clouds/cloudsnoise.tga", true);
    m_cloud = LoadSkyTexture("$core/clouds/clouds256.tga", true);
}

void Sky::buildGrid() {
    std::vector<float> vertices(size_t(kGridSide) * kGridSide * 3);
    for (int i = 0; i < kGridSide; ++i) {
        for (int j = 0; j < kGridSide; ++j) {
            float* v = &vertices[(size_t(i) * kGridSide + j) * 3];
            // Centred on the origin: i = 0 gives -0.5 x kLayerSize and i = kCells gives +0.5 x
            // kLayerSize, so a side needs kCells + 1 vertices.
            v[0] = (float(i) / kCells - 0.5f) * kLayerSize;
            v[1] = (float(j) / kCells - 0.5f) * kLayerSize;
            v[2] = kLayerHeight;
        }
    }
    std::vector<uint16_t> indices;
    // kIndexCount must equal 6 x kCells x kCells, since drawLayer passes it to DrawIndexed in
    // place of the vector's size.
    indices.reserve(kIndexCount);
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // a and b are neighbours along i, and adding 1 steps along j; the two triangles of a
            // cell share the diagonal from b to a + 1. Indices of 16 bits allow at most 65536
            // vertices, a kGridSide of 256.
            const uint16_t a = uint16_t(i * kGridSide + j), b = uint16_t((i + 1) * kGridSide + j);
            indices.insert(indices.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
    }
    m_vertexBuffer = VAMan->CreateVertexBuffer("SkyVBO", kStaticBuffer, VBF_INSTANCED);
    m_vertexBuffer->Create(vertices.data(), uint32_t(vertices.size() * sizeof(float)));
    m_indexBuffer = VAMan->CreateIndexBuffer("SkyIBO", kStaticBuffer, INDEX_16);
    m_indexBuffer->Create(indices.data(), uint32_t(indices.size() * sizeof(uint16_t)), 0);
}

void Sky::release() {
    // The material is shared by the whole process, so this drops it for every Sky object; the
    // index goes back to -1 so that the next moon looks it up anew.
    if (g_moonMaterial) {
        g_moonMaterial->Unlink();
    }
    g_moonMaterial = nullptr;
    g_moonMaterialIndex = -1;
    // The pointers are cleared below whether or not VAMan still exists, so the next release, which
    // render runs on each call at a level below 1, finds no buffer left to delete.
    if (VAMan) {
        if (m_vertexBuffer) {
            VAMan->DeleteVertexBuffer(m_vertexBuffer);
        }
        if (m_indexBuffer) {
            VAMan->DeleteIndexBuffer(m_indexBuffer);
        }
        if (m_declaration) {
            VAMan->DeleteVertexDeclaration(&m_declaration);
        }
        if (m_lightQuad) {
            VAMan->DeleteVertexBuffer(m_lightQuad);
        }
        if (m_lightDeclaration) {
            VAMan->DeleteVertexDeclaration(&m_lightDeclaration);
        }
    }
    m_lightQuad = nullptr;
    m_lightDeclaration = nullptr;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_declaration = nullptr;
    m_program = nullptr;
    m_lightProgram = nullptr;
    m_state.ReleaseStateBlocks();
    m_lightState.ReleaseStateBlocks();
    releaseTexture(m_glow);
    releaseTexture(m_colour);
    releaseTexture(m_cloud);
    releaseTexture(m_cloudNoise);
}

void Sky::updateMoonMaterial() {
    const int index = NewSky::moonIndexOf(Sun::moonPhase);
    // The index is stored even when no material is found, but the pointer is tested too, so a
    // failed lookup is repeated for the next moon.
    if (index == g_moonMaterialIndex && g_moonMaterial) {
        return;
    }
    if (g_moonMaterial) {
        g_moonMaterial->Unlink();
    }
    g_moonMaterial = nullptr;
    g_moonMaterialIndex = index;
    if (!File::Exists(kMoonMaterialPath)) {
        return;  // no moon materials with these assets: no moon sprite
    }
    char sub[64];
    std::snprintf(sub, sizeof sub, "Sun.mma Moon%04d", index % kMoonMaterials);
    g_moonMaterial = dynamic_cast<MeshMaterial_t*>(FObj::GetSub(kMoonMaterialFile, sub));
}

float Sky::moonSpriteAngle(float toMoonX, const float view[16]) {
    // These two elements tell where the world's z axis points on the screen, by the row-vector
    // layout drawMoon uses, so the angle follows the camera's roll.
    float nx = view[8], ny = view[9];
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0) {
        nx /= length;
        ny /= length;
    }
    // A tilt in whole degrees from -151 to -119 as toMoonX goes from -1 to 1: toMoonX = 0.5
    // truncates to -8 and gives -127 degrees, about -2.217 radians.
    const double turn = (-135.0 - std::trunc(-16.0f * toMoonX)) * kPi / 180.0;
    // Clamped because rounding can push ny just past 1, where acos gives NaN.
    return float(turn - std::acos(std::max(-1.0f, std::min(1.0f, ny))));
}

uint8_t Sky::moonAlpha(float ambientK) {
    // The moon fades as the ambient light grows: ambientK 0.25 gives 0.75 x 255 = 191.25, so 191.
    // The negated test below also sends a NaN to 0, and a negative ambientK is held at 255, since
    // a larger product would not fit in a byte.
    const float dim = 1.0f - ambientK;
    if (!(dim > 0.0f)) {
        return 0;
    }
    return dim >= 1.0f ? 255 : uint8_t(int(dim * 255.0f));
}

void Sky::render(eRenderPass pass) {
    if (SkyLevel() < 1) {
        release();
        return;
    }
    if (!m_vertexBuffer) {
        restore();
    }
    // The RP_SKY pass draws nothing here, nor does a camera whose maxZ is 0.51 or less.
    if (!m_vertexBuffer || !m_program || !m_declaration || Cam.maxZ <= kLeastDepthRange || pass == RP_SKY) {
        return;
    }
    if (pass == RP_LIGHT) {
        // Before the layer: the lighting quad fills the screen with its depth test off, so
        // afterwards it would be drawn across the sky.
        lightGBuffer();
    }
    drawLayer();
}

void Sky::lightGBuffer() {
    if (!m_lightProgram || !m_lightQuad || !m_lightDeclaration) {
        return;
    }
    auto target = [](int index) {
        return g_skyHooks.gBufferTexture ? static_cast<void*>(g_skyHooks.gBufferTexture(index)) : nullptr;
    };
    if (!target(kAlbedo)) {
        return;  // no G-buffer: without the HDR chain each surface was lit as it was drawn
    }
    g_ShaderManager->setProgram(m_lightProgram);
    halShader2* pixel = m_lightProgram->shaders[kPixelStage];
    SetSkyParam(pixel, "AlbedoTex", SPT_SAMPLER, target(kAlbedo));
    SetSkyParam(pixel, "NormalTex", SPT_SAMPLER, target(kNormals));
    SetSkyParam(pixel, "MiscTex", SPT_SAMPLER, target(kMisc));
    SetSkyParam(pixel, "depthSampler", SPT_SAMPLER, target(kDepth));
    const float ambient[4] = {Sun::ambientColor.x * Sun::ambientK, Sun::ambientColor.y * Sun::ambientK,
                              Sun::ambientColor.z * Sun::ambientK, 0};
    const float diffuse[4] = {Sun::diffuseColor.x * Sun::diffuseK, Sun::diffuseColor.y * Sun::diffuseK,
                              Sun::diffuseColor.z * Sun::diffuseK, 0};
    const float toLight[4] = {-Sun::lightDir.x, -Sun::lightDir.y, -Sun::lightDir.z, 0};
    SetSkyParam(pixel, "SkyAmbient", SPT_FLOAT4, ambient);
    SetSkyParam(pixel, "SkyDiffuse", SPT_FLOAT4, diffuse);
    SetSkyParam(pixel, "SkyToLight", SPT_FLOAT4, toLight);
    // Set before Activate, so that the full-screen quad stays filled in wireframe mode.
    m_lightState.SetNoWire();
    m_lightState.Activate();
    VAMan->SetStreamSource(0, m_lightQuad, 0, kQuadStride, VBF_NONE);
    VAMan->SetVertexDeclaration(m_lightDeclaration);
    VAMan->SetPrimitiveType(HALPT_TRIANGLESTRIP);
    VAMan->Draw(4, 0);
    ++m_lightingDrawn;
}

void Sky::drawLayer() {
    m_state.Activate();
    const float* view = Cam.GetMatrix().m;
    context->SetTransform(HALTS_VIEW, view);
    g_ShaderManager->setProgram(m_program);
    // Keeps just the fraction of the camera position, with its sign: 1234.75 gives 0.75 and -3.25
    // gives -0.25. The moon is placed from this small offset too, so it stays at the same distance
    // however far the camera travels.
    const float blockShift[4] = {Cam.posFloat.x - std::trunc(Cam.posFloat.x), Cam.posFloat.y - std::trunc(Cam.posFloat.y),
                                 Cam.posFloat.z - std::trunc(Cam.posFloat.z), 0};
    halShader2* vertex = m_program->shaders[kVertexStage];
    halShader2* pixel = m_program->shaders[kPixelStage];
    SetSkyParam(vertex, "BlockShift", SPT_FLOAT4, blockShift);
    SetSkyParam(pixel, "Bright", SPT_FLOAT, &Sun::ambientK);
    SetSkyParam(pixel, "glow", SPT_SAMPLER, m_glow);
    SetSkyParam(pixel, "color", SPT_SAMPLER, m_colour);
    SetSkyParam(pixel, "Cld", SPT_SAMPLER, m_cloud);
    SetSkyParam(pixel, "CldNoise", SPT_SAMPLER, m_cloudNoise);
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    VAMan->SetStreamSource(0, m_vertexBuffer, 0, kGridStride, VBF_NONE);
    VAMan->SetVertexDeclaration(m_declaration);
    VAMan->DrawIndexed(m_indexBuffer, kIndexCount, 0, 0, kGridSide * kGridSide, 0);
    ++m_layersDrawn;
    // For a unit vector, -0.1 is about 5.7 degrees below the horizon, so the moon does not vanish
    // the moment its centre touches it.
    if (double(Sun::toMoon.z) > kMoonLowest) {
        drawMoon(blockShift, view);
    }
}

void Sky::drawMoon(const float blockShift[3], const float* m) {
    updateMoonMaterial();
    ++m_moonsDrawn;
    if (!g_moonMaterial) {
        return;
    }
    const float x = blockShift[0] + Sun::toMoon.x * kMoonDistance;
    const float y = blockShift[1] + Sun::toMoon.y * kMoonDistance;
    const float z = blockShift[2] + Sun::toMoon.z * kMoonDistance;
    // Row vector times the view matrix: the sprite takes a view-space position, while x, y and z
    // are world axes measured from the shifted origin.
    const float px = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float py = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float pz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float angle = moonSpriteAngle(Sun::toMoon.x, m);
    const uint8_t alpha = moonAlpha(Sun::ambientK);
    const uint32_t colour = context->colorNative(255, 255, 127, alpha);
    Context::drawBeginSprites(Context::kDrawNone, g_moonMaterial->Queued());
    Context::drawPushSprite(px, py, pz, kMoonSpriteSize, kMoonSpriteSize, colour, angle, 0, 0, 1, 1, nullptr, nullptr);
}

}  // namespace corelib
