/*
 * Reads the screen back through the capture host. It refuses before a context is open and for a
 * size other than the screen's, and otherwise fills the caller's buffer with four bytes per pixel.
 */
#include "ContextFixture.h"

#include "context/ContextCaptureHost.h"

#include <vector>

namespace corelib::testing {
namespace {

using ContextCaptureHostTest = ContextTest;

TEST_F(ContextCaptureHostTest, ReadsTheScreenBlueFirstOnlyAtItsOwnSize) {
    ContextCaptureHost host;
    std::vector<uint8_t> frame(16 * 8 * 4, 0xEE);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_FALSE(host.ReadBack(16, 8, frame.data()));

    open(16, 8);
    ASSERT_TRUE(host.IsCreated());
    int width = 0, height = 0;
    host.DisplaySize(&width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    d3d11context.clear(true, 0.2f, 0.4f, 0.6f, 1.0f, false, 0, false);
    ASSERT_TRUE(host.ReadBack(16, 8, frame.data()));
    // Blue comes first: 0.6 * 255 = 153 = 0x99, then green 0.4 = 0x66 and red 0.2 = 0x33.
    for (size_t i = 0; i < frame.size(); i += 4) {
        ASSERT_EQ(frame[i + 0], 0x99) << "blue of pixel " << i / 4;
        ASSERT_EQ(frame[i + 1], 0x66);
        ASSERT_EQ(frame[i + 2], 0x33);
        ASSERT_EQ(frame[i + 3], 0xFF);
    }

    std::vector<uint8_t> other(8 * 8 * 4);
    EXPECT_FALSE(host.ReadBack(8, 8, other.data()));
    EXPECT_FALSE(host.ReadBack(0, 8, other.data()));
    EXPECT_EQ(host.Hdr(), nullptr);
}

}  // namespace
}  // namespace corelib::testing
