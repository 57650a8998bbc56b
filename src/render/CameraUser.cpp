/*
 * Keeps one camera pose, with the orientation held twice: as angles and as a matrix. Moves read a
 * matrix column and change only the position; turns multiply the matrix and then derive the angles
 * from it, while setting angles rebuilds the matrix, so both forms agree after either path. The
 * pose reaches the shared Cam only through SetInternalCamera, whereas projection and viewport
 * calls go to Cam at once.
 */
#include "render/CameraUser.h"

#include "core/Error.h"
#include "core/Matrix4.h"
#include "render/Camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace corelib {

namespace {

constexpr double kTiny = 1e-12;
constexpr float kPi = 3.1415927f;
constexpr float kFullTurn = 360.0f;
constexpr int kFileFloats = 6;

float length(const VmVect& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// The product Rz(Th) * Ry(Ps) * Rx(Fi) written out; rotationFromMatrix relies on this order. Th =
// pi/2 alone gives column 0 = (0, 1, 0), and a positive Ps tips column 0 towards -z.
VmMatrix rotationMatrix(const VmRot& r) {
    const float cA = std::cos(r.Th), sA = std::sin(r.Th);
    const float cB = std::cos(r.Ps), sB = std::sin(r.Ps);
    const float cC = std::cos(r.Fi), sC = std::sin(r.Fi);
    VmMatrix m;
    m.m[0][0] = cB * cA;
    m.m[0][1] = sB * cA * sC - cC * sA;
    m.m[0][2] = sB * cA * cC + sC * sA;
    m.m[1][0] = cB * sA;
    m.m[1][1] = sB * sA * sC + cC * cA;
    m.m[1][2] = sB * sA * cC - sC * cA;
    m.m[2][0] = -sB;
    m.m[2][1] = sC * cB;
    m.m[2][2] = cC * cB;
    return m;
}

// Inverts rotationMatrix: column 0 gives pitch and yaw, and undoing both on the up column leaves
// (0, -sin roll, cos roll). As h is never negative, pitch lands within -90 to 90 degrees: pitch
// 100 with yaw and roll 0 comes back as pitch 80 with yaw and roll a half turn each.
void CameraUser::rotationFromMatrix() {
    const auto& m = m_orient.m;
    const float h = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    const float pitch = std::atan2(-m[2][0], h);
    // With the nose straight up or down, yaw and roll turn about the same line, so yaw is fixed at
    // 0 and roll takes up the whole turn.
    const float yaw = h < kTiny ? 0.0f : std::atan2(m[1][0], m[0][0]);
    // The up column turned about z by -yaw, then about y by -pitch.
    const float ux0 = m[0][2], uy0 = m[1][2], uz0 = m[2][2];
    const float cy = std::cos(-yaw), sy = std::sin(-yaw);
    const float ux1 = cy * ux0 - sy * uy0;
    const float uy1 = sy * ux0 + cy * uy0;
    const float cp = std::cos(-pitch), sp = std::sin(-pitch);
    const float uz2 = -sp * ux1 + cp * uz0;
    m_rot.Th = yaw;
    m_rot.Ps = pitch;
    m_rot.Fi = std::atan2(-uy1, uz2);
}

void CameraUser::SetCameraRot(VmRot rotation) {
    m_rot = rotation;
    m_orient = rotationMatrix(rotation);
}

void CameraUser::move(VmVect axis, float step, bool flatten) {
    // Scaling back to unit length makes a ground step cover its full distance at any slope: (0.6,
    // 0, -0.8) becomes (1, 0, 0), so step 5 moves 5 in x, not 3. A vertical axis has no length
    // left and must not be divided.
    if (flatten) {
        axis.z = 0.0f;
        const float len = length(axis);
        if (len >= kTiny) {
            axis = {axis.x / len, axis.y / len, 0.0f};
        }
    }
    m_pos.x += step * axis.x;
    m_pos.y += step * axis.y;
    m_pos.z += step * axis.z;
}

void CameraUser::MoveDir(float step, int gMode) { move(GetDir(), step, gMode == 0); }
void CameraUser::MoveSide(float step, int gMode) { move(GetSide(), step, gMode == 0); }
void CameraUser::MoveUp(float step, int gMode) { move(gMode == 0 ? VmVect{0, 0, 1} : GetUp(), step, false); }

// Turns the camera by angle radians about a world-space axis. Multiplying by q from the left turns
// all three columns together; an axis of no length leaves q as identity.
void CameraUser::rotate(VmVect axis, float angle) {
    float q[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float len = length(axis);
    if (len >= kTiny) {
        if (std::fabs(len - 1.0f) >= kTiny) {
            axis = {axis.x / len, axis.y / len, axis.z / len};
        }
        const float x = axis.x, y = axis.y, z = axis.z;
        const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
        const float rows[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                                  {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                                  {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                q[i][j] = rows[i][j];
            }
        }
    }
    // Built apart from m_orient because each sum needs all three old rows; writing in place would
    // mix in new ones.
    VmMatrix product;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            product.m[i][j] = q[i][0] * m_orient.m[0][j] + q[i][1] * m_orient.m[1][j] + q[i][2] * m_orient.m[2][j];
        }
    }
    m_orient = product;
    rotationFromMatrix();
}

void CameraUser::RotateAroundDir(float step, int) { rotate(GetDir(), step); }
void CameraUser::RotateAroundSide(float step, int) { rotate(GetSide(), step); }
void CameraUser::RotateAroundUp(float step, int gMode) { rotate(gMode == 0 ? VmVect{0, 0, 1} : GetUp(), step); }

const float* CameraUser::GetProjectionMatrix() { return Cam.GetProjection().GLFormat(); }
const float* CameraUser::GetModelviewMatrix() { return Cam.GetMatrix_Real().GLFormat(); }

void CameraUser::StoreCamera() {
    std::FILE* file = std::fopen(kFileName, "wb");
    if (!file) {
        return;
    }
    const float values[kFileFloats] = {m_pos.x, m_pos.y, m_pos.z, m_rot.Th, m_rot.Ps, m_rot.Fi};
    std::fwrite(values, sizeof values, 1, file);
    std::fflush(file);
    std::fclose(file);
}

void CameraUser::RestoreCamera() {
    std::FILE* file = std::fopen(kFileName, "rb");
    if (!file) {
        return;
    }
    // A short file leaves zero bytes for what it lacks.
    unsigned char bytes[kFileFloats * sizeof(float)] = {};
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    (void)got;
    std::fclose(file);
    float values[kFileFloats];
    std::memcpy(values, bytes, sizeof values);
    // All six values are checked before either setter runs, so a rejected file cannot leave a new
    // position with old angles.
    for (float value : values) {
        if (!std::isfinite(value)) {  // a damaged file: a camera at NaN would draw nothing and answer nothing
            WARNING("CameraUser: %s holds a value that is not a finite number; the camera stays where it is",
                    kFileName);
            return;
        }
    }
    SetCameraPos({values[0], values[1], values[2]});
    SetCameraRot({values[3], values[4], values[5]});
}

float CameraUser::yawDegrees(float yawRadians) {
    float degrees = yawRadians * (180.0f / kPi);
    if (!std::isfinite(degrees)) {
        return 0.0f;
    }
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below.
    degrees = std::fmod(degrees, kFullTurn);
    if (degrees < 0.0f) {
        degrees += kFullTurn;
    }
    // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in float, which the half-open
    // range excludes.
    return degrees >= kFullTurn ? 0.0f : degrees;
}

void CameraUser::SetInternalCamera() {
    const float toDegrees = 180.0f / kPi;
    Matrix4_<float> r;
    r.setRotationYPR(yawDegrees(m_rot.Th), m_rot.Ps * toDegrees, m_rot.Fi * toDegrees);
    // For row vectors the first row is the nose and the third the up axis.
    const float nose[3] = {r.m[0], r.m[1], r.m[2]};
    const float up[3] = {r.m[8], r.m[9], r.m[10]};
    const double position[3] = {m_pos.x, m_pos.y, m_pos.z};
    Cam.SetPos(position, nose, up, 0, nullptr);
}

int CameraUser::SetViewportCrop(float pixelAspect, int windowW, int windowH, int renderX, int renderY, int renderW,
                                int renderH, int cropX, int cropY, int cropW, int cropH) {
    return Cam.SetViewport(pixelAspect, windowW, windowH, renderX, renderY, renderW, renderH, cropX, cropY, cropW,
                           cropH, 0.0f, 1.0f);
}

void CameraUser::SetOrtho(float width, float zNear, float zFar) { Cam.SetProjection_Ortho(width, zNear, zFar); }

void CameraUser::SetOrtho2D(float left, float right, float bottom, float top, float zNear, float zFar) {
    // Edges become a corner and a size; left 0, right 800, bottom 600, top 0 passes height -600,
    // so a flipped axis survives.
    Cam.SetProjection_Ortho2D(left, bottom, right - left, top - bottom, zNear, zFar, PROJECTION_2D);
}

void CameraUser::SetFOV(float fov, float zNear, float zFar) { Cam.SetProjection_Perspective(fov, zNear, zFar); }

}  // namespace corelib
