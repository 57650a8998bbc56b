/*
 * Works out the wind that a weather front adds at a point. The base, plain elliptic and overcast
 * flows answer false and so contribute none; the thunder flow does the real work. It calls locate
 * to bring the point into the front's frame and store its depth, u and v, and then compute chooses
 * no wind, transition wind or storm wind by depth. These steps hand results on through members, so
 * queries on one object must not overlap.
 */
#include "weather/wind/FrontFlow.h"

#include "weather/CloudsWind.h"
#include "weather/WeatherAngles.h"
#include "weather/wind/Turbulence.h"
#include "weather/wind/fronts/FrontGenerator.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <algorithm>
#include <cmath>

namespace WindMan {

namespace {

constexpr float kSignThreshold = 0.701f;
constexpr float kTiny = 1e-6f;
constexpr float kCellSize = 1000.0f;
constexpr int kShadeFloor = 16;
constexpr float kVerticalScale = 0.005f;
constexpr int kShadeCap = 200;

int signOf(float component) {
    if (component > kSignThreshold) {
        return 1;
    }
    return component < -kSignThreshold ? -1 : 0;
}

// Copies the wind only when the answer is true, padding values past the third with zeros; on false
// the caller's array is left untouched.
bool copyWind(bool answer, const float* wind, float* out, int n) {
    if (answer) {
        for (int i = 0; i < 3; ++i) {
            out[i] = wind[i];
        }
        for (int i = 3; i < n; ++i) {
            out[i] = 0;
        }
    }
    return answer;
}

}  // namespace

bool CFrontFlow::Init(const float position[3], float power) {
    m_power = power;
    return true;
}

bool CFrontFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    ClearValues(m_wind, 3);
    ClearValues(result, kSampleValues);
    return false;
}

bool CFrontFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    ClearValues(m_wind, 3);
    ClearValues(wind, 3);
    return false;
}

void CFrontFlow::SetZoneData(const float data[kZoneValues]) {
    std::copy(data, data + kZoneValues, m_zone);
    m_outer = data[kOuterBound];
    m_inner = data[kInnerBound];
    // A bound too close to zero gets the factor 1 instead of a division by almost zero.
    m_inverseInner = std::fabs(m_inner) > kTiny ? 1.0f / m_inner : 1.0f;
    float transition = m_outer - m_inner;
    m_inverseTransition = transition > kTiny ? 1.0f / transition : 1.0f;
}

// Reduces the direction to a step between grid cells. The threshold lies just below 0.7071, so a
// unit diagonal steps on both axes, while (0.8, 0.6) gives (1, 0).
void CFrontFlow::SetMoveSigns(const float direction[3]) {
    m_sign[0] = signOf(direction[0]);
    m_sign[1] = signOf(direction[1]);
}

bool CEllipticFrontFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    return false;
}

bool CEllipticFrontFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    return false;
}

void CEllipticFrontFlow::locate(const float point[3]) {
    m_system->ToFrontFrame(point, m_local);
    // Depth, u and v must belong to the same point, so u and v are fetched straight after the
    // depth call.
    m_depth = m_system->Depth(m_local[0], m_local[1]);
    m_u = m_system->LastU();
    m_v = m_system->LastV();
}

bool CEllipticFrontFlow_Overcast::Sample(const float point[3], const QueryContext& context,
                                         float result[kSampleValues]) {
    if (m_system) {
        locate(point);
        if (m_depth <= m_outer) {
            ClearValues(m_wind, 3);
        }
    }
    return false;
}

bool CEllipticFrontFlow_Overcast::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    float result[kSampleValues];
    return Sample(point, context, result);
}

bool CEllipticFrontFlow_Thunder::Sample(const float point[3], const QueryContext& context,
                                        float result[kSampleValues]) {
    if (!m_system) {
        return false;
    }
    locate(point);
    return copyWind(compute(), m_wind, result, kSampleValues);
}

bool CEllipticFrontFlow_Thunder::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    if (!m_system) {
        return false;
    }
    locate(point);
    return copyWind(compute(), m_wind, wind, 3);
}

// A depth equal to a bound belongs to the inner side. With bounds 2 and 5, depth 6 gives no wind,
// 3 gives transition wind and 2 gives storm wind.
bool CEllipticFrontFlow_Thunder::compute() {
    if (m_depth > m_outer) {
        return false;
    }
    if (m_depth > m_inner) {
        return transitionWind();
    }
    return stormWind();
}

bool CEllipticFrontFlow_Thunder::transitionWind() {
    float r = std::sqrt(m_u * m_u + m_v * m_v);
    // At the centre u and v give no direction, so this leaves before dividing by r.
    if (r < kTiny) {
        return false;
    }
    float nw[2];
    m_system->AxesToFrame(m_u / r, m_v / r, nw);
    const float* m = m_system->MoveDirection();
    float c = nw[0] * m[0] + nw[1] * m[1];
    // The weight falls from 1 at the inner bound to 0 at the outer one. For a positive maximum,
    // the minus sign together with c keeps the wind from ever having a part along the move
    // direction, on either side of the front; where c is negative it is also halved.
    float w = -(1.0f - (m_depth - m_inner) * m_inverseTransition) * c * m_zone[kMaxHorizontal];
    if (c < 0) {
        w *= 0.5f;
    }
    m_wind[0] = w * nw[0];
    m_wind[1] = w * nw[1];
    m_wind[2] = 0;
    return true;
}

int CEllipticFrontFlow_Thunder::CellClassAt(const float local[3]) {
    // The absolute value folds both sides of the centre together: 2500 m to either side gives cell
    // 2.
    const int i = WeatherBase::WrapToInt32(std::fabs(local[0] - m_system->CentreX()) / kCellSize);
    const int j = WeatherBase::WrapToInt32(std::fabs(local[1] - m_system->CentreY()) / kCellSize);
    // The class of the last cell is kept, so further queries in that cell skip the three generator
    // reads.
    if (i == m_cachedCell[0] && j == m_cachedCell[1]) {
        return m_cachedClass;
    }
    FrontMan::CBaseFrontGenerator* generator = m_system->GetGenerator();
    float f0 = generator ? generator->CellValue(i, j) : 0.0f;
    float fp = generator ? generator->CellValue(i + m_sign[0], j + m_sign[1]) : 0.0f;
    float fm = generator ? generator->CellValue(i - m_sign[0], j - m_sign[1]) : 0.0f;
    int cls;
    // Compares the cell with its neighbours one step ahead and one behind. Behind, here and ahead
    // of 1, 3, 5 give kAheadRising; 4, 3, 5 give kAheadValley; 5, 3, 1 give kRearFalling; 2, 3, 1
    // give kRearTop. Without a generator all three are 0, which gives kAheadRising.
    if (fp >= f0) {
        cls = f0 >= fm ? kAheadRising : kAheadValley;
    } else {
        cls = fm > f0 ? kRearFalling : kRearTop;
    }
    m_cachedCell[0] = i;
    m_cachedCell[1] = j;
    m_cachedClass = cls;
    return cls;
}

bool CEllipticFrontFlow_Thunder::stormWind() {
    ClearValues(m_wind, 3);
    float r = std::sqrt(m_u * m_u + m_v * m_v);
    if (r < kTiny) {
        return false;
    }
    const int cls = CellClassAt(m_local);
    CloudsMan::ShadeSource* grid = m_system->ShadeGrid();
    const int c = grid ? grid->shadeAt(m_local[0], m_local[1]) : 0;
    const float base = m_system->BaseHeight();
    const float z = m_local[2];
    // At or above the base the point simply moves with the front; the vertical part stays at the
    // zero set above.
    if (z >= base) {
        m_wind[0] = m_system->Velocity()[0];
        m_wind[1] = m_system->Velocity()[1];
        return true;
    }
    if (m_detail >= 2 && c - kShadeFloor > 0) {
        // A shade of 116 gives (116 - 16) x 0.005 = 0.5, so half the zone's upward limit ahead or
        // half its downward limit at the rear. Without a shade grid the value is 0 and there is no
        // lift.
        float lift = static_cast<float>(c - kShadeFloor) * kVerticalScale;
        bool ahead = cls == kAheadRising || cls == kAheadValley;
        m_wind[2] = ahead ? lift * m_zone[kMaxVerticalUp] : -lift * m_zone[kMaxVerticalDown];
    }
    float inverseBase = base != 0 ? 1.0f / base : 0.0f;
    // Grows with depth toward the inner bound and with distance below the base: halfway in both
    // gives 0.5 x 0.5, a quarter of the maximum.
    float h = m_inverseInner * m_depth * (base - z) * inverseBase * m_zone[kMaxHorizontal];
    float nw[2];
    m_system->AxesToFrame(m_u / r, m_v / r, nw);
    // Only x and y are set, so the lift already stored in z survives.
    m_wind[0] = h * nw[0];
    m_wind[1] = h * nw[1];
    float amplitude = 1.0f;
    if (cls % 2 == 0) {
        // Denser shade calms the turbulence for even class values: shade 0 gives 1, 100 gives
        // 0.75, and 200 or more gives 0.5. Odd ones keep 1.
        amplitude = static_cast<float>(kShadeCap - std::min(c, kShadeCap)) * kVerticalScale * 0.5f + 0.5f;
    }
    if (m_detail == 3) {
        float direction[3];
        float t = TurbulenceSampleNow(m_local, direction);
        // The class picks which zone limit scales the turbulence, which is added last, on top of
        // the wind on all three axes.
        float k = cls == kRearFalling ? m_zone[kMaxTurbulenceInClouds] : m_zone[kMaxTurbulenceInSquall];
        for (int i = 0; i < 3; ++i) {
            m_wind[i] += direction[i] * t * amplitude * k;
        }
    }
    return true;
}

}  // namespace WindMan
