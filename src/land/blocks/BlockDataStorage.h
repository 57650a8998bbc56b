#pragma once
/// Finds and reads the data files of a map's blocks: the landscape cache "landcache.dat" (heights, water
/// spans, ground types and road hashes of every block) and the per-kind block files ("%02d-%02d.block",
/// row first, in one folder per kind).
///
/// Readers answer false (or null) for a missing, empty or oversized file and leave the caller's defaults. A
/// block file whose stream is damaged is answered the same way, with one warning for each file that names
/// the file and the decoder: its data is left out and the block loads on without it. In the landscape cache
/// a damaged stream is a fatal internal error that names the decoder and the file, and a cache that cannot
/// be opened or read whole is the error "Failed to load landcache.dat of map": both end the map load. Every
/// read goes through the virtual file system. One storage object per map; it is used by one thread at a
/// time (the map loader, then the block reader thread).

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "land/LandConf.h"

namespace land {

struct TPerBlockTextureData;

/// The data kinds of a block, in their fixed order.
enum BlockKind : int {
    kGenHeight = 0,
    kGenTex = 1,
    kUserHeight = 2,
    kUserTex = 3,
    kGenType = 4,
    kGenRoads = 5,
    kGenSeaRiverMask = 6,
    kGenWater = 7,
    kGenShore = 8,
    kUserStatic = 9,
    kGenRoadMask = 10,
    kGenRoadHash = 11,
    kGenTreeMask = 12,
    kGenWaterMask = 13,
    kGenRiverBank = 14,
};

/// One record of the cache index (32 stored bytes, of which the first six words are read).
struct CacheRecord {
    uint32_t offset;       ///< absolute file offset of the block's data; 0 when it has none
    uint32_t heightBytes;  ///< packed gen_height map
    uint32_t userBytes;    ///< packed user_height map, 0 when none
    uint32_t waterBytes;   ///< water spans, copied
    uint32_t typeBytes;    ///< ground-type map in byte runs, 0 when none
    uint32_t hashBytes;    ///< road hash, copied
    uint32_t total() const { return heightBytes + userBytes + waterBytes + typeBytes + hashBytes; }
};

class BlockDataStorage {
public:
    static constexpr int kScratchBytes = 2097152;
    static constexpr int kGridSide = 48;
    static constexpr int kIndexRecords = kGridSide * kGridSide;
    static constexpr int kRecordBytes = 32;
    static constexpr int kIndexBytes = kIndexRecords * kRecordBytes;

    BlockDataStorage();
    ~BlockDataStorage();
    BlockDataStorage(const BlockDataStorage&) = delete;
    BlockDataStorage& operator=(const BlockDataStorage&) = delete;

    /// Values of a packed kind per side (257 heights, 272 texture cells, 128 type cells); 0 for raw kinds.
    static int mapSize(int kind);

    /// Remembers the map ini's folders and computes the kind folders; true.
    bool InitStorage();
    const std::string& kindFolder(int kind) const { return m_folders[kind]; }

    /// Opens the cache and reads its index; the index, or the error above.
    const CacheRecord* OpenLandCache();
    /// Reads row j's data (strictly in file order) into buffer; the file offset where it starts, or -1
    /// for a row without data. A row that the file cannot hold is the cache error.
    int64_t ReadCacheRow(int j, std::vector<uint8_t>& buffer);
    void CloseLandCache();
    const CacheRecord& record(int i, int j) const { return m_index[j * kGridSide + i]; }
    const char* cachePath() const { return m_cachePath.c_str(); }

    /// The block file of kind k for (i, j), with the own-folder-first rule of the mixed variant.
    bool ReadWhole(int kind, int i, int j, std::vector<uint8_t>& bytes, std::string* usedName = nullptr);
    /// Kinds 0..4: size x size unpacked values into out (which holds them); raw kinds: the bytes into out,
    /// which holds outBytes. False when missing, empty, short or damaged.
    bool ReadBlockFile(int kind, int i, int j, void* out, size_t outBytes);
    /// The water map (87,381 values) and T x 4096 mask bytes; false when missing or damaged.
    bool ReadWaterFile(int i, int j, std::vector<uint16_t>& outMap, std::vector<uint8_t>& outMask, int& outTiles);
    /// A new 257 x 257 map, or null when missing or damaged.
    std::unique_ptr<uint8_t[]> ReadSeaRiverMask(int i, int j);
    /// Loads the two tile-mask tables of gen_tree_mask into the texture data (when it holds neither yet).
    void ReadTreeMaskFile(TPerBlockTextureData& data);
    /// The kind's unpacked map (packed kinds) or a copy (raw kinds); null on damage.
    std::unique_ptr<uint8_t[]> UnpackKind(int kind, const uint8_t* data, size_t size);
    /// Block files found damaged so far, each warned about once.
    size_t damagedFiles() const;

private:
    std::string blockName(const std::string& folder, int i, int j) const;
    [[noreturn]] void cacheError();
    /// The one warning for a damaged block file (the first time it is seen); false, for the reader to answer.
    bool leftOut(const std::string& name, const char* what);

    int m_sizes[corelib::LandConf::kKinds];
    /// The map's folder and variants as they were when the storage was set up: the reader thread reads
    /// blocks with them while the render thread may already read another map's ini.
    std::string m_mapFolder;
    corelib::VariantMode m_variants[corelib::LandConf::kKinds] = {};
    uint8_t m_waterTable[128];
    std::string m_folders[corelib::LandConf::kKinds];
    std::string m_cachePath;
    int64_t m_cache = -1;
    int64_t m_cacheLength = 0;
    int64_t m_cachePos = 0;
    std::vector<CacheRecord> m_index;
    mutable std::mutex m_damagedLock;
    std::set<std::string> m_damaged;
};

/// A block's ground sub-type at a block-local point is one that stops generated grass (214 or 222).
/// The texture table that knows sub-types installs the look-up; without one the answer is false.
using SubTypeLookup = int (*)(int textureNumber, float x, float y);
void setSubTypeLookup(SubTypeLookup lookup);
bool GroundTypeProbe(const TPerBlockTextureData& data, float x, float y);

}  // namespace land
