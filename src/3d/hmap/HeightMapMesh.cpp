#include "3d/hmap/HeightMapMesh.h"

#include "core/Error.h"

#include <algorithm>
#include <cmath>

namespace corelib {

namespace {

/// A face looks up when its plane's c is above this.
constexpr float kUpward = 0.0001f;
/// The box must be at least this wide in x and in y.
constexpr float kMinExtent = 0.001f;
/// Cells are widened by this fraction of their size on each side.
constexpr float kCellMargin = 0.001f;
/// Cells per face that the grid aims for.
constexpr double kCellsPerFace = 3.0;
/// A guard for degenerate shapes: no grid axis gets more cells than this.
constexpr int kMaxAxisCells = 16384;
/// A guard for overlapping faces: a face may list itself in at most this many cells in all.
constexpr int64_t kMaxCellPairs = int64_t{1} << 26;

struct Point2 {
    float x, y;
};

/// Cuts the polygon to the side of an axis-aligned line: keep where sign * (coordinate - at) <= 0.
int clipPolygon(const Point2* in, int n, Point2* out, int axis, float at, float sign) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point2& a = in[i];
        const Point2& b = in[(i + 1) % n];
        const float da = sign * ((axis == 0 ? a.x : a.y) - at);
        const float db = sign * ((axis == 0 ? b.x : b.y) - at);
        if (da <= 0.0f) {
            out[m++] = a;
        }
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            const float t = da / (da - db);
            out[m++] = Point2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
    return m;
}

/// Corners left of the triangle inside the rectangle (Sutherland-Hodgman: left, right, bottom, top).
int clipToRectangle(const Point2 triangle[3], float left, float right, float bottom, float top) {
    Point2 a[8];
    Point2 b[8];
    int n = clipPolygon(triangle, 3, a, 0, left, -1.0f);
    n = clipPolygon(a, n, b, 0, right, 1.0f);
    n = clipPolygon(b, n, a, 1, bottom, -1.0f);
    n = clipPolygon(a, n, b, 1, top, 1.0f);
    return n;
}

/// The cell index of a coordinate for the range of a face, kept within 0 .. count - 1.
int clampedCell(float coordinate, float minimum, float inverse, int count) {
    const float at = (coordinate - minimum) * inverse;
    if (!(at > 0.0f)) {
        return 0;
    }
    if (at >= static_cast<float>(count)) {
        return count - 1;
    }
    return std::min(static_cast<int>(at), count - 1);
}

}  // namespace

HeightMapMesh::HeightMapMesh(int pointCount, const MeshVertex* vertices, int count, const Face* faceList,
                             const FacePlane* facePlanes) {
    CheckInput(pointCount, vertices, count, faceList, facePlanes);
    faceCount = count;
    faces = faceList;
    planes = facePlanes;
    TakePoints(pointCount, vertices);
    SizeGrid();
    BuildGrid();
    BuildTree();
}

void HeightMapMesh::CheckInput(int pointCount, const MeshVertex* vertices, int count, const Face* faceList,
                               const FacePlane* facePlanes) {
    if (pointCount < 1 || count < 1 || !vertices || !faceList || !facePlanes) {
        CoreERROR("HMM: 0");
    }
    for (int f = 0; f < count; ++f) {
        if (!(facePlanes[f].c > kUpward)) {
            CoreERROR("HMM: vertical");
        }
        for (int k = 0; k < 3; ++k) {
            if (faceList[f].v[k] >= pointCount) {
                CoreERROR("HMM: face %i names vertex %i of %i", f, faceList[f].v[k], pointCount);
            }
        }
    }
}

void HeightMapMesh::TakePoints(int pointCount, const MeshVertex* vertices) {
    points.Alloc(pointCount);
    boxMin.set(vertices[0].x, vertices[0].y, vertices[0].z);
    boxMax = boxMin;
    for (int i = 0; i < pointCount; ++i) {
        const MeshVertex& v = vertices[i];
        points[i].set(v.x, v.y, v.z);
        boxMin.set(std::min(boxMin.x, v.x), std::min(boxMin.y, v.y), std::min(boxMin.z, v.z));
        boxMax.set(std::max(boxMax.x, v.x), std::max(boxMax.y, v.y), std::max(boxMax.z, v.z));
    }
    if (!(boxMax.x - boxMin.x >= kMinExtent) || !(boxMax.y - boxMin.y >= kMinExtent)) {
        CoreERROR("HMM: bb 0");
    }
}

void HeightMapMesh::SizeGrid() {
    const float W = boxMax.x - boxMin.x;
    const float H = boxMax.y - boxMin.y;
    const float a = W / H;
    const double x = std::sqrt(faceCount * kCellsPerFace * a);
    cellsX = x >= kMaxAxisCells ? kMaxAxisCells : static_cast<int>(x) + 1;
    const double y = cellsX / a;
    cellsY = y >= kMaxAxisCells ? kMaxAxisCells : static_cast<int>(y) + 1;
    cellsX = std::max(cellsX, 2);
    cellsY = std::max(cellsY, 2);
    cellW = W / static_cast<float>(cellsX);
    cellH = H / static_cast<float>(cellsY);
    invCellW = 1.0f / cellW;
    invCellH = 1.0f / cellH;
}

bool HeightMapMesh::InsideFace2D(int f, float x, float y) const {
    const Vector3<float>& a = points[faces[f].v[0]];
    const Vector3<float>& b = points[faces[f].v[1]];
    const Vector3<float>& c = points[faces[f].v[2]];
    return (y - a.y) * (b.x - a.x) + (x - a.x) * (a.y - b.y) >= 0.0f &&
           (x - b.x) * (b.y - c.y) + (y - b.y) * (c.x - b.x) >= 0.0f &&
           (y - c.y) * (a.x - c.x) + (x - c.x) * (c.y - a.y) >= 0.0f;
}

struct HeightMapMesh::CellFace {
    int cell;
    int face;
};

namespace {

/// A cell of the grid widened by the margin on each side.
struct CellRect {
    float left, right, bottom, top;
};

CellRect cellRect(const HeightMapMesh& m, int i, int j) {
    const float ex = m.cellW * kCellMargin;
    const float ey = m.cellH * kCellMargin;
    return {m.boxMin.x + i * m.cellW - ex, m.boxMin.x + (i + 1) * m.cellW + ex, m.boxMin.y + j * m.cellH - ey,
            m.boxMin.y + (j + 1) * m.cellH + ey};
}

}  // namespace

/// The grid: every (cell, face) pair where the face's triangle overlaps the widened cell, sorted by cell;
/// then where each cell's entry starts, and the entries themselves.
void HeightMapMesh::BuildGrid() {
    ArrayDynamic<CellFace> pairs;
    for (int f = 0; f < faceCount; ++f) {
        AddFaceCells(f, pairs);
    }
    if (pairs.empty()) {
        INTERNAL_ERROR("HMM: np0");
    }
    std::sort(pairs.begin(), pairs.end(), [](const CellFace& a, const CellFace& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.face < b.face;
    });
    const int cellCount = cellsX * cellsY;
    pairs.push_back(CellFace{cellCount, 0});  // ends the last cell's run
    Array<uint8_t> covered;
    const int64_t entries = PlaceCellEntries(pairs, covered);
    if (entries > INT32_MAX) {
        CoreERROR("HMM: faces overlap in more than %lli cells", static_cast<long long>(kMaxCellPairs));
    }
    lists.Alloc(static_cast<int>(entries));
    lists[0] = 0;
    WriteCellEntries(pairs, covered);
}

/// The cells of the face's box that its triangle overlaps.
void HeightMapMesh::AddFaceCells(int f, ArrayDynamic<CellFace>& pairs) const {
    Point2 triangle[3];
    float lowX = 0, highX = 0, lowY = 0, highY = 0;
    for (int k = 0; k < 3; ++k) {
        const Vector3<float>& p = points[faces[f].v[k]];
        triangle[k] = Point2{p.x, p.y};
        lowX = k ? std::min(lowX, p.x) : p.x;
        highX = k ? std::max(highX, p.x) : p.x;
        lowY = k ? std::min(lowY, p.y) : p.y;
        highY = k ? std::max(highY, p.y) : p.y;
    }
    const float ex = cellW * kCellMargin;
    const float ey = cellH * kCellMargin;
    const int i0 = clampedCell(lowX - ex, boxMin.x, invCellW, cellsX);
    const int i1 = clampedCell(highX + ex, boxMin.x, invCellW, cellsX);
    const int j0 = clampedCell(lowY - ey, boxMin.y, invCellH, cellsY);
    const int j1 = clampedCell(highY + ey, boxMin.y, invCellH, cellsY);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            const CellRect r = cellRect(*this, i, j);
            if (clipToRectangle(triangle, r.left, r.right, r.bottom, r.top) < 3) {
                continue;
            }
            if (pairs.size() >= kMaxCellPairs) {
                CoreERROR("HMM: faces overlap in more than %lli cells", static_cast<long long>(kMaxCellPairs));
            }
            pairs.push_back(CellFace{cellsX * j + i, f});
        }
    }
}

bool HeightMapMesh::CoversCell(int f, int cell) const {
    const CellRect r = cellRect(*this, cell % cellsX, cell / cellsX);
    return InsideFace2D(f, r.left, r.bottom) && InsideFace2D(f, r.right, r.bottom) && InsideFace2D(f, r.left, r.top) &&
           InsideFace2D(f, r.right, r.top);
}

/// Where each cell's entry starts in `lists` (0 for a cell without faces), marking the cells whose one face
/// covers them whole; the size `lists` needs. An entry is a count and the faces, or for a covered cell
/// -1 - face alone.
int64_t HeightMapMesh::PlaceCellEntries(const ArrayDynamic<CellFace>& pairs, Array<uint8_t>& covered) {
    const int cellCount = cellsX * cellsY;
    grid.Alloc(cellCount);
    covered.Alloc(cellCount);
    int64_t position = 1;
    unsigned at = 0;
    for (int cell = 0; cell < cellCount; ++cell) {
        const unsigned end = RunEnd(pairs, at, cell);
        const int k = static_cast<int>(end - at);
        covered[cell] = 0;
        grid[cell] = 0;
        if (k >= 2) {
            grid[cell] = static_cast<int>(position);
            position += 1 + k;
        } else if (k == 1) {
            grid[cell] = static_cast<int>(position);
            covered[cell] = CoversCell(pairs[at].face, cell) ? 1 : 0;
            position += covered[cell] ? 1 : 2;
        }
        at = end;
    }
    return position;
}

void HeightMapMesh::WriteCellEntries(const ArrayDynamic<CellFace>& pairs, const Array<uint8_t>& covered) {
    const int cellCount = cellsX * cellsY;
    int written = 1;
    unsigned at = 0;
    for (int cell = 0; cell < cellCount; ++cell) {
        const unsigned end = RunEnd(pairs, at, cell);
        const int k = static_cast<int>(end - at);
        if (k == 1 && covered[cell]) {
            lists[written] = -1 - pairs[at].face;
            grid[cell] = written;
            written += 1;
        } else if (k >= 1) {
            lists[written++] = k;
            for (unsigned p = at; p < end; ++p) {
                lists[written++] = pairs[p].face;
            }
        }
        at = end;
    }
    if (written != lists.size()) {
        INTERNAL_ERROR("HMM: fl");
    }
}

/// The end of the cell's run of pairs that starts at `at`.
unsigned HeightMapMesh::RunEnd(const ArrayDynamic<CellFace>& pairs, unsigned at, int cell) {
    while (pairs[at].cell == cell) {
        ++at;
    }
    return at;
}

int HeightMapMesh::findFace2D(float x, float y) const {
    const float fx = (x - boxMin.x) * invCellW;
    const float fy = (y - boxMin.y) * invCellH;
    // Truncation toward zero: a point less than one cell before the box still reads cell 0.
    if (!(fx > -1.0f && fx < static_cast<float>(cellsX)) || !(fy > -1.0f && fy < static_cast<float>(cellsY))) {
        return -1;
    }
    const int i = static_cast<int>(fx);
    const int j = static_cast<int>(fy);
    if (i >= cellsX || j >= cellsY) {
        return -1;
    }
    const int k = grid[cellsX * j + i];
    if (k == 0) {
        return -1;
    }
    if (lists[k] < 0) {
        return -1 - lists[k];
    }
    const int n = lists[k];
    for (int m = 1; m <= n; ++m) {
        const int f = lists[k + m];
        if (InsideFace2D(f, x, y)) {
            return f;
        }
    }
    return -1;
}

int HeightMapMesh::getHeight(float x, float y, float& h) const {
    const int f = findFace2D(x, y);
    if (f < 0) {
        h = boxMin.z;
        return 0;
    }
    const FacePlane& p = planes[f];
    h = -(p.a * x + p.b * y + p.d) / p.c;
    return 1;
}

}  // namespace corelib
