// The query engines of a collision set: they place each listed entry, cull entries and parts by their
// spheres from coarse to fine, and hand the parts that remain to the exact tests.

#include "3d/collision/CollMath.h"
#include "3d/collision/CollisionObje.h"
#include "core/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {

using collmath::V3;

namespace {

/// Reported by single-object queries while nothing was hit yet; any hit parameter is below it.
constexpr float kNoHitYet = 9.0f;
/// A kept parameter below this is a hit.
constexpr float kHitBelow = 2.0f;

// The value is also the list's position in the set: list 0 begins at offset 0 of lists and list 1
// at offset L, so these numbers are part of the storage layout.
enum ListKind : int { kExternalList = 0, kInternalList = 1 };

/// One listed entry: its index and its listed parts.
struct Listed {
    // Indexes set.entries and, when the caller passes them, the chunk matrices.
    int entry;
    int partCount;
    // Points into the set's own list storage, partCount indexes into the parts of the entry's
    // block; nothing is copied.
    const uint16_t* parts;
};

/// Walks one part list of a set.
class ListWalk {
public:
    // A list is a flat run of numbers: the entry count, then for each entry its index, its part
    // count and its part indexes. The walk holds a bare pointer into it, so prepare() has to come
    // first and the lists must not be refilled while a walk is running.
    ListWalk(const CollisionObje& set, int list)
        : m_values(set.lists.data + list * set.L), m_left(m_values[0]), m_at(1) {}

    int entryCount() const { return m_values[0]; }

    // Hands out the next entry and steps over its part indexes. With the values 2, 0, 1, 3, 4, 2,
    // 0, 1 the first call gives entry 0 with part 3 and moves m_at from 1 to 4; the second gives
    // entry 4 with parts 0 and 1 and moves it to 8; the third returns false.
    bool next(Listed& out) {
        if (m_left <= 0) {
            return false;
        }
        --m_left;
        out.entry = m_values[m_at];
        out.partCount = m_values[m_at + 1];
        out.parts = m_values + m_at + 2;
        m_at += 2 + out.partCount;
        return true;
    }

private:
    const uint16_t* m_values;
    int m_left;
    int m_at;
};

/// An entry placed in world space, with the frame its block is read in.
struct Placed {
    const CollBlock* block = nullptr;
    int frame = 0;
    Matrix4_<float> W;
    V3 origin;
    float R = 0.0f;  // radius of the block's bounds about its origin

    // Fills the placement for entry e, or returns false when the entry has no block or its frame
    // lies past the block's frames. On false, W, origin and R still hold the previous entry's
    // values, so callers must skip the entry.
    bool place(const CollisionObje& set, int e, const Matrix4_<float>& M, const Matrix4_<float>* chunks) {
        const CollBlockRef& ref = set.entries[e];
        block = ref.block;
        frame = ref.frame;
        if (!block || frame >= block->frameBounds.size()) {
            return false;
        }
        if (chunks) {
            // Chunk matrices are indexed by entry, so the caller's array must cover each listed
            // entry. Without them the whole object sits at M.
            W.mulOrthonormalized(M, chunks[e]);
        } else {
            W = M;
        }
        origin = collmath::origin(W);
        // This radius is measured about the block's origin, so the translation of W is the
        // sphere's centre and no centre has to be transformed.
        R = block->frameBounds[frame].radius;
        return true;
    }

    const CollPart& part(int k) const { return block->parts[k]; }
};

bool finite(const V3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Probes and placements that are not numbers meet nothing.
bool finitePlacement(const Matrix4_<float>& M) {
    // Checked before any cull because comparisons with NaN are false: a test such as distance >
    // reach would let a NaN position through to the exact tests.
    return finite(collmath::origin(M));
}

bool finiteQuad(const Matrix4_<float>& M, const Vector3<float> corners[4]) {
    return finitePlacement(M) && finite(corners[0]) && finite(corners[1]) && finite(corners[2]) && finite(corners[3]);
}

/// False when the set lists nothing at all (stale lists are refilled first).
bool prepare(CollisionObje& set) {
    if (set.lists.size() == 0) {
        return false;
    }
    if (set.IsStale()) {
        set.Fill();
    }
    // Element 0 is the EXTERNAL entry count and element L the INTERNAL one. True means that at
    // least one list has entries, so the list a query walks may still be empty; its walk then ends
    // at once.
    return set.lists[0] > 0 || set.lists[set.L] > 0;
}

// Fills only the hit part's name and the probe's tag. The chunk name needs the owning object and
// is added by CollisionMan.
void reportSingleHit(const char* partName, const char* tag) {
    collmath::copyName(CollisionObje::collname1p, CollisionObje::kNameSize, partName);
    collmath::copyName(CollisionObje::collname2, CollisionObje::kNameSize, tag);
}

// Appends one record to the shared static buffer. The query must have set multiCount to 0
// beforehand, or its records would follow those of the previous query.
void addRecord(int entry, int part, float t, int kind, const V3& normal) {
    if (CollisionObje::multiCount >= CollisionObje::kMaxRecords) {
        INTERNAL_ERROR("Too many collisioned parts");
    }
    MultiPartInfo& record = CollisionObje::multi_parts[CollisionObje::multiCount++];
    record.chunk = entry;
    record.part = part;
    record.parameter = t;
    record.kind = kind;
    record.normal[0] = normal.x;
    record.normal[1] = normal.y;
    record.normal[2] = normal.z;
}

// Quad hits have no position along a path, so the parameter is 0 for each of them and
// sortRecords() ends up ordering them by entry.
void addQuadRecord(int entry, int part) {
    if (CollisionObje::multiCount >= CollisionObje::kMaxRecords) {
        INTERNAL_ERROR("Too many collisioned parts");
    }
    MultiPartInfo& record = CollisionObje::multi_parts[CollisionObje::multiCount++];
    record.chunk = entry;
    record.part = part;
    record.parameter = 0.0f;
}

// Orders the records by parameter, then by entry, and returns their number. Parameters 0.5 (entry
// 3), 0.2 (entry 7) and 0.5 (entry 1) come out as entries 7, 1, 3. std::sort is not stable, so
// records equal in both keys have no promised order.
int sortRecords() {
    const int count = CollisionObje::multiCount;
    if (count >= 2) {
        std::sort(CollisionObje::multi_parts, CollisionObje::multi_parts + count,
                  [](const MultiPartInfo& a, const MultiPartInfo& b) {
                      if (a.parameter != b.parameter) {
                          return a.parameter < b.parameter;
                      }
                      return a.chunk < b.chunk;
                  });
    }
    return count;
}

/// Records the edge hits of one part: one record, or with detailed an entry and an exit record.
void recordEdgeHits(const Placed& placed, int e, int k, const V3& p0, const V3& p1, int detailed) {
    const CollPart& part = placed.part(k);
    if (detailed == 0) {
        int kind = kSegmentEnters;
        // A negative result means a miss. The simple form has no normal to give, so the record
        // gets a zero one.
        const float t = EdgeEntry(part, placed.frame, placed.W, p0, p1, kind);
        if (t >= 0.0f) {
            addRecord(e, k, t, kind, V3(0.0f, 0.0f, 0.0f));
        }
        return;
    }
    SegmentClip clip;
    if (!EdgeClip(part, placed.frame, placed.W, p0, p1, clip)) {
        return;
    }
    // Room for both records is checked up front, so that an entry record is not written without
    // its exit. A count of kMaxRecords - 2 still passes, since exactly two places are left.
    if (CollisionObje::multiCount > CollisionObje::kMaxRecords - 2) {
        INTERNAL_ERROR("Too many collisioned parts");
    }
    // The pair is adjacent only until the sort. If part A spans 0.2 to 0.6 and part B begins at
    // 0.4, B's entry record ends up between A's two, so readers must pair records by chunk and
    // part.
    addRecord(e, k, clip.tEnter, clip.enterKind, clip.enterNormal);
    addRecord(e, k, clip.tExit, clip.exitKind, clip.exitNormal);
}

// Drops an entry whose bounding sphere cannot reach the quad. It is a coarse test: a sphere near a
// corner can pass all five planes and still miss, which the part test then settles.
bool quadCullsEntry(const QuadProbe& quad, const Placed& placed) {
    const float s = collmath::planeValue(quad.plane, placed.origin);
    // The sphere lies wholly on one side of the quad's plane, or just touches it. With R = 2, a
    // centre at 3 or -2 is dropped and one at 1.5 goes on.
    if (s >= placed.R || s <= -placed.R) {
        return true;
    }
    for (int k = 0; k < 4; ++k) {
        // Positive values of a side plane are outside the quad, so a centre R or more beyond one
        // side puts the whole sphere past that edge.
        if (collmath::planeValue(quad.sides[k], placed.origin) >= placed.R) {
            return true;
        }
    }
    return false;
}

// Compares the probe sphere with the entry's sphere; point queries use it with rho = 0.
bool sphereCullsEntry(const V3& g, float rho, const Placed& placed) {
    const float reach = rho + placed.R;
    // The height gap alone can rule an entry out before the full distance is computed. With rho =
    // 1 and R = 2, a gap of 4 in z exceeds the reach of 3 and ends the test there.
    return std::fabs(g.z - placed.origin.z) > reach || collmath::distance(g, placed.origin) > reach;
}

/// What a part visit asks of the walk.
enum class Visit { NextPart, NextEntry, Stop };

/// Walks one list of a set: places each listed entry, lets culls drop it (an entry with a single listed
/// part is never culled: its part test has its own cull) and visits its listed parts in order.
template <class EntryCull, class PartVisit>
void walkList(CollisionObje& set, int list, const Matrix4_<float>& M, const Matrix4_<float>* chunks, EntryCull culls,
              PartVisit visit) {
    ListWalk walk(set, list);
    Listed listed{};
    Placed placed;
    while (walk.next(listed)) {
        if (!placed.place(set, listed.entry, M, chunks)) {
            continue;
        }
        // With one part the entry's sphere test would mostly repeat the work of the part test, so
        // the walk goes straight to the part.
        if (listed.partCount != 1 && culls(placed)) {
            continue;
        }
        for (int i = 0; i < listed.partCount; ++i) {
            const Visit next = visit(placed, listed.entry, listed.parts[i]);
            if (next == Visit::Stop) {
                return;
            }
            if (next == Visit::NextEntry) {
                break;
            }
        }
    }
}

/// The first EXTERNAL part the test accepts, in list order, into hitEntry1 and hitPart; false when none.
template <class EntryCull, class PartTest>
bool firstExternalHit(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks, EntryCull culls,
                      PartTest touches) {
    // The statics are written only when a part is accepted. After false they still hold the values
    // of an earlier query and must not be read.
    bool hit = false;
    walkList(set, kExternalList, M, chunks, culls, [&](const Placed& placed, int e, int k) {
        if (!touches(placed, k)) {
            return Visit::NextPart;
        }
        CollisionObje::hitEntry1 = e;
        CollisionObje::hitPart = k;
        hit = true;
        return Visit::Stop;
    });
    return hit;
}

/// The EXTERNAL part whose measure keep() prefers over every earlier one, starting from none.
template <class EntryCull, class Measure, class Keep>
float keptExternalHit(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks, float none,
                      EntryCull culls, Measure measure, Keep keep, int& entry, int& part) {
    // Callers' entry and part are set together with best, so they mean something only if the
    // result differs from none. Unlike firstExternalHit() this visits all parts that are not
    // culled, because a later one may be better.
    float best = none;
    walkList(set, kExternalList, M, chunks, culls, [&](const Placed& placed, int e, int k) {
        const float value = measure(placed, k);
        if (keep(value, best)) {
            best = value;
            entry = e;
            part = k;
        }
        return Visit::NextPart;
    });
    return best;
}

/// The shape search of one outer set O against the inner set I, after the single-pair case.
struct ShapeSearch {
    CollisionObje& outer;
    const Matrix4_<float>& outerM;
    const Matrix4_<float>* outerChunks;
    CollisionObje& inner;
    const Matrix4_<float>& innerM;
    const Matrix4_<float>* innerChunks;

    /// On a hit: the outer and inner entries and parts.
    bool run(int& outerEntry, int& outerPart, int& innerEntry, int& innerPart) const {
        // The inner set is first treated as one sphere about its placement origin, so outer
        // entries and parts far from it are dropped without walking the inner list.
        const V3 g = collmath::origin(innerM);
        const float rho = inner.radius;
        ListWalk walk(outer, kExternalList);
        Listed listed{};
        Placed placed;
        while (walk.next(listed)) {
            if (!placed.place(outer, listed.entry, outerM, outerChunks)) {
                continue;
            }
            // For a distance of 10, an entry radius of 4 and an inner radius of 5 the spheres are
            // 1 apart and the entry is skipped.
            if (collmath::distance(g, placed.origin) > placed.R + rho) {
                continue;
            }
            for (int i = 0; i < listed.partCount; ++i) {
                const int k = listed.parts[i];
                const CollPart& part = placed.part(k);
                const V3 c = PartCentre(part, placed.frame, placed.W);
                // This radius belongs to the part's own centre c, not to the block origin that
                // placed.R is measured from; the two must not be mixed.
                const float r = part.frameBounds[placed.frame].radiusCentre;
                if (collmath::distance(g, c) > r + rho) {
                    continue;
                }
                if (againstInner(placed, k, c, r, innerEntry, innerPart)) {
                    outerEntry = listed.entry;
                    outerPart = k;
                    return true;
                }
            }
        }
        return false;
    }

    // Tests one outer part against the inner list and stops at the first overlap. c and r come
    // from the caller, so the outer part's sphere is worked out once and not for each inner part.
    // Inner entries are placed anew on each call.
    bool againstInner(const Placed& outerPlaced, int k, const V3& c, float r, int& innerEntry, int& innerPart) const {
        ListWalk walk(inner, kExternalList);
        Listed listed{};
        Placed placed;
        while (walk.next(listed)) {
            if (!placed.place(inner, listed.entry, innerM, innerChunks)) {
                continue;
            }
            if (collmath::distance(placed.origin, c) > r + placed.R) {
                continue;
            }
            for (int i = 0; i < listed.partCount; ++i) {
                const int q = listed.parts[i];
                if (PartsOverlapFrom(placed.part(q), placed.frame, placed.W, outerPlaced.part(k), outerPlaced.frame,
                                     outerPlaced.W, c, r)) {
                    innerEntry = listed.entry;
                    innerPart = q;
                    return true;
                }
            }
        }
        return false;
    }
};

// Takes the sets in the order of the caller's a and b, whichever was searched as the outer one.
// CollisionMan turns the two hit entries into chunk names afterwards.
void reportShapeHit(const CollisionObje& a, int entryA, int partA, const CollisionObje& b, int entryB, int partB) {
    CollisionObje::hitEntry1 = entryA;
    CollisionObje::hitEntry2 = entryB;
    collmath::copyName(CollisionObje::collname1p, CollisionObje::kNameSize, a.entries[entryA].block->parts[partA].name);
    collmath::copyName(CollisionObje::collname2p, CollisionObje::kNameSize, b.entries[entryB].block->parts[partB].name);
}

}  // namespace

// --- shapes --------------------------------------------------------------------------------------------

int CollisionObje::DetectShape(CollisionObje& a, const Matrix4_<float>& M, const Matrix4_<float>* chunksA,
                               CollisionObje& b, const Matrix4_<float>& MB, const Matrix4_<float>* chunksB) {
    if (!finitePlacement(M) || !finitePlacement(MB) || !prepare(a) || !prepare(b)) {
        return -1;
    }
    ListWalk walkA(a, kExternalList);
    ListWalk walkB(b, kExternalList);
    // prepare() also accepts a set with INTERNAL parts only, and such a set has nothing to test
    // here.
    if (walkA.entryCount() == 0 || walkB.entryCount() == 0) {
        return -1;
    }
    Listed onlyA{}, onlyB{};
    walkA.next(onlyA);
    walkB.next(onlyB);
    // With one part on each side there is nothing to cull between, so the exact test runs
    // directly. The next() calls above used up these walks' first entries, which does no harm
    // because ShapeSearch starts walks of its own.
    if (walkA.entryCount() == 1 && walkB.entryCount() == 1 && onlyA.partCount == 1 && onlyB.partCount == 1) {
        Placed placedA, placedB;
        if (!placedA.place(a, onlyA.entry, M, chunksA) || !placedB.place(b, onlyB.entry, MB, chunksB)) {
            return -1;
        }
        const int partA = onlyA.parts[0];
        const int partB = onlyB.parts[0];
        if (!PartsOverlap(placedA.part(partA), placedA.frame, placedA.W, placedB.part(partB), placedB.frame,
                          placedB.W)) {
            return -1;
        }
        reportShapeHit(a, onlyA.entry, partA, b, onlyB.entry, partB);
        return 1;
    }

    // The set with fewer entries goes outside, and a tie goes to a. With 2 entries against 30, at
    // most 2 outer entries are checked before the 30 are walked, and only for outer parts that
    // survive the sphere tests.
    const bool aOutside = walkA.entryCount() <= walkB.entryCount();
    const ShapeSearch search =
        aOutside ? ShapeSearch{a, M, chunksA, b, MB, chunksB} : ShapeSearch{b, MB, chunksB, a, M, chunksA};
    int outerEntry = 0, outerPart = 0, innerEntry = 0, innerPart = 0;
    if (!search.run(outerEntry, outerPart, innerEntry, innerPart)) {
        return -1;
    }
    if (aOutside) {
        reportShapeHit(a, outerEntry, outerPart, b, innerEntry, innerPart);
    } else {
        // The roles were swapped for the search, so the inner hit belongs to a and is reported
        // first.
        reportShapeHit(a, innerEntry, innerPart, b, outerEntry, outerPart);
    }
    return 1;
}

// --- quads ---------------------------------------------------------------------------------------------

float CollisionObje::DetectQuad(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                const Vector3<float> corners[4]) {
    if (!finiteQuad(M, corners) || !prepare(set)) {
        return -1.0f;
    }
    QuadProbe quad;
    std::copy(corners, corners + 4, quad.p);
    // Derives the planes that both the entry cull and the part test read, so it must succeed
    // before the walk starts.
    if (!QuadPlanes(quad)) {
        return -1.0f;
    }
    // Every hit reports 0, so the first part hit in list order is the answer.
    const bool hit = firstExternalHit(
        set, M, chunks, [&](const Placed& placed) { return quadCullsEntry(quad, placed); },
        [&](const Placed& placed, int k) { return QuadTouches(placed.part(k), placed.frame, placed.W, quad) >= 0.0f; });
    if (!hit) {
        return -1.0f;
    }
    reportSingleHit(set.entries[hitEntry1].block->parts[hitPart].name, "<quad>");
    return 0.0f;
}

// Gives at most one record per entry: the first listed part that touches the quad ends the visit
// to that entry, and the walk moves on to the next.
int CollisionObje::DetectQuadMulti(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                   const Vector3<float> corners[4]) {
    if (!prepare(set)) {
        return 0;
    }
    multiCount = 0;
    if (!finiteQuad(M, corners)) {
        return 0;
    }
    QuadProbe quad;
    std::copy(corners, corners + 4, quad.p);
    if (!QuadPlanes(quad)) {
        return 0;
    }
    walkList(
        set, kExternalList, M, chunks, [&](const Placed& placed) { return quadCullsEntry(quad, placed); },
        [&](const Placed& placed, int e, int k) {
            if (QuadTouches(placed.part(k), placed.frame, placed.W, quad) < 0.0f) {
                return Visit::NextPart;
            }
            addQuadRecord(e, k);
            return Visit::NextEntry;
        });
    return sortRecords();
}

// --- segments ------------------------------------------------------------------------------------------

float CollisionObje::DetectEdge(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                const Vector3<float>& p0, const Vector3<float>& p1) {
    if (!finitePlacement(M) || !finite(p0) || !finite(p1) || !prepare(set)) {
        return -1.0f;
    }
    // These are placeholders until a part is kept; they are read only after best has passed the
    // hit check below.
    int bestEntry = 0;
    int bestPart = 0;
    // Keeps the smallest parameter that is not negative. The comparison is strict, so for
    // parameters 0.4, -1, 0.3, 0.3 the third part wins and the fourth does not replace it.
    const float best = keptExternalHit(
        set, M, chunks, kNoHitYet,
        [&](const Placed& placed) { return !SegmentSphere(p0, p1, placed.origin, placed.R); },
        [&](const Placed& placed, int k) {
            int kind = kSegmentEnters;
            return EdgeEntry(placed.part(k), placed.frame, placed.W, p0, p1, kind);
        },
        [](float t, float kept) { return t >= 0.0f && t < kept; }, bestEntry, bestPart);
    // With no hit, best is still kNoHitYet, 9, which fails this check.
    if (!(best < kHitBelow)) {
        return -1.0f;
    }
    hitEntry1 = bestEntry;
    hitPart = bestPart;
    reportSingleHit(set.entries[bestEntry].block->parts[bestPart].name, "<edge>");
    return best;
}

// Walks the INTERNAL list, whereas DetectEdge() walks the EXTERNAL one, so the two can report
// different parts for the same segment. All hit parts are recorded, not just the nearest.
int CollisionObje::DetectEdgeMulti(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                   const Vector3<float>& p0, const Vector3<float>& p1, int detailed) {
    if (!prepare(set)) {
        return 0;
    }
    multiCount = 0;
    if (!finitePlacement(M) || !finite(p0) || !finite(p1)) {
        return 0;
    }
    walkList(
        set, kInternalList, M, chunks,
        [&](const Placed& placed) { return !SegmentSphere(p0, p1, placed.origin, placed.R); },
        [&](const Placed& placed, int e, int k) {
            recordEdgeHits(placed, e, k, p0, p1, detailed);
            return Visit::NextPart;
        });
    return sortRecords();
}

// Works on one entry straight from its INTERNAL mask and not from the lists, which is why it needs
// no prepare() call.
int CollisionObje::DetectEdgeMultiEntry(CollisionObje& set, unsigned entry, const Matrix4_<float>& M,
                                        const Matrix4_<float>* chunks, const Vector3<float>& p0,
                                        const Vector3<float>& p1, int detailed) {
    multiCount = 0;
    // The index is unsigned, so a caller's 0 - 1 wraps to the largest value and is turned away
    // here with the other indexes out of range.
    if (entry >= static_cast<unsigned>(set.entries.size()) || !finitePlacement(M) || !finite(p0) || !finite(p1)) {
        return 0;
    }
    const int e = static_cast<int>(entry);
    const CollBlockRef& ref = set.entries[e];
    if (!ref.block || !ref.block->hasParts()) {
        return 0;
    }
    Placed placed;
    if (!placed.place(set, e, M, chunks)) {
        return 0;
    }
    bool culled = false;
    const int parts = std::min(ref.block->parts.size(), CollBlock::kMaxParts);
    for (int k = 0; k < parts; ++k) {
        // Bit k of the mask selects part k: a mask of 5 visits parts 0 and 2.
        if (!(ref.maskInternal & (1u << k))) {
            continue;
        }
        // The sphere test waits for the first selected part and runs once, since all parts share
        // the placement. Failing it ends the query, and nothing has been recorded by then. An
        // entry with a single part is culled here too, unlike in walkList().
        if (!culled) {
            if (!SegmentSphere(p0, p1, placed.origin, placed.R)) {
                return 0;
            }
            culled = true;
        }
        recordEdgeHits(placed, e, k, p0, p1, detailed);
    }
    return sortRecords();
}

// --- spheres, points, planes ---------------------------------------------------------------------------

int CollisionObje::DetectSphere(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                const Vector3<float>& centre, float sphereRadius) {
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(sphereRadius > 0.0f) || !std::isfinite(sphereRadius) || !finitePlacement(M) || !finite(centre) ||
        !prepare(set)) {
        return -1;
    }
    const bool hit = firstExternalHit(
        set, M, chunks, [&](const Placed& placed) { return sphereCullsEntry(centre, sphereRadius, placed); },
        [&](const Placed& placed, int k) {
            return SphereTouches(placed.part(k), placed.frame, placed.W, sphereRadius, centre);
        });
    if (!hit) {
        return -1;
    }
    reportSingleHit(set.entries[hitEntry1].block->parts[hitPart].name, "<sphere>");
    return 1;
}

int CollisionObje::DetectPoint(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                               const Vector3<float>& point) {
    if (!finitePlacement(M) || !finite(point) || !prepare(set)) {
        return -1;
    }
    // A point is culled as a sphere of radius 0, so an entry stays only if the point is within its
    // bounding sphere.
    const bool hit = firstExternalHit(
        set, M, chunks, [&](const Placed& placed) { return sphereCullsEntry(point, 0.0f, placed); },
        [&](const Placed& placed, int k) { return PointInside(placed.part(k), placed.frame, placed.W, point); });
    if (!hit) {
        return -1;
    }
    reportSingleHit(set.entries[hitEntry1].block->parts[hitPart].name, "<point>");
    return 1;
}

// Finds the EXTERNAL part that reaches deepest behind the plane. Plane values are compared with
// radii, so the normal must have unit length.
float CollisionObje::DetectPlane(CollisionObje& set, const Matrix4_<float>& M, const Matrix4_<float>* chunks,
                                 const float plane[4]) {
    if (!finitePlacement(M) || !finite(V3(plane[0], plane[1], plane[2])) || !std::isfinite(plane[3]) || !prepare(set)) {
        return -1.0f;
    }
    // The whole set is in front of the plane: with a radius of 5, an origin at plane value 6
    // cannot reach it.
    if (collmath::planeValue(plane, collmath::origin(M)) > set.radius) {
        return -1.0f;
    }
    int bestEntry = 0;
    int bestPart = 0;
    const float best = keptExternalHit(
        set, M, chunks, -1.0f,
        [&](const Placed& placed) { return collmath::planeValue(plane, placed.origin) > placed.R; },
        [&](const Placed& placed, int k) { return PlaneDepth(placed.part(k), placed.frame, placed.W, plane); },
        [](float depth, float kept) { return depth > kept; }, bestEntry, bestPart);
    // The search starts from -1, so a depth such as -0.5 can be kept as the best and still be no
    // hit. A depth of exactly 0 counts as one.
    if (!(best >= 0.0f)) {
        return -1.0f;
    }
    hitEntry1 = bestEntry;
    hitPart = bestPart;
    reportSingleHit(set.entries[bestEntry].block->parts[bestPart].name, "<plane>");
    return best;
}

}  // namespace corelib
