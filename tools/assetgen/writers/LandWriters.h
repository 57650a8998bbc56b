#pragma once
/// Writers of every map file the landscape reads: the map ini, "landcache.dat", the per-kind block files
/// (water, user statics, tree masks, sea and river masks), the water spans, and "splines.tbin" with its
/// four chunks and the label blob. Shares no code with the readers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace assetgen::land {

using Bytes = std::vector<uint8_t>;

void putU16(Bytes& out, uint16_t v);
void putU32(Bytes& out, uint32_t v);
void putF32(Bytes& out, float v);
void putF64(Bytes& out, double v);

/// The three stored forms of a 16-bit height or texture map.
enum class HeightEncoding { Words, Deltas, Bytes };
/// Encodes values (runs where values repeat or, for deltas, climb evenly); Bytes needs values below 256.
Bytes encodeHeights(const std::vector<uint16_t>& values, HeightEncoding encoding);
/// Bytes, with runs of 255, value, count.
Bytes encodeByteRuns(const std::vector<uint8_t>& values);
/// Water-mask bytes: each value is a table index 0..127; runs as 128 | index, count.
Bytes encodeWaterMask(const std::vector<uint8_t>& tableIndices);
/// The 16-bit mask map: 0 and 1 in runs, other values as they are.
Bytes encodeMaskMap16(const std::vector<uint16_t>& values);
/// A tile-mask table of 1024 tiles; an empty tile has no mask; others hold 16,384 bytes of 0 and 1.
Bytes encodeTileMasks(const std::vector<std::vector<uint8_t>>& tiles);

/// The water spans of a block from a 4096 x 4096 predicate (rows are y).
Bytes waterSpans(const std::function<bool(int cx, int cy)>& isWater);
/// The road hash: per 64-unit cell, its road records (iso, seg, t, width, type).
struct RoadItem {
    int16_t iso, seg;
    float t;
    int16_t width, type;
};
Bytes roadHash(const std::vector<std::vector<RoadItem>>& cells);

/// One block of the landscape cache.
struct CacheBlock {
    int i = 0, j = 0;
    Bytes heights;      ///< packed gen_height
    Bytes userHeights;  ///< packed user_height, or empty
    Bytes water;        ///< water spans
    Bytes types;        ///< ground types in byte runs, or empty
    Bytes hash;         ///< road hash
};
/// "landcache.dat": the index of 2,304 records, then the rows' data in order.
Bytes landCache(const std::vector<CacheBlock>& blocks);

/// gen_water: the water map (87,381 values) and T pages of 64 x 64 mask bytes (table indices).
Bytes waterFile(const std::vector<uint16_t>& map, const std::vector<uint8_t>& pages, uint32_t tiles);

struct UserStatic {
    int32_t fingerprint;
    float x, y, angle, unused, heightOffset;
};
/// user_static: buildings first; tile tables built from the positions (the second indexes the rest).
Bytes userStatics(const std::vector<UserStatic>& buildings, const std::vector<UserStatic>& others);

/// "splines.tbin": the header and the chunks in the given order.
struct Chunk {
    uint32_t tag;
    Bytes content;
};
Bytes splinesFile(const std::vector<Chunk>& chunks, uint32_t version = 7);
constexpr uint32_t kTagElements = 0x49534F31, kTagCrossroads = 0x43524F53, kTagConfig = 0x434F4E46,
                   kTagLabels = 0x4C41424C;

struct Label {
    std::string name;
    double x, y;
    uint32_t size;
};
struct LabelGroup {
    std::string name;
    uint32_t colour;
    std::vector<Label> labels;
};
Bytes labelBlob(const std::vector<LabelGroup>& groups);

/// The road-type name table of the splines file's config chunk: the group count, a header of 98 bytes,
/// empty lists of pairs and of named records, then each group: 13 header bytes (the entry count at 9) and
/// its names, each zero-terminated and followed by 4 unread bytes. Group 1 names the map's road types.
Bytes roadTypeNames(const std::vector<std::vector<std::string>>& groups);

/// The path of a block file of a kind: "<map>/blocks/<kind>/%02d-%02d.block" (row first).
std::filesystem::path blockFile(const std::filesystem::path& map, const std::string& kind, int i, int j);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

}  // namespace assetgen::land
