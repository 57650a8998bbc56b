#pragma once
/// Joins the forest to the engine when the library starts: the landscape's forest entries (make, destroy,
/// pre-render), the render world's tree entries (present, update, draw) and the land drawing's per-block
/// tree texture. Called by the attach step; a second call changes nothing.

namespace forest {

void InstallForestHooks();

}  // namespace forest
