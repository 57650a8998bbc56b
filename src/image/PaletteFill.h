#pragma once
/// The palettes of the BMP and TGA readers: 256 entries of blue, green, red and a fourth byte, each
/// starting as magenta (255, 0, 255, 255) until the file supplies it.

#include <cstdint>
#include <cstring>

namespace corelib {

constexpr int kPaletteBytes = 1024;

inline void FillMagenta(uint8_t* palette) {
    for (int i = 0; i < kPaletteBytes; i += 4) {
        palette[i] = 255;
        palette[i + 1] = 0;
        palette[i + 2] = 255;
        palette[i + 3] = 255;
    }
}

}  // namespace corelib
