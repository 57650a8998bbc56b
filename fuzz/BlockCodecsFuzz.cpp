// The compact encodings of a map's block data: the first input byte picks the decoder, the rest is its
// stream. Each decoder writes into a buffer of exactly the size it is asked for, so AddressSanitizer sees
// any write past the end.
#include "FuzzInput.h"

#include "land/blocks/BlockCodecs.h"

#include <memory>
#include <vector>

namespace {

constexpr int kMapSamples = 257 * 257;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t which = data[0];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    switch (which % 7) {
        case 0: {
            std::vector<uint16_t> out(kMapSamples);
            size_t used = 0;
            land::unpackHeightOrTexMap(stream, length, out.data(), int(out.size()), &used);
            break;
        }
        case 1: {
            std::vector<uint8_t> out(land::kWaterMapValues);
            land::unpackByteRuns(stream, length, out.data(), int(out.size()));
            break;
        }
        case 2: {
            uint8_t table[128];
            land::buildWaterMaskTable(table);
            std::vector<uint8_t> out(land::kTileMaskBytes);
            land::unpackWaterMask(stream, length, table, out.data(), int(out.size()));
            break;
        }
        case 3: {
            std::vector<uint16_t> out(land::kRoadHashCells);
            land::unpackMaskMap16(stream, length, out.data(), int(out.size()));
            break;
        }
        case 4: {
            std::vector<uint8_t> out(land::kTileMaskBytes);
            land::UnpackTileMask(stream, length, (which >> 3) & 31, (which >> 3) & 31, out.data());
            break;
        }
        case 5: {
            std::vector<land::RoadHashCell> cells(land::kRoadHashCells);
            std::vector<land::RoadHashItem> records(4096);
            int cellCount = 0;
            land::walkRoadHash(stream, length, cells.data(), &cellCount, records.data(), int(records.size()));
            break;
        }
        default: {
            // A short output: the decoders must stop at the count they are given.
            std::vector<uint16_t> out(7);
            land::unpackHeightOrTexMap(stream, length, out.data(), int(out.size()));
            std::vector<uint8_t> bytes(5);
            land::unpackByteRuns(stream, length, bytes.data(), int(bytes.size()));
            break;
        }
    }
    return 0;
}
