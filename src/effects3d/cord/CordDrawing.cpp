// Drawing of the cords: the shared unit tube, its programs and render state, the level of detail by distance
// and the per-segment draws that bend the tube in the vertex program.
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/Context.h"
#include "effects3d/cord/CordResources.h"
#include "effects3d/cord/CordTube.h"
#include "effects3d/cord/TCordEff3D.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"
#include "render/MatRenderState.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <memory>

namespace corelib {

namespace {

/// What every cord shares.
struct SharedCordResources {
    // Owned here, while the two programs are plain pointers that Release only clears.
    std::unique_ptr<TVertexAndIndexBufferSet> tube;
    halShaderProgram2* main = nullptr;
    halShaderProgram2* shadow = nullptr;
    MatRenderState_t state;
    // The effect setting the shared tube was last prepared for. 0 means none: PreRender leaves
    // early on setting 0, so a stored 0 differs from any setting that gets as far as the
    // comparison.
    int lastSetting = 0;
};

SharedCordResources& shared() {
    static SharedCordResources s;
    return s;
}

void buildTube(int setting) {
    SharedCordResources& s = shared();
    const uint32_t bytes = CordTubeBytes(setting);
    s.tube = std::make_unique<TVertexAndIndexBufferSet>(1, 0, String_<char, 32>("cord"), HALUSAGE_STATIC,
                                                        HALUSAGE_STATIC, INDEX_16);
    const CordTube tube = CordTube::build();
    for (int chunk = 0; chunk < CordTube::kChunks; ++chunk) {
        const std::vector<uint16_t>& indices = tube.chunks[static_cast<size_t>(chunk)];
        // AddIndices takes a size in bytes, so 300 indices of 16 bits are passed as 600. The
        // chunks are added in order, since the draws pick them by number.
        s.tube->AddIndices(indices.data(), static_cast<uint32_t>(indices.size() * sizeof(uint16_t)), 0);
    }
    I_VertexBuffer* vb = s.tube->vertexBuffer();
    vb->Create(nullptr, bytes);
    vb->SetData(tube.vertices.data(), static_cast<uint32_t>(tube.vertices.size() * sizeof(CordTubeVertex)), 0);
    s.main = MakeCordProgram("cordMain", "cord", nullptr);
    s.shadow = MakeCordProgram("cordShadow", "cord", kCordShadowDefine);
}

}  // namespace

int TCordEff3D::lastCordEffect() { return shared().lastSetting; }

// May run many times for one cord: the tube is built only when there is none, and the material is
// linked only while m_attached is empty, so repeated calls do not pile up references. Without the
// managers or the context the tube stays null and Render draws nothing.
void TCordEff3D::Restore() {
    SharedCordResources& s = shared();
    s.state.SetDefaults();
    s.state.SetCullMode(kCullFront);
    if (!s.tube && VAMan && g_ShaderManager && context) {
        buildTube(CordEffectSetting());
    }
    if (m_params) {
        // Has to come before the link, which needs the material to be present.
        m_params->RestoreMaterial();
        if (!m_attached && m_params->material) {
            m_attached = m_params->material->Link();
        }
    }
}

// Drops the resources of all cords, not just this one. Setting lastSetting to 0 makes the next
// PreRender that reaches the setting check call Restore and build the tube again.
void TCordEff3D::Release() {
    SharedCordResources& s = shared();
    s.tube.reset();
    s.main = s.shadow = nullptr;
    s.state.ReleaseStateBlocks();
    s.lastSetting = 0;
    if (m_params) {
        m_params->ReleaseMaterial();
    }
    // The member is emptied as the reference is given up, so a later Restore links the material
    // anew.
    GObj::UnlinkB(std::exchange(m_attached, nullptr));
}

int TCordEff3D::PreRender() {
    const int setting = CordEffectSetting();
    if (setting == 0) {
        return 0;
    }
    if (!TEffect3D::PreRender()) {
        return 0;
    }
    // Written as a negated test so that a NaN length is turned away too. Cord 0 decides for the
    // whole effect.
    if (!(m_cords[0].length > 0.0f)) {
        return 0;  // a cord without a length has nothing to draw
    }
    Vector3<double> a, b;
    worldEnds(a, b);
    // The nearer end sets the level of detail: with squared distances of 100 and 1600, 100 is
    // used. A negative level means the cord is not drawn.
    const float d2 = std::min(CordCameraDistanceSquared(a), CordCameraDistanceSquared(b));
    m_lodLevel = CordLodLevel(m_params->lodDist, m_params->m_nFacetes, d2);
    if (m_lodLevel < 0) {
        return 0;
    }
    if (setting != shared().lastSetting || !m_params->diffuseTexture) {
        if (setting != shared().lastSetting) {
            // Restore keeps an existing tube, so a change of setting, say from 1 to 2, must drop
            // the old one first. When only the diffuse texture is missing, the tube stays and just
            // the state and material are restored.
            shared().tube.reset();
        }
        Restore();
        // Stored after the rebuild; the other cords then find the setting unchanged and do not
        // build the tube again.
        shared().lastSetting = setting;
    }
    return 1;
}

void TCordEff3D::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    SharedCordResources& s = shared();
    if (CordEffectSetting() == 0 || !(m_cords[0].length > 0.0f)) {
        return;
    }
    if (clipper && !IsVisible(clipper)) {
        return;
    }
    // Both programs draw the same tube; the shadow bit of the pass mode picks between them.
    halShaderProgram2* program = (GetRenderPassMode() & kCordShadowPassBit) ? s.shadow : s.main;
    if (!s.tube || !program || !context || !VAMan) {
        return;
    }
    halShader2* vertex = program->shaders[kCordVertexStage];
    halShader2* pixel = program->shaders[kCordPixelStage];
    if (!vertex || !vertex->IsDrawable()) {
        return;
    }
    BeginCordDraw(s.state, program, *m_params);
    // The declaration and the stream stride together describe CordTubeVertex; a change to that
    // struct has to be matched here.
    g_VDManager.SetDecl(VBF_POS4_UV);
    s.tube->SetStream(0, sizeof(CordTubeVertex));
    for (int i = 0; i < m_cordCount; ++i) {
        const Cord& c = m_cords[i];
        if (!(c.length > 0.0f)) {
            continue;
        }
        static CordDrawPlan plan;  // render thread only; its draws keep their storage from frame to frame
        drawPlan(i, plan);
        // These values hold for the whole cord and are set once; the inner loop changes only the
        // offsets and forces, which bend the same tube differently for each segment.
        SetCordParam(vertex, "Ori", SPT_FLOAT4X4, plan.ori.m);
        SetCordParam(vertex, "ABC", SPT_FLOAT4, plan.abc);
        SetCordParam(vertex, "TranslateXYZ_W", SPT_FLOAT4, plan.translate);
        SetCordParam(vertex, "Tickness_SegHeightLength", SPT_FLOAT4, plan.thickness);
        SetCordParam(pixel, "LightDirectionVector", SPT_FLOAT3, plan.light);
        for (const CordSegmentDraw& draw : plan.draws) {
            SetCordParam(vertex, "MaxOfs", SPT_FLOAT4, draw.maxOfs);
            SetCordParam(vertex, "Force", SPT_FLOAT3, draw.force);
            SetCordParam(vertex, "Force1", SPT_FLOAT3, draw.force1);
            s.tube->DrawChunk(draw.chunk, 0, 0, 0, CordTube::kVertices);
        }
    }
}

}  // namespace corelib
