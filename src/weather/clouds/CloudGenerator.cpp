/*
 * Turns the data file's records and the current square into what a cloud build asks for: type and
 * level records, a cloud count, the wind, or a front's placements. setSquare comes before the
 * builds of a square, since it stores the indexes that cloudCount reads and restarts the shared
 * noise. The front variant reads no file and answers from its borrowed front generator, or with
 * zeros and its own type record when there is none.
 */
#include "weather/clouds/CloudGenerator.h"

#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontGenerator.h"

#include <algorithm>
#include <cmath>

namespace CloudsMan {

namespace {

constexpr float kThirdPi = 3.1415925f * 0.3333f;
constexpr float kEighthPi = 0.7853981f * 0.5f;

/// clamp(trunc(s x 0.5 x n + 0.5), 0, n).
int countFromSum(float s, int n) {
    // With n = 10, a sum of 1 gives 5.5 and so 5, while a sum of -1 gives -4.5 and is clamped to
    // 0.
    int c = WeatherBase::WrapToInt32(static_cast<double>(s * 0.5f * static_cast<float>(n) + 0.5f));
    return std::clamp(c, 0, std::max(n, 0));
}

/// The sine pattern of one axis: radians (the library sine) over six and sixteen squares.
float radianPattern(int index) {
    // The first wave repeats after 6 squares and the second after 16, so the pair repeats after
    // 48. The remainder keeps a negative index's sign, which flips the sign of the pattern.
    float a = static_cast<float>(index % 6) * kThirdPi;
    float b = static_cast<float>(index % 16) * kEighthPi;
    return std::sin(a) + std::sin(b);
}

}  // namespace

CCloudGenerator::CCloudGenerator() = default;

CCloudGenerator::CCloudGenerator(const char* name, const char* path) {
    readGeneratorTable(*this, path, m_type, m_levels);
    // Set after the read, which fills the same record.
    m_type.graded = 1;
    m_path = name ? name : "";
}

void CCloudGenerator::getLevel(SCloudLevelParams* inOut) const {
    // The index is taken before the copy, which replaces the caller's level with the number stored
    // in the record; 7 reads record 4.
    int i = std::clamp(inOut->level, 0, kLevels - 1);
    *inOut = m_levels[i];
}

void CCloudGenerator::refresh() {
    if (!m_path.empty()) {
        readGeneratorTable(*this, m_path.c_str(), m_type, m_levels);
    }
    m_type.graded = 1;
    m_partId = 0;
    m_oversizeWarned = false;
}

void CCloudGenerator::setSquare(int16_t x, int16_t y) {
    m_squareX = x;
    m_squareY = y;
    uint32_t key = PackSquareKey(x, y);
    SetCurrentId(key);
    CNoiseGenerator::seedFromKey(key);
}

int CCloudGenerator::cloudCount(int n) const {
    switch (m_cloudType) {
    case 1: {
        float ax = static_cast<float>(m_squareX % 6) * kThirdPi;
        float ay = static_cast<float>(m_squareY % 6) * kThirdPi;
        return countFromSum(WeatherBase::SinDeg(ax) + WeatherBase::SinDeg(ay), n);
    }
    case 2:
        return countFromSum(radianPattern(m_squareX) + radianPattern(m_squareY), n);
    case 3:
        // Doubled after the clamp, so this type can reach 2n.
        return 2 * countFromSum(radianPattern(m_squareX) + radianPattern(m_squareY), n);
    default:
        return 0;
    }
}

bool CCloudGenerator::windAt(float height, int* directionDegrees, float* speed) const {
    if (m_wind) {
        return m_wind(height, directionDegrees, speed);
    }
    return WindMan::GetStatisticalWindDirection(height, directionDegrees, speed);
}

// The front's generator.

CFrontCloudGenerator::CFrontCloudGenerator(FrontMan::CBaseFrontGenerator* front) : m_front(front) {}

void CFrontCloudGenerator::getType(SCloudTypeParams* out) const {
    if (m_front) {
        m_front->getType(out);
    } else {
        CCloudGenerator::getType(out);
    }
}

float CFrontCloudGenerator::getFrontBase() const {
    return m_front ? m_front->getFrontBase() : 0.0f;
}

float CFrontCloudGenerator::getFrontValue3() const {
    return m_front ? m_front->getFrontValue3() : 0.0f;
}

float CFrontCloudGenerator::getFrontThickness() const {
    return m_front ? m_front->getFrontThickness() : 0.0f;
}

bool CFrontCloudGenerator::frontalClouds(uint32_t squareKey, int* n) {
    *n = 0;
    if (!m_front) {
        return false;
    }
    // The list is reused between squares, and the next-group counter keeps its value here.
    bool ok = m_front->GenerateSquare(static_cast<int>(squareKey), &m_list);
    *n = ok ? m_list.GroupCount() : 0;
    return ok;
}

}  // namespace CloudsMan
