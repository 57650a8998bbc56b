#pragma once
/// The exact tests of one convex collision part against another part, a quad, a segment, a sphere, a point
/// and a plane. A part is placed by a rigid world matrix W (see collision/CollMath.h) and read in frame F;
/// F must be one of the part's frames. Probe tests move the probe into the part's frame; the part-against-
/// part test works in world space and moves only search directions into each part's frame.
///
/// The overlap test searches for a separating direction with support vertices found by hill-climbing the
/// part's neighbour graph, collecting the unit directions between support pairs; when those directions
/// cannot lie in one half-space, the origin is inside the parts' difference and they overlap. On a miss
/// nothing is kept. The stamp tables, the collected directions and the counters are process-wide: one test
/// at a time, from the host's thread. Nothing allocates and nothing is fatal; degenerate quads are warnings.

#include "3d/collision/CollPart.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace corelib {

/// The index of a vertex that is a local maximum of v . d over the neighbour graph, climbing from start.
int SupportVertex(const CollPart& part, const CollVertex* vertices, int start, const Vector3<float>& d);

/// True when the two convex parts, placed by W1 and W2, overlap.
bool ConvexOverlap(const CollPart& part1, const CollPart& part2, const CollVertex* vertices1,
                   const CollVertex* vertices2, const Matrix4_<float>& W1, const Matrix4_<float>& W2);

/// Keeps acc inside the cone of the directions collected so far; false when they span no half-space.
bool ConeUpdate(Vector3<float>& acc);

/// The sphere culls (origins and box centres), then `ConvexOverlap`.
bool PartsOverlap(const CollPart& part1, int F1, const Matrix4_<float>& W1, const CollPart& part2, int F2,
                  const Matrix4_<float>& W2);
/// The same, with the world box centre c and radius r of part2 given.
bool PartsOverlapFrom(const CollPart& part1, int F1, const Matrix4_<float>& W1, const CollPart& part2, int F2,
                      const Matrix4_<float>& W2, const Vector3<float>& c, float r);

/// A quad in world space with its plane and four outward side planes (a, b, c, d each).
struct QuadProbe {
    Vector3<float> p[4];
    float plane[4];
    float sides[4][4];
};

/// Fills the planes of the quad's corners; a degenerate quad logs "quad coll: normal" or
/// "quad coll: side k" and answers false.
bool QuadPlanes(QuadProbe& quad);
/// Whether a sphere of centre c and radius r can touch the quad.
bool SphereQuad(const QuadProbe& quad, const Vector3<float>& c, float r);
/// 0 when the quad touches the part, -1 otherwise (with the sphere cull first).
float QuadTouches(const CollPart& part, int F, const Matrix4_<float>& W, const QuadProbe& quad);
/// The exact quad test: 0 or -1.
float QuadPartKernel(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float> corners[4]);

/// Kinds of segment crossings.
enum SegmentKind : int { kSegmentEnters = 0, kSegmentLeaves = 1, kSegmentInside = 2 };

/// Whether the segment p0 p1 reaches the sphere (c, r).
bool SegmentSphere(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& c, float r);
/// The parameter where p0 -> p1 enters the part (kind 0), 0 with kind 2 when p0 is inside, -1 on a miss.
float EdgeEntry(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                const Vector3<float>& p1, int& kind);
/// The same without the sphere cull.
float SegmentEntry(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                   const Vector3<float>& p1, int& kind);

/// Where a segment enters and leaves a part; the normals are in the part's frame.
struct SegmentClip {
    float tEnter = 0.0f;
    float tExit = 1.0f;
    int enterKind = kSegmentInside;
    int exitKind = kSegmentInside;
    Vector3<float> enterNormal{0.0f, 0.0f, 0.0f};
    Vector3<float> exitNormal{0.0f, 0.0f, 0.0f};
};

/// The sphere cull, then `ClipSegment`.
bool EdgeClip(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0, const Vector3<float>& p1,
              SegmentClip& out);
/// Clips the segment by every face plane; false when it misses the part.
bool ClipSegment(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& p0,
                 const Vector3<float>& p1, SegmentClip& out);

/// Whether the sphere (g, r) comes within r of every face plane (generous at edges and corners).
bool SphereTouches(const CollPart& part, int F, const Matrix4_<float>& W, float r, const Vector3<float>& g);
bool SphereInsidePlanes(const CollFace* planes, int count, const Matrix4_<float>& W, float r, const Vector3<float>& g);

/// Whether g lies inside the part or on its surface.
bool PointInside(const CollPart& part, int F, const Matrix4_<float>& W, const Vector3<float>& g);
bool PointInsidePlanes(const CollFace* planes, int count, const Matrix4_<float>& W, const Vector3<float>& g);

/// The depth of the part's deepest vertex below the plane P (a point is below when P(p) < 0), or -1.
float PlaneDepth(const CollPart& part, int F, const Matrix4_<float>& W, const float P[4]);
float PlaneSupportDepth(const CollPart& part, const CollVertex* vertices, const Matrix4_<float>& W, const float P[4]);

/// The part's world box centre c(p) and its radius about it, in frame F.
Vector3<float> PartCentre(const CollPart& part, int F, const Matrix4_<float>& W);

}  // namespace corelib
