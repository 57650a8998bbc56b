/*
 * Turns bounding spheres into counts on a coarse screen grid. setup comes first, since it attaches
 * the caller's buffer and the scales; beginFrame then combines the pass's matrices and decides
 * whether marks are accepted. markSphere drops spheres behind the camera or off the screen and
 * sends the others through screenRange to markCells or, when they reach the camera's plane, to
 * markAll. Both raise the shared cells through count before list stores the entry.
 */
#include "weather/clouds/ScreenCoverage.h"

#include "core/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace CloudsMan {

namespace {

constexpr const char* kMemory = "Memory";
constexpr int kW = 3;

/// Element (row, column) of a matrix read as rows.
float at(const float* m, int row, int column) {
    return m[4 * row + column];
}

bool finite3(const float v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

/// The cell holding raster coordinate u, kept inside [0, n).
int cellOf(double u, double perUnit, int n) {
    // The clamp works on the double, before the cast, so the conversion to int stays in range. At
    // 0.0625 cells per unit, u = 512 gives 32 and is held at 31, which puts the right edge of the
    // screen in the last column.
    const double k = std::floor(u * perUnit);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
}

}  // namespace

CScreenCoverage::CScreenCoverage() {
    try {
        m_marks.reserve(kListCapacity);
        m_whole.reserve(kListCapacity);
    } catch (const std::bad_alloc&) {
        throw kMemory;
    }
}

void CScreenCoverage::setup(float width, float height, uint8_t* buffer) {
    // The negated comparisons also reject NaN. A rejected call changes no member, so a grid set up
    // earlier stays in use.
    if (!buffer || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return;
    }
    m_cells = buffer;
    m_bufferSize = kCells;
    m_columns = kColumns;
    m_rows = kRows;
    m_cellCount = kCells;
    m_width = width;
    m_height = height;
    m_perUnitX = static_cast<float>(kColumns) / width;
    m_perUnitY = static_cast<float>(kRows) / height;
    m_format = kCellFormat;
    clearCells();
}

void CScreenCoverage::clearCells() {
    if (m_cells) {
        std::memset(m_cells, 0, static_cast<size_t>(m_bufferSize));
    }
    m_marks.clear();
    m_whole.clear();
}

void CScreenCoverage::beginFrame(const float view[16], const float projection[16]) {
    std::copy(view, view + 16, m_view);
    std::copy(projection, projection + 16, m_projection);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += at(m_view, r, k) * at(m_projection, k, c);
            }
            m_combined[4 * r + c] = sum;
        }
    }
    corelib::Matrix4_<float> p;
    p.setColumnMajor(m_projection);
    corelib::SetMatrix4x2Global(p);
    const float axes[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    float scaled[8];
    corelib::Matrix4x2MulGlobal(axes, scaled);
    m_scale[0] = scaled[0];
    m_scale[1] = scaled[5];
    m_recording = std::isfinite(m_scale[0]) && std::isfinite(m_scale[1]) && m_scale[0] != 0 && m_scale[1] != 0;
    for (float v : m_combined) {
        m_recording = m_recording && std::isfinite(v);
    }
}

float CScreenCoverage::clipAt(int column, const float c[3]) const {
    return c[0] * at(m_combined, 0, column) + c[1] * at(m_combined, 1, column) + c[2] * at(m_combined, 2, column) +
           at(m_combined, 3, column);
}

// Length of the gradient of one clip coordinate. Times a radius, it is the most that coordinate
// can change between a sphere's centre and its surface.
float CScreenCoverage::columnLength(int column) const {
    const float x = at(m_combined, 0, column), y = at(m_combined, 1, column), z = at(m_combined, 2, column);
    return std::sqrt(x * x + y * y + z * z);
}

// The extremes of f / g over the ball |p - c| <= r, f and g affine with gradients a and b and g > 0 on it:
// lambda is an extreme when the plane f - lambda g = 0 touches the ball, (F - lambda G)^2 = r^2 |a - lambda b|^2
// with F and G the values at the centre; a quadratic in lambda whose two roots are the minimum and maximum.
bool CScreenCoverage::screenRange(int axis, const float c[3], float r, float* lo, float* hi) const {
    const double F = clipAt(axis, c), G = clipAt(kW, c);
    const double rb = static_cast<double>(r) * columnLength(kW);
    // G - rb is the least w on the sphere. Apart from rounding, A below equals (G - rb)(G + rb),
    // so a positive value here is what allows the division and makes B - root the minimum.
    if (G - rb <= 0) {
        return false;
    }
    double ab = 0, aa = 0, bb = 0;
    for (int k = 0; k < 3; ++k) {
        const double a = at(m_combined, k, axis), b = at(m_combined, k, kW);
        ab += a * b;
        aa += a * a;
        bb += b * b;
    }
    const double r2 = static_cast<double>(r) * r;
    // With clip x = x and w = z, a sphere of radius 1 at (0, 0, 2) has F = 0 and G = 2, so A = 3,
    // B = 0 and C = -1. The root is 1.732 and the range is -0.577 to 0.577, the tangent of 30
    // degrees on either side.
    const double A = G * G - r2 * bb;
    const double B = F * G - r2 * ab;
    const double C = F * F - r2 * aa;
    // Rounding can push a discriminant near zero below it, and the square root would then be NaN.
    const double root = std::sqrt(std::max(0.0, B * B - A * C));
    *lo = static_cast<float>((B - root) / A);
    *hi = static_cast<float>((B + root) / A);
    return true;
}

void CScreenCoverage::markSphere(const float centre[3], float radius) {
    if (!isSetUp() || !m_recording || !finite3(centre) || !(radius >= 0) || !std::isfinite(radius)) {
        return;
    }
    SCoverageMark mark;
    std::copy(centre, centre + 3, mark.centre);
    mark.radius = radius;
    const float g = clipAt(kW, centre);
    const float rb = radius * columnLength(kW);
    mark.nearestW = g - rb;
    // Must precede screenRange, which also answers false for a sphere wholly behind the camera;
    // without this test such a sphere would reach markAll and cover the whole screen.
    if (g + rb <= 0) {
        return;
    }
    if (!screenRange(0, centre, radius, &mark.minX, &mark.maxX) ||
        !screenRange(1, centre, radius, &mark.minY, &mark.maxY)) {
        markAll(mark);
        return;
    }
    if (mark.maxX < -1.0f || mark.minX > 1.0f || mark.maxY < -1.0f || mark.minY > 1.0f) {
        return;
    }
    markCells(mark);
}

void CScreenCoverage::markCells(SCoverageMark& mark) {
    const double halfW = 0.5 * m_width, halfH = 0.5 * m_height;
    // On a 512 unit wide raster, minX = -0.5 lies at unit 128 and gives column 8, and maxX = 0.25
    // lies at 320 and gives column 20. Both ends are inclusive, so even a sphere of radius 0 marks
    // a cell.
    mark.x0 = static_cast<int16_t>(cellOf((std::max(mark.minX, -1.0f) + 1.0) * halfW, m_perUnitX, m_columns));
    mark.x1 = static_cast<int16_t>(cellOf((std::min(mark.maxX, 1.0f) + 1.0) * halfW, m_perUnitX, m_columns));
    // Rows grow downwards while device y grows upwards, so the largest y gives the top row y0 and
    // the smallest gives y1.
    mark.y0 = static_cast<int16_t>(cellOf((1.0 - std::min(mark.maxY, 1.0f)) * halfH, m_perUnitY, m_rows));
    mark.y1 = static_cast<int16_t>(cellOf((1.0 - std::max(mark.minY, -1.0f)) * halfH, m_perUnitY, m_rows));
    for (int row = mark.y0; row <= mark.y1; ++row) {
        for (int column = mark.x0; column <= mark.x1; ++column) {
            count(column, row);
        }
    }
    mark.cells = (mark.x1 - mark.x0 + 1) * (mark.y1 - mark.y0 + 1);
    list(m_marks, mark);
}

void CScreenCoverage::markAll(SCoverageMark& mark) {
    mark.minX = mark.minY = -1.0f;
    mark.maxX = mark.maxY = 1.0f;
    mark.x0 = mark.y0 = 0;
    mark.x1 = static_cast<int16_t>(m_columns - 1);
    mark.y1 = static_cast<int16_t>(m_rows - 1);
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            count(column, row);
        }
    }
    mark.cells = m_cellCount;
    list(m_whole, mark);
}

void CScreenCoverage::count(int column, int row) {
    uint8_t& c = m_cells[row * m_columns + column];
    // Stops at 255, because a wrap to 0 would make a heavily covered cell read as uncovered.
    if (c < kFullCell) {
        ++c;
    }
}

void CScreenCoverage::list(std::vector<SCoverageMark>& to, const SCoverageMark& mark) {
    try {
        to.push_back(mark);
    } catch (const std::bad_alloc&) {
        // The cells hold the mark; only its entry is lost.
    }
}

uint8_t CScreenCoverage::cell(int column, int row) const {
    if (!m_cells || column < 0 || row < 0 || column >= m_columns || row >= m_rows) {
        return 0;
    }
    return m_cells[row * m_columns + column];
}

int CScreenCoverage::coveredCells() const {
    if (!m_cells) {
        return 0;
    }
    return static_cast<int>(std::count_if(m_cells, m_cells + m_cellCount, [](uint8_t c) { return c != 0; }));
}

}  // namespace CloudsMan
