#pragma once
/// Vertex layouts of tree geometry: one vertex type for branches and fronds, one for leaf meshes, one for
/// leaf cards (four corners a card), each with its declaration element list, and the billboard layout.
///
/// Every mesh list may carry the two per-instance elements of `MyTreeInstanceVertex` in stream 1 (texture
/// coordinates 5 and 6, step rate 1) and ends with the end marker. Normals, tangents, occlusion and wind
/// bytes are normalised bytes; an array the level lacks takes its stated default (occlusion 255, the rest
/// 0), and the level's wind scalar is written only when the level has wind data. The fill functions write
/// one vertex per vertex of the level in its order (four per card for leaf cards) and return how many.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "HAL/d3d11/VertexDeclaration.h"
#include "platform/trees/SpeedTree.h"

namespace SpeedTree {

/// Branch and frond vertex, 56 bytes.
struct MySBranchVertex {
    float position[3];
    float lodPositionAndWind[4];  ///< LOD position, then the level's wind scalar
    float texCoords[4];           ///< diffuse u, v, then detail u, v (branches) or the second pair (fronds)
    std::uint8_t normalAndOcclusion[4];
    std::uint8_t tangent[4];
    std::uint8_t wind[4];  ///< wind bytes 0 to 3
};
/// Fronds share the branch layout; the second half of the coordinates is the frond's second pair.
using MySFrondVertex = MySBranchVertex;
static_assert(sizeof(MySBranchVertex) == 56);

/// Leaf-mesh vertex, 52 bytes.
struct MySLeafMeshVertex {
    float positionAndWind[4];     ///< position, then the wind value of wind byte 4
    float lodPositionAndWind[4];  ///< LOD position, then the level's wind scalar
    std::uint8_t normalAndOcclusion[4];
    std::uint8_t tangentAndFlag[4];  ///< tangent, then 255 when wind byte 5 is set
    std::uint8_t wind[4];            ///< wind bytes 0 to 3
    float texCoords[2];
};
static_assert(sizeof(MySLeafMeshVertex) == 52);

/// Leaf-card corner vertex, 60 bytes.
struct MySLeafCardVertex {
    float centreAndWind[4];  ///< card centre, then the wind value of the card's wind byte 4
    std::uint8_t normalAndOcclusion[4];
    std::uint8_t tangent[4];
    std::uint8_t wind[4];   ///< the card's wind bytes 0 to 3
    float offsets[4];       ///< corner offset a, offset b, scale ratio, the level's wind scalar
    float texCoords[4];     ///< corner u, v, the corner's extra value, the card's radius
};
static_assert(sizeof(MySLeafCardVertex) == 60);

struct TreeVertexLayout {
    /// Byte strides of the stream-0 vertices.
    static constexpr std::uint32_t kBranchStride = 56;
    static constexpr std::uint32_t kLeafMeshStride = 52;
    static constexpr std::uint32_t kLeafCardStride = 60;
    static constexpr std::uint32_t kBillboardStride = 12;
    static constexpr std::uint32_t kBillboardInstanceStride = 16;

    /// Wind value of a wind byte: 0 for 127, else (b / 127.5 - 1) x 10.
    static float WindValue(std::uint8_t b);

    /// Element lists (end marker included).
    static std::vector<corelib::HALVERTEXELEMENT> BranchElements(bool instancing);
    static std::vector<corelib::HALVERTEXELEMENT> FrondElements(bool instancing) { return BranchElements(instancing); }
    static std::vector<corelib::HALVERTEXELEMENT> LeafMeshElements(bool instancing);
    static std::vector<corelib::HALVERTEXELEMENT> LeafCardElements(bool instancing);
    /// The billboard quads in stream 0 and the 16-byte instance records in stream 1: scale and rotation as
    /// two unsigned normalised shorts, or two signed shorts when `signedShorts` (render type 0).
    static std::vector<corelib::HALVERTEXELEMENT> BillboardElements(bool signedShorts);

    static std::size_t FillBranches(const SIndexedTriangles& level, MySBranchVertex* out);
    static std::size_t FillFronds(const SIndexedTriangles& level, MySFrondVertex* out);
    static std::size_t FillLeafMeshes(const SIndexedTriangles& level, MySLeafMeshVertex* out);
    /// `yAxisUp` selects the order of the corner offsets (the layer's own system is z up).
    static std::size_t FillLeafCards(const SLeafCards& level, MySLeafCardVertex* out,
                                     bool yAxisUp = CCoordSys::IsYAxisUp());
};

}  // namespace SpeedTree
