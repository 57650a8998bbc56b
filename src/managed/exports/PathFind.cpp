// Ground-mover pathfinding for the host (dornel.core.pathfind.WPathFind). The wrapper has checked every
// array against the counts it passes; the lengths come along so that this side checks them again.

#include "roads/pathfind/PathFind.h"

#include "core/Error.h"
#include "managed/exports/Bridge.h"

#include <cstdint>
#include <vector>

namespace {

namespace pf = corelib::pathfind;

/// Managed map bytes are used only for cell sizes up to this; above it the landscape's type maps are read.
constexpr double kHostMapCellSize = 0.0001;
/// Ints of one managed bridge record: x0, y0, x1, y1, kind word, id.
constexpr int kBridgeInts = 6;
constexpr int kClosedBit = 0x8000;

void checkMap(const uint8_t* map, int mapLength, int packedSize, int width, int height) {
    const int64_t need = packedSize > 0 ? packedSize : int64_t(width) * height;
    if (!map || mapLength < 0 || (need > 0 && need > mapLength)) {
        corelib::CoreERROR("PathFind: map data of %d bytes, %lld needed", map ? mapLength : 0,
                           static_cast<long long>(need));
    }
}

std::vector<pf::ExternalBridgeInfo> bridgeRecords(const int* data, int length, int count) {
    if (count < 0 || (count > 0 && (!data || int64_t(count) * kBridgeInts > length))) {
        corelib::CoreERROR("PathFind: bridge data of %d ints for %d bridges", data ? length : 0, count);
    }
    std::vector<pf::ExternalBridgeInfo> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int* r = data + i * kBridgeInts;
        records[i] = {r[0], r[1], r[2], r[3], r[4] & ~kClosedBit, (r[4] & kClosedBit) ? 1 : 0, r[5] & ~kClosedBit};
    }
    return records;
}

}  // namespace

/// mapData: mapLength bytes; bridgeData: bridgeLength ints, six for each of nBridges bridges.
DORNEL_EXPORT(void)
WPathFind_SetMap(const uint8_t* mapData, int mapLength, int packedSize, int outsideMapCell, int width, int height,
                 float cellSize, float roadWidth, const int* bridgeData, int bridgeLength, int nBridges) {
    dornel::bridge::guarded([&] {
        const bool hostMap = static_cast<double>(cellSize) <= kHostMapCellSize;
        if (hostMap) {
            checkMap(mapData, mapLength, cellSize == 0.0f ? 0 : packedSize, width, height);
        }
        std::vector<pf::ExternalBridgeInfo> bridges = bridgeRecords(bridgeData, bridgeLength, nBridges);
        pf::PathFind_SetMap(hostMap ? mapData : nullptr, packedSize, static_cast<uint8_t>(outsideMapCell), width,
                            height, cellSize, roadWidth, bridges.empty() ? nullptr : bridges.data(), nBridges);
    });
}

DORNEL_EXPORT(void) WPathFind_UnloadMap() {
    dornel::bridge::guarded([] { pf::PathFind_UnloadMap(); });
}

DORNEL_EXPORT(int) WPathFind_SetMoverType(int moverType) {
    return dornel::bridge::guarded([&] { return pf::PathFind_SetMoverType(moverType); });
}

DORNEL_EXPORT(int) WPathFind_SetStartPoint(int index, float x, float y) {
    return dornel::bridge::guarded([&] { return pf::PathFind_SetStartPoint(index, x, y); });
}

DORNEL_EXPORT(int) WPathFind_IsPointReacheable(int index, float x, float y) {
    return dornel::bridge::guarded([&] { return pf::PathFind_IsPointReacheable(index, x, y); });
}

/// The first of count 32-byte path nodes, owned here until the next query; null when there is no path.
DORNEL_EXPORT(const void*) WPathFind_BuildPath(int index, float x, float y, DORNEL_OUT int* count) {
    return dornel::bridge::guarded([&]() -> const void* { return pf::PathFind_BuildPath(index, x, y, count); });
}

DORNEL_EXPORT(int) WPathFind_CodeAtPos(float x, float y) {
    return dornel::bridge::guarded([&] { return pf::PathFind_CodeAtPos(x, y); });
}

DORNEL_EXPORT(uint8_t) WPathFind_GetMapTValue(int x, int y) {
    return dornel::bridge::guarded([&] { return pf::PathFind_GetMapTValue(x, y); });
}

DORNEL_EXPORT(void) WPathFind_SetMapTValue(int x, int y, uint8_t value) {
    dornel::bridge::guarded([&] { pf::PathFind_SetMapTValue(x, y, value); });
}
