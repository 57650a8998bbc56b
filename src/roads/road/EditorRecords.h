#pragma once
/// The host editor's records for the per-block road and river-bank geometry, as it lays them out (40 bytes
/// each, little endian, 8-byte pointers). Source splines are the native handles of the host's trajectories
/// (`I_Trajectory`). The crossroad and bridge records are updated in place by the build.

#include <cstddef>
#include <cstdint>

/// A road of the block: node indices of its source spline (consecutive runs become roads) and a host
/// road type.
struct EditorRoadRecord {
    void* spline;
    const int32_t* nodes;
    int32_t nodeCount;
    int32_t type;
    uint8_t unused[16];
};

/// A river bank: segment indices of its source spline, the start and end parameters on the first and last
/// segment, and the side (non-zero: the other bank, with reversed winding).
struct EditorBankRecord {
    void* spline;
    const int32_t* segments;
    int32_t count;
    int32_t unused0;
    float t0;
    float t1;
    int32_t side;
    int32_t unused1;
};

/// A crossroad: the roads (numbered in the call) and nodes that meet at (x, y); count is 0 on entry.
struct EditorCrossroad {
    int32_t road[2];
    int32_t node[2];
    int32_t unused;
    int32_t count;
    double x;
    double y;
};

/// A bridge over the segment whose midpoint lies at (posx, posy); type 4 marks a break.
struct EditorBridge {
    int32_t iso;
    float angle;
    int32_t seg;
    float length;
    int32_t type;
    int32_t zero;
    double posx;
    double posy;
};

static_assert(sizeof(EditorRoadRecord) == 40 && offsetof(EditorRoadRecord, type) == 20);
static_assert(sizeof(EditorBankRecord) == 40 && offsetof(EditorBankRecord, t0) == 24 &&
              offsetof(EditorBankRecord, side) == 32);
static_assert(sizeof(EditorCrossroad) == 40 && offsetof(EditorCrossroad, count) == 20 &&
              offsetof(EditorCrossroad, x) == 24);
static_assert(sizeof(EditorBridge) == 40 && offsetof(EditorBridge, type) == 16 && offsetof(EditorBridge, posx) == 24);
