#pragma once
/// The animated cloud part: a sprite that circles slowly on a small vertical orbit around its place, pulses in
/// scale, spins, and brightens and darkens with its orbit. `Animate` (time in milliseconds) moves it; the
/// lighting and the sprites then use its moving centre, scale, angle and brightness.
///
/// - Orbit: a circle-flower interpolator in the vertical plane that faces the bearing from the cloud's centre
///   to the part, turning at 0.75 x the orbit speed; brightness = 1 - (1 - v) x depth with v the height on
///   the circle (0 to 1).
/// - Scale: (sin p + 1) x 0.75 x (1 - minimum) + minimum with p = t x pulsation rate + phase (degrees), so a
///   minimum of 0.1 pulses between 0.1 and 1.45.
/// - Spin: the binary angle of t x spin rate degrees, added to the part's angle.
///
/// A part without an orbit (none set up, or reset) keeps its place and full brightness; it still spins and
/// pulses. The orbit lives inside the part: a frame reads one object per part.
/// The builders' motion values (`SAnimationValues`) come from the noise table in a fixed order per row.

#include "weather/clouds/CloudPart.h"
#include "weather/wind/CircleFlowerInterpolator.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace CloudsMan {

/// The nine motion values of a part and its atlas cell.
struct SAnimationValues {
    float orbitSpeed = 0;
    float spinRate = 0;
    float pulsationRate = 0;
    float minScale = 0;
    float pulsationPhase = 0;
    float orbitPhase = 0;
    float orbitRadiusFactor = 0;
    float brightnessDepth = 0;
    float tiltDegrees = 0;  ///< whole degrees added to 45
    int atlasCell = 0;
};

/// What a cumulus build carries from part to part.
struct SCumulusMotionState {
    float lastSmallSpin = 0.006f;
    bool seenBig = false;
};

/// The motion rows of the animated builds; each draws its values from the noise table in its fixed order.
SAnimationValues CumulusMotion(bool big, float heightStep, float radius, SCumulusMotionState& state);
SAnimationValues CirroLeafMotion(bool big, float heightStep, float radius);
/// The atlas cell is drawn first, before the part is made: pass it in.
SAnimationValues SubdivisionLeafMotion(bool big, float parentRadius, float radius, int atlasCell);
SAnimationValues FrontalMotion(float radius, float frontPartScale, int atlasCell);

class CDynamicCloudPart : public CCloudPart {
public:
    static constexpr float kPulsationRate = 0.0026667f;
    static constexpr float kMinScale = 0.1f;

    CDynamicCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees,
                      int atlasCell, AngleMode mode = AngleMode::Dynamic);

    bool IsDynamicPart() const override { return true; }
    void Animate(float timeMs) override;
    void ComputeColors() override;
    uint32_t GetAngle() const override { return m_spin + m_angle; }
    const float* GetCenter() const override { return m_animatedCentre; }
    float GetAlpha() override { return m_alpha; }
    float GetAlphaScale() const override { return m_scale; }

    /// Orbit speed and pulsation rate scaled by k; the tilt is the given whole degrees plus 45.
    void setAnimation(const SAnimationValues& values, float k = 1.0f);
    void resetAnimation();
    /// The orbit around the cloud's centre; true even when the interpolator cannot be had.
    bool setupOrbit(const float cloudCentre[3]);

    uint32_t SpinAngle() const { return m_spin; }
    float Scale() const { return m_scale; }
    float Brightness() const { return m_brightness; }
    const QVInterpolators::CCircleFlowerInterpolator* Orbit() const { return m_orbit ? &*m_orbit : nullptr; }

private:
    float m_orbitSpeed = 0;
    float m_pulsationRate = 0;
    float m_minScale = 0;
    float m_pulsationPhase = 0;
    float m_orbitPhase = 0;
    float m_orbitRadiusFactor = 0;
    float m_spinRate = 0;
    float m_animatedCentre[3] = {0, 0, 0};
    float m_scale = 1.0f;
    uint32_t m_spin = kUnsetAngle;
    float m_brightness = 1.0f;
    float m_brightnessDepth = 0;
    uint32_t m_tilt = 0;
    std::optional<QVInterpolators::CCircleFlowerInterpolator> m_orbit;
    /// The time of the last `Animate`: the motion is a function of the time alone, so the passes of one frame
    /// (main view, sky cube, shadows) animate a part once. NaN after any change of the motion values.
    float m_animatedAt = kNotAnimated;
    static constexpr float kNotAnimated = __builtin_nanf("");
};

/// The base part of the animated cirrocumulus.
class CDynamicBaseCloudPart : public CBaseCloudPart {
public:
    CDynamicBaseCloudPart(const float position[3], const float offset[3], float radius, int atlasCell)
        : CBaseCloudPart(position, offset, radius, 0, atlasCell, AngleMode::Dynamic) {}
};

}  // namespace CloudsMan
