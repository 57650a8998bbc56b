// The profile strip builder: sections turned to each piece's heading, shared points, spans and colours.

#include "roads/road/ProfileStrip.h"

#include "RoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// A two-vertex cross-section (lateral offsets -1 and +1, heights 0.5 and 0.25) at start and end, one quad.
RoadProfileMesh profile() {
    RoadProfileMesh p;
    p.vertices = {{-1, -1, 0.5f, 0, 1, 0, 0.0f, 0}, {-1, 1, 0.25f, 0, 0, 1, 1.0f, 0},
                  {1, -1, 0.5f, 0, 1, 0, 0.0f, 0},  {1, 1, 0.25f, 0, 0, 1, 1.0f, 0}};
    p.vertexCount = 4;
    p.indices = {0, 1, 2, 2, 1, 3};
    p.indexCount = 6;
    return p;
}

const RoadGroundHeight kGround = [](float x, float y) { return 0.01f * x; };

TEST(ProfileStrip, FewerThanOnePairWritesNothing) {
    const RoadProfileMesh p = profile();
    const RoadVert points[2] = {roadtest::vertex(0, 0), roadtest::vertex(10, 0)};
    RoadMeshArrays out;
    out.vertices.push_back(points[0]);
    const int32_t one[] = {0};
    EXPECT_EQ(BuildProfileStrip(0, p, points, 2, one, 1, out, kGround), 0);
    EXPECT_EQ(BuildProfileStrip(0, p, points, 2, nullptr, 0, out, kGround), 0);
    EXPECT_EQ(out.vertices.size(), 1u);
    EXPECT_TRUE(out.indices.empty());
}

TEST(ProfileStrip, SectionsFollowTheHeadingAndSharedPointsAgree) {
    const RoadProfileMesh p = profile();
    // An L: east 10 m, then north 10 m; then a separate piece far away heading west.
    const RoadVert points[] = {roadtest::vertex(0, 0, 0, 0.0f), roadtest::vertex(10, 0, 0, 10.0f),
                               roadtest::vertex(10, 10, 0, 20.0f), roadtest::vertex(100, 0, 0, 0.0f),
                               roadtest::vertex(90, 0, 0, 10.0f)};
    const int32_t pairs[] = {0, 1, 1, 2, 3, 4};
    RoadMeshArrays out;
    EXPECT_EQ(BuildProfileStrip(0, p, points, 5, pairs, 6, out, kGround), 5);
    ASSERT_EQ(out.vertices.size(), 12u);
    ASSERT_EQ(out.indices.size(), 18u);
    auto at = [&](int k) { return out.vertices[size_t(k)]; };
    // Pair 0 heads east: lateral offset y = -1 lands at y = -1, on the ground plus the profile height.
    EXPECT_FLOAT_EQ(at(0).x, 0.0f);
    EXPECT_FLOAT_EQ(at(0).y, -1.0f);
    EXPECT_FLOAT_EQ(at(0).z, 0.5f);
    EXPECT_FLOAT_EQ(at(3).z, 0.25f + 0.1f);
    EXPECT_FLOAT_EQ(at(2).v, 10.0f);
    EXPECT_FLOAT_EQ(at(1).u, 1.0f);
    // Pair 1 starts at pair 0's end: its start section keeps the eastward heading.
    EXPECT_FLOAT_EQ(at(4).x, at(2).x);
    EXPECT_FLOAT_EQ(at(4).y, at(2).y);
    // Its end section heads north: offset y = -1 lands at x = 11; the normal (0, 1, 0) turns to (-1, 0, 0).
    EXPECT_NEAR(at(6).x, 11.0f, 1e-5);
    EXPECT_NEAR(at(6).y, 10.0f, 1e-5);
    EXPECT_NEAR(at(6).nx, -1.0f, 1e-6);
    EXPECT_NEAR(at(6).ny, 0.0f, 1e-6);
    // The far piece heads west at both ends: offset y = -1 lands at y = +1.
    EXPECT_NEAR(at(8).y, 1.0f, 1e-5);
    EXPECT_NEAR(at(10).y, 1.0f, 1e-5);
    // Each end section adds the profile's triangles over its own start and end sections.
    EXPECT_EQ(out.indices[6], 4);
    EXPECT_EQ(out.indices[17], 11);
    // Colour: heading bytes 0 and 2, fade byte 255; north is (127, 255).
    EXPECT_EQ(at(6).colour, RoadColour(127, 255, 255, 255));
}

TEST(ProfileStrip, HeadingsGiveTheirColoursAndACoincidentPairLiesAlongY) {
    const RoadProfileMesh p = profile();
    const RoadVert points[] = {roadtest::vertex(0, 10), roadtest::vertex(0, 0), roadtest::vertex(5, 5),
                               roadtest::vertex(5, 5)};
    const int32_t pairs[] = {0, 1, 2, 3};
    RoadMeshArrays out;
    EXPECT_EQ(BuildProfileStrip(0, p, points, 4, pairs, 4, out, {}), 4);
    ASSERT_EQ(out.vertices.size(), 8u);
    // South: (0, -1) gives bytes 127 and 0.
    EXPECT_EQ(out.vertices[2].colour, RoadColour(127, 255, 0, 255));
    // The coincident pair's end section has heading (0, 0): c = 0, s = 1, laid as for +y.
    EXPECT_FLOAT_EQ(out.vertices[6].x, 5.0f + 1.0f);
    EXPECT_FLOAT_EQ(out.vertices[6].y, 5.0f);
    for (const RoadVert& v : out.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.nx));
    }
}

TEST(ProfileStrip, TheSpanCountsFromTheFirstIndexAndPairsOutsideAreSkipped) {
    const RoadProfileMesh p = profile();
    RoadVert points[10];
    for (int i = 0; i < 10; ++i) {
        points[i] = roadtest::vertex(float(i), 0);
    }
    const int32_t pairs[] = {3, 4, 4, 5, 5, 9};
    RoadMeshArrays out;
    EXPECT_EQ(BuildProfileStrip(0, p, points, 10, pairs, 6, out, {}), 7);
    const int32_t outside[] = {8, 12};
    RoadMeshArrays none;
    BuildProfileStrip(0, p, points, 10, outside, 2, none, {});
    EXPECT_TRUE(none.vertices.empty());
}

}  // namespace
