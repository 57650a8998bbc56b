#include "platform/trees/CInstance.h"

#include <cmath>

namespace SpeedTree {

void CInstance::SetHeading(float radians) {
    float a = std::fmod(radians, kTwoPi);
    if (a < 0.0f) {
        a += kTwoPi;
    }
    if (!(a >= 0.0f && a < kTwoPi)) {
        a = 0.0f;  // not a number, or a remainder that rounded up to 2 pi
    }
    m_sin = static_cast<std::int8_t>(std::sin(a) * 127.0f);
    m_cos = static_cast<std::int8_t>(std::cos(a) * 127.0f);
    m_angle = static_cast<std::uint8_t>(a * 255.0f / kTwoPi);
}

}  // namespace SpeedTree
