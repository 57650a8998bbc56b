#pragma once
/// The collision set of one mesh instance: references to collision blocks (one entry per chunk or bone),
/// masks that choose which parts of each block answer which queries, and two compact part lists built from
/// the masks, and the query engines that walk those lists.
///
/// An entry's masks hold bit k for part k of its block and bit 31 as the entry's enabled flag; a mask
/// selects something only when it is above 2^31 as an unsigned number. The list buffer holds two lists of
/// L values each, EXTERNAL (list 0) first: the number of listed entries, then per entry its index, the count
/// j of its listed parts and the j part indices. 65535 in the first value marks both lists stale; every
/// query and `HasParts` refill stale lists first.
///
/// Entries point into blocks the geometry owns: the geometry must outlive the set. An entry e is placed by
/// W(e) = C(e) followed by the object's matrix M; C(e) is the e-th of the chunk matrices a query is given
/// (none: W(e) = M). The engines leave their answers in the process-wide result area below, which the
/// next query overwrites; a query that finds nothing leaves names and entries of the previous one. One query
/// at a time, on the host's thread. Queries allocate nothing; "Too many collisioned parts" is fatal.

#include "3d/collision/CollBlock.h"
#include "3d/collision/CollisionPrimitives.h"
#include "core/Array.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"

#include <cstdint>

namespace corelib {

class CollisionSlot;

struct CollBlockRef {
    const CollBlock* block = nullptr;
    uint32_t maskExternal = 0;
    uint32_t maskInternal = 0;
    uint16_t frame = 0;
};

/// One hit of a Multi query.
struct MultiPartInfo {
    static constexpr int kChunkNameSize = 32;
    int chunk;
    int part;
    float parameter;
    int kind;
    float normal[3];
    char chunkName[kChunkNameSize];
    char partName[CollPart::kNameSize];
};

class CollisionObje {
public:
    static constexpr uint32_t kEnabled = 0x80000000u;
    static constexpr uint16_t kStale = 65535;
    static constexpr int kMaxRecords = 500;
    static constexpr int kNameSize = 32;
    static constexpr int kMaxEntries = 65534;

    float radius = -1.0f;
    Array<CollBlockRef> entries;
    Array<uint16_t> lists;
    int L = 0;

    // --- building -------------------------------------------------------------------------------------
    /// One entry per collision slot of a geometry (a skinned object's bones).
    void InitFromSkin(float setRadius, const Array<CollisionSlot>& slots);
    /// One entry per chunk: chunkBlocks[e] is the first collision block of chunk e's geometry (or null).
    void InitFromChunks(float setRadius, const CollBlock* const* chunkBlocks, int count);
    /// One entry copied from another set's entry; the radius is its block's.
    void InitFromRef(const CollBlockRef& entry);
    /// One entry for one block; the radius is the block's.
    void InitFromBlock(const CollBlock* block);
    /// Back to no entries and no lists.
    void Reset();
    /// Rebuilds both lists from the entries' masks.
    void Fill();
    /// Marks the lists stale (after a mask changed).
    void MarkStale() {
        if (lists.size() > 0) {
            lists[0] = kStale;
        }
    }
    bool IsStale() const { return lists.size() > 0 && lists[0] == kStale; }
    /// False without lists; otherwise whether either list names an entry (stale lists are refilled).
    bool HasParts();

    // --- accessors (frame 0; entry = chunk number) ----------------------------------------------------
    int getPartCount(int entry) const;
    int getPartName(int entry, int part, char* out) const;
    int getPartType(int entry, int part) const;
    bool getPartVertex(unsigned entry, unsigned part, unsigned vertex, Vector3<float>& out) const;
    int getPartBoundBox(int entry, const char* partName, Vector3<float>& min, Vector3<float>& max) const;

    // --- query engines ---------------------------------------------------------------------------------
    /// 1 when an EXTERNAL part of a overlaps one of b, else -1.
    static int DetectShape(CollisionObje& a, const Matrix4_<float>& M, const Matrix4_<float>* chunksA, CollisionObje& b,
                           const Matrix4_<float>& MB, const Matrix4_<float>* chunksB);
    /// 0 when the quad touches an EXTERNAL part, else -1.
    static float DetectQuad(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                            const Vector3<float> corners[4]);
    /// The number of records, at most one per entry, each with parameter 0.
    static int DetectQuadMulti(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                               const Vector3<float> corners[4]);
    /// The smallest entry parameter of p0 -> p1 into an EXTERNAL part (0 when p0 is inside one), or -1.
    static float DetectEdge(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                            const Vector3<float>& p0, const Vector3<float>& p1);
    /// The number of records over all INTERNAL parts; detailed gives an entry and an exit record per hit.
    static int DetectEdgeMulti(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                               const Vector3<float>& p0, const Vector3<float>& p1, int detailed);
    /// The same over the INTERNAL parts of one entry (its mask, not the lists).
    static int DetectEdgeMultiEntry(CollisionObje& set, unsigned entry, const Matrix4_<float>& M,
                                    const Matrix4_<float>* chunks, const Vector3<float>& p0, const Vector3<float>& p1,
                                    int detailed);
    /// 1 when the sphere touches an EXTERNAL part, else -1 (also for a radius not above 0).
    static int DetectSphere(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                            const Vector3<float>& centre, float sphereRadius);
    /// 1 when the point lies inside an EXTERNAL part, else -1.
    static int DetectPoint(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                           const Vector3<float>& point);
    /// The largest depth of an EXTERNAL part below the plane (a, b, c, d), or -1.
    static float DetectPlane(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                             const float plane[4]);

    // --- the result area -------------------------------------------------------------------------------
    static int hitEntry1;
    static int hitEntry2;
    static int hitPart;
    static int multiCount;
    static char collname1[kNameSize];
    static char collname2[kNameSize];
    static char collname1p[kNameSize];
    static char collname2p[kNameSize];
    static MultiPartInfo multi_parts[kMaxRecords];

private:
    void CreateEntries(int count);
    void SetMasksFromBlock(CollBlockRef& entry);
    void AllocateLists();
    const CollBlockRef* EntryAt(int entry) const;
};

}  // namespace corelib
