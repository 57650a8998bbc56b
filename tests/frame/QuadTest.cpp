#include "FrameFixture.h"

#include "context/DeviceResources.h"
#include "frame/Quad.h"

#include <cmath>

namespace corelib::testing {
namespace {

class QuadTest : public FrameTest {
protected:
    /// Draws the quad with a pass that colours by texture coordinate and checks every pixel against the
    /// coordinate of its centre: u from the left edge, v from the top.
    void expectCoversTarget() {
        TestPass pass(0, 0, Blend::Opaque, Quad::kVertexFormat);
        pass.uvColour = true;
        pass.activate();
        Quad::GetOrCreate().Draw(&pass);
        auto p = pixels();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t px = p[size_t(y) * kWidth + x];
                const double u = (x + 0.5) / kWidth * 255.0, v = (y + 0.5) / kHeight * 255.0;
                ASSERT_NEAR(double(px >> 16 & 0xFF), u, 1.0) << x << "," << y;
                ASSERT_NEAR(double(px >> 8 & 0xFF), v, 1.0) << x << "," << y;
                ASSERT_EQ(px & 0xFF, 0xFFu) << "covered " << x << "," << y;
            }
        }
    }
    void TearDown() override {
        Quad::Destroy();
        FrameTest::TearDown();
    }
};

TEST_F(QuadTest, CoversTheTargetWithTopLeftOrigin) { expectCoversTarget(); }

TEST_F(QuadTest, DrawsTheSameAfterDeviceReleaseAndRestore) {
    Quad& quad = Quad::GetOrCreate();
    EXPECT_EQ(quad.priority(), Quad::kPriority);
    EXPECT_TRUE(quad.exists());
    quad.node().release(quad.node().target);
    EXPECT_FALSE(quad.exists());
    quad.node().restore(quad.node().target);
    EXPECT_TRUE(quad.exists());
    clearBlack();
    expectCoversTarget();
}

}  // namespace
}  // namespace corelib::testing
