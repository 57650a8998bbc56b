/*
 * Computes the small float vectors the tree shaders read from profiles, materials, directions,
 * instances and the camera, and provides the one setter that hands a value to a program's stages.
 * Apart from that setter the functions only return values, so a caller computes first and sets
 * afterwards.
 */
#include "vegetation/trees/TreeShaderConstants.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "render/Camera.h"

#include <cmath>

namespace SpeedTree {
namespace {

constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr float kPi = 3.1415927f;
constexpr float kByteUnit = 127.0f;
constexpr float kEmissiveBoost = 3.0f;
constexpr float kSpecularScale = 0.57f;
// Each value is 999999 above the one before, so differences between neighbouring distances stay
// non-zero even for an invalid profile.
constexpr Float4 kNoProfile = {0.0f, 999999.0f, 1999998.0f, 2999997.0f};

Float4 scaled(const Vec4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

}  // namespace

// A null program or an absent stage shader counts as not taken, so callers need not test for
// either. The answer runs from 0 to 2.
int SetTreeParam(corelib::halShaderProgram2* program, TreeStages stages, const char* name, int type,
                 const void* value, unsigned count) {
    if (!program) {
        return 0;
    }
    int taken = 0;
    auto set = [&](int stage) {
        corelib::halShader2* shader = program->shaders[stage];
        taken += shader && shader->SetParameter(name, type, value, count) ? 1 : 0;
    };
    // Each test excludes only the opposite stage, so Both passes the two of them.
    if (stages != TreeStages::Pixel) {
        set(kVertexStage);
    }
    if (stages != TreeStages::Vertex) {
        set(kPixelStage);
    }
    return taken;
}

Float4 GeometryLodProfile(const SLodProfile& profile) { return profile.valid ? RawLodProfile(profile) : kNoProfile; }

Float4 RawLodProfile(const SLodProfile& p) { return {p.highDetail3d, p.lowDetail3d, p.billboardStart, p.billboardFinal}; }

MaterialValues MaterialParamValues(const SMaterial& m) {
    const std::array<float, 6>& s = m.scalars;
    MaterialValues v;
    v.ambient = {m.ambient.x, m.ambient.y, m.ambient.z, m.ambient.w};
    v.diffuse = scaled(m.diffuse, s[1]);
    v.specular = {m.specular.x, m.specular.y, m.specular.z, m.specular.w};
    v.emissive = scaled(m.emissive, kEmissiveBoost);
    v.transmission = {s[4], s[5], 1.0f, 0.0f};
    v.extras = {s[1], s[2] * kSpecularScale, s[0], 1.0f - s[3]};
    return v;
}

float DirectionAzimuth(const Vec3& d) { return std::atan2(d.y, d.x); }

Float4 CameraAzimuthTrig(float a) { return {-std::sin(a), std::cos(a), std::sin(a), 0.0f}; }

// Ranges from -pi/2 to pi/2: (1, 0, 1) gives pi/4, and a zero vector gives 0.
float HorzBillboardFade(const Vec3& d) { return std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)); }

std::array<Float4, 3> BillboardTangents(float azimuth) {
    float x = azimuth + kPi;
    // The left-handed form reduces to -azimuth. For azimuth 0 the angle is pi in a right-handed
    // system and 0 in a left-handed one, so r starts on the opposite side before conversion.
    if (CCoordSys::IsLeftHanded()) {
        x = kPi - (azimuth + kPi);
    }
    const Vec3 r = CCoordSys::ConvertFromStd(std::cos(x), std::sin(x), 0.0f);
    const Vec3 u = CCoordSys::UpAxis();
    Vec3 n = u.Cross(r);
    // The normal is flipped when exactly one of the two properties holds; with both or neither,
    // the cross product is kept as it is.
    if (CCoordSys::IsYAxisUp() != CCoordSys::IsLeftHanded()) {
        n = -n;
    }
    return {Float4{r.x, r.y, r.z, 0.0f}, Float4{u.x, u.y, u.z, 0.0f}, Float4{n.x, n.y, n.z, 0.0f}};
}

Float4 TreePosAndScale(const CInstance& instance, const corelib::Camera& camera) {
    const Vec3& p = instance.GetPos();
    const float cam[3] = {float(camera.pos.x), float(camera.pos.y), float(camera.pos.z)};
    const float virt[3] = {camera.posVirt.x, camera.posVirt.y, camera.posVirt.z};
    return {(virt[0] + p.x) - cam[0], (virt[1] + p.y) - cam[1], (virt[2] + p.z) - cam[2], instance.GetScale()};
}

Float4 TreeRotation(const CInstance& instance, float fade, float lod) {
    // A heading byte of 127 gives exactly 1.0.
    return {float(instance.GetHeadingSin()) / kByteUnit, float(instance.GetHeadingCos()) / kByteUnit, fade, lod};
}

}  // namespace SpeedTree
