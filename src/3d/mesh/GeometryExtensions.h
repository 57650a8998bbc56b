#pragma once
/// The collision blocks and height-map meshes that a geometry file carries are read and built by the
/// collision code; the geometry holds them through these hooks, which that code installs before meshes
/// load. Without hooks the geometry still checks its collision sections ("[CoCommon]" and the blocks'
/// "ParentBone") but keeps no blocks, and has no height-map mesh.

namespace corelib {

struct CollBlock;
class HeightMapMesh;
class SectFile;
class Skin;

struct GeometryExtensionHooks {
    /// A reset block (radius -1, no parts), owned by the caller.
    CollBlock* (*createBlock)() = nullptr;
    void (*destroyBlock)(CollBlock* block) = nullptr;
    /// Reads block number b of the file into block; every error is fatal.
    void (*loadBlock)(CollBlock* block, SectFile& file, int b) = nullptr;
    /// Builds the height-map mesh of the first face group of LOD 0, or null.
    HeightMapMesh* (*createHeightMap)(const Skin& skin) = nullptr;
    void (*destroyHeightMap)(HeightMapMesh* mesh) = nullptr;
};

GeometryExtensionHooks& geometryExtensionHooks();

}  // namespace corelib
