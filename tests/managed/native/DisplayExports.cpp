// A virtual display for the managed tests: the test support's Xvfb fixture behind three flat calls.
#include "support/VirtualDisplay.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

/// An X server of its own with DISPLAY pointing at it, or null when Xvfb cannot start.
TEST_EXPORT void* DornelTest_StartDisplay(int width, int height) {
    auto* display = new dornel::test::VirtualDisplay(width, height);
    if (!display->available()) {
        delete display;
        return nullptr;
    }
    return display;
}

/// The screen pixel as 0xRRGGBB, -1 when it cannot be read.
TEST_EXPORT long DornelTest_DisplayPixel(void* display, int x, int y) {
    return static_cast<dornel::test::VirtualDisplay*>(display)->pixel(x, y);
}

/// Stops the server and gives DISPLAY its old value.
TEST_EXPORT void DornelTest_StopDisplay(void* display) { delete static_cast<dornel::test::VirtualDisplay*>(display); }
