#pragma once
/// The render context's side of screenshots and video capture: the host the capture code asks for the
/// frame. It holds no state of its own and answers from the current context (`corelib::context`), so it can
/// be installed once, before any context exists, and stays valid across create, destroy and create again.

#include "image/CaptureHost.h"

namespace corelib {

class ContextCaptureHost final : public CaptureHost {
public:
    bool IsCreated() const override;
    void DisplaySize(int* width, int* height) const override;
    /// The bound colour target 0, blue first, when it is a plain 8-bit target of exactly that size.
    bool ReadBack(int width, int height, uint8_t* pixels) override;
    /// The frame renderer's capture bundle of that size (through the context's hooks), or null.
    void* CaptureSurface(int width, int height) override;
    HdrCapture* Hdr() override;
    void Preview(void* window, int width, int height, const uint8_t* bottomFirst) override;
    void ShowError(void* parent, const char* text) override;
};

/// The one host, which the library's attach step installs.
ContextCaptureHost& contextCaptureHost();

}  // namespace corelib
