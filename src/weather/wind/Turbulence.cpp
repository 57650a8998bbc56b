/*
 * Gives a 20 m cell a rotating direction and an intensity, both picked from small tables by a key
 * made from the cell and the time. The direction follows from point and time alone. The intensity
 * also depends on earlier calls, through file-level state that samples at different points share
 * and ResetTurbulence clears.
 */
#include "weather/wind/Turbulence.h"

#include "core/Clock.h"
#include "weather/WeatherAngles.h"

namespace WindMan {

namespace {

constexpr float kCellsPerMetre = 0.05f;
constexpr int kShiftX = 21;
constexpr int kShiftY = 14;
constexpr int kShiftZ = 7;
constexpr uint32_t kPeriodStepMs = 3000;
constexpr double kDegreesPerRateMs = 0.01;

constexpr float kIntensities[kIntensityCount] = {
    0.685965f, 0.3755f,   0.908505f, 0.465102f, 0.947172f, 0.689261f, 0.465926f, 0.923429f, 0.299234f, 0.094516f,
    0.938017f, 0.226844f, 0.88052f,  0.924772f, 0.578661f, 0.3502f,   0.056124f, 0.715812f, 0.386364f, 0.980224f,
};

const CLocalSwirl kSwirls[kSwirlCount] = {
    {CLocalSwirl::kHorizontal, 4, +1}, {CLocalSwirl::kHorizontal, 6, -1}, {CLocalSwirl::kXZ, 6, +1},
    {CLocalSwirl::kXZ, 4, -1},         {CLocalSwirl::kYZ, 4, +1},         {CLocalSwirl::kYZ, 6, -1},
};

constexpr uint32_t kNoSwirl = 0xFFFFFFFFu;
uint32_t g_lastSwirl = kNoSwirl;
uint32_t g_intensityIndex = 0;

uint32_t cellIndex(float coordinate) {
    return WeatherBase::WrapToUint32(static_cast<double>(coordinate * kCellsPerMetre));
}

}  // namespace

void CLocalSwirl::Direction(uint32_t gameMs, float out[3]) const {
    // Rate 4 turns 40 degrees per second, a full circle in 9 s; rate 6 needs 6 s.
    double degrees = static_cast<double>(m_rate) * static_cast<double>(gameMs) * kDegreesPerRateMs;
    uint32_t a = WeatherBase::BinaryAngle(degrees);
    float c = WeatherBase::CosBinary(a);
    float s = static_cast<float>(m_sign) * WeatherBase::SinBinary(a);
    switch (m_plane) {
        case kHorizontal:
            out[0] = c, out[1] = s, out[2] = 0;
            break;
        case kXZ:
            out[0] = c, out[1] = 0, out[2] = s;
            break;
        case kYZ:
            out[0] = 0, out[1] = c, out[2] = s;
            break;
    }
}

uint32_t TurbulenceCellKey(const float point[3]) {
    uint32_t x = cellIndex(point[0]);
    uint32_t y = cellIndex(point[1]) & 0xFFFFu;
    uint32_t z = cellIndex(point[2]) & 0xFFFFu;
    // The shifted fields overlap and the sum wraps, so different cells can share a key; it spreads
    // the choices but doesn't identify a cell.
    return (x << kShiftX) + (y << kShiftY) + (z << kShiftZ);
}

float TurbulenceSample(const float point[3], uint32_t gameMs, float direction[3]) {
    uint32_t k = TurbulenceCellKey(point);
    // The key's low seven bits are 0, so with six swirls the remainder is 0, 2 or 4 and the period
    // 3, 9 or 15 s. The added step keeps the divisor above 0.
    uint32_t period = (k % kSwirlCount) * kPeriodStepMs + kPeriodStepMs;
    uint32_t k2 = k + gameMs / period;
    uint32_t swirl = k2 % kSwirlCount;
    // The intensity holds while the swirl stays the same: k2 = 7 picks swirl 1 and entry 7, and a
    // following k2 = 13, again swirl 1, still returns entry 7.
    if (swirl != g_lastSwirl) {
        g_intensityIndex = k2 % kIntensityCount;
        g_lastSwirl = swirl;
    }
    kSwirls[swirl].Direction(gameMs, direction);
    return kIntensities[g_intensityIndex];
}

float TurbulenceSampleNow(const float point[3], float direction[3]) {
    return TurbulenceSample(point, GameMs32(), direction);
}

void ResetTurbulence() {
    g_lastSwirl = kNoSwirl;
    g_intensityIndex = 0;
}

uint32_t GameMs32() {
    return WeatherBase::WrapToUint32(static_cast<double>(rts::GetGameTimeMs()));
}

}  // namespace WindMan
