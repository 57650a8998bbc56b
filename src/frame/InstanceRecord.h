#pragma once
/// One queued instance of a mesh chunk: where to draw it (a run of the frame's instance matrices) and with
/// which per-object values. Records of one chunk form a chain through `next` (-1 ends it). Records and
/// matrices live in the render queue from the moment they are queued to the next bucket reset.

#include <cstdint>

namespace corelib {

class PersonalParams;

struct InstanceRecord {
    /// The object's per-object shader values, or null.
    const PersonalParams* params = nullptr;
    /// First matrix in the frame's instance-matrix array, and how many.
    uint32_t firstMatrix = 0;
    uint32_t matrixCount = 0;
    /// Three scale factors, or null for (1, 1, 1).
    const float* scale = nullptr;
    int32_t next = -1;
};
static_assert(sizeof(InstanceRecord) == 32);

}  // namespace corelib
