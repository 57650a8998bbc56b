#pragma once
/// Space interpolators move a point along a closed path as time goes on. The circle interpolator moves an
/// animated cloud part around a vertical circle whose plane faces a compass direction, and gives a factor
/// (sin a + 1) / 2 that follows the height on the circle; a = time x angular speed + phase, in degrees. The
/// motion never ends.

#include <cstdint>

namespace QVInterpolators {

class CSpaceInterpolator {
public:
    virtual ~CSpaceInterpolator() = default;
    virtual void Interpolate(float time, float offset[3], float* factor) = 0;
    virtual bool IsFinished() const = 0;
};

/// The orientation of a circle's plane, a 32-bit binary angle.
class CFlatFlowerRotator {
public:
    uint32_t orientation = 0;
};

class CCircleFlowerInterpolator : public CSpaceInterpolator, public CFlatFlowerRotator {
public:
    /// Degrees per unit of time.
    float angularSpeed = 0;
    /// Metres.
    float radius = 0;
    /// Degrees.
    float phase = 0;

    void Interpolate(float time, float offset[3], float* factor) override;
    bool IsFinished() const override { return false; }
};

}  // namespace QVInterpolators
