#include "3d/mesh/MeshHooks.h"

#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "context/ContextHooks.h"
#include "core/Event.h"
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

}  // namespace

void InstallMeshHooks() {
    static MeshDispatcher dispatcher;
    g_OnStartUp.Subscribe(&dispatcher, &dispatcher, MeshDispatcher::OnStartUp);
    g_contextHooks.clearGroundMaskLists = clearGroundMaskLists;
}

}  // namespace corelib
