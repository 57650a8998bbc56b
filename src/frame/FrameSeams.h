#pragma once
/// Joins the render world's frame to the HDR object and the shadow cascades built beside it: fills the HDR,
/// shadow and shadow-creation entries of `FrameHooks` and makes the queued mesh drawing the materials'
/// pending-object draw. Called by the library's attach step; a second call changes nothing.

namespace corelib {

void InstallFrameSeams();

}  // namespace corelib
