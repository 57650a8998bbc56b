// The pass map: sizes, base codes from raw, packed and landscape sources, bridges, and the mover codes.

#include "roads/pathfind/PassMap.h"

#include "roads/pathfind/LandTypeMaps.h"
#include "roads/pathfind/MapFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corelib::pathfind;
using dornel::test::bridge;
using dornel::test::HostMap;
using dornel::test::LogCapture;
using namespace dornel::test;

namespace {

// Returns one code per cell for a mover. The buffer starts with a nonzero pattern, so bits that
// applyMoverType leaves behind would show up in the exact comparisons.
std::vector<uint8_t> moverCodes(const PassMap& map, int moverType) {
    std::vector<uint8_t> codes(size_t(map.cells()), 0xAA);
    map.applyMoverType(moverType, codes.data());
    return codes;
}

// kOpen outranks kBlocked: 32 is blocked, but 33 carries both bits and counts as passable. Tests
// use this instead of comparing with kBlocked, since other bits may be set as well.
bool blocked(uint8_t code) { return (code & kBlocked) && !(code & kOpen); }

}  // namespace

TEST(PassMap, SizesAreChecked) {
    struct Case {
        int w, h;
        float cs;
        const char* line;
    };
    // Seven is just below the smallest side and 8193 just above the largest. A cell size must be
    // positive, and a NaN is reported as 0.
    for (Case c : {Case{7, 100, 1.0f, "ERROR: PassMap: Wrong map sizes (7, 100) cellsize = 1"},
                   Case{8, 8193, 1.0f, "ERROR: PassMap: Wrong map sizes (8, 8193) cellsize = 1"},
                   Case{8, 8, -2.0f, "ERROR: PassMap: Wrong map sizes (8, 8) cellsize = -2"},
                   Case{8, 8, 0.0f, "ERROR: PassMap: Wrong map sizes (8, 8) cellsize = 0"},
                   Case{8, 8, std::nanf(""), "ERROR: PassMap: Wrong map sizes (8, 8) cellsize = 0"}}) {
        LogCapture log(0);
        PassMap map;
        // One small host map serves all cases, because the sizes must be refused before any cell
        // is read.
        HostMap host(8, 8);
        EXPECT_THROW(map.build(host.bytes.data(), 0, 0, c.w, c.h, c.cs, 4, nullptr, 0, nullptr), const char*);
        EXPECT_EQ(log.onlyLine(), c.line);
        // After a refusal the map reports itself as not loaded and has no mover type.
        EXPECT_FALSE(map.loaded());
        EXPECT_EQ(map.moverType(), -1);
    }
    PassMap map;
    HostMap host(8, 8);
    // The smallest legal map. It is all land, so the blocked outer ring checked below comes from
    // the border rule and not from the terrain.
    map.build(host.bytes.data(), 0, 0, 8, 8, 1.0f, 4, nullptr, 0, nullptr);
    for (int m = 0; m < 5; ++m) {
        std::vector<uint8_t> codes = moverCodes(map, m);
        for (int i = 0; i < 64; ++i) {
            const bool border = i % 8 == 0 || i % 8 == 7 || i / 8 == 0 || i / 8 == 7;
            if (border) {
                EXPECT_TRUE(blocked(codes[i])) << "mover " << m << " cell " << i;
            }
        }
    }
}

TEST(PassMap, WaterEverywhere) {
    PassMap map;
    HostMap host(12, 10, kWaterByte);
    map.build(host.bytes.data(), 0, 0, 12, 10, 2.0f, 4, nullptr, 0, nullptr);
    for (int m : {0, 1, 2, 4}) {
        std::vector<uint8_t> codes = moverCodes(map, m);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                // Mover 2 is kept out of two rings, not one: on 12 by 10 cells the open part is
                // columns 2 to 9 and rows 2 to 7. The second ring is water, but mover 2 needs deep
                // water, as the rule table shows.
                const bool innerTwoRings = x >= 2 && x <= 9 && y >= 2 && y <= 7;
                const bool open = m == 2 && innerTwoRings;
                EXPECT_EQ(blocked(codes[y * 12 + x]), !open) << "mover " << m << " at " << x << "," << y;
                if (open) {
                    // The code is exactly kOpen, so plain deep water brings no way, deck or speed
                    // bits.
                    EXPECT_EQ(codes[y * 12 + x], kOpen);
                }
            }
        }
    }
}

TEST(PassMap, MoverRulesForEachBaseCode) {
    // Host byte -> expected first-step mover code for movers 0..4 (1 open, 17 fast, 32 blocked).
    struct Case {
        uint8_t host;
        uint8_t expected[5];
    };
    const uint8_t O = 1, F = 17, B = 32;
    // A way flag beats the terrain: with flag 128 a water cell becomes fast for movers 0 and 1.
    // Flag 64 is fast for mover 3 alone and merely open for 0 and 1, and mover 4 is shut out of
    // all flagged cells.
    for (Case c : {Case{kLand, {O, O, B, B, O}}, Case{kWaterByte, {B, B, B, B, B}},
                   Case{kWaterByte | kRoad128, {F, F, B, B, B}}, Case{kClass2Byte, {B, O, B, B, O}},
                   Case{kRoad32, {F, F, B, B, B}}, Case{kRoad64, {O, O, B, F, B}},
                   Case{uint8_t(3 << 2), {O, O, B, B, O}}}) {
        for (int m = 0; m < 5; ++m) {
            EXPECT_EQ(moverCodeOf(m, baseCodeOf(c.host)), c.expected[m]) << "host " << int(c.host) << " mover " << m;
        }
    }
    // A single host byte cannot tell depth, so water is blocked for mover 2 in the table above. It
    // opens when the deep flag is added to the base code.
    EXPECT_EQ(moverCodeOf(2, kWater | kDeepWater), O);
}

TEST(PassMap, BlockedCellsForgetEarlierCodes) {
    PassMap map;
    HostMap host(10, 10);
    host.at(4, 4) = kWaterByte;
    map.build(host.bytes.data(), 0, 0, 10, 10, 1.0f, 4, nullptr, 0, nullptr);
    // All bits are set beforehand, so a code that was merged with the old value instead of
    // replacing it would differ from the expected one.
    std::vector<uint8_t> codes(100, 0xFF);
    map.applyMoverType(0, codes.data());
    // Index 44 is the water cell (4, 4) and 55 its diagonal neighbour (5, 5) on land.
    EXPECT_EQ(codes[44], kBlocked) << "a blocked cell is written whole, not merged";
    EXPECT_EQ(codes[55], kOpen);
}

TEST(PassMap, PackedRowsDecodeEachRowOnItsOwn) {
    // Row 0: a run of three 5s, a literal group of 7 9, a run of three 0s. Row 1: a run of eight 28s (water).
    std::vector<uint8_t> packed = {0x82, 0x05, 0x01, 0x07, 0x09, 0x82, 0x00, 0x87, 28};
    for (int row = 2; row < 8; ++row) {
        packed.insert(packed.end(), {0x87, 0x20});
    }
    PassMap map;
    // The nonzero byte count selects the packed form; the tests with raw maps pass 0 there.
    map.build(packed.data(), int(packed.size()), 0, 8, 8, 1.0f, 4, nullptr, 0, nullptr);
    const uint8_t row0[8] = {5, 5, 5, 7, 9, 0, 0, 0};
    for (int x = 0; x < 8; ++x) {
        // Water is taken away from cells on the outer ring, which is why row 0 is compared without
        // it and row 1 expects 0 at both ends. Way flags stay, as the full width of row 2 shows.
        EXPECT_EQ(map.baseCode(x), baseCodeOf(row0[x]) & ~kWater) << x;
        EXPECT_EQ(map.baseCode(8 + x), (x == 0 || x == 7) ? 0 : kWater) << x;
        EXPECT_EQ(map.baseCode(16 + x), kWay32) << x;
    }

    LogCapture log(0);
    // Each of the last rows takes two bytes. Cutting three removes row 7 and half of row 6, so the
    // decoder runs dry in row 6.
    packed.resize(packed.size() - 3);
    EXPECT_THROW(map.build(packed.data(), int(packed.size()), 0, 8, 8, 1.0f, 4, nullptr, 0, nullptr), const char*);
    EXPECT_EQ(log.onlyLine(), "ERROR: PassMap: Packed map ends in row 6 of 8");
    // The map had been built successfully before, so a failed rebuild drops the old data too.
    EXPECT_FALSE(map.loaded());
}

namespace {

/// A landscape of three loaded blocks: (0, 0) with data, (1, 0) with data, (0, 1) without.
class FakeLand : public LandTypeMaps {
public:
    // Block a is land with one water cell at column 7, row 5; block b carries way flag 32
    // throughout. Blocks are 128 cells on a side.
    FakeLand() : a(128 * 128, kLand), b(128 * 128, kRoad32) { a[5 * 128 + 7] = kWaterByte; }
    // The range includes both ends, so it names blocks 0 and 1 on each axis, four in all.
    bool loadedRange(int* bx0, int* by0, int* bx1, int* by1) override {
        *bx0 = 0;
        *by0 = 0;
        *bx1 = 1;
        *by1 = 1;
        return true;
    }
    // Block (1, 1) answers with the data of (1, 0), and (0, 1) gives null. A caller must therefore
    // expect null even inside the loaded range.
    const uint8_t* blockTypes(int bx, int by) override {
        if (by == 0) {
            return bx == 0 ? a.data() : b.data();
        }
        return bx == 1 ? b.data() : nullptr;
    }
    // A constant land value, so the water and way codes checked below can come only from the block
    // arrays.
    uint8_t typeValue(int, int) override { return 0; }
    void setTypeValue(int, int, uint8_t) override {}
    std::vector<uint8_t> a, b;
};

}  // namespace

TEST(PassMap, LandscapeBlocksAndCellsBeyondThem) {
    FakeLand land;
    PassMap map;
    // 300 x 200 cells: block row 1 does not fit (needs 256 rows) and is skipped; columns 256.. lie beyond.
    map.build(nullptr, 0, 0, 300, 200, 64.0f, 4, nullptr, 0, &land);
    auto base = [&](int x, int y) { return map.baseCode(y * 300 + x); };
    // Cells (3, 3) and (7, 5) lie in block a, and column 130 is the third column of block b. The
    // lone water cell gets no deep flag, since land surrounds it.
    EXPECT_EQ(base(3, 3), 0);
    EXPECT_EQ(base(7, 5), kWater);
    EXPECT_EQ(base(130, 10), kWay32);
    EXPECT_EQ(base(270, 10), kWater | kDeepWater) << "outside the loaded blocks";
    EXPECT_EQ(base(10, 150), kWater | kDeepWater) << "a block that does not fit the map";

    // With 300 rows the second block row (128 to 255) fits. Row 150 is then read from it: null on
    // the left becomes deep water, and block b gives its way on the right.
    map.build(nullptr, 0, 0, 300, 300, 64.0f, 4, nullptr, 0, &land);
    EXPECT_EQ(map.baseCode(150 * 300 + 10), kWater | kDeepWater) << "a block without type data";
    EXPECT_EQ(map.baseCode(150 * 300 + 130), kWay32);

    // The same object is built again with another size and source, so nothing of the earlier
    // landscape may remain.
    map.build(nullptr, 0, 0, 64, 64, 64.0f, 4, nullptr, 0, nullptr);
    EXPECT_EQ(map.baseCode(20 * 64 + 20), kWater | kDeepWater) << "no landscape at all";
}

TEST(PassMap, BridgeRecordsAreConvertedOrDropped) {
    LogCapture log(1);
    HostMap host(20, 20);
    // The ids differ from the positions after loading: dropped records leave no gap, so bridge 5
    // ends up at index 1 and bridge 8 at index 4.
    const ExternalBridgeInfo records[] = {
        bridge(3, 5, 8, 5, 128, 1),   // class 0
        bridge(2, 2, 5, 2, 16, 2),    // wrong type
        bridge(1, 9, 6, 9, 32, 3),    // x0 on the border ring
        bridge(10, 10, 10, 10, 64, 4),  // zero length
        bridge(12, 3, 12, 9, 32, 5),  // class 1
        bridge(5, 16, 8, 13, 64, 6),  // class 2, dx > 0, dy < 0
        bridge(13, 12, 16, 15, 128, 7),  // class 3
        bridge(3, 11, 9, 13, 32, 8),  // class 4
        bridge(12, 5, 14, 5, 128, 9),   // crosses bridge 5
        bridge(9, 5, 10, 5, 32, 10),    // starts just after bridge 1 ends
    };
    PassMap map;
    map.build(host.bytes.data(), 0, 0, 20, 20, 1.0f, 4, records, 10, nullptr);
    // Records 2, 3 and 4 are dropped and the other seven stay. Being crossed or too close to
    // another bridge brings a warning but does not remove a bridge.
    ASSERT_EQ(map.bridges().used(), 7);
    EXPECT_TRUE(log.contains("WARNING: PassMap: endpoint of bridge 10 is too close to other bridge"));
    // The space after the 1 matters: without it the text would also match the warning for bridge
    // 10.
    EXPECT_FALSE(log.contains("endpoint of bridge 1 "));
    const BridgeInfo& b0 = map.bridges()[0];
    EXPECT_EQ(b0.start, 5 * 20 + 3);
    // Both end cells count: columns 3 to 8 make 6.
    EXPECT_EQ(b0.length, 6);
    EXPECT_EQ(b0.step, 1);
    EXPECT_EQ(b0.kind, 0);
    EXPECT_EQ(b0.cls, 0);
    EXPECT_EQ(map.bridges()[1].cls, 1);
    EXPECT_EQ(map.bridges()[1].step, 20);
    EXPECT_EQ(map.bridges()[2].cls, 2);
    // The step is the change in cell index from one deck cell to the next. One column right and
    // one row up on a map 20 wide is 1 - 20 = -19, and straight down is 20.
    EXPECT_EQ(map.bridges()[2].step, -19);
    EXPECT_EQ(map.bridges()[3].cls, 3);
    EXPECT_EQ(map.bridges()[4].cls, 4);
    EXPECT_EQ(map.bridges()[4].length, 7);
    EXPECT_TRUE(log.contains("ERROR: BridgeInfo: bridge 2 have wrong type."));
    EXPECT_TRUE(log.contains("ERROR: BridgeInfo: bridge 3 is out of map."));
    EXPECT_TRUE(log.contains("ERROR: BridgeInfo: bridge 4 have zero length."));
    EXPECT_TRUE(log.contains("WARNING: PassMap: bridge 9 is crossed by another bridge"));
    // Cell (12, 5) belongs to bridge 5 and to bridge 9, so it carries the way flags of both, 32
    // and 128.
    EXPECT_EQ(map.baseCode(5 * 20 + 12), kWay32 | kWay128 | kBridge);
    EXPECT_EQ(map.baseCode(5 * 20 + 4), kWay128 | kBridge);
    // The sloped bridge (3,11)-(9,13) is walked as a line: 7 cells from (3,11) to (9,13).
    int cells = 0;
    // The longer axis sets the cell count: columns 3 to 9 give 7 cells, while the row changes by 2
    // along the way.
    map.forEachBridgeCell(map.bridges()[4], [&](int) { ++cells; });
    EXPECT_EQ(cells, 7);
    EXPECT_TRUE(map.bridgeOwns(map.bridges()[4], 13 * 20 + 9));
    EXPECT_TRUE(map.bridgeOwns(map.bridges()[4], 11 * 20 + 3));
}

TEST(PassMap, BridgesForEachMover) {
    // A river along column 10; a road bridge (kind 128) across it at row 5, a closed one at row 12, and a
    // way-64 bridge at row 16.
    HostMap host(24, 24);
    // The river covers columns 9 to 11 and the bridges columns 8 to 12, so both ends of each
    // bridge rest on land.
    host.rect(9, 0, 11, 23, kWaterByte);
    const ExternalBridgeInfo records[] = {bridge(8, 5, 12, 5, 128, 1), bridge(8, 12, 12, 12, 128, 2, 1),
                                          bridge(8, 16, 12, 16, 64, 3)};
    PassMap map;
    map.build(host.bytes.data(), 0, 0, 24, 24, 1.0f, 4, records, 3, nullptr);
    auto code = [](const std::vector<uint8_t>& codes, int x, int y) { return codes[y * 24 + x]; };

    std::vector<uint8_t> wheels = moverCodes(map, 0);
    // An open bridge of kind 128 gives its deck over water four marks at once: passable, fast,
    // deck and usable.
    EXPECT_EQ(code(wheels, 10, 5), kOpen | kFast | kDeck | kUsableDeck);
    EXPECT_EQ(code(wheels, 7, 5) & (kOpen | kBlocked), kOpen) << "the cell before the bridge is open";
    EXPECT_TRUE(blocked(code(wheels, 10, 4))) << "side line";
    EXPECT_TRUE(blocked(code(wheels, 10, 12))) << "a closed bridge is a wall";
    EXPECT_FALSE(code(wheels, 10, 12) & kUsableDeck);
    EXPECT_TRUE(blocked(code(wheels, 10, 16))) << "a way-64 bridge is a wall for wheels";

    // For mover 3 the roles swap: the way-64 bridge is usable and the way-128 one is a wall.
    std::vector<uint8_t> ways = moverCodes(map, 3);
    EXPECT_TRUE(blocked(code(ways, 10, 5)));
    EXPECT_EQ(code(ways, 10, 16), kOpen | kFast | kDeck | kUsableDeck);

    std::vector<uint8_t> boats = moverCodes(map, 2);
    EXPECT_FALSE(code(boats, 10, 5) & kDeck) << "boats pass under bridges";

    std::vector<uint8_t> walkers = moverCodes(map, 4);
    // Mover 4 is stopped on the whole deck, including the end cells on columns 8 and 12, which
    // would be open land without the bridge.
    for (int x = 8; x <= 12; ++x) {
        EXPECT_TRUE(blocked(code(walkers, x, 5)));
        EXPECT_TRUE(blocked(code(walkers, x, 16)));
    }
}

TEST(PassMap, SlopedBridgeCanOnlyBeEnteredAtItsEnds) {
    HostMap host(24, 24);
    // The host map is land everywhere, so the blocked cells beside this deck come from the bridge
    // and not from the terrain.
    const ExternalBridgeInfo records[] = {bridge(4, 8, 14, 11, 128, 1)};
    PassMap map;
    map.build(host.bytes.data(), 0, 0, 24, 24, 1.0f, 4, records, 1, nullptr);
    std::vector<uint8_t> codes = moverCodes(map, 0);
    const BridgeInfo& b = map.bridges()[0];
    std::vector<int> deck;
    map.forEachBridgeCell(b, [&](int cell) { deck.push_back(cell); });
    // The way on and off lies along the row, the bridge's longer axis. From (4, 8) to (14, 11) the
    // two open cells are (3, 8) and (15, 11).
    const int before = deck.front() - 1, after = deck.back() + 1;
    for (size_t k = 0; k < deck.size(); ++k) {
        // The eight neighbours of a cell on a map 24 wide: 1 to the side, 24 for a row, 23 and 25
        // for the diagonals.
        for (int offset : {-25, -24, -23, -1, 1, 23, 24, 25}) {
            const int n = deck[k] + offset;
            if (std::find(deck.begin(), deck.end(), n) != deck.end()) {
                continue;
            }
            if (n == before || n == after) {
                EXPECT_EQ(codes[n] & (kOpen | kBlocked), kOpen);
            } else {
                // The diagonal neighbours must be shut too. Where the deck shifts by a row, a gap
                // at a corner would let a mover slip on or off the side.
                EXPECT_TRUE(blocked(codes[n])) << "neighbour " << offset << " of deck cell " << k;
            }
        }
    }
}
