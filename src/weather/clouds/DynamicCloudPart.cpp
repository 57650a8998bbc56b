/*
 * Works out how an animated cloud sprite moves and then moves it. The motion functions turn
 * successive noise draws into a set of rates, phases and factors, so adding, removing or swapping
 * a draw changes that part and those drawn after it. A part takes such a set through setAnimation,
 * and setupOrbit then copies speed, radius and phase into the orbit, so it has to run after
 * setAnimation. Animate derives spin, scale, centre and brightness from absolute time, with
 * nothing accumulated between frames, and ComputeColors shades with the brightness left by the
 * last Animate.
 */
#include "weather/clouds/DynamicCloudPart.h"

#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"

#include <cmath>

namespace CloudsMan {

namespace {

constexpr float kOrbitTurn = 0.75f;
constexpr float kNearlyVertical = 1e-6f;
constexpr float kRadToDeg = 57.29577951f;
// Degrees per millisecond for a spin of 1: 0.0018, so a spin of 0.85 takes about 235 seconds per
// turn.
constexpr float kSpinUnit = 360.0f * 0.3f / 60000.0f;
constexpr float kBrightDepth = 0.15f;
constexpr float kFrontalBigRadius = 300.0f;

float next() {
    return CNoiseGenerator::next();
}

/// The spin direction and size of a draw: about +/-0.7, pushed out by how far it is from 0.5.
float spinOf(float x) {
    // A draw of 0.75 gives 0.85 and 0.25 gives -0.85; the jump at 0.5 keeps a part from standing
    // nearly still.
    return ((x > 0.5f) ? 0.7f : -0.7f) + (x - 0.5f) * 0.6f;
}

/// 0.2 x ((u - 0.5) x 3600 x scale / period).
float orbitSpeedOf(float u, float scale, float period) {
    // The sign gives the direction: u = 0.75 with scale 1 and period 60000 gives 0.003, and u =
    // 0.5 gives no turning.
    return 0.2f * ((u - 0.5f) * 3600.0f * scale / period);
}

int truncInt(float v) {
    return WeatherBase::WrapToInt32(static_cast<double>(v));
}

SAnimationValues pulsing() {
    SAnimationValues v;
    v.pulsationRate = CDynamicCloudPart::kPulsationRate;
    v.minScale = CDynamicCloudPart::kMinScale;
    return v;
}

}  // namespace

SAnimationValues CumulusMotion(bool big, float heightStep, float radius, SCumulusMotionState& state) {
    SAnimationValues v = pulsing();
    float u1 = next();
    float u2 = next();
    float u3 = next();
    v.pulsationPhase = 360.0f * u1;
    v.orbitPhase = 359.0f * u2;
    v.tiltDegrees = static_cast<float>(truncInt((u3 - 0.5f) * 30.0f));
    if (big) {
        v.atlasCell = truncInt(8.0f * next());
        v.orbitSpeed = orbitSpeedOf(next(), 2.0f, 180000.0f);
        // A big part draws no spin: it repeats that of the last small part, or the state's initial
        // value if none came before, so build order matters. Its orbit radius factor stays 0.
        v.spinRate = state.lastSmallSpin;
        v.brightnessDepth = kBrightDepth;
        state.seenBig = true;
        return v;
    }
    v.atlasCell = 8 + truncInt(8.0f * next());
    v.orbitSpeed = orbitSpeedOf(next(), 1.0f, 60000.0f);
    v.spinRate = spinOf(next()) * kSpinUnit;
    float u7 = next();
    // setupOrbit multiplies the factor by the part's radius again, so the orbit's size depends on
    // the height step alone: a step of 100 and a draw of 0.5 give 64. A zero radius gets factor 0
    // instead of a division by zero.
    v.orbitRadiusFactor = radius != 0 ? ((u7 * 0.4f + 0.6f) * 0.8f * heightStep) / radius : 0.0f;
    v.brightnessDepth = state.seenBig ? kBrightDepth : 0.0f;
    state.lastSmallSpin = v.spinRate;
    return v;
}

SAnimationValues CirroLeafMotion(bool big, float heightStep, float radius) {
    SAnimationValues v = pulsing();
    v.brightnessDepth = kBrightDepth;
    if (big) {
        v.atlasCell = truncInt(3.0f * next());
        // The value is dropped, but the draw still advances the sequence; without it u3 and later
        // parts would get different numbers.
        next();
        float u3 = next();
        v.orbitRadiusFactor = radius != 0 ? ((u3 * 0.4f + 0.6f) * 0.2f * heightStep) / radius : 0.0f;
        return v;
    }
    v.atlasCell = 8 + truncInt(7.0f * next());
    v.pulsationPhase = 360.0f * next();
    v.orbitPhase = 359.0f * next();
    v.orbitSpeed = orbitSpeedOf(next(), 1.0f, 60000.0f);
    v.spinRate = spinOf(next()) * kSpinUnit;
    float u6 = next();
    v.orbitRadiusFactor = radius != 0 ? ((u6 * 0.4f + 0.6f) * 0.2f * heightStep) / radius : 0.0f;
    return v;
}

SAnimationValues SubdivisionLeafMotion(bool big, float parentRadius, float radius, int atlasCell) {
    SAnimationValues v = pulsing();
    v.atlasCell = atlasCell;
    v.brightnessDepth = kBrightDepth;
    v.pulsationPhase = 360.0f * next();
    v.tiltDegrees = static_cast<float>(truncInt((next() - 0.5f) * 15.0f));
    if (big) {
        v.orbitSpeed = orbitSpeedOf(next(), 2.0f, 180000.0f);
        v.spinRate = spinOf(next()) * kSpinUnit;
        v.orbitPhase = 359.0f * next();
        return v;
    }
    v.orbitSpeed = orbitSpeedOf(next(), 2.0f, 60000.0f);
    float u5 = next();
    // Drawn between speed and spin, unlike the big row, which has no radius draw. The orbit spans
    // 0.03 to 0.05 of the parent's radius.
    v.orbitRadiusFactor = radius != 0 ? ((u5 * 0.4f + 0.6f) * 0.05f * parentRadius) / radius : 0.0f;
    v.spinRate = spinOf(next()) * kSpinUnit;
    v.orbitPhase = 359.0f * next();
    return v;
}

SAnimationValues FrontalMotion(float radius, float frontPartScale, int atlasCell) {
    SAnimationValues v = pulsing();
    v.atlasCell = atlasCell;
    v.pulsationPhase = 360.0f * next();
    v.orbitPhase = 359.0f * next();
    v.orbitSpeed = orbitSpeedOf(next(), 1.0f, 60000.0f);
    if (radius > kFrontalBigRadius) {
        // Larger parts orbit more slowly: radius 600 halves the speed, and at 300 the factor is 1,
        // so there is no jump.
        v.orbitSpeed *= kFrontalBigRadius / radius;
    }
    float u4 = next();
    v.orbitRadiusFactor = radius != 0 ? ((u4 * 0.4f + 0.6f) * 0.4f * frontPartScale) / radius : 0.0f;
    v.spinRate = 0.006f;
    return v;
}

CDynamicCloudPart::CDynamicCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees,
                                     int atlasCell, AngleMode mode)
    : CCloudPart(position, offset, radius, angleDegrees, atlasCell, mode) {
    resetAnimation();
    // resetAnimation leaves the spin alone, so the placeholder is set here and stays until the
    // first Animate.
    m_spin = kUnsetAngle;
}

void CDynamicCloudPart::resetAnimation() {
    m_orbitSpeed = 0;
    m_pulsationRate = 0;
    m_minScale = 0;
    for (int i = 0; i < 3; ++i) {
        // Without an orbit Animate returns before writing the centre or brightness, so the resting
        // values must be put back here.
        m_animatedCentre[i] = m_centre[i];
    }
    m_scale = 1.0f;
    m_brightnessDepth = 0;
    m_tilt = 0;
    m_brightness = 1.0f;
    m_orbit.reset();
    m_animatedAt = kNotAnimated;
}

void CDynamicCloudPart::setAnimation(const SAnimationValues& values, float k) {
    // k scales the orbit and pulsation rates but not the spin. An orbit that already exists keeps
    // its old values until setupOrbit runs again.
    m_orbitSpeed = k * values.orbitSpeed;
    m_pulsationRate = k * values.pulsationRate;
    m_spinRate = values.spinRate;
    m_minScale = values.minScale;
    m_pulsationPhase = values.pulsationPhase;
    m_orbitPhase = values.orbitPhase;
    m_orbitRadiusFactor = values.orbitRadiusFactor;
    m_brightnessDepth = values.brightnessDepth;
    m_tilt = WeatherBase::BinaryAngle(values.tiltDegrees + 45.0);
    m_animatedAt = kNotAnimated;
}

bool CDynamicCloudPart::setupOrbit(const float cloudCentre[3]) {
    float dx = m_centre[0] - cloudCentre[0];
    float dy = m_centre[1] - cloudCentre[1];
    float bearing = 90.0f;
    if (std::fabs(dx) > kNearlyVertical) {
        // The plain arctangent gives opposite sides of the cloud the same bearing: offsets (100,
        // 100) and (-100, -100) both give 45, while (-100, 100) gives -45, stored as 315. A dx
        // near zero skips the division and keeps 90.
        bearing = std::atan(dy / dx) * kRadToDeg;
        if (bearing < 0) {
            bearing += 360.0f;
        }
    }
    // Kept inside the part, so that a frame's animation reads one object per part and allocates nothing.
    QVInterpolators::CCircleFlowerInterpolator& orbit = m_orbit.emplace();
    orbit.orientation = WeatherBase::BinaryAngle(static_cast<double>(truncInt(bearing)));
    orbit.angularSpeed = kOrbitTurn * m_orbitSpeed;
    orbit.radius = m_orbitRadiusFactor * m_radius;
    orbit.phase = m_orbitPhase;
    m_animatedAt = kNotAnimated;
    return true;
}

void CDynamicCloudPart::Animate(float timeMs) {
    // NaN equals nothing, so a part marked as not animated always gets past this test, even at an
    // unchanged time.
    if (timeMs == m_animatedAt) {
        return;
    }
    m_animatedAt = timeMs;
    // Time is widened to double before multiplying, so large times lose less precision in the
    // angle.
    m_spin = WeatherBase::BinaryAngle(static_cast<double>(timeMs) * m_spinRate);
    double p = static_cast<double>(timeMs) * m_pulsationRate + m_pulsationPhase;
    m_scale = (WeatherBase::SinDeg(p) + 1.0f) * 0.75f * (1.0f - m_minScale) + m_minScale;
    if (!m_orbit) {
        return;
    }
    float offset[3] = {0, 0, 0};
    float v = 1.0f;
    m_orbit->Interpolate(timeMs, offset, &v);
    // With depth 0.15 the brightness runs from 0.85 at v = 0 to 1 at v = 1; depth 0 keeps it at 1.
    m_brightness = 1.0f - (1.0f - v) * m_brightnessDepth;
    for (int i = 0; i < 3; ++i) {
        m_animatedCentre[i] = m_centre[i] + offset[i];
    }
}

void CDynamicCloudPart::ComputeColors() {
    // GetAngle already holds the spin: the tilt alone replaces the fixed corner offset.
    shadeCorners(m_tilt, m_brightness);
}

}  // namespace CloudsMan
