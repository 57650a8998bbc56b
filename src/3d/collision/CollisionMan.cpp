/*
 * Runs collision queries for whole objects and puts chunk names to the results. Each call passes
 * the subject's set and chunk matrices to the matching CollisionObje query, which leaves hit
 * entries, part names or records in static members; this code then translates entry indexes into
 * names through the subject. Those statics are shared by all queries, so a caller has to read them
 * before the next one. A subject without a set gives the same result as a miss.
 */
#include "3d/collision/CollisionMan.h"

#include "3d/collision/CollMath.h"

namespace corelib {

namespace {

constexpr const char* kSingleMeshChunk = "Body";

// An object with no name callback is a single mesh and gets the fixed name. A callback that
// returns null yields an empty string, so the copy that follows has a string to read.
const char* chunkNameOf(const CollisionSubject& object, int entry) {
    if (!object.chunkName) {
        return kSingleMeshChunk;
    }
    const char* name = object.chunkName(object.owner, entry);
    return name ? name : "";
}

/// After a single-object hit: the chunk of the hit entry, and no second part.
void nameSingleHit(const CollisionSubject& object) {
    collmath::copyName(CollisionObje::collname1, CollisionObje::kNameSize,
                       chunkNameOf(object, CollisionObje::hitEntry1));
    // Cleared because a shape query may have left the name of its second part here, and a
    // single-object hit has none.
    CollisionObje::collname2p[0] = 0;
}

}  // namespace

// Completes the first count records with chunk and part names and returns count unchanged, so
// callers can wrap a query in it directly. The block is used without a null check because a record
// is made only for an entry whose block was found.
int CollisionMan::NameRecords(const CollisionSubject& object, int count) {
    for (int i = 0; i < count; ++i) {
        MultiPartInfo& record = CollisionObje::multi_parts[i];
        collmath::copyName(record.chunkName, MultiPartInfo::kChunkNameSize, chunkNameOf(object, record.chunk));
        const CollBlock* block = object.set->entries[record.chunk].block;
        collmath::copyName(record.partName, CollPart::kNameSize, block->parts[record.part].name);
    }
    return count;
}

int CollisionMan::DetectCollisionShape(const CollisionSubject& a, const Matrix4_<float>& M, const CollisionSubject& b,
                                       const Matrix4_<float>& MB) {
    if (!a.set || !b.set) {
        return -1;
    }
    const int hit = CollisionObje::DetectShape(*a.set, M, a.chunkMatrices, *b.set, MB, b.chunkMatrices);
    // Names are filled in only on a hit; otherwise hitEntry1 and hitEntry2 may still belong to an
    // earlier query, perhaps on another object.
    if (hit > 0) {
        collmath::copyName(CollisionObje::collname1, CollisionObje::kNameSize,
                           chunkNameOf(a, CollisionObje::hitEntry1));
        collmath::copyName(CollisionObje::collname2, CollisionObje::kNameSize,
                           chunkNameOf(b, CollisionObje::hitEntry2));
    }
    return hit;
}

float CollisionMan::DetectCollisionQuad(const CollisionSubject& object, const Matrix4_<float>& M,
                                        const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                                        const Vector3<float>& p3) {
    if (!object.set) {
        return -1.0f;
    }
    const Vector3<float> corners[4] = {p0, p1, p2, p3};
    const float hit = CollisionObje::DetectQuad(*object.set, M, object.chunkMatrices, corners);
    // A quad hit is reported as 0 and a miss as -1, so the test has to include 0.
    if (hit >= 0.0f) {
        nameSingleHit(object);
    }
    return hit;
}

int CollisionMan::DetectCollisionQuadMultiM(const CollisionSubject& object, const Matrix4_<float>& M,
                                            const Vector3<float>& p0, const Vector3<float>& p1,
                                            const Vector3<float>& p2, const Vector3<float>& p3) {
    if (!object.set) {
        return 0;
    }
    const Vector3<float> corners[4] = {p0, p1, p2, p3};
    // The records arrive already sorted, and naming them keeps that order.
    return NameRecords(object, CollisionObje::DetectQuadMulti(*object.set, M, object.chunkMatrices, corners));
}

// Gives exactly the result of DetectCollisionQuadMultiM().
int CollisionMan::DetectCollisionQuadMultiH(const CollisionSubject& object, const Matrix4_<float>& M,
                                            const Vector3<float>& p0, const Vector3<float>& p1,
                                            const Vector3<float>& p2, const Vector3<float>& p3) {
    return DetectCollisionQuadMultiM(object, M, p0, p1, p2, p3);
}

float CollisionMan::DetectCollisionEdge(const CollisionSubject& object, const Matrix4_<float>& M,
                                        const Vector3<float>& p0, const Vector3<float>& p1) {
    if (!object.set) {
        return -1.0f;
    }
    const float t = CollisionObje::DetectEdge(*object.set, M, object.chunkMatrices, p0, p1);
    // 0 is a valid hit parameter, so only negative values are misses.
    if (t >= 0.0f) {
        nameSingleHit(object);
    }
    return t;
}

int CollisionMan::DetectCollisionEdgeMulti(const CollisionSubject& object, const Matrix4_<float>& M,
                                           const Vector3<float>& p0, const Vector3<float>& p1, int detailed) {
    if (!object.set) {
        return 0;
    }
    return NameRecords(object, CollisionObje::DetectEdgeMulti(*object.set, M, object.chunkMatrices, p0, p1, detailed));
}

int CollisionMan::DetectCollisionEdgeMulti_singleChunk(const CollisionSubject& object, unsigned chunk,
                                                       const Matrix4_<float>& M, const Vector3<float>& p0,
                                                       const Vector3<float>& p1, int detailed) {
    if (!object.set) {
        return 0;
    }
    // Chunks are numbered from 1 here and entries from 0: chunk 3 is entry 2. Chunk 0 wraps to the
    // largest unsigned value, which the query refuses as out of range, giving 0 records.
    const int count =
        CollisionObje::DetectEdgeMultiEntry(*object.set, chunk - 1u, M, object.chunkMatrices, p0, p1, detailed);
    return NameRecords(object, count);
}

float CollisionMan::DetectCollisionPlane(const CollisionSubject& object, const Matrix4_<float>& M,
                                         const float plane[4]) {
    if (!object.set) {
        return -1.0f;
    }
    const float depth = CollisionObje::DetectPlane(*object.set, M, object.chunkMatrices, plane);
    // The depth is returned as it is; 0 still counts as a hit and gets its names.
    if (depth >= 0.0f) {
        nameSingleHit(object);
    }
    return depth;
}

int CollisionMan::DetectCollisionSphere(const CollisionSubject& object, const Matrix4_<float>& M,
                                        const Vector3<float>& centre, float radius) {
    if (!object.set) {
        return -1;
    }
    const int hit = CollisionObje::DetectSphere(*object.set, M, object.chunkMatrices, centre, radius);
    // Sphere and point queries answer 1 or -1, not a parameter, so a hit is a positive value.
    if (hit > 0) {
        nameSingleHit(object);
    }
    return hit;
}

int CollisionMan::DetectCollisionPoint(const CollisionSubject& object, const Matrix4_<float>& M,
                                       const Vector3<float>& point) {
    if (!object.set) {
        return -1;
    }
    const int hit = CollisionObje::DetectPoint(*object.set, M, object.chunkMatrices, point);
    if (hit > 0) {
        nameSingleHit(object);
    }
    return hit;
}

}  // namespace corelib
