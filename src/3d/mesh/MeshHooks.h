#pragma once
/// Joins the mesh code to the render context: the mesh settings are made on its start-up event, and its
/// frame end empties the ground-mask queues and the single meshes' frame light list; in the shadow pass the
/// meshes choose their LOD for at least half the far distance of the cascade being drawn. Called by the
/// library's attach step; a second call changes nothing.

namespace corelib {

void InstallMeshHooks();

}  // namespace corelib
