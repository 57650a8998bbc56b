/*
 * Computes a layer's wind as a constant vector plus a gust vector scaled by a travelling wave and
 * by height, then applies the day factor and, in time-varying bands, the overlap fades. SetWind
 * clears the gusts, and SetGusts reads the direction, speed, top and bottom, so SetGusts has to
 * come after those setters. CompareLayers stores in both layers the fades that sampling later
 * applies. Outside the layer's heights, sampling answers false and leaves the output untouched.
 */
#include "weather/wind/LineFlow.h"

#include "core/Clock.h"
#include "weather/WeatherAngles.h"

#include <algorithm>
#include <cmath>

namespace WindMan {

namespace {

constexpr int kLineFlowEntityKind = 2;
constexpr float kGroundAttachedBelow = 1.0f;
constexpr float kStrongGustPower = 0.7f;
constexpr float kPhaseSpeedPerMs = 0.001f;
constexpr float kAmplitudes[3] = {2.0f, 2.0f, 3.0f};
constexpr float kGustScale = 0.25f;
constexpr float kGustMinFactor = -1.2f;
// Wavelengths of about 1080, 1800 and 1440 m (360 / 0.3333 and so on), so the summed pattern
// repeats only after some 21.6 km.
constexpr float kWaveDegreesPerMetre[3] = {0.3333f, 0.2f, 0.25f};
constexpr float kIntensityScale = 0.1f;
constexpr float kMinFadeLength = 1.0f;

}  // namespace

CLineFlow::CLineFlow() : CWindFlow(kLineFlow) {
    SetKind(kLineFlowEntityKind);
    Register();
}

void CLineFlow::SetWind(const float origin[3], float speed, const float direction[3]) {
    for (int i = 0; i < 3; ++i) {
        m_position[i] = origin[i];
        m_direction[i] = direction[i];
        m_wind[i] = speed * direction[i];
    }
    m_speed = speed;
    m_power = speed;
    m_createdMs = rts::GetGameTimeMs();
    SetGusts(0, 0);
}

void CLineFlow::SetTop(float top) {
    m_top = top;
    m_hasTop = true;
}

void CLineFlow::SetBottom(float bottom) {
    m_bottom = bottom;
    m_hasBottom = true;
    m_groundAttached = bottom < kGroundAttachedBelow;
}

void CLineFlow::SetGusts(float gustAngle, float gustPow) {
    float c = std::cos(gustAngle);
    float s = std::sin(gustAngle);
    // Turns the horizontal direction clockwise (x right, y up): (1, 0) after a quarter turn
    // becomes (0, -1).
    m_gustDirection[0] = m_direction[0] * c + m_direction[1] * s;
    m_gustDirection[1] = m_direction[1] * c - m_direction[0] * s;
    float p = gustPow > 1.0f ? kStrongGustPower : gustPow;
    // The power enters here and again as the upper limit of the gust factor, so the strongest gust
    // grows with its square: speed 10 and power 0.5 give a vector of length 5, of which at most
    // 0.5 x 5 = 2.5 is added at height factor 1.
    m_gust[0] = m_gustDirection[0] * m_speed * p;
    m_gust[1] = m_gustDirection[1] * m_speed * p;
    float hx = m_wind[0] + m_gust[0];
    float hy = m_wind[1] + m_gust[1];
    float length = std::sqrt(hx * hx + hy * hy);
    m_heading[0] = length > 0 ? hx / length : 0;
    m_heading[1] = length > 0 ? hy / length : 0;
    if (p > 0) {
        m_gusts = true;
        // Metres per millisecond: power 0.5 at speed 10 gives 0.005, so the wave moves along the
        // heading at 5 m/s.
        m_phaseSpeed = p * m_speed * kPhaseSpeedPerMs;
        std::copy(std::begin(kAmplitudes), std::end(kAmplitudes), m_amplitudes);
        m_gustScale = kGustScale;
        m_gustMax = p;
        m_gustMin = kGustMinFactor * p;
        float thickness = m_top - m_bottom;
        // A thickness within 1 m of zero is taken as 1 m, which keeps the division finite.
        m_inverseThickness = std::fabs(thickness) > 1.0f ? 1.0f / thickness : 1.0f;
    } else {
        m_gusts = false;
        std::fill(std::begin(m_amplitudes), std::end(m_amplitudes), 0.0f);
        m_inverseThickness = 1.0f;
    }
}

void CLineFlow::SetUpperFade(float start, float inverseLength) {
    m_upperFade = true;
    m_upperFadeStart = start;
    m_upperFadeInverse = inverseLength;
}

void CLineFlow::SetLowerFade(float end, float inverseLength) {
    m_lowerFade = true;
    m_lowerFadeEnd = end;
    m_lowerFadeInverse = inverseLength;
}

bool CLineFlow::GetVerticalBounds(float* bottom, float* top) const {
    *bottom = m_bottom;
    *top = m_top;
    return true;
}

bool CLineFlow::SetDayFactors(const float factors[3]) {
    m_dayFactor = factors[kLineFactor];
    return true;
}

bool CLineFlow::HoldsHeight(float z) const {
    return !(m_hasTop && z > m_top) && !(m_hasBottom && m_bottom > z);
}

float CLineFlow::GustFactor(float x, float y, int64_t nowMs) const {
    // The times are subtracted as 64-bit integers first, so the float holds only the layer's age
    // and loses less precision.
    float s = m_heading[0] * x + m_heading[1] * y - static_cast<float>(nowMs - m_createdMs) * m_phaseSpeed;
    float g = 0;
    for (int i = 0; i < 3; ++i) {
        g += m_amplitudes[i] * WeatherBase::SinDeg(static_cast<double>(s * kWaveDegreesPerMetre[i]));
    }
    // The amplitudes add up to 7, so the scaled sum could approach 1.75; the clamp then cuts it to
    // the range for the power, -0.6 to 0.5 at power 0.5.
    g *= m_gustScale;
    return m_gustMin > g ? m_gustMin : std::min(m_gustMax, g);
}

float CLineFlow::gustTerm(float x, float y, float heightFactor) const {
    return heightFactor * GustFactor(x, y, rts::GetGameTimeMs());
}

void CLineFlow::applyFades(float z, float* wind) const {
    float scale = 1.0f;
    // Where both ranges hold the height, the upper fade wins and the lower one is ignored.
    if (m_upperFade && z > m_upperFadeStart) {
        scale = (m_top - z) * m_upperFadeInverse;
    } else if (m_lowerFade && z < m_lowerFadeEnd) {
        scale = (z - m_bottom) * m_lowerFadeInverse;
    }
    for (int i = 0; i < 3; ++i) {
        wind[i] *= scale;
    }
}

bool CLineFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    const float z = point[2];
    if (!HoldsHeight(z)) {
        return false;
    }
    const float d = m_dayFactor;
    if (m_gusts) {
        // Gusts have height factor 1 here and weaken upward: in a layer from 500 to 700 m the
        // factor at 600 m is 1 - 100 / 200 = 0.5. A ground-attached layer measures from the
        // terrain, or from 0 where the terrain lies lower.
        float from = m_groundAttached ? std::max(context.ground, 0.0f) : m_bottom;
        float k = gustTerm(point[0], point[1], 1.0f - (z - from) * m_inverseThickness);
        result[0] = (m_wind[0] + k * m_gust[0]) * d;
        result[1] = (m_wind[1] + k * m_gust[1]) * d;
        result[2] = m_wind[2] * d;
    } else {
        for (int i = 0; i < 3; ++i) {
            result[i] = m_wind[i] * d;
        }
    }
    if (context.bandTimeVarying) {
        applyFades(z, result);
    }
    // The reported power leaves out gusts and fades; only the day factor scales it.
    result[3] = m_power * d;
    result[4] = 0;
    result[5] = 0;
    return true;
}

bool CLineFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    const float z = point[2];
    if (!HoldsHeight(z)) {
        return false;
    }
    const float d = m_dayFactor;
    if (m_gusts) {
        float k = gustTerm(point[0], point[1], (z - std::max(context.ground, 0.0f)) * m_inverseThickness);
        wind[0] = (m_wind[0] + k * m_gust[0]) * d;
        wind[1] = (m_wind[1] + k * m_gust[1]) * d;
        wind[2] = m_wind[2] * d;
    } else {
        for (int i = 0; i < 3; ++i) {
            wind[i] = m_wind[i] * d;
        }
    }
    if (context.bandTimeVarying) {
        applyFades(z, wind);
    }
    return true;
}

bool CLineFlow::CompareLayers(CLineFlow& newer, CLineFlow& older, OverlapRecord* overlap) {
    bool found = false;
    if (newer.m_hasBottom && older.m_bottom <= newer.m_bottom && older.m_top > newer.m_bottom) {
        overlap->bottom = newer.m_bottom;
        overlap->top = older.m_top;
        float length = older.m_top - newer.m_bottom;
        // The two fades complement each other, so their weights add up to 1: with an older layer
        // from 0 to 500 m and a newer one from 400 to 900 m, the newer has 0.25 and the older 0.75
        // at 425 m. An overlap of 1 m or less is still reported but leaves the fades as they were.
        if (length > kMinFadeLength) {
            newer.SetLowerFade(older.m_top, 1.0f / length);
            older.SetUpperFade(newer.m_bottom, 1.0f / length);
        }
        found = true;
    } else if (newer.m_bottom < older.m_bottom && newer.m_top > older.m_bottom) {
        // Only a newer layer that starts below the older one can reach up into it; one that starts at or
        // above the older one's top does not overlap it at all.
        overlap->bottom = older.m_bottom;
        overlap->top = newer.m_top;
        float length = newer.m_top - older.m_bottom;
        if (length > kMinFadeLength) {
            newer.SetUpperFade(older.m_bottom, 1.0f / length);
            older.SetLowerFade(newer.m_top, 1.0f / length);
        }
        found = true;
    }
    if (found) {
        float dx = newer.m_direction[0] - older.m_gustDirection[0];
        float dy = newer.m_direction[1] - older.m_gustDirection[1];
        float dz = newer.m_direction[2] - older.m_heading[0];
        overlap->intensity = kIntensityScale * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return found;
}

}  // namespace WindMan
