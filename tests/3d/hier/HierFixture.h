#pragma once
// Hierarchical mesh files in memory: part geometries and `.him` files written by the asset writers, loaded
// through the object model and released with the fixture.
#include "3d/hier/HIM.h"
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/MeshFixture.h"
#include "writers/HimWriter.h"

#include <string>

namespace dornel::test {

class HierFiles : public MeshFiles {
protected:
    /// Writes a part geometry as "$test/hier/<name>.msh".
    void part(const std::string& name, const assetgen::MeshDescription& mesh);
    /// Writes the description under a fresh name in "$test/hier/" and answers the path.
    std::string him(const assetgen::HimDescription& him, bool binary = false);
    /// The loaded file object, or null (released with the fixture).
    corelib::HIM* loadHim(const std::string& path);
    /// The error lines of loading the bytes as a `.him` (joined by " | "), or "" when it loaded.
    std::string himError(const std::string& bytes);
    std::string himError(const assetgen::HimDescription& him) { return himError(assetgen::HimWriter::text(him)); }
    /// A new instance loaded from path (released with the fixture).
    corelib::HierMeshObj* instance(const std::string& path);
    corelib::HierMeshObj* fresh();
};

/// A box from lo to hi in one LOD with the material line name and the given far distance.
assetgen::MeshDescription boxPart(std::array<float, 3> lo, std::array<float, 3> hi, const std::string& name = "skin",
                                  float farDistance = 0.0f);

/// Root, then A and B under the root and C under A, each a unit box; A at (1, 0, 0), B at (0, 2, 0) and C at
/// (0, 0, 3) in A's frame.
assetgen::HimDescription treeOfFour();

}  // namespace dornel::test
