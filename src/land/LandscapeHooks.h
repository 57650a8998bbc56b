#pragma once
/// Joins the landscape to the engine when the library starts: the render world's frame entries (pre-render,
/// drawing, statics, view distance), the sky's questions about the landscape, map loading's landscape
/// factory and the landscape's settings. Called by the attach step; a second call changes nothing.

namespace land {

void InstallLandscapeHooks();

}  // namespace land
