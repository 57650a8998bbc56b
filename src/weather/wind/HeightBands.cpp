/*
 * Sorts boundary heights, turns neighbouring pairs into bands and lists in them the flows that
 * reach them, so a height leads straight to its flows. The order is Clear, InsertBoundary,
 * BuildBands, then AddFlow: a boundary added later doesn't rebuild the bands, and AddFlow does
 * nothing without them. Lookup gives the index that At takes.
 */
#include "weather/wind/HeightBands.h"

#include <algorithm>
#include <cmath>

namespace WindMan {

namespace {
constexpr int kFewestForLookup = 3;
}

void CHeightBands::Clear() {
    m_boundaries.clear();
    m_bands.clear();
    m_current = 0;
}

bool CHeightBands::InsertBoundary(float height) {
    if (!std::isfinite(height)) {
        return false;
    }
    for (float b : m_boundaries) {
        if (std::fabs(b - height) < kMinGap) {
            return false;
        }
    }
    m_boundaries.insert(std::upper_bound(m_boundaries.begin(), m_boundaries.end(), height), height);
    return true;
}

void CHeightBands::BuildBands() {
    m_bands.clear();
    for (size_t i = 0; i + 1 < m_boundaries.size(); ++i) {
        Band band;
        band.lower = m_boundaries[i];
        band.upper = m_boundaries[i + 1];
        band.flows.reserve(4);
        m_bands.push_back(std::move(band));
    }
}

int CHeightBands::bandHoldingBottom(float bottom) const {
    int found = 0;
    for (int i = 0; i < BandCount(); ++i) {
        if (m_boundaries[i] <= bottom) {
            found = i;
        }
    }
    return found;
}

// Leaves out a band's lower boundary and includes its upper one, the reverse of Lookup, so a flow
// doesn't spill into the band that starts at its top. With boundaries 0, 100 and 300, a flow from
// 100 to 300 gets band 1 only.
int CHeightBands::bandHoldingTop(float top) const {
    for (int i = 0; i < BandCount(); ++i) {
        if (m_boundaries[i] < top && top <= m_boundaries[i + 1]) {
            return i;
        }
    }
    return top <= m_boundaries.front() ? 0 : BandCount() - 1;
}

void CHeightBands::AddFlow(CWindFlow* flow, float bottom, float top, bool timeVarying) {
    if (m_bands.empty()) {
        return;
    }
    int first = bandHoldingBottom(bottom);
    int last = std::max(first, bandHoldingTop(top));
    for (int i = first; i <= last; ++i) {
        m_bands[i].flows.push_back(flow);
        m_bands[i].timeVarying = m_bands[i].timeVarying || timeVarying;
    }
}

int CHeightBands::Lookup(float z) {
    int n = BoundaryCount();
    if (n < kFewestForLookup) {
        m_current = 0;
        return 0;
    }
    // Heights below the first boundary keep this index too; it is one past the last built band, so
    // At answers with the empty band.
    m_current = n - 1;
    for (int i = 0; i + 1 < n; ++i) {
        if (m_boundaries[i] <= z && z < m_boundaries[i + 1]) {
            m_current = i;
            break;
        }
    }
    return m_current;
}

const CHeightBands::Band& CHeightBands::At(int index) const {
    return index >= 0 && index < BandCount() ? m_bands[index] : m_empty;
}

}  // namespace WindMan
