#pragma once
/// Placement of an object as a position and an orientation quaternion. A plain value.

#include "core/Quat4.h"
#include "core/Vector3.h"

namespace corelib {

struct PosOri {
    Vector3<float> pos;
    Quat4_<float> ori;
};

}  // namespace corelib
