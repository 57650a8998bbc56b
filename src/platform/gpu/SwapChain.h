#pragma once
/// The frames' back buffer: an RGBA8 texture the engine draws into, copies and reads like any target. When a
/// window is attached (a window of the window layer made with Vulkan support, which must outlive the swap
/// chain) `present` copies the back buffer to the window's Vulkan swap chain, scaled to the drawable size;
/// without one it only hands the frame's work to the device, so everything works with no display. Since
/// acquiring an image does not report a new window size, the owner calls `resize` on the size event.
#include "platform/gpu/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dornel::platform::gpu {

struct DeviceCore;
}
namespace dornel::platform::window {
class Window;
}
namespace dornel::platform::gpu {

class SwapChain {
public:
    struct Impl;
    SwapChain(std::shared_ptr<DeviceCore> core, uint32_t width, uint32_t height, window::Window* window);
    ~SwapChain();
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    const std::shared_ptr<Texture>& backBuffer() const;
    const std::shared_ptr<TargetView>& backBufferView() const;
    uint32_t width() const;
    uint32_t height() const;
    bool hasWindow() const;

    /// Shows the back buffer, waiting for the vertical blank when `vsync`.
    void present(bool vsync);
    /// A new back buffer of the given size (the old one stays valid for whoever holds it).
    void resize(uint32_t width, uint32_t height);
    /// Enters or leaves full screen in the desktop mode; false, with the reason, when the window refuses.
    bool setFullScreen(bool fullScreen, std::string& error);
    bool fullScreen() const;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dornel::platform::gpu
