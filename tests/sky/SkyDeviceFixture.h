#pragma once
// A created device context with the shader, texture and vertex-array layers, "$core" looked up first in a
// temporary folder and then in the build's stock assets (with their scattering tables), "$user" in the
// temporary folder, and the current camera placed by the test. Pixels are read from the screen bundle.
#include "SkyFixture.h"

#include "context/ContextHooks.h"
#include "context/HalFormat.h"
#include "core/Vector3.h"

#include <cstdint>
#include <vector>

namespace corelib {
class I_Texture;
}

namespace skytest {

struct Pixel {
    int r, g, b, a;
};

class SkyDeviceTest : public SkyFilesTest {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

protected:
    void SetUp() override;
    void TearDown() override;

    /// The camera at (0, 0, height) looking along forward (with up), 90 degrees across, near 1, far 100 km.
    static void look(const float forward[3], const float up[3], double height = 100.0, float fov = 90.0f,
                     float zFar = 100000.0f);
    /// Clears the screen target: colour black and transparent, depth to the far end (1 here, which the
    /// reversed device stores as 0).
    static void clearTarget();
    std::vector<Pixel> pixels() const;
    Pixel at(int x, int y) const { return pixels()[size_t(y) * kWidth + x]; }
    /// With DORNEL_SKY_PICTURES naming a folder, writes the frame there as a PPM file to look at.
    void savePicture(const char* name) const;
    /// The mean of a rectangle of pixels.
    Pixel mean(int x0, int y0, int x1, int y1) const;
    /// A texture the size of the screen, every texel the bytes given, without mipmaps.
    static corelib::I_Texture* screenTexture(corelib::HALFORMAT format, const void* texel, size_t bytes,
                                             const char* name);

    corelib::ContextHooks m_savedHooks;
};

}  // namespace skytest
