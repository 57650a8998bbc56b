#pragma once
/// The breeze near a coast: by day from the sea toward the land, by night the other way, up to a height that
/// is a quarter of the cloud height and fading above three quarters of it. The direction comes from the
/// coast grid, 1000 m cells whose first byte is a land class (0 water, anything else land): the sum, over
/// the 3 x 3 neighbourhood of the point's cell (diagonals weighted 0.707), of the unit steps from water
/// cells toward land cells, normalised. Within 300 m of a cell's edge it blends with the cell across the edge
/// (half and half at the edge), and near a corner with both neighbours (a third each at the corner). The ten
/// most recently used cells keep their direction.
///
/// No coast grid is loaded by the engine, so the grid stays invalid and the breeze adds no wind.
/// Render thread only.

#include "weather/wind/WindFlow.h"

#include <cstdint>
#include <vector>

namespace WindMan {

/// The process-wide coast grid.
struct CoastGrid {
    static constexpr float kCellSize = 1000.0f;
    std::vector<uint32_t> cells;
    int width = 0;
    int height = 0;
    int currentCell = -1;
    bool valid = false;
};
CoastGrid& GetCoastGrid();

class CBreezeFlow : public CWindFlow {
public:
    static constexpr int kCachedCells = 10;

    /// upperHeight: where the breeze ends; fullHeight: up to where it blows at full strength.
    CBreezeFlow(float upperHeight, float fullHeight);

    bool Sample(const float point[3], const QueryContext& context, float result[kSampleValues]) override;
    bool SampleVector(const float point[3], const QueryContext& context, float wind[3]) override;
    bool GetVerticalBounds(float* bottom, float* top) const override { return true; }
    bool IsTimeVarying() const override { return true; }
    bool SetDayFactors(const float factors[3]) override;

    void SetPower(float power) { m_power = power; }
    void SetDay(bool day) { m_day = day; }
    float UpperHeight() const { return m_upper; }

private:
    struct CachedCell {
        bool valid = false;
        int key = 0;
        float dx = 0;
        float dy = 0;
    };

    bool directionAt(float x, float y, float* dx, float* dy);
    /// The direction of one cell (clamped to the grid), through the cache.
    void cellDirection(int cx, int cy, float* dx, float* dy);
    void computeDirection(int cx, int cy, float* dx, float* dy) const;

    float m_upper;
    float m_full;
    float m_inverse;
    bool m_day = true;
    std::vector<CachedCell> m_cache;
    float m_lastDirection[2] = {0, 0};
};

}  // namespace WindMan
