#pragma once
/// The terrain model of the ground-mover path search: one base code per square cell, valid for every mover,
/// made from the host's cell bytes (raw or run-length packed) or from the landscape's type maps, with the
/// host's bridges drawn in; and, for one mover type, the mover codes that the search walks over.
///
/// Cell (i, j) has index j * W + i; a position (x, y) in metres lies in cell (trunc(x / cs), trunc(y / cs)).
/// Base code bits: 0 water, 1 deep water, 2 terrain class 2, 3 way 32 (bridge kind 1), 4 way 64 (kind 2),
/// 5 way 128 (kind 0), 6 bridge. Mover code bits: 0 open and unreached, 1-3 the way back after a flood fill,
/// 4 fast, 5 blocked, 6 bridge deck the mover may cross, 7 usable deck cell.
///
/// A map is used from one thread at a time; `applyMoverType` only reads the map, so several blocks may be
/// derived at once. Build errors are raised through the core error functions and leave no map.

#include "core/Array.h"

#include <cstdint>
#include <vector>

namespace corelib::pathfind {

class LandTypeMaps;

/// The host's bridge record.
struct ExternalBridgeInfo {
    int32_t x0, y0;  ///< first cell
    int32_t x1, y1;  ///< last cell
    int32_t kind;    ///< way flag 32, 64 or 128
    int32_t closed;  ///< 0 or 1
    int32_t id;      ///< reported in messages and path nodes
};

/// A bridge as drawn into the map.
struct BridgeInfo {
    int32_t start;   ///< cell index of the first cell
    int32_t length;  ///< cells
    int32_t step;    ///< index increment from cell to cell; for class 4, dx
    int32_t dy;      ///< class 4 only
    int32_t kind;    ///< 0 for way flag 128, 1 for 32, 2 for 64
    int32_t closed;
    int32_t cls;  ///< 0 along a row, 1 along a column, 2 and 3 diagonal (dx, dy of opposite and equal signs), 4 other
    int32_t id;
};

/// Mover types.
enum MoverType : int { kNoMover = -1, kMoverCount = 5 };

/// Mover-code bits.
enum MoverCodeBits : uint8_t {
    kOpen = 1,
    kWayBackMask = 0x0E,
    kFast = 16,
    kBlocked = 32,
    kDeck = 64,
    kUsableDeck = 128,
};

/// Base-code bits.
enum BaseCodeBits : uint8_t {
    kWater = 1,
    kDeepWater = 2,
    kClass2 = 4,
    kWay32 = 8,
    kWay64 = 16,
    kWay128 = 32,
    kBridge = 64,
};

class PassMap {
public:
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 8192;
    /// Cells of a landscape block's type map along each side.
    static constexpr int kBlockCells = 128;
    /// Landscape blocks along each side of the grid.
    static constexpr int kLandBlocks = 48;

    /// Forgets the old map, then builds one. bytes: W * H raw bytes, or packedSize bytes of packed rows;
    /// null reads the landscape's type maps (through land, which may be null: no blocks are loaded).
    void build(const uint8_t* bytes, int packedSize, uint8_t outside, int width, int height, float cellSize,
               float roadWidth, const ExternalBridgeInfo* bridges, int bridgeCount, LandTypeMaps* land);
    /// Frees the base codes and zeroes the geometry; the mover type becomes none.
    void forget();
    bool loaded() const { return !m_base.empty(); }

    /// Stores the mover type and derives the outside mover code; an unknown type is an internal error.
    void dynaCell(int moverType);
    /// Rewrites a whole mover-code array (N bytes) from the base codes for the current mover type.
    void applyMoverType(uint8_t* codes) const { applyMoverType(m_moverType, codes); }
    void applyMoverType(int moverType, uint8_t* codes) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int cells() const { return m_cells; }
    float cellSize() const { return m_cellSize; }
    float roadWidth() const { return m_roadWidth; }
    int moverType() const { return m_moverType; }
    uint8_t outsideMoverCode() const { return m_outsideMover; }
    uint8_t baseCode(int index) const { return m_base[static_cast<size_t>(index)]; }
    /// The valid rectangle in metres: 2.5 cells inside the map's edges.
    float validX0() const { return m_x0; }
    float validY0() const { return m_y0; }
    float validX1() const { return m_x1; }
    float validY1() const { return m_y1; }
    bool inValidRect(float x, float y) const { return x >= m_x0 && x <= m_x1 && y >= m_y0 && y <= m_y1; }

    const TArray<BridgeInfo>& bridges() const { return m_bridges; }
    /// Whether the cell is one of the bridge's cells.
    bool bridgeOwns(const BridgeInfo& bridge, int index) const;
    /// Calls visit(index) for each cell of a bridge, first to last.
    template <class Visit>
    void forEachBridgeCell(const BridgeInfo& bridge, Visit&& visit) const;

private:
    void fillFromPacked(const uint8_t* bytes, int packedSize);
    void fillFromRaw(const uint8_t* bytes);
    void fillFromLand(LandTypeMaps* land);
    void clearBorderWater();
    void markDeepWater();
    void convertBridges(const ExternalBridgeInfo* bridges, int count);
    BridgeInfo convertBridge(const ExternalBridgeInfo& host) const;
    void drawBridge(const BridgeInfo& bridge);

    void applyBridges(int moverType, uint8_t* codes) const;
    void wall(const BridgeInfo& bridge, uint8_t* codes) const;
    void open(const BridgeInfo& bridge, uint8_t* codes) const;
    void sideLines(const BridgeInfo& bridge, uint8_t* codes) const;
    void diagonalExtras(const BridgeInfo& bridge, uint8_t* codes) const;
    void markUsableDecks(int kind, uint8_t* codes) const;
    void treatKind(int kind, bool asWall, uint8_t* codes) const;
    void blockBorder(uint8_t* codes) const;

    int m_width = 0;
    int m_height = 0;
    int m_cells = 0;
    float m_cellSize = 0.0f;
    float m_roadWidth = 0.0f;
    float m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    uint8_t m_outside = 0;
    uint8_t m_outsideMover = 0;
    int m_moverType = kNoMover;
    std::vector<uint8_t> m_base;
    TArray<BridgeInfo> m_bridges;
};

/// The base code of a host byte: terrain class 7 water, class 2, and the three way flags.
uint8_t baseCodeOf(uint8_t hostByte);
/// The first rule of the mover codes for a base code: fast (17), blocked (32) or open (1).
uint8_t moverCodeOf(int moverType, uint8_t base);

template <class Visit>
void PassMap::forEachBridgeCell(const BridgeInfo& bridge, Visit&& visit) const {
    if (bridge.cls != 4) {
        for (int k = 0; k < bridge.length; ++k) {
            visit(bridge.start + k * bridge.step);
        }
        return;
    }
    const int dx = bridge.step, dy = bridge.dy;
    const bool yMajor = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
    const int major = yMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    const int minor = yMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int majorStep = yMajor ? (dy < 0 ? -m_width : m_width) : (dx < 0 ? -1 : 1);
    const int minorStep = yMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -m_width : m_width);
    int error = 2 * minor - major;
    int index = bridge.start;
    for (int k = 0; k < bridge.length; ++k) {
        visit(index);
        while (error >= 0) {
            index += minorStep;
            error -= 2 * major;
        }
        index += majorStep;
        error += 2 * minor;
    }
}

}  // namespace corelib::pathfind
