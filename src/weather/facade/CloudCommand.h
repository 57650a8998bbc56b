#pragma once
/// The clouds manager's commands: build, light or clean up a square of the field or of a frontal cloud set,
/// and the markers of a batch. They wait in the ordered work queue, highest priority first.
///
/// Render thread only.

#include "weather/clouds/WorkQueue.h"

#include <cstdint>

namespace CloudsMan {

/// What a command asks.
enum CommandKind : int32_t {
    kBuildSquare = 1,
    kLightSquare = 2,
    kCleanUp = 3,
    kBatchBegin = 4,
    kBatchEnd = 5,
    kMarker = 6,
};

struct CloudCommand {
    int32_t kind = kMarker;
    intptr_t value = 0;
    uint32_t key = 0;
    int8_t priority = 0;
    int32_t relight = 0;
    /// 0 the field, k > 0 the frontal cloud set k - 1.
    int32_t target = 0;
};

using CCommandQueue = CWorkQueue<CloudCommand>;

}  // namespace CloudsMan
