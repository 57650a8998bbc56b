/*
 * Computes splash image rectangles in clip space, walking down from the top edge of the centred
 * block.
 */
#include "context/SplashLayout.h"

namespace corelib {

std::vector<SplashPlacement> splashLayout(const std::vector<SplashImageSize>& images, int cx, int cy) {
    std::vector<SplashPlacement> placements;
    if (cx <= 0 || cy <= 0) {
        return placements;
    }
    float width = static_cast<float>(cx);
    float height = static_cast<float>(cy);
    int total = 0;
    for (const SplashImageSize& image : images) {
        total += image.height;
    }
    // Clip space is 2 high, so total / height is half the block: heights 20 and 30 on 100 give
    // 0.5, with centres at 0.3 and -0.2.
    float top = static_cast<float>(total) / height;
    for (const SplashImageSize& image : images) {
        float h = static_cast<float>(image.height) / height;
        placements.push_back({{static_cast<float>(image.width) / width, h, 1.0f, 1.0f}, {0.0f, top - h, 0.0f, 0.0f}});
        top -= 2.0f * h;
    }
    return placements;
}

}  // namespace corelib
