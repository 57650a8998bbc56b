#pragma once
/// The frames' back buffer: an RGBA8 texture the engine draws into, copies and reads like any target. When a
/// window is attached (the window layer's SDL window, made with Vulkan support) `present` copies the back
/// buffer to the window's Vulkan swap chain; without one it only hands the frame's work to the device, so
/// everything works with no display. Used under the device lock like the immediate context.
#include "platform/gpu/Texture.h"

#include <cstdint>
#include <memory>

namespace dornel::platform::gpu {

struct DeviceCore;

class SwapChain {
public:
    struct Impl;
    SwapChain(std::shared_ptr<DeviceCore> core, uint32_t width, uint32_t height, void* window);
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
    void setFullScreen(bool fullScreen);
    bool fullScreen() const;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace dornel::platform::gpu
