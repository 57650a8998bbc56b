// The tests of one collision part against probes: quads, segments, spheres, points and planes. Each moves
// the probe into the part's frame and reads the part's planes, faces or a few vertices there.

#include "3d/collision/CollMath.h"
#include "3d/collision/CollisionPrimitives.h"
#include "core/Error.h"

#include <cmath>

namespace corelib {

using collmath::V3;

namespace {

/// Quad-plane crossings closer than this in plane value use the vertex itself.
constexpr float kCrossingGuard = 0.0001f;

/// Plane of a normal through a point.
void setPlane(float* plane, const V3& n, const V3& through) {
    plane[0] = n.x;
    plane[1] = n.y;
    plane[2] = n.z;
    plane[3] = -collmath::dot(n, through);
}

/// The plane of corners p0, p1, p2: normal (p2 - p1) x (p0 - p1) through p1; false when it has no length.
bool cornerPlane(const V3* p, float* plane) {
    // Only three corners are read, so the fourth is taken to lie in their plane. Their order fixes
    // the normal's direction: (1,0,0), (0,0,0), (0,1,0) gives (0,0,-1), and sidePlane relies on
    // the same order for its planes to face outward.
    V3 n = cross(collmath::sub(p[2], p[1]), collmath::sub(p[0], p[1]));
    if (!n.normalizeChecked()) {
        return false;
    }
    setPlane(plane, n, p[1]);
    return true;
}

/// Outward side plane k of the quad: (p[k+1] - p[k]) x n through p[k]; false when it has no length.
bool sidePlane(const V3* p, const float* plane, int k, float* side) {
    const V3 n(plane[0], plane[1], plane[2]);
    V3 s = cross(collmath::sub(p[(k + 1) % 4], p[k]), n);
    if (!s.normalizeChecked()) {
        return false;
    }
    setPlane(side, s, p[k]);
    return true;
}

/// Cuts q1 q2 to the inner side of one side plane; false when both ends lie outside.
bool clipToSide(const float* side, V3& q1, V3& q2) {
    const float s1 = collmath::planeValue(side, q1);
    const float s2 = collmath::planeValue(side, q2);
    if (s1 > 0.0f && s2 > 0.0f) {
        return false;
    }
    // An end with value 0 counts as inside, so in both branches one value is positive and the
    // other is not, and the divisor cannot be zero. With s1 = -1 and s2 = 3 the factor is 0.25,
    // and q2 moves back to a quarter of the way from q1.
    if (s1 <= 0.0f && s2 > 0.0f) {
        q2 = collmath::add(q1, collmath::mul(collmath::sub(q2, q1), s1 / (s1 - s2)));
    } else if (s1 > 0.0f && s2 <= 0.0f) {
        q1 = collmath::add(q1, collmath::mul(collmath::sub(q2, q1), s1 / (s1 - s2)));
    }
    return true;
}

/// Where edge u -> v meets the plane; u itself when the plane values are too close.
V3 crossing(const V3& u, float su, const V3& v, float sv) {
    if (std::fabs(su - sv) < kCrossingGuard) {
        return u;
    }
    return collmath::add(u, collmath::mul(collmath::sub(v, u), su / (su - sv)));
}

}  // namespace

// --- quads -----------------------------------------------------------------------------------------------

bool QuadPlanes(QuadProbe& quad) {
    if (!cornerPlane(quad.p, quad.plane)) {
        WARNING("quad coll: normal");
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        if (!sidePlane(quad.p, quad.plane, k, quad.sides[k])) {
            WARNING("quad coll: side %d", k);
            return false;
        }
    }
    return true;
}

// Reads the planes that QuadPlanes stored, so that call must have succeeded first. The test is
// generous near corners: with r = 1, a centre 0.9 outside two adjacent sides of a square passes,
// though the corner is about 1.27 away. QuadTouches lets the kernel decide afterwards.
bool SphereQuad(const QuadProbe& quad, const Vector3<float>& c, float r) {
    const float s = collmath::planeValue(quad.plane, c);
    if (s >= r || s <= -r) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        if (collmath::planeValue(quad.sides[k], c) >= r) {
            return false;
        }
    }
    return true;
}

float QuadTouches(const CollPart& part, int F, const Matrix4_<float>& W, const QuadProbe& quad) {
    if (!SphereQuad(quad, PartCentre(part, F, W), part.frameBounds[F].radiusCentre)) {
        return -1.0f;
    }
    return QuadPartKernel(part, F, W, quad.p);
}

// Returns 0 for a touch and -1 for none. The planes are rebuilt in the part's frame from the
// corners alone, so a caller does not need QuadPlanes for this.
float QuadPartKernel(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float> corners[4]) {
    V3 p[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = collmath::toLocal(W, corners[k]);
    }
    const CollFace* planes = part.planes[F].data;
    const int faceCount = part.faceCount();
    // A quad wholly inside the part cuts none of its faces, so the face loop would miss it. One
    // corner is enough: if p[0] is outside while some of the quad is inside, the quad crosses the
    // surface and the loop can find that.
    bool p0Inside = true;
    for (int i = 0; i < faceCount && p0Inside; ++i) {
        p0Inside = !(collmath::planeValue(planes[i], p[0]) > 0.0f);
    }
    if (p0Inside) {
        return 0.0f;
    }

    float plane[4];
    if (!cornerPlane(p, plane)) {
        WARNING("quad coll: normal");
        return -1.0f;
    }
    float sides[4][4];
    bool sidesReady = false;
    const CollVertex* v = part.vertices[F].data;
    for (int i = 0; i < faceCount; ++i) {
        const CollFaceVerts& face = part.faces[i];
        const V3 corner[3] = {collmath::of(v[face.a]), collmath::of(v[face.b]), collmath::of(v[face.c])};
        float s[3];
        int below = 0;
        for (int k = 0; k < 3; ++k) {
            s[k] = collmath::planeValue(plane, corner[k]);
            below += s[k] < 0.0f ? 1 : 0;
        }
        // A corner exactly on the plane counts as not below. Past this test one or two corners are
        // below, so one corner stands alone and both edges leaving it reach the plane.
        if (below == 0 || below == 3) {
            continue;
        }
        // u is the corner alone on its side.
        int u = 0;
        for (int k = 0; k < 3; ++k) {
            if ((s[k] < 0.0f) == (below == 1)) {
                u = k;
            }
        }
        const int vIndex = (u + 1) % 3;
        const int wIndex = (u + 2) % 3;
        V3 q1 = crossing(corner[u], s[u], corner[vIndex], s[vIndex]);
        V3 q2 = crossing(corner[u], s[u], corner[wIndex], s[wIndex]);
        if (!sidesReady) {
            for (int k = 0; k < 4; ++k) {
                if (!sidePlane(p, plane, k, sides[k])) {
                    WARNING("quad p coll: side %d", k);
                    return -1.0f;
                }
            }
            sidesReady = true;
        }
        // q1 and q2 are the ends of the face's cut through the quad's plane. Each side shortens
        // what the previous ones left; a piece that survives all four lies in both the face and
        // the quad.
        bool touches = true;
        for (int k = 0; k < 4 && touches; ++k) {
            touches = clipToSide(sides[k], q1, q2);
        }
        if (touches) {
            return 0.0f;
        }
    }
    return -1.0f;
}

// --- segments --------------------------------------------------------------------------------------------

bool SegmentSphere(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& c, float r) {
    const V3 toCentre = collmath::sub(c, p0);
    const float r2 = r * r;
    if (toCentre.lengthSquared() <= r2) {
        return true;
    }
    const V3 d = collmath::sub(p1, p0);
    const float tau = collmath::dot(toCentre, d);
    // tau is the projection scaled by the segment's length, so it is compared with length2. A
    // segment of zero length gives tau 0 and leaves here, before the division. For p0 = (0,0,0),
    // p1 = (4,0,0), c = (1,2,0), tau is 4 of 16, the nearest point is (1,0,0), and a radius of 2
    // just touches.
    if (tau <= 0.0f) {
        return false;
    }
    const float length2 = d.lengthSquared();
    V3 nearest = p1;
    if (tau < length2) {
        nearest = collmath::add(p0, collmath::mul(d, tau / length2));
    }
    return collmath::sub(c, nearest).lengthSquared() <= r2;
}

float EdgeEntry(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                const Vector3<float>& p1, int& kind) {
    if (!SegmentSphere(p0, p1, PartCentre(part, F, W), part.frameBounds[F].radiusCentre)) {
        return -1.0f;
    }
    return SegmentEntry(part, F, W, p0, p1, kind);
}

float SegmentEntry(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                   const Vector3<float>& p1, int& kind) {
    const V3 a = collmath::toLocal(W, p0);
    const V3 b = collmath::toLocal(W, p1);
    const V3 d = collmath::sub(b, a);
    const CollFace* planes = part.planes[F].data;
    const CollVertex* v = part.vertices[F].data;
    const int faceCount = part.faceCount();
    int containing = 0;
    for (int i = 0; i < faceCount; ++i) {
        const float d0 = collmath::planeValue(planes[i], a);
        const float d1 = collmath::planeValue(planes[i], b);
        if (d0 < 0.0f) {
            ++containing;
            if (d1 < 0.0f) {
                continue;
            }
        } else if (d1 >= 0.0f) {
            // Both ends are on or in front of this plane and the part lies behind it, so no other
            // plane can change the answer.
            return -1.0f;
        }
        // The values differ in sign here, so the divisor is not zero: 3 and -1 give t = 0.75. Only
        // a crossing from front to back can be an entry, and it counts only within the face's
        // triangle, since the plane extends beyond it.
        const float t = d0 / (d0 - d1);
        const V3 X = collmath::add(a, collmath::mul(d, t));
        const CollFaceVerts& face = part.faces[i];
        if (d0 >= 0.0f && collmath::insideTriangle(collmath::normalOf(planes[i]), collmath::of(v[face.a]),
                                                   collmath::of(v[face.b]), collmath::of(v[face.c]), X)) {
            kind = kSegmentEnters;
            return t;
        }
    }
    if (containing == faceCount) {
        kind = kSegmentInside;
        return 0.0f;
    }
    // The crossing fell between two triangles of one flat side: the clipped entry is the answer.
    SegmentClip clip;
    if (ClipSegment(part, F, W, p0, p1, clip)) {
        kind = clip.enterKind;
        return clip.tEnter;
    }
    return -1.0f;
}

bool EdgeClip(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0, const Vector3<float>& p1,
              SegmentClip& out) {
    // A rejection here leaves out as the caller passed it, while ClipSegment resets it before
    // reading the planes and may leave it partly clipped on false.
    if (!SegmentSphere(p0, p1, PartCentre(part, F, W), part.frameBounds[F].radiusCentre)) {
        return false;
    }
    return ClipSegment(part, F, W, p0, p1, out);
}

bool ClipSegment(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                 const Vector3<float>& p1, SegmentClip& out) {
    V3 a = collmath::toLocal(W, p0);
    V3 b = collmath::toLocal(W, p1);
    out = SegmentClip();
    const CollFace* planes = part.planes[F].data;
    const int faceCount = part.faceCount();
    for (int i = 0; i < faceCount; ++i) {
        const float d0 = collmath::planeValue(planes[i], a);
        const float d1 = collmath::planeValue(planes[i], b);
        if (d0 >= 0.0f && d1 >= 0.0f) {
            return false;
        }
        if (d0 >= 0.0f) {
            // lambda measures the piece still left, not the original segment, so it is mapped
            // through the current range. From 0 and 1, an entry at 0.25 followed by an exit at 0.5
            // of the remainder gives tExit = 0.25 + 0.75 * 0.5 = 0.625. The last plane to move an
            // end supplies its normal.
            const float lambda = d0 / (d0 - d1);
            a = collmath::add(a, collmath::mul(collmath::sub(b, a), lambda));
            out.tEnter = out.tEnter + (out.tExit - out.tEnter) * lambda;
            out.enterKind = kSegmentEnters;
            out.enterNormal = collmath::normalOf(planes[i]);
        } else if (d1 >= 0.0f) {
            const float lambda = d0 / (d0 - d1);
            b = collmath::add(a, collmath::mul(collmath::sub(b, a), lambda));
            out.tExit = out.tEnter + (out.tExit - out.tEnter) * lambda;
            out.exitKind = kSegmentLeaves;
            out.exitNormal = collmath::normalOf(planes[i]);
        }
    }
    return true;
}

// --- spheres, points, planes -----------------------------------------------------------------------------

bool SphereTouches(const CollPart& part, int F, const Matrix4_<float>& W, float r, const Vector3<float>& g) {
    if (collmath::distance(g, PartCentre(part, F, W)) > r + part.frameBounds[F].radiusCentre) {
        return false;
    }
    return SphereInsidePlanes(part.planes[F].data, part.faceCount(), W, r, g);
}

// Comparing with r treats each plane value as a distance, which needs unit normals and a W without
// scale. Near an edge the test is generous, since a centre can be within r of both planes and
// still farther than r from the edge where they meet.
bool SphereInsidePlanes(const CollFace* planes, int count, const Matrix4_<float>& W, float r, const Vector3<float>& g) {
    const V3 local = collmath::toLocal(W, g);
    for (int i = 0; i < count; ++i) {
        if (collmath::planeValue(planes[i], local) > r) {
            return false;
        }
    }
    return true;
}

bool PointInside(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& g) {
    if (collmath::distance(g, PartCentre(part, F, W)) > part.frameBounds[F].radiusCentre) {
        return false;
    }
    return PointInsidePlanes(part.planes[F].data, part.faceCount(), W, g);
}

bool PointInsidePlanes(const CollFace* planes, int count, const Matrix4_<float>& W, const Vector3<float>& g) {
    // With radius 0 only a strictly positive plane value rejects, so a point on a face counts as
    // inside.
    return SphereInsidePlanes(planes, count, W, 0.0f, g);
}

float PlaneDepth(const CollPart& part, int F, const Matrix4_<float>& W, const float P[4]) {
    if (collmath::planeValue(P, PartCentre(part, F, W)) > part.frameBounds[F].radiusCentre) {
        return -1.0f;
    }
    return PlaneSupportDepth(part, part.vertices[F].data, W, P);
}

float PlaneSupportDepth(const CollPart& part, const CollVertex* vertices, const Matrix4_<float>& W, const float P[4]) {
    // The deepest point of a convex part against a plane is a vertex, the farthest one against the
    // normal. Turning the normal into the part's frame spares moving the other vertices to world
    // space; only the chosen one goes back to be measured with P.
    const V3 down = collmath::mul(collmath::directionToLocal(W, V3(P[0], P[1], P[2])), -1.0f);
    const int deepest = SupportVertex(part, vertices, 0, down);
    const float depth = -collmath::planeValue(P, collmath::toWorld(W, collmath::of(vertices[deepest])));
    // A vertex at plane value -0.2 gives depth 0.2 and one on the plane gives 0; a vertex in front
    // would give a negative depth, which becomes the -1 of a miss.
    return depth >= 0.0f ? depth : -1.0f;
}

}  // namespace corelib
