#pragma once
/// Depth functions over a square (square-local metres) that thin the upper layers of a flat overcast. The one
/// in use is a sum of sines along a wavy line: X = x + 2000 cos(0.025 y), value = (2 sin(0.05 X) +
/// cos(0.0833333 X) + sin(0.125 X)) / 2, clamped to [0, 1], the angles in degrees.

namespace FrontMan {

class CDepthFunc {
public:
    virtual ~CDepthFunc() = default;
    virtual float Value(float x, float y) const { return 1.0f; }
};

class CFlatDepthFunc : public CDepthFunc {
public:
    float Value(float x, float y) const override { return m_value; }

private:
    float m_value = 0;
};

class CGarmonicDepthFunc_1 : public CDepthFunc {
public:
    float Value(float x, float y) const override;
};

/// The instance the flat overcast uses.
const CDepthFunc& HarmonicDepth();

}  // namespace FrontMan
