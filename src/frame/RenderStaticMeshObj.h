#pragma once
/// A static entity: a mesh placed once on the map (a building, a hand-placed tree), with its position,
/// angles, scale and the rotation-and-scale matrix built from them, and child entities hung on it. The
/// landscape files it in the block under its position and keeps two placement fields of its own in it.
///
/// Records come from a pool of 65,536 made once per process (`RenderWorld::InitStaticPool`); when the pool
/// is used up they come from the heap, and each goes back where it came from (`DestroyPooled`). The entity
/// holds one reference to its mesh. Render thread only.

#include "core/Array.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

#include <cstdint>

namespace corelib {

class LightedMesh;

struct RenderStaticMeshObj : public TArray<RenderStaticMeshObj*> {
    RenderStaticMeshObj() = default;
    ~RenderStaticMeshObj() override = default;

    LightedMesh* mesh = nullptr;
    Vector3<double> pos{0, 0, 0};
    float ypr[3] = {0, 0, 0};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    Matrix4_<float> matrix{};
    /// The landscape's placement of the entity in its block.
    int32_t placement0 = 0;
    int32_t placement1 = -1;

    /// Frees owned child storage, counts one record less in use and returns the record to the pool (when it
    /// lies in it) or the heap. The mesh and the children are the caller's to release first.
    static void DestroyPooled(RenderStaticMeshObj* entity);
};

}  // namespace corelib
