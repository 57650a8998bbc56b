/*
 * Keeps one wind vector in file-wide state, stamped with the frame counter; later callers in the
 * same frame get it whatever point they pass.
 */
#include "effects3d/EmitterWind.h"

#include "context/Context.h"
#include "effects3d/TEffect3D.h"

#include <algorithm>

namespace corelib {

namespace {

EmitterWind::Query g_query = nullptr;
int g_frame = -1;
bool g_valid = false;
Vector3<float> g_wind{0, 0, 0};

float held(float v) { return std::clamp(v, -EmitterWind::kMaxComponent, EmitterWind::kMaxComponent); }

}  // namespace

void EmitterWind::setQuery(Query query) {
    g_query = query;
    // Otherwise the former query's value would last until the frame counter changes.
    invalidate();
}

void EmitterWind::invalidate() { g_valid = false; }

Vector3<float> EmitterWind::at(const Vector3<double>& p) {
    if (g_valid && g_frame == g_frameCounter) {
        return g_wind;
    }
    Vector3<float> w{0, 0, 0};
    if (g_query && g_query(p, w)) {
        g_wind.set(held(w.x), held(w.y), held(w.z));
    } else {
        // Only the query's answer is clamped: 35 from it becomes 20, while 35 here stays.
        g_wind.set(TEffect3D::_globalWind[0], TEffect3D::_globalWind[1], TEffect3D::_globalWind[2]);
    }
    g_frame = g_frameCounter;
    g_valid = true;
    return g_wind;
}

}  // namespace corelib
