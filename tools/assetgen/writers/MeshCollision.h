#pragma once
/// Writes the collision mesh of a mesh geometry file: blocks of convex parts, each part with its vertices
/// per frame, its triangles (counter-clockwise seen from outside) and the vertex neighbour graph taken from
/// the triangles' edges. The sections go into a `SectFileWriter`, beside the geometry's own sections.
///
/// Shapes: boxes, prisms and ellipsoids centred anywhere, and any closed convex triangle mesh given
/// whole. The writer shares no code with the engine's reader.

#include "writers/SectFileWriter.h"

#include <array>
#include <string>
#include <vector>

namespace assetgen {

using CollisionPoint = std::array<float, 3>;

struct CollisionPartData {
    std::string name;                                 ///< empty: no `Name` element
    std::string type;                                 ///< "INTERNAL", "EXTERNAL" or empty (both)
    std::vector<std::vector<CollisionPoint>> frames;  ///< the vertices of each frame
    std::vector<std::array<int, 3>> faces;            ///< outward counter-clockwise triangles
};

struct CollisionBlockData {
    int parentBone = -1;  ///< a line of "[Bones]"; below 0 writes no `ParentBone`
    std::vector<CollisionPartData> parts;
};

/// A box of the given centre and half extents: 8 vertices, 12 triangles.
CollisionPartData collisionBox(const CollisionPoint& centre, const CollisionPoint& half, std::string name = {});
/// A prism of sides sides around the z axis (radius, z from zMin to zMax), centred at (cx, cy).
CollisionPartData collisionPrism(int sides, float radius, float zMin, float zMax, float cx = 0, float cy = 0,
                                 std::string name = {});
/// An ellipsoid of rings latitude rings and segments meridians (at least 2 and 3).
CollisionPartData collisionEllipsoid(int rings, int segments, const CollisionPoint& centre, const CollisionPoint& radii,
                                     std::string name = {});

/// Each vertex's neighbours: the other ends of its triangle edges, in increasing order.
std::vector<std::vector<int>> collisionNeighbours(int vertexCount, const std::vector<std::array<int, 3>>& faces);

/// The sections "[CoCommon]", "[CoCommon_b<b>]" and each part's sections.
void writeCollisionSections(SectFileWriter& out, const std::vector<CollisionBlockData>& blocks);
/// The sections of one part (p of block b) alone, for files that test a single section.
void writeCollisionPart(SectFileWriter& out, const CollisionPartData& part, int b, int p);

}  // namespace assetgen
