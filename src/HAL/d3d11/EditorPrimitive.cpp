/*
 * Draws coloured triangles, lines, text and the cloud tests from one vertex and index buffer pair
 * per primitive, using programs and hooks that all primitives share. The kind chosen at
 * construction fixes the buffer usage, the index width and the vertex declaration. Data is
 * uploaded first, vertices before indices, because both uploads write the element count. A draw
 * then applies transform and state, makes the program current, sets the declaration against it and
 * binds the stream. The cloud test textures live in a single holder and are looked up by name at
 * each draw, so they can be replaced or released between frames.
 */
#include "HAL/d3d11/EditorPrimitive.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/DeviceResources.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"
#include "render/ShaderParamTypes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corelib {

// Shared by all primitives. A null hook is skipped, and parameters meant for a null program are
// dropped.
EditorPrimitivePrograms g_editorPrimitivePrograms;

namespace {

constexpr const char* kName = "Debug render";

struct KindTraits {
    uint32_t usage;
    IndexSize indexSize;
};

// The index width given here is used both when the buffers are created and when indices are
// uploaded, so the two cannot disagree. Only Triangles gets dynamic buffers.
KindTraits traitsOf(EditorPrimitive::Kind kind) {
    switch (kind) {
        case EditorPrimitive::Kind::Triangles:
            return {HALUSAGE_DYNAMIC, INDEX_16};
        case EditorPrimitive::Kind::Triangles32:
            return {HALUSAGE_STATIC, INDEX_32};
        case EditorPrimitive::Kind::Lines:
            return {HALUSAGE_STATIC, INDEX_16};
        default:
            return {HALUSAGE_STATIC, INDEX_32};
    }
}

// The product is formed in 64 bits so that an overflow shows: 70000 elements of 70000 bytes give
// 4900000000, above the 32-bit limit of 4294967295. The signs are tested separately because two
// negative factors, such as -2 and -12, give a plausible 24.
uint32_t checkedBytes(int count, int size, const char* what) {
    int64_t bytes = int64_t(count) * size;
    if (count < 0 || size < 0 || bytes > int64_t(UINT32_MAX)) {
        CoreERROR("%s: %d elements of %d bytes", what, count, size);
    }
    return static_cast<uint32_t>(bytes);
}

/// Makes the program current (declarations are built against it).
void useProgram(halShaderProgram2* program) {
    if (g_ShaderManager) {
        g_ShaderManager->setProgram(program);
    }
}

// Stage 0 is the vertex shader and stage 1 the pixel shader. A null program yields a null stage,
// which setParameter and setSampler ignore.
halShader2* stageOf(halShaderProgram2* program, int stage) {
    return program ? program->shaders[stage] : nullptr;
}

void setParameter(halShader2* shader, const char* name, int kind, const float* value) {
    if (shader && value) {
        shader->SetParameter(name, kind, value, 0);
    }
}

void applyState(EditorState state) {
    if (g_editorPrimitivePrograms.applyState) {
        g_editorPrimitivePrograms.applyState(state);
    }
}

void requireTriangles(EditorPrimitive::Kind kind, const char* operation) {
    if (kind != EditorPrimitive::Kind::Triangles && kind != EditorPrimitive::Kind::Triangles32) {
        CoreERROR("%s: only triangle primitives draw this way", operation);
    }
}

}  // namespace

// The primitive owns m_prim until Destroy. Both buffers stay without data until the Set calls,
// which readyToDraw tracks.
EditorPrimitive::EditorPrimitive(Kind kind) : m_kind(kind) {
    KindTraits traits = traitsOf(kind);
    m_prim = new TVertexAndIndexBuffer();
    m_prim->Create(kName, traits.usage, VBF_INSTANCED, traits.indexSize);
}

void EditorPrimitive::SetVertexData(const void* data, int count, int vertexSize) {
    uint32_t bytes = checkedBytes(count, vertexSize, "SetVertexData");
    // For triangles this count is provisional: SetIndexData replaces it with the number of
    // indices, so vertices must be set first. Lines without indices keep it as the number of
    // vertices to draw.
    m_count = count;
    m_stride = vertexSize;
    if (m_prim && m_prim->getVertexBuffer()) {
        m_prim->getVertexBuffer()->Create(data, bytes);
        m_haveVertices = true;
    }
}

void EditorPrimitive::SetIndexData(const void* data, int count, int indexSize) {
    uint32_t bytes = checkedBytes(count, indexSize, "SetIndexData");
    if (m_prim && m_prim->getIndexBuffer()) {
        // The byte count comes from the caller's indexSize but the width from the kind, so the two
        // must match: 2 bytes for Triangles and Lines, 4 for Triangles32.
        m_prim->getIndexBuffer()->Create(data, bytes, traitsOf(m_kind).indexSize);
        m_haveIndices = true;
    }
    // Triangles draw this many indices. Lines get 0 because renderLines asks the index buffer for
    // its own count.
    m_count = isTriangles() ? count : 0;
}

// May be called twice, as the pointer is nulled. The upload flags stay set, which is why the draws
// test m_prim before readyToDraw.
void EditorPrimitive::Destroy() {
    if (m_prim) {
        m_prim->Release();
        delete m_prim;
        m_prim = nullptr;
    }
}

void EditorPrimitive::Render(const float* transform, bool color, bool normal, bool uv) {
    if (!m_prim) {
        OutDebugInfoMB("THFBlock::DrawMain(): m_vertexArray = NULL");
        return;
    }
    if (!VAMan) {
        return;
    }
    applyTransform(transform);
    if (isTriangles()) {
        renderTriangles(color, normal, uv);
    } else {
        renderLines(color, normal);
    }
}

// Required for triangles, which are drawn through indices. Lines do not ask, since they can be
// drawn from vertices alone.
bool EditorPrimitive::readyToDraw() { return m_haveVertices && m_haveIndices; }

// A null transform skips the hook, so whatever was applied before stays in force.
void EditorPrimitive::applyTransform(const float* transform) {
    if (transform && g_editorPrimitivePrograms.applyTransform) {
        g_editorPrimitivePrograms.applyTransform(transform);
    }
}

// Common start of RenderText and RenderNoTexture. The kind is checked first, so a line primitive
// is reported even when it has no buffers. On false neither transform nor state has been changed,
// and the caller must not draw.
bool EditorPrimitive::beginBlendedTriangles(const char* operation, const float* transform) {
    requireTriangles(m_kind, operation);
    if (!m_prim) {
        OutDebugInfoMB("THFBlock::DrawMain(): m_vertexArray = NULL");
        return false;
    }
    if (!VAMan || !readyToDraw()) {
        return false;
    }
    applyTransform(transform);
    applyState(EditorState::Blended);
    return true;
}

void EditorPrimitive::drawTriangleList() {
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    VAMan->SetStreamSource(0, m_prim->getVertexBuffer(), 0, static_cast<uint32_t>(m_stride), VBF_NONE);
    uint32_t n = static_cast<uint32_t>(m_count);
    // With n = 0, n - 1 would wrap to 4294967295, so the last argument is held at 0.
    m_prim->Render(n, 0, 0, n > 0 ? n - 1 : 0);
}

void EditorPrimitive::renderTriangles(bool color, bool normal, bool uv) {
    if (!readyToDraw()) {
        return;
    }
    applyState(EditorState::Default);
    // Colour with uv and without normal is the one accepted combination. It is demanded of
    // Triangles32 too, although its declaration carries no uv.
    if (!color || normal || !uv) {
        CoreERROR("VD not implemented yet : [color=%d normal = %d uv = %d]", color, normal, uv);
    }
    const EditorPrimitivePrograms& programs = g_editorPrimitivePrograms;
    bool wide = m_kind == Kind::Triangles32;
    useProgram(wide ? programs.shader : programs.lightShader);
    setParameter(stageOf(programs.lightShader, 0), "LightDir", SPT_FLOAT3, programs.lightVector);
    // Must follow useProgram, because the declaration is matched to the current program.
    g_VDManager.SetDecl(wide ? VBF_POS3_COLOR : VBF_POS3_COLOR_UV);
    drawTriangleList();
}

// The normal flag selects the lit program and its light direction. The vertex layout is position
// and colour either way.
void EditorPrimitive::renderLines(bool color, bool normal) {
    if (!color) {
        CoreERROR("VD not implemented yet : [color=%d normal = %d]", 0, normal);
    }
    const EditorPrimitivePrograms& programs = g_editorPrimitivePrograms;
    applyState(m_zEnable ? EditorState::Lines : EditorState::LinesNoDepth);
    useProgram(normal ? programs.lightShader : programs.shader);
    if (normal) {
        setParameter(stageOf(programs.lightShader, 0), "LightDir", SPT_FLOAT3, programs.lightVector);
    }
    g_VDManager.SetDecl(VBF_POS3_COLOR);
    VAMan->SetPrimitiveType(HALPT_LINELIST);
    VAMan->SetStreamSource(0, m_prim->getVertexBuffer(), 0, static_cast<uint32_t>(m_stride), VBF_NONE);
    I_IndexBuffer* ib = m_prim->getIndexBuffer();
    // A box of 8 vertices and 24 indices has m_count 0 after SetIndexData and draws its 12 edges
    // from the index buffer's count. Without indices the vertices are taken in order, two a line.
    if (ib && ib->getCount() > 0) {
        uint32_t n = ib->getCount();
        m_prim->Render(n, 0, 0, n);
    } else {
        VAMan->Draw(static_cast<uint32_t>(m_count), 0);
    }
}

// Writes into the shared programs, not into this primitive, so the value holds for whatever is
// drawn with them next. A vertex parameter goes to two programs, a pixel parameter to one. The
// value must point to four floats.
void EditorPrimitive::SetShaderParam4(bool pixel, const char* name, const float* value) {
    if (!name || !value) {
        return;
    }
    const EditorPrimitivePrograms& programs = g_editorPrimitivePrograms;
    if (pixel) {
        setParameter(stageOf(programs.texGenShader, 1), name, SPT_FLOAT4, value);
        return;
    }
    setParameter(stageOf(programs.texGenShader, 0), name, SPT_FLOAT4, value);
    setParameter(stageOf(programs.mapShader, 0), name, SPT_FLOAT4, value);
}

void EditorPrimitive::SetCameraAndSun(const float* dir, const float* eyes, const float* sun) {
    // The same choice as in RenderNoTexture, so the vectors reach the program that will draw this
    // kind. Each is three floats, and a null one leaves its parameter as it was.
    halShaderProgram2* program =
        m_kind == Kind::Triangles32 ? g_editorPrimitivePrograms.shader3dStm : g_editorPrimitivePrograms.shader3d;
    useProgram(program);
    halShader2* pixel = stageOf(program, 1);
    setParameter(pixel, "__CamPos", SPT_FLOAT3, eyes);
    setParameter(pixel, "__CamDir", SPT_FLOAT3, dir);
    setParameter(pixel, "__DirToSun", SPT_FLOAT3, sun);
}

// ---- text and the cloud tests

namespace {

constexpr int kPixelStage = 1, kVertexStage = 0;

/// The textures the cloud tests upload, by name, and the 3D declaration of each triangle kind. A device
/// resource holder: the device's release frees them.
struct TestTextures : accessorContext {
    static constexpr int kPriority = 1;

    TestTextures() : accessorContext(kPriority) {
        node().target = this;
        // The callback ignores its argument, since the static release function finds the single
        // holder itself.
        node().release = [](void*) { EditorPrimitive::ReleaseTestTextures(); };
    }
    struct Entry {
        std::string name;
        I_Texture* texture = nullptr;
    };
    std::vector<Entry> entries;
    halVertexDeclaration* declaration3d = nullptr;
    halVertexDeclaration* declaration3dStm = nullptr;
    // Both UpdateMieTexture overloads write these two means, so the latest upload decides the
    // values for either triangle kind.
    float meanCos = 0.0f;
    float meanSquareAngle = 0.0f;
};

TestTextures& testTextures() {
    static TestTextures held;
    return held;
}

/// Replaces the named texture with a new one of that size, uploading each level from data in turn.
I_Texture* replaceTexture(const char* name, HALTEXTURETYPE type, uint32_t edgeX, uint32_t edgeY, uint32_t edgeZ,
                          uint32_t levels, HALFORMAT format, const HALTexSamplerState& sampler, const void* data) {
    TestTextures& tests = testTextures();
    TestTextures::Entry* slot = nullptr;
    for (TestTextures::Entry& e : tests.entries) {
        if (e.name == name) {
            slot = &e;
        }
    }
    if (!slot) {
        tests.entries.push_back({name, nullptr});
        // Taken after the insertion, because growing the vector may move its entries.
        slot = &tests.entries.back();
    }
    // The old texture goes before the data is checked, so passing null data simply removes the
    // named texture. Without a texture manager the pointer is only dropped.
    if (slot->texture && TexMan) {
        TexMan->DeleteTexture(&slot->texture);
    }
    slot->texture = nullptr;
    if (!TexMan || !data) {
        return nullptr;
    }
    // Registered before the texture is created, so that a device release reaches it.
    tests.Register();
    I_Texture* texture = TexMan->CreateTexture2(type, levels, edgeX, edgeY, edgeZ, format, HALUSAGE_STATIC,
                                                sampler, name);
    if (!texture) {
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t texelBytes = GetFormatBits(format) / 8;
    // The data holds the levels back to back, largest first, without padding. A 3D texture of edge
    // 8 in a 4-byte format takes 2048 bytes for level 0, then 256 for edge 4 and 32 for edge 2.
    // Edges stop at 1, and only a 3D texture shrinks in depth. The level count is read from the
    // created texture, not from the request.
    for (uint32_t k = 0; k < texture->levels; ++k) {
        const uint32_t x = std::max(1u, edgeX >> k), y = std::max(1u, edgeY >> k);
        const uint32_t z = type == HALTEXTURE_3D ? std::max(1u, edgeZ >> k) : 1u;
        texture->SetLevelData(k, bytes, x, y, z, 0, HALFMT_UNKNOWN);
        bytes += size_t(x) * y * z * texelBytes;
    }
    // Stored only once the levels are uploaded. After a failed creation the entry stays listed
    // with a null texture.
    slot->texture = texture;
    return texture;
}

// Nearest filtering returns stored texels unblended within a level, while neighbouring levels are
// blended. Clamping keeps coordinates outside the range on the edge texels.
HALTexSamplerState testSampler() {
    HALTexSamplerState sampler;
    sampler.address = HALTADDRESS_CLAMPTOEDGE;
    sampler.magFilter = HALTFILTER_NEAREST;
    sampler.minFilter = HALTFILTER_NEAREST;
    sampler.mipFilter = HALTMIPFILTER_LINEAR;
    return sampler;
}

// The name is resolved at each draw, so a replaced texture is picked up at once. A name without a
// texture passes null.
void setSampler(halShader2* shader, const char* name, const char* textureName) {
    if (shader) {
        shader->SetParameter(name, SPT_SAMPLER, EditorPrimitive::testTexture(textureName), 0);
    }
}

HALVERTEXELEMENT element(uint16_t offset, uint8_t type, uint8_t usage) {
    HALVERTEXELEMENT e;
    e.stream = 0;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    return e;
}

/// The 3D declaration of a kind, made on first use against the program's vertex shader.
halVertexDeclaration* declaration3d(bool wide, halShaderProgram2* program) {
    TestTextures& tests = testTextures();
    // A reference, so the assignment below fills the holder's own field. When creation is not
    // possible yet the null is returned and the next draw tries again. Once made, the declaration
    // is kept until ReleaseTestTextures, even if the program changes.
    halVertexDeclaration*& held = wide ? tests.declaration3dStm : tests.declaration3d;
    halShader2* vertex = stageOf(program, kVertexStage);
    if (held || !VAMan || !vertex) {
        return held;
    }
    tests.Register();
    // The offsets fix the vertex size the caller must pass to SetVertexData: 8 + 12 + 8 = 28 bytes
    // for the wide kind, 12 + 12 = 24 for the other.
    if (wide) {
        const HALVERTEXELEMENT elements[] = {element(0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION),
                                             element(8, HALDECLTYPE_FLOAT3, HALDECLUSAGE_NORMAL),
                                             element(20, HALDECLTYPE_FLOAT2, HALDECLUSAGE_TEXCOORD), kDeclEnd};
        held = VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
    } else {
        const HALVERTEXELEMENT elements[] = {element(0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_POSITION),
                                             element(12, HALDECLTYPE_FLOAT3, HALDECLUSAGE_TEXCOORD), kDeclEnd};
        held = VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
    }
    return held;
}

}  // namespace

// Null means either an unknown name or an entry whose texture could not be created.
I_Texture* EditorPrimitive::testTexture(const char* name) {
    for (const TestTextures::Entry& e : testTextures().entries) {
        if (e.name == name) {
            return e.texture;
        }
    }
    return nullptr;
}

// Called directly or by the device's release. Textures and declarations are forgotten even when
// their manager is already gone. A later upload or draw registers the holder again and rebuilds
// what it needs; the two means are kept.
void EditorPrimitive::ReleaseTestTextures() {
    TestTextures& tests = testTextures();
    for (TestTextures::Entry& e : tests.entries) {
        if (e.texture && TexMan) {
            TexMan->DeleteTexture(&e.texture);
        }
        e.texture = nullptr;
    }
    tests.entries.clear();
    for (halVertexDeclaration** d : {&tests.declaration3d, &tests.declaration3dStm}) {
        if (*d && VAMan) {
            VAMan->DeleteVertexDeclaration(d);
        }
        *d = nullptr;
    }
    tests.Unregister();
}

// Expects one float a texel for kVolumeLevels levels, the first of kVolumeEdge cubed.
void EditorPrimitive::UpdateVolumeTexture(const float* data) {
    replaceTexture("Test::volumeTexture", HALTEXTURE_3D, kVolumeEdge, kVolumeEdge, kVolumeEdge, kVolumeLevels,
                   HALFMT_R32F, testSampler(), data);
}

// Feeds the texture that RenderNoTexture binds for Triangles; the longer overload feeds those for
// Triangles32.
void EditorPrimitive::UpdateMieTexture(const float* data, float meanCos, float meanSquareAngle) {
    testTextures().meanCos = meanCos;
    testTextures().meanSquareAngle = meanSquareAngle;
    replaceTexture("Test::mieTexture", HALTEXTURE_2D, kMieWidth, kMieHeight, 1, 1, HALFMT_R32F, testSampler(), data);
}

void EditorPrimitive::UpdateMieTexture(const float* data, const float* params, const float* noiseNormals,
                                       const uint8_t* heightMap, float meanCos, float meanSquareAngle) {
    // The four inputs differ in texel size: one float for data and params, four floats for
    // noiseNormals, one byte for heightMap. A null input removes just its own texture.
    testTextures().meanCos = meanCos;
    testTextures().meanSquareAngle = meanSquareAngle;
    const HALTexSamplerState sampler = testSampler();
    replaceTexture("Test::mieTextureStratus", HALTEXTURE_2D, kMieWidth, 1, 1, 1, HALFMT_R32F, sampler, data);
    replaceTexture("Test::stratusParams", HALTEXTURE_2D, kStratusParamsWidth, kStratusParamsHeight, 1, 1, HALFMT_R32F,
                   sampler, params);
    replaceTexture("Test::stratusNoiseNormal", HALTEXTURE_2D, kNoiseEdge, kNoiseEdge, 1, 1, HALFMT_A32B32G32R32F,
                   sampler, noiseNormals);
    replaceTexture("Test::stratusHeightMap", HALTEXTURE_2D, kHeightMapEdge, kHeightMapEdge, 1, 1, HALFMT_A8, sampler,
                   heightMap);
}

void EditorPrimitive::RenderText(const float* transform, bool color, bool normal, bool uv, void* texture) {
    if (!beginBlendedTriangles("RenderText", transform)) {
        return;
    }
    if (!color || normal || !uv) {
        CoreERROR("VD not implemented yet : [color=%d normal = %d uv = %d]", color, normal, uv);
    }
    // Both triangle kinds use the same program here; only the declaration differs.
    halShaderProgram2* program = g_editorPrimitivePrograms.textShader;
    useProgram(program);
    if (halShader2* pixel = stageOf(program, kPixelStage)) {
        pixel->SetParameter("LayerTex0", SPT_SAMPLER, texture, 0);
    }
    g_VDManager.SetDecl(m_kind == Kind::Triangles32 ? VBF_POS3_COLOR : VBF_POS3_COLOR_UV);
    drawTriangleList();
}

// Camera and sun are not set here: SetCameraAndSun has to supply them on the same program
// beforehand.
void EditorPrimitive::RenderNoTexture(const float* transform) {
    if (!beginBlendedTriangles("RenderNoTexture", transform)) {
        return;
    }
    const bool wide = m_kind == Kind::Triangles32;
    halShaderProgram2* program = wide ? g_editorPrimitivePrograms.shader3dStm : g_editorPrimitivePrograms.shader3d;
    useProgram(program);
    // Bound directly instead of through g_VDManager, as these layouts are built by hand. If none
    // could be made, the current declaration stays bound.
    if (halVertexDeclaration* declaration = declaration3d(wide, program)) {
        VAMan->SetVertexDeclaration(declaration);
    }
    halShader2* pixel = stageOf(program, kPixelStage);
    if (wide) {
        setSampler(pixel, "mieTexStratus", "Test::mieTextureStratus");
        setSampler(pixel, "stratusParams", "Test::stratusParams");
        setSampler(pixel, "stratusNoiseNormals", "Test::stratusNoiseNormal");
        // The sheet's own picture is its height map.
        setSampler(pixel, "stratusSurfacePhoto", "Test::stratusHeightMap");
        setSampler(pixel, "stratusHeightMap", "Test::stratusHeightMap");
        // The vertex stage has its own sampler slots, so the height map and the parameters are set
        // there as well as on the pixel stage.
        setSampler(stageOf(program, kVertexStage), "stratusHeightMap", "Test::stratusHeightMap");
        setSampler(stageOf(program, kVertexStage), "stratusParams", "Test::stratusParams");
    } else {
        setSampler(pixel, "volumeTex", "Test::volumeTexture");
        setSampler(pixel, "mieTex", "Test::mieTexture");
    }
    setParameter(pixel, "meanCos", SPT_FLOAT, &testTextures().meanCos);
    setParameter(pixel, "meanSquareAngle", SPT_FLOAT, &testTextures().meanSquareAngle);
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    VAMan->SetStreamSource(0, m_prim->getVertexBuffer(), 0, static_cast<uint32_t>(m_stride), VBF_NONE);
    uint32_t n = static_cast<uint32_t>(m_count);
    m_prim->Render(n, 0, 0, n > 0 ? n - 1 : 0);
}

}  // namespace corelib
