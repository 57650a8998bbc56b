/*
 * Checks the land block decoders by round trip: encoders build a stream from known values and the
 * decoder has to give those values back. Small hand-written streams pin the byte layout and the
 * exact limits. Streams are also decoded with bytes cut off the end or with too small an output
 * count, and the decoder then has to report failure.
 */
#include <gtest/gtest.h>

#include <random>

#include "land/blocks/BlockCodecs.h"
#include "writers/LandWriters.h"

namespace landtest {
namespace {

namespace lw = assetgen::land;

std::vector<uint16_t> pattern(int kind, int count) {
    std::mt19937 random{static_cast<uint32_t>(kind)};
    std::vector<uint16_t> v(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        switch (kind) {
            case 0:  // runs and negative heights
                v[size_t(k)] = uint16_t(int16_t((k / 37) % 5 == 0 ? -20 : int(random() % 3000) - 1500));
                break;
            case 1:  // even climbs and small steps
                // Steps are mostly 1, but from k = 299 to 300 the value falls from 394 to 94, too
                // far for a signed byte, so the delta form has to carry large drops as well.
                v[size_t(k)] = uint16_t(int16_t(100 + (k % 300) - (k % 7)));
                break;
            default:  // bytes with runs of 255
                v[size_t(k)] = uint16_t((k / 11) % 3 == 0 ? 255 : random() % 256);
                break;
        }
    }
    return v;
}

TEST(BlockCodecs, HeightMapsDecodeInEveryForm) {
    struct Case {
        lw::HeightEncoding encoding;
        int pattern;
    };
    const Case cases[] = {{lw::HeightEncoding::Words, 0}, {lw::HeightEncoding::Words, 1},
                          {lw::HeightEncoding::Deltas, 1}, {lw::HeightEncoding::Bytes, 2}};
    for (const Case& c : cases) {
        const std::vector<uint16_t> values = pattern(c.pattern, 257 * 257);
        const lw::Bytes stored = lw::encodeHeights(values, c.encoding);
        // Filled with a marker so that an entry the decoder leaves unwritten does not pass for a
        // decoded zero.
        std::vector<uint16_t> out(values.size(), 0xABCD);
        ASSERT_TRUE(land::unpackHeightOrTexMap(stored.data(), stored.size(), out.data(), int(out.size())));
        EXPECT_EQ(out, values) << int(c.encoding);
        // A stream cut short is refused.
        EXPECT_FALSE(land::unpackHeightOrTexMap(stored.data(), stored.size() - 1, out.data(), int(out.size())));
    }
}

TEST(BlockCodecs, RunsPastTheEndOfTheMapAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
    };
    // Each stream expands to exactly five values, so a map of four has to refuse it and a map of
    // five has to accept it.
    const Case cases[] = {
        {"word run of 5", {0, 0, 0, 0, 0xEB, 0xD8 /* -10005 */, 7, 0}},
        {"first value and a delta run of 4", {1, 0, 1, 0, 10, 0, 0x80, 1, 4}},
        {"byte run of 5", {0, 0, 1, 0, 255, 9, 5}},
    };
    for (const Case& c : cases) {
        uint16_t out[4] = {};
        EXPECT_FALSE(land::unpackHeightOrTexMap(c.stored.data(), c.stored.size(), out, 4)) << c.what;
        uint16_t enough[6] = {};
        EXPECT_TRUE(land::unpackHeightOrTexMap(c.stored.data(), c.stored.size(), enough, 5)) << c.what;
    }
    const uint8_t byteRun[] = {255, 3, 9};
    uint8_t bytes[9];
    EXPECT_FALSE(land::unpackByteRuns(byteRun, sizeof byteRun, bytes, 8));
    EXPECT_TRUE(land::unpackByteRuns(byteRun, sizeof byteRun, bytes, 9));
    const uint8_t maskRun[] = {1, 0, 9, 0};
    uint16_t words[9];
    EXPECT_FALSE(land::unpackMaskMap16(maskRun, sizeof maskRun, words, 8));
    EXPECT_TRUE(land::unpackMaskMap16(maskRun, sizeof maskRun, words, 9));
}

TEST(BlockCodecs, DeltaRunsClimbByTheirStep) {
    // First value 10, then a run of 4 values each 3 above the one before, then -2 once.
    const uint8_t stored[] = {1, 0, 1, 0, 10, 0, 0x80, 3, 4, 0xFE};
    uint16_t out[6];
    ASSERT_TRUE(land::unpackHeightOrTexMap(stored, sizeof stored, out, 6));
    const uint16_t want[6] = {10, 13, 16, 19, 22, 20};
    EXPECT_TRUE(std::equal(out, out + 6, want));
}

TEST(BlockCodecs, ByteWaterAndMaskStreamsDecodeAndRefuseOverruns) {
    std::vector<uint8_t> bytes(128 * 128);
    for (size_t k = 0; k < bytes.size(); ++k) {
        // Runs of 300 are longer than a one-byte length can hold, so they need more than one run
        // in the stream.
        bytes[k] = uint8_t((k / 300) % 2 ? 255 : k % 7);
    }
    const lw::Bytes runs = lw::encodeByteRuns(bytes);
    std::vector<uint8_t> out(bytes.size());
    ASSERT_TRUE(land::unpackByteRuns(runs.data(), runs.size(), out.data(), int(out.size())));
    EXPECT_EQ(out, bytes);
    EXPECT_FALSE(land::unpackByteRuns(runs.data(), runs.size() - 2, out.data(), int(out.size())));

    uint8_t table[128];
    land::buildWaterMaskTable(table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 128);
    // From 64 to 65 the table rises by 3, so it is not a plain doubling of the index.
    EXPECT_EQ(table[65], 131);
    EXPECT_EQ(table[127], 255);
    std::vector<uint8_t> indices(4096 * 2);
    for (size_t k = 0; k < indices.size(); ++k) {
        indices[k] = uint8_t(k % 900 < 450 ? 127 : k % 128);
    }
    const lw::Bytes mask = lw::encodeWaterMask(indices);
    std::vector<uint8_t> pages(indices.size());
    ASSERT_TRUE(land::unpackWaterMask(mask.data(), mask.size(), table, pages.data(), int(pages.size())));
    for (size_t k = 0; k < indices.size(); ++k) {
        // The decoder writes the looked-up table values, not the indices that the stream was made
        // from.
        ASSERT_EQ(pages[k], table[indices[k]]) << k;
    }
    // A negative output count has to be refused, not taken as a huge unsigned size.
    EXPECT_FALSE(land::unpackWaterMask(mask.data(), mask.size(), table, pages.data(), -1));
    EXPECT_FALSE(land::unpackWaterMask(mask.data(), mask.size(), table, pages.data(), int(pages.size()) - 1));

    std::vector<uint16_t> water(land::kWaterMapValues, 1);
    for (size_t k = 0; k < water.size(); k += 97) {
        // Every 97th value breaks the long runs of 1: k = 0 gives 0, and k = 97 gives 2 + 2 = 4.
        water[k] = uint16_t(k % 3 == 0 ? 0 : 2 + k % 5);
    }
    const lw::Bytes stream = lw::encodeMaskMap16(water);
    std::vector<uint16_t> got(water.size());
    ASSERT_TRUE(land::unpackMaskMap16(stream.data(), stream.size(), got.data(), int(got.size())));
    EXPECT_EQ(got, water);
    EXPECT_FALSE(land::unpackMaskMap16(stream.data(), stream.size() - 2, got.data(), int(got.size())));
}

TEST(BlockCodecs, TileMasksAndRoadHashesWalkTheirCells) {
    std::vector<std::vector<uint8_t>> tiles(1024);
    tiles[33].assign(land::kTileMaskBytes, 0);
    for (int k = 500; k < 9000; ++k) {
        tiles[33][size_t(k)] = 1;  // a run longer than a signed byte
    }
    tiles[34].assign(land::kTileMaskBytes, 1);
    const lw::Bytes table = lw::encodeTileMasks(tiles);
    std::vector<uint8_t> out(land::kTileMaskBytes);
    // Tile (x, y) is entry y * 32 + x, so (1, 1) is 33 and (2, 1) is 34.
    EXPECT_EQ(land::UnpackTileMask(table.data(), table.size(), 1, 1, out.data()), land::TileMask::Present);
    EXPECT_EQ(out, tiles[33]);
    EXPECT_EQ(land::UnpackTileMask(table.data(), table.size(), 2, 1, out.data()), land::TileMask::Present);
    EXPECT_EQ(out, tiles[34]);
    EXPECT_EQ(land::UnpackTileMask(table.data(), table.size(), 0, 0, out.data()), land::TileMask::None);
    // A cut that reaches the data of tile 34 has to be told apart from a tile that has no mask.
    EXPECT_EQ(land::UnpackTileMask(table.data(), table.size() - 3, 2, 1, out.data()), land::TileMask::Damaged);

    std::vector<std::vector<lw::RoadItem>> cells(16384);
    cells[5] = {{1, 2, 0.5f, 12, 0}, {3, 4, 0.25f, 8, 2}};
    cells[16383] = {{7, 8, 1.0f, 6, 1}};
    const lw::Bytes hash = lw::roadHash(cells);
    land::RoadHashCell listed[16];
    land::RoadHashItem items[8];
    int count = 0;
    // The result is the number of items over all cells, while count receives the number of cells
    // that hold some. Items lie in cell order, so items[2] is the first item of cell 16383.
    ASSERT_EQ(land::walkRoadHash(hash.data(), hash.size(), listed, &count, items, 8), 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(listed[0].cell, 5);
    EXPECT_EQ(listed[1].cell, 16383);
    EXPECT_EQ(items[1].type, 2);
    EXPECT_EQ(items[2].iso, 7);
    EXPECT_EQ(land::walkRoadHash(hash.data(), hash.size() - 1, nullptr, nullptr, nullptr, 0), -1);
    // A skip past the last cell is refused.
    const uint8_t overshoot[] = {0x00, 0xC0};  // -16384 after... a skip of 16384 from cell 0 is exact
    // Landing exactly on 16384, the end of the grid, is a valid list with no items and gives 0; a
    // refusal gives -1. The outputs may be null when just the result is wanted.
    EXPECT_EQ(land::walkRoadHash(overshoot, 2, nullptr, nullptr, nullptr, 0), 0);
    const uint8_t tooFar[] = {0xFF, 0xFF, 0x00, 0xC0};  // skip 1, then 16384
    EXPECT_EQ(land::walkRoadHash(tooFar, 4, nullptr, nullptr, nullptr, 0), -1);
}

}  // namespace
}  // namespace landtest
