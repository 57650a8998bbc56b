#pragma once
/// The clouds' screen coverage record: which cells of a 32 x 24 grid laid over the screen the near clouds
/// cover in the main view of a frame.
///
/// - The clouds manager clears the cells once a frame (`clearCells`, which empties the two lists too).
/// - `beginFrame` takes the camera's view and projection at the start of the pass it records. Both come in
///   the stored order of the engine's matrices, read as rows: a point p relative to the view origin maps to
///   clip space as p x view x projection. The record keeps their product and, from the projection, its
///   horizontal and vertical scale; a projection whose scales are 0 or not finite records nothing.
/// - While the near collection runs, `markSphere` takes the bounding sphere of every cloud the camera sees.
///   Its exact screen rectangle (the tangent planes of the sphere through the camera) is cut to the screen,
///   and every cell it touches counts one cloud more (at most 255). A sphere that reaches the camera's
///   plane covers the whole screen; one wholly behind it, or off the screen, marks nothing.
///
/// The screen is a raster of `width` x `height` units (`setup`): device x runs from -1 (left edge) to 1, y
/// from -1 (bottom) to 1; column 0 is on the left and row 0 at the top. The clouds use 512 x 384, so a cell
/// is 16 x 16 units. Each mark is listed: `marks` for a sphere whose rectangle was computed, `wholeScreen`
/// for one that covers everything; both lists start with room for 10 entries and grow.
///
/// Failures: the constructor throws "Memory" when the lists cannot be allocated. Before `setup` the record
/// marks nothing. Render thread only.

#include <cstdint>
#include <vector>

namespace CloudsMan {

/// One marked sphere (48 bytes).
struct SCoverageMark {
    float centre[3] = {0, 0, 0};
    float radius = 0;
    /// The screen rectangle in device units, before it is cut to the screen.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    /// The sphere's least clip w (its nearest distance along the view), 0 or less when it reaches the camera.
    float nearestW = 0;
    /// The cells marked, inclusive: columns x0 to x1, rows y0 (top) to y1.
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t cells = 0;
};

class CScreenCoverage {
public:
    static constexpr int16_t kColumns = 32;
    static constexpr int16_t kRows = 24;
    static constexpr int kCells = kColumns * kRows;
    /// The tag `setup` writes: the record holds a grid of one-byte cells.
    static constexpr int32_t kCellFormat = 5124;
    static constexpr int kListCapacity = 10;
    static constexpr uint8_t kFullCell = 255;

    CScreenCoverage();
    CScreenCoverage(const CScreenCoverage&) = delete;
    CScreenCoverage& operator=(const CScreenCoverage&) = delete;

    /// A grid of 32 x 24 cells over a raster of width x height units, in the caller's buffer of `kCells`
    /// bytes (which must outlive the record's use). Sizes that are not positive and finite, or a null
    /// buffer, leave the record unset.
    void setup(float width, float height, uint8_t* buffer);
    /// Zeroes every cell and empties both lists.
    void clearCells();
    /// Takes the pass's view and projection (16 floats each, stored order).
    void beginFrame(const float view[16], const float projection[16]);
    /// Marks the cells the sphere (centre relative to the view origin) covers on the screen.
    void markSphere(const float centre[3], float radius);

    bool isSetUp() const { return m_format == kCellFormat && m_cells != nullptr; }
    /// Whether the last `beginFrame` gave a projection that marks can use.
    bool recording() const { return m_recording; }
    /// The clouds counted in a cell (0 outside the grid or before `setup`).
    uint8_t cell(int column, int row) const;
    const uint8_t* cells() const { return m_cells; }
    /// The number of cells with at least one cloud.
    int coveredCells() const;
    float cellsPerUnitX() const { return m_perUnitX; }
    float cellsPerUnitY() const { return m_perUnitY; }
    /// The projection's horizontal and vertical scale taken by `beginFrame`.
    const float* projectionScale() const { return m_scale; }
    const std::vector<SCoverageMark>& marks() const { return m_marks; }
    const std::vector<SCoverageMark>& wholeScreen() const { return m_whole; }

private:
    /// The range of clip x / w (axis 0) or y / w (axis 1) over the sphere; false when its w is not
    /// positive everywhere.
    bool screenRange(int axis, const float c[3], float r, float* lo, float* hi) const;
    float clipAt(int column, const float c[3]) const;
    float columnLength(int column) const;
    void markCells(SCoverageMark& mark);
    void markAll(SCoverageMark& mark);
    void count(int column, int row);
    void list(std::vector<SCoverageMark>& to, const SCoverageMark& mark);

    uint8_t* m_cells = nullptr;
    int m_bufferSize = 0;
    int16_t m_columns = 0;
    int16_t m_rows = 0;
    int m_cellCount = 0;
    float m_perUnitX = 0;
    float m_perUnitY = 0;
    float m_width = 0;
    float m_height = 0;
    float m_view[16] = {};
    float m_projection[16] = {};
    /// view x projection, read as rows.
    float m_combined[16] = {};
    float m_scale[2] = {0, 0};
    int32_t m_format = 0;
    bool m_recording = false;
    std::vector<SCoverageMark> m_marks;
    std::vector<SCoverageMark> m_whole;
};

}  // namespace CloudsMan
