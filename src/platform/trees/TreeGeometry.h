#pragma once
/// The records a loaded species offers: materials, per-level triangle sets of branches, fronds and leaf
/// meshes, per-level leaf cards, both billboards, collision objects and the level-of-detail profile.
///
/// Every array is checked at load: per-vertex arrays hold exactly vertexCount entries (times the values a
/// vertex has), an optional array is either empty or complete, every draw call lies inside its level's
/// indices (or cards) and vertices, every index names a vertex of its level, every material index names a
/// material, and each level has at most one draw call a material, the calls back to back from the first
/// index (card) to the last. Lengths are metres once loaded; the profile holds squared metres.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/trees/SInstanceLod.h"
#include "platform/trees/TreeTypes.h"

namespace SpeedTree {

/// Texture layers of a material.
enum class TextureLayer : int { Diffuse = 0, Normal = 1, Specular = 2, DetailDiffuse = 3, DetailNormal = 4 };
inline constexpr int kTextureLayerCount = 5;

struct SMaterial {
    Vec4 ambient{1, 1, 1, 1};
    Vec4 diffuse{1, 1, 1, 1};
    Vec4 specular{0, 0, 0, 1};
    Vec4 emissive{0, 0, 0, 1};
    /// In record order: shininess, light scalar, alpha scalar, ambient contrast, transmission shadow,
    /// transmission view dependency.
    std::array<float, 6> scalars{30.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f};
    /// File names of the five layers (at most 255 characters; empty: no texture).
    std::array<std::string, kTextureLayerCount> textures;
};

struct SDrawCall {
    std::uint32_t material = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
};

/// One level of detail of branches, fronds or leaf meshes. Indices are relative to the level's vertices.
struct SIndexedTriangles {
    std::vector<SDrawCall> drawCalls;
    std::vector<std::uint16_t> indices16;  ///< used when indices32 is empty
    std::vector<std::uint32_t> indices32;  ///< empty when the level has 16-bit indices
    std::uint32_t vertexCount = 0;
    std::vector<float> positions;          ///< 3 a vertex
    std::vector<float> lodPositions;       ///< 3 a vertex, or empty: the positions serve
    std::vector<std::uint8_t> normals;     ///< 3 a vertex
    std::vector<std::uint8_t> tangents;    ///< 3 a vertex
    std::vector<float> texCoordsDiffuse;   ///< 2 a vertex
    std::vector<float> texCoordsDetail;    ///< 2 a vertex, or empty
    std::vector<float> texCoordsSecond;    ///< 2 a vertex (fronds), or empty
    std::vector<std::uint8_t> ambientOcclusion;  ///< 1 a vertex, or empty
    float windScalar = 0.0f;
    std::vector<std::uint8_t> windData;    ///< 6 a vertex, or empty

    bool HasGeometry() const { return vertexCount > 0 && !drawCalls.empty(); }
    bool Has32BitIndices() const { return !indices32.empty(); }
    std::size_t IndexCount() const { return Has32BitIndices() ? indices32.size() : indices16.size(); }
    std::uint32_t Index(std::size_t i) const { return Has32BitIndices() ? indices32[i] : indices16[i]; }
};

struct SLeafCardDrawCall {
    std::uint32_t material = 0;
    std::uint32_t firstCard = 0;
    std::uint32_t cardCount = 0;
};

/// One level of detail of leaf cards: camera-facing quads around their centres.
struct SLeafCards {
    static constexpr int kCorners = 4;

    std::vector<SLeafCardDrawCall> drawCalls;
    std::uint32_t cardCount = 0;
    std::vector<float> centres;                  ///< 3 a card
    std::vector<float> sizes;                    ///< 2 a card: width, height
    std::vector<float> scales;                   ///< 2 a card: c0, c1
    std::vector<float> pivots;                   ///< 2 a card, in card units (-0.5 .. 0.5)
    std::vector<std::uint8_t> ambientOcclusion;  ///< 1 a card, or empty
    std::vector<std::uint8_t> windData;          ///< 5 a card, or empty
    std::vector<std::uint8_t> normals;           ///< 3 a corner
    std::vector<std::uint8_t> tangents;          ///< 3 a corner
    std::vector<float> texCoords;                ///< 2 a corner
    std::vector<float> extras;                   ///< 1 a corner, or empty
    float windScalar = 0.0f;

    bool HasGeometry() const { return cardCount > 0 && !drawCalls.empty(); }
};

/// Upright billboards seen from a ring of directions.
struct SVerticalBillboards {
    float width = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    std::vector<float> texCoords;  ///< 4 an image: u, v of one corner, then width and height in texture space

    int NumImages() const { return static_cast<int>(texCoords.size() / 4); }
};

/// The billboard seen from above.
struct SHorizontalBillboard {
    bool present = false;
    std::array<Vec3, 4> corners;
    std::array<float, 4> texCoords{0, 0, 0, 0};
};

/// A sphere of the trunk or a large limb.
struct SCollisionObject {
    Vec3 centre;
    float radius = 0.0f;
};

/// Level-of-detail profile, squared metres: high-detail 3D, low-detail 3D, billboard start, billboard
/// final; the two ranges are low - high and final - start.
struct SLodProfile {
    float highDetail3d = 0.0f;
    float lowDetail3d = 0.0f;
    float billboardStart = 0.0f;
    float billboardFinal = 0.0f;
    float range3d = 0.0f;
    float rangeBillboard = 0.0f;
    bool valid = false;
};

struct SGeometry {
    std::vector<SMaterial> materials;
    std::vector<SIndexedTriangles> branches;
    std::vector<SIndexedTriangles> fronds;
    std::vector<SLeafCards> leafCards;
    std::vector<SIndexedTriangles> leafMeshes;
    SVerticalBillboards verticalBillboards;
    SHorizontalBillboard horizontalBillboard;
    std::uint32_t billboardMaterial = 0;

    bool HasBranches() const { return !branches.empty(); }
    bool HasFronds() const { return !fronds.empty(); }
    bool HasLeafCards() const { return !leafCards.empty(); }
    bool HasLeafMeshes() const { return !leafMeshes.empty(); }
    bool HasVerticalBillboards() const { return verticalBillboards.NumImages() > 0; }
    bool HasHorizontalBillboard() const { return horizontalBillboard.present; }
    /// Levels of a mesh kind (0 when the species lacks it).
    int NumLods(MeshKind kind) const;
};

}  // namespace SpeedTree
