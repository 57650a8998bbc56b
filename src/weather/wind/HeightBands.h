#pragma once
/// The wind's height bands: boundary heights in ascending order (no two closer than 0.1 m), and for each
/// band between two boundaries the flows that cover it. A point query samples only the flows of its band.
/// The lists grow as needed; building reserves them, so a lookup allocates nothing.
///
/// Render thread only.

#include <vector>

namespace WindMan {

class CWindFlow;

class CHeightBands {
public:
    static constexpr float kMinGap = 0.1f;

    struct Band {
        float upper = -1.0f;
        float lower = -1.0f;
        bool timeVarying = false;
        std::vector<CWindFlow*> flows;
    };

    /// No boundaries, no bands, current band 0.
    void Clear();

    /// Inserts a boundary in order; false when one lies within 0.1 m of it (or it is not finite).
    bool InsertBoundary(float height);
    /// Makes one band between each two neighbouring boundaries.
    void BuildBands();
    /// Adds the flow to every band from the one that holds bottom up to the one that holds top (both clamped
    /// to the bands).
    void AddFlow(CWindFlow* flow, float bottom, float top, bool timeVarying);

    /// The band of a height: 0 with fewer than three boundaries, else the band i with boundary i <= z <
    /// boundary i + 1, else the empty band after the last. Stores it as the current band.
    int Lookup(float z);
    /// The band, or an empty one for an index past the built bands.
    const Band& At(int index) const;

    int BoundaryCount() const { return static_cast<int>(m_boundaries.size()); }
    float Boundary(int i) const { return m_boundaries[i]; }
    int BandCount() const { return static_cast<int>(m_bands.size()); }
    int Current() const { return m_current; }

private:
    int bandHoldingBottom(float bottom) const;
    int bandHoldingTop(float top) const;

    std::vector<float> m_boundaries;
    std::vector<Band> m_bands;
    Band m_empty;
    int m_current = 0;
};

}  // namespace WindMan
