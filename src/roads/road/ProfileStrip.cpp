/*
 * Sweeps a two-ended profile along pairs of road points, emitting a start section and an end
 * section for each pair and then the triangles that join them. The heading and end point of the
 * last emitted pair carry over to the next one, which is how neighbouring pieces meet without a
 * gap at a bend. Sections go into the caller's arrays in strict start, end order, because the
 * triangle indices are counted back from the end of the vertex array.
 */
#include "roads/road/ProfileStrip.h"

#include "land/HFLand.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the first pair from matching a previous end, so it takes its own heading.
constexpr float kFarAway = -99999.0f;
// A squared distance: points within 0.01 of each other count as the same point.
constexpr float kSharedPoint2 = 0.0001f;

struct Heading {
    float x = 0.0f;
    float y = 0.0f;
};

Heading headingOf(const RoadVert& from, const RoadVert& to) {
    Heading d{to.x - from.x, to.y - from.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Coincident points leave a zero heading, which EmitProfileSection lays out as if it pointed
    // along +y.
    if (length != 0.0f) {
        d.x /= length;
        d.y /= length;
    }
    return d;
}

// Maps -1 to 0, 0 to 127 and 1 to 255.
uint32_t headingByte(float component) { return uint32_t(int((component * 0.5f + 0.5f) * 255.0f)); }

/// One cross-section at point with heading d: the start half or the end half of the profile; the end
/// section also adds the profile's triangles between the two sections.
void EmitProfileSection(const RoadVert& point, Heading d, const RoadProfileMesh& profile, bool end,
                        RoadMeshArrays& out, const RoadGroundHeight& ground) {
    const float c = d.x;
    // The sine is rebuilt from the cosine and takes its sign from d.y; the floor at 0 absorbs a
    // cosine rounded past 1.
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    if (d.y < 0.0f) {
        s = -s;
    }
    const int half = profile.vertexCount / 2;
    const int from = end ? half : 0;
    const int to = end ? profile.vertexCount : half;
    const uint32_t colour = RoadColour(headingByte(d.x), 255, headingByte(d.y), 255);
    for (int k = from; k < to; ++k) {
        const RoadProfileMesh::Vertex& p = profile.vertices[size_t(k)];
        RoadVert v{};
        // Positive p.y lies to the left of travel: with heading (1, 0), p.y = 2 moves the vertex
        // to y + 2. The profile's own x plays no part in the position.
        v.x = point.x - s * p.y;
        v.y = point.y + c * p.y;
        v.z = p.z + (ground ? ground(v.x, v.y) : 0.0f);
        v.u = p.u;
        v.v = point.u;
        v.colour = colour;
        v.nx = p.nx * c - p.ny * s;
        v.ny = p.nx * s + p.ny * c;
        v.nz = p.nz;
        out.vertices.push_back(v);
    }
    if (end) {
        // Counts back over both halves. With 8 profile vertices, the second pair in an empty array
        // gets base 16 - 8 = 8, so profile index 5 becomes 13.
        const int base = int(out.vertices.size()) - profile.vertexCount;
        for (uint32_t i : profile.indices) {
            out.indices.push_back(base + int(i));
        }
    }
}

}  // namespace

RoadGroundHeight landscapeGroundHeight() {
    return [](float x, float y) {
        const HFLand* land = land::globalHeightField();
        return land ? land->HQ(x, y) : 0.0f;
    };
}

int32_t BuildProfileStrip(uint32_t, const RoadProfileMesh& profile, const RoadVert* points, int pointCount,
                          const int32_t* pairs, int pairIntCount, RoadMeshArrays& out,
                          const RoadGroundHeight& ground) {
    if (pairIntCount < 2 || !pairs || !points) {
        return 0;
    }
    const size_t reserve = size_t(std::max(profile.vertexCount, 0)) * size_t(pairIntCount);
    out.vertices.reserve(out.vertices.size() + reserve);
    out.indices.reserve(out.indices.size() + 3 * reserve);
    const bool usable = profile.vertexCount >= 2 && int(profile.vertices.size()) >= profile.vertexCount;
    RoadVert previousEnd{};
    previousEnd.x = previousEnd.y = kFarAway;
    Heading d;
    int32_t largest = pairs[0];
    for (int k = 0; k + 1 < pairIntCount; k += 2) {
        const int32_t s = pairs[k], e = pairs[k + 1];
        // Taken before the skip below, so skipped pairs still count in the returned span: pairs
        // 4,5,5,6 give 6 - 4 + 1 = 3.
        largest = std::max({largest, s, e});
        if (!usable || s < 0 || e < 0 || s >= pointCount || e >= pointCount) {
            continue;
        }
        const float dx = points[s].x - previousEnd.x, dy = points[s].y - previousEnd.y;
        if (dx * dx + dy * dy > kSharedPoint2) {
            d = headingOf(points[s], points[e]);
        }
        EmitProfileSection(points[s], d, profile, false, out, ground);
        // The end section always uses the piece's own heading. For (0,0), (10,0), (10,10) the
        // second piece starts with (1,0) and ends with (0,1).
        d = headingOf(points[s], points[e]);
        EmitProfileSection(points[e], d, profile, true, out, ground);
        previousEnd = points[e];
    }
    return largest - pairs[0] + 1;
}
