#pragma once
/// Joins the render world's frame to the world parts it draws: the HDR object and shadows (through the
/// frame's own seams) and the meshes' queued entries: the meshes append instance
/// matrices and chain instance records through the render queue and their materials, and the flush reads a
/// LOD's draw entry (its buffers, index range and box instances) as a chunk to draw. Called by the attach
/// step; a second call changes nothing.

namespace dornel::engine {

void InstallFrameJoin();

}  // namespace dornel::engine
