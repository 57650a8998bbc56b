// Rasterising cliff polylines into a block's cells, and carving the step into its heights.

#include "land/blocks/CliffMap.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Error.h"
#include "land/blocks/THFBlock.h"

namespace land {

namespace {

// Tolerance, in fractions of a cell, for counting a point as on an edge: clipped crossings are
// computed in doubles and may miss 0 or 1 by a rounding error.
constexpr double kEdgeEps = 0.00001;
constexpr int kMiddle = 128;
// Piece ends are held to 24..230 of 255, away from the cell's corners: a crossing at 0 is stored
// as 24, one at 255 as 230.
constexpr int kPosMin = 24;
constexpr int kPosMax = 230;
constexpr double kScale = THFBlock::kCellSize;

// An edge code other than the four sides gives the fallback, which lets resolveEnd ask about an
// end that is itself unresolved.
int opposite(int edge, int fallback) {
    switch (edge) {
        case kEdgeLeft:
            return kEdgeRight;
        case kEdgeRight:
            return kEdgeLeft;
        case kEdgeBottom:
            return kEdgeTop;
        case kEdgeTop:
            return kEdgeBottom;
        default:
            return fallback;
    }
}

/// Clips p0 p1 to the side where the value v(p) = a x + b y - c is below zero (the upper bound of a row
/// or column); ends strictly inside are kept, one kept end takes the crossing point for the other.
bool clipBelow(CellPoint s[2], double a, double b, double c) {
    const double d0 = a * s[0].x + b * s[0].y - c;
    const double d1 = a * s[1].x + b * s[1].y - c;
    const bool in0 = d0 < 0;
    const bool in1 = d1 < 0;
    // A point exactly on the bound counts as outside, so a segment lying on it is left to the next
    // row or column.
    if (!in0 && !in1) {
        return false;
    }
    if (in0 != in1) {
        // For bound 3 and y running from 2.5 to 3.5, d0 is -0.5 and d1 is 0.5, so t is 0.5. The
        // crossing replaces the outer end in its own slot, which keeps the order of the ends.
        const double t = -d0 / (d1 - d0);
        const CellPoint cross{s[0].x + t * (s[1].x - s[0].x), s[0].y + t * (s[1].y - s[0].y)};
        (in0 ? s[1] : s[0]) = cross;
    }
    return true;
}

/// Keeps the part at or above the line a x + b y = c: whole when it lies on the line.
bool clipAbove(CellPoint s[2], double a, double b, double c) {
    CellPoint out[2];
    if (!ClipSegmentToSide(s, out, a, b, c)) {
        const double d0 = a * s[0].x + b * s[0].y - c;
        const double d1 = a * s[1].x + b * s[1].y - c;
        // A piece that only touches the line from inside is kept as it is.
        return d0 >= 0 && d1 >= 0;
    }
    // ClipSegmentToSide puts the kept end first, so the piece may now run against the line;
    // addPiece turns it round again.
    s[0] = out[0];
    s[1] = out[1];
    return true;
}

// Stores the part of a line inside cell (c, r). The points p and q are in cells from the block's
// origin, and sx and sy give the direction of the whole line.
void addPiece(CliffMap& map, int c, int r, CellPoint p, CellPoint q, int sx, int sy, int type) {
    int posA = 0;
    int posB = 0;
    int edgeA = CellCrossing(p.x - c, p.y - r, &posA);
    int edgeB = CellCrossing(q.x - c, q.y - r, &posB);
    // CellCrossing leaves the position of an inside end unwritten, so such an end carries the
    // initial 0, clamped to 24, until resolveEnd sets it.
    posA = std::clamp(posA, kPosMin, kPosMax);
    posB = std::clamp(posB, kPosMin, kPosMax);
    // Restores the line's direction after clipping. A line from x = 0.5 to 1.5 reaches cell 1 as
    // p.x = 1.5, q.x = 1; with sx = 1 the ends swap, and the record enters at the left edge and
    // ends inside.
    if ((q.x - p.x) * sx < 0 || (q.y - p.y) * sy < 0) {
        std::swap(edgeA, edgeB);
        std::swap(posA, posB);
    }
    // A polyline vertex inside a cell ends one segment and starts the next there. The two pieces
    // become one record: in by the left edge to the vertex, then out by the top, gives left to
    // top.
    if (edgeA == kEdgeInside && !map.records.empty() && map.records.back().edgeB == kEdgeInside) {
        CliffRecord& last = map.records.back();
        // A line leaving by the edge it came in through would not split the cell, so the record
        // keeps its unresolved end.
        if (last.edgeA != edgeB) {
            last.edgeB = uint8_t(edgeB);
            last.posB = uint8_t(posB);
        }
        return;
    }
    map.records.push_back({uint32_t(c), uint32_t(r), uint8_t(edgeA), uint8_t(edgeB), uint8_t(posA), uint8_t(posB),
                           0, 0, uint32_t(type)});
}

// Visits rows and columns in the direction of the line, so records are appended in the order the
// line passes the cells. Both the joining in addPiece and the running distances depend on that
// order.
void rasterise(CliffMap& map, CellPoint p0, CellPoint p1, int type) {
    const int sx = p1.x >= p0.x ? 1 : -1;
    const int sy = p1.y >= p0.y ? 1 : -1;
    // Truncation puts -0.5 in row 0 instead of row -1, which loses nothing, since rows and columns
    // below 0 are skipped anyway.
    const int r0 = int(std::trunc(p0.y)), r1 = int(std::trunc(p1.y));
    const int c0 = int(std::trunc(p0.x)), c1 = int(std::trunc(p1.x));
    // The end test stands at the bottom of the loop, so the last row is included and a line within
    // one row gets exactly one pass.
    for (int r = r0;; r += sy) {
        if (r >= 0 && r < CliffMap::kCells) {
            CellPoint row[2] = {p0, p1};
            // A row owns its lower bound but not its upper one: a horizontal line at y = 3 is kept
            // by row 3 and rejected by row 2, so it is recorded once.
            if (clipAbove(row, 0, 1, r) && clipBelow(row, 0, 1, r + 1)) {
                for (int c = c0;; c += sx) {
                    if (c >= 0 && c < CliffMap::kCells) {
                        CellPoint piece[2] = {row[0], row[1]};
                        if (clipAbove(piece, 1, 0, c) && clipBelow(piece, 1, 0, c + 1)) {
                            addPiece(map, c, r, piece[0], piece[1], sx, sy, type);
                        }
                    }
                    if (c == c1) {
                        break;
                    }
                }
            }
        }
        if (r == r1) {
            break;
        }
    }
}

// Gives an end inside the cell the edge opposite the other end, at the middle position. With both
// ends inside, A falls back to the right edge and B, resolved after it, takes the left.
void resolveEnd(CliffRecord& r, bool warn, float originX, float originY) {
    if (r.edgeA == kEdgeInside || r.edgeB == kEdgeInside) {
        if (warn) {
            corelib::WARNING("Bad Cliff DATA: %f %f", double(originX + kScale * r.cellX),
                             double(originY + kScale * r.cellY));
        }
        if (r.edgeA == kEdgeInside) {
            r.edgeA = uint8_t(opposite(r.edgeB, kEdgeRight));
            r.posA = kMiddle;
        }
        if (r.edgeB == kEdgeInside) {
            r.edgeB = uint8_t(opposite(r.edgeA, r.edgeB));
            r.posB = kMiddle;
        }
    }
}

// Turns a stored edge and position back into block-local world units, the reverse of CellCrossing.
CellPoint edgePoint(int edge, int position, int cx, int cy) {
    const double t = position / 255.0;
    const double s = kScale;
    CellPoint p{0, 0};
    switch (edge) {
        case kEdgeLeft:
            p = {0, t * s};
            break;
        case kEdgeRight:
            p = {s, t * s};
            break;
        case kEdgeBottom:
            p = {t * s, 0};
            break;
        default:
            p = {t * s, s};
            break;
    }
    return {p.x + cx * s, p.y + cy * s};
}

}  // namespace

// The table starts with no cliff in any cell, so `at` finds nothing until ApplyCliffs has filled
// it, even when records exist.
CliffMap::CliffMap() : cells(size_t(kCells) * kCells, kNoCliff) {}

const CliffRecord* CliffMap::at(int cx, int cy) const {
    if (cx < 0 || cx >= kCells || cy < 0 || cy >= kCells) {
        return nullptr;
    }
    const uint16_t k = cells[size_t(cy * kCells + cx)];
    // An index past the end of the records counts as no cliff. The pointer points into the vector
    // and does not survive its growth.
    return k != kNoCliff && k < records.size() ? &records[k] : nullptr;
}

int CellCrossing(double fx, double fy, int* position) {
    int edge = 0;
    int pos = 0;
    // Left and right are tested before bottom and top, so a corner point belongs to a vertical
    // edge: (0, 0) is left at position 0.
    if (std::fabs(fx) < kEdgeEps) {
        edge = kEdgeLeft;
        pos = int(fy * 255);
    } else if (std::fabs(fx - 1) < kEdgeEps) {
        edge = kEdgeRight;
        pos = int(fy * 255);
    } else if (std::fabs(fy) < kEdgeEps) {
        edge = kEdgeBottom;
        pos = int(fx * 255);
    } else if (std::fabs(fy - 1) < kEdgeEps) {
        edge = kEdgeTop;
        pos = int(fx * 255);
    } else if (fx > 0 && fx < 1 && fy > 0 && fy < 1) {
        // Neither this return nor the one for a point outside the cell writes the position;
        // callers must set it beforehand.
        return kEdgeInside;
    } else {
        return 0;
    }
    *position = pos == kMiddle ? kMiddle + 1 : pos;
    return edge;
}

bool ClipSegmentToSide(const CellPoint s[2], CellPoint out[2], double a, double b, double c) {
    const double d0 = a * s[0].x + b * s[0].y - c;
    const double d1 = a * s[1].x + b * s[1].y - c;
    // A segment lying on the line is kept for a positive a or b; with a negative normal it is
    // dropped.
    if (d0 == 0 && d1 == 0 && (a > 0 || b > 0)) {
        out[0] = s[0];
        out[1] = s[1];
        return true;
    }
    const bool keep0 = d0 > 0;
    const bool keep1 = d1 > 0;
    if (!keep0 && !keep1) {
        return false;
    }
    if (keep0 && keep1) {
        out[0] = s[0];
        out[1] = s[1];
        return true;
    }
    // Exactly one end is strictly above the line here, so d1 - d0 cannot be zero.
    const double t = -d0 / (d1 - d0);
    const CellPoint cross{s[0].x + t * (s[1].x - s[0].x), s[0].y + t * (s[1].y - s[0].y)};
    out[0] = keep0 ? s[0] : s[1];
    out[1] = cross;
    return true;
}

void AddCliffPolyline(THFBlock& block, int count, const float* points, int cliffType) {
    CliffMap& map = block.makeCliffMap();
    // The map may already hold earlier polylines; everything below works on the records from this
    // index on.
    const size_t first = map.records.size();
    for (int k = 0; k + 1 < count; ++k) {
        // The block's origin is subtracted in double before scaling: a point 48 units past the
        // origin is at 1.5 cells.
        const CellPoint p0{(points[2 * k] - double(block.x0())) / kScale, (points[2 * k + 1] - double(block.y0())) / kScale};
        const CellPoint p1{(points[2 * k + 2] - double(block.x0())) / kScale,
                           (points[2 * k + 3] - double(block.y0())) / kScale};
        rasterise(map, p0, p1, cliffType);
    }
    if (map.records.size() == first || count < 1) {
        return;  // the polyline added nothing to this block
    }
    CliffRecord& head = map.records[first];
    // A closed polyline starts and ends inside the same cell, leaving one record going out and one
    // coming in. The first takes over the entry edge of the last, which is removed; needing two
    // records keeps head valid after the pop.
    if (map.records.size() - first >= 2 && head.edgeA == kEdgeInside && map.records.back().edgeB == kEdgeInside &&
        head.cellX == map.records.back().cellX && head.cellY == map.records.back().cellY) {
        head.edgeA = map.records.back().edgeA;
        head.posA = map.records.back().posA;
        map.records.pop_back();
        map.loops.emplace_back(uint32_t(first), uint32_t(map.records.size() - 1));
    }
    // Free line ends are ordinary, so the first and last records are resolved without a warning;
    // an end still inside in the loop below is reported.
    resolveEnd(map.records[first], false, block.x0(), block.y0());
    resolveEnd(map.records.back(), false, block.x0(), block.y0());
    // The running distance starts from the first point's coordinates, and the records store its
    // low 16 bits.
    int d = int(std::trunc(double(points[0]) + double(points[1])));
    for (size_t k = first; k < map.records.size(); ++k) {
        CliffRecord& r = map.records[k];
        resolveEnd(r, true, block.x0(), block.y0());
        const CellPoint a = edgePoint(r.edgeA, r.posA, int(r.cellX), int(r.cellY));
        const CellPoint b = edgePoint(r.edgeB, r.posB, int(r.cellX), int(r.cellY));
        r.distA = uint16_t(d);
        // Distance grows by a quarter of the record's length, at least 1: a straight crossing of
        // 32 units adds 8. Each record starts at the value where the previous one ended.
        d = int(std::trunc(d + std::max(1.0, std::hypot(a.x - b.x, a.y - b.y) * 0.25)));
        r.distB = uint16_t(d);
    }
}

namespace {

struct Side {
    int corners[3];
    int count;
};

// Splits the cell's corners by the two edges the line crosses. Left and right (4 | 8 = 12) part
// corners 0, 1 from 2, 3; top and left (2 | 4 = 6) cut off corner 2 alone. A mask without two
// different edges gives no split.
bool sidesOf(int mask, Side sides[2]) {
    switch (mask) {
        case 12:
            sides[0] = {{0, 1}, 2};
            sides[1] = {{2, 3}, 2};
            return true;
        case 3:
            sides[0] = {{0, 2}, 2};
            sides[1] = {{1, 3}, 2};
            return true;
        case 6:
            sides[0] = {{2}, 1};
            sides[1] = {{0, 1, 3}, 3};
            return true;
        case 10:
            sides[0] = {{3}, 1};
            sides[1] = {{0, 1, 2}, 3};
            return true;
        case 9:
            sides[0] = {{1}, 1};
            sides[1] = {{0, 2, 3}, 3};
            return true;
        case 5:
            sides[0] = {{0}, 1};
            sides[1] = {{1, 2, 3}, 3};
            return true;
        default:
            return false;
    }
}

const int kCornerOffset[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// For each corner, three samples around it that lie outside the cell, as offsets from the cell's
// origin; 9 ends a list.
const int kOutside[4][4][2] = {
    {{-1, -1}, {0, -1}, {-1, 0}, {9, 9}},
    {{1, -1}, {2, -1}, {2, 0}, {9, 9}},
    {{-1, 1}, {-1, 2}, {0, 2}, {9, 9}},
    {{2, 1}, {1, 2}, {2, 2}, {9, 9}},
};

// Lowest starts above highest, so a range that met no sample can be told by lowest > highest.
struct SideRange {
    int lowest = INT16_MAX;
    int highest = INT16_MIN;
    int flags = 0;
};

SideRange rangeOf(const THFBlock& block, const Side& side, int x, int y) {
    SideRange range;
    for (int k = 0; k < side.count; ++k) {
        for (const auto& o : kOutside[side.corners[k]]) {
            if (o[0] == 9) {
                break;
            }
            const int sx = x + o[0];
            const int sy = y + o[1];
            if (sx < 0 || sx >= THFBlock::kSamples || sy < 0 || sy >= THFBlock::kSamples) {
                continue;
            }
            const int h = block.sample16(sx, sy);
            range.lowest = std::min(range.lowest, h);
            range.highest = std::max(range.highest, h);
        }
    }
    return range;
}

/// The step of one record into the scratch; nothing when the ground does not call for one.
void carveRecord(const THFBlock& block, const CliffRecord& r, std::vector<int16_t>& scratch) {
    Side sides[2];
    if ((r.edgeA & kEdgeInside) || (r.edgeB & kEdgeInside) || !sidesOf(r.edgeA | r.edgeB, sides)) {
        return;
    }
    const int x = int(r.cellX), y = int(r.cellY);
    SideRange s[2] = {rangeOf(block, sides[0], x, y), rangeOf(block, sides[1], x, y)};
    if (s[0].lowest > s[0].highest || s[1].lowest > s[1].highest) {
        return;  // no sample of a side lies inside the block
    }
    const int top = std::max(s[0].highest, s[1].highest);
    const int bottom = std::min(s[0].lowest, s[1].lowest);
    const int range = int16_t(top - bottom);
    if (range < 1) {
        return;
    }
    // With bottom 100 and top 200, a side reaching below 110 gets flag 1 and one reaching above
    // 190 gets flag 2. A side with neither, or two sides with both, shows no clear step and is
    // left alone.
    const double low = bottom + 0.1 * range;
    const double high = top - 0.1 * range;
    for (SideRange& side : s) {
        side.flags = (side.lowest < low ? 1 : 0) | (side.highest > high ? 2 : 0);
    }
    if (s[0].flags == 0 || s[1].flags == 0 || (s[0].flags == 3 && s[1].flags == 3)) {
        return;
    }
    int targets[2];
    if ((s[0].flags & 1) && (s[1].flags & 2)) {
        targets[0] = s[0].lowest;
        targets[1] = s[1].highest;
    } else if ((s[0].flags & 2) && (s[1].flags & 1)) {
        targets[0] = s[0].highest;
        targets[1] = s[1].lowest;
    } else {
        return;
    }
    for (int k = 0; k < 2; ++k) {
        for (int c = 0; c < sides[k].count; ++c) {
            const int cx = x + kCornerOffset[sides[k].corners[c]][0];
            const int cy = y + kCornerOffset[sides[k].corners[c]][1];
            int16_t& h = scratch[size_t(cy * THFBlock::kSamples + cx)];
            // Moves the corner 95 percent of the way to its side's level: 150 with target 100
            // becomes 102. A corner shared by several cliff cells is moved once for each, while
            // the targets come from the block's uncarved heights.
            h = int16_t(std::trunc(h * 0.05 + targets[k] * 0.95));
        }
    }
}

}  // namespace

void ApplyCliffs(THFBlock& block) {
    CliffMap* map = block.cliffMap();
    if (!map || map->records.empty() || !block.hasHeights()) {
        return;
    }
    // Carving goes into a copy, so no record measures heights that another has already changed,
    // and the block stays unlocked meanwhile.
    std::vector<int16_t> scratch(size_t(THFBlock::kSamples) * THFBlock::kSamples);
    for (int r = 0; r < THFBlock::kSamples; ++r) {
        for (int c = 0; c < THFBlock::kSamples; ++c) {
            scratch[size_t(r * THFBlock::kSamples + c)] = int16_t(block.sample16(c, r));
        }
    }
    const auto inGrid = [](const CliffRecord& r) {
        return r.cellX < uint32_t(CliffMap::kCells) && r.cellY < uint32_t(CliffMap::kCells);
    };
    // Table entries are 16 bits with 65535 reserved for no cliff, so records from that index on
    // are neither carved nor entered.
    for (size_t k = 0; k < map->records.size() && k < CliffMap::kNoCliff; ++k) {
        if (inGrid(map->records[k])) {
            carveRecord(block, map->records[k], scratch);
        }
    }
    // Cell-geometry jobs read the cell table and the heights under the block's read lock.
    block.LockForWrite("ApplyCliffs");
    for (size_t k = 0; k < map->records.size() && k < CliffMap::kNoCliff; ++k) {
        const CliffRecord& r = map->records[k];
        if (inGrid(r)) {
            // When several records share a cell, the last one wins the table entry.
            map->cells[size_t(r.cellY * CliffMap::kCells + r.cellX)] = uint16_t(k);
        }
    }
    for (int r = 0; r < THFBlock::kSamples; ++r) {
        for (int c = 0; c < THFBlock::kSamples; ++c) {
            block.setSample16(c, r, scratch[size_t(r * THFBlock::kSamples + c)]);
        }
    }
    block.UnlockWrite();
    block.RefreshHeightBounds();
}

// Reads the cell table, so the answer is false until ApplyCliffs has run.
bool HasCliff(const THFBlock& block, float x, float y) {
    const CliffMap* map = block.cliffMap();
    return map && map->at(int(x) / THFBlock::kCellSize, int(y) / THFBlock::kCellSize) != nullptr;
}

}  // namespace land
