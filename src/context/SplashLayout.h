#pragma once
/// Where the splash frame puts its images: stacked from top to bottom, each at its own pixel size, centred
/// horizontally and as a block vertically. Positions are in clip space of a screen cx by cy pixels; the
/// splash vertex shader scales its unit quad by `bias` and moves it by `offset`.

#include <vector>

namespace corelib {

struct SplashPlacement {
    float bias[4];
    float offset[4];
};

struct SplashImageSize {
    int width = 0;
    int height = 0;
};

/// One placement for each image, in order.
std::vector<SplashPlacement> splashLayout(const std::vector<SplashImageSize>& images, int cx, int cy);

}  // namespace corelib
