#pragma once
/// A horizontal wind layer between two heights, with gusts that travel along the wind: the gust term is a
/// sum of three sines of the distance along the heading, moving with time at a speed that grows with the
/// gust power, and clamped between -1.2 x power and power. The layer's wind is scaled by the line factor of
/// the day cycle. Where a later layer overlaps this one, both fade across the overlap (inside the band of
/// the turbulence zone that the overlap creates).
///
/// Render thread only.

#include "weather/wind/WindFlow.h"

#include <cstdint>

namespace WindMan {

/// Where two layers overlap: the turbulence zone's bounds and intensity.
struct OverlapRecord {
    float top = 0;
    float bottom = 0;
    float intensity = 0;
};

class CLineFlow : public CWindFlow {
public:
    /// Entity kind 2, registered; no bounds, no wind, no fades.
    CLineFlow();

    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
    bool IsBanded() const override { return true; }
    bool GetVerticalBounds(float* bottom, float* top) const override;
    bool SetDayFactors(const float factors[3]) override;

    /// direction must be of unit length; the creation time becomes now.
    void SetWind(const float origin[3], float speed, const float direction[3]);
    void SetTop(float top);
    void SetBottom(float bottom);
    /// gustAngle in radians; a gustPow above 1 is taken as 0.7, one of 0 or less turns gusts off.
    void SetGusts(float gustAngle, float gustPow);
    void SetUpperFade(float start, float inverseLength);
    void SetLowerFade(float end, float inverseLength);

    /// Compares a newer layer with an older one; fills the record and sets the fades where they overlap.
    static bool CompareLayers(CLineFlow& newer, CLineFlow& older, OverlapRecord* overlap);

    /// Gust factor at (x, y) at the game time in milliseconds.
    float GustFactor(float x, float y, int64_t nowMs) const;

    float Top() const { return m_top; }
    float Bottom() const { return m_bottom; }
    bool HoldsHeight(float z) const;
    /// speed x direction.
    const float* WindVector() const { return m_wind; }

private:
    float gustTerm(float x, float y, float heightFactor) const;
    void applyFades(float z, float* wind) const;

    bool m_hasTop = false;
    bool m_hasBottom = false;
    float m_top = 0;
    float m_bottom = 0;
    float m_inverseThickness = 1.0f;
    float m_wind[3] = {0, 0, 0};
    float m_direction[3] = {0, 0, 0};
    float m_speed = 0;
    float m_gust[2] = {0, 0};
    float m_gustDirection[2] = {0, 0};
    float m_heading[2] = {0, 0};
    int64_t m_createdMs = 0;
    bool m_gusts = false;
    bool m_groundAttached = false;
    bool m_upperFade = false;
    float m_upperFadeStart = 0;
    float m_upperFadeInverse = 0;
    bool m_lowerFade = false;
    float m_lowerFadeEnd = 0;
    float m_lowerFadeInverse = 0;
    float m_phaseSpeed = 0;
    float m_amplitudes[3] = {0, 0, 0};
    float m_gustScale = 0;
    float m_gustMax = 1000.0f;
    float m_gustMin = -1000.0f;
};

}  // namespace WindMan
