/*
 * Turns plane coordinates into gapless-looking square indices without a 0, packs two of them into
 * a 31-bit key, and reverses both steps.
 */
#include "weather/SquareKey.h"

#include "weather/WeatherAngles.h"

namespace CloudsMan {

int16_t SquareIndexOf(float coordinate, float inverseSize) {
    int32_t i = WeatherBase::WrapToInt32(static_cast<double>(inverseSize * coordinate));
    // Truncation gives 0 on both sides of the origin, and the step away from 0 separates them:
    // with squares of 1000, 2500 gives 2 and then 3, -2500 gives -3.
    i = coordinate >= 0 ? i + 1 : i - 1;
    return static_cast<int16_t>(i);
}

uint32_t PackSquareKey(int ix, int iy) {
    uint32_t x = static_cast<uint32_t>(ix) & 0xFFFFu;
    uint32_t y = static_cast<uint32_t>(iy);
    return ((y << 16) + x) & 0x7FFFFFFFu;
}

uint32_t SquareKeyOf(float x, float y, float inverseSize) {
    return PackSquareKey(SquareIndexOf(x, inverseSize), SquareIndexOf(y, inverseSize));
}

SquareIndex UnpackSquareKey(uint32_t key) {
    SquareIndex index;
    index.x = static_cast<int16_t>(key & 0xFFFFu);
    int32_t y = static_cast<int32_t>((key >> 16) & 0x7FFFu);
    // Bit 14 is the sign of the 15-bit y: -1 is stored as 0x7FFF, and 0x7FFF - 0x8000 is -1 again.
    index.y = (y & 0x4000) ? y - 0x8000 : y;
    return index;
}

float SquareCentreOf(int index, float size) {
    float half = index > 0 ? -0.5f : 0.5f;
    return (static_cast<float>(index) + half) * size;
}

int StepSquareIndex(int index, int d) {
    // Count in a numbering without the gap (1 -> 0, -1 -> -1), then back.
    const int dense = (index > 0 ? index - 1 : index) + d;
    // From -1 with d = 1, dense is 0 and the result is 1.
    return dense >= 0 ? dense + 1 : dense;
}

}  // namespace CloudsMan
