/*
 * Answers reachability and path queries by keeping one flood fill per block and reading routes out
 * of it. A query clips the start-target segment to the map's valid rectangle, reuses or renews the
 * fill, then checks the target cell's code or turns the walk back into nodes. The lastFilled pair
 * ties a block's codes to the cell they were filled from, so code that rewrites them has to reset
 * it. The clean-up steps in build run in a fixed order, because later ones rely on the nodes,
 * flags and cell units left by earlier ones. Answers live in two member arrays that later queries
 * overwrite.
 */
#include "roads/pathfind/PathSearch.h"

#include "core/Error.h"

#include <algorithm>
#include <cmath>

namespace corelib::pathfind {

namespace {

// Cell indices have to stay below 2^29 = 536870912, or they would run into the age bits.
constexpr uint32_t kIndexMask = 0x1FFFFFFF;
constexpr int kAgeShift = 29;
/// Fraction of a cell by which the path's first and last cell centres move toward their neighbours.
constexpr float kEndShift = 0.49f;
/// Points tested per cell of a straightened line.
constexpr int kLineSamplesPerCell = 12;
/// Width of free nodes, in cells.
constexpr float kFreeWidth = 0.6f;
/// A clipped end this close to its given position (in cells) counts as not moved.
constexpr float kPutBack = 0.1f;
/// Clipped ends closer than this (in cells) give the straight line.
constexpr float kTooShort = 0.25f;
/// Offsets of the points tried around a held start cell, in cells.
constexpr float kReuseOffset = 0.48f;
// In cells: how near a point around the held cell must lie to a valid bound to count as an entry
// point.
constexpr float kReuseEdge = 0.1f;
// In cells: how far before the point the straight line may already have entered the valid area.
constexpr float kReuseEntry = 0.2f;
/// The cosine of about 25 degrees: reuse points further off the target's direction are dropped.
constexpr float kReuseCosine = 0.9063f;
// Paths for this mover type skip markFast, so their nodes keep fast = 0.
constexpr int kMoverWater = 2;
// This mover type keeps to cell centres: build snaps both ends to them and skips shiftEnds.
constexpr int kMoverOnWays = 3;

float distance(float ax, float ay, float bx, float by) { return std::hypot(bx - ax, by - ay); }

// The exact comparison works because 0.5 has an exact float form; an end moved by kEndShift no
// longer passes.
bool onCentre(float x, float y) { return x - std::trunc(x) == 0.5f && y - std::trunc(y) == 0.5f; }

/// Side neighbours in the order they are expanded, with the direction from each back to the expander.
constexpr uint8_t kSideBacks[4] = {4, 2, 6, 0};
// Same order as the diagonals array in floodFill. The values index m_directions: the cell at -w -
// 1 gets 3, which is dx 1, dy 1, back to the expander.
constexpr uint8_t kDiagonalBacks[4] = {3, 5, 1, 7};

}  // namespace

// -- blocks ---------------------------------------------------------------------------------------------

void SearchBlock::init(const PassMap& map) {
    if (!map.loaded()) {
        INTERNAL_ERROR("PassMap: Map not loaded");
    }
    // Swapping with a new vector also drops the old capacity. The zeros are placeholders, since
    // floodFill writes real codes before a query reads them.
    std::vector<uint8_t>(static_cast<size_t>(map.cells()), 0).swap(codes);
    startCells[0] = startCells[1] = targetCells[0] = targetCells[1] = -1.0f;
    startCell[0] = startCell[1] = targetCell[0] = targetCell[1] = -1;
    // -1 matches no start cell, so the next query has to fill.
    lastFilled[0] = lastFilled[1] = -1;
    startValid = 0;
}

void SearchBlock::free() {
    std::vector<uint8_t>().swap(codes);
    std::vector<uint32_t>().swap(ring);
    head = tail = 0;
    startValid = 0;
    lastFilled[0] = lastFilled[1] = -1;
}

// The held directions belong to the old codes, so keeping lastFilled would let a query walk back
// through stale cells.
void SearchBlock::rederive(const PassMap& map) {
    map.applyMoverType(codes.data());
    lastFilled[0] = lastFilled[1] = -1;
}

// -- flood fill -----------------------------------------------------------------------------------------

void PathSearch::grow(SearchBlock& block) {
    const size_t oldSize = block.ring.size();
    const size_t newSize = oldSize ? oldSize * 2 : kFirstRing;
    std::vector<uint32_t> wider(newSize);
    // head and tail are running counters that are masked only on access. Entries are copied by
    // counter, so a wrapped ring stays in order and positions held by a running fill remain valid.
    // This needs power-of-two sizes, which doubling kFirstRing keeps.
    for (uint32_t at = block.head; at != block.tail; ++at) {
        wider[at & (newSize - 1)] = block.ring[at & (oldSize - 1)];
    }
    block.ring.swap(wider);
}

void PathSearch::push(SearchBlock& block, uint32_t entry) {
    // The unsigned difference is the number of queued entries, even after the counters wrap past
    // 2^32.
    if (block.tail - block.head >= block.ring.size()) {
        grow(block);
    }
    block.ring[block.tail & (block.ring.size() - 1)] = entry;
    ++block.tail;
}

void PathSearch::expand(SearchBlock& block, uint32_t index, const int* offsets, const uint8_t* backs) {
    uint8_t* codes = block.codes.data();
    for (int k = 0; k < 4; ++k) {
        const uint32_t n = index + static_cast<uint32_t>(offsets[k]);
        uint8_t& code = codes[n];
        // Clearing kOpen on first reach lets a cell be queued only once, so the first and cheapest
        // way to it stands. Cells that are still open after the fill were not reached.
        if (!(code & kOpen)) {
            continue;
        }
        code = static_cast<uint8_t>((code & ~(kOpen | kWayBackMask)) | (backs[k] << 1));
        // A fast cell enters with age 1 instead of 0, which is what makes it expand one pass
        // earlier.
        push(block, n | ((code & kFast) ? (1u << kAgeShift) : 0u));
    }
}

// Costs come from timing: a normal cell's entry is aged once per pass, expanding sides at age 2
// and diagonals at age 3. Side to diagonal is thus 2 to 3, near the true 1 to 1.41.
bool PathSearch::floodFill(const PassMap& map, SearchBlock& block) {
    block.lastFilled[0] = block.lastFilled[1] = -1;
    // Fresh codes wipe the marks of the previous fill; without this, cells reached earlier would
    // no longer be open.
    map.applyMoverType(block.codes.data());
    if (block.ring.empty()) {
        grow(block);
    }
    block.head = block.tail = 0;
    const int w = map.width();
    const uint32_t start = static_cast<uint32_t>(block.startCell[1] * w + block.startCell[0]);
    uint8_t& startCode = block.codes[start];
    if (startCode & (kBlocked | kDeck)) {
        return false;
    }
    // With the open bit gone no neighbour can claim the start, so walks back end here instead of
    // running through it.
    startCode &= static_cast<uint8_t>(~(kOpen | kWayBackMask));
    push(block, start);

    const int sides[4] = {-w, -1, 1, w};
    const int diagonals[4] = {-w - 1, -w + 1, w - 1, w + 1};
    while (block.head != block.tail) {
        // The count is taken before the pass, so cells queued during it start aging in the next
        // one.
        const uint32_t queued = block.tail - block.head;
        uint32_t at = block.head;
        for (uint32_t k = 0; k < queued; ++k, ++at) {
            // The ring's size is read again for each entry because expand may have grown it.
            const uint32_t entry = block.ring[at & (block.ring.size() - 1)];
            const uint32_t age = (entry >> kAgeShift) + 1;
            const uint32_t index = entry & kIndexMask;
            if (age < 3) {
                block.ring[at & (block.ring.size() - 1)] = index | (age << kAgeShift);
                if (age == 2) {
                    expand(block, index, sides, kSideBacks);
                }
                continue;
            }
            // Entries can leave only from the front. Once the front one goes, the next entry
            // visited is the new front, so a finished run drains in one pass.
            if (at == block.head) {
                if (block.head == block.tail) {
                    INTERNAL_ERROR("ring buffer: del");
                }
                ++block.head;
            } else {
                // A fast entry can finish behind a slower one queued before it. It is parked with
                // age 3, reads as 4 in later passes, and so leaves later without expanding its
                // diagonals twice.
                block.ring[at & (block.ring.size() - 1)] = index | (3u << kAgeShift);
            }
            if (age == 3) {
                expand(block, index, diagonals, kDiagonalBacks);
            }
        }
    }
    return true;
}

// -- query ----------------------------------------------------------------------------------------------

PathSearch::Clip PathSearch::clip(const PassMap& map, Point start, Point target) const {
    Clip c;
    c.start = start;
    c.target = target;
    struct Edge {
        bool vertical;  // an x bound
        float bound;
        bool below;  // inside means coordinate >= bound
    };
    const Edge edges[4] = {{true, map.validX0(), true},
                           {true, map.validX1(), false},
                           {false, map.validY0(), true},
                           {false, map.validY1(), false}};
    for (const Edge& e : edges) {
        auto coordinate = [&](const Point& p) { return e.vertical ? p.x : p.y; };
        auto inside = [&](const Point& p) { return e.below ? coordinate(p) >= e.bound : coordinate(p) <= e.bound; };
        const bool startIn = inside(c.start), targetIn = inside(c.target);
        if (!startIn && !targetIn) {
            c.outside = true;
            return c;
        }
        if (startIn && targetIn) {
            continue;
        }
        // One end is inside and one outside, so the divisor is not zero. Start x -2, target x 6
        // and bound 0 give u = 2 / 8 = 0.25; y going from 1 to 5 is then cut at 2.
        const float u = (e.bound - coordinate(c.start)) / (coordinate(c.target) - coordinate(c.start));
        // The cut coordinate is then set to the bound itself, so rounding cannot leave the point
        // just outside it.
        Point p{c.start.x + u * (c.target.x - c.start.x), c.start.y + u * (c.target.y - c.start.y)};
        (e.vertical ? p.x : p.y) = e.bound;
        if (!startIn) {
            c.start = p;
            c.startMoved = true;
        } else {
            c.target = p;
            c.targetMoved = true;
        }
    }
    return c;
}

const PathArray* PathSearch::query(const PassMap& map, QueryMode mode, SearchBlock& block) {
    const float cs = map.cellSize();
    const Point given{block.startPos[0], block.startPos[1]};
    const Point givenTarget{block.targetPos[0], block.targetPos[1]};
    Clip c = clip(map, given, givenTarget);
    // Travel that misses the valid area, or only grazes it, needs no fill. It gets a straight
    // line, and in Reachable mode the empty but non-null array means yes.
    if (c.outside ||
        ((c.startMoved || c.targetMoved) && distance(c.start.x, c.start.y, c.target.x, c.target.y) < kTooShort * cs)) {
        m_path.clear();
        if (mode == QueryMode::Path) {
            appendStraight(map, m_path, given, givenTarget, true, true);
        }
        return &m_path;
    }
    // An end only slightly outside is used as given, which spares the path a tiny extra leg and
    // treats the start as an inside one.
    if (c.startMoved && distance(c.start.x, c.start.y, given.x, given.y) <= kPutBack * cs) {
        c.start = given;
        c.startMoved = false;
    }
    if (c.targetMoved && distance(c.target.x, c.target.y, givenTarget.x, givenTarget.y) <= kPutBack * cs) {
        c.target = givenTarget;
        c.targetMoved = false;
    }
    block.startCell[0] = static_cast<int32_t>(c.start.x / cs);
    block.startCell[1] = static_cast<int32_t>(c.start.y / cs);
    auto holdsStart = [&] { return block.startCell[0] == block.lastFilled[0] && block.startCell[1] == block.lastFilled[1]; };
    // lastFilled is set only after a successful fill; floodFill has already cleared it if the
    // start cell was refused.
    auto fillFromStart = [&] {
        if (!floodFill(map, block)) {
            return false;
        }
        block.lastFilled[0] = block.startCell[0];
        block.lastFilled[1] = block.startCell[1];
        return true;
    };

    // A start inside the map needs a fill from its own cell. Moving within that cell costs no new
    // fill.
    if (!c.startMoved) {
        if (!holdsStart() && !fillFromStart()) {
            return nullptr;
        }
        return build(map, mode, block, c.start, c.target, c);
    }
    // From here the start lies outside and its entry cell is negotiable: any held fill may serve,
    // and a new one is made only if none is held.
    if (block.lastFilled[0] < 0 && !fillFromStart()) {
        return nullptr;
    }
    Point from = c.start;
    if (!holdsStart()) {
        Point winner;
        // An outside mover shifts its entry cell as it moves. Entering through the held cell, when
        // that is nearly on the way, avoids flooding the map for each shift.
        if (findReusePoint(map, block, given, givenTarget, &winner)) {
            from = winner;
            // build reads the start code and ends the walk at startCell, so it must name the cell
            // the fill began from.
            block.startCell[0] = block.lastFilled[0];
            block.startCell[1] = block.lastFilled[1];
        } else if (!fillFromStart()) {
            return nullptr;
        }
    }
    const PathArray* built = build(map, mode, block, from, c.target, c);
    if (!built || mode == QueryMode::Reachable) {
        return built;
    }
    // The approach leg is built in a second array because m_path already holds the route. Its end
    // point is left out, as the route brings its own first node.
    m_leadIn.clear();
    appendStraight(map, m_leadIn, given, from, true, false);
    m_leadIn.append(m_path);
    return &m_leadIn;
}

// Tests nine points in the held cell, its centre and eight just inside its border, and keeps the
// one best aligned with the target. On equal scores the first one found stays.
bool PathSearch::findReusePoint(const PassMap& map, const SearchBlock& block, Point given, Point target,
                                Point* winner) const {
    const float cs = map.cellSize();
    const float cx = (static_cast<float>(block.lastFilled[0]) + 0.5f) * cs;
    const float cy = (static_cast<float>(block.lastFilled[1]) + 0.5f) * cs;
    const float toTarget = distance(given.x, given.y, target.x, target.y);
    float bestScore = 0.0f;
    bool found = false;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const Point p{cx + static_cast<float>(i) * kReuseOffset * cs, cy + static_cast<float>(j) * kReuseOffset * cs};
            const float edge = kReuseEdge * cs;
            const bool nearEdge = std::fabs(p.x - map.validX0()) <= edge || std::fabs(p.x - map.validX1()) <= edge ||
                                  std::fabs(p.y - map.validY0()) <= edge || std::fabs(p.y - map.validY1()) <= edge;
            // Only points at the rim of the valid area can serve as an entry from outside.
            if (!nearEdge) {
                continue;
            }
            const Clip entry = clip(map, given, p);
            // If the line enters the valid area well before the point, the straight approach would
            // cross map cells that nobody checked, so the point is dropped.
            if (!entry.outside && distance(entry.start.x, entry.start.y, p.x, p.y) > kReuseEntry * cs) {
                continue;
            }
            const float toPoint = distance(given.x, given.y, p.x, p.y);
            // A zero length has no direction and would divide by zero below.
            if (!(toPoint > 0.0f) || !(toTarget > 0.0f)) {
                continue;
            }
            // Cosine of the angle between the ways to the point and to the target. With the target
            // due east, a point at (30, 10) from the start scores 0.95 and passes; one at (30, 20)
            // scores 0.83 and is dropped.
            const float score =
                ((p.x - given.x) * (target.x - given.x) + (p.y - given.y) * (target.y - given.y)) / (toPoint * toTarget);
            if (score < kReuseCosine) {
                continue;
            }
            if (!found || score > bestScore) {
                bestScore = score;
                *winner = p;
                found = true;
            }
        }
    }
    return found;
}

// -- building the path ----------------------------------------------------------------------------------

PathNode PathSearch::cellNode(const PassMap& map, float x, float y) const {
    PathNode n{};
    n.x = x;
    n.y = y;
    n.cellX = static_cast<int32_t>(x);
    n.cellY = static_cast<int32_t>(y);
    n.centre = onCentre(x, y) ? 1 : 0;
    n.bridge = -1;
    n.fast = 0;
    n.width = 0.0f;
    return n;
}

uint8_t PathSearch::codeAt(const PassMap& map, const SearchBlock& block, const PathNode& node) const {
    return block.codes[static_cast<size_t>(node.cellY) * map.width() + node.cellX];
}

// Index 0 is y - 1, 2 is x + 1, 4 is y + 1 and 6 is x - 1, with diagonals at the odd numbers
// between. The deltas depend on the map's width, so they are set anew before each walk.
void PathSearch::fillDirections(const PassMap& map) {
    const int w = map.width();
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int d = 0; d < 8; ++d) {
        m_directions[d] = {dy[d] * w + dx[d], dx[d], dy[d]};
    }
}

const PathArray* PathSearch::build(const PassMap& map, QueryMode mode, SearchBlock& block, Point start, Point target,
                                   const Clip& clipped) {
    const float cs = map.cellSize();
    float sx = start.x / cs, sy = start.y / cs, tx = target.x / cs, ty = target.y / cs;
    // Snapping makes ends in one cell equal: x 3.2 and 3.9 both become 3.5. For this mover such a
    // query then answers null below.
    if (map.moverType() == kMoverOnWays) {
        sx = std::trunc(sx) + 0.5f;
        sy = std::trunc(sy) + 0.5f;
        tx = std::trunc(tx) + 0.5f;
        ty = std::trunc(ty) + 0.5f;
    }
    block.startCells[0] = sx;
    block.startCells[1] = sy;
    block.targetCells[0] = tx;
    block.targetCells[1] = ty;
    block.targetCell[0] = static_cast<int32_t>(target.x / cs);
    block.targetCell[1] = static_cast<int32_t>(target.y / cs);
    const int w = map.width();
    const uint8_t startCode = block.codes[static_cast<size_t>(block.startCell[1]) * w + block.startCell[0]];
    const uint8_t targetCode = block.codes[static_cast<size_t>(block.targetCell[1]) * w + block.targetCell[0]];
    constexpr uint8_t kUnusable = kOpen | kBlocked | kDeck;
    // A target that is still open was not reached by the fill, so this one test covers
    // reachability as well as blocked and deck cells.
    if ((sx == tx && sy == ty) || (startCode & kUnusable) || (targetCode & kUnusable)) {
        return nullptr;
    }
    m_path.clear();
    m_path.reserve(std::max(m_path.capacity, 1024u));
    if (mode == QueryMode::Reachable) {
        return &m_path;
    }
    // Within one cell there is nothing to walk; the two given positions form the path.
    if (block.startCell[0] == block.targetCell[0] && block.startCell[1] == block.targetCell[1]) {
        m_path.push_back(cellNode(map, sx, sy));
        m_path.push_back(cellNode(map, tx, ty));
    } else {
        fillDirections(map);
        if (!walkBack(map, block, Point{sx, sy}, Point{tx, ty})) {
            return nullptr;
        }
        if (map.moverType() != kMoverOnWays) {
            shiftEnds(map, block);
        }
        dropRepeats();
        if (m_path.count > 2) {
            reduceBridges(map, block);
        }
        if (map.moverType() != kMoverWater) {
            markFast(map, block);
        }
        // Has to follow the bridge and fast marking, since those marks protect nodes from removal.
        straighten(map, block);
    }
    setWidths(map);
    // Positions leave cell units only now, because the steps above look up cells with them. Widths
    // are already in metres.
    for (PathNode& n : m_path) {
        n.x *= cs;
        n.y *= cs;
    }
    // The route ended at the clipped target, so a straight leg leads on to the given one without
    // repeating the joint.
    if (clipped.targetMoved) {
        appendStraight(map, m_path, target, Point{block.targetPos[0], block.targetPos[1]}, false, true);
    }
    return &m_path;
}

// Builds the list from target to start and reverses it: exact start, start cell centre, the cells
// between, target cell centre, exact target. Ends in neighbouring cells give four nodes.
bool PathSearch::walkBack(const PassMap& map, SearchBlock& block, Point start, Point target) {
    const int w = map.width();
    const uint32_t startIndex = static_cast<uint32_t>(block.startCell[1] * w + block.startCell[0]);
    uint32_t index = static_cast<uint32_t>(block.targetCell[1] * w + block.targetCell[0]);
    m_path.push_back(cellNode(map, target.x, target.y));
    auto pushCentre = [&](uint32_t cell) {
        m_path.push_back(cellNode(map, static_cast<float>(cell % w) + 0.5f, static_cast<float>(cell / w) + 0.5f));
    };
    pushCentre(index);
    for (int steps = 0; index != startIndex; ++steps) {
        // A sound walk visits a cell at most once, so more steps than cells means the directions
        // form a loop.
        if (steps > map.cells()) {
            INTERNAL_ERROR("PassMap: broken way back from cell %u", index);
        }
        index += static_cast<uint32_t>(m_directions[(block.codes[index] & kWayBackMask) >> 1].delta);
        pushCentre(index);
    }
    m_path.push_back(cellNode(map, start.x, start.y));
    std::reverse(m_path.begin(), m_path.end());
    return true;
}

// Moves the two end-cell centres nearly to the border they are left or entered by, which saves a
// detour through the middle. At 0.49 they stay in their cells, so later code lookups still hold.
void PathSearch::shiftEnds(const PassMap& map, const SearchBlock& block) {
    auto move = [&](PathNode& node, int direction, float by) {
        node = cellNode(map, node.x + by * static_cast<float>(m_directions[direction].dx),
                        node.y + by * static_cast<float>(m_directions[direction].dy));
    };
    const unsigned n = m_path.count;
    // The second cell's way back points at the start, hence the negative shift: with dx -1, a
    // centre at 3.5 moves to 3.99. Both directions are read before moving because nodes 2 and n -
    // 2 coincide in a four-node path.
    const int towardStart = (codeAt(map, block, m_path[2]) & kWayBackMask) >> 1;
    const int fromTarget = (codeAt(map, block, m_path[n - 2]) & kWayBackMask) >> 1;
    move(m_path[1], towardStart, -kEndShift);
    move(m_path[n - 2], fromTarget, kEndShift);
}

// Repeats arise when an end lies exactly on its cell's centre, as it does for a mover kept to
// centres. The index stays put after a removal, so longer runs shrink to one node.
void PathSearch::dropRepeats() {
    for (unsigned i = 0; i + 1 < m_path.count;) {
        if (m_path[i].x == m_path[i + 1].x && m_path[i].y == m_path[i + 1].y) {
            m_path.remove(i + 1);
        } else {
            ++i;
        }
    }
}

void PathSearch::reduceBridges(const PassMap& map, const SearchBlock& block) {
    auto onDeck = [&](unsigned i) { return (codeAt(map, block, m_path[i]) & kUsableDeck) != 0; };
    for (unsigned i = 0; i + 2 < m_path.count;) {
        if (!onDeck(i)) {
            ++i;
            continue;
        }
        if (!m_path[i].centre) {
            INTERNAL_ERROR("PassMap: off-centered bridge path");
        }
        if (!onDeck(i + 1)) {
            INTERNAL_ERROR("PassMap: one-cell bridge");
        }
        // Removes the inner deck nodes. With decks at positions 4 to 7, 5 and then 6 go, and 4 and
        // 7 remain side by side.
        while (i + 2 < m_path.count && onDeck(i + 2)) {
            m_path.remove(i + 1);
        }
        const int w = map.width();
        const int first = m_path[i].cellY * w + m_path[i].cellX;
        const int last = m_path[i + 1].cellY * w + m_path[i + 1].cellX;
        const TArray<BridgeInfo>& bridges = map.bridges();
        int id = -1;
        bool found = false;
        for (int b = 0; b < bridges.used() && !found; ++b) {
            // Either end may identify the bridge; the first match in the map's list gives both
            // nodes their id.
            if (map.bridgeOwns(bridges[b], first) || map.bridgeOwns(bridges[b], last)) {
                id = bridges[b].id;
                found = true;
            }
        }
        if (!found) {
            INTERNAL_ERROR("PassMap: Phantom bridge");
        }
        m_path[i].bridge = m_path[i + 1].bridge = id;
        i += 2;
    }
}

void PathSearch::markFast(const PassMap& map, const SearchBlock& block) {
    for (PathNode& n : m_path) {
        n.fast = (codeAt(map, block, n) & kFast) ? 1 : 0;
    }
    for (unsigned i = 0; i + 1 < m_path.count; ++i) {
        PathNode& a = m_path[i];
        PathNode& b = m_path[i + 1];
        // Two fast nodes in one cell are an exact end and its shifted centre. That stretch is
        // travelled freely, so it must not count as fast.
        if (!a.fast || !b.fast || a.cellX != b.cellX || a.cellY != b.cellY) {
            continue;
        }
        // At the target both nodes stay and lose the mark; at the start only the exact position
        // stays, unmarked.
        if (i + 2 == m_path.count) {
            a.fast = b.fast = 0;
        } else {
            m_path.remove(i + 1);
            m_path[i].fast = 0;
        }
    }
}

void PathSearch::straighten(const PassMap& map, const SearchBlock& block) {
    auto isFree = [&](unsigned i) { return m_path[i].bridge == -1 && !m_path[i].fast; };
    for (unsigned i = 0; i + 2 < m_path.count;) {
        // Bridge ends and fast nodes are never removed, and a free node between two of them stays
        // too. After a removal the same anchor tries the next node, so one line can replace many.
        if (isFree(i + 1) && (isFree(i) || isFree(i + 2)) && lineClear(map, block, m_path[i], m_path[i + 2])) {
            m_path.remove(i + 1);
        } else {
            ++i;
        }
    }
}

bool PathSearch::lineClear(const PassMap& map, const SearchBlock& block, const PathNode& a, const PathNode& b) const {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float d = std::max(std::fabs(dx), std::fabs(dy));
    // At least 12 samples per cell along the longer axis: from (2.5, 3.5) to (5.5, 4.5) the span
    // is 3, giving 36 steps and 37 points.
    const int n = std::max(1, static_cast<int>(static_cast<float>(kLineSamplesPerCell) * d));
    const int w = map.width();
    const uint8_t* codes = block.codes.data();
    for (int k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        const int x = static_cast<int>(a.x + t * dx), y = static_cast<int>(a.y + t * dy);
        // Being unblocked is not enough: a cell still open was not reached, so a line through it
        // would leave the connected area.
        if (codes[static_cast<size_t>(y) * w + x] & (kOpen | kBlocked)) {
            return false;
        }
    }
    return true;
}

void PathSearch::setWidths(const PassMap& map) {
    for (PathNode& n : m_path) {
        // The fast mark is tested first, so it outranks a bridge id. Bridge ends get width 0.
        if (n.fast) {
            n.width = map.roadWidth();
        } else if (n.bridge >= 0) {
            n.width = 0.0f;
        } else {
            n.width = kFreeWidth * map.cellSize();
        }
    }
}

void PathSearch::appendStraight(const PassMap& map, PathArray& out, Point from, Point to, bool withFrom,
                                bool withTo) const {
    const float cs = map.cellSize();
    // Steps are about two cells long, with at least one step. For 5 m cells and 34 m, 3.4 rounds
    // to 3 steps of 11.3 m.
    const int n = std::max(1, static_cast<int>(std::lround(distance(from.x, from.y, to.x, to.y) / (2.0f * cs))));
    for (int k = withFrom ? 0 : 1; k <= (withTo ? n : n - 1); ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        PathNode node{};
        node.x = from.x + t * (to.x - from.x);
        node.y = from.y + t * (to.y - from.y);
        // These points may lie outside the map, where a plain cast would round toward zero: -0.4
        // has to give cell -1, not 0.
        node.cellX = static_cast<int32_t>(std::floor(node.x / cs));
        node.cellY = static_cast<int32_t>(std::floor(node.y / cs));
        node.centre = 0;
        node.bridge = -1;
        node.fast = 0;
        node.width = kFreeWidth * cs;
        out.push_back(node);
    }
}

}  // namespace corelib::pathfind
