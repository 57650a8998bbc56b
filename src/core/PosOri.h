#pragma once
/// A transform relative to a parent: the position, then the rotation quaternion (x, y, z, w). A plain value:
/// a bone's placement in a skeleton pose, an animation key or an anchor sample.

#include "core/Quat4.h"
#include "core/Vector3.h"

namespace corelib {

struct PosOri {
    Vector3<float> pos;
    Quat4_<float> quat;
};

}  // namespace corelib
