#pragma once
/// The species file format and its reader.
///
/// A species file is little-endian: the signature "DNTR", the version (u32, 1), then in order:
/// - extents: min x, y, z, max x, y, z (6 f32);
/// - level-of-detail profile: valid (u8), high-detail 3D, low-detail 3D, billboard start, billboard final
///   distances (4 f32, ascending when valid);
/// - wind: direction (3 f32), then the 16 tuning values of `CWind::SParams` in declaration order (f32);
/// - materials: count (u32, at most kMaxMaterials), each: ambient, diffuse, specular, emissive (4 x 4 f32),
///   6 scalars (f32), 5 texture names (u8 length, then that many bytes);
/// - collision objects: count (u32, at most kMaxCollisionObjects), each: centre (3 f32), radius (f32);
/// - billboards: material (u32), width, bottom, top (3 f32), image count (u32, at most kMaxBillboardImages),
///   each image's rectangle (4 f32); horizontal present (u8), four corners (12 f32), texture coordinates
///   (4 f32);
/// - branches, fronds, leaf meshes: each a level count (u32, at most 5) and the levels:
///   vertex count (u32), flags (u32, `TriangleFlag`), wind scalar (f32), index count (u32), the indices
///   (u16, or u32 with the 32-bit flag), draw-call count (u32), each call 5 u32 (material, first index,
///   index count, first vertex, vertex count), then the vertex arrays: positions (3 f32), LOD positions
///   (3 f32, with its flag), normals (3 u8), tangents (3 u8), diffuse coordinates (2 f32), detail
///   coordinates (2 f32, flag), second coordinates (2 f32, flag), ambient occlusion (u8, flag), wind
///   data (6 u8, flag);
/// - leaf cards: a level count (u32, at most 5) and the levels: card count (u32), flags (u32,
///   `CardFlag`), wind scalar (f32), draw-call count (u32), each call 3 u32 (material, first card, card
///   count), then per card centres (3 f32), sizes (2 f32), scales (2 f32), pivots (2 f32), ambient
///   occlusion (u8, flag), wind data (5 u8, flag), then per corner (4 a card) normals (3 u8), tangents
///   (3 u8), texture coordinates (2 f32), extras (f32, flag);
/// and nothing after. Lengths are in the file's units (feet for the stock species); `CCore::LoadTree`
/// scales them. Every count is checked against the bytes left before anything is allocated, every value
/// against the rules of TreeGeometry.h, and every float must be finite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/trees/CWind.h"
#include "platform/trees/TreeGeometry.h"

namespace SpeedTree {

struct TreeFile {
    static constexpr char kSignature[4] = {'D', 'N', 'T', 'R'};
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxMaterials = 256;
    static constexpr std::uint32_t kMaxCollisionObjects = 1024;
    static constexpr std::uint32_t kMaxBillboardImages = 256;

    enum TriangleFlag : std::uint32_t {
        kLodPositions = 1,
        kDetailCoords = 2,
        kSecondCoords = 4,
        kAmbientOcclusion = 8,
        kWindData = 16,
        kIndices32 = 32,
    };
    enum CardFlag : std::uint32_t {
        kCardAmbientOcclusion = 1,
        kCardWindData = 2,
        kCardExtras = 4,
    };

    /// Everything a file holds, in file units.
    struct Contents {
        SGeometry geometry;
        CExtents extents;
        SLodProfile profileDistances;  ///< distances, not yet squared; the ranges are left 0
        CWind::SParams wind;
        std::vector<SCollisionObject> collisionObjects;
    };

    /// Reads a whole file; on failure returns false with the reason in `error` and `out` unspecified.
    static bool Read(const std::uint8_t* data, std::size_t size, Contents& out, std::string& error);
};

}  // namespace SpeedTree
