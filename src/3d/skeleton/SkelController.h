#pragma once
/// A source of bone transforms for one blending layer: an animation player or the host's bone overrides.
/// Times are whole milliseconds, advanced only by the host's update step.

#include "3d/skeleton/SkelPose.h"

#include <climits>
#include <cstdint>

namespace corelib {

class SkelController {
public:
    enum KindCode : int { kAnimation = 0, kBones = 1 };

    SkelController() = default;
    SkelController(const SkelController&) = delete;
    SkelController& operator=(const SkelController&) = delete;
    virtual ~SkelController() = default;

    virtual int Kind() const = 0;
    /// Writes this controller's contribution into the pose.
    virtual void Apply(SkelPose& pose) = 0;
    /// Moves the controller's own clock on by dt milliseconds.
    virtual void Advance(int dtMs) = 0;
};

/// a + b, held within the int range: the millisecond clocks never wrap.
inline int AddMilliseconds(int a, int b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

}  // namespace corelib
