// The view clipper: built from a camera it agrees with the camera's own tests; built from an oriented box
// it agrees with brute force on the box's extents, for spheres, boxes and segments.

#include "frame/ViewClip.h"

#include "render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using corelib::Camera;
using corelib::ViewClip;

TEST(ViewClip, FromACameraAgreesWithTheCamera) {
    const Camera saved = corelib::Cam;
    Camera& c = corelib::Cam;
    c.SetViewport(1.0f, 320, 240, 0, 0, 320, 240, 0, 0, 320, 240, 0, 1);
    c.SetProjection_Perspective(60.0f, 1.0f, 3000.0f);
    const double eye[3] = {1000000.5, 2000000.25, 100};
    const float nose[3] = {0.8f, 0.6f, 0.0f}, up[3] = {0, 0, 1};
    c.SetPos(eye, nose, up, 0, nullptr);
    const ViewClip clip(c);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-3500, 3500), size(0.5f, 200);
    int agree = 0, total = 0;
    for (int i = 0; i < 3000; ++i) {
        const float center[3] = {u(rng), u(rng), u(rng) * 0.3f};
        const float h = size(rng);
        const float mn[3] = {center[0] - h, center[1] - h, center[2] - h};
        const float mx[3] = {center[0] + h, center[1] + h, center[2] + h};
        const int a = c.ClipBox(mn, mx), b = clip.ClipBox(mn, mx);
        ++total;
        agree += a == b;
        const float world[3] = {center[0] + c.VirtOffsetX(), center[1] + c.VirtOffsetY(), center[2] + c.VirtOffsetZ()};
        EXPECT_EQ(clip.IsSphereVisible(world, h), clip.IsSphereVisibleRel(center, h));
    }
    // The two plane sets are the same volume computed two ways; they differ only within rounding of a face.
    EXPECT_GE(agree, total - 5);
    corelib::Cam = saved;
}

struct Box {
    double o[3], x[3], y[3], dir[3], a, b, n, f;
    /// Smallest signed margin of a point to the box's six faces.
    double margin(const double p[3]) const {
        const double d[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
        const double s = d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2];
        const double u = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
        const double v = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
        return std::min({s - n, f - s, a - u, u + a, b - v, v + b});
    }
};

TEST(ViewClip, FromABoxAgreesWithBruteForce) {
    const double k = std::sqrt(0.5);
    const Box box{{10, 20, 30}, {k, k, 0}, {0, 0, 1}, {k, -k, 0}, 40, 25, 5, 300};
    ViewClip clip;
    const float o[3] = {10, 20, 30}, x[3] = {float(k), float(k), 0}, y[3] = {0, 0, 1}, dir[3] = {float(k), float(-k), 0};
    clip.SetFromBox(o, x, y, dir, 40, 25, 5, 300);
    EXPECT_TRUE(clip.relative());
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-350, 350), size(0.5, 15);
    int counts[3] = {};
    for (int i = 0; i < 5000; ++i) {
        const double c[3] = {10 + u(rng), 20 + u(rng), 30 + u(rng) * 0.1};
        const double h = size(rng);
        // Sphere: visible unless wholly outside one face.
        const double m = box.margin(c);
        const float cf[3] = {float(c[0]), float(c[1]), float(c[2])};
        if (std::fabs(m + h) > 1e-3) {
            EXPECT_EQ(clip.IsSphereVisibleRel(cf, float(h)), m >= -h) << i;
        }
        // Box: outside when all corners are outside one face, inside when all corners are inside.
        int expected = 1;
        bool edge = false;
        const double mn[3] = {c[0] - h, c[1] - h, c[2] - h}, mx[3] = {c[0] + h, c[1] + h, c[2] + h};
        const float fmn[3] = {float(mn[0]), float(mn[1]), float(mn[2])};
        const float fmx[3] = {float(mx[0]), float(mx[1]), float(mx[2])};
        for (int face = 0; face < 6 && expected != 0; ++face) {
            int out = 0;
            for (int q = 0; q < 8; ++q) {
                const double p[3] = {q & 1 ? mx[0] : mn[0], q & 2 ? mx[1] : mn[1], q & 4 ? mx[2] : mn[2]};
                const double dd[3] = {p[0] - box.o[0], p[1] - box.o[1], p[2] - box.o[2]};
                const double s = dd[0] * box.dir[0] + dd[1] * box.dir[1] + dd[2] * box.dir[2];
                const double uu = dd[0] * box.x[0] + dd[1] * box.x[1] + dd[2] * box.x[2];
                const double vv = dd[0] * box.y[0] + dd[1] * box.y[1] + dd[2] * box.y[2];
                const double faces[6] = {s - box.n, box.f - s, box.a - uu, uu + box.a, vv + box.b, box.b - vv};
                edge = edge || std::fabs(faces[face]) < 1e-3;
                out += faces[face] < 0;
            }
            if (out == 8) {
                expected = 0;
            } else if (out > 0) {
                expected = 2;
            }
        }
        if (!edge) {
            EXPECT_EQ(int(clip.ClipBox(fmn, fmx)), expected) << i;
            ++counts[expected];
        }
    }
    EXPECT_GT(counts[0], 100);
    EXPECT_GT(counts[1], 50);
    EXPECT_GT(counts[2], 100);
}

TEST(ViewClip, Segments) {
    ViewClip clip;
    const float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, dir[3] = {0, 0, 1};
    clip.SetFromBox(o, x, y, dir, 10, 10, 1, 100);
    struct Row {
        float a[3], b[3], r;
        bool visible;
    } rows[] = {
        {{0, 0, -5}, {0, 0, 50}, 0, true},      // crosses the near face
        {{0, 0, -5}, {0, 0, -1}, 0.5f, false},  // thickened ends both before the near face
        {{0, 0, -5}, {0, 0, 0.6f}, 0.5f, true}, // the thickness reaches the near face
        {{-50, 0, 50}, {50, 0, 50}, 0, true},   // ends outside both sides, passes through
        {{-50, 20, 50}, {50, 20, 50}, 5, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(clip.IsSegmentVisible(r.a, r.b, r.r), r.visible) << r.a[0] << " " << r.b[2];
    }
}

}  // namespace
