#pragma once
/// Raised by every mesh about to be drawn, with the object, its kind (1 hierarchical, 0 single or skinned)
/// and its object matrix; the landscape's grass listens. Raised only while it has listeners. Render
/// thread only.

#include "core/Event.h"
#include "core/Matrix4.h"

namespace corelib {

class LightedMesh;

struct MeshPreRenderInfo {
    LightedMesh* object;
    int kind;
    const Matrix4_<float>* matrix;
};

extern constinit event<const MeshPreRenderInfo*> g_MeshPreRenderEvent;

/// Raises the event when it has listeners.
void RaiseMeshPreRender(LightedMesh* object, int kind, const Matrix4_<float>& matrix);

}  // namespace corelib
