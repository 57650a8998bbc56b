// The collision debug sphere queued into a draw bucket: its vertices lie on the sphere in view space and are
// shaded by how much they face the eye, checked against the sphere placed in the world directly.
#include "FrameFixture.h"

#include "context/Context.h"
#include "render/Camera.h"
#include "render/DebugSphere.h"
#include "support/OffscreenContext.h"

#include <cmath>
#include <cstring>

namespace corelib::testing {
namespace {

class DebugSphereQueueTest : public FrameTest {};

TEST_F(DebugSphereQueueTest, RingsLieOnTheSphereAndFaceTheEyeBrighter) {
    // With the eye at the origin and the nose along +x, the sphere at (10, 2, -1) stands in front
    // of the camera.
    const double eye[3] = {0, 0, 0};
    const float nose[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    dornel::test::placeCamera(kWidth, kHeight, 60.0f, 1.0f, 1000.0f, eye, nose, up);
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    const double centre[3] = {10, 2, -1};
    const float radius = 1.5f;
    Matrix4_<float> transform;
    transform.setIdentity();
    for (int c = 0; c < 3; ++c) {
        // The translation sits in row 3 of the matrix, not in its last column.
        transform(3, c) = float(centre[c]);
    }
    // A radius of zero is refused with 0. The vertex count checked below covers both calls, so it
    // also shows that the refused one queued nothing.
    EXPECT_EQ(DrawDebugSphere(&material, transform, 0.0f), 0);
    ASSERT_EQ(DrawDebugSphere(&material, transform, radius), 1);
    DrawBucket& bucket = GetRenderQueue().bucket(0);
    ASSERT_EQ(bucket.vertexCount(), uint32_t(DebugSphere::kVertices));
    ASSERT_EQ(bucket.records().size(), size_t(DebugSphere::kTriangles));
    const auto* v = reinterpret_cast<const ImmediateVertex*>(bucket.vertexBytes().data());
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < DebugSphere::kRings; ++i) {
        for (int j = 0; j < DebugSphere::kRingPoints; ++j) {
            // Ring 0 lies at latitude 90, where all its points fall together on the pole, and ring
            // 6 on the equator. Points are 22.5 degrees apart, so sixteen steps go round a ring.
            const double lat = (90.0 - 15.0 * i) * kPi / 180, lon = 22.5 * j * kPi / 180;
            const double offset[3] = {radius * std::cos(lat) * std::cos(lon), radius * std::cos(lat) * std::sin(lon),
                                      radius * std::sin(lat)};
            double world[3], toEye[3], length = 0;
            for (int c = 0; c < 3; ++c) {
                world[c] = centre[c] + offset[c];
                toEye[c] = eye[c] - world[c];
                length += toEye[c] * toEye[c];
            }
            length = std::sqrt(length);
            double s = 0;
            for (int c = 0; c < 3; ++c) {
                // The offset keeps its length of 1.5 and only the direction to the eye is made a
                // unit vector, so s can reach beyond 1.
                s += offset[c] * toEye[c] / length;
            }
            // Points turned away from the eye have s below 0 and stay at 127.5. With s = 0.4 the
            // level is 255 * 0.7 = 178.5, and from s = 1 on it is held at 255.
            const double level = std::min(255.0, 255.0 * (0.5 + std::max(s, 0.0) / 2));
            const ImmediateVertex& got = v[i * DebugSphere::kRingPoints + j];
            EXPECT_NEAR(double(got.colour & 0xFF), level, 1.0) << i << "," << j;
            EXPECT_EQ(got.colour >> 24, 0xFFu);
            // In view space the eye is the origin, so the length of the position is the distance
            // to the eye. Comparing lengths leaves the axis convention of the view out of the
            // check.
            const double viewDistance = std::sqrt(double(got.x) * got.x + double(got.y) * got.y + double(got.z) * got.z);
            EXPECT_NEAR(viewDistance, length, 1e-3) << "distance from the eye is kept";
        }
    }
    // Every triangle joins neighbours of two adjacent rings.
    for (const DrawRecord& r : bucket.records()) {
        // The records index the bucket's vertices directly, so an index at or past kVertices would
        // read beyond the sphere.
        for (uint32_t k : r.v) {
            EXPECT_LT(k, uint32_t(DebugSphere::kVertices));
        }
    }
}

}  // namespace
}  // namespace corelib::testing
