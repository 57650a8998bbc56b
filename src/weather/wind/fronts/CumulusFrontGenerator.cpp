/*
 * Fills a square with cumulus clouds in one pass. `GenerateSquare` asks the front system for the
 * square's coverage, draws one size and one width shared by the square's clouds, then has
 * `layOutCloud` build them one at a time. That method lets the layout fill `m_parts`, has
 * `sortIntoBaseLists` group the part indices in `m_baseLists`, and appends the parts shifted to
 * the cloud's point. Both member lists are refilled for each cloud.
 */
#include "weather/wind/fronts/CumulusFrontGenerator.h"

#include "weather/CloudNoise.h"
#include "weather/SquareKey.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <algorithm>

namespace FrontMan {

namespace {

using CloudsMan::CNoiseGenerator;

constexpr int kDrawsPerCount = 5;
constexpr int kFewestParts = 24;
constexpr float kExtraParts = 12.0f;
constexpr float kRadialShare = 0.6f;
constexpr float kSpread = 12.0f;
constexpr float kCrossWind = 0.9f;

float draw() {
    return CNoiseGenerator::next();
}

}  // namespace

CEllipticFrontGenerator_Cumulus::CEllipticFrontGenerator_Cumulus() {
    m_type.frontPartScale = 300.0f;
    m_type.baseRDisp = 2.5f;
    m_type.matDensity = 0.275f;
    m_type.neighbourAbsorption = 0.95f;
    m_type.perSquare = 10;
}

// Replaces the constructor's part scale and per-square density; the other type values keep their
// defaults.
void CEllipticFrontGenerator_Cumulus::Configure(const FrontDefinition& definition) {
    m_type.frontPartScale = definition.middleCloudSize;
    m_type.perSquare = definition.cloudDensity;
}

float CEllipticFrontGenerator_Cumulus::getFrontBase() const {
    return m_system ? m_system->BaseHeight() : 0.0f;
}

bool CEllipticFrontGenerator_Cumulus::GenerateSquare(int squareKey, PlacementList* list) {
    list->Clear();
    m_list = list;
    int count = 0;
    int coverage = m_system ? m_system->SquareCoverage(squareKey, &count) : 0;
    if (coverage == 0) {
        return false;
    }
    CloudsMan::SquareIndex index = CloudsMan::UnpackSquareKey(static_cast<uint32_t>(squareKey));
    const float cx = CloudsMan::SquareCentreOf(index.x, kSquareSize);
    const float cy = CloudsMan::SquareCentreOf(index.y, kSquareSize);
    // Coverage 2 is the partial case: a centre at depth 1 or more gives an empty list but still
    // answers true.
    if (coverage == 2 && !(m_system->Depth(cx, cy) < 1.0f)) {
        return true;
    }
    // A draw of 0 gives 0.65 times the middle size, a draw of 1 gives 1.15 times.
    const float size = ((draw() - 0.7f) * 0.5f + 1.0f) * MiddleCloudSize();
    const float width = (1.0f - draw() * 0.2f) * m_type.baseRDisp;
    // Truncated, so a density of 10 with a mean draw of 0.57 gives 5 clouds, and a small product
    // gives none.
    const int clouds = static_cast<int>(CNoiseGenerator::average(kDrawsPerCount) * static_cast<float>(CloudDensity()));
    for (int k = 0; k < clouds; ++k) {
        float x = cx + (draw() - 0.5f) * kSquareSize;
        float y = cy + (draw() - 0.5f) * kSquareSize;
        float z = ((draw() - 0.5f) * 0.15f + 1.0f) * m_system->BaseHeight();
        layOutCloud(x, y, z, size, width);
    }
    // `layOutCloud` closes the group before adding its own records, so the last cloud's group is
    // still open here.
    m_list->CloseGroup();
    return true;
}

void CEllipticFrontGenerator_Cumulus::layOutCloud(float x, float y, float z, float size, float width) {
    CumulusLayoutParams params;
    params.spread = kSpread;
    params.radiusDispersion = width;
    params.heightStep = size;
    params.parts = kFewestParts + static_cast<int>(kExtraParts * draw());
    params.crossWind = kCrossWind;
    m_radialScale = kRadialShare * size;
    layoutFrontalCumulus(params, m_radialScale, &m_parts);
    sortIntoBaseLists();
    m_list->CloseGroup();
    m_list->Reserve(static_cast<int>(m_parts.size()));
    for (const auto& members : m_baseLists) {
        for (size_t k = 0; k < members.size(); ++k) {
            const LaidPart& part = m_parts[members[k]];
            PlacementRecord record;
            record.x = part.x + x;
            record.y = part.y + y;
            record.z = part.z + z;
            record.radius = part.radius;
            record.flags = k == 0 ? kBasePart : kChildPart;
            record.kind = kPlainPart;
            m_list->Append(record);
        }
    }
}

// Non-base parts name their parent by part index, which is turned into a list number through the
// tier's first part. If a tier starts at part 10 with 3 lists already made, a part with parent 11
// goes to list 3 + (11 - 10) = 4. This needs a tier's base parts to stand together at its start.
void CEllipticFrontGenerator_Cumulus::sortIntoBaseLists() {
    m_baseLists.clear();
    int listsBeforeTier = 0;
    int tierFirst = 0;
    for (int i = 0; i < static_cast<int>(m_parts.size()); ++i) {
        const LaidPart& part = m_parts[i];
        if (part.flags & kFirstOfTier) {
            listsBeforeTier = static_cast<int>(m_baseLists.size());
            tierFirst = i;
        }
        if (part.flags & kRingBase) {
            m_baseLists.push_back({i});
            continue;
        }
        int list = listsBeforeTier + (part.parent - tierFirst);
        // Keeps the part within the lists of its own tier; the tier needs a base part ahead of its
        // first child for the range to hold.
        list = std::clamp(list, listsBeforeTier, static_cast<int>(m_baseLists.size()) - 1);
        m_baseLists[list].push_back(i);
    }
}

}  // namespace FrontMan
