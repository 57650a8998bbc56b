/*
 * Loads an unskinned mesh from a file or from a geometry already in memory, and answers queries on
 * its materials, LODs, faces and height map. Both loaders start with `Reset`, then take the
 * geometry and collision, and touch materials only when rendering is on. Two material lists are
 * kept: `m_fileMaterials` follows the name list of the geometry, `m_drawnMaterials` the order of
 * the `LodsContainer`, so an index into one means nothing in the other. The height-map queries
 * move the point into object space, ask the map shared through the geometry and, for normals and
 * planes, turn the answer back to world space.
 */
#include "3d/mesh/MeshObj.h"

#include "3d/hmap/HeightMapMesh.h"
#include "3d/mesh/SIM.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"
#include "sfs/StrSafe.h"

#include <cmath>
#include <cstring>

namespace corelib {

namespace {

CppClass g_meshObjClass("MeshObj");
WrapClass g_meshObjWrap("dornel.core.Mesh");

constexpr int kPositionWrap = 8192;
// Serves as bit mask and as divisor, so it has to stay one less than a power of two.
constexpr int kVariationSteps = 63;

/// The material taken from a file name relative to base, or null.
MeshMaterial_t* materialFrom(const char* base, const char* fileName) {
    char full[FObj::kNameBuffer];
    FObj* object = FObj::MakeFullName(base, fileName, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* material = dynamic_cast<MeshMaterial_t*>(object);
    if (!material) {
        // An object of another type has been fetched with a reference all the same, which nobody
        // else would drop.
        GObj::UnlinkB(object);
    }
    return material;
}

}  // namespace

MeshObj::MeshObj() {
    Reset();
}

MeshObj::~MeshObj() noexcept(false) {
    m_fileMaterials.resize(0);
    m_drawnMaterials.resize(0);
}

CppClass* MeshObj::GetCppClass() const {
    return &g_meshObjClass;
}

WrapClass* MeshObj::GetWrapClass() const {
    return &g_meshObjWrap;
}

// A load that fails later does not bring back what the mesh held before, since this has already
// run.
void MeshObj::Reset() {
    SetDiffuseTexture(nullptr);
    SetParent(nullptr);
    m_sim.reset();
    m_ownContainer.reset();
    m_geometry.reset();
    m_fileMaterials.resize(0);
    m_drawnMaterials.resize(0);
    SetScale(1.0f);
    m_collision.Reset();
    // Comes after `Reset` on the collision so that the -1 is what remains until a loader fills it.
    m_collision.radius = -1.0f;
    m_decals.Clear();  // they were clipped from the geometry just let go
    m_shadowMode = 0;
    m_personal.Clear();
}

// The name is resolved against an empty base. Errors leave as exceptions, which `Load` turns into
// 0.
void MeshObj::LoadFromFile(const char* simName, const char* custMatName) {
    Reset();
    char full[FObj::kNameBuffer];
    FObj* object = simName && FObj::MakeFullName("", simName, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* sim = dynamic_cast<SIM*>(object);
    if (!sim || !sim->Geometry()) {
        GObj::UnlinkB(object);
        CoreERROR("MeshObj: Can't load SIM %s", simName ? simName : "");
    }
    // Skinned geometry is refused here, and the reference is given back before the error is
    // raised.
    if (sim->Geometry()->skeleton) {
        GObj::UnlinkB(sim);
        CoreERROR("MeshObj: %s names a skinned geometry", simName);
    }
    // The mesh takes over the reference that `Get` returned, so no unlink follows; the geometry
    // gets a reference of its own.
    m_sim = Ref<SIM>::adopt(sim);
    m_geometry = Ref<Skin>::share(sim->Geometry());
    // Only the first collision slot is used; without slots the collision is initialised from null.
    m_collision.InitFromBlock(m_geometry->collisionSlots.N > 0 ? m_geometry->collisionSlots[0].block : nullptr);
    if (useRender()) {
        m_fileMaterials.LoadFromNames(m_geometry->materialsNames);
        LoadDrawnMaterials(sim->Name(), custMatName);
    }
}

// Fills one drawn material per container material, in the container's order. With a custom name
// each one is loaded from the file made of its own name and the custom one, otherwise the
// container's material is used directly.
void MeshObj::LoadDrawnMaterials(const char* simName, const char* custMatName) {
    LodsContainer* container = GetLods();
    const int count = container ? container->MaterialCount() : 0;
    m_drawnMaterials.resize(count);
    // Starts as "no static shadow" and is cleared by the first material that casts one, so a mesh
    // without materials keeps it.
    m_shadowMode = kNoStaticShadow;
    const bool custom = custMatName && *custMatName;
    for (int i = 0; i < count; ++i) {
        MeshMaterial_t* material = container->Material(i);
        if (custom) {
            char file[FObj::kNameBuffer];
            const MaterialsNames::Entry& name = container->materialNames[static_cast<size_t>(i)];
            MatPainter_t::MakeMaterialFileName(file, name.name, name.userOffset, custMatName);
            material = materialFrom(simName, file);
            if (!material) {
                CoreERROR("Material: Can't load '%s':'%s'", simName, file);
            }
            m_drawnMaterials.Set(i, material);
            // Drops the reference from `materialFrom`, leaving the list to hold its own. The other
            // branch has nothing to drop, as its material belongs to the container.
            material->Unlink();
        } else {
            m_drawnMaterials.Set(i, material);
        }
        if (material && !(material->flags & kMatNoCastShadow)) {
            m_shadowMode = 0;
        }
    }
    m_drawnMaterials.UpdateBlendedFlag();
}

// Changes the geometry alone: the container, materials and collision stay those of the last load.
void MeshObj::SetGeometry(Skin* skin) {
    m_geometry = Ref<Skin>::share(skin);
}

int MeshObj::Load(const char* simName, const char* custMatName) {
    try {
        LoadFromFile(simName, custMatName);
    } catch (...) {
        return 0;
    }
    return 1;
}

void MeshObj::LoadFromChunk(Skin* skin, const CollBlockRef* collisionSource, const Materials& materials) {
    Reset();
    if (!skin) {
        INTERNAL_ERROR("MeshObj: chunk is empty");
    }
    m_geometry = Ref<Skin>::share(skin);
    if (collisionSource) {
        m_collision.InitFromRef(*collisionSource);
    }
    if (!useRender()) {
        return;
    }
    m_ownContainer = std::make_unique<LodsContainer>();
    // `Build` starts at slot 1, so the skin goes there and slot 0 stays null.
    Skin* list[2] = {nullptr, skin};
    m_ownContainer->Build(nullptr, 2, list);
    m_ownContainer->Register();
    m_fileMaterials.resize(materials.N());
    for (int i = 0; i < materials.N(); ++i) {
        m_fileMaterials.Set(i, materials.Get(i));
    }
    // Taken over from the source list, whereas the other loading path works the flag out with
    // `UpdateBlendedFlag`.
    m_fileMaterials.hasBlended = materials.hasBlended;
    m_drawnMaterials.resize(m_ownContainer->MaterialCount());
    for (int i = 0; i < m_ownContainer->MaterialCount(); ++i) {
        m_drawnMaterials.Set(i, m_ownContainer->Material(i));
    }
}

// Looks the name up once per list because the orders differ: a material may be entry 3 of the file
// and 0 of the container. Only the first match in each list is replaced, and an unknown name
// changes nothing there.
void MeshObj::ReplaceMaterial(const char* oldName, const char* newFileName) {
    if (!m_geometry || !oldName) {
        return;
    }
    const char* base = m_geometry->Name();
    const MaterialsNames& names = m_geometry->materialsNames;
    for (int i = 0; i < names.Count(); ++i) {
        if (Str_SameNoCase(names.entries[static_cast<size_t>(i)].name, oldName)) {
            m_fileMaterials.Load(i, base, newFileName);
            break;
        }
    }
    LodsContainer* container = GetLods();
    const int drawn = container ? container->FindMaterial(oldName) : -1;
    if (drawn >= 0) {
        m_drawnMaterials.Load(drawn, base, newFileName);
    }
    m_drawnMaterials.UpdateBlendedFlag();
}

void MeshObj::ReplaceMaterial(const char* oldName, MeshMaterial_t* material) {
    if (!m_geometry || !oldName) {
        return;
    }
    const MaterialsNames& names = m_geometry->materialsNames;
    for (int i = 0; i < names.Count(); ++i) {
        if (Str_SameNoCase(names.entries[static_cast<size_t>(i)].name, oldName)) {
            m_fileMaterials.Set(i, material);
            break;
        }
    }
    LodsContainer* container = GetLods();
    const int drawn = container ? container->FindMaterial(oldName) : -1;
    if (drawn >= 0) {
        m_drawnMaterials.Set(drawn, material);
    }
    m_drawnMaterials.UpdateBlendedFlag();
}

void MeshObj::ReplaceMaterial(int index, const char* newFileName) {
    if (m_geometry) {
        m_fileMaterials.Load(index, m_geometry->Name(), newFileName);
    }
    WARNING("ReplaceMaterial(int idx, char *nameofnewmat) not implemented yet");
}

void MeshObj::ReplaceMaterial(int index, MeshMaterial_t* material) {
    // The old material must be read before its slot is overwritten below, because its hash is the
    // only link to the matching drawn material.
    MeshMaterial_t* old = m_fileMaterials.Get(index);
    if (old) {
        for (int i = 0; i < m_drawnMaterials.N(); ++i) {
            MeshMaterial_t* drawn = m_drawnMaterials.Get(i);
            if (drawn && drawn->Hash() == old->Hash()) {
                m_drawnMaterials.Set(i, material);
                break;
            }
        }
    }
    m_fileMaterials.Set(index, material);
    m_drawnMaterials.UpdateBlendedFlag();
}

// A mesh loaded from a file uses the container inside its SIM, shared with other users of that
// SIM; one made from a chunk has its own. Null when neither exists.
LodsContainer* MeshObj::GetLods() {
    if (m_sim) {
        return &m_sim->container;
    }
    return m_ownContainer.get();
}

float MeshObj::GetVisibilityRadius() {
    // The largest axis scale is used so that the sphere still encloses a mesh scaled unevenly.
    return m_geometry ? m_geometry->maxRadius * m_scale.largest : 0.0f;
}

float MeshObj::GetMaxVisibleDistance() {
    if (!m_geometry || m_geometry->GetLodCount() == 0) {
        return 0.0f;
    }
    // The last LOD sets the limit, as nothing coarser follows it.
    return m_geometry->lodArray[m_geometry->GetLodCount() - 1].farDistance;
}

int MeshObj::SelectLod(float distance, float* blend) {
    if (!m_geometry) {
        return -1;
    }
    return m_geometry->SelectLod(distance, blend);
}

int MeshObj::GetLodCount() {
    return m_geometry ? m_geometry->GetLodCount() : 0;
}

// Uses the box of LOD 0, scaled per axis; without geometry both corners are zero.
void MeshObj::GetBoundBox(float min[3], float max[3]) const {
    const SkinLOD* lod = m_geometry ? m_geometry->GetLod(0) : nullptr;
    const float scale[3] = {m_scale.x, m_scale.y, m_scale.z};
    for (int k = 0; k < 3; ++k) {
        min[k] = lod ? lod->boxMin[k] * scale[k] : 0.0f;
        max[k] = lod ? lod->boxMax[k] * scale[k] : 0.0f;
    }
}

// Searches LOD 0 and returns a face code, or -1 with both outputs untouched. Either output may be
// null when it is not wanted.
int MeshObj::FindNearestFace(Matrix4_<float>* faceToLoc, const Matrix4_<float>& loc, float* uvOut) {
    const SkinLOD* lod = m_geometry ? m_geometry->GetLod(0) : nullptr;
    if (!lod) {
        return -1;
    }
    Matrix4_<float> identity;
    identity.setIdentity();
    const int code = lod->FindNearestFace(nullptr, loc, identity);
    if (code < 0) {
        return -1;
    }
    Matrix4_<float> face;
    lod->ComputeFaceMatrix(&face, code);
    face.invert();
    if (faceToLoc) {
        faceToLoc->mul(face, loc);  // loc, then the inverse of the face frame
    }
    if (uvOut) {
        lod->ComputeFaceUV(uvOut, code);
    }
    return code;
}

void MeshObj::ComputeFaceMatrix(Matrix4_<float>* out, int faceCode) {
    const SkinLOD* lod = m_geometry ? m_geometry->GetLod(0) : nullptr;
    if (!lod) {
        // The upper 16 bits of a face code are the face group: 131077 belongs to group 2.
        CoreERROR("CFM: Face group/code (%i/%i)", faceCode >> 16, faceCode);
    }
    lod->ComputeFaceMatrix(out, faceCode);
}

void MeshObj::GetHookMatrix(int hookIndex, Matrix4_<float>* out) {
    if (!m_geometry) {
        out->setIdentity();
        return;
    }
    m_geometry->GetHookMatrix(hookIndex, out);
}

// The returned text lies inside the geometry, so it must not be used after the mesh lets that
// geometry go.
const char* MeshObj::GetHook(int idx) const {
    if (!m_geometry || idx < 0 || idx >= m_geometry->hooks.N) {
        return nullptr;
    }
    return m_geometry->hooks[idx].name;
}

// Copies the first face group of LOD 0, and no other. The caller owns both arrays and must free
// them with `delete[]`. On false none of the outputs is written.
bool MeshObj::LoadMeshGeometryArrays(const char* meshName, float** vertices, uint32_t** indices, int* vertexCount,
                                     int* indexCount) {
    char full[FObj::kNameBuffer];
    FObj* object = meshName && FObj::MakeFullName("", meshName, full, sizeof full) ? FObj::Get(full) : nullptr;
    // Holds the loaded object until the function returns, so the geometry stays valid during the
    // copy.
    Ref<GObj> hold = Ref<GObj>::adopt(object);
    auto* sim = dynamic_cast<SIM*>(object);
    const SkinLOD* lod = sim && sim->Geometry() ? sim->Geometry()->GetLod(0) : nullptr;
    if (!lod || lod->GroupCount() == 0) {
        return false;
    }
    const MeshGeomBlock& group = lod->groups[0];
    const int count = group.VertexCount();
    auto* v = new float[static_cast<size_t>(count) * 8];
    for (int i = 0; i < count; ++i) {
        const MeshVertex& p = group.vertexData.vertices[static_cast<unsigned>(i)];
        const MeshUV& uv = group.vertexData.uv[static_cast<unsigned>(i)];
        // Eight floats per vertex: position, normal, then texture coordinates.
        const float packed[8] = {p.x, p.y, p.z, p.nx, p.ny, p.nz, uv.u, uv.v};
        std::memcpy(v + static_cast<size_t>(i) * 8, packed, sizeof packed);
    }
    auto* x = new uint32_t[static_cast<size_t>(group.FaceCount()) * 3];
    for (int f = 0; f < group.FaceCount(); ++f) {
        for (int k = 0; k < 3; ++k) {
            // Indices widen from 16 to 32 bits and need no offset, because they already count from
            // the group's first vertex.
            x[f * 3 + k] = group.faces[f].v[k];
        }
    }
    *vertices = v;
    *indices = x;
    *vertexCount = count;
    *indexCount = group.FaceCount() * 3;
    return true;
}

const HeightMapMesh* MeshObj::HeightMap() {
    if (!m_geometry) {
        return nullptr;
    }
    // Made on first use and kept in the geometry, so meshes sharing the geometry share the map.
    // Callers still check the result for null.
    if (!m_geometry->hmm) {
        m_geometry->createHMM();
    }
    return m_geometry->hmm;
}

float MeshObj::hmm_getHeight(double x, double y) {
    const HeightMapMesh* map = HeightMap();
    float p[3];
    m_loc.transformWorldToObj_2D(x, y, p);
    float h = 0.0f;
    if (map && map->getHeight(p[0], p[1], h)) {
        // The map gives a height in object space; p[2] from the transform shifts it to world
        // height.
        return p[2] + h;
    }
    // The lowest finite float means "no height here", since zero and negative heights are valid
    // answers.
    return -3.4028235e+38f;
}

int MeshObj::hmm_getNormal(double x, double y, float normal[3]) {
    const HeightMapMesh* map = HeightMap();
    float p[3];
    m_loc.transformWorldToObj_2D(x, y, p);
    const int face = map ? map->findFace2D(p[0], p[1]) : -1;
    int found = 0;
    // Without a face the answer is straight up in object space. It goes through the same rotation
    // below, and the result 0 tells the caller that no face was found.
    normal[0] = 0.0f;
    normal[1] = 0.0f;
    normal[2] = 1.0f;
    if (face >= 0) {
        const FacePlane& plane = map->planes[face];
        normal[0] = plane.a;
        normal[1] = plane.b;
        normal[2] = plane.c;
        found = 1;
    }
    m_loc._transformObjToWorld_2D(normal);
    return found;
}

int MeshObj::hmm_getPlane(double x, double y, double plane[4]) {
    const HeightMapMesh* map = HeightMap();
    float p[3];
    m_loc.transformWorldToObj_2D(x, y, p);
    const int face = map ? map->findFace2D(p[0], p[1]) : -1;
    int found = 0;
    if (face >= 0) {
        const FacePlane& f = map->planes[face];
        plane[0] = f.a;
        plane[1] = f.b;
        plane[2] = f.c;
        plane[3] = f.d;
        found = 1;
    } else {
        plane[0] = 0.0;
        plane[1] = 0.0;
        plane[2] = 1.0;
        // Off the faces the plane is level at the bottom of the map's box: with boxMin.z = 3 it is
        // (0, 0, 1, -3), the points where z = 3. It is transformed like a real one, but 0 is
        // returned.
        plane[3] = map ? -static_cast<double>(map->boxMin.z) : 0.0;
    }
    m_loc._transformObjToWorld_2D(plane);
    return found;
}

float MeshObj::hmm_getRayHit(const double begin[3], const double end[3]) {
    const HeightMapMesh* map = HeightMap();
    if (!map) {
        return -1.0f;
    }
    Vector3<float> from, to;
    // Both ends go through the full transform, not the 2D one, as a ray may have any direction.
    // Each call writes three floats starting at x.
    m_loc.transformWorldToObj(begin, &from.x);
    m_loc.transformWorldToObj(end, &to.x);
    return map->getRayHit(from, to);
}

// The list gives a mip level per LOD, and blend moves towards the next entry. With {0, 2, 5}, LOD
// 1 and blend 0.5 the result is 3.5; from LOD 2 on it is 5 whatever the blend. Without a list the
// LOD number itself is the level.
float GetMipLevelForLod(const ArrayDynamic<int>* list, float blend, int lod) {
    if (!list || list->empty()) {
        return static_cast<float>(lod) + blend;
    }
    const int count = static_cast<int>(list->size());
    if (lod >= count - 1) {
        return static_cast<float>((*list)[static_cast<unsigned>(count - 1)]);
    }
    const int at = lod < 0 ? 0 : lod;
    const float a = static_cast<float>((*list)[static_cast<unsigned>(at)]);
    const float b = static_cast<float>((*list)[static_cast<unsigned>(at + 1)]);
    // Where the next entry is lower, blend is added to the current level instead of moving down:
    // {4, 1} at LOD 0 and blend 0.5 gives 4.5.
    return b >= a ? a + (b - a) * blend : a + blend;
}

// The same position always yields the same number from 0 to 1, both included, so the value need
// not be stored.
float PositionVariation(double x, double y) {
    auto wrapped = [](double v) {
        // The remainder keeps the sign and stays within -8191 to 8191. Infinite or NaN input gives
        // NaN, which becomes 0 before the integer conversion.
        const double w = std::fmod(std::trunc(v), static_cast<double>(kPositionWrap));
        return std::isfinite(w) ? static_cast<int64_t>(w) : int64_t{0};
    };
    const int64_t tx = wrapped(x);
    const int64_t ty = wrapped(y);
    // Positions are grouped in cells 8 units wide, so small moves inside a cell leave the value
    // unchanged.
    const int64_t X = tx >> 3;
    const int64_t Y = ty >> 3;
    // For x = 100 and y = 50 the cells are 12 and 6, the sum is 14 * 6 - 0 + 12 = 96, the mask
    // leaves 32 and the result is 32 / 63, about 0.51. The mask also brings negative sums into 0
    // to 63.
    const int64_t r = (14 * (Y + Y / 31) - 21 * (X / 21) + X) & kVariationSteps;
    return static_cast<float>(r) / static_cast<float>(kVariationSteps);
}

}  // namespace corelib
