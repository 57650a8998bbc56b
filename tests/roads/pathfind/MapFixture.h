#pragma once
// Small host maps for the pathfinding tests: one byte per cell, terrain class in bits 2-4, way flags 32, 64
// and 128.

#include "roads/pathfind/PassMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dornel::test {

constexpr uint8_t kLand = 0;
constexpr uint8_t kWaterByte = 7 << 2;
constexpr uint8_t kClass2Byte = 2 << 2;
constexpr uint8_t kRoad32 = 32;
constexpr uint8_t kRoad64 = 64;
constexpr uint8_t kRoad128 = 128;

struct HostMap {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;

    HostMap(int w, int h, uint8_t fill = kLand) : width(w), height(h), bytes(size_t(w) * h, fill) {}
    uint8_t& at(int x, int y) { return bytes[size_t(y) * width + x]; }
    void rect(int x0, int y0, int x1, int y1, uint8_t value) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                at(x, y) = value;
            }
        }
    }
};

inline corelib::pathfind::ExternalBridgeInfo bridge(int x0, int y0, int x1, int y1, int kind, int id, int closed = 0) {
    return {x0, y0, x1, y1, kind, closed, id};
}

}  // namespace dornel::test
