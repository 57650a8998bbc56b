#pragma once
/// Turbulence zones. The flat kind lies between two heights (where two wind layers overlap) and blows a
/// swirl of the turbulence sample there, scaled by its intensity and the line factor. The plain kind answers
/// no wind and is not made by the wind manager.
///
/// Render thread only.

#include "weather/wind/WindFlow.h"

namespace WindMan {

/// A zone as the manager reads it: first word 0 for a flat zone.
struct ZoneRecord {
    int kind = 0;
    float top = 0;
    float bottom = 0;
    float intensity = 0;
};

class CTurbulenceZone : public CWindFlow {
public:
    CTurbulenceZone() : CWindFlow(kTurbulenceZone) {}
    CTurbulenceZone(float top, float bottom, float intensity)
        : CWindFlow(kTurbulenceZone), m_top(top), m_bottom(bottom), m_intensity(intensity) {}

    /// Zones take no position or power.
    bool Init(const float position[3], float power) override { return false; }
    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;

    void GetZone(ZoneRecord* record) const;
    /// bottom < z < top.
    bool InZone(const float point[3]) const;

    float Top() const { return m_top; }
    float Bottom() const { return m_bottom; }
    float Intensity() const { return m_intensity; }

protected:
    float m_top = 0;
    float m_bottom = 0;
    float m_intensity = 0;
};

class CTurbulenceZone_Flat : public CTurbulenceZone {
public:
    CTurbulenceZone_Flat(float top, float bottom, float intensity) : CTurbulenceZone(top, bottom, intensity) {}

    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
    bool IsBanded() const override { return true; }
    bool GetVerticalBounds(float* bottom, float* top) const override;
    bool IsTimeVarying() const override { return true; }
    bool SetDayFactors(const float factors[3]) override;
};

}  // namespace WindMan
