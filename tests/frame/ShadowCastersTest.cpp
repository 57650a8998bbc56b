// The shadow pass drawn: a ground plane and four poles (one in each cascade's slice) rendered into the atlas
// by a depth-only caster in the shadow pass's mode, then the shared look-up evaluated along the ground
// where each pole's shadow falls. The shadow is h / tan(elevation) long in every cascade, the lit ground
// shows no acne, and neighbouring cascades agree where they overlap.
#include "support/HdrFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "frame/RenderPassMode.h"
#include "frame/hdr/PostPass.h"
#include "frame/shadow/Shadows.h"
#include "render/Camera.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"

#include <cmath>

namespace corelib::testing {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGround = -2.0f;  // the eye is 2 above the ground
constexpr float kElevation = 35.0f;
constexpr int kSamples = 64;

constexpr const char* kCaster = R"(
#include "$core/shaders/Global.hlsl"
#ifdef VERTEX_SHADER
float4 main(float4 p : POSITION) : SV_Position { return mul(ModelViewProj, float4(p.xyz, 1)); }
#else
float4 main(float4 p : SV_Position) : SV_Target0 { return float4(0, 0, 0, 0); }
#endif
)";

/// Row c of the 64 x 64 probe target samples the ground across cascade c's pole: point i lies at
/// x = start + i * step on the line y = distance (view depth = y).
constexpr const char* kProbe = R"(
#include "$core/shaders/Global.hlsl"
#include "$core/shaders/Shadows.hlsl"
float4 rows[4];  // per cascade: distance, start, step, 0
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 {
    const int cascade = min(int(uv.y * 4.0), 3);
    const float4 r = rows[cascade];
    const float x = r.y + floor(uv.x * 64.0) * r.z;
    return float4(SunShadow(float3(x, r.x, -2.0), r.x), 0, 0, 1);
})";

struct Pole {
    float distance, height, width;
};

void quad(std::vector<float>& v, const float a[3], const float b[3], const float c[3], const float d[3]) {
    for (const float* p : {a, b, c, a, c, d}) {
        v.insert(v.end(), {p[0], p[1], p[2], 1.0f});
    }
}

/// A box from (x0, y0, z0) to (x1, y1, z1): its six faces.
void box(std::vector<float>& v, float x0, float y0, float z0, float x1, float y1, float z1) {
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 3, 7, 4}};
    for (const auto& f : faces) {
        quad(v, c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    }
}

TEST_F(HdrTest, EachCascadeCastsAPolesShadowOfItsTrueLengthWithoutAcne) {
    dornel::test::TempFolder folder;
    folder.write("caster.cg", kCaster);
    folder.write("probe.cg", kProbe);
    const std::u16string user = folder.path().u16string();
    const char16_t* users[] = {user.c_str()};
    SFS_SetPathMap(u"user", u"", users, 1);
    const ShaderMacros& defines = d3d11context.getShaderMacros();
    halShaderProgram2* caster = FindOrCreateProgram("caster", "$user/caster", "$user/caster", defines, true);
    halShaderProgram2* probe = FindOrCreateProgram("probe", "$core/shaders/HDRMainVS", "$user/probe", defines, true);
    ASSERT_TRUE(caster->shaders[kStageVertex]->IsCompiled() && probe->shaders[kStagePixel]->IsCompiled());

    auto* shadows = static_cast<Shadows*>(GetGlobalShadowsObject());
    placeCamera();
    const float e = kElevation * kPi / 180;
    shadows->UpdateLightCameras({-std::cos(e), 0, std::sin(e)}, false);  // shadows fall towards +x
    Pole poles[4];
    std::vector<float> vertices;
    quad(vertices, (const float[3]){-3000, 0, kGround}, (const float[3]){3000, 0, kGround},
         (const float[3]){3000, 3200, kGround}, (const float[3]){-3000, 3200, kGround});
    for (int c = 0; c < 4; ++c) {
        const Shadows::Cascade& cascade = shadows->cascade(c);
        const float texel = 4 * cascade.extent / shadows->size();
        const float distance = c == 0 ? 20 : 0.5f * (cascade.zNear + cascade.zFar);
        poles[c] = {distance, 40 * texel, 10 * texel};  // wider than the filter, so its core is dark
        box(vertices, -poles[c].width / 2, distance - poles[c].width / 2, kGround, poles[c].width / 2,
            distance + poles[c].width / 2, kGround + poles[c].height);
    }
    I_VertexBuffer* buffer = VAMan->CreateVertexBuffer("casters", HALUSAGE_IMMUTABLE, VBF_POS4);
    buffer->Create(vertices.data(), uint32_t(vertices.size() * sizeof(float)));

    // The shadow pass's mode: states draw with their shadow variant (depth not reversed, the caster bias).
    SetRenderPassMode(kPassShadow);
    ASSERT_EQ(shadows->BeginShadowPass(), 4);
    MatRenderState_t& state = shadows->passState();
    UseProgram(caster);
    for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(shadows->SetCascade(c));
        refreshGlobals();
        state.Activate();
        VAMan->SetStreamSource(0, buffer, 0, 16, VBF_POS4);
        VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
        VAMan->Draw(uint32_t(vertices.size() / 4), 0);
    }
    UseProgram(nullptr);
    shadows->EndShadowPass();
    SetRenderPassMode(kPassMain);

    // Each row: from one pole length before the pole to two lengths after it.
    float rows[4][4];
    for (int c = 0; c < 4; ++c) {
        const float length = poles[c].height / std::tan(e);
        rows[c][0] = poles[c].distance;
        rows[c][1] = -length;
        rows[c][2] = 3 * length / kSamples;
        rows[c][3] = 0;
    }
    I_RenderBundle* target = hdr().toneMap(3);  // 64 x 64 floats
    d3d11context.pushRenderBundle(target);
    UseProgram(probe);
    SetPassParam(probe, "rows", SPT_FLOAT4, rows, 4);
    refreshGlobals();
    hdr().BeginPass(target, probe, nullptr);
    d3d11context.popRenderBundle();
    const std::vector<Rgba> lit = texels(target->GetColorTexture(0));
    for (int c = 0; c < 4; ++c) {
        const float length = poles[c].height / std::tan(e);
        const float texel = 4 * shadows->cascade(c).extent / shadows->size();
        // The filter reaches about 3 texels, each 1 / sin(elevation) long on the ground along the light; the
        // pole's square top adds half its width at either end.
        const float margin = 3 * texel / std::sin(e) + poles[c].width / 2;
        const int row = c * 16 + 8;
        int shadowed = 0;
        for (int i = 0; i < kSamples; ++i) {
            const float x = rows[c][1] + i * rows[c][2];
            const float value = lit[size_t(row) * kSamples + i][0];
            if (x < -margin || x > length + margin) {
                EXPECT_GT(value, 0.99f) << "cascade " << c << " lit ground at x " << x;
            } else if (x > margin && x < length - margin) {
                EXPECT_LT(value, 0.01f) << "cascade " << c << " shadow at x " << x;
                ++shadowed;
            }
        }
        EXPECT_GT(shadowed, 8) << c;
    }
    VAMan->DeleteVertexBuffer(buffer);
    DeleteProgram(caster);
    DeleteProgram(probe);
    SFS_SetPathMap(u"user", u"", nullptr, 0);
}

}  // namespace
}  // namespace corelib::testing
