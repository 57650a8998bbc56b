// Decals on a single mesh: one decal clipped onto the geometry's first three LODs and merged into the
// mesh's own decal set, which Render draws with the LOD it chose.
#include "3d/decal/ObjDecals.h"
#include "3d/hier/HierMath.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "3d/mesh/SkinLOD.h"

namespace corelib {
namespace {

// The codes applyDecal returns by itself. Negative results of BuildDecal pass through unchanged,
// so a new value here must stay clear of its limit codes -101 and -102.
enum DecalResult : int {
    kDecalsOff = 0,
    kBadHalfWidth = -1,
    kNoFaceUnder = -6,
    kNoAxis = -7,
};

// AddDecal receives raw pointers into all three lists, so a single empty one is enough to drop the
// decal.
bool scratchFilled(const DecalLists& lists) {
    return !lists.records.empty() && !lists.vertices.empty() && !lists.triangles.empty();
}

}  // namespace

int MeshObj::applyDecal(uint8_t matCode, float halfWidth, float roll, int mirror, const Matrix4_<float>& place,
                        const Vector3<float>& normal) {
    // The setting is both switch and cap: at 4, a call with 3 records in use goes on and one with
    // 4 returns 0.
    if (g_meshDecals <= 0 || m_decals.RecordsInUse() >= g_meshDecals) {
        return kDecalsOff;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(halfWidth > 0.0f)) {
        return kBadHalfWidth;
    }
    CheckDecalMaterialCode(matCode);
    const SkinLOD* surface = m_geometry ? m_geometry->GetLod(0) : nullptr;
    float d[3];
    // LOD 0 alone decides whether a face lies under the decal, and fills d, which DecalFrame needs
    // next.
    if (!surface || !surface->GetDecalNormal(&place.m[0], &place.m[12], halfWidth, d)) {
        return kNoFaceUnder;
    }
    const float n[3] = {normal.x, normal.y, normal.z};
    Matrix4_<float> frame;
    if (!DecalFrame(place, d, n, halfWidth, roll, &frame)) {
        return kNoAxis;
    }
    // The scratch lists outlive the call, so they are emptied before BuildDecal; leftovers would
    // be merged into this decal.
    DecalLists& lists = DecalScratch();
    lists.Clear();
    DecalLodRecord record{};
    record.chunk = 0;
    record.materialCode = matCode;
    const int clipped = m_geometry->BuildDecal(frame, hier::RigidInverse(frame), halfWidth, mirror != 0, record);
    if (clipped < 0) {
        return clipped;
    }
    if (clipped == 0 || !scratchFilled(lists)) {
        return 0;
    }
    return m_decals.AddDecal(frame, halfWidth, mirror != 0, nullptr, 0, lists.records.data(),
                             static_cast<int>(lists.records.size()), lists.vertices.data(), lists.triangles.data());
}

}  // namespace corelib
