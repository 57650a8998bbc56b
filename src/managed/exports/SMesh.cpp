// Skinned objects for dornel.core.WSMesh. Object arguments are the native pointers the wrappers hold;
// names are 8-bit text; matrices go out as the sixteen stored floats (the wrapper transposes them).
#include "3d/hier/HierMeshObj.h"
#include "3d/mesh/Skin.h"
#include "3d/skin/SkinedObj.h"
#include "context/Context.h"
#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "managed/exports/MeshBridge.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/PersonalParams.h"

using corelib::Matrix4_;
using corelib::SkinedObj;
using dornel::bridge::gobject;
using dornel::bridge::gobjectOrNull;
using dornel::bridge::guarded;
using dornel::bridge::mesh::PlacedQuery;
using dornel::bridge::mesh::Placement;
using dornel::bridge::mesh::setPos;
using dornel::bridge::mesh::storeBox;
using dornel::bridge::mesh::storeMatrix;
using dornel::bridge::mesh::storePoint;

namespace {

// The exports below reach their object through this check, so a pointer to another kind of object
// is met with this text instead of being used as a skinned object.
SkinedObj* skinned(void* obj) {
    return gobject<SkinedObj>(obj, "WSMesh: not a skinned object");
}

/// A question about the skinned object obj, placed by six values.
PlacedQuery query(void* obj, const double* loc, bool shiftZ) {
    // The six values are x, y, z, yaw, pitch, roll; they are split into a position and a set of
    // angles for the query. The object supplies its own collision subject, so callers give only
    // the placement.
    const Placement at = Placement::fromSix(loc);
    return PlacedQuery(skinned(obj)->Subject(), at.position, at.ypr, shiftZ);
}

/// 1 when the skinned object overlaps other, each placed by six values, else 0.
int touches(void* obj, const double* loc, const corelib::CollisionSubject& other, const double* otherLoc) {
    // Only the other object's placement is unpacked here; query() does the same for obj. The z
    // shift is off, as it is for the line, point and plane tests.
    const Placement b = Placement::fromSix(otherLoc);
    return query(obj, loc, false).touches(other, b.position, b.ypr);
}

/// A placement given as position and angles, as the bone setters take it: the rotation, then moved by it.
Matrix4_<float> placement(float x, float y, float z, float yaw, float pitch, float roll) {
    const float t[3] = {x, y, z};
    const float ypr[3] = {yaw, pitch, roll};
    Matrix4_<float> m;
    // Starting from the identity gives each element a defined value, whichever of them the next
    // call writes.
    m.setIdentity();
    m.setRotationYPRAndTranslation(t, ypr);
    return m;
}

}  // namespace

/// A new skinned object with one reference for the caller.
DORNEL_EXPORT(void*) SMesh_Create() {
    // The cast fixes the lambda's return type as void*, which is what the export hands to the
    // host.
    return guarded([&] { return static_cast<void*>(new SkinedObj); });
}

DORNEL_EXPORT(int) SMesh_Load(void* obj, const char* skeleton, const char* skin) {
    return guarded([&] { return skinned(obj)->Load(skeleton, skin); });
}

DORNEL_EXPORT(void) SMesh_SetPos(void* obj, double x, double y, double z, float yaw, float pitch, float roll) {
    guarded([&] { setPos(skinned(obj), x, y, z, yaw, pitch, roll); });
}

DORNEL_EXPORT(float) SMesh_GetScale(void* obj) {
    // Without rendering the answer is a neutral 1.0 and the object is not looked at.
    // SMesh_SetScale does nothing in that case, so a scale set then is not read back.
    return guarded([&] { return corelib::useRender() ? skinned(obj)->GetScale() : 1.0f; });
}

DORNEL_EXPORT(void) SMesh_SetScale(void* obj, float scale) {
    guarded([&] {
        if (corelib::useRender()) {
            skinned(obj)->SetScale(scale);
        }
    });
}

DORNEL_EXPORT(void) SMesh_Render(void* obj) {
    guarded([&] {
        if (corelib::useRender()) {
            skinned(obj)->Render(&corelib::Cam, 0, 0, nullptr);
            // The light count is global, not part of the object. Setting it to zero after the draw
            // keeps the lights counted for this object from applying to the next one rendered.
            corelib::jmesh_lightCount = 0;
        }
    });
}

DORNEL_EXPORT(bool) SMesh_IsPotentiallyVisible(void* obj) {
    // PreRender runs only when rendering is on; otherwise the answer is false without touching the
    // object. Its number is reduced to a bool here.
    return guarded([&] { return corelib::useRender() && skinned(obj)->PreRender() != 0; });
}

DORNEL_EXPORT(double) SMesh_VisibilityR(void* obj) {
    return guarded([&] { return static_cast<double>(skinned(obj)->GetSkinVisibilityRadius()); });
}

DORNEL_EXPORT(double) SMesh_CollisionR(void* obj) {
    return guarded([&] {
        // The radius is a constant of the class, the same for each skinned object. This call is
        // made only for its check, so that a wrong pointer is still refused.
        skinned(obj);
        return static_cast<double>(SkinedObj::kCollisionRadius);
    });
}

DORNEL_EXPORT(double) SMesh_UniformMaxDist(void* obj) {
    return guarded([&] { return static_cast<double>(skinned(obj)->GetMaxVisibleDistance()); });
}

/// box: min x, y, z, max x, y, z.
DORNEL_EXPORT(void) SMesh_GetBoundBox(void* obj, double* box) {
    guarded([&] {
        // The native call fills two float corners, and storeBox then lays them out as the six
        // doubles the host expects.
        float lo[3], hi[3];
        skinned(obj)->GetBoundBox(lo, hi);
        storeBox(lo, hi, box);
    });
}

DORNEL_EXPORT(int) SMesh_LastRenderLod(void* obj) {
    return guarded([&] { return skinned(obj)->getLastRenderLod(); });
}

DORNEL_EXPORT(void) SMesh_SetRenderDist(void* obj, int d) {
    guarded([&] { skinned(obj)->setRenderDist(d); });
}

DORNEL_EXPORT(void) SMesh_SetUpdateBonesDist(void* obj, int d) {
    guarded([&] { skinned(obj)->setUpdateBonesDist(d); });
}

DORNEL_EXPORT(int) SMesh_RenderDistSq(void* obj) {
    return guarded([&] { return skinned(obj)->renderDistSq(); });
}

DORNEL_EXPORT(int) SMesh_UpdateBonesDistSq(void* obj) {
    return guarded([&] { return skinned(obj)->updateBonesDistSq(); });
}

DORNEL_EXPORT(void) SMesh_SetDiffuseTexture(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            skinned(obj)->SetDiffuseTexture(name);
        }
    });
}

/// A per-object value for ids 0 to 5 from count floats; an array shorter than the id's value is refused.
DORNEL_EXPORT(void) SMesh_SetShaderParameter(void* obj, int id, int type, const float* values, int count) {
    guarded([&] {
        // Fetched before the render test, so a wrong object is refused even when rendering is off
        // and the value itself would be ignored.
        SkinedObj* s = skinned(obj);
        if (!corelib::useRender()) {
            return;
        }
        // The order of the tests matters: the id's range comes first, so WordCount is asked only
        // about an id within it. If an id needs four floats, a count of 3 is refused and a count
        // of 5 passes.
        if (id < corelib::EPT_AgingKoef || id > corelib::EPT_GlassParams || !values ||
            count < corelib::PersonalParams::WordCount(id)) {
            // This call must not return, because the code below would go on to use the rejected id
            // or array.
            corelib::CoreERROR("WSMesh: setShaderParameter(%i) with %i values", id, count);
        }
        s->setPersonalShaderParameter(static_cast<corelib::TPersonalParameter>(id),
                                      static_cast<halShaderParameterType2>(type), values);
    });
}

// ---- materials --------------------------------------------------------------------------------------------

DORNEL_EXPORT(int) SMesh_Materials(void* obj) {
    // Without rendering the object still has to exist for the host, but it reports no materials
    // and is not examined.
    return guarded([&] { return corelib::useRender() ? skinned(obj)->FileMaterials().N() : 0; });
}

/// The index of the geometry's material of that name, or -1.
DORNEL_EXPORT(int) SMesh_MaterialFind(void* obj, const char* name) {
    return guarded([&] {
        // Reading the skin first checks the object in every case. The skin may be null, so it is
        // tested along with the name before use; each of these cases answers -1.
        const corelib::Skin* skin = skinned(obj)->GetSkin();
        if (!corelib::useRender() || !skin || !name) {
            return -1;
        }
        return skin->materialsNames.GetMaterialIdxIfExists(name, 0, -1);
    });
}

DORNEL_EXPORT(void) SMesh_MaterialReplaceByName(void* obj, const char* oldName, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            skinned(obj)->ReplaceMaterial(oldName, newName);
        }
    });
}

DORNEL_EXPORT(void) SMesh_MaterialReplaceByIndex(void* obj, int index, const char* newName) {
    guarded([&] {
        if (corelib::useRender()) {
            // The integer argument selects the overload that replaces by position, where
            // SMesh_MaterialReplaceByName selects the one that replaces by name.
            skinned(obj)->ReplaceMaterial(index, newName);
        }
    });
}

DORNEL_EXPORT(void) SMesh_MaterialReplaceToNull(void* obj, const char* name) {
    guarded([&] {
        if (corelib::useRender()) {
            // The cast picks the overload that takes a material. A bare nullptr would fit the
            // overload with a new name as well, and the call would be ambiguous.
            skinned(obj)->ReplaceMaterial(name, static_cast<corelib::MeshMaterial_t*>(nullptr));
        }
    });
}

// ---- collision --------------------------------------------------------------------------------------------
// Positions are six values each (x, y, z, yaw, pitch, roll); points three; every query runs relative to the
// integer part of this object's x and y.

/// 1 when the two skinned objects overlap, else 0.
DORNEL_EXPORT(int) SMesh_DetectCollision(void* obj, const double* thisPos, void* other, const double* otherPos) {
    // Both pointers are checked as skinned objects: other by this call, obj inside touches(). The
    // placements are not interchangeable, since the query runs relative to obj.
    return guarded([&] { return touches(obj, thisPos, skinned(other)->Subject(), otherPos); });
}

/// 1 when this skinned object overlaps the single mesh, else 0.
DORNEL_EXPORT(int) SMesh_DetectCollisionMesh(void* obj, const double* thisPos, void* mesh, const double* meshPos) {
    return guarded([&] {
        auto* single = gobjectOrNull<corelib::MeshObj>(mesh);
        // A skinned object also passes as a MeshObj, so it has to be ruled out by its own test;
        // SMesh_DetectCollision is the export for that pair. As single is used right after, the
        // error call must not return.
        if (!single || dynamic_cast<SkinedObj*>(single)) {
            corelib::CoreERROR("WSMesh: detectCollisionMesh needs a single mesh");
        }
        // A single mesh gives only its collision set, so the other members of the subject keep
        // their defaults. The subject points at the mesh's own set and must not be kept beyond
        // this query.
        corelib::CollisionSubject other;
        other.set = &single->Collision();
        return touches(obj, thisPos, other, meshPos);
    });
}

/// 1 when this skinned object overlaps the hierarchical mesh, else 0.
DORNEL_EXPORT(int) SMesh_DetectCollisionHMesh(void* obj, const double* thisPos, void* hmesh, const double* hmeshPos) {
    return guarded([&] {
        auto* hier = gobject<corelib::HierMeshObj>(hmesh, "WSMesh: detectCollisionHMesh needs a hierarchical mesh");
        // The hierarchy builds its own subject, as a skinned object does, so nothing has to be
        // filled in by hand here.
        return touches(obj, thisPos, hier->Subject(), hmeshPos);
    });
}

/// The parameter of the first hit along p0 -> p1, or -1.
DORNEL_EXPORT(double) SMesh_DetectCollisionLine(void* obj, const double* thisPos, const double* p0, const double* p1) {
    return guarded([&] { return query(obj, thisPos, false).line(p0, p1); });
}

DORNEL_EXPORT(int) SMesh_DetectCollisionLineMulti(void* obj, const double* thisPos, const double* p0, const double* p1,
                                                  int detailed) {
    // Takes the same segment and placement as SMesh_DetectCollisionLine but returns an int from
    // lineRecords, not a parameter along the line, so the two answers cannot be compared.
    return guarded([&] { return query(obj, thisPos, false).lineRecords(p0, p1, detailed); });
}

/// 1 when the point lies inside the object, else 0.
DORNEL_EXPORT(int) SMesh_DetectCollisionPoint(void* obj, const double* thisPos, const double* p) {
    return guarded([&] { return query(obj, thisPos, false).point(p); });
}

/// The depth below the plane a x + b y + c z + D = 0 (normal: three values), or -1.
DORNEL_EXPORT(double) SMesh_DetectCollisionPlane(void* obj, const double* thisPos, const double* normal, double D) {
    return guarded([&] { return query(obj, thisPos, false).plane(normal, D); });
}

/// corners: four points of three values; z is taken relative to this object's integer z too.
DORNEL_EXPORT(double) SMesh_DetectCollisionQuad(void* obj, const double* thisPos, const double* corners) {
    // The only query here with the z shift on. For an object at z = 120.5 the integer part is 120,
    // so a corner at z = 121 is taken as 1.
    return guarded([&] { return query(obj, thisPos, true).quad(corners); });
}

/// box: min x, y, z, max x, y, z of part 0 of the geometry's first block (on the first bone that has one);
/// false when there is none.
DORNEL_EXPORT(bool) SMesh_GetCollisionBox(void* obj, double* box) {
    return guarded([&] {
        corelib::CollisionObje& set = skinned(obj)->Collision();
        int entry = 0;
        // Skips the entries without parts: with part counts 0, 0, 2 it stops at entry 2. If no
        // entry has a part, entry ends equal to the size, and the name lookup below has to answer
        // false for it.
        while (entry < set.entries.size() && set.getPartCount(entry) < 1) {
            ++entry;
        }
        // The box is looked up by part name, not by number, so the name of part 0 is fetched
        // first. The buffer has the size of the name in CollPart and starts out zeroed.
        char name[corelib::CollPart::kNameSize] = {};
        corelib::Vector3<float> lo, hi;
        // The || keeps the order: the box is requested only after the name has been filled in. On
        // either failure the host's box is left unwritten.
        if (!set.getPartName(entry, 0, name) || !set.getPartBoundBox(entry, name, lo, hi)) {
            return false;
        }
        storeBox(lo, hi, box);
        return true;
    });
}

/// point: three values.
DORNEL_EXPORT(bool) SMesh_GetCollisionVertex(void* obj, int chunk, int part, int vertex, double* point) {
    return guarded([&] {
        corelib::Vector3<float> v;
        // Negative numbers are refused before the casts, because -1 would turn into the largest
        // unsigned value. Upper limits are left to getPartVertex, whose false leads to the same
        // answer.
        if (chunk < 0 || part < 0 || vertex < 0 ||
            !skinned(obj)->Collision().getPartVertex(static_cast<unsigned>(chunk), static_cast<unsigned>(part),
                                                     static_cast<unsigned>(vertex), v)) {
            return false;
        }
        // Reached only with a vertex found, so point keeps its old contents when the answer is
        // false.
        storePoint(v, point);
        return true;
    });
}

// ---- hooks ------------------------------------------------------------------------------------------------

DORNEL_EXPORT(int) SMesh_Hooks(void* obj) {
    return guarded([&] {
        const corelib::Skin* skin = skinned(obj)->GetSkin();
        // An object without geometry has a null skin and counts as having no hooks.
        return skin ? skin->hooks.N : 0;
    });
}

DORNEL_EXPORT(int) SMesh_HookFind(void* obj, const char* name) {
    return guarded([&] {
        const corelib::Skin* skin = skinned(obj)->GetSkin();
        // -1 stands for a missing skin and for a null name, so the host cannot tell these apart by
        // the number.
        return skin && name ? skin->FindHook(name) : -1;
    });
}

/// Null for an index outside the hooks.
DORNEL_EXPORT(const char*) SMesh_HookName(void* obj, int i) {
    return guarded([&]() -> const char* {
        const corelib::Skin* skin = skinned(obj)->GetSkin();
        // The index is tested against both ends before the access. The text belongs to the skin
        // and is not copied here, so the pointer must not be used after the skin is gone.
        return skin && i >= 0 && i < skin->hooks.N ? skin->hooks[i].name : nullptr;
    });
}

/// matrix: 16 floats; 0 (matrix untouched) for an index outside the hooks.
DORNEL_EXPORT(int) SMesh_HookMatrix(void* obj, int i, float* matrix) {
    return guarded([&] {
        Matrix4_<float> m;
        // The index goes in unchecked; the native call decides whether the hook exists. m is
        // copied out only on a nonzero answer, since otherwise it holds nothing of use.
        const int found = skinned(obj)->GetHookMatrix(i, &m);
        if (found) {
            storeMatrix(m, matrix);
        }
        return found;
    });
}

// ---- linked skins -----------------------------------------------------------------------------------------

DORNEL_EXPORT(int) SMesh_AddLinkedSkin(void* obj, const char* name, bool visible) {
    return guarded([&] {
        SkinedObj* s = skinned(obj);
        const int index = s->linkSkin(name);
        // A negative index means no skin was linked and is passed back as it is. Otherwise the
        // index was just handed out, so the link is used without a null test and gets its
        // visibility before the host sees it.
        if (index >= 0) {
            s->LinkedSkin(index)->visible = visible;
        }
        return index;
    });
}

DORNEL_EXPORT(int) SMesh_LinkedSkinsCount(void* obj) {
    return guarded([&] { return skinned(obj)->LinkedSkinsCount(); });
}

DORNEL_EXPORT(int) SMesh_GetLinkedSkinVisible(void* obj, int i) {
    return guarded([&] {
        const corelib::LinkedSkinObj* linked = skinned(obj)->LinkedSkin(i);
        // An index without a link gives 0, the same answer as a hidden skin;
        // SMesh_LinkedSkinsCount helps to tell the two apart.
        return linked && linked->visible ? 1 : 0;
    });
}

DORNEL_EXPORT(void) SMesh_SetLinkedSkinVisible(void* obj, int i, bool visible) {
    guarded([&] {
        // An index without a link is ignored silently, in line with the getter, which answers 0
        // for it.
        if (corelib::LinkedSkinObj* linked = skinned(obj)->LinkedSkin(i)) {
            linked->visible = visible;
        }
    });
}

// ---- bones ------------------------------------------------------------------------------------------------

DORNEL_EXPORT(int) SMesh_BonesCount(void* obj) {
    return guarded([&] { return skinned(obj)->bonesCount(); });
}

DORNEL_EXPORT(const char*) SMesh_BoneGetName(void* obj, int i) {
    // The native pointer is handed on without a copy, so the host must take its own copy of the
    // text if it wants to keep it.
    return guarded([&] { return skinned(obj)->boneGetName(i); });
}

DORNEL_EXPORT(int) SMesh_BoneGetIndex(void* obj, const char* name) {
    return guarded([&] { return skinned(obj)->boneGetIndex(name); });
}

DORNEL_EXPORT(int) SMesh_BoneGetParent(void* obj, int i) {
    return guarded([&] { return skinned(obj)->boneGetParent(i); });
}

DORNEL_EXPORT(void) SMesh_BoneEnable(void* obj, int i, bool on) {
    guarded([&] { skinned(obj)->boneEnable(i, on); });
}

DORNEL_EXPORT(void) SMesh_BonesEnableController(void* obj, bool on) {
    guarded([&] { skinned(obj)->bonesEnableController(on); });
}

DORNEL_EXPORT(void) SMesh_BonesUpdate(void* obj, bool forced) {
    guarded([&] { skinned(obj)->bonesUpdate(forced); });
}

/// matrix: 16 floats.
DORNEL_EXPORT(void) SMesh_BoneGetLocOS(void* obj, int i, float* matrix) {
    guarded([&] {
        Matrix4_<float> m;
        // There is no found flag here, unlike in SMesh_HookMatrix: once the native call returns,
        // matrix is written whatever i was. The host has to pass a valid bone index.
        skinned(obj)->boneGetLocOS(i, m);
        storeMatrix(m, matrix);
    });
}

/// matrix: 16 floats.
DORNEL_EXPORT(void) SMesh_BoneGetLocPS(void* obj, int i, float* matrix) {
    guarded([&] {
        Matrix4_<float> m;
        skinned(obj)->boneGetLocPS(i, m);
        storeMatrix(m, matrix);
    });
}

DORNEL_EXPORT(void) SMesh_BoneSetLocOS(void* obj, int i, float x, float y, float z, float yaw, float pitch, float roll) {
    // The position and angles become one matrix before the call. The matrix is a temporary that
    // lives until boneSetLocOS returns. The getter gives back a matrix, not these six values.
    guarded([&] { skinned(obj)->boneSetLocOS(i, placement(x, y, z, yaw, pitch, roll)); });
}

DORNEL_EXPORT(void) SMesh_BoneSetLocPS(void* obj, int i, float x, float y, float z, float yaw, float pitch, float roll) {
    // Builds its matrix exactly as SMesh_BoneSetLocOS does; only the native setter differs, so a
    // change to placement() affects both.
    guarded([&] { skinned(obj)->boneSetLocPS(i, placement(x, y, z, yaw, pitch, roll)); });
}

// ---- animations -------------------------------------------------------------------------------------------

/// The animation's index; a file that cannot be loaded or bound is an error for the host.
DORNEL_EXPORT(int) SMesh_AnimLoad(void* obj, const char* name) {
    // The index returned is the number that SMesh_AnimSet and SMesh_AnimPlay take as animIndex; it
    // is not a channel.
    return guarded([&] { return skinned(obj)->animLoad(name); });
}

DORNEL_EXPORT(int) SMesh_AnimsCount(void* obj) {
    return guarded([&] { return skinned(obj)->animsCount(); });
}

DORNEL_EXPORT(int) SMesh_AnimGetLength(void* obj, int index) {
    return guarded([&] { return skinned(obj)->animGetLength(index); });
}

DORNEL_EXPORT(const char*) SMesh_AnimGetName(void* obj, int index) {
    return guarded([&] { return skinned(obj)->animGetName(index); });
}

DORNEL_EXPORT(int) SMesh_AnimGetIndex(void* obj, int channel) {
    // Goes from a channel to an animation index and does not look up a name. The result suits
    // SMesh_AnimGetName and SMesh_AnimGetLength, which take an index where the playback queries
    // take a channel.
    return guarded([&] { return skinned(obj)->animGetIndex(channel); });
}

DORNEL_EXPORT(int) SMesh_AnimIsPlayed(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animIsPlayed(channel); });
}

DORNEL_EXPORT(int) SMesh_AnimGetTime(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animGetTime(channel); });
}

DORNEL_EXPORT(int) SMesh_AnimGetPlayMode(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animGetPlayMode(channel); });
}

/// matrix: 16 floats, the anchor as a matrix; the native answer (1, or -1 with matrix untouched).
DORNEL_EXPORT(int) SMesh_AnimGetAnchorPos(void* obj, int timeRel, float* matrix, int channel) {
    return guarded([&] {
        corelib::PosOri anchor;
        const int found = skinned(obj)->animGetAnchorPos(timeRel, anchor, channel);
        // The test has to be > 0 and not just nonzero: the failing answer is -1, which would count
        // as true and send an unfilled anchor to the host.
        if (found > 0) {
            Matrix4_<float> m;
            // The native anchor is a position with an orientation, so it is turned into a matrix
            // first to reach the host in the same sixteen-float form as the bones and hooks.
            corelib::PosOriToMatrix(anchor, m);
            storeMatrix(m, matrix);
        }
        return found;
    });
}

DORNEL_EXPORT(void) SMesh_AnimGetNextEvent(void* obj, int channel, int timeRel, DORNEL_OUT int* eventType,
                                           DORNEL_OUT int* eventTime, DORNEL_OUT int* param) {
    // The host gives the channel first, but the native call wants it last, after the three
    // results. All the numbers are ints, so a mix-up of channel and timeRel would compile without
    // complaint.
    guarded([&] { skinned(obj)->animGetNextEvent(timeRel, eventType, eventTime, param, channel); });
}

DORNEL_EXPORT(bool) SMesh_AnimChannelIsUsed(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animChannelIsUsed(channel); });
}

DORNEL_EXPORT(float) SMesh_AnimChannelGetAlpha(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animChannelGetAlpha(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelSetAlpha(void* obj, int channel, float alpha) {
    guarded([&] { skinned(obj)->animChannelSetAlpha(channel, alpha); });
}

DORNEL_EXPORT(int) SMesh_AnimChannelGetOp(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animChannelGetOp(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelSetOp(void* obj, int channel, int op) {
    // The operation travels as a plain number in both directions, with no range test at this
    // level.
    guarded([&] { skinned(obj)->animChannelSetOp(channel, op); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelSetBonesMask(void* obj, int channel, const char* boneName) {
    guarded([&] { skinned(obj)->animChannelSetBonesMask(channel, boneName); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelResetBonesMask(void* obj, int channel) {
    guarded([&] { skinned(obj)->animChannelResetBonesMask(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelClear(void* obj, int channel) {
    guarded([&] { skinned(obj)->animChannelClear(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimChannelAlphaBlend(void* obj, int channel, float targetAlpha, int timeInterval) {
    // The target alpha and the interval are handed over together; the host can ask for the end of
    // the blend with SMesh_AnimChannelGetAlphaBlendEndTime instead of working it out.
    guarded([&] { skinned(obj)->animChannelAlphaBlend(channel, targetAlpha, timeInterval); });
}

DORNEL_EXPORT(int) SMesh_AnimChannelGetAlphaBlendEndTime(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animChannelGetAlphaBlendEndTime(channel); });
}

DORNEL_EXPORT(int) SMesh_AnimChannelGetTweenBlendEndTime(void* obj, int channel) {
    return guarded([&] { return skinned(obj)->animChannelGetTweenBlendEndTime(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimUpdate(void* obj, int dtMs) {
    guarded([&] { skinned(obj)->animUpdate(dtMs); });
}

DORNEL_EXPORT(void) SMesh_AnimSet(void* obj, int animIndex, int timeStart, int timeTween, int channel) {
    // The channel comes last here, while the exports named AnimChannel take it right after the
    // object. The four ints look alike to the compiler, so their order must be kept by hand.
    guarded([&] { skinned(obj)->animSet(animIndex, timeStart, timeTween, channel); });
}

DORNEL_EXPORT(void) SMesh_AnimPlay(void* obj, int animIndex, int mode, int timeStart, int timeTween, int channel) {
    // Has the arguments of SMesh_AnimSet with mode inserted after the index, which moves the start
    // and tween times one place on.
    guarded([&] { skinned(obj)->animPlay(animIndex, mode, timeStart, timeTween, channel); });
}

DORNEL_EXPORT(void) SMesh_AnimPause(void* obj, int channel) {
    guarded([&] { skinned(obj)->animPause(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimStop(void* obj, int channel) {
    guarded([&] { skinned(obj)->animStop(channel); });
}

DORNEL_EXPORT(void) SMesh_AnimSetTime(void* obj, int time, int channel) {
    // The time precedes the channel, in the wrapper's order as well as the native one: 500, 2 sets
    // channel 2 to time 500, and the reverse would address channel 500.
    guarded([&] { skinned(obj)->animSetTime(time, channel); });
}
