/*
 * Supplies the defaults of a flow: a sample is zero wind and concerns no point until a derived
 * class overrides it. SampleWind calls the virtual Sample, so a derived SampleVector can rest on
 * it.
 */
#include "weather/wind/WindFlow.h"

#include <algorithm>

namespace WindMan {

bool CWindFlow::Init(const float position[3], float power) {
    for (int i = 0; i < 3; ++i) {
        m_position[i] = position[i];
    }
    m_power = power;
    m_word = 0;
    return true;
}

bool CWindFlow::Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) {
    ClearValues(result, kSampleValues);
    return false;
}

bool CWindFlow::SampleVector(const float point[3], const QueryContext& context, float wind[3]) {
    ClearValues(wind, 3);
    return false;
}

bool CWindFlow::SampleWind(const float point[3], const QueryContext& context, float wind[3]) {
    float result[kSampleValues];
    const bool answer = Sample(point, context, result);
    // On false, wind stays unwritten.
    if (answer) {
        std::copy(result, result + 3, wind);
    }
    return answer;
}

}  // namespace WindMan
