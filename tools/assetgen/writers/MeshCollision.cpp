/*
 * Builds convex collision shapes and writes them as sections of a mesh file. The shape functions
 * fill a part with one frame of vertices and outward triangles that refer to them by index.
 * writeCollisionSections writes the block headers and then calls writeCollisionPart for each part,
 * which derives the neighbour lists from the triangles as it writes. Vertex order is thus the link
 * between all sections of a part: coordinates, neighbour counts, neighbours and faces rely on the
 * same numbering.
 */
#include "writers/MeshCollision.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ends a section name with the block and part numbers and the closing bracket; the caller supplies
// the opening one, as in "[CoFac" + "_b0p1]".
std::string suffix(int b, int p) {
    return "_b" + std::to_string(b) + "p" + std::to_string(p) + "]";
}

}  // namespace

CollisionPartData collisionBox(const CollisionPoint& centre, const CollisionPoint& half, std::string name) {
    CollisionPartData part;
    part.name = std::move(name);
    std::vector<CollisionPoint> v;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the sign on each axis, so corner 5 (binary 101) lies at +x, -y, +z.
        // The face table below depends on this numbering.
        v.push_back({centre[0] + ((i & 1) ? half[0] : -half[0]), centre[1] + ((i & 2) ? half[1] : -half[1]),
                     centre[2] + ((i & 4) ? half[2] : -half[2])});
    }
    part.frames.push_back(v);
    // Bit 0 is x, bit 1 y, bit 2 z; each side as two outward triangles.
    part.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return part;
}

// Vertices 0 to sides - 1 form the bottom ring and the next sides the top ring, so i and sides + i
// are one above the other. Six sides give 12 vertices and 20 triangles: 12 around and 4 on each
// cap. The triangles face outward only when zMin is below zMax, and sides must be at least 3.
CollisionPartData collisionPrism(int sides, float radius, float zMin, float zMax, float cx, float cy,
                                 std::string name) {
    CollisionPartData part;
    part.name = std::move(name);
    std::vector<CollisionPoint> v;
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * kPi * i / sides;
            v.push_back({cx + static_cast<float>(radius * std::cos(a)), cy + static_cast<float>(radius * std::sin(a)),
                         level ? zMax : zMin});
        }
    }
    part.frames.push_back(v);
    for (int i = 0; i < sides; ++i) {
        // The last side wraps round to vertex 0.
        const int j = (i + 1) % sides;
        part.faces.push_back({i, j, sides + j});
        part.faces.push_back({i, sides + j, sides + i});
    }
    // Each cap is a fan from the ring's first vertex; the bottom one turns the other way so that
    // it faces down.
    for (int i = 1; i + 1 < sides; ++i) {
        part.faces.push_back({0, i + 1, i});                      // bottom, seen from below
        part.faces.push_back({sides, sides + i, sides + i + 1});  // top
    }
    return part;
}

// Vertex 0 is the top pole, then come the rings from top to bottom, and the bottom pole is last.
// Two rings of three segments give 8 vertices and 12 triangles.
CollisionPartData collisionEllipsoid(int rings, int segments, const CollisionPoint& centre, const CollisionPoint& radii,
                                     std::string name) {
    CollisionPartData part;
    part.name = std::move(name);
    std::vector<CollisionPoint> v;
    auto point = [&](double theta, double phi) {
        return CollisionPoint{centre[0] + static_cast<float>(radii[0] * std::sin(theta) * std::cos(phi)),
                              centre[1] + static_cast<float>(radii[1] * std::sin(theta) * std::sin(phi)),
                              centre[2] + static_cast<float>(radii[2] * std::cos(theta))};
    };
    v.push_back({centre[0], centre[1], centre[2] + radii[2]});
    for (int r = 1; r <= rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Dividing by rings + 1 keeps the rings off the poles, which are single vertices of
            // their own: two rings lie at 60 and 120 degrees from the top.
            v.push_back(point(kPi * r / (rings + 1), 2.0 * kPi * s / segments));
        }
    }
    v.push_back({centre[0], centre[1], centre[2] - radii[2]});
    part.frames.push_back(v);
    const int south = static_cast<int>(v.size()) - 1;
    // Rings count from 1, after the pole at index 0. The remainder joins the last segment to the
    // first: with three segments, at(2, 3) is at(2, 0), index 4.
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        part.faces.push_back({0, at(1, s), at(1, s + 1)});
        part.faces.push_back({south, at(rings, s + 1), at(rings, s)});
        for (int r = 1; r < rings; ++r) {
            part.faces.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            part.faces.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    return part;
}

// An edge shared by two triangles is met twice, and the sets drop the repeat and keep the order.
// Both directions are entered, so the graph is symmetric. In the box, corner 0 gets 1 to 6, while
// corner 1 gets 0, 3, 5 and 7. Face indices must lie below vertexCount; a vertex in no triangle
// gets an empty list.
std::vector<std::vector<int>> collisionNeighbours(int vertexCount, const std::vector<std::array<int, 3>>& faces) {
    std::vector<std::set<int>> sets(static_cast<size_t>(vertexCount));
    for (const auto& f : faces) {
        for (int k = 0; k < 3; ++k) {
            const int a = f[k];
            const int b = f[(k + 1) % 3];
            sets[static_cast<size_t>(a)].insert(b);
            sets[static_cast<size_t>(b)].insert(a);
        }
    }
    std::vector<std::vector<int>> out;
    for (const auto& s : sets) {
        out.emplace_back(s.begin(), s.end());
    }
    return out;
}

void writeCollisionPart(SectFileWriter& out, const CollisionPartData& part, int b, int p) {
    const std::string s = suffix(b, p);
    out.section("[CoCommon" + s);
    out.element("NFrames", {SectItem::i16(static_cast<int16_t>(part.frames.size()))});
    if (!part.type.empty()) {
        out.element("TypeIntExt", {SectItem::str(part.type)});
    }
    if (!part.name.empty()) {
        out.element("Name", {SectItem::str(part.name)});
    }
    for (size_t f = 0; f < part.frames.size(); ++f) {
        out.packed("[CoVer" + std::to_string(f) + s, PackedKind::F32);
        for (const CollisionPoint& v : part.frames[f]) {
            out.row({v[0], v[1], v[2]});
        }
    }
    // The first frame sets the vertex count for the graph, so the other frames must hold the same
    // vertices in the same order. A part without frames can have no faces.
    const int vertexCount = part.frames.empty() ? 0 : static_cast<int>(part.frames[0].size());
    const auto neighbours = collisionNeighbours(vertexCount, part.faces);
    // The neighbours follow as one flat column, which can be split into lists only with these
    // counts. Both loops must therefore walk the vertices in the same order.
    out.packed("[CoNeiCnt" + s, PackedKind::I16);
    for (const auto& list : neighbours) {
        out.row({static_cast<double>(list.size())});
    }
    out.packed("[CoNei" + s, PackedKind::I16);
    for (const auto& list : neighbours) {
        for (int n : list) {
            out.row({static_cast<double>(n)});
        }
    }
    out.packed("[CoFac" + s, PackedKind::I16);
    for (const auto& f : part.faces) {
        out.row({static_cast<double>(f[0]), static_cast<double>(f[1]), static_cast<double>(f[2])});
    }
}

void writeCollisionSections(SectFileWriter& out, const std::vector<CollisionBlockData>& blocks) {
    out.section("[CoCommon]");
    out.element("NBlocks", {SectItem::i16(static_cast<int16_t>(blocks.size()))});
    for (size_t b = 0; b < blocks.size(); ++b) {
        out.section("[CoCommon_b" + std::to_string(b) + "]");
        if (blocks[b].parentBone >= 0) {
            out.element("ParentBone", {SectItem::i16(static_cast<int16_t>(blocks[b].parentBone))});
        }
        out.element("NParts", {SectItem::i16(static_cast<int16_t>(blocks[b].parts.size()))});
    }
    // Part sections start only after the headers of all blocks. The numbers in their names, not
    // their place, tie them to a block.
    for (size_t b = 0; b < blocks.size(); ++b) {
        for (size_t p = 0; p < blocks[b].parts.size(); ++p) {
            writeCollisionPart(out, blocks[b].parts[p], static_cast<int>(b), static_cast<int>(p));
        }
    }
}

}  // namespace assetgen
