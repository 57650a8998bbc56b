/*
 * Starts the headset, keeps one texture per eye and turns each valid head pose into the engine's
 * axes for the hook. `startVR` finds the eye size that `createEyeTargets` needs, so it has to run
 * first. In a frame, `submitVRFrame` then copies the back buffer into the left and the right eye
 * in separate steps, and a last step submits both and waits for new poses. Work on the immediate
 * context is done under the device lock.
 */
#include "context/D3D11context.h"

#include "context/ContextHooks.h"
#include "core/Error.h"
#include "platform/gpu/GpuError.h"

#include <algorithm>
#include <cmath>

namespace corelib {
namespace {

namespace gpu = dornel::platform::gpu;
namespace vr = dornel::platform::vr;

constexpr const char* kSystemVersion = "IVRSystem_017";
constexpr const char* kCompositorVersion = "IVRCompositor_021";
constexpr const char* kSettingsVersion = "IVRSettings_002";
constexpr float kSkyBlue[4] = {0.5294118f, 0.80784315f, 0.92156863f, 1.0f};
constexpr float kNear = 1.0f;
constexpr float kFar = 100000.0f;
constexpr double kDegrees = 57.29577951308232;
constexpr int kTrackedDevices = 16;
constexpr unsigned kStepLeft = 0;
constexpr unsigned kStepRight = 1;
constexpr unsigned kStepPresent = 3;
constexpr float kShortAxis = 0.0001f;
constexpr float kRotationTolerance = 0.0001f;

struct V3 {
    float x, y, z;
};
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
V3 scaled(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// The quaternion of an orthonormal matrix whose rows are the axes.
void quaternionOf(const V3 rows[3], float q[4]) {
    const float m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
    const float m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
    const float m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;
    const float trace = m00 + m11 + m22;
    // Each branch divides by four times a component that is large enough, so the division stays
    // stable. For the identity the trace is 3, s is 4, and the result is (0, 0, 0, 1).
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q[3] = 0.25f * s;
        q[0] = (m12 - m21) / s;
        q[1] = (m20 - m02) / s;
        q[2] = (m01 - m10) / s;
    } else if (m00 > m11 && m00 > m22) {
        // A half turn about x has rows (1, 0, 0), (0, -1, 0), (0, 0, -1) and trace -1. Here s is
        // 4, which gives x = 1 and the rest 0; the first branch would have taken the root of zero.
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q[3] = (m12 - m21) / s;
        q[0] = 0.25f * s;
        q[1] = (m01 + m10) / s;
        q[2] = (m02 + m20) / s;
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q[3] = (m20 - m02) / s;
        q[0] = (m01 + m10) / s;
        q[1] = 0.25f * s;
        q[2] = (m12 + m21) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q[3] = (m01 - m10) / s;
        q[0] = (m02 + m20) / s;
        q[1] = (m12 + m21) / s;
        q[2] = 0.25f * s;
    }
}

/// Rebuilds axes shorter than the limit: the longest from the basis, the middle one across the longest and
/// the basis axis of its smallest component, the shortest across the other two.
void rebuildShortAxes(V3 rows[3], float scale[3]) {
    static const V3 basis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int order[3] = {0, 1, 2};
    // Sorts indices, not rows, so every axis keeps its own place in the matrix.
    std::sort(order, order + 3, [&](int a, int b) { return scale[a] > scale[b]; });
    const int a = order[0], b = order[1], c = order[2];
    if (scale[a] < kShortAxis) {
        rows[a] = basis[a];
    }
    // The floor of 1e-30 keeps a zero-length row from dividing by zero.
    rows[a] = scaled(rows[a], 1.0f / std::max(length(rows[a]), 1e-30f));
    if (scale[b] < kShortAxis) {
        const V3 abs{std::fabs(rows[a].x), std::fabs(rows[a].y), std::fabs(rows[a].z)};
        // The basis axis of the smallest component lies farthest from the longest axis, so the
        // cross product can't vanish. For (0, 0, 1) it picks y, and the cross gives (-1, 0, 0).
        const int smallest = abs.x < abs.y ? (abs.x < abs.z ? 0 : 2) : (abs.y < abs.z ? 1 : 2);
        rows[b] = cross(rows[a], basis[smallest]);
    }
    rows[b] = scaled(rows[b], 1.0f / std::max(length(rows[b]), 1e-30f));
    if (scale[c] < kShortAxis) {
        // This cross may come out left-handed in row order; the determinant test in
        // `DecomposeHeadMatrix` corrects that.
        rows[c] = cross(rows[a], rows[b]);
    }
    rows[c] = scaled(rows[c], 1.0f / std::max(length(rows[c]), 1e-30f));
}

}  // namespace

// Splits a matrix with its axes in rows and its translation in the last row. On false, translation
// and scale are already written but `rotation` is left as it was.
bool DecomposeHeadMatrix(const float m[16], HeadPose& pose) {
    V3 rows[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
    pose.translation[0] = m[12];
    pose.translation[1] = m[13];
    pose.translation[2] = m[14];
    pose.translation[3] = m[15];
    // Measured before the rebuild, which brings the rows to unit length and would lose the scale.
    float scale[3] = {length(rows[0]), length(rows[1]), length(rows[2])};
    rebuildShortAxes(rows, scale);
    float determinant = dot(rows[0], cross(rows[1], rows[2]));
    if (determinant < 0) {
        // A quaternion can't hold a mirror, so one axis and its scale change sign together and
        // their product stays the same. For diag(1, 1, -1) the tie goes to x: the scale becomes
        // (-1, 1, 1) and the rows become a half turn about y.
        const int longest = scale[0] >= scale[1] && scale[0] >= scale[2] ? 0 : (scale[1] >= scale[2] ? 1 : 2);
        rows[longest] = scaled(rows[longest], -1.0f);
        scale[longest] = -scale[longest];
        determinant = -determinant;
    }
    pose.scale[0] = scale[0];
    pose.scale[1] = scale[1];
    pose.scale[2] = scale[2];
    // The squared error is compared, so the determinant may be off by about 0.01. A value of 0.98
    // gives 0.0004 and is refused, which catches skewed axes.
    if ((determinant - 1.0f) * (determinant - 1.0f) > kRotationTolerance) {
        return false;
    }
    quaternionOf(rows, pose.rotation);
    return true;
}

bool D3D11context::startVR() {
    m_headset = vr::Headset::Load();
    if (!m_headset) {
        return false;  // create clears the renderer's headset flag
    }
    int error = m_headset->init(kSystemVersion);
    if (error == 0 && !m_headset->hasInterface(kSystemVersion)) {
        // `init` has succeeded by this point, so the runtime is shut down before the missing
        // interface is reported as an error.
        m_headset->shutdown();
        error = vr::Headset::kInterfaceNotFound;
    }
    if (error != 0) {
        // Dropping the headset makes `submitVRFrame` return at its first test.
        m_headset = nullptr;
        showMessageBox("Error starting VR.", "Error", BoxButtons::Ok);
        return false;
    }
    m_headset->hasInterface(kCompositorVersion);
    m_headset->hasInterface(kSettingsVersion);  // looked up, not used
    m_headset->fade(0.0f, kSkyBlue, true);
    uint32_t width = 0, height = 0;
    for (int ask = 0; ask < 2; ++ask) {
        uint32_t w = 0, h = 0;
        m_headset->recommendedSize(w, h);
        // Width and height each keep the larger of the two answers.
        width = std::max(width, w);
        height = std::max(height, h);
    }
    m_headset->seated();
    m_headset->resetSeatedZero();
    m_vrWidth = width;
    m_vrHeight = height;
    float left[12] = {}, right[12] = {}, projection[16] = {};
    m_headset->eyeToHead(0, left);
    m_headset->eyeToHead(1, right);
    // Element 3 is the sideways offset of an eye from the head: -0.032 and 0.032 give a distance
    // of 0.064.
    const double eyeDistance = std::fabs(left[3]) + std::fabs(right[3]);
    m_headset->projection(0, kNear, kFar, projection);
    // Element 5 is the cotangent of half the vertical angle, so a value of 1 gives 2 x 45 = 90
    // degrees.
    const double verticalFov = 2.0 * std::atan(1.0 / projection[5]) * kDegrees;
    if (g_contextHooks.vrStarted) {
        g_contextHooks.vrStarted(verticalFov, eyeDistance);
    }
    return true;
}

// Releases the old textures first, so it can be called again after the device or the size changes.
// Afterwards either both eyes exist or neither does.
void D3D11context::createEyeTargets() {
    for (auto& eye : m_eyes) {
        eye.reset();
    }
    for (auto& view : m_eyeViews) {
        view.reset();
    }
    if (!m_vrActive || !m_device || m_vrWidth == 0 || m_vrHeight == 0) {
        return;
    }
    for (int eye = 0; eye < 2; ++eye) {
        gpu::TextureDesc desc;
        desc.width = m_vrWidth;
        desc.height = m_vrHeight;
        desc.format = gpu::Format::RGBA8;
        desc.bind = gpu::Bind::ShaderResource | gpu::Bind::RenderTarget;
        try {
            m_eyes[eye] = m_device->createTexture(desc, {});
            m_eyeViews[eye] = m_device->createTargetView(m_eyes[eye]);
        } catch (const gpu::GpuError&) {
            // The texture may exist although its view failed, so both are cleared; a failure on
            // the second eye takes the first with it.
            m_eyes[eye].reset();
            m_eyeViews[eye].reset();
            if (eye == 1) {
                m_eyes[0].reset();
                m_eyeViews[0].reset();
            }
            return;
        }
    }
}

// Steps 0 and 1 fill an eye from the back buffer and step 3 hands both over; other values do
// nothing. The back buffer must hold that eye's picture when its step is called.
void D3D11context::submitVRFrame(unsigned step) {
    if (!m_vrActive || !m_headset || !m_device || !m_swapChain) {
        return;
    }
    if (step == kStepLeft || step == kStepRight) {
        const std::shared_ptr<Texture>& eye = m_eyes[step];
        if (!eye) {
            return;  // the eye's texture could not be made
        }
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        immediate().copy(*eye, *m_swapChain->backBuffer());
        return;
    }
    if (step != kStepPresent) {
        return;
    }
    vr::HeadsetPose poses[kTrackedDevices] = {};
    {
        // The lock is held through the wait for poses, so another thread that needs the device
        // waits as well.
        std::unique_lock<std::recursive_mutex> hold = deviceLock();
        for (int eye = 0; eye < 2; ++eye) {
            if (m_eyes[eye]) {
                const std::vector<uint8_t> pixels = immediate().readBack(*m_eyes[eye]);
                // `pixels` lives for this pass of the loop only, so the pointer is good just for
                // the duration of the call.
                m_headset->submit(eye, pixels.data(), m_vrWidth, m_vrHeight);
            }
        }
        m_headset->postPresent();
        m_headset->waitPoses(poses, kTrackedDevices);
    }
    // Entry 0 is the headset itself. Without a valid pose the last head pose stays and the hook
    // isn't called.
    if (!poses[0].valid) {
        OutDebugInfo("Pose not valid!");
        return;
    }
    const float (&r)[3][4] = poses[0].matrix;
    // The rows of the 3 x 4 matrix with (0, 0, 0, 1) below, transposed: the translation in the bottom row.
    const float matrix[16] = {r[0][0], r[1][0], r[2][0], 0, r[0][1], r[1][1], r[2][1], 0,
                              r[0][2], r[1][2], r[2][2], 0, r[0][3], r[1][3], r[2][3], 1};
    std::copy(matrix, matrix + 16, m_headPose.matrix);
    DecomposeHeadMatrix(matrix, m_headPose);
    const float* q = m_headPose.rotation;
    const float* t = m_headPose.translation;
    // The axes move round in a cycle, which keeps the handedness, so no sign changes and w stays
    // last. A head 1.5 up on the runtime's y arrives as 1.5 on the engine's z.
    const double orientation[4] = {q[2], q[0], q[1], q[3]};  // the runtime's x, y, z are the engine's y, z, x
    const double translation[3] = {t[2], t[0], t[1]};
    if (g_contextHooks.vrHeadPose) {
        g_contextHooks.vrHeadPose(orientation, translation);
    }
}

}  // namespace corelib
