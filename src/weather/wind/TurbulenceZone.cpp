/*
 * Turns the shared swirl sample into the wind of a height range. The flat kind tests the range,
 * takes direction and strength from TurbulenceSampleNow and scales them by the zone's intensity
 * and the line factor it was last handed.
 */
#include "weather/wind/TurbulenceZone.h"

#include "weather/wind/Turbulence.h"

namespace WindMan {

bool CTurbulenceZone::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    ClearValues(result, kSampleValues);
    return true;
}

bool CTurbulenceZone::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    ClearValues(wind, 3);
    return true;
}

void CTurbulenceZone::GetZone(ZoneRecord* record) const {
    record->kind = 0;
    record->top = m_top;
    record->bottom = m_bottom;
    record->intensity = m_intensity;
}

bool CTurbulenceZone::InZone(const float point[3]) const {
    return m_bottom < point[2] && point[2] < m_top;
}

bool CTurbulenceZone_Flat::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    // Outside the zone result keeps the caller's values.
    if (!InZone(point)) {
        return false;
    }
    ClearValues(result, kSampleValues);
    // The unit direction goes straight into result; with t 2, intensity 0.5 and factor 0.1 it ends
    // 0.1 long.
    float t = TurbulenceSampleNow(point, result);
    float scale = t * m_intensity * m_dayFactor;
    for (int i = 0; i < 3; ++i) {
        result[i] *= scale;
    }
    return true;
}

bool CTurbulenceZone_Flat::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    return SampleWind(point, context, wind);
}

bool CTurbulenceZone_Flat::GetVerticalBounds(float* bottom, float* top) const {
    *bottom = m_bottom;
    *top = m_top;
    return true;
}

bool CTurbulenceZone_Flat::SetDayFactors(const float factors[3]) {
    // Only the line factor counts here.
    m_dayFactor = factors[kLineFactor];
    return true;
}

}  // namespace WindMan
