#pragma once
/// The compact encodings of a map's block data, decoded from stored bytes.
///
/// Every decoder reads its input through the bounds-checked reader and writes exactly the values asked
/// for. A stream that ends early, a run that passes the end of the output or a walk that overshoots its
/// cells makes the decoder answer false (or -1) with nothing written past its buffers; the callers turn
/// that into the error of the file that held the stream.

#include <cstddef>
#include <cstdint>

namespace land {

/// Values of the water map: a 256 x 256 map with all its halved levels down to 1 x 1.
constexpr int kWaterMapValues = 87381;
/// Cells of a block's road hash and pass map: 128 x 128 cells of 64 units.
constexpr int kRoadHashCells = 16384;
/// Bytes of one tile mask: 128 x 128 cells of 2 units.
constexpr int kTileMaskBytes = 16384;
/// Tiles of a block (32 x 32) and the byte where a tile-mask table's run data starts.
constexpr int kTiles = 1024;
constexpr int kTileMaskDataStart = 4100;

/// The 16-bit height or texture map: a header of two words, then words, deltas or bytes with runs.
/// used, when given, receives the bytes the stream took (a stored length must match it).
bool unpackHeightOrTexMap(const uint8_t* data, size_t size, uint16_t* out, int count, size_t* used = nullptr);
/// Bytes, where 255 is followed by a value and a count.
bool unpackByteRuns(const uint8_t* data, size_t size, uint8_t* out, int count, size_t* used = nullptr);
/// The water-mask value table: entry k is 2k for k < 65, else 2k + 1.
void buildWaterMaskTable(uint8_t table[128]);
/// Bytes b < 128 write table[b]; b >= 128 writes table[b & 127] as often as the next byte says.
bool unpackWaterMask(const uint8_t* data, size_t size, const uint8_t table[128], uint8_t* out, int count);
/// Signed words; 0 and 1 are followed by a run length.
bool unpackMaskMap16(const uint8_t* data, size_t size, uint16_t* out, int count);

enum class TileMask { Damaged = -1, None = 0, Present = 1 };
/// One tile's 128 x 128 mask from a tile-mask table: runs alternating 0 and 1, starting with 0.
TileMask UnpackTileMask(const uint8_t* table, size_t size, int tx, int ty, uint8_t* out);

/// One cell of a road hash: where its records start and how many there are.
struct RoadHashCell {
    int cell;
    int count;
};
/// One road record of the road hash (12 stored bytes).
struct RoadHashItem {
    int16_t iso;
    int16_t seg;
    float t;
    int16_t width;
    int16_t type;
};
/// Walks the road hash over its 16,384 cells; the number of records, or -1 when the data is damaged.
/// Either output may be null; cells receives at most 16,384 entries and records at most maxRecords.
int walkRoadHash(const uint8_t* data, size_t size, RoadHashCell* cells, int* cellCount, RoadHashItem* records,
                 int maxRecords);

}  // namespace land
