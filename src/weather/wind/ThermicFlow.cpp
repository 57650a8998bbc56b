/*
 * Computes vertical air motion from the cell grid's cloud counts and adds turbulence. Sample
 * subtracts the context's shift to get grid coordinates, picks the in-cloud or below-cloud branch
 * by the base height and scales the result by the day factor; the surface factor acts only below
 * the base. SetUp has to run first, since it derives the heights, power and lean that the branches
 * read.
 */
#include "weather/wind/ThermicFlow.h"

#include "weather/CloudsWind.h"
#include "weather/wind/Turbulence.h"
#include "weather/wind/WindMan.h"

namespace WindMan {

namespace {

constexpr float kFullCloud = 105.0f;
constexpr int kCloudAbove = 31;
constexpr float kAroundScale = 2080.0f;
constexpr float kMinPower = 0.001f;

int shadeAt(float x, float y) {
    CloudsMan::CCloudsWind* clouds = GetCloudsWind();
    CloudsMan::ShadeSource* grid = clouds ? clouds->cellGrid() : nullptr;
    return grid ? grid->shadeAt(x, y) : 0;
}

int shadeAround(float x, float y) {
    CloudsMan::CCloudsWind* clouds = GetCloudsWind();
    CloudsMan::ShadeSource* grid = clouds ? clouds->cellGrid() : nullptr;
    return grid ? grid->shadeAround(x, y) : 0;
}

}  // namespace

void CThermicFlow::SetUp(const float wind[3], float cloudHeight, float thickness, float power) {
    m_sampleHeight = cloudHeight * 0.5f;
    m_base = cloudHeight;
    m_top = cloudHeight + thickness;
    m_thickness = thickness;
    m_inverseThickness = thickness > 0 ? 1.0f / thickness : 0.0f;
    m_power = power;
    if (power > kMinPower) {
        // Metres of drift per metre climbed: air rising at 3 m/s in a wind of 6 m/s drifts 2 m.
        // With too little power to divide by, the column stands upright.
        m_drift[0] = wind[0] / power;
        m_drift[1] = wind[1] / power;
    } else {
        m_drift[0] = m_drift[1] = 0;
    }
}

bool CThermicFlow::SetDayFactors(const float factors[3]) {
    m_dayFactor = factors[kThermicFactor];
    return true;
}

void CThermicFlow::addTurbulence(const float point[3], float scale, float* result) {
    float direction[3];
    float t = TurbulenceSampleNow(point, direction);
    for (int i = 0; i < 3; ++i) {
        result[i] += direction[i] * t * scale;
    }
}

void CThermicFlow::sampleInCloud(const float local[3], const float point[3], float* result) {
    int c = shadeAt(local[0], local[1]);
    m_lastCloud = c;
    if (c == 0) {
        return;
    }
    float d = static_cast<float>(c) / kFullCloud;
    float toTop = m_thickness > 0 ? (m_top - point[2]) * m_inverseThickness : 0.0f;
    // Half cover is the balance point: at the base, 84 / 105 = 0.8 gives 0.6 x power upward and 21
    // / 105 = 0.2 gives 0.3 x power downward. Both shrink to 0 at the top, while the turbulence
    // added next doesn't.
    result[2] = d < 0.5f ? -(0.5f - d) * m_power * toTop : 2.0f * (d - 0.5f) * m_power * toTop;
    addTurbulence(point, m_power, result);
}

void CThermicFlow::sampleBelowCloud(const float local[3], const float point[3], float* result) {
    // Negative above half the cloud height, where the lookup moves upwind instead of downwind.
    float rise = m_sampleHeight - point[2];
    int c = shadeAt(local[0] + rise * m_drift[0], local[1] + rise * m_drift[1]);
    m_lastCloud = c;
    if (c < kCloudAbove) {
        float m = static_cast<float>(shadeAround(local[0], local[1])) / kAroundScale;
        // Sinking peaks at m = 0.5 and vanishes at 0 and 1: m = 0.25 gives half the power, and
        // surroundings without cloud give still air.
        float q = m > 0.5f ? 2.0f * (1.0f - m) : 2.0f * m;
        result[2] = -q * m_power;
        if (m > 0.3f) {
            addTurbulence(point, m_power, result);
        }
    } else {
        float d = static_cast<float>(c) / kFullCloud;
        result[2] = d * m_power;
        // Of the counts that reach this branch only 31 qualifies: 31 / 105 = 0.295, but 32 / 105 =
        // 0.305.
        if (d < 0.3f) {
            addTurbulence(point, m_power, result);
        }
    }
}

bool CThermicFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    if (point[2] > m_top) {
        return false;
    }
    ClearValues(result, kSampleValues);
    const float local[3] = {point[0] - context.shiftX, point[1] - context.shiftY, point[2]};
    if (point[2] >= m_base) {
        sampleInCloud(local, point, result);
    } else if (context.surfaceValid) {
        sampleBelowCloud(local, point, result);
        for (int i = 0; i < 3; ++i) {
            result[i] *= context.surfaceFactor;
        }
    }
    for (int i = 0; i < 3; ++i) {
        result[i] *= m_dayFactor;
    }
    return true;
}

bool CThermicFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    return SampleWind(point, context, wind);
}

}  // namespace WindMan
