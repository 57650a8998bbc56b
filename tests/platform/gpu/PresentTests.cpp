// A swap chain in a window of a virtual display: the frames reach the screen, through resizes and full screen.
#include "GpuFixture.h"

#include "platform/gpu/SwapChain.h"
#include "platform/window/Window.h"
#include "support/VirtualDisplay.h"

#include <chrono>
#include <thread>

namespace dornel::platform::gpu::testing {
namespace {

class PresentTest : public GpuTest {
protected:
    /// Presents frames of the colour until the screen pixel shows it; X shows them asynchronously.
    bool shows(SwapChain& chain, std::array<float, 4> colour, int x, int y, long expected, bool vsync)
    {
        for (int round = 0; round < 500; ++round) { // X shows frames asynchronously; a loaded machine is slow
            window::pumpEvents();
            context().clearTarget(*chain.backBufferView(), colour);
            chain.present(vsync);
            if (display_.pixel(x, y) == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    test::VirtualDisplay display_;
};

TEST_F(PresentTest, FramesReachTheWindowWithAndWithoutVerticalSync)
{
    if (!display_.available())
        GTEST_SKIP() << display_.reason();
    window::WindowDescription description;
    description.title = "swap chain";
    description.x = 20;
    description.y = 10;
    description.width = 64;
    description.height = 48;
    description.resizable = true;
    std::string error;
    auto win = window::Window::create(description, error);
    ASSERT_NE(win, nullptr) << error;
    auto chain = device().createSwapChain(64, 48, win.get());
    EXPECT_TRUE(chain->hasWindow());
    EXPECT_TRUE(shows(*chain, {1, 0, 0, 1}, 20 + 32, 10 + 24, 0xFF0000, true)) << std::hex << display_.pixel(52, 34);
    EXPECT_TRUE(shows(*chain, {0, 0, 1, 1}, 20 + 32, 10 + 24, 0x0000FF, false));

    win->setClientSize(96, 64);
    chain->resize(96, 64);
    EXPECT_TRUE(shows(*chain, {0, 1, 0, 1}, 20 + 90, 10 + 60, 0x00FF00, true)) << "the resized window is filled";

    ASSERT_TRUE(chain->setFullScreen(true, error)) << error;
    EXPECT_TRUE(chain->fullScreen());
    // Without a window manager the X window keeps its size in full screen; the frames still show in it.
    EXPECT_TRUE(shows(*chain, {1, 1, 1, 1}, 20 + 90, 10 + 60, 0xFFFFFF, true));
    ASSERT_TRUE(chain->setFullScreen(false, error)) << error;
    EXPECT_FALSE(chain->fullScreen());
    chain.reset();
}

} // namespace
} // namespace dornel::platform::gpu::testing
