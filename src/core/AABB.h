#pragma once
/// Axis-aligned box given by its minimum and maximum corners. A plain value: the default constructor leaves
/// it uninitialised.

#include "core/Vector3.h"

namespace corelib {

struct AABB {
    Vector3<float> min;
    Vector3<float> max;

    void set(const Vector3<float>& min_, const Vector3<float>& max_) {
        min = min_;
        max = max_;
    }
};

}  // namespace corelib
