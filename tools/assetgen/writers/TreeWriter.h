#pragma once
/// Writes tree species files. The writer knows the format from its layout alone (signature "DNTR",
/// version 1, the sections in order: extents, level-of-detail profile, wind, materials, collision
/// spheres, billboards, branch, frond and leaf-mesh levels, leaf-card levels; little-endian) and shares no
/// code with the engine's reader. It writes what it is given, also counts that do not match their arrays,
/// so tests can show how the reader refuses a damaged file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct TreeMaterialDesc {
    std::array<float, 4> ambient{1, 1, 1, 1};
    std::array<float, 4> diffuse{1, 1, 1, 1};
    std::array<float, 4> specular{0.1f, 0.1f, 0.1f, 1};
    std::array<float, 4> emissive{0, 0, 0, 1};
    /// Shininess, light scalar, alpha scalar, ambient contrast, transmission shadow, view dependency.
    std::array<float, 6> scalars{20.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f};
    /// Diffuse, normal, specular, detail diffuse, detail normal file names.
    std::array<std::string, 5> textures;
};

struct TreeDrawCallDesc {
    uint32_t material = 0;
    uint32_t first = 0;  ///< first index (triangles) or first card
    uint32_t count = 0;  ///< index count or card count
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

/// One level of branches, fronds or leaf meshes. Optional arrays are written when not empty.
struct TreeTriangleLevelDesc {
    uint32_t vertexCount = 0;
    float windScalar = 0.0f;
    bool indices32 = false;
    std::vector<uint32_t> indices;
    std::vector<TreeDrawCallDesc> calls;
    std::vector<float> positions, lodPositions;
    std::vector<uint8_t> normals, tangents;
    std::vector<float> uv, detailUv, secondUv;
    std::vector<uint8_t> occlusion, wind;  ///< 1 and 6 a vertex
};

/// One level of leaf cards.
struct TreeCardLevelDesc {
    uint32_t cardCount = 0;
    float windScalar = 0.0f;
    std::vector<TreeDrawCallDesc> calls;
    std::vector<float> centres, sizes, scales, pivots;
    std::vector<uint8_t> occlusion, wind;  ///< 1 and 5 a card
    std::vector<uint8_t> normals, tangents;  ///< 3 a corner
    std::vector<float> uv, extras;           ///< 2 and 1 a corner
};

struct TreeSpeciesDesc {
    std::array<float, 6> extents{};  ///< min x, y, z, max x, y, z
    bool profileValid = true;
    std::array<float, 4> profile{};  ///< high 3D, low 3D, billboard start, billboard final distances
    std::array<float, 19> wind{};    ///< direction, then the 16 tuning values
    std::vector<TreeMaterialDesc> materials;
    std::vector<std::array<float, 4>> collision;  ///< centre, radius
    uint32_t billboardMaterial = 0;
    float billboardWidth = 0, billboardBottom = 0, billboardTop = 0;
    std::vector<std::array<float, 4>> billboardImages;  ///< u, v of the top-left corner, width, height
    bool horizontalBillboard = false;
    std::array<float, 12> horizontalCorners{};
    std::array<float, 4> horizontalCoords{};
    std::vector<TreeTriangleLevelDesc> branches, fronds, leafMeshes;
    std::vector<TreeCardLevelDesc> cards;

    /// Written in place of the true counts when set (for damaged files).
    std::optional<uint32_t> materialCountField;
    std::optional<uint32_t> branchLevelCountField;
    std::string trailing;  ///< bytes written after the end
    std::string signature = "DNTR";
    uint32_t version = 1;
};

std::string writeTreeSpecies(const TreeSpeciesDesc& species);

}  // namespace assetgen
