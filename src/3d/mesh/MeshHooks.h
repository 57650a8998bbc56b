#pragma once
/// Joins the mesh code to the render context: the mesh settings are made on its start-up event, and its
/// frame end empties the single meshes' ground-mask queue and their frame light list. Called by the
/// library's attach step; a second call changes nothing.

namespace corelib {

void InstallMeshHooks();

}  // namespace corelib
