#pragma once
// Decal placements for the mesh tests.
#include "core/Matrix4.h"

namespace dornel::test {

/// A placement whose first row points down (-z), onto the point (x, y, z).
inline corelib::Matrix4_<float> downOnto(float x, float y, float z) {
    corelib::Matrix4_<float> m;
    m.setIdentity();
    m.m[0] = 0;
    m.m[2] = -1;
    m.m[8] = 1;
    m.m[10] = 0;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

}  // namespace dornel::test
