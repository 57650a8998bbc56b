/*
 * Turns raw cell bytes, packed rows or landscape type maps into one base code per cell, and base
 * codes into the codes that one mover type walks over. A build runs in a fixed order: fill, border
 * water, deep water, bridge conversion, bridge drawing; an error while filling forgets the
 * half-made map and passes on to the caller. Deriving mover codes is a separate step that only
 * reads the map: a table gives the terrain answer, the bridge list then overrides it, and the
 * border is blocked last. Drawing, walling and marking walk a bridge through the same
 * forEachBridgeCell, so they agree on its cells.
 */
#include "roads/pathfind/PassMap.h"

#include "core/Error.h"
#include "roads/pathfind/LandTypeMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace corelib::pathfind {

namespace {

constexpr int kTerrainWater = 7;
// Becomes kClass2, which moverCodeOf treats as an obstacle for mover type 0 alone.
constexpr int kTerrainClosedToWheels = 2;
/// The base code of cells that no landscape block describes: water and deep water.
constexpr uint8_t kNoLandCode = kWater | kDeepWater;
/// The valid rectangle lies this many cells inside the map's edges.
constexpr float kValidInset = 2.5f;

// These are the values stored in BridgeInfo::kind, not the way flags; convertBridge maps 32, 64
// and 128 to them and wayBitOfKind maps them to base code bits.
enum BridgeKind : int { kKind128 = 0, kKind32 = 1, kKind64 = 2 };
// forEachBridgeCell in the header tests for the literal 4, so kSloped must keep that value.
enum BridgeClass : int { kAlongRow = 0, kAlongColumn = 1, kDiagonalOpposite = 2, kDiagonalSame = 3, kSloped = 4 };

int sign(int v) { return (v > 0) - (v < 0); }

// Only the open and blocked bits change; fast and deck bits survive, so 17 (open, fast) becomes 48
// (blocked, fast).
void block(uint8_t& code) { code = static_cast<uint8_t>((code & ~kOpen) | kBlocked); }

uint8_t wayBitOfKind(int kind) {
    switch (kind) {
        case kKind128: return kWay128;
        case kKind32: return kWay32;
        default: return kWay64;
    }
}

}  // namespace

// Bits 2 to 4 of the host byte hold the terrain class and bits 5 to 7 the way flags; the two
// lowest bits are ignored. For example, 0x9C has class 7 and flag 128, which gives kWater |
// kWay128 = 33. Deep water is not decided here, since it depends on the neighbouring cells.
uint8_t baseCodeOf(uint8_t b) {
    const int terrain = (b >> 2) & 7;
    uint8_t code = 0;
    if (terrain == kTerrainWater) {
        code |= kWater;
    }
    if (terrain == kTerrainClosedToWheels) {
        code |= kClass2;
    }
    if (b & 32) {
        code |= kWay32;
    }
    if (b & 64) {
        code |= kWay64;
    }
    if (b & 128) {
        code |= kWay128;
    }
    return code;
}

// For types 0 and 1 the way bits are tested before the terrain, so a way across water stays
// passable: base code 33 (water with way 128) gives 17 for type 0 but 32 for type 4, which avoids
// ways as well as water. Type 2 looks at deep water alone and type 3 at way 64 alone.
uint8_t moverCodeOf(int m, uint8_t b) {
    constexpr uint8_t kFastCode = kOpen | kFast;
    switch (m) {
        case 0:
            if (b & (kWay32 | kWay128)) {
                return kFastCode;
            }
            return (b & (kWater | kClass2)) ? kBlocked : kOpen;
        case 1:
            if (b & (kWay32 | kWay128)) {
                return kFastCode;
            }
            return (b & kWater) ? kBlocked : kOpen;
        case 2: return (b & kDeepWater) ? kOpen : kBlocked;
        case 3: return (b & kWay64) ? kFastCode : uint8_t(kBlocked);
        case 4: return (b & (kWater | kWay32 | kWay64 | kWay128)) ? kBlocked : kOpen;
        default: INTERNAL_ERROR("PassMap: Unknown mover type");
    }
}

// -- build ----------------------------------------------------------------------------------------------

void PassMap::forget() {
    // Swapping with an empty vector releases the memory, which clear() would keep. An empty m_base
    // is also what loaded() reports as no map.
    std::vector<uint8_t>().swap(m_base);
    m_width = m_height = m_cells = 0;
    m_cellSize = m_roadWidth = 0.0f;
    m_x0 = m_y0 = m_x1 = m_y1 = 0.0f;
    // With no mover type set, the next PathFind_SetMoverType cannot take its shortcut for an
    // unchanged type and has to derive the codes anew.
    m_moverType = kNoMover;
}

void PassMap::build(const uint8_t* bytes, int packedSize, uint8_t outside, int width, int height, float cellSize,
                    float roadWidth, const ExternalBridgeInfo* bridges, int bridgeCount, LandTypeMaps* land) {
    forget();
    // Written as a negation so that a NaN cell size is refused too. The side limits keep width *
    // height within an int: 8192 * 8192 is 67,108,864.
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide || !(cellSize > 0.0f) ||
        !std::isfinite(cellSize)) {
        // Converting a float that does not fit an int is undefined, so such sizes are reported as
        // 0.
        const int wholeSize = std::isfinite(cellSize) && std::fabs(cellSize) < 2e9f ? static_cast<int>(cellSize) : 0;
        CoreERROR("PassMap: Wrong map sizes (%d, %d) cellsize = %d", width, height, wholeSize);
    }
    m_width = width;
    m_height = height;
    m_cells = width * height;
    m_cellSize = cellSize;
    m_roadWidth = roadWidth;
    m_x0 = m_y0 = kValidInset * cellSize;
    m_x1 = static_cast<float>(width) * cellSize - kValidInset * cellSize;
    m_y1 = static_cast<float>(height) * cellSize - kValidInset * cellSize;
    try {
        m_base.assign(static_cast<size_t>(m_cells), 0);
    } catch (const std::bad_alloc&) {
        forget();
        CoreERROR("PassMap: Not enough memory (%i x %i)", width, height);
    }
    // The outside has no neighbours to test, so water there counts as deep at once, and its way
    // flags are dropped. A host byte of 28 (class 7) thus gives kWater | kDeepWater = 3.
    m_outside = baseCodeOf(outside);
    if (m_outside & kWater) {
        m_outside |= kDeepWater;
    }
    m_outside &= kWater | kDeepWater | kClass2;
    try {
        if (bytes && packedSize > 0) {
            fillFromPacked(bytes, packedSize);
        } else if (bytes) {
            fillFromRaw(bytes);
        } else {
            fillFromLand(land);
        }
    } catch (...) {
        // loaded() looks only at m_base, so a partly filled map would otherwise pass for a
        // finished one.
        forget();
        throw;
    }
    // The border must lose its water before deep water is marked: a cell needs water on all eight
    // sides to be marked, so cells next to the border then never qualify.
    clearBorderWater();
    markDeepWater();
    convertBridges(bridges, bridgeCount);
    for (int i = 0; i < m_bridges.used(); ++i) {
        drawBridge(m_bridges[i]);
    }
}

// A control byte with the high bit set repeats the next byte; without it, that many literal bytes
// follow. The low seven bits plus one give the count, so 0x83 repeats one value over 4 cells and
// 0x02 copies 3 bytes. No run crosses a row's end: every row begins with a control byte of its
// own. Data that ends before the last row is full is an error.
void PassMap::fillFromPacked(const uint8_t* bytes, int packedSize) {
    std::vector<uint8_t> row(static_cast<size_t>(m_width), 0);
    int at = 0;
    for (int y = 0; y < m_height; ++y) {
        int made = 0;
        while (made < m_width && at < packedSize) {
            const uint8_t control = bytes[at++];
            int n = (control & 127) + 1;
            if (control & 128) {
                if (at >= packedSize) {
                    break;
                }
                const uint8_t value = bytes[at++];
                for (; n > 0 && made < m_width; --n) {
                    row[static_cast<size_t>(made++)] = value;
                }
            } else {
                for (; n > 0 && made < m_width && at < packedSize; --n) {
                    row[static_cast<size_t>(made++)] = bytes[at++];
                }
            }
        }
        if (made < m_width) {
            CoreERROR("PassMap: Packed map ends in row %d of %d", y, m_height);
        }
        uint8_t* out = m_base.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        for (int x = 0; x < m_width; ++x) {
            out[x] = baseCodeOf(row[static_cast<size_t>(x)]);
        }
    }
}

void PassMap::fillFromRaw(const uint8_t* bytes) {
    for (int i = 0; i < m_cells; ++i) {
        m_base[static_cast<size_t>(i)] = baseCodeOf(bytes[i]);
    }
}

void PassMap::fillFromLand(LandTypeMaps* land) {
    // Whatever the loops below skip keeps this code, so an unloaded area is deep water and not
    // open ground.
    std::fill(m_base.begin(), m_base.end(), kNoLandCode);
    int bx0 = 0, by0 = 0, bx1 = -1, by1 = -1;
    if (!land || !land->loadedRange(&bx0, &by0, &bx1, &by1)) {
        return;
    }
    for (int by = std::max(by0, 0); by <= by1 && by < kLandBlocks; ++by) {
        for (int bx = std::max(bx0, 0); bx <= bx1 && bx < kLandBlocks; ++bx) {
            // A block that does not fit completely is left out. With a width of 200, block 1 would
            // need 256 cells, so only block 0 is read in that direction.
            if ((bx + 1) * kBlockCells > m_width || (by + 1) * kBlockCells > m_height) {
                continue;
            }
            const uint8_t* types = land->blockTypes(bx, by);
            for (int v = 0; v < kBlockCells; ++v) {
                uint8_t* out = m_base.data() + static_cast<size_t>(by * kBlockCells + v) * m_width + bx * kBlockCells;
                for (int u = 0; u < kBlockCells; ++u) {
                    out[u] = types ? baseCodeOf(types[v * kBlockCells + u]) : kNoLandCode;
                }
            }
        }
    }
}

void PassMap::clearBorderWater() {
    for (int x = 0; x < m_width; ++x) {
        m_base[static_cast<size_t>(x)] &= ~kWater;
        m_base[static_cast<size_t>(m_cells - m_width + x)] &= ~kWater;
    }
    for (int y = 0; y < m_height; ++y) {
        m_base[static_cast<size_t>(y * m_width)] &= ~kWater;
        m_base[static_cast<size_t>(y * m_width + m_width - 1)] &= ~kWater;
    }
}

// Marking in place is sound because the test reads only kWater while the loop writes only
// kDeepWater, so cells already marked do not affect later ones. The outermost ring is skipped, as
// its neighbours would lie outside the array.
void PassMap::markDeepWater() {
    const int w = m_width;
    uint8_t* b = m_base.data();
    for (int y = 1; y < m_height - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int i = y * w + x;
            if (b[i] & b[i - w - 1] & b[i - w] & b[i - w + 1] & b[i - 1] & b[i + 1] & b[i + w - 1] & b[i + w] &
                b[i + w + 1] & kWater) {
                b[i] |= kDeepWater;
            }
        }
    }
}

// -- bridges --------------------------------------------------------------------------------------------

void PassMap::convertBridges(const ExternalBridgeInfo* bridges, int count) {
    // The list is reset even when no bridges are given, so those of an earlier map do not stay
    // behind.
    m_bridges.reset(bridges && count > 0 ? count : 0);
    if (!bridges || count < 1) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        try {
            m_bridges.append(convertBridge(bridges[i]));
        } catch (const char*) {
            // The record's error line is written; the build goes on without it.
        }
    }
}

BridgeInfo PassMap::convertBridge(const ExternalBridgeInfo& host) const {
    // Both ends must lie in cells 2 to W - 3 and 2 to H - 3. The side lines and approach cells
    // reach one cell beyond the deck, so this margin keeps their unchecked indices inside the
    // array and off the border.
    auto inside = [&](int x, int y) { return x > 1 && x < m_width - 2 && y > 1 && y < m_height - 2; };
    if (!inside(host.x0, host.y0) || !inside(host.x1, host.y1)) {
        CoreERROR("BridgeInfo: bridge %i is out of map.", host.id);
    }
    BridgeInfo b{};
    switch (host.kind) {
        case 32: b.kind = kKind32; break;
        case 64: b.kind = kKind64; break;
        case 128: b.kind = kKind128; break;
        default: CoreERROR("BridgeInfo: bridge %i have wrong type.", host.id);
    }
    b.start = host.y0 * m_width + host.x0;
    b.closed = host.closed;
    b.id = host.id;
    const int dx = host.x1 - host.x0, dy = host.y1 - host.y0;
    // Length counts both end cells: from (10, 5) to (14, 5) it is 5 with step 1, and the reverse
    // direction gives step -1. A diagonal step joins one row and one column, for example W - 1 for
    // down and left.
    if (dy == 0) {
        if (dx == 0) {
            CoreERROR("BridgeInfo: bridge %i have zero length.", host.id);
        }
        b.cls = kAlongRow;
        b.length = std::abs(dx) + 1;
        b.step = sign(dx);
    } else if (dx == 0) {
        b.cls = kAlongColumn;
        b.length = std::abs(dy) + 1;
        b.step = sign(dy) * m_width;
    } else if (std::abs(dx) == std::abs(dy)) {
        b.length = std::abs(dy) + 1;
        b.step = sign(dy) * m_width + sign(dx);
        b.cls = sign(dx) != sign(dy) ? kDiagonalOpposite : kDiagonalSame;
    } else {
        b.cls = kSloped;
        b.length = std::max(std::abs(dx), std::abs(dy)) + 1;
        // No single index increment fits this class, so step and dy carry the signed differences,
        // and the walk in forEachBridgeCell rebuilds the line from them.
        b.step = dx;
        b.dy = dy;
    }
    return b;
}

// Walking the cells answers for every class alike, including sloped bridges, whose cells follow no
// fixed step.
bool PassMap::bridgeOwns(const BridgeInfo& bridge, int index) const {
    bool owned = false;
    forEachBridgeCell(bridge, [&](int cell) { owned = owned || cell == index; });
    return owned;
}

void PassMap::drawBridge(const BridgeInfo& bridge) {
    int before = bridge.start - bridge.step;
    int after = bridge.start + bridge.length * bridge.step;
    // Here step is dx and not an index increment, so the end cells have to come from the walk
    // itself.
    if (bridge.cls == kSloped) {
        int previous = bridge.start, last = bridge.start;
        forEachBridgeCell(bridge, [&](int cell) {
            previous = last;
            last = cell;
        });
        before = bridge.start - (last - previous);
        after = last;
    }
    // Both findings in this method only warn; the bridge is drawn all the same. As bridges are
    // drawn one after another, a conflict is reported by the later of the two.
    if ((m_base[static_cast<size_t>(before)] & kBridge) || (m_base[static_cast<size_t>(after)] & kBridge)) {
        WARNING("PassMap: endpoint of bridge %i is too close to other bridge", bridge.id);
    }
    const uint8_t way = wayBitOfKind(bridge.kind);
    forEachBridgeCell(bridge, [&](int cell) {
        uint8_t& code = m_base[static_cast<size_t>(cell)];
        if (code & kBridge) {
            WARNING("PassMap: bridge %i is crossed by another bridge", bridge.id);
        }
        code |= way | kBridge;
    });
}

// -- mover codes ----------------------------------------------------------------------------------------

void PassMap::dynaCell(int moverType) {
    if (moverType < 0 || moverType >= kMoverCount) {
        INTERNAL_ERROR("DynaCell: Unknown mover type");
    }
    m_moverType = moverType;
    m_outsideMover = moverCodeOf(moverType, m_outside);
}

void PassMap::applyMoverType(int moverType, uint8_t* codes) const {
    if (moverType < 0 || moverType >= kMoverCount) {
        INTERNAL_ERROR("PassMap: Unknown mover type");
    }
    // The rule runs once for each possible base code instead of once per cell, which matters on
    // maps of millions of cells.
    uint8_t table[256];
    for (int b = 0; b < 256; ++b) {
        table[b] = moverCodeOf(moverType, static_cast<uint8_t>(b));
    }
    const uint8_t* base = m_base.data();
    for (int i = 0; i < m_cells; ++i) {
        codes[i] = table[base[i]];
    }
    // The bridges must follow the terrain pass, because that pass overwrites every code.
    applyBridges(moverType, codes);
    blockBorder(codes);
}

// Later treatments win where bridges meet, so the kinds a mover cannot use are walled first and
// its own are opened after them. Usable decks are marked last, since the side lines of one bridge
// may block deck cells of another. Type 2 gets no treatment: deep water below a bridge stays open
// to it.
void PassMap::applyBridges(int m, uint8_t* codes) const {
    switch (m) {
        case 0:
        case 1:
            treatKind(kKind64, true, codes);
            treatKind(kKind128, false, codes);
            treatKind(kKind32, false, codes);
            markUsableDecks(kKind128, codes);
            markUsableDecks(kKind32, codes);
            break;
        case 3:
            treatKind(kKind128, true, codes);
            treatKind(kKind32, true, codes);
            treatKind(kKind64, false, codes);
            markUsableDecks(kKind64, codes);
            break;
        case 4:
            treatKind(kKind128, true, codes);
            treatKind(kKind32, true, codes);
            treatKind(kKind64, true, codes);
            break;
        default: break;
    }
}

void PassMap::treatKind(int kind, bool asWall, uint8_t* codes) const {
    for (int i = 0; i < m_bridges.used(); ++i) {
        const BridgeInfo& bridge = m_bridges[i];
        if (bridge.kind != kind) {
            continue;
        }
        // A closed bridge becomes a wall even for movers that could use its kind.
        const bool walled = asWall || bridge.closed;
        if (walled) {
            wall(bridge, codes);
        } else {
            open(bridge, codes);
        }
        // Side lines come after the deck is opened. They run beside it and leave the bridge's own
        // deck and approach cells alone.
        sideLines(bridge, codes);
        if (!walled) {
            diagonalExtras(bridge, codes);
        }
    }
}

void PassMap::wall(const BridgeInfo& bridge, uint8_t* codes) const {
    forEachBridgeCell(bridge, [&](int cell) { block(codes[cell]); });
}

void PassMap::open(const BridgeInfo& bridge, uint8_t* codes) const {
    // Only opened bridges get kDeck, and only on their own cells; the approach cells opened below
    // do not.
    forEachBridgeCell(bridge, [&](int cell) { codes[cell] |= kDeck; });
    auto openCell = [&](int cell) { codes[cell] = static_cast<uint8_t>((codes[cell] & ~kBlocked) | kOpen); };
    if (bridge.cls != kSloped) {
        // The range takes in one approach cell at each end, so blocked terrain there cannot cut
        // the bridge off. With start 205, length 3 and step 1, cells 204 to 208 are opened.
        for (int k = -1; k <= bridge.length; ++k) {
            openCell(bridge.start + k * bridge.step);
        }
        return;
    }
    // A sloped bridge is entered along its major axis at both ends.
    const bool yMajor = std::abs(bridge.dy) > std::abs(bridge.step);
    const int majorStep = yMajor ? sign(bridge.dy) * m_width : sign(bridge.step);
    int last = bridge.start;
    forEachBridgeCell(bridge, [&](int cell) {
        openCell(cell);
        last = cell;
    });
    openCell(bridge.start - majorStep);
    openCell(last + majorStep);
}

void PassMap::sideLines(const BridgeInfo& bridge, uint8_t* codes) const {
    const int w = m_width, s = bridge.start, step = bridge.step;
    auto line = [&](int from, int n) {
        for (int k = 0; k < n; ++k) {
            block(codes[from + k * step]);
        }
    };
    switch (bridge.cls) {
        case kAlongRow:
            line(s - w, bridge.length);
            line(s + w, bridge.length);
            break;
        case kAlongColumn:
            line(s - 1, bridge.length);
            line(s + 1, bridge.length);
            break;
        case kDiagonalOpposite:
            // A diagonal deck touches length + 1 cells on each side, because neighbouring deck
            // cells share one. With step W - 1, the line from s + 1 holds both the right and the
            // lower neighbour of each deck cell.
            line(step < 0 ? s - 1 : s + 1, bridge.length + 1);
            line(step < 0 ? s + w : s - w, bridge.length + 1);
            break;
        case kDiagonalSame:
            line(step < 0 ? s + 1 : s - 1, bridge.length + 1);
            line(step < 0 ? s + w : s - w, bridge.length + 1);
            break;
        default: {
            const bool xMajor = std::abs(step) >= std::abs(bridge.dy);
            // The deck has one cell per step of the major axis, so the cells one step away across
            // it are never deck cells of the same bridge.
            const int offset = xMajor ? w : 1;
            forEachBridgeCell(bridge, [&](int cell) {
                block(codes[cell - offset]);
                block(codes[cell + offset]);
            });
        }
    }
}

void PassMap::diagonalExtras(const BridgeInfo& bridge, uint8_t* codes) const {
    const int w = m_width, s = bridge.start, step = bridge.step;
    auto line = [&](int from) {
        for (int k = 0; k < bridge.length; ++k) {
            block(codes[from + k * step]);
        }
    };
    // These are the corner neighbours across the bridge's direction. Together with the side lines
    // they leave a deck cell only its two neighbours along the line.
    if (bridge.cls == kDiagonalOpposite) {
        line(s - w - 1);
        line(s + w + 1);
    } else if (bridge.cls == kDiagonalSame) {
        line(s - w + 1);
        line(s + w - 1);
    } else if (bridge.cls == kSloped) {
        // Every diagonal neighbour of the deck that is not deck itself nor one of the two approach cells:
        // a mover may step onto a sloped bridge only at its ends, along the line.
        const bool yMajor = std::abs(bridge.dy) > std::abs(step);
        const int majorStep = yMajor ? sign(bridge.dy) * w : sign(step);
        std::vector<int> deck;
        forEachBridgeCell(bridge, [&](int cell) { deck.push_back(cell); });
        const int approachBefore = s - majorStep, approachAfter = deck.back() + majorStep;
        // The walk order is needed for deck.back(), yet its indices may descend, so the binary
        // search gets a sorted copy.
        std::vector<int> sorted = deck;
        std::sort(sorted.begin(), sorted.end());
        for (int cell : deck) {
            for (int diagonal : {-w - 1, -w + 1, w - 1, w + 1}) {
                const int n = cell + diagonal;
                // The deck test matters wherever the line shifts sideways. With dx = 5 and dy = 2
                // it runs through (0,0), (1,0), (2,1), (3,1), (4,2), (5,2); (2,1) is a corner
                // neighbour of (1,0), and blocking it would cut the bridge.
                if (n != approachBefore && n != approachAfter && !std::binary_search(sorted.begin(), sorted.end(), n)) {
                    block(codes[n]);
                }
            }
        }
    }
}

void PassMap::markUsableDecks(int kind, uint8_t* codes) const {
    for (int i = 0; i < m_bridges.used(); ++i) {
        const BridgeInfo& bridge = m_bridges[i];
        if (bridge.kind != kind || bridge.closed) {
            continue;
        }
        forEachBridgeCell(bridge, [&](int cell) {
            // A deck cell that another bridge's wall or side line has blocked keeps kDeck but does
            // not become usable.
            if (!(codes[cell] & kBlocked)) {
                codes[cell] |= kUsableDeck;
            }
        });
    }
}

// With the outer ring blocked, every cell still open has all eight neighbours inside the array.
void PassMap::blockBorder(uint8_t* codes) const {
    for (int x = 0; x < m_width; ++x) {
        block(codes[x]);
        block(codes[m_cells - m_width + x]);
    }
    for (int y = 0; y < m_height; ++y) {
        block(codes[y * m_width]);
        block(codes[y * m_width + m_width - 1]);
    }
}

}  // namespace corelib::pathfind
