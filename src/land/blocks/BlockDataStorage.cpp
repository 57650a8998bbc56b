/*
 * Locates a map's block data, reads it through the virtual file system and turns packed streams
 * into plain arrays. InitStorage comes first, as it captures the folders, variants and cache path
 * the readers rely on. Per-kind files go through ReadWhole and then a decoder; damage ends in
 * leftOut, which answers false. The cache has its own path: OpenLandCache loads the index,
 * ReadCacheRow then takes rows strictly in file order, and a bad read there ends in cacheError,
 * which throws. UnpackKind decodes bytes the caller already holds and reports damage only by its
 * null.
 */
#include "land/blocks/BlockDataStorage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/Error.h"
#include "land/MapIniKeys.h"
#include "land/blocks/BlockCodecs.h"
#include "land/blocks/TPerBlockTextureData.h"
#include "sfs/ByteReader.h"
#include "sfs/SFS.h"

namespace land {

using corelib::LandConf;
using corelib::VariantMode;

namespace {

// Layout of a water file: map length at byte 0, page count at byte 8, the packed map from byte 20
// and the mask stream directly after it.
constexpr int kWaterHeaderBytes = 20;
constexpr int kWaterPageBytes = 4096;
constexpr int kSeaRiverSide = 257;
constexpr int kTypeSide = 128;

/// Reads a whole file of at most maxBytes; false when it is missing, empty, oversized or short.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t maxBytes) {
    const int64_t handle = SFS_open(path.c_str(), 0);
    if (handle == -1) {
        return false;
    }
    const int64_t length = SFS_lseeki64(handle, 0, 2);
    bool ok = length > 0 && length <= maxBytes && SFS_lseeki64(handle, 0, 0) == 0;
    if (ok) {
        bytes.resize(size_t(length));
        // A short read fails too, but bytes has been resized by then, so its content means nothing
        // after a false.
        ok = SFS_read(handle, bytes.data(), unsigned(length)) == int(length);
    }
    SFS_close(handle);
    return ok;
}

// One look-up for the whole process, shared by all storages and null until installed; returning a
// reference lets setSubTypeLookup assign through it.
SubTypeLookup& subTypeLookup() {
    static SubTypeLookup lookup = nullptr;
    return lookup;
}

}  // namespace

BlockDataStorage::BlockDataStorage() {
    for (int k = 0; k < LandConf::kKinds; ++k) {
        m_sizes[k] = 0;
    }
    // ReadBlockFile and UnpackKind square these sides to get a packed kind's value count; keep
    // them equal to the table in mapSize.
    m_sizes[kGenHeight] = 257;
    m_sizes[kGenTex] = 272;
    m_sizes[kUserHeight] = 257;
    m_sizes[kUserTex] = 272;
    m_sizes[kGenType] = 128;
    m_sizes[kGenSeaRiverMask] = 257;
    buildWaterMaskTable(m_waterTable);
}

BlockDataStorage::~BlockDataStorage() {
    CloseLandCache();
}

int BlockDataStorage::mapSize(int kind) {
    static const int sizes[LandConf::kKinds] = {257, 272, 257, 272, 128, 0, 257, 0, 0, 0, 0, 0, 0, 0, 0};
    return kind >= 0 && kind < LandConf::kKinds ? sizes[kind] : 0;
}

bool BlockDataStorage::InitStorage() {
    {
        std::lock_guard lock(m_damagedLock);
        m_damaged.clear();
    }
    m_mapFolder = LandConf::folder();
    for (int k = 0; k < LandConf::kKinds; ++k) {
        const VariantMode mode = LandConf::variant(k);
        m_variants[k] = mode;
        char name[LandConf::kFolderSize + 1];
        if (mode == VariantMode::BaseMap || mode == VariantMode::Mixed) {
            LandConf::GetFullNameOrDefault("[STORAGE]", LandConf::kKindNames[k], "no-such-folder", name);
            m_folders[k] = name;
            // blockName appends the file name directly, so the folder must end in a slash.
            if (!m_folders[k].empty() && m_folders[k].back() != '/') {
                m_folders[k] += '/';
            }
        } else {
            m_folders[k] = m_mapFolder + "blocks/" + LandConf::kKindNames[k] + "/";
        }
    }
    char cache[LandConf::kFolderSize + 1];
    const land::mapini::FileKey& key = land::mapini::kLandCache;
    LandConf::GetFullNameOrDefault(key.section, key.key, key.defaultName, cache);
    m_cachePath = cache;
    return true;
}

std::string BlockDataStorage::blockName(const std::string& folder, int i, int j) const {
    char name[32];
    // The row j is printed first: i = 3, j = 12 gives 12-03.block.
    std::snprintf(name, sizeof name, "%02d-%02d.block", j, i);
    return folder + name;
}

bool BlockDataStorage::ReadWhole(int kind, int i, int j, std::vector<uint8_t>& bytes, std::string* usedName) {
    if (kind < 0 || kind >= LandConf::kKinds) {
        return false;
    }
    if (m_variants[kind] == VariantMode::Mixed) {
        const std::string own = blockName(m_mapFolder + "blocks/" + LandConf::kKindNames[kind] + "/", i, j);
        // Only a missing, empty, oversized or short own file falls through to the configured
        // folder. Damage shows up later, in the decoder, and then there is no second try.
        if (readWholeFile(own, bytes, kScratchBytes)) {
            if (usedName) {
                *usedName = own;
            }
            return true;
        }
    }
    const std::string name = blockName(m_folders[kind], i, j);
    if (usedName) {
        *usedName = name;
    }
    return readWholeFile(name, bytes, kScratchBytes);
}

bool BlockDataStorage::ReadBlockFile(int kind, int i, int j, void* out, size_t outBytes) {
    std::vector<uint8_t> bytes;
    std::string name;
    if (!ReadWhole(kind, i, j, bytes, &name)) {
        return false;
    }
    // These kinds decode to 16-bit values, the ground type included, whereas UnpackKind takes the
    // ground type as byte runs. Heights need 257 * 257 * 2 = 132,098 bytes of room.
    if (kind <= kGenType) {
        const int count = m_sizes[kind] * m_sizes[kind];
        if (outBytes < size_t(count) * 2) {
            return false;
        }
        if (!unpackHeightOrTexMap(bytes.data(), bytes.size(), static_cast<uint16_t*>(out), count)) {
            return leftOut(name, "BlockDataStorage::_unpackHeightOrTexMap");
        }
        return true;
    }
    // A raw file is refused rather than cut when out is too small; a smaller one leaves the tail
    // of out untouched.
    if (bytes.size() > outBytes) {
        return false;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return true;
}

bool BlockDataStorage::ReadWaterFile(int i, int j, std::vector<uint16_t>& outMap, std::vector<uint8_t>& outMask,
                                     int& outTiles) {
    std::vector<uint8_t> bytes;
    std::string name;
    if (!ReadWhole(kGenWater, i, j, bytes, &name)) {
        return false;
    }
    sfslib::ByteReader header(bytes.data(), bytes.size());
    const int64_t mapBytes = header.i32();
    header.seek(8);
    const uint32_t tiles = header.u32();
    // A negative length counts as 0 here to keep the conversion to size_t from wrapping; the next
    // test rejects it.
    const size_t maskStart = kWaterHeaderBytes + size_t(mapBytes < 0 ? 0 : mapBytes);
    // The 64-bit product cannot wrap for any stored page count, and the limit of 2,097,152 bytes
    // allows at most 512 pages.
    if (!header.ok() || mapBytes < 0 || maskStart > bytes.size() ||
        uint64_t(tiles) * kWaterPageBytes > uint64_t(kScratchBytes)) {
        return leftOut(name, "water file header");
    }
    // Both streams decode into locals, so the caller's vectors and outTiles change only when the
    // whole file has decoded.
    std::vector<uint16_t> map(kWaterMapValues, 0);
    if (!unpackMaskMap16(bytes.data() + kWaterHeaderBytes, size_t(mapBytes), map.data(), kWaterMapValues)) {
        return leftOut(name, "water map");
    }
    const int maskBytes = int(tiles) * kWaterPageBytes;
    std::vector<uint8_t> mask(size_t(maskBytes), 0);
    if (!unpackWaterMask(bytes.data() + maskStart, bytes.size() - maskStart, m_waterTable, mask.data(), maskBytes)) {
        return leftOut(name, "BlockDataStorage::_unpackWaterMask");
    }
    outMap = std::move(map);
    outMask = std::move(mask);
    outTiles = int(tiles);
    return true;
}

std::unique_ptr<uint8_t[]> BlockDataStorage::ReadSeaRiverMask(int i, int j) {
    std::vector<uint8_t> bytes;
    std::string name;
    if (!ReadWhole(kGenSeaRiverMask, i, j, bytes, &name)) {
        return nullptr;
    }
    auto map = std::make_unique<uint8_t[]>(kSeaRiverSide * kSeaRiverSide);
    if (!unpackByteRuns(bytes.data(), bytes.size(), map.get(), kSeaRiverSide * kSeaRiverSide)) {
        leftOut(name, "sea and river mask");
        return nullptr;
    }
    return map;
}

void BlockDataStorage::ReadTreeMaskFile(TPerBlockTextureData& data) {
    if (!data.occupancyMask.empty() || !data.grassMask.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    std::string name;
    if (!ReadWhole(kGenTreeMask, data.i, data.j, bytes, &name)) {
        return;
    }
    sfslib::ByteReader in(bytes.data(), bytes.size());
    // Held in 64 bits so that 8 + a + b cannot overflow. With a = 100 and b = 50 the file needs
    // 158 bytes: occupancy takes bytes 8 to 107, grass 108 to 157.
    const uint64_t a = in.u32();
    const uint64_t b = in.u32();
    if (!in.ok() || 8 + a + b > bytes.size()) {
        leftOut(name, "tree mask lengths");
        return;
    }
    data.occupancyMask.assign(bytes.begin() + 8, bytes.begin() + 8 + long(a));
    data.grassMask.assign(bytes.begin() + 8 + long(a), bytes.begin() + 8 + long(a + b));
}

std::unique_ptr<uint8_t[]> BlockDataStorage::UnpackKind(int kind, const uint8_t* data, size_t size) {
    if (kind > kGenType) {
        auto copy = std::make_unique<uint8_t[]>(size);
        std::memcpy(copy.get(), data, size);
        return copy;
    }
    if (kind == kGenType) {
        auto map = std::make_unique<uint8_t[]>(kTypeSide * kTypeSide);
        return unpackByteRuns(data, size, map.get(), kTypeSide * kTypeSide) ? std::move(map) : nullptr;
    }
    if (kind < 0) {
        return nullptr;
    }
    const int count = m_sizes[kind] * m_sizes[kind];
    auto map = std::make_unique<uint8_t[]>(size_t(count) * 2);
    if (!unpackHeightOrTexMap(data, size, reinterpret_cast<uint16_t*>(map.get()), count)) {
        return nullptr;
    }
    return map;
}

bool BlockDataStorage::leftOut(const std::string& name, const char* what) {
    bool first = false;
    try {
        std::lock_guard lock(m_damagedLock);
        first = m_damaged.insert(name).second;
    } catch (const std::bad_alloc&) {
        first = true;  // kept no note of it: it may be warned about again
    }
    // Warned after the lock is released, so logging does not hold up damagedFiles.
    if (first) {
        corelib::WARNING("Damaged block file '%s' (%s): its data is left out", name.c_str(), what);
    }
    return false;
}

size_t BlockDataStorage::damagedFiles() const {
    std::lock_guard lock(m_damagedLock);
    return m_damaged.size();
}

// Closes the handle first, because the throw skips the rest of the caller. What is thrown is a
// const char*, so a handler for std::exception does not catch it.
void BlockDataStorage::cacheError() {
    CloseLandCache();
    corelib::ErrorReport(corelib::kErrorKind, "Failed to load landcache.dat of map (%s)", m_cachePath.c_str());
    throw "ERROR";
}

const CacheRecord* BlockDataStorage::OpenLandCache() {
    CloseLandCache();
    m_cache = SFS_open(m_cachePath.c_str(), 0);
    if (m_cache == -1) {
        cacheError();
    }
    m_cacheLength = SFS_lseeki64(m_cache, 0, 2);
    std::vector<uint8_t> bytes(kIndexBytes);
    if (m_cacheLength < kIndexBytes || SFS_lseeki64(m_cache, 0, 0) != 0 ||
        SFS_read(m_cache, bytes.data(), kIndexBytes) != kIndexBytes) {
        cacheError();
    }
    // Row data is expected right behind the index, at byte 48 * 48 * 32 = 73,728; ReadCacheRow
    // compares a row's first offset with this position.
    m_cachePos = kIndexBytes;
    m_index.assign(kIndexRecords, CacheRecord{});
    sfslib::ByteReader in(bytes.data(), bytes.size());
    for (CacheRecord& r : m_index) {
        const size_t start = in.position();
        r.offset = in.u32();
        r.heightBytes = in.u32();
        r.userBytes = in.u32();
        r.waterBytes = in.u32();
        r.typeBytes = in.u32();
        r.hashBytes = in.u32();
        // Six words are 24 bytes; the seek steps over the remaining 8 to the next record.
        in.seek(start + kRecordBytes);
    }
    return m_index.data();
}

int64_t BlockDataStorage::ReadCacheRow(int j, std::vector<uint8_t>& buffer) {
    if (m_cache == -1 || j < 0 || j >= kGridSide) {
        return -1;
    }
    uint64_t total = 0;
    int64_t start = -1;
    for (int i = 0; i < kGridSide; ++i) {
        const CacheRecord& r = record(i, j);
        if (r.offset == 0) {
            continue;
        }
        if (start < 0) {
            start = r.offset;
        }
        // Summed in 64 bits, since the 32-bit sizes of 48 records could overflow the type of
        // total().
        total += uint64_t(r.heightBytes) + r.userBytes + r.waterBytes + r.typeBytes + r.hashBytes;
    }
    if (start < 0) {
        return -1;
    }
    // The row must lie where reading in order has got to, and the file must hold all of it.
    if (start != m_cachePos || total > uint64_t(m_cacheLength - m_cachePos)) {
        cacheError();
    }
    for (int i = 0; i < kGridSide; ++i) {
        const CacheRecord& r = record(i, j);
        // Each record must lie inside the row's bytes, which lets the caller find a block in
        // buffer at its offset minus the returned start.
        if (r.offset != 0 && (r.offset < start || uint64_t(r.offset - start) + r.total() > total)) {
            cacheError();
        }
    }
    buffer.resize(size_t(total));
    if (total > 0 && SFS_read(m_cache, buffer.data(), unsigned(total)) != int(total)) {
        cacheError();
    }
    // Moves the expected position to the next row with data. Skipping such a row makes the next
    // read fail in cacheError; an empty row returns earlier and leaves the position alone.
    m_cachePos += int64_t(total);
    return start;
}

// May be called repeatedly. The index stays loaded, so record() still answers after the close.
void BlockDataStorage::CloseLandCache() {
    if (m_cache != -1) {
        SFS_close(m_cache);
        m_cache = -1;
    }
}

void setSubTypeLookup(SubTypeLookup lookup) {
    subTypeLookup() = lookup;
}

bool GroundTypeProbe(const TPerBlockTextureData& data, float x, float y) {
    if (data.indexMap.empty()) {
        return false;
    }
    // Cells are 32 units wide: x = 100, y = 40 reads cell (3, 1).
    const int layer = data.layerAt(int(x) / 32, int(y) / 32);
    if (layer < 0 || layer >= int(data.textureNumbers.size()) || !subTypeLookup()) {
        return false;
    }
    const int subType = subTypeLookup()(data.textureNumbers[size_t(layer)], x, y);
    return subType == 214 || subType == 222;
}

}  // namespace land
