#pragma once
/// A collision block made from convex parts without a file on disk: the parts are written as the text form
/// of collision sections and read back through the in-memory form of section files, as block 0.

#include "3d/collision/CollBlock.h"
#include "writers/MeshCollision.h"

#include <vector>

namespace dornel::test {

/// Loads the parts into block (every fault is the loader's fatal error).
void loadCollisionBlock(corelib::CollBlock& block, const std::vector<assetgen::CollisionPartData>& parts);

}  // namespace dornel::test
