#pragma once
/// A batch of statics drawn together: entities drawn one by one, and box instances of one draw entry
/// placed relative to the group's origin (world units). Render thread only.

#include <vector>

#include "core/Matrix4.h"

namespace corelib {
struct RenderStaticMeshObj;
}

namespace land {

struct StaticInstanceGroup {
    std::vector<corelib::RenderStaticMeshObj*> entities;
    /// The draw entry that takes the instances (a mesh's box level), or null.
    void* instancedObject = nullptr;
    /// The instances' matrices, translations relative to origin.
    std::vector<corelib::Matrix4_<float>> instances;
    double origin[3] = {};
};

}  // namespace land
