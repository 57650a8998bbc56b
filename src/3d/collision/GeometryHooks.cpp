// Gives the mesh geometry its collision blocks and height-map meshes: the hooks are in place once the
// library is loaded, before any geometry file is read.

#include "3d/collision/CollBlock.h"
#include "3d/hmap/HeightMapMesh.h"
#include "3d/mesh/GeometryExtensions.h"
#include "3d/mesh/Skin.h"
#include "3d/mesh/SkinLOD.h"

namespace corelib {

namespace {

CollBlock* createBlock() {
    return new CollBlock();
}

void destroyBlock(CollBlock* block) {
    delete block;
}

void loadBlock(CollBlock* block, SectFile& file, int b) {
    block->Load(file, b);
}

/// The first face group of LOD 0; the geometry has checked that it exists and has planes.
HeightMapMesh* createHeightMap(const Skin& skin) {
    const MeshGeomBlock& group = skin.lodArray[0].groups[0];
    return new HeightMapMesh(group.VertexCount(), group.vertexData.vertices.data(), group.FaceCount(), group.faces.data,
                             group.planes.data);
}

void destroyHeightMap(HeightMapMesh* mesh) {
    delete mesh;
}

/// Installs the hooks when the library loads; it only stores function pointers, whatever runs first.
struct HookInstaller {
    HookInstaller() {
        GeometryExtensionHooks& hooks = geometryExtensionHooks();
        hooks.createBlock = createBlock;
        hooks.destroyBlock = destroyBlock;
        hooks.loadBlock = loadBlock;
        hooks.createHeightMap = createHeightMap;
        hooks.destroyHeightMap = destroyHeightMap;
    }
};

const HookInstaller g_installer;

}  // namespace

}  // namespace corelib
