// Drawing of the spline cords: each has its own tube mesh of three levels of detail, built on the processor
// from its curve, and draws the level its distance chooses with one call.
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/Context.h"
#include "effects3d/cord/CordResources.h"
#include "effects3d/cord/TCordEff3D.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "effects3d/cord/TSplineCordEff3D.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"
#include "render/I_Clipper.h"
#include "render/MatRenderState.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <algorithm>

namespace corelib {

namespace {

// One instance serves all spline cords: program 0 is for the main pass and 1 for the shadow pass.
// The scratch geometry holds one cord's data at a time, so it must be uploaded before another cord
// builds into it.
struct SharedSplineResources {
    halShaderProgram2* programs[2] = {nullptr, nullptr};
    MatRenderState_t state;
    int lastSetting = 0;
    /// Reused by every rebuild, so that a steady frame allocates nothing but the spline's nodes.
    TSplineCordEff3D::Geometry scratch;
};

SharedSplineResources& shared() {
    static SharedSplineResources s;
    return s;
}

}  // namespace

int& SplineCordLastSetting() { return shared().lastSetting; }

// Does nothing while the cord has no buffer. The vertices must fit the byte size with which
// Restore created it.
void TSplineCordEff3D::uploadVertices(const Geometry& g) {
    if (m_tube && m_tube->vertexBuffer()) {
        m_tube->vertexBuffer()->SetData(g.vertices.data(),
                                        static_cast<uint32_t>(g.vertices.size() * sizeof(SplineCordVertex)), 0);
    }
}

// Sets up the render state even without a device, then returns early, leaving m_tube as it was.
// PreRender calls this again while the tube is missing.
void TSplineCordEff3D::Restore() {
    SharedSplineResources& s = shared();
    s.state.SetDefaults();
    s.state.SetCullMode(kCullFront);
    if (!VAMan || !g_ShaderManager || !context) {
        return;
    }
    s.programs[0] = MakeCordProgram("splcordMain", "vp_splinecord", nullptr);
    s.programs[1] = MakeCordProgram("splcordShadow", "vp_splinecord", kCordShadowDefine);
    SplineBezier3f spline;
    BuildSpline(spline);
    const uint32_t bytes = CordTubeBytes(CordEffectSetting());
    m_tube = std::make_unique<TVertexAndIndexBufferSet>(1, 0, String_<char, 32>("splinecord"), HALUSAGE_STATIC,
                                                        HALUSAGE_STATIC, INDEX_16);
    m_tube->vertexBuffer()->Create(nullptr, bytes);
    Geometry& g = s.scratch;
    BuildGeometry(spline, true, g);
    // The order of these calls fixes the chunk numbers: Render draws chunk m_lodLevel, so the
    // chunks must be added from the coarsest level up.
    for (const std::vector<uint16_t>& chunk : g.chunks) {
        m_tube->AddIndices(chunk.data(), static_cast<uint32_t>(chunk.size() * sizeof(uint16_t)), 0);
    }
    uploadVertices(g);
    if (m_params) {
        if (!m_params->material) {
            m_params->RestoreMaterial();
        }
        // Linked only when no material is held, so a second Restore without a Release takes no
        // extra reference.
        if (!m_attached && m_params->material) {
            m_attached = m_params->material->Link();
        }
    }
}

// Drops this cord's tube and material, but the state blocks belong to the state all spline cords
// share. Clearing m_attached lets the next Restore link the material again.
void TSplineCordEff3D::Release() {
    m_tube.reset();
    shared().state.ReleaseStateBlocks();
    GObj::UnlinkB(std::exchange(m_attached, nullptr));
}

int TSplineCordEff3D::PreRender() {
    const int setting = CordEffectSetting();
    if (setting == 0 || !TEffect3D::PreRender()) {
        return 0;
    }
    auto squared = [&](const Vector3<double>& offset) {
        return CordCameraDistanceSquared(Vector3<double>(offset.x + m_pos.x, offset.y + m_pos.y, offset.z + m_pos.z));
    };
    // The nearer end decides the level, so a long cord keeps its detail while either end is close.
    // The offsets are added to the position in doubles before the distance is taken in floats.
    const float d2 = std::min(squared(m_cord.start), squared(m_cord.end));
    m_lodLevel = CordLodLevel(m_params->lodDist, m_params->m_nFacetes, d2);
    if (m_lodLevel < 0) {
        return 0;
    }
    SharedSplineResources& s = shared();
    if (setting != s.lastSetting) {
        Release();
        Restore();
        s.lastSetting = setting;
    }
    if (!m_tube) {
        Restore();
    }
    // The tube is tested again because Restore may have returned without making one. Only vertices
    // are uploaded here; the indices added by Restore stay in use, so a rebuild must keep the
    // vertex order.
    if (m_cord.rebuild && m_tube) {
        SplineBezier3f spline;
        BuildSpline(spline);
        BuildGeometry(spline, false, s.scratch);
        uploadVertices(s.scratch);
    }
    return 1;
}

void TSplineCordEff3D::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    SharedSplineResources& s = shared();
    const bool shadow = (GetRenderPassMode() & kCordShadowPassBit) != 0;
    halShaderProgram2* program = s.programs[shadow ? 1 : 0];
    if (!m_tube || !program || !context || !VAMan) {
        return;
    }
    halShader2* vertex = program->shaders[kCordVertexStage];
    halShader2* pixel = program->shaders[kCordPixelStage];
    if (!vertex || !pixel || !vertex->IsDrawable()) {
        return;
    }
    // A null clipper means no visibility test, and the cord is drawn.
    if (clipper && !IsVisible(clipper)) {
        return;
    }
    BeginCordDraw(s.state, program, *m_params);
    if (!shadow) {
        SetCordParam(vertex, "uv_scale", SPT_FLOAT2, m_params->uvScale);
    }
    g_VDManager.SetDecl(VBF_POS3_NORMAL_UV);
    m_tube->SetStream(0, sizeof(SplineCordVertex));
    Matrix4_<float> ori = m_orientMatrix;
    const Vector3<float>& origin = Cam.virtOrigin;
    // The origin is subtracted in doubles and only the difference narrowed. At 10000000.25 with
    // the origin at 10000000 this gives 0.25, while narrowing first would give 0, as floats of
    // that size step by 1.
    ori.replaceTranslation(Vector3<float>(static_cast<float>(m_pos.x - origin.x), static_cast<float>(m_pos.y - origin.y),
                                          static_cast<float>(m_pos.z - origin.z)));
    SetCordParam(vertex, "Ori", SPT_FLOAT4X4, ori.m);
    m_tube->DrawChunk(std::clamp(m_lodLevel, 0, 2), 0, 0, 0, 0);
}

}  // namespace corelib
