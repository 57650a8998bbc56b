#include "3d/mesh/MeshHooks.h"

#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/LODMesh.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "context/ContextHooks.h"
#include "core/Event.h"
#include "frame/shadow/I_Shadows.h"
#include "render/TRenderManager.h"

namespace corelib {

namespace {

/// The mesh code's listener of the render context's events.
class MeshDispatcher : public accessor {
public:
    static void OnStartUp(void*) { InitMeshSliders(); }
};

/// Frame end: the hierarchical meshes' ground-mask queue, then the single meshes'.
void clearGroundMaskLists() {
    HierMeshObj::ClearGroundMaskList();
    MeshObj::ClearGroundMaskList();
}

/// The far distance of the cascade being drawn, 0 without one.
float shadowCascadeDistance() {
    constexpr int kCascades = 4;
    I_Shadows* shadows = GetGlobalShadowsObject();
    const int cascade = shadows ? shadows->GetCurrentCascade() : -1;
    if (cascade < 0 || cascade >= kCascades) {
        return 0.0f;
    }
    const float inverse = shadows->GetInvShadowDistances()[cascade];
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

}  // namespace

void InstallMeshHooks() {
    meshDrawHooks().shadowCascadeDistance = shadowCascadeDistance;
    static MeshDispatcher dispatcher;
    g_OnStartUp.Subscribe(&dispatcher, &dispatcher, MeshDispatcher::OnStartUp);
    g_contextHooks.clearGroundMaskLists = clearGroundMaskLists;
}

}  // namespace corelib
