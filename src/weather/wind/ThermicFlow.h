#pragma once
/// Thermals under and inside cumulus clouds. Inside the cloud layer the air rises where the cell grid counts
/// much cloud and sinks where it counts little, most strongly at the layer's base. Below the layer the air
/// rises under a cloud (the column leaning with the wind) and sinks beside clouds; turbulence is added where
/// the picture is mixed. Everything is scaled by the thermic factor of the day cycle.
///
/// The cell grid is fetched from the clouds each time; with no clouds the shade is 0 and only sinking air
/// is left where the ground is clear. Render thread only.

#include "weather/wind/WindFlow.h"

namespace WindMan {

class CThermicFlow : public CWindFlow {
public:
    CThermicFlow() : CWindFlow(kThermicFlow) {}

    /// wind: the wind vector of the layer the thermals drift with; cloudHeight and thickness of the cloud
    /// layer, power in m/s.
    void SetUp(const float wind[3], float cloudHeight, float thickness, float power);

    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
    /// Not banded: true, with nothing written.
    bool GetVerticalBounds(float* bottom, float* top) const override { return true; }
    bool IsTimeVarying() const override { return true; }
    bool SetDayFactors(const float factors[3]) override;

private:
    void sampleInCloud(const float local[3], const float point[3], float* result);
    void sampleBelowCloud(const float local[3], const float point[3], float* result);
    void addTurbulence(const float point[3], float scale, float* result);

    float m_sampleHeight = 0;
    float m_base = 0;
    float m_top = 0;
    float m_thickness = 0;
    float m_inverseThickness = 0;
    float m_drift[2] = {0, 0};
    int m_lastCloud = 0;
};

}  // namespace WindMan
