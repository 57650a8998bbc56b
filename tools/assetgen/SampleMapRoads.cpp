#include "SampleMapRoads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace assetgen {
namespace {

using Point = std::array<double, 2>;

/// Spacing of the smoothed centre lines; the cuts at junctions are this exact.
constexpr double kDenseStep = 0.25;
/// The longest step between two rows of a ribbon.
constexpr double kRowStep = 4.0;
/// As the engine lays a ribbon: v runs across the width (0 .. 1), u one unit per width along the road,
/// starting again at 16.
constexpr double kTexWrap = 16.0;
/// How far each ribbon lies over the finest drawn ground: the ZOffset of its type in the stock road-type file
/// ("Road" 0.05 m, "Dirt" 0.03 m, none for "Rail", whose profile the engine sets on the ground, "Embankment"
/// 0.02 m), as the engine's road builder lifts its roads. Far off, where the land draws coarser cells over
/// the fine ground, the roads' shader brings their depth closer.
double typeLift(int type) {
    static constexpr double kByType[] = {0.05, 0.03, 0.0, 0.02};
    return type >= 0 && type < int(std::size(kByType)) ? kByType[type] : 0.0;
}
/// A cut leaves no piece shorter than this.
constexpr double kShortestPiece = 2.0;
/// Cells of the grid that finds the road points near a lane.
constexpr double kNearCell = 32.0;
constexpr double kHashCell = 64.0;
constexpr int kHashSide = 128;
/// Transport types of the road hash's records.
constexpr int16_t kRoadTransport = 0, kRailTransport = 3;
/// A profile road's distance unit, in road widths, and the stock rail type's tile length, which puts the
/// texture's four sleepers a metre apart.
constexpr double kProfileUnitWidths = 4.0;
constexpr double kRailTileLength = 0.25;
/// Rows across a ribbon: its left edge, centre line and right edge.
constexpr int kAcross = 3;

/// The tree masks: 32 x 32 tiles of 256 m a block, 128 x 128 cells of 2 m a tile; a cell counts as near a
/// road when its centre is, give or take half its diagonal. The centre lines are walked in steps of
/// kMaskStride points (2 m), short enough that the chords keep to the curve.
constexpr int kTilesPerBlock = 32;
constexpr int kMaskCells = 128;
constexpr double kMaskCell = 2.0;
constexpr double kMaskCellReach = 1.42;
constexpr size_t kMaskStride = 8;

/// How near a road's centre line the map's trees may stand: the tree start distance of its type in the stock
/// road-type file ("Road" 12 m, "Dirt" 8 m, "Rail" 10 m), and never on the road itself.
double treeStartDistance(int type, double halfWidth) {
    static constexpr double kByType[] = {12.0, 8.0, 10.0};
    const double start = type >= 0 && type < int(std::size(kByType)) ? kByType[type] : 0.0;
    return std::max(start, halfWidth);
}

double length(const Point& a, const Point& b) {
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

double distanceToSegment(const Point& p, const Point& a, const Point& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double squared = dx * dx + dy * dy;
    const double t = squared > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / squared, 0.0, 1.0) : 0.0;
    return length(p, {a[0] + t * dx, a[1] + t * dy});
}

/// Catmull-Rom through the points, ends continued straight.
std::vector<Point> smoothed(const std::vector<Point>& pts) {
    std::vector<Point> out;
    if (pts.size() < 2) {
        return out;
    }
    const size_t n = pts.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        const Point& p1 = pts[k];
        const Point& p2 = pts[k + 1];
        const Point p0 = k > 0 ? pts[k - 1] : Point{2 * p1[0] - p2[0], 2 * p1[1] - p2[1]};
        const Point p3 = k + 2 < n ? pts[k + 2] : Point{2 * p2[0] - p1[0], 2 * p2[1] - p1[1]};
        const int steps = std::max(1, int(std::ceil(length(p1, p2) / kDenseStep)));
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            Point q;
            for (int c = 0; c < 2; ++c) {
                q[size_t(c)] = 0.5 * (2 * p1[size_t(c)] + (p2[size_t(c)] - p0[size_t(c)]) * t +
                                      (2 * p0[size_t(c)] - 5 * p1[size_t(c)] + 4 * p2[size_t(c)] - p3[size_t(c)]) * t2 +
                                      (3 * p1[size_t(c)] - p0[size_t(c)] - 3 * p2[size_t(c)] + p3[size_t(c)]) * t3);
            }
            out.push_back(q);
        }
    }
    out.push_back(pts.back());
    return out;
}

/// The Bezier nodes of the same curve: each arm a third of the point's Catmull-Rom tangent.
std::vector<roads::SplineNode> bezierNodes(const std::vector<Point>& pts) {
    std::vector<roads::SplineNode> out;
    const size_t n = pts.size();
    for (size_t k = 0; k < n; ++k) {
        const Point prev = k > 0 ? pts[k - 1] : Point{2 * pts[0][0] - pts[1][0], 2 * pts[0][1] - pts[1][1]};
        const Point next = k + 1 < n ? pts[k + 1] : Point{2 * pts[k][0] - pts[k - 1][0], 2 * pts[k][1] - pts[k - 1][1]};
        const double tx = (next[0] - prev[0]) / 6, ty = (next[1] - prev[1]) / 6;
        out.push_back({pts[k][0] - tx, pts[k][1] - ty, pts[k][0], pts[k][1], pts[k][0] + tx, pts[k][1] + ty});
    }
    return out;
}

int64_t cellKey(double x, double y, double cell) {
    return (int64_t(std::floor(x / cell)) << 32) ^ int64_t(uint32_t(int32_t(std::floor(y / cell))));
}

/// A polyline measured along its length.
class Measured {
public:
    explicit Measured(const std::vector<Point>& line) : m_line(line), m_at(line.size(), 0.0) {
        for (size_t k = 1; k < line.size(); ++k) {
            m_at[k] = m_at[k - 1] + length(line[k - 1], line[k]);
        }
    }
    double total() const { return m_at.empty() ? 0.0 : m_at.back(); }
    Point at(double s) const {
        s = std::clamp(s, 0.0, total());
        const size_t k = size_t(std::upper_bound(m_at.begin(), m_at.end(), s) - m_at.begin());
        if (k >= m_line.size()) {
            return m_line.back();
        }
        const double span = m_at[k] - m_at[k - 1];
        const double f = span > 0 ? (s - m_at[k - 1]) / span : 0.0;
        return {m_line[k - 1][0] + (m_line[k][0] - m_line[k - 1][0]) * f,
                m_line[k - 1][1] + (m_line[k][1] - m_line[k - 1][1]) * f};
    }

private:
    const std::vector<Point>& m_line;
    std::vector<double> m_at;
};

/// Distances of the rows along a piece: even steps that land on every texture wrap, and the end.
std::vector<double> rowDistances(double total, double width) {
    const double wrap = kTexWrap * width;
    const int perWrap = int(std::ceil(wrap / kRowStep));
    const double step = wrap / perWrap;
    std::vector<double> out;
    for (int k = 0; k * step < total - 0.25 * step; ++k) {
        out.push_back(k * step);
    }
    out.push_back(total);
    return out;
}

}  // namespace

double drawnGroundHeight(const std::function<double(double, double)>& height, double spacing, double x, double y) {
    const double gx = x / spacing, gy = y / spacing;
    const double cx = std::floor(gx), cy = std::floor(gy);
    const double fx = gx - cx, fy = gy - cy;
    auto grid = [&](double a, double b) { return double(std::lround(height(a * spacing, b * spacing))); };
    const double h00 = grid(cx, cy), h10 = grid(cx + 1, cy), h01 = grid(cx, cy + 1), h11 = grid(cx + 1, cy + 1);
    // The cell is split along its diagonal whose ends differ less, (0, 0) to (1, 1) on a tie.
    if (std::fabs(h11 - h00) > std::fabs(h01 - h10)) {
        return fx + fy < 1 ? h00 + (h10 - h00) * fx + (h01 - h00) * fy
                           : h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fy);
    }
    return fx > fy ? h00 + (h10 - h00) * fx + (h11 - h10) * fy : h00 + (h11 - h01) * fx + (h01 - h00) * fy;
}

SampleRoadNet::SampleRoadNet(int blocks, std::function<double(double, double)> surface,
                             std::function<double(double, double)> ground)
    : m_blocks(blocks), m_surface(std::move(surface)), m_ground(std::move(ground)) {}

void SampleRoadNet::addRoad(const SampleRoad& road) {
    const size_t before = m_roads.size();
    addLine(road, m_roads, int(m_denseRoads.size()));
    m_objects.push_back({road.type, bezierNodes(road.points)});
    // Later lanes are cut against what this road kept.
    Polyline kept;
    for (size_t k = before; k < m_roads.size(); ++k) {
        kept.insert(kept.end(), m_roads[k].line.begin(), m_roads[k].line.end());
    }
    for (const Point& q : kept) {
        m_near[cellKey(q[0], q[1], kNearCell)].push_back({m_denseRoads.size(), q});
    }
    m_denseRoads.push_back(std::move(kept));
    m_roadHalfWidths.push_back(0.5 * road.width);
}

void SampleRoadNet::addBank(const SampleRoad& bank) {
    SampleRoad free = bank;
    free.stopsAtRoads = false;
    addLine(free, m_banks, -1);
    for (Piece& piece : m_banks) {
        piece.onGround = true;
    }
}

void SampleRoadNet::addRail(const SampleRoad& rail) {
    Polyline line = smoothed(rail.points);
    if (line.size() < 2) {
        throw std::runtime_error("a railway needs two points");
    }
    m_rails.push_back({rail.type, int(m_objects.size()), rail.width, std::move(line), false, false, true, false, false});
    m_objects.push_back({rail.type, bezierNodes(rail.points)});
}

double SampleRoadNet::distanceToRoads(const Point& p, size_t before) const {
    double best = INFINITY;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const auto found = m_near.find(cellKey(p[0] + dx * kNearCell, p[1] + dy * kNearCell, kNearCell));
            if (found == m_near.end()) {
                continue;
            }
            for (const auto& [road, q] : found->second) {
                if (road >= before) {
                    continue;
                }
                best = std::min(best, length(p, q) - m_roadHalfWidths[road]);
            }
        }
    }
    return best;
}

void SampleRoadNet::addLine(const SampleRoad& line, std::vector<Piece>& into, int road) {
    const Polyline d = smoothed(line.points);
    if (d.size() < 2) {
        throw std::runtime_error("a road needs two points");
    }
    std::vector<bool> open(d.size(), true);
    if (line.stopsAtRoads) {
        // Each run on a road is a crossroad, at its point nearest the road's centre line.
        double deepest = 0;
        size_t at = 0;
        for (size_t k = 0; k < d.size(); ++k) {
            const double clearance = distanceToRoads(d[k], m_denseRoads.size());
            open[k] = clearance >= 0.0;
            if (!open[k] && clearance < deepest) {
                deepest = clearance;
                at = k;
            }
            if (open[k] && deepest < 0) {
                m_crossroads.push_back(d[at]);
                deepest = 0;
            }
        }
        if (deepest < 0) {
            m_crossroads.push_back(d[at]);
        }
    }
    size_t k = 0;
    while (k < d.size()) {
        if (!open[k]) {
            ++k;
            continue;
        }
        const size_t first = k;
        while (k < d.size() && open[k]) {
            ++k;
        }
        Piece piece{line.type,
                    road,
                    line.width,
                    Polyline(d.begin() + long(first), d.begin() + long(k)),
                    first == 0 && line.fadeStart,
                    k == d.size() && line.fadeEnd,
                    false,
                    first != 0,
                    k != d.size()};
        if (piece.line.size() >= 2 && Measured(piece.line).total() >= kShortestPiece) {
            into.push_back(std::move(piece));
        }
    }
}

std::array<double, 2> SampleRoadNet::nearestOnRoad(size_t index, double x, double y) const {
    const Polyline& line = m_denseRoads.at(index);
    if (line.empty()) {
        throw std::runtime_error("road has no centre line");
    }
    const Point p{x, y};
    return *std::min_element(line.begin(), line.end(),
                             [&](const Point& a, const Point& b) { return length(a, p) < length(b, p); });
}

Point SampleRoadNet::toRoadEdge(const Point& p, const Point& along, size_t before) const {
    constexpr double kSearch = 4.0;
    auto at = [&](double s) { return Point{p[0] + along[0] * s, p[1] + along[1] * s}; };
    double lo = -kSearch, hi = kSearch;
    const bool loInside = distanceToRoads(at(lo), before) < 0, hiInside = distanceToRoads(at(hi), before) < 0;
    if (loInside == hiInside) {
        return p;
    }
    for (int k = 0; k < 40; ++k) {
        const double mid = 0.5 * (lo + hi);
        ((distanceToRoads(at(mid), before) < 0) == loInside ? lo : hi) = mid;
    }
    return at(0.5 * (lo + hi));
}

size_t SampleRoadNet::addRow(std::vector<roads::RoadVertex>& verts, const Piece& piece, const Point& centre,
                             const Point& side, double along, uint8_t fade, bool cut) const {
    const double width = piece.width;
    const auto& surface = piece.onGround ? m_ground : m_surface;
    const size_t start = verts.size();
    for (int k = 0; k < kAcross; ++k) {
        const double across = double(k) / (kAcross - 1);
        const double off = (across - 0.5) * width;
        roads::RoadVertex vx;
        vx.x = centre[0] + side[0] * off;
        vx.y = centre[1] + side[1] * off;
        if (cut) {
            const Point onEdge = toRoadEdge({vx.x, vx.y}, {side[1], -side[0]}, size_t(piece.road));
            vx.x = onEdge[0];
            vx.y = onEdge[1];
        }
        const double ground = m_ground(vx.x, vx.y), z = surface(vx.x, vx.y);
        vx.z = z + typeLift(piece.type);
        if (z <= ground + 0.01) {
            // On the ground: its slope; a deck is level.
            const double gx = m_ground(vx.x + 1, vx.y) - m_ground(vx.x - 1, vx.y);
            const double gy = m_ground(vx.x, vx.y + 1) - m_ground(vx.x, vx.y - 1);
            const double n = std::sqrt(gx * gx + gy * gy + 4.0);
            vx.nx = -gx / n;
            vx.ny = -gy / n;
        }
        vx.u = std::clamp(along, 0.0, kTexWrap);
        vx.v = across;
        vx.fade = fade;
        verts.push_back(vx);
    }
    return start;
}

void SampleRoadNet::joinRows(size_t from, size_t to, std::vector<std::array<size_t, 3>>& triangles) {
    for (size_t k = 0; k + 1 < size_t(kAcross); ++k) {
        triangles.push_back({from + k, from + k + 1, to + k + 1});
        triangles.push_back({from + k, to + k + 1, to + k});
    }
}

void SampleRoadNet::finish() {
    m_roadBlocks.assign(size_t(m_blocks * m_blocks), {});
    m_bankBlocks.assign(size_t(m_blocks * m_blocks), {});
    build(m_roads, m_roadBlocks);
    build(m_banks, m_bankBlocks);
    buildRails(m_roadBlocks);
}

void SampleRoadNet::buildRails(std::vector<roads::BlockRoadMesh>& blocks) const {
    for (const Piece& piece : m_rails) {
        const Measured measured(piece.line);
        // A profile road's distance counts units of four widths times its tile length.
        const double unit = kProfileUnitWidths * piece.width * kRailTileLength;
        const std::vector<double> rows = rowDistances(measured.total(), unit);
        std::vector<roads::RoadVertex> points;
        std::vector<std::array<size_t, 2>> pairs;
        auto addPoint = [&](const Point& c, double along) {
            roads::RoadVertex p;
            p.x = c[0];
            p.y = c[1];
            p.z = m_ground(c[0], c[1]);
            p.u = std::clamp(along, 0.0, kTexWrap);
            points.push_back(p);
            return points.size() - 1;
        };
        int wraps = 0;
        size_t previous = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const Point c = measured.at(rows[r]);
            const double along = (rows[r] - wraps * kTexWrap * unit) / unit;
            const size_t at = addPoint(c, along);
            if (r > 0) {
                pairs.push_back({previous, at});
            }
            previous = at;
            if (r + 1 < rows.size() && along >= kTexWrap - 1e-6) {
                // The texture starts again at the same place, without a pair back to it.
                ++wraps;
                previous = addPoint(c, 0.0);
            }
        }
        // Each pair into the block under its middle.
        std::vector<std::vector<int64_t>> remap(blocks.size(), std::vector<int64_t>(points.size(), -1));
        for (const auto& pair : pairs) {
            const double cx = 0.5 * (points[pair[0]].x + points[pair[1]].x);
            const double cy = 0.5 * (points[pair[0]].y + points[pair[1]].y);
            const int bi = std::clamp(int(std::floor(cx / roads::kBlockSize)), 0, m_blocks - 1);
            const int bj = std::clamp(int(std::floor(cy / roads::kBlockSize)), 0, m_blocks - 1);
            const size_t block = size_t(bj * m_blocks + bi);
            roads::BlockRoadMesh& mesh = blocks[block];
            mesh.pairs[size_t(piece.type)] = true;
            for (size_t p : pair) {
                int64_t& local = remap[block][p];
                if (local < 0) {
                    local = int64_t(mesh.vertices.size());
                    mesh.vertices.push_back(points[p]);
                }
                mesh.indices[size_t(piece.type)].push_back(uint32_t(local));
            }
        }
    }
}

void SampleRoadNet::build(const std::vector<Piece>& pieces, std::vector<roads::BlockRoadMesh>& blocks) const {
    for (const Piece& piece : pieces) {
        const Measured measured(piece.line);
        const std::vector<double> rows = rowDistances(measured.total(), piece.width);
        const double wrap = kTexWrap * piece.width;
        // The piece's vertices, kAcross a row; a row on a texture wrap is doubled (u 16, then u 0).
        std::vector<roads::RoadVertex> verts;
        std::vector<std::array<size_t, 3>> triangles;
        int wraps = 0;
        bool havePrevious = false;
        size_t previous = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const double s = rows[r];
            const Point c = measured.at(s);
            const Point a = measured.at(s - 0.5), b = measured.at(s + 0.5);
            const double len = std::max(1e-9, length(a, b));
            const Point side{-(b[1] - a[1]) / len, (b[0] - a[0]) / len};
            const bool faded = (r == 0 && piece.fadeStart) || (r + 1 == rows.size() && piece.fadeEnd);
            const double along = (s - wraps * wrap) / piece.width;
            const bool cut = (r == 0 && piece.cutStart) || (r + 1 == rows.size() && piece.cutEnd);
            const size_t at = addRow(verts, piece, c, side, along, faded ? 0 : 255, cut);
            if (havePrevious) {
                joinRows(previous, at, triangles);
            }
            previous = at;
            havePrevious = true;
            if (r + 1 < rows.size() && along >= kTexWrap - 1e-6) {
                ++wraps;
                previous = addRow(verts, piece, c, side, 0.0, 255, false);
            }
        }
        // Each triangle counter-clockwise seen from above, into the block under its centre.
        std::vector<std::vector<int64_t>> remap(blocks.size(), std::vector<int64_t>(verts.size(), -1));
        for (auto t : triangles) {
            const auto& va = verts[t[0]];
            const auto& vb = verts[t[1]];
            const auto& vc = verts[t[2]];
            if ((vb.x - va.x) * (vc.y - va.y) - (vb.y - va.y) * (vc.x - va.x) < 0) {
                std::swap(t[1], t[2]);
            }
            const double cx = (va.x + vb.x + vc.x) / 3, cy = (va.y + vb.y + vc.y) / 3;
            const int bi = std::clamp(int(std::floor(cx / roads::kBlockSize)), 0, m_blocks - 1);
            const int bj = std::clamp(int(std::floor(cy / roads::kBlockSize)), 0, m_blocks - 1);
            const size_t block = size_t(bj * m_blocks + bi);
            roads::BlockRoadMesh& mesh = blocks[block];
            for (size_t v : t) {
                int64_t& local = remap[block][v];
                if (local < 0) {
                    local = int64_t(mesh.vertices.size());
                    mesh.vertices.push_back(verts[v]);
                }
                mesh.indices[size_t(piece.type)].push_back(uint32_t(local));
            }
        }
    }
}

const roads::BlockRoadMesh& SampleRoadNet::roadMesh(int i, int j) const {
    return m_roadBlocks.at(size_t(j * m_blocks + i));
}

const roads::BlockRoadMesh& SampleRoadNet::bankMesh(int i, int j) const {
    return m_bankBlocks.at(size_t(j * m_blocks + i));
}

std::vector<std::vector<land::RoadItem>> SampleRoadNet::hashCells(int i, int j) const {
    std::vector<std::vector<land::RoadItem>> cells(size_t(kHashSide * kHashSide));
    auto mark = [&](const Piece& piece, int16_t transport) {
        const Measured measured(piece.line);
        const std::vector<double> rows = rowDistances(measured.total(), piece.width);
        for (size_t r = 0; r < rows.size(); ++r) {
            const Point p = measured.at(rows[r]);
            const int cx = int(std::floor(p[0] / kHashCell)) - i * kHashSide;
            const int cy = int(std::floor(p[1] / kHashCell)) - j * kHashSide;
            if (cx < 0 || cy < 0 || cx >= kHashSide || cy >= kHashSide) {
                continue;
            }
            auto& cell = cells[size_t(cy * kHashSide + cx)];
            const auto road = int16_t(piece.road);
            if (std::none_of(cell.begin(), cell.end(), [&](const land::RoadItem& it) { return it.iso == road; })) {
                cell.push_back({road, int16_t(std::min<size_t>(r, INT16_MAX)), 0.5f, int16_t(std::lround(piece.width)),
                                transport});
            }
        }
    };
    // A record's type is the line's transport type, as the road manager's table gives it: 3 for a railway,
    // 0 for the roads (the landscape marks their cells for wheeled movers and the railway's for trains).
    for (const Piece& piece : m_roads) {
        mark(piece, kRoadTransport);
    }
    for (const Piece& piece : m_rails) {
        mark(piece, kRailTransport);
    }
    return cells;
}

std::vector<std::vector<uint8_t>> SampleRoadNet::treeMask(int i, int j) const {
    std::vector<std::vector<uint8_t>> tiles(size_t(kTilesPerBlock) * kTilesPerBlock);
    const double x0 = i * roads::kBlockSize, y0 = j * roads::kBlockSize;
    const int side = kTilesPerBlock * kMaskCells;  // mask cells along a block
    auto occupy = [&](const Point& a, const Point& b, double reach) {
        const int cx0 = std::max(0, int(std::floor((std::min(a[0], b[0]) - reach - x0) / kMaskCell)));
        const int cx1 = std::min(side - 1, int(std::floor((std::max(a[0], b[0]) + reach - x0) / kMaskCell)));
        const int cy0 = std::max(0, int(std::floor((std::min(a[1], b[1]) - reach - y0) / kMaskCell)));
        const int cy1 = std::min(side - 1, int(std::floor((std::max(a[1], b[1]) + reach - y0) / kMaskCell)));
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                const Point centre{x0 + (cx + 0.5) * kMaskCell, y0 + (cy + 0.5) * kMaskCell};
                if (distanceToSegment(centre, a, b) > reach) {
                    continue;
                }
                std::vector<uint8_t>& tile = tiles[size_t((cy / kMaskCells) * kTilesPerBlock + cx / kMaskCells)];
                if (tile.empty()) {
                    tile.assign(size_t(kMaskCells) * kMaskCells, 0);
                }
                tile[size_t((cy % kMaskCells) * kMaskCells + cx % kMaskCells)] = 1;
            }
        }
    };
    for (const std::vector<Piece>* pieces : {&m_roads, &m_rails}) {
        for (const Piece& piece : *pieces) {
            const double reach = treeStartDistance(piece.type, 0.5 * piece.width) + kMaskCellReach;
            for (size_t k = 0; k + 1 < piece.line.size();) {
                const size_t next = std::min(k + kMaskStride, piece.line.size() - 1);
                occupy(piece.line[k], piece.line[next], reach);
                k = next;
            }
        }
    }
    return tiles;
}

void SampleRoadNet::write(const std::filesystem::path& map) const {
    for (int j = 0; j < m_blocks; ++j) {
        for (int i = 0; i < m_blocks; ++i) {
            if (!roadMesh(i, j).empty()) {
                land::writeFile(land::blockFile(map, "gen_roads", i, j), roads::blockRoadFile(roadMesh(i, j), i, j));
            }
            if (!bankMesh(i, j).empty()) {
                land::writeFile(land::blockFile(map, "gen_river_bank", i, j),
                                roads::blockRoadFile(bankMesh(i, j), i, j));
            }
            const std::vector<std::vector<uint8_t>> masks = treeMask(i, j);
            if (std::any_of(masks.begin(), masks.end(), [](const std::vector<uint8_t>& t) { return !t.empty(); })) {
                // The occupancy table, then an empty grass table: the sample's grass grows from its textures.
                const land::Bytes table = land::encodeTileMasks(masks);
                land::Bytes file;
                land::putU32(file, uint32_t(table.size()));
                land::putU32(file, 0);
                file.insert(file.end(), table.begin(), table.end());
                land::writeFile(land::blockFile(map, "gen_tree_mask", i, j), file);
            }
        }
    }
}

}  // namespace assetgen
