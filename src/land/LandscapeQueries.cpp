/*
 * Answers plain questions about the ground by looking up the global landscape on each call and
 * forwarding to its height field, land textures or fog. No state is kept between calls. A missing
 * landscape is an ordinary case with fixed answers, so callers need not test for one first.
 * Results that do not fit the return value go into the caller's arrays or pointers.
 */
#include "land/LandscapeQueries.h"

#include "land/HFLand.h"
#include "land/HeightFieldSeams.h"
#include "land/Landscape.h"
#include "land/LandscapeParts.h"
#include "land/MapLoader.h"
#include "land/fog/Fog.h"
#include "land/textures/I_LandTextureObject.h"
#include "sky/I_Cube.h"

namespace {

// Also enters the plane of wLand_EQN, which therefore answers +1 without land.
constexpr float kNoHeight = -1.0f;
constexpr float kLowestGround = -32.0f;
constexpr int kBlockUnits = 8192;
constexpr float kRayStep = 1.0f;

HFLand* heightField() {
    land::TLandscape* landscape = land::globalLandscape();
    return landscape ? &landscape->heightField() : nullptr;
}

}  // namespace

namespace corelib {

void wLand_UnLoadMap() {
    if (I_Landscape* landscape = GetGlobalLandscape()) {
        DestroyLandscape(landscape);
    }
}

void wLand_SetFullUpdate() {
    if (I_Cube* cube = GetOrCreateCube()) {
        cube->invalidate();
    }
}

void wLand_PreRender() {
    land::currentFog().Recompute();
}

float wLand_Hmax(float x, float y) {
    const HFLand* land = heightField();
    return land ? land->HQ(x, y) : kNoHeight;
}

float wLand_Hmin(float, float) {
    return kLowestGround;
}

float wLand_HMinMax(float x, float y, float vx, float vy, float r, float* maxH) {
    const HFLand* land = heightField();
    if (!land) {
        if (maxH) {
            *maxH = kNoHeight;
        }
        return kNoHeight;
    }
    // Starts at the no-data value, which is what the caller sees if the height field writes no
    // maximum.
    float highest = kNoHeight;
    const float lowest = land->GetHeightMinMax(x, y, vx, vy, r, &highest);
    if (maxH) {
        *maxH = highest;
    }
    return lowest;
}

double wLand_EQN(float v[3]) {
    const HFLand* land = heightField();
    // The incoming v[2] is a switch, not a height; v is both input and output, so x and y must be
    // used before v is overwritten.
    if (v[2] < 0.0f) {
        if (!land) {
            v[0] = 0.0f, v[1] = 0.0f, v[2] = 1.0f;
            return 0.0;
        }
        Vector3<float> normal(0.0f, 0.0f, 1.0f);
        land->GetNormal(0, v[0], v[1], &normal);
        v[0] = normal.x, v[1] = normal.y, v[2] = normal.z;
        return 0.0;
    }
    // Ground at 120 gives the normal (0, 0, 1) and the answer -120, that is the plane z - 120 = 0.
    const float height = land ? land->HQ(v[0], v[1]) : kNoHeight;
    v[0] = 0.0f, v[1] = 0.0f, v[2] = 1.0f;
    return -double(height);
}

bool wLand_RayHitHQ(const float start[3], const float end[3], float hit[3]) {
    const HFLand* land = heightField();
    if (!land) {
        return false;
    }
    Vector3<float> at(0.0f, 0.0f, 0.0f);
    const bool found = land->Trace(Vector3<float>(start[0], start[1], start[2]),
                                   Vector3<float>(end[0], end[1], end[2]), at, kRayStep) != 0;
    // The point is written even on a miss, as (0, 0, 0) unless Trace changed it; without land it
    // is left untouched. Test the answer before using it.
    hit[0] = at.x, hit[1] = at.y, hit[2] = at.z;
    return found;
}

int wLand_getSizeX() {
    const land::MapRange& r = land::mapRange();
    // Both ends belong to the map, hence the + 1: blocks 2 to 5 give 4 * 8192 = 32768.
    return (r.iMax - r.iMin + 1) * kBlockUnits;
}

int wLand_getSizeY() {
    const land::MapRange& r = land::mapRange();
    return (r.jMax - r.jMin + 1) * kBlockUnits;
}

int wLand_getMinMax(float* minX, float* minY, float* maxX, float* maxY) {
    const HFLand* land = heightField();
    if (!land) {
        // The four outputs are left untouched here, and with land they are written without a null
        // test. Loaded columns 2 to 3 give 16384 to 32768, the far edge of the last block.
        return 0;
    }
    int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    land->blocks().GetLoadedBlocks(&i0, &j0, &i1, &j1);
    *minX = float(i0 * kBlockUnits);
    *minY = float(j0 * kBlockUnits);
    *maxX = float((i1 + 1) * kBlockUnits);
    *maxY = float((j1 + 1) * kBlockUnits);
    return 1;
}

int wLand_getWorldMapGroundSubType(double x, double y) {
    land::TLandscape* landscape = land::globalLandscape();
    I_LandTextureObject* textures = landscape ? landscape->GetLandTextureObject() : nullptr;
    return textures ? textures->GetSubType(float(x), float(y)) : -1;
}

}  // namespace corelib

void GetLandNormalAt(const float point[2], float out[3]) {
    const HFLand* land = heightField();
    if (!land) {
        // Without land this is the point itself with -1, not a unit vector.
        out[0] = point[0], out[1] = point[1], out[2] = kNoHeight;
        return;
    }
    corelib::Vector3<float> normal(0.0f, 0.0f, 1.0f);
    land->GetNormal(0, point[0], point[1], &normal);
    out[0] = normal.x, out[1] = normal.y, out[2] = normal.z;
}
