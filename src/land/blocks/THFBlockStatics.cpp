// A block's user-placed static objects, its building codes and its pass-map marks.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "core/Error.h"
#include "land/blocks/BlockCodecs.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/StaticObjectTable.h"
#include "land/blocks/TBlockManager.h"
#include "render/RenderSettings.h"
#include "sfs/ByteReader.h"

namespace land {

namespace {

// Loads a block's user objects from storage, packs buildings into compact codes and marks roads
// and steep ground in the type map. Object facts come through one lookup shared by all blocks, and
// replacing it also clears the set of fingerprints already reported, so objects missing from the
// new table are reported again. Loading checks the stored sizes and indices before the building
// count is set. Pass marking writes roads first and slopes second, and the slope step can
// overwrite the road marks.
StaticObjectLookup& lookupSlot() {
    static StaticObjectLookup lookup = nullptr;
    return lookup;
}

/// The fingerprints reported missing from the current table.
struct ReportedMissing {
    std::mutex lock;
    std::unordered_set<int32_t> fingerprints;
};
ReportedMissing& reportedMissing() {
    static ReportedMissing reported;
    return reported;
}

constexpr int kRecordBytes = 24;
constexpr int kTileSize = 256;
constexpr int kTileSteps = 32000;
constexpr float kHeightOffsetLimit = 50.0f;
constexpr int kPassSteep = 8;
constexpr int kPassFixed = 28;
constexpr int kPassRoad = 64;
constexpr int kPassRoadType0 = 128;
constexpr int kSteepRange = 31;
constexpr double kSteepStep = 30.0;
constexpr int kPassCell = 64;

}  // namespace

void setStaticObjectLookup(StaticObjectLookup lookup) {
    lookupSlot() = lookup;
    forgetReportedFingerprints();
}

bool firstReportOfMissing(int32_t fingerprint) {
    ReportedMissing& reported = reportedMissing();
    std::lock_guard lock(reported.lock);
    try {
        // insert tells whether the fingerprint was new, so testing and remembering are one step
        // under the lock.
        return reported.fingerprints.insert(fingerprint).second;
    } catch (const std::bad_alloc&) {
        return false;  // no room to remember it: better silent than once a frame
    }
}

void forgetReportedFingerprints() {
    ReportedMissing& reported = reportedMissing();
    std::lock_guard lock(reported.lock);
    reported.fingerprints.clear();
}

const StaticObjectInfo* findStaticObject(int32_t fingerprint) {
    return lookupSlot() ? lookupSlot()(fingerprint) : nullptr;
}

// The result lies in 0 to 360 with both ends possible: -30 gives 330, 725 gives 5. Values that are
// not finite give 0.
float normaliseAngle(float degrees) {
    if (!std::isfinite(degrees)) {
        return 0.0f;
    }
    // What adding 360 while below 0 and subtracting it while above 360 would give, in one step: a whole
    // number of turns above 360 ends at 360, below 0 at 0.
    if (degrees < 0.0f) {
        degrees = std::fmod(degrees, 360.0f);
        return degrees < 0.0f ? degrees + 360.0f : 0.0f;
    }
    if (degrees > 360.0f) {
        degrees = std::fmod(degrees, 360.0f);
        return degrees > 0.0f ? degrees : 360.0f;
    }
    return degrees;
}

// Bits 0 to 10 hold the angle in fifths of a degree, 11 to 20 the tile and 22 to 31 the height
// offset in tenths. x and y are local to the tile.
BuildingCode packBuilding(int32_t fingerprint, float angle, int tile, float heightOffset, float x, float y) {
    // At most 360 * 5 = 1800, which fits the 11 bits.
    const uint32_t steps = uint32_t(int(normaliseAngle(angle) * 5.0f)) & 0x7FF;
    const float offset = std::clamp(heightOffset, -kHeightOffsetLimit, kHeightOffsetLimit);
    // Signed value in ten bits of two's complement: the clamp keeps it within -500 to 500, and
    // -1.5 becomes -15, stored as 1009.
    const uint32_t height = uint32_t(int(offset * 10.0f)) & 0x3FF;
    BuildingCode code;
    code.fingerprint = fingerprint;
    code.bits = steps | (uint32_t(tile) & 0x3FF) << 11 | height << 22;
    // 125 steps to the unit, so a full tile is 32000 and stays within 16 bits; 100.5 becomes
    // 12562.
    code.x = int16_t(x * kTileSteps / kTileSize);
    code.y = int16_t(y * kTileSteps / kTileSize);
    return code;
}

}  // namespace land

void THFBlock::LoadUserStatics() {
    if (m_staticsLoaded || !m_owner || !m_owner->storage()) {
        return;
    }
    // Set before reading, so a block whose file is absent or unreadable is not tried again on
    // every call.
    m_staticsLoaded = true;
    std::vector<uint8_t> bytes;
    std::string name;
    if (!m_owner->storage()->ReadWhole(land::kUserStatic, m_i, m_j, bytes, &name)) {
        return;
    }
    sfslib::ByteReader in(bytes.data(), bytes.size());
    const int count = in.i32();
    const int buildings = in.i32();
    if (!in.ok() || count < 0) {
        return;
    }
    // Counted in 64 bits so that a huge count cannot wrap and pass the size check. The layout is
    // two counts, 24 bytes per record, then the tile tables.
    const uint64_t need = 8 + uint64_t(count) * land::kRecordBytes + uint64_t(kTileTableEntries) * 4;
    if (need > bytes.size() || buildings < 0 || buildings > count) {
        corelib::CoreERROR("Bad user static objects in '%s'", name.c_str());
    }
    m_statics.resize(size_t(count));
    for (land::StaticRecord& r : m_statics) {
        r.fingerprint = in.i32();
        // The five floats are filled through a pointer to x, so they must stay adjacent in
        // StaticRecord and in file order.
        float* f = &r.x;
        for (int k = 0; k < 5; ++k) {
            const uint32_t bits = in.u32();
            std::memcpy(f + k, &bits, 4);
        }
    }
    for (int32_t& t : m_tileTables) {
        t = in.i32();
        // -1 marks a tile without a start, and count itself is allowed because a start may also
        // serve as an end.
        if (t < -1 || t > count) {
            corelib::CoreERROR("Bad user static objects in '%s'", name.c_str());
        }
    }
    // The first records, up to this count, are the buildings; the other objects follow them.
    m_buildingCount = buildings;
}

int THFBlock::GetRoadHash(land::RoadHashCell* cells, int* cellCount, land::RoadHashItem* records,
                          int maxRecords) const {
    if (!m_typeMap || m_roadHash.empty()) {
        return 0;
    }
    // A negative result from the walk is reported as no records.
    return std::max(0, land::walkRoadHash(m_roadHash.data(), m_roadHash.size(), cells, cellCount, records,
                                          maxRecords));
}

void THFBlock::MarkPassMap() {
    if ((corelib::g_cachedTexFlags & corelib::kTexFlag3) || m_roadHash.empty() || !m_typeMap) {
        return;
    }
    std::vector<land::RoadHashCell> cells(land::kRoadHashCells);
    int cellCount = 0;
    // The first walk fetches the cells and the total, the second fills a list of exactly that
    // size.
    const int total =
        land::walkRoadHash(m_roadHash.data(), m_roadHash.size(), cells.data(), &cellCount, nullptr, 0);
    if (total < 0) {
        corelib::WARNING("apl rh : [%d, %d]: %d", m_i, m_j, 1);
        return;
    }
    std::vector<land::RoadHashItem> items(static_cast<size_t>(total));
    land::walkRoadHash(m_roadHash.data(), m_roadHash.size(), nullptr, nullptr, items.data(), total);
    // Runs on across cells, because the items lie one after another in cell order.
    int next = 0;
    for (int k = 0; k < cellCount; ++k) {
        uint8_t& type = m_typeMap[size_t(cells[size_t(k)].cell)];
        for (int n = 0; n < cells[size_t(k)].count; ++n) {
            const land::RoadHashItem& item = items[size_t(next++)];
            if (type != land::kPassFixed) {
                // Marks are or-ed in, so a cell with both kinds of road ends up with 64 and 128
                // set.
                type |= item.type != 0 ? land::kPassRoad : land::kPassRoadType0;
            }
        }
    }
    // Too small a spread over the block skips the slope step; the road marks stay.
    if (!hasHeights() || m_sMax - m_sMin < land::kSteepRange) {
        return;
    }
    for (int r = 0; r < kTypeSide; ++r) {
        for (int c = 0; c < kTypeSide; ++c) {
            uint8_t& type = m_typeMap[size_t(r * kTypeSide + c)];
            if (type == land::kPassSteep || type == 24 || type == land::kPassFixed) {
                continue;
            }
            double lo = INFINITY, hi = -INFINITY;
            const int corners[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
            for (const auto& k : corners) {
                // The last row and column have no far corners in the map, so they are judged by
                // the corners that remain.
                if (k[0] >= kTypeSide || k[1] >= kTypeSide) {
                    continue;
                }
                const double h = GetHeight(double(k[0] * land::kPassCell), double(k[1] * land::kPassCell));
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
            if (hi - lo > land::kSteepStep) {
                // Replaces the whole byte, road marks included. Corner heights 10, 12, 41 and 20
                // spread over 31, more than 30, and make the cell steep.
                type = land::kPassSteep;
            }
        }
    }
}
