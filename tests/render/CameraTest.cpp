// The camera against closed forms: the pinhole model, reversed depth, the virtual origin, and the clip tests
// against plane distances computed in double from the camera's definition (never from its own planes).

#include "render/Camera.h"

#include "core/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using corelib::Camera;
using corelib::Cam;

constexpr double kPi = 3.14159265358979323846;

/// The frustum of a camera, from its definition: eye, orthonormal axes, vertical field of view, aspect.
struct Frustum {
    // Everything is kept in double and filled from the same inputs as the camera, not read back
    // from it, so an error in the camera cannot hide in the expected values.
    double eye[3], nose[3], up[3], right[3];
    double tanV, tanH, zNear, zFar;

    /// Signed distances (scaled) of the six faces; a point is inside when all are >= 0.
    void distances(const double p[3], double out[6]) const {
        double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        const double z = d[0] * nose[0] + d[1] * nose[1] + d[2] * nose[2];
        const double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
        const double y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
        // Dividing by these lengths turns the side values into true distances, which the sphere
        // test needs because it compares them with a radius. With tanH = 0.9336, a point at z =
        // 100 and x = -150 lies (-150 + 93.36) / 1.368 = -41.4 from the left face.
        const double nh = std::sqrt(1 + tanH * tanH), nv = std::sqrt(1 + tanV * tanV);
        out[0] = z - zNear;
        out[1] = zFar - z;
        out[2] = (x + z * tanH) / nh;
        out[3] = (z * tanH - x) / nh;
        out[4] = (y + z * tanV) / nv;
        out[5] = (z * tanV - y) / nv;
    }
};

// f has no values until makeCamera fills it together with cam, so both describe the same view.
struct Scene {
    Camera cam{Camera::Blank{}};
    Frustum f;
};

/// A 70-degree camera of 640 x 480 square pixels at eye, looking along a yawed, pitched nose.
void makeCamera(Scene& s, const double eye[3], double yawDeg, double pitchDeg) {
    Camera& c = s.cam;
    // The viewport comes before the projection, which takes its aspect from the stored sizes. A
    // failed assertion here leaves only this helper, not the test that called it.
    ASSERT_EQ(c.SetViewport(1.0f, 640, 480, 0, 0, 640, 480, 0, 0, 640, 480, 0.0f, 1.0f), 1);
    c.SetProjection_Perspective(70.0f, 1.0f, 5000.0f);
    const double yaw = yawDeg * kPi / 180, pitch = pitchDeg * kPi / 180;
    const double nose[3] = {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    const double up[3] = {-std::sin(pitch) * std::cos(yaw), -std::sin(pitch) * std::sin(yaw), std::cos(pitch)};
    // The right axis is nose x up. With yaw and pitch 0 the nose is +x, up is +z and right is -y,
    // so positive y lies to the left in the tests below.
    const double right[3] = {nose[1] * up[2] - nose[2] * up[1], nose[2] * up[0] - nose[0] * up[2],
                             nose[0] * up[1] - nose[1] * up[0]};
    const float nf[3] = {float(nose[0]), float(nose[1]), float(nose[2])};
    const float uf[3] = {float(up[0]), float(up[1]), float(up[2])};
    c.SetPos(eye, nf, uf, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
        s.f.eye[i] = eye[i];
        s.f.nose[i] = nose[i];
        s.f.up[i] = up[i];
        s.f.right[i] = right[i];
    }
    // The 70 degrees given to the camera are the full vertical angle, so the half angle is 35; the
    // horizontal tangent follows from the 4:3 window, 0.7002 * 4 / 3 = 0.9336.
    s.f.tanV = std::tan(35.0 * kPi / 180);
    s.f.tanH = s.f.tanV * 640.0 / 480.0;
    s.f.zNear = 1.0;
    s.f.zFar = 5000.0;
}

/// Row vector times a matrix for row vectors.
void project(const corelib::Matrix4_<float>& m, const double p[4], double out[4]) {
    // The translation sits in elements 12 to 14 and is scaled by p[3], which is why points are
    // passed with 1 there.
    for (int c = 0; c < 4; ++c) {
        out[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + p[3] * m.m[12 + c];
    }
}

TEST(Camera, PerspectiveAgreesWithThePinholeAndReversesDepth) {
    Scene s;
    const double eye[3] = {10, 20, 30};
    makeCamera(s, eye, 30, 10);
    const Camera& c = s.cam;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1), depth(1, 4000);
    for (int i = 0; i < 200; ++i) {
        // The sideways offsets are scaled by the depth and the tangents, so each point falls
        // within the side faces at its own depth. The fixed seed keeps the points the same from
        // run to run.
        const double z = depth(rng), x = u(rng) * z * s.f.tanH, y = u(rng) * z * s.f.tanV;
        double world[4] = {eye[0], eye[1], eye[2], 1};
        for (int k = 0; k < 3; ++k) {
            world[k] += z * s.f.nose[k] + x * s.f.right[k] + y * s.f.up[k];
        }
        double view[4], clip[4];
        project(c.GetMatrix_Real(), world, view);
        // The camera looks along -z in view space. The tolerance grows with the depth because the
        // float error does too.
        EXPECT_NEAR(view[2], -z, 1e-3 * z);
        project(c.GetProjection(), view, clip);
        EXPECT_NEAR(clip[0] / clip[3], x / (z * s.f.tanH), 1e-4);
        EXPECT_NEAR(clip[1] / clip[3], y / (z * s.f.tanV), 1e-4);
        // Depth falls as distance grows: n * f / ((f - n) * z) is 5000 / 4999, about 1.0002, at
        // the near distance and 1 / 4999, about 0.0002, at the far one.
        EXPECT_NEAR(clip[2] / clip[3], 1.0 * 5000.0 / ((5000.0 - 1.0) * z), 1e-5 / z);
    }
}

TEST(Camera, FrustumMatrixDepthForms) {
    corelib::Matrix4_<float> m;
    const double n = 2, f = 100;
    struct Row {
        bool reversed;
        // With n = 2 and f = 100 the reversed form gives 100 / 98 = 1.0204 at near and 2 / 98 =
        // 0.0204 at far, so its ends are not exactly 1 and 0. The plain form does reach 0 and 1.
        double atNear, atFar;
    } rows[] = {{false, 0.0, 1.0}, {true, f / (f - n), n / (f - n)}};
    for (const Row& r : rows) {
        Camera::MakeFrustumMatrix(-1, 1, -1, 1, n, f, &m, r.reversed);
        for (double z : {n, f}) {
            const double p[4] = {0, 0, -z, 1};
            double clip[4];
            project(m, p, clip);
            // The exact comparison with n is sound because z is a copy of n or f, never a computed
            // value.
            EXPECT_NEAR(clip[2] / clip[3], z == n ? r.atNear : r.atFar, 1e-6) << r.reversed << " z " << z;
        }
    }
}

TEST(Camera, OrthographicDepthIsOneAtNearAndZeroAtFar) {
    Camera c{Camera::Blank{}};
    c.SetViewport(1.0f, 200, 100, 0, 0, 200, 100, 0, 0, 200, 100, 0, 1);
    // The first argument is the width of the window in world units; the height of 50 follows from
    // the 200 x 100 viewport. The clip values are read below without dividing by clip[3], since an
    // orthographic projection leaves it at 1.
    c.SetProjection_Ortho(100.0f, 5.0f, 12000.0f);
    for (auto [z, d] : {std::pair{5.0, 1.0}, std::pair{12000.0, 0.0}}) {
        const double p[4] = {50, 25, -z, 1};  // the upper right corner of the 100 x 50 window
        double clip[4];
        project(c.GetProjection(), p, clip);
        EXPECT_NEAR(clip[0], 1.0, 1e-6);
        EXPECT_NEAR(clip[1], 1.0, 1e-6);
        EXPECT_NEAR(clip[2], d, 1e-6);
    }
    EXPECT_EQ(c.GetFOV_Horizontal(), 0.0f);
}

TEST(Camera, VirtualOriginTruncatesTowardZero) {
    struct Row {
        double x, origin;
        // The negative row tells truncation from flooring: -2.5 gives origin -2 and remainder
        // -0.5, where flooring would give -3 and 0.5. All the values are exact in float, so the
        // checks can ask for equality.
        float rel;
    } rows[] = {{1000000.75, 1000000, 0.75f}, {-2.5, -2, -0.5f}, {0.25, 0, 0.25f}};
    const float nose[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    for (const Row& r : rows) {
        Camera c{Camera::Blank{}};
        const double p[3] = {r.x, r.x, r.x};
        c.SetPos(p, nose, up, 0, nullptr);
        corelib::Vector3<float> rel, flt;
        c.GetPos_Virt(rel);
        c.GetPos_Float(flt);
        EXPECT_EQ(c.VirtOffsetX(), float(r.origin));
        EXPECT_EQ(rel.x, r.rel);
        EXPECT_EQ(flt.x, float(r.x));
    }
}

TEST(Camera, ViewportCrops) {
    struct Row {
        int cropX, cropY, cropW, cropH;
        int result, visX, visW;
    } rows[] = {
        {-10, 0, 100, 480, 1, 0, 90},   // a negative x shortens the width
        {700, 0, 100, 480, 0, 0, 0},    // wholly right of the window
        {0, 0, 640, 480, 1, 0, 640},    // the whole window
        {600, 0, 100, 480, 1, 600, 40}, // clamped to the window's right edge
    };
    for (const Row& r : rows) {
        Camera c{Camera::Blank{}};
        EXPECT_EQ(c.SetViewport(1.0f, 640, 480, 0, 0, 640, 480, r.cropX, r.cropY, r.cropW, r.cropH, 0, 1), r.result);
        if (r.result) {
            // Stored even without a device context, so the projection has its sizes.
            EXPECT_EQ(c.visibleX, r.visX);
            EXPECT_EQ(c.visibleW, r.visW);
            EXPECT_EQ(c.renderW, 640);
        } else {
            // A refused crop must leave the camera's sizes as they were, here still 0 from the
            // blank state.
            EXPECT_EQ(c.renderW, 0);
        }
    }
}

TEST(Camera, DistanceMeasureOfTheReferenceViewIsTheDistance) {
    Scene s;
    const double eye[3] = {0, 0, 0};
    makeCamera(s, eye, 0, 0);
    // For the 70-degree, 640 x 480 view the measure changes nothing: a squared distance of 2500
    // comes back as 2500.
    EXPECT_NEAR(s.cam.ComputeUniformDistanceSq(2500.0f), 2500.0f, 0.01f);
    EXPECT_NEAR(s.cam.GetFOV_Horizontal(), 2 * std::atan(std::tan(35 * kPi / 180) * 4 / 3) * 180 / kPi, 1e-3);
}

/// Classifies a box by brute force: outside when all eight corners are outside one face, inside when all
/// corners are inside all faces, else crossing. Margin: none of the corners lies within eps of a face.
int bruteBox(const Frustum& f, const double mn[3], const double mx[3], bool& nearFace) {
    bool allIn = true;
    nearFace = false;
    for (int face = 0; face < 6; ++face) {
        int out = 0;
        for (int k = 0; k < 8; ++k) {
            // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. So k = 5
            // takes the maximum in x and z and the minimum in y.
            const double p[3] = {k & 1 ? mx[0] : mn[0], k & 2 ? mx[1] : mn[1], k & 4 ? mx[2] : mn[2]};
            double d[6];
            f.distances(p, d);
            // Within a hundredth of a face, float rounding in the camera may decide the side
            // either way, so the caller skips such a box.
            if (std::fabs(d[face]) < 1e-2) {
                nearFace = true;
            }
            out += d[face] < 0;
        }
        // One face with all the corners outside settles the answer, so the remaining faces need no
        // look, not even for nearness.
        if (out == 8) {
            return 0;
        }
        allIn = allIn && out == 0;
    }
    return allIn ? 1 : 2;
}

TEST(Camera, BoxAndSphereTestsAgreeWithPlaneDistances) {
    struct Row {
        double eye[3];
        double yaw, pitch;
    } rows[] = {{{0, 0, 0}, 0, 0}, {{1000000.5, -1000000.25, 3000.75}, 40, -20}, {{-5.5, 7.25, 1}, 200, 60}};
    for (const Row& r : rows) {
        Scene s;
        makeCamera(s, r.eye, r.yaw, r.pitch);
        const float origin[3] = {s.cam.VirtOffsetX(), s.cam.VirtOffsetY(), s.cam.VirtOffsetZ()};
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-1, 1), size(0.1, 300), depth(-200, 5500);
        int counts[3] = {};
        for (int i = 0; i < 4000; ++i) {
            // The factors 1.6 and 1.2 exceed the tangents 0.93 and 0.70, and the depth runs past
            // both the near and the far distance. Centres therefore fall outside every face as
            // well as inside.
            const double z = depth(rng), x = u(rng) * 1.6 * std::fabs(z), y = u(rng) * 1.2 * std::fabs(z);
            double c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = r.eye[k] + z * s.f.nose[k] + x * s.f.right[k] + y * s.f.up[k];
            }
            const double h = size(rng);
            const double mn[3] = {c[0] - h, c[1] - h * 0.5, c[2] - h * 0.7};
            const double mx[3] = {c[0] + h, c[1] + h * 0.5, c[2] + h * 0.7};
            bool nearFace;
            const int expected = bruteBox(s.f, mn, mx, nearFace);
            // A box outside no single face but outside the frustum as a whole is crossing for a plane test.
            float rmin[3], rmax[3];
            for (int k = 0; k < 3; ++k) {
                // The origin is subtracted in double and only the small remainder is narrowed to
                // float; narrowing first would lose the fraction of far coordinates.
                rmin[k] = float(mn[k] - origin[k]);
                rmax[k] = float(mx[k] - origin[k]);
            }
            if (!nearFace) {
                EXPECT_EQ(int(s.cam.ClipBox(rmin, rmax)), expected) << "box " << i;
                ++counts[expected];
            }
            double d[6];
            s.f.distances(c, d);
            // The smallest of the six distances decides for a sphere: it counts as visible unless
            // its centre is more than a radius outside some face.
            double worst = 1e300;
            for (double v : d) {
                worst = std::min(worst, v);
            }
            const float rc[3] = {float(c[0] - origin[0]), float(c[1] - origin[1]), float(c[2] - origin[2])};
            const float radius = float(h);
            // Spheres that just touch a face are left out, as rounding could tip them to either
            // side.
            if (std::fabs(worst + radius) > 1e-2) {
                EXPECT_EQ(s.cam.IsSphereVisibleRel(rc, radius), worst >= -radius) << "sphere " << i;
                EXPECT_EQ(s.cam.IsSphereVisible(c, radius), worst >= -radius ? 1 : 0) << "sphere " << i;
            }
        }
        // Guards against an empty test: each of the three outcomes must have been compared more
        // than a hundred times for every camera.
        EXPECT_GT(counts[0], 100);
        EXPECT_GT(counts[1], 100);
        EXPECT_GT(counts[2], 100);
    }
}

TEST(Camera, WorldBoxTestsNearTheOrigin) {
    Scene s;
    const double eye[3] = {0, 0, 0};
    makeCamera(s, eye, 0, 0);  // looking along +x, z up
    struct Row {
        float mn[3], mx[3];
        int expected;
    } rows[] = {
        {{100, -1, -1}, {102, 1, 1}, 1},         // small, in the middle
        {{-20, -1, -1}, {-10, 1, 1}, 0},         // behind the eye
        {{100, 60, -1}, {110, 200, 1}, 2},       // straddles the left face
        {{6000, -1, -1}, {6010, 1, 1}, 0},       // beyond the far distance
    };
    for (const Row& r : rows) {
        // IsBoxVisible takes one array, the three minima followed by the three maxima, while
        // ClipBoxD takes the two corners apart. Both must give the same class.
        const float box[6] = {r.mn[0], r.mn[1], r.mn[2], r.mx[0], r.mx[1], r.mx[2]};
        EXPECT_EQ(int(s.cam.ClipBoxD(r.mn, r.mx)), r.expected);
        EXPECT_EQ(int(s.cam.IsBoxVisible(box)), r.expected);
    }
    // The centre is 0.5 in front of the eye and so 0.5 short of the near distance of 1. A radius
    // of 0.6 reaches across it and 0.4 does not.
    const float justBehind[3] = {0.5f, 0, 0};  // radius reaches across the near distance
    EXPECT_TRUE(s.cam.IsSphereVisibleRel(justBehind, 0.6f));
    EXPECT_FALSE(s.cam.IsSphereVisibleRel(justBehind, 0.4f));
}

TEST(Camera, ThickSegments) {
    Scene s;
    const double eye[3] = {0, 0, 0};
    makeCamera(s, eye, 0, 0);
    struct Row {
        float a[3], b[3], r;
        bool visible;
    } rows[] = {
        {{5100, -10, 0}, {5200, 10, 0}, 1, false},      // both ends beyond far
        {{100, -2000, 0}, {100, 2000, 0}, 0.1f, true},  // crosses the view, ends outside the sides
        {{-10, 0, 0}, {-20, 0, 0}, 1, false},           // behind the eye
        {{10, 500, 0}, {20, 600, 0}, 1, false},         // left of the view
        {{-10, 0, 0}, {10, 0, 0}, 0.1f, true},          // crosses the near face
    };
    for (const Row& r : rows) {
        EXPECT_EQ(s.cam.IsSegmentVisible(r.a, r.b, r.r), r.visible) << r.a[0] << " " << r.a[1];
    }
    // Brute force: a segment with a sample well inside is visible.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3000, 3000);
    for (int i = 0; i < 2000; ++i) {
        const float a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
        bool inside = false;
        for (int k = 0; k <= 100 && !inside; ++k) {
            const double t = k / 100.0;
            const double p[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
            double d[6];
            s.f.distances(p, d);
            // The sample must be more than one unit inside all six faces, which keeps rounding
            // near a face out of the result.
            inside = *std::min_element(d, d + 6) > 1.0;
        }
        // Only this direction is checked. When no sample is inside, the segment may still cut a
        // corner of the view between two samples, so nothing can be expected of it.
        if (inside) {
            EXPECT_TRUE(s.cam.IsSegmentVisible(a, b, 0.0f)) << i;
        }
    }
}

TEST(Camera, TwoDimensionalCameraKeepsIdentityFrame) {
    Camera c{Camera::Blank{}};
    c.SetViewport(1.0f, 100, 50, 0, 0, 100, 50, 0, 0, 100, 50, 0, 1);
    c.SetProjection_Ortho2D(0, 0, 100, 50, -1, 1, corelib::PROJECTION_2D);
    const double p[3] = {5, 6, 7};
    const float nose[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    c.SetPos(p, nose, up, 0, nullptr);  // ignored in two dimensions
    EXPECT_EQ(c.pos.x, 0.0);
    EXPECT_EQ(c.GetMatrix().m[0], 1.0f);
    // The window spans 0 to 100 in x and 0 to 50 in y. The first point is its centre; the second
    // is 50 past the right edge, far more than the radius of 1.
    const float in[3] = {50, 25, 0}, out[3] = {150, 25, 0};
    EXPECT_TRUE(c.IsSphereVisibleRel(in, 1));
    EXPECT_FALSE(c.IsSphereVisibleRel(out, 1));
}

TEST(Camera, HostIndexAndMirrorSlotsRefuseNegatives) {
    EXPECT_ANY_THROW(corelib::SetCameraIndex(4));
    EXPECT_ANY_THROW(corelib::SetCameraIndex(-2));
    // The refused calls must leave the index as it was. -1 itself is accepted, as the reset
    // further down shows, so the refusal starts at -2.
    EXPECT_EQ(corelib::g_customCameraIndex, -1);
    corelib::SetCameraIndex(2);
    EXPECT_EQ(&corelib::hostCamera(), &corelib::_CustomCameras[2]);
    // The index is global, so it is put back for the tests that follow.
    corelib::SetCameraIndex(-1);
    Scene s;
    const double eye[3] = {0, 0, 0};
    makeCamera(s, eye, 0, 0);
    EXPECT_ANY_THROW(s.cam.SetMirrorsCount(-1));
    EXPECT_ANY_THROW(s.cam.SetCurrentAsMirror(-1, true));
    // A count that is too large is cut to 3 without an error, unlike a negative one, which throws.
    s.cam.SetMirrorsCount(5);
    EXPECT_EQ(corelib::g_mirrorCount, 3);
    s.cam.SetCurrentAsMirror(1, true);
    EXPECT_EQ(corelib::g_mirrorCameras[1].active, 1);
    ASSERT_NE(s.cam.GetViewClip(), nullptr);
    // The slot holds the same view clip pointer as the camera, so the two share one object and not
    // equal copies.
    EXPECT_EQ(corelib::g_mirrorCameras[1].GetViewClip(), s.cam.GetViewClip());
    // The mirror count is global as well and goes back to 0 for later tests.
    s.cam.SetMirrorsCount(0);
}

}  // namespace

#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamSources.h"
#include "render/TSlidersList.h"

namespace {

TEST(CameraParams, TheEyeParameterReadsTheCurrentCamera) {
    using R = corelib::ShaderParamRegistry;
    R::Destroy();
    corelib::SlidersList.ClearAll();
    corelib::ResetRenderSettings();
    corelib::shaderParamSources() = corelib::ShaderParamSources();
    R::RegisterPersonalParams();
    // Comes after the sources are reset above, since that assignment would drop the installed
    // camera source.
    corelib::installCameraParamSource();
    // The provider reads the global Cam, so the test has to replace it and keeps a copy to put
    // back at the end.
    const Camera saved = Cam;
    Scene s;
    const double eye[3] = {1000000.25, -3.75, 12.5};
    makeCamera(s, eye, 25, -5);
    Cam = s.cam;
    const int id = R::FindByName("eyePos_virt", N_HAL_SHADER_PARAMETER_TYPES);
    ASSERT_GE(id, 0);
    const float* p = static_cast<const float*>(R::GetDesc(id).provider());
    ASSERT_NE(p, nullptr);
    // The origin is the eye truncated toward zero, (1000000, -3, 12), which leaves (0.25, -0.75,
    // 0.5) for the shader.
    EXPECT_NEAR(p[0], 0.25f, 1e-4);  // relative to the virtual origin
    EXPECT_NEAR(p[1], -0.75f, 1e-4);
    EXPECT_NEAR(p[2], 0.5f, 1e-4);
    Cam = saved;
    R::Destroy();
    corelib::SlidersList.ClearAll();
    corelib::ResetRenderSettings();
    corelib::shaderParamSources() = corelib::ShaderParamSources();
}

}  // namespace
