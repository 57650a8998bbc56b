#pragma once
/// A small immediate renderer of triangle lists of `Vertex_P4T` with 16-bit indices, drawn with the
/// program "TracersShaderGrassPass" (the "$core/shaders/Tracers" shader of both stages, with the context's
/// defines of each stage) into whatever target and state are current.
///
/// Its device objects, the dynamic vertex buffer "RManTriListV2" and the dynamic 16-bit index buffer
/// "RManTriListI2", are made on first use and follow the device's release and restore from then on. Each
/// list is written into fresh buffer memory, so an earlier draw keeps the contents it was issued with.
/// An index count that is not a multiple of 3 draws only the whole triangles. Render thread only.

#include <cstdint>

#include "vegetation/grass/GrassMask.h"

namespace vegetation {

void render_trilist(const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices, int indexCount);

/// The renderer's program, or null before its first use or without a device (for tests).
void* triListProgram();

}  // namespace vegetation
