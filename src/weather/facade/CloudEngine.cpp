/*
 * Gives the base engine's fallback answers. The light queries share one helper that spreads rgb[2]
 * over the other two channels, so the caller must fill rgb[2] first, and zeroes the factor.
 */
#include "weather/facade/CloudEngine.h"

namespace WeatherBase {

void CCloudEngine::greyOfBlue(float rgb[3], float* factor) {
    rgb[0] = rgb[2];
    rgb[1] = rgb[2];
    *factor = 0;
}

bool CCloudEngine::getRandomCloudPos(float out[3]) {
    out[0] = out[1] = out[2] = 0;
    return false;
}

void CCloudEngine::getDefaultLight(float rgb[3], float* factor) {
    greyOfBlue(rgb, factor);
}

bool CCloudEngine::getLightAtPoint(float rgb[3], float* factor) {
    greyOfBlue(rgb, factor);
    return false;
}

void CCloudEngine::getAmbientLight(float rgb[3], float* factor) {
    greyOfBlue(rgb, factor);
}

}  // namespace WeatherBase
