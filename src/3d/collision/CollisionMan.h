#pragma once
/// The collision questions the host asks of mesh instances: does an object touch another object, a quad, a
/// segment, a plane, a sphere or a point. Each function runs the matching engine of `CollisionObje` on the
/// object's collision set and then writes the chunk names of the hit into the result area
/// (`CollisionObje::collname1` ...; Multi queries: every record's chunk and part name).
///
/// A mesh object takes part through a `CollisionSubject`: its collision set, the matrices that place its
/// entries within the object (a hierarchical mesh: chunk e+1's local-to-model matrix for entry e, brought up
/// to date before the query; a skinned object: bone e's matrix; a single mesh: none) and the names of its
/// chunks ("Body" when it gives none). World matrices are rigid and single precision, relative to the local
/// origin the caller chose (`CollisionFrame`). One query at a time, on the host's thread.

#include "3d/collision/CollisionObje.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

namespace corelib {

/// What a mesh object gives the collision queries.
struct CollisionSubject {
    CollisionObje* set = nullptr;
    /// C(e) by entry; null when the object's own matrix places every entry.
    const Matrix4_<float>* chunkMatrices = nullptr;
    /// The chunk name of entry e (at most 31 characters are kept); null names every entry "Body".
    const char* (*chunkName)(const void* owner, int entry) = nullptr;
    const void* owner = nullptr;
};

class CollisionMan {
public:
    /// 1 when an EXTERNAL part of a overlaps one of b, else -1.
    static int DetectCollisionShape(const CollisionSubject& a, const Matrix4_<float>& M, const CollisionSubject& b,
                                    const Matrix4_<float>& MB);
    /// 0 when the quad touches an EXTERNAL part, else -1.
    static float DetectCollisionQuad(const CollisionSubject& object, const Matrix4_<float>& M, const Vector3<float>& p0,
                                     const Vector3<float>& p1, const Vector3<float>& p2, const Vector3<float>& p3);
    /// Records of a single mesh (at most one per entry).
    static int DetectCollisionQuadMultiM(const CollisionSubject& object, const Matrix4_<float>& M,
                                         const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                                         const Vector3<float>& p3);
    /// Records of a hierarchical mesh (at most one per entry).
    static int DetectCollisionQuadMultiH(const CollisionSubject& object, const Matrix4_<float>& M,
                                         const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                                         const Vector3<float>& p3);
    static float DetectCollisionEdge(const CollisionSubject& object, const Matrix4_<float>& M, const Vector3<float>& p0,
                                     const Vector3<float>& p1);
    static int DetectCollisionEdgeMulti(const CollisionSubject& object, const Matrix4_<float>& M,
                                        const Vector3<float>& p0, const Vector3<float>& p1, int detailed);
    /// chunk is 1-based: entry chunk - 1 (chunk 0 and chunks past the entries give 0).
    static int DetectCollisionEdgeMulti_singleChunk(const CollisionSubject& object, unsigned chunk,
                                                    const Matrix4_<float>& M, const Vector3<float>& p0,
                                                    const Vector3<float>& p1, int detailed);
    static float DetectCollisionPlane(const CollisionSubject& object, const Matrix4_<float>& M, const float plane[4]);
    static int DetectCollisionSphere(const CollisionSubject& object, const Matrix4_<float>& M,
                                     const Vector3<float>& centre, float radius);
    static int DetectCollisionPoint(const CollisionSubject& object, const Matrix4_<float>& M,
                                    const Vector3<float>& point);

private:
    static int NameRecords(const CollisionSubject& object, int count);
};

}  // namespace corelib
