#pragma once
/// What screenshots and video capture need of the renderer, given by the render context once it exists.
///
/// The capture code calls these on the render thread only. Without a host, or while `IsCreated` is false,
/// every capture does nothing and a begin answers false.

#include <cstdint>

namespace corelib {

/// The name of the off-screen capture surface that the host makes for sub-frame captures.
constexpr const char kCaptureSurfaceName[] = "$$$AVI_SURFACE";

/// The capture fields of the frame renderer's post-processing object. While `capture` is set, each of
/// its frames is composed into `target` (cleared first when `restart` is set, which it then clears) and
/// counted in `subFrames`, and the sum is averaged onto the screen.
struct HdrCapture {
    void* target = nullptr;
    uint8_t restart = 0;
    uint8_t capture = 0;
    int32_t subFrames = 0;
};

class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    /// Whether the render context is created.
    virtual bool IsCreated() const = 0;
    /// The size of the context's display mode.
    virtual void DisplaySize(int* width, int* height) const = 0;
    /// Reads back the bound render target (after the frame's post-processing has ended): width * height
    /// pixels of 4 bytes, blue first, top row first. False when it cannot deliver all of them (its size
    /// differs, say); the pixels are then not to be used.
    virtual bool ReadBack(int width, int height, uint8_t* pixels) = 0;
    /// The off-screen capture surface (kCaptureSurfaceName) of width x height, made when missing or of another
    /// size. The host forgets it when the device is released and makes it again here; null when it cannot.
    virtual void* CaptureSurface(int width, int height) = 0;
    /// The post-processing object's capture fields; null when there is no such object.
    virtual HdrCapture* Hdr() = 0;
    /// Shows a recorded frame (bottom row first) in the debug window; nothing without such a window.
    virtual void Preview(void* window, int width, int height, const uint8_t* bottomFirst) = 0;
    /// A message box with the error icon and an empty caption, owned by parent.
    virtual void ShowError(void* parent, const char* text) = 0;
};

/// Installs the host (null removes it).
void SetCaptureHost(CaptureHost* host);

}  // namespace corelib
