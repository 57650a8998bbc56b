/*
 * Describes the tree vertex formats to the graphics layer and packs species geometry into them.
 * Each element list must agree byte for byte with the vertex struct that the matching fill
 * function writes. The fill functions share small helpers that copy triples, pack bytes and supply
 * defaults for absent arrays. They write straight into the caller's buffer without a bounds check,
 * so it must already have room for every vertex.
 */
#include "vegetation/trees/TreeVertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SpeedTree {
namespace {

using corelib::HALVERTEXELEMENT;

constexpr std::uint8_t kNoOcclusion = 255;
constexpr std::uint8_t kWindRest = 127;
// Wind record sizes: a triangle vertex has six bytes and a card five. The first four are copied
// into the vertex's wind bytes, and leaf meshes and cards read the later ones separately.
constexpr std::size_t kTriangleWindBytes = 6;
constexpr std::size_t kCardWindBytes = 5;
/// Card corners in card units, in vertex order.
constexpr float kCorners[SLeafCards::kCorners][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};

// Elements that are not per instance keep the classification and step rate a default
// HALVERTEXELEMENT has.
HALVERTEXELEMENT element(std::uint16_t stream, std::uint16_t offset, std::uint8_t type, std::uint8_t usage,
                         std::uint8_t usageIndex, bool perInstance = false) {
    HALVERTEXELEMENT e;
    e.stream = stream;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    e.usageIndex = usageIndex;
    if (perInstance) {
        e.classification = corelib::HAL_INPUT_PER_INSTANCE_DATA;
        e.instanceStepRate = 1;
    }
    return e;
}

HALVERTEXELEMENT texcoord(std::uint16_t offset, std::uint8_t type, std::uint8_t index) {
    return element(0, offset, type, corelib::HALDECLUSAGE_TEXCOORD, index);
}

/// The instance elements (when asked) and the end marker.
std::vector<HALVERTEXELEMENT> finish(std::vector<HALVERTEXELEMENT> list, bool instancing) {
    if (instancing) {
        // The second element starts at 16 because the first is four floats. Indices 5 and 6 follow
        // the highest index the mesh lists use, which is 4.
        list.push_back(element(1, 0, corelib::HALDECLTYPE_FLOAT4, corelib::HALDECLUSAGE_TEXCOORD, 5, true));
        list.push_back(element(1, 16, corelib::HALDECLTYPE_FLOAT4, corelib::HALDECLUSAGE_TEXCOORD, 6, true));
    }
    list.push_back(HALVERTEXELEMENT{});
    return list;
}

void copy3(float* out, const std::vector<float>& values, std::size_t i) {
    out[0] = values[3 * i];
    out[1] = values[3 * i + 1];
    out[2] = values[3 * i + 2];
}

/// Three bytes of an array of triples and a fourth byte.
void bytes4(std::uint8_t* out, const std::vector<std::uint8_t>& triples, std::size_t i, std::uint8_t fourth) {
    out[0] = triples[3 * i];
    out[1] = triples[3 * i + 1];
    out[2] = triples[3 * i + 2];
    out[3] = fourth;
}

// `each` is the record size in the source, while four bytes are copied whatever its value. With
// six-byte records, vertex 3 reads bytes 18 to 21.
void windBytes(std::uint8_t* out, const std::vector<std::uint8_t>& wind, std::size_t i, std::size_t each) {
    if (wind.empty()) {
        std::memset(out, 0, 4);
    } else {
        std::memcpy(out, &wind[each * i], 4);
    }
}

std::uint8_t occlusion(const std::vector<std::uint8_t>& ao, std::size_t i) {
    return ao.empty() ? kNoOcclusion : ao[i];
}

/// The parts branches and fronds share; the second coordinate pair comes from `second` (may be empty).
std::size_t fillBranchLayout(const SIndexedTriangles& t, const std::vector<float>& second, MySBranchVertex* out) {
    const bool hasWind = !t.windData.empty();
    for (std::size_t i = 0; i < t.vertexCount; ++i) {
        MySBranchVertex& v = out[i];
        copy3(v.position, t.positions, i);
        // A level without LOD positions repeats its own positions, so the two positions in the
        // vertex coincide.
        copy3(v.lodPositionAndWind, t.lodPositions.empty() ? t.positions : t.lodPositions, i);
        v.lodPositionAndWind[3] = hasWind ? t.windScalar : 0.0f;
        v.texCoords[0] = t.texCoordsDiffuse[2 * i];
        v.texCoords[1] = t.texCoordsDiffuse[2 * i + 1];
        v.texCoords[2] = second.empty() ? 0.0f : second[2 * i];
        v.texCoords[3] = second.empty() ? 0.0f : second[2 * i + 1];
        bytes4(v.normalAndOcclusion, t.normals, i, occlusion(t.ambientOcclusion, i));
        bytes4(v.tangent, t.tangents, i, 0);
        windBytes(v.wind, t.windData, i, kTriangleWindBytes);
    }
    return t.vertexCount;
}

}  // namespace

// Byte 0 gives -10 and byte 255 gives 10. The formula has no byte that lands on zero: 127 would
// give about -0.04, so it is mapped to exactly 0 as the rest value.
float TreeVertexLayout::WindValue(std::uint8_t b) {
    return b == kWindRest ? 0.0f : (float(b) / 127.5f - 1.0f) * 10.0f;
}

// The offsets follow the member order of MySBranchVertex: 12 for the LOD position, 28 for the
// coordinates, then 44, 48 and 52 for the byte groups. The static_assert checks only the total
// size, so swapping members there needs the same change here.
std::vector<HALVERTEXELEMENT> TreeVertexLayout::BranchElements(bool instancing) {
    using namespace corelib;
    return finish({element(0, 0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_POSITION, 0), texcoord(12, HALDECLTYPE_FLOAT4, 0),
                   texcoord(28, HALDECLTYPE_FLOAT4, 1), texcoord(44, HALDECLTYPE_UBYTE4N, 2),
                   texcoord(48, HALDECLTYPE_UBYTE4N, 3), texcoord(52, HALDECLTYPE_UBYTE4N, 4)},
                  instancing);
}

// Unlike the branch layout, the byte groups come before the coordinates, and the position takes
// four floats because its last one carries a wind value.
std::vector<HALVERTEXELEMENT> TreeVertexLayout::LeafMeshElements(bool instancing) {
    using namespace corelib;
    return finish({element(0, 0, HALDECLTYPE_FLOAT4, HALDECLUSAGE_POSITION, 0), texcoord(16, HALDECLTYPE_FLOAT4, 0),
                   texcoord(32, HALDECLTYPE_UBYTE4N, 1), texcoord(36, HALDECLTYPE_UBYTE4N, 2),
                   texcoord(40, HALDECLTYPE_UBYTE4N, 3), texcoord(44, HALDECLTYPE_FLOAT2, 4)},
                  instancing);
}

// The three byte groups sit at 16, 20 and 24, directly after the centre; the corner offsets at 28
// and the coordinates at 44 follow.
std::vector<HALVERTEXELEMENT> TreeVertexLayout::LeafCardElements(bool instancing) {
    using namespace corelib;
    return finish({element(0, 0, HALDECLTYPE_FLOAT4, HALDECLUSAGE_POSITION, 0), texcoord(16, HALDECLTYPE_UBYTE4N, 0),
                   texcoord(20, HALDECLTYPE_UBYTE4N, 1), texcoord(24, HALDECLTYPE_UBYTE4N, 2),
                   texcoord(28, HALDECLTYPE_FLOAT4, 3), texcoord(44, HALDECLTYPE_FLOAT4, 4)},
                  instancing);
}

std::vector<HALVERTEXELEMENT> TreeVertexLayout::BillboardElements(bool signedShorts) {
    using namespace corelib;
    return {element(0, 0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_POSITION, 0),
            element(1, 0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_TEXCOORD, 0, true),
            element(1, 12, signedShorts ? HALDECLTYPE_SHORT2 : HALDECLTYPE_USHORT2N, HALDECLUSAGE_TEXCOORD, 1, true),
            HALVERTEXELEMENT{}};
}

// Differs from FillFronds only in the source of the second coordinate pair; if that array is
// empty, the pair is 0, 0.
std::size_t TreeVertexLayout::FillBranches(const SIndexedTriangles& level, MySBranchVertex* out) {
    return fillBranchLayout(level, level.texCoordsDetail, out);
}

std::size_t TreeVertexLayout::FillFronds(const SIndexedTriangles& level, MySFrondVertex* out) {
    return fillBranchLayout(level, level.texCoordsSecond, out);
}

std::size_t TreeVertexLayout::FillLeafMeshes(const SIndexedTriangles& t, MySLeafMeshVertex* out) {
    const bool hasWind = !t.windData.empty();
    for (std::size_t i = 0; i < t.vertexCount; ++i) {
        MySLeafMeshVertex& v = out[i];
        // Null when the level has no wind data; the reads of bytes 4 and 5 below depend on this
        // test.
        const std::uint8_t* wind = hasWind ? &t.windData[kTriangleWindBytes * i] : nullptr;
        copy3(v.positionAndWind, t.positions, i);
        v.positionAndWind[3] = wind ? WindValue(wind[4]) : 0.0f;
        copy3(v.lodPositionAndWind, t.lodPositions.empty() ? t.positions : t.lodPositions, i);
        v.lodPositionAndWind[3] = hasWind ? t.windScalar : 0.0f;
        bytes4(v.normalAndOcclusion, t.normals, i, occlusion(t.ambientOcclusion, i));
        // Any non-zero flag byte becomes 255, which the normalised format turns into 1.0.
        bytes4(v.tangentAndFlag, t.tangents, i, wind && wind[5] != 0 ? 255 : 0);
        windBytes(v.wind, t.windData, i, kTriangleWindBytes);
        v.texCoords[0] = t.texCoordsDiffuse[2 * i];
        v.texCoords[1] = t.texCoordsDiffuse[2 * i + 1];
    }
    return t.vertexCount;
}

// Expands each card into four consecutive vertices, so `out` needs room for four times cardCount.
std::size_t TreeVertexLayout::FillLeafCards(const SLeafCards& cards, MySLeafCardVertex* out, bool yAxisUp) {
    const bool hasWind = !cards.windData.empty();
    std::size_t written = 0;
    for (std::size_t n = 0; n < cards.cardCount; ++n) {
        const float w = cards.sizes[2 * n];
        const float h = cards.sizes[2 * n + 1];
        const float c0 = cards.scales[2 * n];
        const float c1 = cards.scales[2 * n + 1];
        const float px = cards.pivots[2 * n];
        const float py = cards.pivots[2 * n + 1];
        // Testing c1 first gives 0 when both scales are zero, avoiding 0 / 0. Otherwise scales of
        // 2 and 1 give 0.5.
        const float ratio = c1 == 0.0f ? 0.0f : (c0 == c1 ? 1.0f : c1 / c0);
        // Distance from the pivot to the farthest corner, before any scale is applied. A 2 by 2
        // card with its pivot at (0, 0) gives about 1.414; moving the pivot to (0, -0.5) gives
        // about 2.236.
        float radius = 0.0f;
        for (const auto& corner : kCorners) {
            const float dx = (corner[0] - px) * w;
            const float dy = (corner[1] - py) * h;
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
        }
        const std::uint8_t* wind = hasWind ? &cards.windData[kCardWindBytes * n] : nullptr;
        for (int k = 0; k < SLeafCards::kCorners; ++k) {
            // Normals, tangents, coordinates and extras are stored per corner and use c; centres,
            // wind and occlusion are stored per card and use n.
            const std::size_t c = SLeafCards::kCorners * n + k;
            MySLeafCardVertex& v = out[written++];
            copy3(v.centreAndWind, cards.centres, n);
            v.centreAndWind[3] = wind ? WindValue(wind[4]) : 0.0f;
            bytes4(v.normalAndOcclusion, cards.normals, c, occlusion(cards.ambientOcclusion, n));
            bytes4(v.tangent, cards.tangents, c, 0);
            windBytes(v.wind, cards.windData, n, kCardWindBytes);
            // The offsets include the first scale, unlike the radius. With w 2, px 0 and c0 0.5,
            // corner 0 lies at -0.5 across.
            const float across = (kCorners[k][0] - px) * w * c0;
            const float up = (kCorners[k][1] - py) * h * c0;
            v.offsets[0] = yAxisUp ? up : across;
            v.offsets[1] = yAxisUp ? across : up;
            v.offsets[2] = ratio;
            v.offsets[3] = hasWind ? cards.windScalar : 0.0f;
            v.texCoords[0] = cards.texCoords[2 * c];
            v.texCoords[1] = cards.texCoords[2 * c + 1];
            v.texCoords[2] = cards.extras.empty() ? 0.0f : cards.extras[c];
            v.texCoords[3] = radius;
        }
    }
    return written;
}

}  // namespace SpeedTree
