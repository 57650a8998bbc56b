// The context's immediate drawing into the draw buckets: triangle lists and tiles against a brute-force
// rasteriser, lines, the blend formula, the depth keys, and the refused cases.
#include "FrameFixture.h"

#include "../file/FatalError.h"
#include "core/FastMath.h"
#include "render/RenderStats.h"
#include "support/LogCapture.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace corelib::testing {
namespace {

using dornel::test::fatalLine;

constexpr uint32_t kRedNative = 0xFF0000FFu;  // red in the lowest byte

// Drops the alpha byte. Red sits in the highest of the three bytes kept, unlike in the colours
// passed to the draws: kRedNative, 0xFF0000FF, is read back as 0xFF0000.
uint32_t rgb(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * FrameTest::kWidth + x] & 0xFFFFFF; }

/// The pixel centre (x, y) of the target in clip space (y up).
void centre(int x, int y, double& cx, double& cy) {
    cx = (x + 0.5) / FrameTest::kWidth * 2 - 1;
    // Row 0 is the top of the target. With 32 rows, row 14 has its centre at 1 - 14.5 / 32 * 2 =
    // 0.09375.
    cy = 1 - (y + 0.5) / FrameTest::kHeight * 2;
}

/// Signed edge functions of a clip-space triangle at a point: inside (either winding) when all agree;
/// `margin` is the smallest distance to an edge, in pixels.
bool insideTriangle(const float* a, const float* b, const float* c, double px, double py, double& margin) {
    const float* v[3] = {a, b, c};
    double e[3];
    margin = 1e9;
    for (int i = 0; i < 3; ++i) {
        const float* p = v[i];
        const float* q = v[(i + 1) % 3];
        // Clip space is 2 wide and 2 high, so half the target's size turns a difference into
        // pixels. The margin below then comes out in pixels too.
        double ex = (q[0] - p[0]) * FrameTest::kWidth / 2, ey = (q[1] - p[1]) * FrameTest::kHeight / 2;
        double dx = (px - p[0]) * FrameTest::kWidth / 2, dy = (py - p[1]) * FrameTest::kHeight / 2;
        // A cross product: its sign tells the side of the edge, and its size is the edge's length
        // times the point's distance from it.
        e[i] = ex * dy - ey * dx;
        // The distance is to the endless line through the edge. A point far beyond the edge's ends
        // can therefore get a small margin as well, which merely makes the caller skip a few more
        // pixels.
        margin = std::min(margin, std::abs(e[i]) / std::hypot(ex, ey));
    }
    // Random triangles come in both windings, so three positive or three negative signs count as
    // inside. A point exactly on an edge counts as outside.
    return (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
}

// The material is built on the address of the opaque pass, so a test that changes the pass, as the
// tile test does with uvColour, changes what the material draws.
class ImmediateDrawTest : public FrameTest {
protected:
    TestPass opaque{0, 0, Blend::Opaque};
    TestMaterial material{&opaque, "m", nullptr};
};

TEST_F(ImmediateDrawTest, TriangleListsMatchABruteForceRasteriser) {
    // A fixed seed gives the same triangles in every run. Coordinates go up to 1.2, past the edge
    // of the target, so triangles that need clipping can occur.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(-1.2f, 1.2f);
    for (int round = 0; round < 6; ++round) {
        clearBlack();
        constexpr int kVertices = 9;
        std::vector<float> xyzuv;
        std::vector<uint32_t> colours;
        for (int i = 0; i < kVertices; ++i) {
            // Five floats a vertex: x, y, z, u, v.
            xyzuv.insert(xyzuv.end(), {coord(random), coord(random), 0.5f, 0, 0});
            colours.insert(colours.end(), {kRedNative, 0x12345678u});  // every second entry is read
        }
        const uint16_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        Context::drawTriangleList2(&material, Context::kDrawNone, xyzuv.data(), colours.data(), kVertices, indices, 3);
        // One record for each triangle, queued and not yet drawn; the flush on the next line
        // paints them.
        ASSERT_EQ(GetRenderQueue().bucket(0).records().size(), 3u);
        FlushDrawBucket(nullptr, 0);
        auto p = pixels();
        int checked = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                double cx, cy, nearest = 1e9;
                centre(x, y, cx, cy);
                bool covered = false;
                for (int t = 0; t < 3; ++t) {
                    double margin;
                    // Three vertices of five floats make 15 floats a triangle, so triangle 1
                    // starts at 15, 20 and 25. The |= calls the function even when the pixel is
                    // already covered, which a short-circuiting || would not, and so the margin of
                    // every triangle is known. As all are the same opaque red, their union is the
                    // whole expected picture.
                    covered |= insideTriangle(&xyzuv[15 * t], &xyzuv[15 * t + 5], &xyzuv[15 * t + 10], cx, cy, margin);
                    nearest = std::min(nearest, margin);
                }
                if (nearest < 0.02) {
                    continue;  // on an edge: left to the fill rule and the snapping of vertices
                }
                ++checked;
                ASSERT_EQ(rgb(p, x, y), covered ? 0xFF0000u : 0u) << "round " << round << " pixel " << x << "," << y;
            }
        }
        // Guards against a test that passes by skipping: of 32 x 32 = 1024 pixels more than 921
        // must have been compared.
        EXPECT_GT(checked, kWidth * kHeight * 9 / 10);
    }
}

TEST_F(ImmediateDrawTest, TilesCoverTheirRectangleWithTheirTextureCoordinates) {
    // Makes the pass write the texture coordinates as colour, u in red and v in green, so one
    // readback shows both the rectangle and its coordinates.
    opaque.uvColour = true;
    // Clip-space tile from (-0.5, -0.25) to (0.5, 0.75): pixel centres x in [8, 24), y in [4, 20).
    Context::drawTile(-0.5f, -0.25f, 1.0f, 1.0f, 0.5f, &material, kRedNative, 0.0f, 0.0f, 1.0f, 1.0f);
    // A tile is queued as two triangles.
    ASSERT_EQ(GetRenderQueue().bucket(0).records().size(), 2u);
    FlushDrawBucket(nullptr, 0);
    auto p = pixels();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool inside = x >= 8 && x < 24 && y >= 4 && y < 20;
            uint32_t px = rgb(p, x, y);
            if (!inside) {
                ASSERT_EQ(px, 0u) << x << "," << y;
                continue;
            }
            // u grows with x, v with clip y (the tile's second row is at y + dy).
            double u = (x + 0.5 - 8) / 16, v = (20 - (y + 0.5)) / 16;
            // The pixel in column 8 has u = 0.5 / 16, about 8 of 255. The tolerance of 1.5 leaves
            // room for interpolation and for rounding to eight bits.
            EXPECT_NEAR(double(px >> 16 & 0xFF), u * 255, 1.5) << x << "," << y;
            EXPECT_NEAR(double(px >> 8 & 0xFF), v * 255, 1.5) << x << "," << y;
        }
    }
}

TEST_F(ImmediateDrawTest, BlendedTileFollowsTheBlendFormula) {
    TestPass alpha{0, 0, Blend::Alpha};
    TestMaterial blended{&alpha, "b", nullptr};
    // Both tiles start at (-1, -1) and are 2 wide and high, so they cover the whole target and any
    // pixel will do for the check.
    Context::drawTile(-1, -1, 2, 2, 0.5f, &material, 0xFF0000FFu, 0, 0, 1, 1);        // red
    Context::drawTile(-1, -1, 2, 2, 0.5f, &blended, 0x4000FF00u, 0, 0, 1, 1);        // green, alpha 64
    // Just the two triangles of the second tile; those of the first went to the bucket of the
    // opaque pass.
    EXPECT_EQ(GetRenderQueue().bucket(kBucketBlended).records().size(), 2u);
    // The result depends on the order: the opaque red has to be down before the green is blended
    // over it. With alpha 64 of 255 that leaves red at 191 and green at 64. The flush must also
    // leave the buckets empty.
    Context::renderFlush();
    const uint32_t px = rgb(pixels(), 5, 5);
    const double a = 64.0 / 255.0;
    EXPECT_NEAR(double(px >> 16 & 0xFF), 255 * (1 - a), 1.0);
    EXPECT_NEAR(double(px >> 8 & 0xFF), 255 * a, 1.0);
    for (int b = 0; b < kDrawBucketCount; ++b) {
        EXPECT_TRUE(GetRenderQueue().bucket(b).records().empty()) << b;
    }
}

TEST_F(ImmediateDrawTest, DepthKeysAreTheNearestVertexAfterTheTransform) {
    // The translation stands in the last four floats, so a vertex is multiplied as a row from the
    // left.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 5, 1};  // translation (3, -2, 5)
    d3d11context.SetTransform(HALTS_VIEW, view);
    const float xyzuv[] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0};
    // Two entries for each of the four vertices, as the draw expects.
    const uint32_t colours[8] = {};
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    Context::drawTriangleList2(&material, Context::kDrawRenderView, xyzuv, colours, 4, indices, 2);
    // The key is a squared distance from the origin of view space. The four vertices give 38, 45,
    // 35 and 42, and both triangles use vertex 2, so both keys are 35.
    auto squared = [&](int i) {
        double x = xyzuv[5 * i] + 3, y = xyzuv[5 * i + 1] - 2, z = xyzuv[5 * i + 2] + 5;
        return x * x + y * y + z * z;
    };
    const std::vector<float>& keys = GetRenderQueue().bucket(0).keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys[0], float(std::min({squared(0), squared(1), squared(2)})));
    EXPECT_FLOAT_EQ(keys[1], float(std::min({squared(1), squared(3), squared(2)})));
    Context::drawTriangleList2(&material, Context::kDrawNone, xyzuv, colours, 4, indices, 2);
    // Key 2 belongs to the first triangle of the second call. Untransformed, its vertex 0 lies at
    // the origin, which makes the nearest distance 0.
    EXPECT_FLOAT_EQ(GetRenderQueue().bucket(0).keys()[2], 0.0f) << "mode -1 leaves positions as given";
}

TEST_F(ImmediateDrawTest, LinesPairsStripsAndLoops) {
    TestPass unlit{0, kBucketUnlit, Blend::Opaque};
    TestMaterial lines{&unlit, "l", nullptr};
    struct Case {
        int lineMode;
        int points;
        size_t segments;
    };
    const float xyz[] = {-1, 0.1f, 0.5f, 1, 0.1f, 0.5f, 0.5f, 0.9f, 0.5f, -0.5f, -0.7f, 0.5f};
    // Mode 0 draws separate pairs and drops an odd point, so 3 points give 1 segment. Mode 2 is a
    // strip, with one segment fewer than points. Mode 4 is a loop that adds the closing segment,
    // so 3 points give 3, and a single point still gives 1, back to itself.
    for (Case c : {Case{4, 3, 3}, Case{0, 3, 1}, Case{2, 1, 0}, Case{2, 4, 3}, Case{0, 4, 2}, Case{4, 1, 1}}) {
        // Emptied for each case, so the count below is that of one call.
        ResetDrawBuckets();
        Context::drawLines(&lines, Context::kDrawNone, xyz, c.points, 3.0f, kRedNative, c.lineMode);
        const DrawBucket& b = GetRenderQueue().bucket(kBucketUnlit);
        ASSERT_EQ(b.records().size(), c.segments) << "mode " << c.lineMode << " points " << c.points;
        for (const DrawRecord& r : b.records()) {
            EXPECT_TRUE(r.isLine());
        }
    }
    // Drops the segments of the last case, which would otherwise be painted along with the line
    // checked here.
    ResetDrawBuckets();
    clearBlack();
    // Only the first two points are used, from x = -1 to 1. The line's height falls at (1 - 0.1) *
    // 16 = 14.4 rows from the top.
    Context::drawLines(&lines, Context::kDrawNone, xyz, 2, 1.0f, kRedNative, 0);  // along y = 0.1: row 14
    Context::renderFlush();
    auto p = pixels();
    EXPECT_EQ(rgb(p, 10, 14), 0xFF0000u);
    EXPECT_EQ(rgb(p, 10, 20), 0u);
}

TEST_F(ImmediateDrawTest, RefusedCases) {
    dornel::test::LogCapture log(1);
    const uint16_t beyond[] = {0, 1, 4};
    // Four vertices allow the indices 0 to 3, so 4 is the first one refused. The indices have to
    // be checked before anything is queued, as the next check shows.
    EXPECT_EQ(fatalLine([&] { Context::batchTriangles(&material, -1, Context::scratchVertices(), 4, beyond, 1); }),
              "ERROR: batchTriangles: index 4 of triangle 0 is beyond the batch of 4 vertices");
    EXPECT_TRUE(GetRenderQueue().bucket(0).records().empty()) << "nothing queued";

    const float xyz[6] = {};
    // Lines are accepted only from a material whose pass names the unlit bucket, and the shared
    // material draws into bucket 0.
    EXPECT_EQ(fatalLine([&] { Context::drawLines(&material, -1, xyz, 2, 1, 0, 0); }),
              "ERROR: drawLines: the material's pass draws into bucket 0; lines need bucket 2");

    // A material without a pass is not fatal: the draw is dropped and a line is logged.
    TestMaterial noPass{nullptr, "none", nullptr};
    Context::drawTile(0, 0, 1, 1, 0, &noPass, 0, 0, 0, 1, 1);
    EXPECT_TRUE(log.contains("batchTriangles: the material has no pass for the current technique"));

    TestPass decal{0, kBucketDecal, Blend::Opaque};
    TestMaterial decalMaterial{&decal, "d", nullptr};
    // Forgets the message of the case before, because here the tile must be dropped with no
    // message.
    log.clear();
    Context::drawTile(0, 0, 1, 1, 0, &decalMaterial, 0, 0, 0, 1, 1);
    EXPECT_TRUE(GetRenderQueue().bucket(kBucketDecal).records().empty()) << "bucket 1 draws no tiles";
    EXPECT_TRUE(log.lines().empty());

    // Room for one vertex more than the scratch buffer takes, with five floats and two colours
    // each.
    std::vector<float> many(5 * (Context::kScratchVertices + 1));
    std::vector<uint32_t> colours(2 * (Context::kScratchVertices + 1));
    log.clear();
    // The triangle count is 0, so the number of vertices alone has to bring the refusal.
    Context::drawTriangleList2(&material, -1, many.data(), colours.data(), Context::kScratchVertices + 1, beyond, 0);
    EXPECT_TRUE(log.contains("drawTriangleList : too many vertices!"));
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

/// Pixels whose centres lie inside an axis-aligned clip-space box.
std::vector<bool> boxCoverage(double x0, double y0, double x1, double y1, std::vector<bool>* nearEdge) {
    std::vector<bool> out(size_t(FrameTest::kWidth) * FrameTest::kHeight);
    // Sized here, so the caller can pass an empty vector; it is indexed like the returned one, row
    // by row.
    nearEdge->assign(out.size(), false);
    for (int y = 0; y < FrameTest::kHeight; ++y) {
        for (int x = 0; x < FrameTest::kWidth; ++x) {
            double cx, cy;
            centre(x, y, cx, cy);
            size_t i = size_t(y) * FrameTest::kWidth + x;
            out[i] = cx > x0 && cx < x1 && cy > y0 && cy < y1;
            // Two hundredths of a pixel in clip units: 2 / 32 * 0.02 = 0.00125 for a target 32
            // wide. Pixels closer to a side than this are left to the fill rule.
            const double px = 2.0 / FrameTest::kWidth * 0.02;
            (*nearEdge)[i] = std::min({std::abs(cx - x0), std::abs(cx - x1), std::abs(cy - y0), std::abs(cy - y1)}) < px;
        }
    }
    return out;
}

class SpriteDrawTest : public ImmediateDrawTest {
protected:
    // Compares the target with a red box on black and leaves out the pixels too close to a side.
    // The box is in clip space with y up, so y0 is its lower side. A failed ASSERT leaves this
    // helper, but the calling test goes on.
    void expectBox(double x0, double y0, double x1, double y1, const char* what) {
        std::vector<bool> near;
        std::vector<bool> want = boxCoverage(x0, y0, x1, y1, &near);
        auto p = pixels();
        for (size_t i = 0; i < want.size(); ++i) {
            if (!near[i]) {
                ASSERT_EQ(p[i] & 0xFFFFFF, want[i] ? 0xFF0000u : 0u) << what << " pixel " << i % kWidth << ","
                                                                      << i / kWidth;
            }
        }
    }
};

TEST_F(SpriteDrawTest, SquaresOblongsAndTheOffsetUsedOnce) {
    // For w = 0.5 the sides therefore lie about 0.354 from the centre. An oblong follows another
    // rule: its w and h are the half sizes themselves, so 0.5 by 0.25 reaches from -0.5 to 0.5 and
    // from -0.25 to 0.25.
    const double half = 0.5 / std::sqrt(2.0);  // a square's corners lie at distance w from its centre
    struct Case {
        const char* name;
        float w, h, angle, offset;
        double x0, y0, x1, y1;
    };
    const double pi = 3.141592653589793;
    // An offset of -1 means that none is set. In the last case the offset 0.5 at angle 0 moves the
    // centre down to y = -0.5, so the box with half height 0.125 spans -0.625 to -0.375.
    const Case cases[] = {
        {"square", 0.5f, 0.5f, 0, -1, -half, -half, half, half},
        {"square turned 90 degrees", 0.5f, 0.5f, float(pi / 2), -1, -half, -half, half, half},
        {"oblong", 0.5f, 0.25f, 0, -1, -0.5, -0.25, 0.5, 0.25},
        {"oblong turned 90 degrees", 0.5f, 0.25f, float(pi / 2), -1, -0.25, -0.5, 0.25, 0.5},
        {"offset along the angle", 0.25f, 0.125f, 0, 0.5f, -0.25, -0.625, 0.25, -0.375},
    };
    // The counter runs on across tests, so the check at the end uses the difference: one sprite
    // for each of the five cases.
    const uint32_t before = RenderStats::counters().sprites;
    for (const Case& c : cases) {
        clearBlack();
        // Mode and material are given here and not with the push, so this call has to come first.
        Context::drawBeginSprites(Context::kDrawNone, &material);
        if (c.offset >= 0) {
            Context::pendingSpriteOffset[0] = 0;
            Context::pendingSpriteOffset[1] = c.offset;
        }
        Context::drawPushSprite(0, 0, 0.5f, c.w, c.h, kRedNative, c.angle, 0, 0, 1, 1, nullptr, nullptr);
        // A sprite is one record, unlike a tile, which takes two.
        ASSERT_EQ(GetRenderQueue().bucket(0).records().size(), 1u);
        EXPECT_TRUE(GetRenderQueue().bucket(0).records()[0].isSprite());
        FlushDrawBucket(nullptr, 0);
        expectBox(c.x0, c.y0, c.x1, c.y1, c.name);
    }
    // 9999 in the first element stands for no offset waiting.
    EXPECT_EQ(Context::pendingSpriteOffset[0], 9999.0f) << "the offset is used once";
    EXPECT_EQ(RenderStats::counters().sprites - before, 5u);
}

/// What a push left in bucket 0: the vertex bytes, each record's vertices and material, the keys.
struct QueuedSprites {
    std::vector<uint8_t> bytes;
    std::vector<std::array<uint32_t, 3>> records;
    std::vector<uint32_t> keys;  ///< their bits, so that NaN keys compare too
    uint32_t counted = 0;

    // Copies what the push queued, then empties the buckets. The next push starts from vertex 0
    // again, so two snapshots can be compared number by number.
    static QueuedSprites take(uint32_t countedBefore) {
        const DrawBucket& b = GetRenderQueue().bucket(0);
        QueuedSprites q{b.vertexBytes(), {}, {}, RenderStats::counters().sprites - countedBefore};
        for (const DrawRecord& r : b.records()) {
            q.records.push_back({r.v[0], r.v[1], r.v[2]});
        }
        for (float key : b.keys()) {
            // As floats, two NaN keys would compare unequal even with the same bits.
            q.keys.push_back(std::bit_cast<uint32_t>(key));
        }
        ResetDrawBuckets();
        return q;
    }
};

TEST_F(SpriteDrawTest, ASpanQueuesWhatItsSpritesQueueOneAtATime) {
    ASSERT_NE(context, nullptr);
    // Turns by a proper rotation (0.8 and 0.6 have squares that add up to 1) and moves as well, so
    // a span that treats the view differently from single sprites gives other bytes.
    const float view[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 3, -2, 7, 1};
    context->SetTransform(HALTS_VIEW, view);
    const float textured = 2.0f;  // a centre u above 1.001 takes the main light as its normal
    // Squares, oblongs, flat sprites (a negative width), textured ones, angles past a turn and not finite,
    // centres on the axes (where a zero offset still sets the sign of a zero coordinate) and not a number.
    std::vector<PushedSprite> sprites = {
        {0.5f, 0.25f, 0.5f, 0.3f, 0.3f, 0.7f, 0, 0, 1, 1, {1, 2, 3, 4, 5}},
        {-0.0f, -0.0f, 0.4f, 0.2f, 0.1f, 2.0f, 0.25f, 0.25f, 0.5f, 0.5f, {6, 7, 8, 9, 10}},
        {0.0f, -0.75f, 0.6f, -0.4f, 0.4f, 40.0f, 0, 0, 1, 1, {11, 12, 13, 14, 15}},
        {0.1f, 0.2f, 0.3f, 0.25f, 0.25f, 3.0f, textured, textured, textured, textured, {16, 17, 18, 19, 20}},
        {-0.3f, 0.0f, 0.9f, 0.5f, 0.2f, std::numeric_limits<float>::infinity(), 0, 0, 1, 1, {21, 22, 23, 24, 25}},
        {0.2f, 0.3f, 0.1f, -0.1f, -0.1f, 1e9f, textured, 0, textured, 1, {26, 27, 28, 29, 30}},
        {-0.6f, -0.4f, 0.2f, 0.15f, 0.15f, -1e-20f, 0, 0, 1, 1, {31, 32, 33, 34, 35}},
        // A signalling NaN comes out of the sum quiet, as any NaN the offset is added to.
        {std::numeric_limits<float>::signaling_NaN(), 0.5f, 0.2f, 0.1f, 0.1f, 0.5f, 0, 0, 1, 1, {36, 37, 38, 39, 40}},
    };
    for (int mode : {Context::kDrawNone, Context::kDrawWorldView, Context::kDrawRenderView}) {
        // Both ways begin with the same mode, material and waiting offset, so any difference comes
        // from the push itself.
        const auto push = [&](bool asSpan) {
            Context::drawBeginSprites(mode, &material);
            Context::pendingSpriteOffset[0] = 0;
            Context::pendingSpriteOffset[1] = 0.125f;
            const uint32_t before = RenderStats::counters().sprites;
            if (asSpan) {
                Context::drawPushSprites(sprites.data(), static_cast<int>(sprites.size()));
            } else {
                // The waiting offset is used up by the first of these calls; the span has to treat
                // its sprites the same way and move just the first.
                for (const PushedSprite& s : sprites) {
                    Context::drawPushSprite(s.x, s.y, s.z, s.w, s.h, 0, s.angle, s.uMin, s.vMin, s.uMax, s.vMax,
                                            nullptr, s.colours);
                }
            }
            EXPECT_EQ(Context::pendingSpriteOffset[0], 9999.0f) << "the offset is used once";
            return QueuedSprites::take(before);
        };
        // The two runs follow one another, and each take leaves the buckets empty for the next.
        const QueuedSprites single = push(false), span = push(true);
        ASSERT_EQ(single.records.size(), sprites.size());
        for (size_t i = 0; i < sprites.size(); ++i) {
            // A sprite has five vertices with the centre first, so sprite 2 must name vertex 10.
            EXPECT_EQ(single.records[i][1], 5 * i) << "sprite " << i << " names its own centre";
        }
        // Compared byte for byte, so the sign of a zero and the bits of a NaN have to agree too.
        EXPECT_EQ(span.bytes, single.bytes) << "mode " << mode;
        EXPECT_EQ(span.records, single.records) << "mode " << mode;
        EXPECT_EQ(span.keys, single.keys) << "mode " << mode;
        EXPECT_EQ(span.counted, single.counted);
        EXPECT_EQ(span.counted, sprites.size());
        if (mode == Context::kDrawNone) {
            // The centres against the rule: the first sprite moved by the offset along its angle, the rest
            // by an offset of 0, which leaves a coordinate as it is unless it is a zero.
            const auto* v = reinterpret_cast<const ImmediateVertex*>(single.bytes.data());
            for (size_t i = 0; i < sprites.size(); ++i) {
                const float d = i == 0 ? 0.125f : 0.0f;
                // The angle is rounded to a float in degrees before it is scaled. The rounding is
                // part of the rule, because for large angles it can decide which table entry is
                // used.
                const float degrees = static_cast<float>(sprites[i].angle * 57.29577951308232);
                // The factor is (2^32 - 1) / 360, a hair less than a full 32-bit turn. Exactly 90
                // degrees gives 1073741823.75, which is cut to 1073741823 and so picks entry 1023,
                // not 1024.
                double turn = std::fmod(static_cast<double>(degrees) * 11930464.708333334, 4294967296.0);
                // For an infinite angle fmod gives NaN, which is taken as angle 0 here.
                turn = std::isfinite(turn) ? (turn < 0 ? turn + 4294967296.0 : turn) : 0;
                // The top 12 of the 32 bits choose one of the 4096 entries.
                const uint32_t entry = static_cast<uint32_t>(turn) >> 20;
                const float x = sprites[i].x + d * static_cast<float>(SinCosTable4096.sin[entry]);
                const float y = sprites[i].y - d * static_cast<float>(SinCosTable4096.cos[entry]);
                // Bits are compared because a float comparison takes -0 for 0 and calls a NaN
                // unequal to itself.
                EXPECT_EQ(std::bit_cast<uint32_t>(v[5 * i].x), std::bit_cast<uint32_t>(x)) << "sprite " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(v[5 * i].y), std::bit_cast<uint32_t>(y)) << "sprite " << i;
            }
        }
    }
    // Takes the rotated view off the context again, so that later draws don't go through it.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    context->SetTransform(HALTS_VIEW, identity);
}

TEST_F(SpriteDrawTest, NormalsAndSizesFollowThePlainRuleForEveryValue) {
    ASSERT_NE(context, nullptr);
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The textured sprites take the main light, (0, 0, 1) with no hook, through the view: its third row,
    // whose values lie past the clamp and include a NaN.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 1.5f, -0.6f, nan, 0, 0, 0, 0, 1};
    // The third row should be stored as 32767 (1.5 clamped to 1), -19660 (-0.6 * 32767, cut) and 0
    // for the NaN.
    context->SetTransform(HALTS_VIEW, view);
    /// A lane as the rule stores it: clamped to [-1, 1], times 32767, truncated; a NaN lane stores 0.
    const auto stored = [](float n) {
        // NaN is caught first: clamp would let it through, and converting it to an integer is
        // undefined.
        return std::isnan(n) ? int16_t{0} : static_cast<int16_t>(std::clamp(n, -1.0f, 1.0f) * 32767.0f);
    };
    struct Case {
        float x, y, w;
        bool textured;
    };
    // Values chosen for their edges. Squaring -3e38 overflows to infinity, so the division makes
    // the normal 0 in all lanes. An infinite x gives infinity over infinity, a NaN lane that is
    // stored as 0. The widths run from far below the smallest size to infinity.
    const Case cases[] = {
        {0.5f, 0.25f, 0.3f, false},  {0.0f, 0.0f, -500.0f, false}, {-3e38f, 2e38f, 1e-5f, false},
        {inf, 0.0f, inf, false},     {nan, 1.0f, 0.3f, false},     {1e-30f, -1e-30f, 2.0f, false},
        {100.0f, -100.0f, 7.5f, false}, {0.2f, 0.1f, 0.25f, true},
    };
    std::vector<PushedSprite> sprites;
    for (const Case& c : cases) {
        // Textured sprites get u from 2 to 3 and the others from 0 to 1, which puts them on either
        // side of the 1.001 limit.
        const float u = c.textured ? 2.0f : 0.0f;
        sprites.push_back({c.x, c.y, 0.5f, c.w, c.w, 0.3f, u, u, u + 1, u + 1, {}});
    }
    Context::drawBeginSprites(Context::kDrawNone, &material);
    Context::drawPushSprites(sprites.data(), static_cast<int>(sprites.size()));
    // A copy, so the vertices read below outlast the reset of the buckets.
    const std::vector<uint8_t> bytes = GetRenderQueue().bucket(0).vertexBytes();
    ResetDrawBuckets();
    // Fatal, because the loop reads five vertices for each sprite and would run past the end of a
    // shorter buffer.
    ASSERT_EQ(bytes.size(), sizeof(ImmediateVertex) * 5 * sprites.size());
    const auto* v = reinterpret_cast<const ImmediateVertex*>(bytes.data());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Case& c = cases[i];
        float n[3] = {view[8], view[9], view[10]};
        if (!c.textured) {
            // The normal is (x, y, 0.05) brought to length 1: a sprite at the origin faces
            // straight along z, and others lean outwards the farther they lie from it.
            const float length = std::sqrt(c.x * c.x + c.y * c.y + 0.05f * 0.05f);
            n[0] = c.x / length, n[1] = c.y / length, n[2] = 0.05f / length;
        }
        // The size is the width without its sign, held between 0.01 and 255, in steps of 1/256.
        // Width -500 stores 255 * 256 = 65280, 7.5 stores 1920, and 1e-5 is raised to 0.01 and
        // stores 2.
        const auto size = static_cast<uint16_t>(std::min(std::max(std::fabs(c.w), 0.01f), 255.0f) * 256.0f);
        // The five vertices of a sprite share one normal and one size.
        for (size_t k = 0; k < 5; ++k) {
            const ImmediateVertex& got = v[5 * i + k];
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(got.normal[j], stored(n[j])) << "sprite " << i << " vertex " << k << " lane " << j;
            }
            EXPECT_EQ(got.size, size) << "sprite " << i << " vertex " << k;
        }
    }
    // The view holding a NaN must not stay on the context.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    context->SetTransform(HALTS_VIEW, identity);
}

}  // namespace
}  // namespace corelib::testing
