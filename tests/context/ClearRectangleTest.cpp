#include "ContextFixture.h"

#include "support/QuadClearStandIn.h"

namespace corelib::testing {
namespace {

class ClearRectangleTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        dornel::test::QuadClearStandIn::install();
    }
    void TearDown() override {
        dornel::test::QuadClearStandIn::uninstall();
        ContextTest::TearDown();
    }
    /// Whether pixel (x, y), top-left origin, lies in the viewport (left, top, width, height).
    static bool inside(int x, int y, int left, int top, int width, int height) {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

TEST_F(ClearRectangleTest, ClearsFromTheBottomLeft) {
    constexpr int kW = 20, kH = 12;
    open(kW, kH);
    struct Case {
        float x, y, w, h;
    };
    // The last case has fractions: left is 10, width 9, height 4, and top is 12 - 12.4 = -0.4,
    // which truncates to 0 where rounding down would give -1.
    for (Case c : {Case{0, 0, 5, 4}, Case{3, 2, 7, 5}, Case{10.9f, 7.5f, 9.2f, 4.9f}}) {
        d3d11context.clear(true, 0, 0, 0, 1, true, 0, false);
        d3d11context.clearRectangle(c.x, c.y, c.w, c.h, true, 1, 0, 0, 1, false, 0, false);
        // The viewport: each of x, H - (y + height), width and height truncated toward zero.
        int left = int(c.x), top = int(float(kH) - (c.y + c.h)), width = int(c.w), height = int(c.h);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                uint32_t want = inside(x, y, left, top, width, height) ? 0xFFFF0000u : 0xFF000000u;
                ASSERT_EQ(pixel(x, y), want) << x << "," << y << " rect " << c.x << "," << c.y;
            }
        }
    }
    EXPECT_EQ(d3d11context.getViewport().width, kW) << "the viewport comes back";
}

TEST_F(ClearRectangleTest, DepthOnlyLeavesTheColour) {
    open(8, 8);
    d3d11context.clear(true, 0, 0, 1, 1, true, 0, false);
    // Height 4 from the bottom covers rows 4 to 7, so row 7 changes and row 0 doesn't. Depth is
    // stored reversed: 0.75 reads back as 0.25, and the 0 of the full clear as 1.
    d3d11context.clearRectangle(0, 0, 8, 4, false, 1, 1, 1, 1, true, 0.75f, false);
    EXPECT_EQ(pixel(0, 7), 0xFF0000FFu) << "colour written although only depth was asked for";
    EXPECT_EQ(depth(0, 7), 0.25f);
    EXPECT_EQ(depth(0, 0), 1.0f) << "above the rectangle";
    d3d11context.clearRectangle(0, 0, 8, 8, true, 0, 1, 0, 1, false, 0.75f, false);
    EXPECT_EQ(pixel(4, 4), 0xFF00FF00u);
    EXPECT_EQ(depth(4, 0), 1.0f) << "depth written although only colour was asked for";
}

}  // namespace
}  // namespace corelib::testing
