#pragma once
/// The base of every wind flow: one source of wind that the wind manager samples at a point. A flow answers
/// with its wind in metres per second and whether it concerns the point at all. The manager owns the flows;
/// the front flows belong to their front systems.
///
/// Render thread only.

#include "weather/EntityRegistry.h"

namespace WindMan {

/// What the manager knows of a point when it samples the flows there.
struct QueryContext {
    float ground = -1.0f;          ///< landscape height under the point, metres
    bool bandTimeVarying = false;  ///< the point's band holds a time-varying flow (a turbulence zone)
    float shiftX = 0;              ///< drift of the cloud field
    float shiftY = 0;
    bool surfaceValid = true;
    float surfaceFactor = 1.0f;
};

enum FlowType : int {
    kBaseFlow = 0,
    kLineFlow = 1,
    kTurbulenceZone = 2,
    kThermicFlow = 3,
    kBreezeFlow = 4,
    kFrontFlow = 5,
    kEllipticFrontFlow = 6,
};

/// The three day factors, in the order the flows receive them.
enum DayFactor : int { kBreezeFactor = 0, kThermicFactor = 1, kLineFactor = 2 };

/// Six values of a sample: wind x, y, z, then three values that no caller reads.
inline constexpr int kSampleValues = 6;

class CWindFlow : public WeatherBase::CEntityID {
public:
    CWindFlow() = default;
    ~CWindFlow() override = default;

    virtual bool Init(const float position[3], float power);
    virtual bool IsSpecial() const { return false; }
    /// Writes the wind into result[0..2]; answers whether the flow concerns the point.
    virtual bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]);
    virtual bool SampleVector(const float point[3], const QueryContext& context, float wind[3]);
    virtual bool IsBanded() const { return false; }
    virtual bool GetVerticalBounds(float* bottom, float* top) const { return false; }
    virtual bool IsTimeVarying() const { return false; }
    /// factors: breeze, thermic, line.
    virtual bool SetDayFactors(const float factors[3]) { return true; }

    FlowType GetFlowType() const { return m_type; }
    float GetPower() const { return m_power; }

protected:
    explicit CWindFlow(FlowType type) : m_type(type) {}
    /// Samples the six values and hands on the wind alone, when the flow concerns the point.
    bool SampleWind(const float point[3], const QueryContext& context, float wind[3]);

    float m_position[3] = {0, 0, 0};
    int m_word = 0;
    float m_power = 0;
    FlowType m_type = kBaseFlow;
    float m_dayFactor = 1.0f;
};

/// Clears n floats.
inline void ClearValues(float* values, int n) {
    for (int i = 0; i < n; ++i) {
        values[i] = 0;
    }
}

}  // namespace WindMan
