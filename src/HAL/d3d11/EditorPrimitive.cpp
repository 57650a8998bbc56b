#include "HAL/d3d11/EditorPrimitive.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"
#include "render/ShaderParamTypes.h"

#include <cstdint>

namespace corelib {

EditorPrimitivePrograms g_editorPrimitivePrograms;

namespace {

constexpr const char* kName = "Debug render";

struct KindTraits {
    uint32_t usage;
    IndexSize indexSize;
};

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

}  // namespace

EditorPrimitive::EditorPrimitive(Kind kind) : m_kind(kind) {
    KindTraits traits = traitsOf(kind);
    m_prim = new TVertexAndIndexBuffer();
    m_prim->Create(kName, traits.usage, VBF_INSTANCED, traits.indexSize);
}

void EditorPrimitive::SetVertexData(const void* data, int count, int vertexSize) {
    uint32_t bytes = checkedBytes(count, vertexSize, "SetVertexData");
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
        m_prim->getIndexBuffer()->Create(data, bytes, traitsOf(m_kind).indexSize);
        m_haveIndices = true;
    }
    m_count = isTriangles() ? count : 0;
}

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
    if (transform && g_editorPrimitivePrograms.applyTransform) {
        g_editorPrimitivePrograms.applyTransform(transform);
    }
    if (isTriangles()) {
        renderTriangles(color, normal, uv);
    } else {
        renderLines(color, normal);
    }
}

void EditorPrimitive::renderTriangles(bool color, bool normal, bool uv) {
    if (!m_haveVertices || !m_haveIndices) {
        return;
    }
    applyState(EditorState::Default);
    if (!color || normal || !uv) {
        CoreERROR("VD not implemented yet : [color=%d normal = %d uv = %d]", color, normal, uv);
    }
    const EditorPrimitivePrograms& programs = g_editorPrimitivePrograms;
    bool wide = m_kind == Kind::Triangles32;
    useProgram(wide ? programs.shader : programs.lightShader);
    setParameter(stageOf(programs.lightShader, 0), "LightDir", SPT_FLOAT3, programs.lightVector);
    g_VDManager.SetDecl(wide ? VBF_POS3_COLOR : VBF_POS3_COLOR_UV);
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    VAMan->SetStreamSource(0, m_prim->getVertexBuffer(), 0, static_cast<uint32_t>(m_stride), VBF_NONE);
    uint32_t n = static_cast<uint32_t>(m_count);
    m_prim->Render(n, 0, 0, n > 0 ? n - 1 : 0);
}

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
    if (ib && ib->getCount() > 0) {
        uint32_t n = ib->getCount();
        m_prim->Render(n, 0, 0, n);
    } else {
        VAMan->Draw(static_cast<uint32_t>(m_count), 0);
    }
}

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
    halShaderProgram2* program =
        m_kind == Kind::Triangles32 ? g_editorPrimitivePrograms.shader3dStm : g_editorPrimitivePrograms.shader3d;
    useProgram(program);
    halShader2* pixel = stageOf(program, 1);
    setParameter(pixel, "__CamPos", SPT_FLOAT3, eyes);
    setParameter(pixel, "__CamDir", SPT_FLOAT3, dir);
    setParameter(pixel, "__DirToSun", SPT_FLOAT3, sun);
}

}  // namespace corelib
