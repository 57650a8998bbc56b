#pragma once
/// The stock rock template of cliff walls: a mesh of 21 rows (heights) x 41 columns (runs) of vertices,
/// vertex 41 h + r at (10 depth(h, r), 10 r, 10 h) with the normals and tangents of that surface, in one
/// face group. Depth is 0 .. 20 mesh units, rough in both directions and the same at both ends of a run so
/// that walls repeat without a seam.

#include "writers/MeshWriter.h"

namespace assetgen {

/// Depth of template sample (h, r) in mesh units.
float cliffTemplateDepth(int h, int r);
MeshDescription cliffTemplateMesh();

}  // namespace assetgen
