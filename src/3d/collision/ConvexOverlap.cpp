// The part-against-part test: support search over the neighbour graph, the search for a separating
// direction, and the cone of collected directions that proves an overlap.

#include "3d/collision/CollMath.h"
#include "3d/collision/CollisionPrimitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corelib {

using collmath::V3;

namespace {

constexpr int kStampSize = CollPart::kMaxVertices;
// One cell per pair of vertex indices, addressed as s1 * kStampSize + s2. The direction array can
// share this size because a test stores at most one direction per pair.
constexpr int kPairSize = kStampSize * kStampSize;
/// Two collected directions whose sum is this short (squared) are taken as opposite.
constexpr float kOppositeSquared = 1e-7f;
/// Projections shorter than this (squared) lie along the newest direction.
constexpr float kConeEdgeSquared = 1e-7f;

// Process-wide scratch; constant-initialised, so ready before any code runs. The counters start at their
// largest value so that the first test clears its table.
uint16_t g_supportStamps[kStampSize];
uint16_t g_supportCounter = 65535;
uint16_t g_pairStamps[kPairSize];
uint16_t g_pairCounter = 65535;
V3 g_normals[kPairSize];
// ConvexOverlap resets this and appends directions; ConeUpdate relies on the newest being the last
// one.
int g_normalCount = 0;

// Starts a new round by changing the stamp value instead of clearing the table. When 65535 wraps
// to 0, the table is cleared and numbering restarts at 1; otherwise marks from a much earlier
// round would look current. Zero is thus kept for cells not yet marked.
uint16_t nextStamp(uint16_t& counter, uint16_t* table, int size) {
    ++counter;
    if (counter == 0) {
        counter = 1;
        std::memset(table, 0, sizeof(uint16_t) * static_cast<size_t>(size));
    }
    return counter;
}

float length(const V3& v) {
    return v.length();
}

/// Two unit vectors orthogonal to n and to each other.
void coneBasis(const V3& n, V3& e1, V3& e2) {
    // Pairing x with the larger of y and z keeps the divisor away from zero: for a unit n, s is at
    // least about 0.707. For n = (0, 0, 1) the second branch gives s = 1, e1 = (0, -1, 0) and e2 =
    // (1, 0, 0).
    if (std::fabs(n.y) > std::fabs(n.z)) {
        const float s = std::sqrt(n.x * n.x + n.y * n.y);
        e1 = V3(n.z * n.x / s, n.z * n.y / s, -s);
        e2 = V3(-n.y / s, n.x / s, 0.0f);
    } else {
        const float s = std::sqrt(n.x * n.x + n.z * n.z);
        e1 = V3(n.y * n.x / s, -s, n.y * n.z / s);
        e2 = V3(n.z / s, 0.0f, -n.x / s);
    }
}

struct Planar {
    float a, b;
};

}  // namespace

// Each step looks at the unvisited neighbours and moves to the best one that beats the current
// value. A stamped vertex can be skipped because its value was already compared and best never
// falls. On a tie the climb stays put, which lets ConvexOverlap recognise an unchanged support
// pair.
int SupportVertex(const CollPart& part, const CollVertex* vertices, int start, const Vector3<float>& d) {
    const uint16_t s = nextStamp(g_supportCounter, g_supportStamps, kStampSize);
    const NeighboursReference* refs = part.neighbourRefs.data;
    const int* list = part.neighbours.data;
    int current = start;
    float best = collmath::dot(collmath::of(vertices[start]), d);
    g_supportStamps[start] = s;
    for (;;) {
        int candidate = current;
        const NeighboursReference& ref = refs[current];
        for (int i = 0; i < ref.count; ++i) {
            const int n = list[ref.first + i];
            if (g_supportStamps[n] == s) {
                continue;
            }
            g_supportStamps[n] = s;
            const float value = collmath::dot(collmath::of(vertices[n]), d);
            if (value > best) {
                best = value;
                candidate = n;
            }
        }
        if (candidate == current) {
            return current;
        }
        current = candidate;
    }
}

// Needs at least one collected direction. If acc already agrees with the newest direction n, it
// stays. Otherwise acc is moved into the plane orthogonal to n: the earlier directions are
// projected there, the wedge they span is tracked by its two edges E and F, and its bisector
// becomes the new acc.
bool ConeUpdate(Vector3<float>& acc) {
    const V3& n = g_normals[g_normalCount - 1];
    if (collmath::dot(acc, n) >= 0.0f) {
        return true;
    }
    V3 e1, e2;
    coneBasis(n, e1, e2);
    const int earlier = g_normalCount - 1;
    auto project = [&](const V3& m) { return Planar{collmath::dot(m, e1), collmath::dot(m, e2)}; };

    int first = 0;
    Planar edge{};
    for (; first < earlier; ++first) {
        edge = project(g_normals[first]);
        if (edge.a * edge.a + edge.b * edge.b >= kConeEdgeSquared) {
            break;
        }
    }
    // The earlier directions all lie along the line of n, yet acc agreed with them and opposes n,
    // so they point against n and leave no half-space.
    if (first == earlier) {
        return false;
    }
    Planar E = edge;
    Planar F = edge;
    for (int i = 0; i < earlier; ++i) {
        const Planar m = project(g_normals[i]);
        if (m.a * m.a + m.b * m.b < kConeEdgeSquared) {
            // A direction along n adds no limit within the plane, but one pointing against n rules
            // out a common half-space.
            if (!(collmath::dot(g_normals[i], n) > 0.0f)) {
                return false;
            }
        } else if (E.a * m.b - E.b * m.a < 0.0f) {
            // E is the counter-clockwise edge of the wedge and F the clockwise one. With
            // projections (1, 0), (0, 1) and (-1, -1), both edges start at (1, 0), the second
            // moves E to (0, 1), and the third lies beyond both edges on the far side. The three
            // then surround the origin, and the answer is false.
            if (!(F.b * m.a - F.a * m.b < 0.0f)) {
                F = m;
            }
        } else if (F.b * m.a - F.a * m.b < 0.0f) {
            E = m;
        } else if (!(m.a * E.a + m.b * E.b > 0.0f && m.a * F.a + m.b * F.b > 0.0f)) {
            return false;
        }
    }
    // The edges are brought to unit length first, so their sum halves the angle between them
    // however long the projections are.
    const float lengthE = std::sqrt(E.a * E.a + E.b * E.b);
    const float lengthF = std::sqrt(F.a * F.a + F.b * F.b);
    Planar g{E.a / lengthE + F.a / lengthF, E.b / lengthE + F.b / lengthF};
    const float lengthG = std::sqrt(g.a * g.a + g.b * g.b);
    if (!(lengthG > 0.0f)) {
        return false;
    }
    g.a /= lengthG;
    g.b /= lengthG;
    acc = collmath::add(collmath::mul(e1, g.a), collmath::mul(e2, g.b));
    acc.normalize();
    return true;
}

// Looks for a direction d, leading from part 1 to part 2, along which the parts are apart. Each
// round takes the vertex of part 1 farthest along d and the vertex of part 2 farthest against it,
// and n is the unit direction between them. If n does not separate the parts, it joins the
// collected directions and d is reflected. The climbs restart from the last support vertices,
// which are usually close to the next ones.
bool ConvexOverlap(const CollPart& part1, const CollPart& part2, const CollVertex* vertices1,
                   const CollVertex* vertices2, const Matrix4_<float>& W1, const Matrix4_<float>& W2) {
    const uint16_t pairStamp = nextStamp(g_pairCounter, g_pairStamps, kPairSize);
    g_normalCount = 0;
    bool retryUsed = false;
    int previous1 = -1;
    int previous2 = -1;
    int s1 = 0;
    int s2 = 0;

    V3 d = collmath::sub(collmath::origin(W2), collmath::origin(W1));
    if (!d.normalizeChecked()) {
        d.set(1.0f, 0.0f, 0.0f);
    }
    V3 acc(1.0f, 0.0f, 0.0f);

    for (;;) {
        const V3 local1 = collmath::directionToLocal(W1, d);
        const V3 local2 = collmath::directionToLocal(W2, d);
        s1 = SupportVertex(part1, vertices1, s1, local1);
        s2 = SupportVertex(part2, vertices2, s2, collmath::mul(local2, -1.0f));
        if (s1 == previous1 && s2 == previous2) {
            return false;
        }
        const V3 q1 = collmath::toWorld(W1, collmath::of(vertices1[s1]));
        const V3 q2 = collmath::toWorld(W2, collmath::of(vertices2[s2]));
        V3 n = collmath::sub(q2, q1);
        // Coincident support vertices give no direction to normalise and are answered as no
        // overlap; the negated comparison also catches NaN.
        const float wLength = length(n);
        if (!(wLength > 0.0f)) {
            return false;
        }
        n.scale(1.0f / wLength);
        // No point of part 1 lies farther along d than q1, and none of part 2 less far than q2, so
        // a non-negative product means d separates them. With d = (1, 0, 0), q1 = (1, 0, 0) and q2
        // = (3, 0, 0), the product is 1.
        if (collmath::dot(n, d) >= 0.0f) {
            return false;
        }

        uint16_t& stamp = g_pairStamps[s1 * kStampSize + s2];
        // The reflections have come back to a pair already used in this test. The search restarts
        // once from acc, which agrees with the directions collected so far; a second repeat
        // without a new pair in between ends it. As pairs are finite in number, this also bounds
        // the loop.
        if (stamp == pairStamp) {
            if (retryUsed) {
                return false;
            }
            d = acc;
            retryUsed = true;
            previous1 = s1;
            previous2 = s2;
            continue;
        }
        stamp = pairStamp;
        retryUsed = false;
        g_normals[g_normalCount++] = n;
        if (g_normalCount == 1) {
            acc = n;
        } else if (g_normalCount == 2) {
            acc = collmath::add(g_normals[0], g_normals[1]);
            if (acc.lengthSquared() < kOppositeSquared) {
                return true;
            }
            acc.normalize();
        } else if (!ConeUpdate(acc)) {
            return true;
        }

        // Mirrors d so that its negative product with n turns positive by the same amount. With d
        // = (1, 0, 0) and n = (-0.6, 0.8, 0) the product is -0.6, and the new d is (0.28, 0.96,
        // 0), whose product with n is 0.6. Normalising again stops rounding errors from building
        // up over the rounds.
        d = collmath::sub(d, collmath::mul(n, 2.0f * collmath::dot(n, d)));
        if (d.length() > 0.0f) {
            d.normalize();
        }
        previous1 = s1;
        previous2 = s2;
    }
}

bool PartsOverlap(const CollPart& part1, int F1, const Matrix4_<float>& W1, const CollPart& part2, int F2,
                  const Matrix4_<float>& W2) {
    return PartsOverlapFrom(part1, F1, W1, part2, F2, W2, PartCentre(part2, F2, W2),
                            part2.frameBounds[F2].radiusCentre);
}

bool PartsOverlapFrom(const CollPart& part1, int F1, const Matrix4_<float>& W1, const CollPart& part2, int F2,
                      const Matrix4_<float>& W2, const Vector3<float>& c, float r) {
    // The origin test comes first because it needs no box centre of part 1 transformed. Rigid
    // matrices leave lengths unchanged, so the radii hold in world space. Spheres that just touch
    // pass on to the next test.
    const float originReach = part1.frameBounds[F1].radius + part2.frameBounds[F2].radius;
    if (collmath::distance(collmath::origin(W1), collmath::origin(W2)) > originReach) {
        return false;
    }
    const V3 c1 = PartCentre(part1, F1, W1);
    if (collmath::distance(c1, c) > part1.frameBounds[F1].radiusCentre + r) {
        return false;
    }
    return ConvexOverlap(part1, part2, part1.vertices[F1].data, part2.vertices[F2].data, W1, W2);
}

Vector3<float> PartCentre(const CollPart& part, int F, const Matrix4_<float>& W) {
    return collmath::toWorld(W, part.frameBounds[F].centre());
}

}  // namespace corelib
