/*
 * Queues primitives and materials into the draw buckets, flushes them and checks pixels read back
 * from the target, the log the materials write and the commits their passes count. A batch is
 * opened first, its vertices are written through the returned pointer, and primitives then name
 * vertices by their number within it. Flushing draws a bucket and empties it, while a reset
 * empties without drawing. The render queue is shared state, so cases run in a loop have to leave
 * it empty. The last fixture works out the expected draws from the queued records, which must
 * happen before the flush removes them.
 */
#include "FrameFixture.h"

#include "frame/RenderQueue.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/PersonalParams.h"
#include "render/RenderSettings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <functional>
#include <numeric>
#include <random>

namespace corelib::testing {
namespace {

// Vertex colours are bytes in the order red, green, blue, alpha, while a pixel read back holds red
// in bits 16 to 23. The same red is therefore written differently in the two constants.
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint32_t kRedPixel = 0xFFFF0000u;
constexpr uint32_t kBlack = 0x00000000u;

// Rows are stored from the top, each kWidth pixels long. The alpha byte is masked off, so an
// expected value with alpha must be masked as well before it is compared.
uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * FrameTest::kWidth + x] & 0x00FFFFFF; }

/// A triangle covering the whole target at depth z (its nearest vertex at squared distance 2 + z * z).
void fullScreen(float z, float out[3][3]) {
    // The long edge runs along x + y = 2 and touches the target only at its corner (1, 1), so the
    // whole square from -1 to 1 is inside.
    const float v[3][3] = {{-1, -1, z}, {3, -1, z}, {-1, 3, z}};
    std::copy(&v[0][0], &v[0][0] + 9, &out[0][0]);
}

class DrawBucketTest : public FrameTest {};

TEST_F(DrawBucketTest, TriangleCoversItsHalfOfTheTarget) {
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    const float left[3][3] = {{-1, -1, 0.5f}, {0, -1, 0.5f}, {-1, 3, 0.5f}};  // x < 0 is the left half near the bottom
    const float strip[3][3] = {{-1, -1, 0.5f}, {0, -1, 0.5f}, {0, 1, 0.5f}};
    triangle(0, material, left, kRed);
    triangle(0, material, strip, kRed);
    FlushDrawBucket(nullptr, 0);
    auto p = pixels();
    for (int y = 0; y < kHeight; ++y) {
        // Column 4 has its centre at clip x = 4.5 / 32 * 2 - 1 = -0.72. The first triangle still
        // reaches x = -0.5 at the top of the target, so this column is covered in every row;
        // column 27, at +0.72, is touched by neither triangle.
        EXPECT_EQ(at(p, 4, y), kRedPixel & 0xFFFFFF) << y;
        EXPECT_EQ(at(p, 27, y), kBlack) << y;
    }
    EXPECT_TRUE(GetRenderQueue().bucket(0).records().empty());
    EXPECT_EQ(material.lastMipBias, -1.0f);
}

TEST_F(DrawBucketTest, LineDrawsOneRowAndTrianglesOfItsRunStayFilled) {
    TestPass pass(0, kBucketUnlit, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    DrawBucket& b = GetRenderQueue().bucket(kBucketUnlit);
    // A horizontal line through the middle of row 8, then a triangle over the right half of the same run.
    auto* v = static_cast<Vertex4*>(b.BeginBatch(&material, nullptr, 5));
    ASSERT_NE(v, nullptr);
    // Aims at the centre of the pixel row: 1 - 8.5 / 32 * 2 = 0.46875. A line on the border
    // between two rows could fall into either.
    const float y8 = 1.0f - (8.5f / kHeight) * 2.0f;
    v[0] = {-1, y8, 0.5f, {0, 255, 0, 255}, 0, 0, {}};
    v[1] = {0, y8, 0.5f, {0, 255, 0, 255}, 0, 0, {}};
    v[2] = {0, -1, 0.5f, {255, 0, 0, 255}, 0, 0, {}};
    v[3] = {3, -1, 0.5f, {255, 0, 0, 255}, 0, 0, {}};
    v[4] = {0, 3, 0.5f, {255, 0, 0, 255}, 0, 0, {}};
    // Numbers count from the start of the batch: the line takes vertices 0 and 1, and the triangle
    // the three after them.
    b.AddLine(0);
    b.AddTriangle(2, 3, 4);
    FlushDrawBucket(nullptr, kBucketUnlit);
    auto p = pixels();
    EXPECT_EQ(at(p, 5, 8), 0x00FF00u);
    // Row 20 on the left stays black, which shows that the line's vertices were not filled as a
    // triangle.
    EXPECT_EQ(at(p, 5, 20), kBlack);
    EXPECT_EQ(at(p, 24, 20), 0xFF0000u) << "the triangle after a line is drawn as a triangle";
    EXPECT_EQ(at(p, 24, 3), 0xFF0000u);
    EXPECT_EQ(pass.commits, 2) << "a run is cut where the primitive kind changes";
}

TEST_F(DrawBucketTest, SpriteIsAFanOfFourTrianglesAroundItsCentre) {
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    DrawBucket& b = GetRenderQueue().bucket(0);
    auto* v = static_cast<Vertex4*>(b.BeginBatch(&material, nullptr, 5));
    ASSERT_NE(v, nullptr);
    // Centre, then a diamond's corners: right, top, left, bottom.
    const float corners[5][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}, {0, -0.5f}};
    for (int i = 0; i < 5; ++i) {
        v[i] = {corners[i][0], corners[i][1], 0.5f, {0, 0, 255, 255}, 0, 0, {}};
    }
    b.AddSprite(1.0f);
    FlushDrawBucket(nullptr, 0);
    auto p = pixels();
    // Inside the diamond |x| + |y| < 0.5 in clip units, i.e. within 8 pixels of the centre.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float cx = (x + 0.5f) / kWidth * 2 - 1, cy = 1 - (y + 0.5f) / kHeight * 2;
            const float d = std::abs(cx) + std::abs(cy);
            // Pixels between 0.45 and 0.55 are left unchecked, since the diamond's edge passes
            // through them and their coverage depends on rasterisation.
            if (d < 0.45f) {
                EXPECT_EQ(at(p, x, y), 0x0000FFu) << x << "," << y;
            } else if (d > 0.55f) {
                EXPECT_EQ(at(p, x, y), kBlack) << x << "," << y;
            }
        }
    }
}

// Every primitive names vertices of its batch: a line or a sprite that reaches past them is refused, as a
// triangle is, and nothing is recorded for it.
TEST_F(DrawBucketTest, PrimitivesPastTheBatchAreRefused) {
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    DrawBucket& b = GetRenderQueue().bucket(0);
    struct Case {
        const char* what;
        uint32_t vertices;
        std::function<void()> add;
    };
    // Three of the cases miss by a single vertex: a line from 2 needs vertex 3 of a batch holding
    // 0 to 2, a sprite needs five vertices and gets four, and a triangle names 3 where 2 is the
    // last. The huge start number checks that large values are refused too.
    const Case cases[] = {
        {"a line from the last vertex", 3, [&] { b.AddLine(2); }},
        {"a line from past the end", 3, [&] { b.AddLine(0xFFFFFFF0u); }},
        {"a sprite of four vertices", 4, [&] { b.AddSprite(1.0f); }},
        {"a triangle past the end", 3, [&] { b.AddTriangle(0, 1, 3); }},
    };
    for (const Case& c : cases) {
        ASSERT_NE(b.BeginBatch(&material, nullptr, c.vertices), nullptr) << c.what;
        // Counted after the batch is opened, so the comparison below sees only what the refused
        // primitive might have added.
        const size_t records = b.records().size();
        EXPECT_THROW(c.add(), const char*) << c.what;
        EXPECT_EQ(b.records().size(), records) << c.what;
        // The refused primitive leaves its batch open with vertices in it; the reset lets the next
        // case start from an empty bucket.
        ResetDrawBuckets();
    }
    // The limit itself is allowed: with five vertices a line from 3 uses 3 and 4, and the sprite
    // uses all of them. Primitives of one batch may share vertices.
    ASSERT_NE(b.BeginBatch(&material, nullptr, 5), nullptr);
    b.AddLine(3);  // the last two vertices
    b.AddSprite(1.0f);
    EXPECT_EQ(b.records().size(), 2u);
    ResetDrawBuckets();
}

/// Bucket 3 with one material per triangle: the order of the materials' binds is the drawing order.
class BlendedOrderTest : public FrameTest {
protected:
    void queue(const std::vector<float>& depths) {
        for (size_t i = 0; i < depths.size(); ++i) {
            // Records hold plain pointers to materials, so each one is allocated on its own and
            // keeps its address when the vector grows.
            materials.push_back(std::make_unique<TestMaterial>(&pass, std::to_string(i), &log));
            float tri[3][3];
            fullScreen(depths[i], tri);
            // Material 0 is (0, 255, 0) and material 1 is (40, 195, 90), both with alpha 128. For
            // large i the casts wrap round, which does no harm where only the order is compared.
            const uint8_t colour[4] = {uint8_t(40 * i), uint8_t(255 - 60 * i), uint8_t(90 * i), 128};
            triangle(kBucketBlended, *materials.back(), tri, colour);
        }
    }
    /// Far to near; among equal keys the later one first (records are taken from the end of a stable sort).
    static std::vector<std::string> bruteForceOrder(const std::vector<float>& depths) {
        std::vector<size_t> order(depths.size());
        std::iota(order.begin(), order.end(), 0);
        // The nearest vertex is (-1, -1, z), hence 1 + 1 + z * z. Depths 0.5, 0.9 and 0.7 give
        // 2.25, 2.81 and 2.49, so the order is 1, 2, 0. The sum is a float, so depths that round
        // to one key fall under the rule for ties.
        auto key = [&](size_t i) { return 2.0f + depths[i] * depths[i]; };
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return key(a) != key(b) ? key(a) > key(b) : a > b;
        });
        std::vector<std::string> names;
        for (size_t i : order) {
            names.push_back(std::to_string(i));
        }
        return names;
    }
    // Declared before the materials, which hold its address, so that it is destroyed after them.
    TestPass pass{0, 0, Blend::Alpha};
    std::vector<std::unique_ptr<TestMaterial>> materials;
    std::vector<std::string> log;
};

TEST_F(BlendedOrderTest, FarToNearAgreesWithBruteForce) {
    // The fixed seed gives the same depths on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> depth(0.0f, 1.0f);
    std::vector<float> depths;
    for (int i = 0; i < 300; ++i) {
        // Thirty of the 300 triangles share depth 0.25, enough to exercise the order among equal
        // keys.
        depths.push_back(i % 10 == 3 ? 0.25f : depth(random));  // some equal keys
    }
    queue(depths);
    // The pass was given 0 as its bucket flag; alpha blending alone sends it to the blended
    // bucket.
    EXPECT_EQ(pass.GetDrawBucket(), kBucketBlended);
    FlushDrawBucket(nullptr, kBucketBlended);
    EXPECT_EQ(log, bruteForceOrder(depths));
}

TEST_F(BlendedOrderTest, BlendedPixelIsThatOfFarThenNear) {
    queue({0.2f, 0.8f});  // 0 is nearer: drawn last
    FlushDrawBucket(nullptr, kBucketBlended);
    // dst = src * a + dst * (1 - a) with a = 128/255, first colour 1 = (40, 195, 90) over black, then 0 = (0, 255, 0).
    const double a = 128.0 / 255.0;
    auto blend = [&](double src, double dst) { return src * a + dst * (1 - a); };
    // Green comes to about 176.7 here, against about 161.6 if the nearer triangle were drawn
    // first. The two orders differ by far more than the tolerance of 1.5.
    const double g = blend(255, blend(195, 0));
    const double r = blend(0, blend(40, 0));
    const uint32_t px = pixels()[size_t(16) * kWidth + 16];
    EXPECT_NEAR(double(px >> 16 & 0xFF), r, 1.5);
    EXPECT_NEAR(double(px >> 8 & 0xFF), g, 1.5);
}

TEST_F(BlendedOrderTest, TransparencyFlags) {
    struct Case {
        uint32_t flags;
        std::vector<std::string> expected;
    };
    // Without flags the order is far to near by depth. Fast transparency skips the sort and keeps
    // the order of queueing, and no transparency draws nothing.
    const Case cases[] = {
        {0, {"1", "2", "0"}},
        {kTexFastTransparency, {"0", "1", "2"}},
        {kTexNoTransparency, {}},
    };
    for (const Case& c : cases) {
        s_flags = c.flags;
        log.clear();
        // The old materials may go only because the previous flush left no record pointing at
        // them.
        materials.clear();
        queue({0.5f, 0.9f, 0.7f});
        FlushDrawBucket(nullptr, kBucketBlended);
        EXPECT_EQ(log, c.expected) << c.flags;
        // The bucket must be emptied even when nothing was drawn, or the skipped geometry would
        // pile up and turn up in a later flush.
        EXPECT_TRUE(GetRenderQueue().bucket(kBucketBlended).records().empty());
        EXPECT_EQ(GetRenderQueue().bucket(kBucketBlended).vertexCount(), 0u);
    }
}

TEST_F(DrawBucketTest, SortValuesOrderMaterialsDownAndImmediateRunsUp) {
    std::vector<std::string> log;
    // The materials are queued as 1, 5, 3, an order that is neither rising nor falling, so neither
    // expected log can come from plain insertion order.
    TestPass p1(1, 0, Blend::Opaque), p5(5, 0, Blend::Opaque), p3(3, 0, Blend::Opaque);
    TestMaterial m1(&p1, "1", &log), m5(&p5, "5", &log), m3(&p3, "3", &log);
    for (TestMaterial* m : {&m1, &m5, &m3}) {
        ASSERT_TRUE(AddMaterialToDrawBucket(m));
    }
    FlushDrawBucket(nullptr, 0);
    // A queued material logs its bind and then its own draw, and the highest sort value goes
    // first.
    EXPECT_EQ(log, (std::vector<std::string>{"5", "draw 5", "3", "draw 3", "1", "draw 1"}));
    EXPECT_FALSE(p1.inList || p3.inList || p5.inList);
    log.clear();
    const float tri[3][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    for (TestMaterial* m : {&m1, &m5, &m3}) {
        triangle(0, *m, tri, kRed);
    }
    FlushDrawBucket(nullptr, 0);
    // Immediate triangles log only the bind, and their passes go from the lowest sort value up,
    // the reverse of the queued materials above.
    EXPECT_EQ(log, (std::vector<std::string>{"1", "3", "5"}));
    // The gui bucket keeps insertion order over all passes.
    log.clear();
    TestPass g1(1, kBucketGui, Blend::Opaque), g5(5, kBucketGui, Blend::Opaque);
    TestMaterial n1(&g1, "1", &log), n5(&g5, "5", &log);
    triangle(kBucketGui, n5, tri, kRed);
    triangle(kBucketGui, n1, tri, kRed);
    FlushDrawBucket(nullptr, kBucketGui);
    // Sorting by pass would give 1 before 5. Interface elements overlap in the order they were
    // queued, so that order has to stay.
    EXPECT_EQ(log, (std::vector<std::string>{"5", "1"}));
}

TEST_F(DrawBucketTest, LongRunIsCutAt4096Records) {
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    const float tri[3][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    for (int i = 0; i < 5000; ++i) {
        triangle(0, material, tri, kRed);
    }
    FlushDrawBucket(nullptr, 0);
    // 5000 equal records make one run of 4096 and one of 904, each with a commit of its own.
    EXPECT_EQ(pass.commits, 2);
    EXPECT_EQ(at(pixels(), 2, 30), 0xFF0000u);
}

TEST_F(DrawBucketTest, BucketLargerThanItsRingIsDrawnWhole) {
    struct Case {
        int bucket;
        uint32_t triangles;
    };
    // 30,000 triangles are 90,000 vertices of 32 bytes, past the 2,621,440-byte immediate ring.
    const Case cases[] = {{0, 30000}, {kBucketBlended, 30000}};
    for (const Case& c : cases) {
        // Without a fresh target the corner drawn by the first case would satisfy the check of the
        // second.
        clearBlack();
        TestPass pass(0, 0, c.bucket == kBucketBlended ? Blend::Alpha : Blend::Opaque);
        TestMaterial material(&pass, "m", nullptr);
        // Thin horizontal slivers; the last one covers the bottom-right corner.
        for (uint32_t i = 0; i + 1 < c.triangles; ++i) {
            const float tri[3][3] = {{-1, -1, 0.1f}, {-0.9f, -1, 0.1f}, {-1, -0.9f, 0.1f}};
            triangle(c.bucket, material, tri, kRed);
        }
        // This triangle is drawn last in both buckets: the opaque one keeps queueing order, and in
        // the blended one its nearest vertex, at squared distance 1.26 against 1.82 for the
        // slivers, makes it the nearest. A lit corner thus shows that the end of the vertex data
        // arrived.
        const float last[3][3] = {{0.5f, -1, 0.1f}, {1, -1, 0.1f}, {1, -0.5f, 0.1f}};
        triangle(c.bucket, material, last, kRed);
        FlushDrawBucket(nullptr, c.bucket);
        // The ring has to hold one whole flush, here 30,000 * 3 * 32 = 2,880,000 bytes, so it
        // grows instead of dropping the rest.
        EXPECT_GE(GetRenderQueue().immediateRing().size(), c.triangles * 3 * sizeof(Vertex4));
        EXPECT_GE(GetRenderQueue().immediateRing().growCount(), 1u);
        const uint32_t corner = at(pixels(), kWidth - 1, kHeight - 1);
        EXPECT_NE(corner, kBlack) << "bucket " << c.bucket;
        // Rounds up to whole runs: seven full ones hold 28,672 records, and an eighth takes the
        // remaining 1,328.
        EXPECT_EQ(pass.commits, int((c.triangles + 4095) / 4096));
    }
}

TEST_F(DrawBucketTest, PassThatWritesNothingEmptiesItsMaterialsAndDrawsNothing) {
    std::vector<std::string> log;
    // The silent pass has the higher sort value, so its material would come first in the log if it
    // were drawn at all.
    TestPass silent(2, 0, Blend::NoWrite), shown(1, 0, Blend::Opaque);
    TestMaterial a(&silent, "a", &log), b(&shown, "b", &log);
    ASSERT_TRUE(AddMaterialToDrawBucket(&a));
    ASSERT_TRUE(AddMaterialToDrawBucket(&b));
    const float tri[3][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    triangle(0, a, tri, kRed);
    FlushDrawBucket(nullptr, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "draw b"}));
    // Skipping the pass must still clear its material once, just as drawing does for the other;
    // otherwise its pending work would carry over.
    EXPECT_EQ(a.clears, 1) << "the pending list of a skipped pass is emptied";
    EXPECT_EQ(b.clears, 1);
    EXPECT_EQ(silent.commits, 0);
    EXPECT_EQ(at(pixels(), 2, 30), kBlack);
    EXPECT_TRUE(GetRenderQueue().bucket(0).queuedMaterials().empty());
}

TEST_F(DrawBucketTest, ResetEmptiesEveryBucketWithoutDrawing) {
    std::vector<std::string> log;
    TestPass pass(0, kBucketTemp, Blend::Opaque);
    TestMaterial m(&pass, "m", &log);
    ASSERT_TRUE(AddMaterialToDrawBucket(&m));
    const float tri[3][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    triangle(kBucketTemp, m, tri, kRed);
    // Set by hand, so that the check after the reset shows the mark being cleared and not merely
    // never set.
    pass.inList = true;
    ResetDrawBuckets();
    EXPECT_FALSE(pass.inList);
    EXPECT_EQ(m.clears, 1);
    // Flushing after the reset shows that neither the queued material nor the triangle survived
    // it.
    FlushDrawBucket(nullptr, kBucketTemp);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(at(pixels(), 2, 30), kBlack);
}

// A material destroyed between queueing and drawing (a font reloaded, a mesh unloaded mid-frame) takes its
// entry and its geometry with it; what other materials queued still draws.
TEST_F(DrawBucketTest, ForgottenMaterialLeavesTheBucketWithItsGeometry) {
    std::vector<std::string> log;
    TestPass pass(0, kBucketTemp, Blend::Opaque);
    TestMaterial gone(&pass, "gone", &log), kept(&pass, "kept", &log);
    ASSERT_TRUE(AddMaterialToDrawBucket(&gone));
    ASSERT_TRUE(AddMaterialToDrawBucket(&kept));
    const float left[3][3] = {{-1, -1, 0.5f}, {0, -1, 0.5f}, {-1, 3, 0.5f}};
    const float right[3][3] = {{0, -1, 0.5f}, {1, -1, 0.5f}, {1, 3, 0.5f}};
    // The material to be forgotten is queued on both sides of the kept one, so the removal has to
    // close gaps at the front and at the end of the records.
    triangle(kBucketTemp, gone, left, kRed);
    triangle(kBucketTemp, kept, right, kRed);
    triangle(kBucketTemp, gone, left, kRed);
    ForgetQueuedMaterial(&gone);
    ASSERT_EQ(GetRenderQueue().bucket(kBucketTemp).records().size(), 1u);
    // Keys run parallel to records, so both must shrink together; a key left behind would pair the
    // remaining record with the wrong distance.
    ASSERT_EQ(GetRenderQueue().bucket(kBucketTemp).keys().size(), 1u);
    FlushDrawBucket(nullptr, kBucketTemp);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw gone"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw kept"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "gone"), 0) << "no run binds the forgotten material";
    auto p = pixels();
    EXPECT_EQ(at(p, 4, 30), kBlack);
    EXPECT_EQ(at(p, 27, 30), kRedPixel & 0xFFFFFF);
}

TEST_F(DrawBucketTest, PassWithoutTechniqueIsNotQueued) {
    TestMaterial none(nullptr, "none", nullptr);
    EXPECT_FALSE(AddMaterialToDrawBucket(&none));
    // BeginBatch returns null for a material that cannot be queued, so callers must test the
    // pointer before they write vertices.
    EXPECT_EQ(GetRenderQueue().bucket(0).BeginBatch(&none, nullptr, 3), nullptr);
    TestPass wrongFormat(0, 0, Blend::Opaque, 6);
    TestMaterial m(&wrongFormat, "m", nullptr);
    const float tri[3][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    triangle(0, m, tri, kRed);
    FlushDrawBucket(nullptr, 0);
    EXPECT_EQ(wrongFormat.commits, 0) << "a pass of another vertex format draws nothing";
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(DrawBucketTest, ImmediateQuadDrawsTheCallersVerticesAndIndices) {
    TestPass pass(0, 0, Blend::Opaque);
    // The quad is drawn without a material, so the pass has to be made active beforehand to supply
    // the drawing state.
    pass.activate();
    // The right half of the target, yellow; drawn twice so that the second draw sits further in the rings.
    const float corners[4][2] = {{0, 1}, {1, 1}, {0, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        const Vertex4 v{corners[i][0], corners[i][1], 0.5f, {255, 255, 0, 255}, 0, 0, {}};
        // DrawImmediateQuad takes only the indices as an argument; its four vertices are read from
        // this global block, which therefore has to be filled first.
        std::memcpy(g_quadVertexBlock.bytes + i * sizeof v, &v, sizeof v);
    }
    // Two triangles share the diagonal between vertices 1 and 2 and together fill the rectangle.
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    DrawImmediateQuad(indices);
    DrawImmediateQuad(indices);
    auto p = pixels();
    for (int y = 0; y < kHeight; y += 5) {
        EXPECT_EQ(at(p, 2, y), kBlack) << y;
        EXPECT_EQ(at(p, 20, y), 0xFFFF00u) << y;
    }
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(DrawBucketTest, RingThatWrapsLeavesEarlierDrawsTheirVertices) {
    TestPass pass(0, 0, Blend::Opaque);
    TestMaterial material(&pass, "m", nullptr);
    // Two flushes of about 2 MB each in one frame: the second wraps the 2.5 MB ring to its start.
    const uint32_t triangles = 21000;
    const uint8_t green[4] = {0, 255, 0, 255};
    const float halves[2][3][3] = {{{-1, -1, 0.1f}, {0, -1, 0.1f}, {-1, 3, 0.1f}},
                                   {{0, -1, 0.1f}, {3, -1, 0.1f}, {0, 3, 0.1f}}};
    // The wrap depends on the first flush starting at 0, so the starting offset is recorded and
    // checked below.
    const uint32_t before = GetRenderQueue().immediateRing().offset();
    for (int half = 0; half < 2; ++half) {
        for (uint32_t i = 0; i + 1 < triangles; ++i) {
            const float sliver[3][3] = {{-1, -1, 0.1f}, {-0.99f, -1, 0.1f}, {-1, -0.99f, 0.1f}};
            triangle(0, material, sliver, half ? green : kRed);
        }
        // The visible triangle is the last of each flush, so its vertices lie at the far end of
        // the data.
        triangle(0, material, halves[half], half ? green : kRed);
        FlushDrawBucket(nullptr, 0);
    }
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(GetRenderQueue().immediateRing().offset(), triangles * 3 * sizeof(Vertex4)) << "the second flush starts at 0";
    auto p = pixels();
    // Both flushes wrote to the same offsets of the ring. The left half still being red shows that
    // the earlier draw kept its own vertices when the second one started again at 0.
    EXPECT_EQ(at(p, 4, 8), 0xFF0000u);
    EXPECT_EQ(at(p, 27, 8), 0x00FF00u);
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

/// A bucket filled with a mix of primitives, then flushed; what was drawn (the materials bound, run by run, and
/// the indices written) is compared with the plain rule applied to the records and keys the bucket held: a
/// stable sort of the keys' bits taken from the end, or insertion order; runs of one material, one extra and
/// one kind of at most 4,096 records; one sweep for each pass sort value from the lowest, or one for all.
class FlushOrderTest : public FrameTest {
protected:
    // The pass is declared before the material that points to it, so the material is destroyed
    // first. Both are held by pointer, which keeps their addresses when the vector moves its
    // elements.
    struct Material {
        std::unique_ptr<TestPass> pass;
        std::unique_ptr<TestMaterial> material;
        std::string name;
    };

    /// Materials over two sort values, the blend chosen for the bucket.
    void makeMaterials(int bucket, int count) {
        // The blended and opaque buckets are chosen by the blend alone, so the flag stays 0 for
        // them; any other bucket is named by its flag.
        const int flag = bucket == kBucketBlended || bucket == kBucketOpaque ? 0 : bucket;
        const Blend blend = bucket == kBucketBlended ? Blend::Alpha : Blend::Opaque;
        for (int i = 0; i < count; ++i) {
            Material m;
            m.name = std::to_string(i);
            // Materials 0, 1 and 2 get the values 7, 2 and 7, so two materials share a sort value
            // without sharing a pass.
            m.pass = std::make_unique<TestPass>(i % 3 == 1 ? 2 : 7, flag, blend);
            m.material = std::make_unique<TestMaterial>(m.pass.get(), m.name, &log);
            materials.push_back(std::move(m));
        }
    }

    /// A long run of one material's triangles, then primitives of random material, extra and kind; the keys
    /// of sprites repeat and include NaNs, infinities and negative values.
    void queue(int bucket, uint32_t longRun, uint32_t mixed) {
        const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
        // The repeated values make ties. The NaNs, including the first bit pattern above infinity,
        // the two zeros and the negative values are where ordering by bits departs from ordering
        // by number.
        const float keys[] = {0.0f, -0.0f, 4.0f, 4.0f, 9.0f, inf, -inf, nan, -nan, std::bit_cast<float>(0x7F800001u),
                              -2.0f, 1e-40f, 3e9f, 9.0f};
        DrawBucket& b = GetRenderQueue().bucket(bucket);
        std::mt19937 random(17);
        for (uint32_t i = 0; i < longRun + mixed; ++i) {
            const bool inLongRun = i < longRun;
            QueuedMaterial* material = materials[inLongRun ? 0 : random() % materials.size()].material.get();
            const PersonalParams* extra = inLongRun ? nullptr : extras[random() % std::size(extras)];
            // Of ten kinds, 0 to 2 are triangles, 3 is a line and 4 to 9 are sprites, so sprites,
            // whose keys are given directly, are the most frequent.
            const int kind = inLongRun ? 0 : int(random() % 10);
            const uint32_t vertices = kind < 3 ? 3 : kind < 4 ? 2 : DrawBucket::kSpriteVertices;
            auto* v = static_cast<Vertex4*>(b.BeginBatch(material, extra, vertices));
            ASSERT_NE(v, nullptr);
            for (uint32_t k = 0; k < vertices; ++k) {
                // Off the target to the right; now and then at an infinite distance.
                const float z = random() % 17 == 0 ? inf : float(random() % 100) / 8;
                v[k] = {2.0f + float(k), float(random() % 5) / 4, z, {255, 255, 255, 255}, 0, 0, {}};
            }
            if (kind < 3) {
                b.AddTriangle(0, 1, 2);
            } else if (kind < 4) {
                b.AddLine(0);
            } else {
                b.AddSprite(keys[random() % std::size(keys)]);
            }
        }
    }

    /// What the plain rule draws of the bucket's records: each run's material, and the indices in the ring.
    void expectedDraws(const DrawBucket& b, bool depthSort, bool byPass, std::vector<std::string>& names,
                       std::vector<uint32_t>& indices) const {
        // Reads the records and keys still in the bucket, so it has to run before the flush.
        const std::vector<DrawRecord>& records = b.records();
        std::vector<size_t> order(records.size());
        std::iota(order.begin(), order.end(), 0);
        if (depthSort) {
            // Comparing the bits as unsigned numbers gives NaNs a fixed place, where comparing
            // floats would break the ordering the sort requires. It also ranks negative keys above
            // positive ones: -2 is 0xC0000000, infinity 0x7F800000.
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                return std::bit_cast<uint32_t>(b.keys()[x]) < std::bit_cast<uint32_t>(b.keys()[y]);
            });
            // Reversing the stable order puts the largest key first and, among equal keys, the
            // record queued last.
            std::reverse(order.begin(), order.end());
        }
        std::vector<std::vector<size_t>> runs;
        for (size_t i : order) {
            const DrawRecord& r = records[i];
            // A full run is closed before the material is looked at, so 4,200 matching records in
            // a row become 4,096 and 104.
            if (runs.empty() || runs.back().size() == DrawBucket::kMaxRunRecords) {
                runs.emplace_back();
            } else {
                const DrawRecord& last = records[runs.back().back()];
                // Only lines are told apart from the rest, so triangles and sprites of one
                // material and extra may share a run.
                if (last.material != r.material || last.extra != r.extra || last.isLine() != r.isLine()) {
                    runs.emplace_back();
                }
            }
            runs.back().push_back(i);
        }
        std::vector<uint32_t> sortValues;
        for (const Material& m : materials) {
            sortValues.push_back(m.pass->sortValue());
        }
        std::sort(sortValues.begin(), sortValues.end());
        sortValues.erase(std::unique(sortValues.begin(), sortValues.end()), sortValues.end());
        if (!byPass) {
            sortValues = {DrawBucket::kNoFilter};
        }
        // The runs are fixed before the sweeps. With runs of values 7, 2, 7 the first sweep draws
        // the middle one and the second the outer two, which stay separate draws even if they have
        // the same material.
        for (uint32_t value : sortValues) {
            for (const std::vector<size_t>& run : runs) {
                const Material& m = materialOf(records[run.front()].material);
                if (value != DrawBucket::kNoFilter && m.pass->sortValue() != value) {
                    continue;
                }
                names.push_back(m.name);
                for (size_t i : run) {
                    const DrawRecord& r = records[i];
                    // For a line this is its first vertex and for a sprite its centre; the other
                    // vertices follow it directly in the bucket.
                    const uint32_t c = r.v[1];
                    if (r.isLine()) {
                        indices.insert(indices.end(), {c, c + 1});
                    } else if (r.isSprite()) {
                        // With its centre at 10 a sprite gives 10 11 12, 10 12 13, 10 13 14 and 10
                        // 14 11; the last triangle closes the fan.
                        indices.insert(indices.end(), {c, c + 1, c + 2, c, c + 2, c + 3, c, c + 3, c + 4, c, c + 4, c + 1});
                    } else {
                        indices.insert(indices.end(), {r.v[0], r.v[1], r.v[2]});
                    }
                }
            }
        }
    }

    const Material& materialOf(const QueuedMaterial* material) const {
        for (const Material& m : materials) {
            if (m.material.get() == material) {
                return m;
            }
        }
        // Marks the test as failed but does not stop it, so a valid reference still has to be
        // returned; the list must not be empty here.
        ADD_FAILURE() << "a record of no material of the fixture";
        return materials.front();
    }

    /// The index ring's words from first to the ring's offset, read back from the device.
    static std::vector<uint32_t> ringIndices(uint32_t first) {
        DynamicRing& ring = GetRenderQueue().indexRing();
        gpu::Context& immediate = d3d11context.immediate();
        // The CPU reads the contents through a staging copy, created for reading, instead of
        // mapping the ring itself.
        auto staging = d3d11context.device()->createBuffer({ring.size(), gpu::Usage::Staging, 0, gpu::CpuAccess::Read});
        immediate.copy(*staging, *ring.buffer());
        const gpu::Mapped mapped = immediate.map(*staging, gpu::MapMode::Read);
        const auto* words = static_cast<const uint32_t*>(mapped.data);
        // The ring's offset is in bytes and first is in words. The words are copied out before the
        // unmap, after which the mapped pointer is no longer valid.
        std::vector<uint32_t> out(words + first, words + ring.offset() / sizeof(uint32_t));
        immediate.unmap(*staging);
        return out;
    }

    std::vector<std::string> log;
    std::vector<Material> materials;
    PersonalParams firstExtra, secondExtra;
    // Runs are told apart by the address of the extra, so two distinct objects and null are
    // enough, whatever they contain.
    const PersonalParams* extras[3] = {nullptr, &firstExtra, &secondExtra};
};

TEST_F(FlushOrderTest, DrawsAndIndicesFollowTheStableSortOfTheKeys) {
    struct Case {
        const char* what;
        int bucket;
        uint32_t flags;
        bool depthSort, byPass;
        uint32_t longRun, mixed;
        int materials;
    };
    // Three materials of three extras each give up to 18 kinds of run; 150 materials several hundred.
    const Case cases[] = {
        {"blended, far to near", kBucketBlended, 0, true, true, 4200, 1500, 3},
        {"blended, a few records", kBucketBlended, 0, true, true, 0, 40, 3},
        {"blended, many materials", kBucketBlended, 0, true, true, 0, 2000, 150},
        {"blended, fast transparency", kBucketBlended, kTexFastTransparency, false, true, 300, 700, 3},
        {"opaque", kBucketOpaque, 0, false, true, 100, 600, 3},
        {"opaque, many materials", kBucketOpaque, 0, false, true, 0, 1500, 150},
        {"gui, one sweep", kBucketGui, 0, false, false, 0, 900, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        materials.clear();
        log.clear();
        s_flags = c.flags;
        makeMaterials(c.bucket, c.materials);
        GetRenderQueue().ReleaseDynamicBuffers();  // the index ring starts again at 0
        ASSERT_TRUE(GetRenderQueue().CreateDynamicBuffers());
        const uint32_t first = GetRenderQueue().indexRing().offset() / sizeof(uint32_t);
        FlushDrawBucket(nullptr, kBucketUnlit);  // an empty bucket draws nothing and writes no index
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(GetRenderQueue().indexRing().offset() / sizeof(uint32_t), first);
        // A failed ASSERT inside queue returns only from queue, so the failure is checked for here
        // to stop the test as well.
        ASSERT_NO_FATAL_FAILURE(queue(c.bucket, c.longRun, c.mixed));
        std::vector<std::string> names;
        std::vector<uint32_t> indices;
        expectedDraws(GetRenderQueue().bucket(c.bucket), c.depthSort, c.byPass, names, indices);
        // ringIndices reads one stretch from first to the current offset, which would be wrong if
        // the flush had wrapped to the start.
        ASSERT_LT(first + indices.size(), GetRenderQueue().indexRing().size() / sizeof(uint32_t)) << "no wrap";
        FlushDrawBucket(nullptr, c.bucket);
        EXPECT_EQ(log, names);
        EXPECT_EQ(ringIndices(first), indices);
        int commits = 0;
        for (const Material& m : materials) {
            commits += m.pass->commits;
        }
        // Each run commits its pass exactly once, so the passes together must count as many
        // commits as there are expected names.
        EXPECT_EQ(commits, int(names.size()));
        EXPECT_TRUE(GetRenderQueue().bucket(c.bucket).records().empty());
        FlushDrawBucket(nullptr, c.bucket);  // emptied: a second flush draws nothing
        EXPECT_EQ(log.size(), names.size());
    }
}

}  // namespace
}  // namespace corelib::testing
