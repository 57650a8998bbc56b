// The hierarchical mesh instance: loading from a file or from a subtree of another instance, chunk names,
// joint transforms and the lazy LTM update, visibility and subtrees, LOD choice and preparation.
#include "3d/hier/HierMeshObj.h"

#include "3d/hier/HierMath.h"
#include "3d/hierarchy/Hierarchy.h"
#include "3d/marks/Markings.h"
#include "3d/mesh/MeshPreRenderEvent.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "file/SectValueReader.h"
#include "render/Camera.h"
#include "render/MatPainter.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"
#include "sfs/StrSafe.h"

#include <cmath>
#include <cstring>
#include <new>

namespace corelib {

using hier::Then;

namespace {

CppClass g_hierMeshClass("HierMeshObj");
WrapClass g_hierMeshWrap("dornel.core.HMesh");

constexpr float kNoDistance = -1.0f;
constexpr float kCutOutCollisionRadius = 1.0f;
constexpr int kDiffuseName = 512;

/// The hierarchical ground-mask list: objects whose drawn LOD has ground-mask materials, one reference each.
TArray<HierMeshObj*>& groundMaskList() {
    static constexpr int kFirstRoom = 4;
    static TArray<HierMeshObj*> list(kFirstRoom);
    return list;
}

MeshMaterial_t* materialFrom(const char* base, const char* fileName) {
    char full[FObj::kNameBuffer];
    FObj* object = FObj::MakeFullName(base, fileName, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* material = dynamic_cast<MeshMaterial_t*>(object);
    if (!material) {
        GObj::UnlinkB(object);
    }
    return material;
}

/// The words of a diffuse-texture text joined as "first secondSRGB third ...".
void joinDiffuseWords(const char* text, char* out, int size) {
    char copy[kDiffuseName];
    Str_CopySafe(copy, text, sizeof copy);
    SectValueReader reader;
    out[0] = 0;
    Str_AddSafe(out, reader.GetString("error", copy), size);
    Str_AddSafe(out, " ", size);
    Str_AddSafe(out, reader.GetString("error", nullptr), size);
    Str_AddSafe(out, "SRGB", size);
    while (reader.HasValue(nullptr)) {
        Str_AddSafe(out, " ", size);
        Str_AddSafe(out, reader.GetString("error", nullptr), size);
    }
}

}  // namespace

// --- chunks -------------------------------------------------------------------------------------------------

HierMeshChunk::HierMeshChunk() {
    attach.setIdentity();
    local.setIdentity();
    ltm.setIdentity();
    draw.setIdentity();
}

HierMeshChunk::~HierMeshChunk() {
    materials.resize(0);
    GObj::UnlinkB(mesh);
}

int HierMeshChunk::FindMaterialName(const char* name) const {
    if (!mesh || !name) {
        return -1;
    }
    const MaterialsNames& names = mesh->materialsNames;
    for (int j = 0; j < names.Count(); ++j) {
        const MaterialsNames::Entry& entry = names.entries[static_cast<size_t>(j)];
        if (Str_SameNoCase(entry.name + entry.userOffset, name)) {
            return j;
        }
    }
    return -1;
}

void HierMeshChunk::ReplaceMaterial(const char* name, const char* newName) {
    const int j = FindMaterialName(name);
    if (j >= 0) {
        materials.Load(j, mesh->materialsNames.parentName, newName);
    }
}

void HierMeshChunk::ReplaceMaterial(const char* name, MeshMaterial_t* material) {
    const int j = FindMaterialName(name);
    if (j >= 0) {
        materials.Set(j, material);
    }
}

// --- creation -----------------------------------------------------------------------------------------------

HierMeshObj::HierMeshObj() {
    Reset();
}

HierMeshObj::~HierMeshObj() noexcept(false) {
    Reset();
}

CppClass* HierMeshObj::GetCppClass() const {
    return &g_hierMeshClass;
}

WrapClass* HierMeshObj::GetWrapClass() const {
    return &g_hierMeshWrap;
}

void HierMeshObj::Reset() {
    SetDiffuseTexture(nullptr);
    SetParent(nullptr);
    m_file.reset();
    m_hier = nullptr;
    m_ownLods.reset();
    m_ownHier.reset();
    m_marks.reset();
    GiveBackPrepared();
    m_collision.Reset();
    m_collision.radius = -1.0f;
    m_decals.Clear();
    m_personal.Clear();
    m_materials.resize(0);
    m_chunks.Alloc(0);
    m_chunkFlags.Alloc(0);
    m_ltms.Alloc(0);
    m_materialTotal = 0;
    m_hookTotal = 0;
    m_maxLodCount = 0;
    m_mostDetailed = 1;
    m_curChunk = 1;
    m_ltmState = 0;
    m_visRadius = 0.0f;
}

void HierMeshObj::LoadFromFile(const char* himName, const char* custMatName) {
    Reset();
    char full[FObj::kNameBuffer];
    FObj* object = himName && FObj::MakeFullName("", himName, full, sizeof full) ? FObj::Get(full) : nullptr;
    auto* file = dynamic_cast<HIM*>(object);
    if (!file) {
        GObj::UnlinkB(object);
        CoreERROR("HierMeshObj: Can't load HIM %s", himName ? himName : "");
    }
    m_file = Ref<HIM>::adopt(file);
    m_hier = &file->hierarchy;
    SetUpChunksFromFile(custMatName);
    if (useRender()) {
        LoadDrawnMaterials(custMatName);
        SetDiffuseFromContainer(himName);
    }
    m_visRadius = file->visibilityRadius;
    FinishLoading(file->collisionRadius);
}

void HierMeshObj::SetUpChunksFromFile(const char*) {
    const int count = m_file->NodeCount();
    m_chunks.Alloc(count);
    m_chunkFlags.Alloc(count);
    m_ltms.Alloc(count);
    for (int k = 0; k < count; ++k) {
        HierMeshChunk& chunk = m_chunks[k];
        chunk.mesh = m_file->NodeMesh(k);
        if (chunk.mesh) {
            chunk.mesh->Link();
            if (useRender()) {
                chunk.materials.LoadFromNames(chunk.mesh->materialsNames);
            }
        }
        chunk.flags = m_file->nodes[k].flags;
        chunk.attach = m_file->nodes[k].attach;
        chunk.local = chunk.attach;
    }
}

void HierMeshObj::LoadDrawnMaterials(const char* custMatName) {
    LodsContainer* container = GetLods();
    const int count = container ? container->MaterialCount() : 0;
    m_materials.resize(count);
    const bool custom = custMatName && *custMatName;
    for (int i = 0; i < count; ++i) {
        if (!custom) {
            m_materials.Set(i, container->Material(i));
            continue;
        }
        char file[FObj::kNameBuffer];
        const MaterialsNames::Entry& name = container->materialNames[static_cast<size_t>(i)];
        MatPainter_t::MakeMaterialFileName(file, name.name, name.userOffset, custMatName);
        if (!file[0]) {
            continue;
        }
        MeshMaterial_t* material = materialFrom(m_file->Name(), file);
        if (!material) {
            CoreERROR("Material: Can't load '%s':'%s'", m_file->Name(), file);
        }
        m_materials.Set(i, material);
        material->Unlink();
    }
    m_materials.UpdateBlendedFlag();
}

void HierMeshObj::SetDiffuseFromContainer(const char* himName) {
    LodsContainer* container = GetLods();
    if (!container || !container->diffuseTextureName.c_str()[0]) {
        return;
    }
    char joined[kDiffuseName];
    joinDiffuseWords(container->diffuseTextureName.c_str(), joined, sizeof joined);
    String_<char, 256> fullName;
    if (!MatTexture_t::MakeFullName(himName, joined, fullName)) {
        return;
    }
    FObj* object = FObj::Get(fullName.c_str());
    m_diffuse = dynamic_cast<MatTexture_t*>(object);
    if (!m_diffuse) {
        GObj::UnlinkB(object);
    }
}

void HierMeshObj::FinishLoading(float collisionRadius) {
    m_materialTotal = 0;
    m_hookTotal = 0;
    for (int k = 1; k < m_chunks.N; ++k) {
        m_materialTotal += m_chunks[k].materials.N();
        m_hookTotal += m_chunks[k].mesh ? m_chunks[k].mesh->hooks.N : 0;
    }
    InitCollision(collisionRadius);
    m_curChunk = 1;
    m_ltmState = kChunkLoaded;
    if (m_chunks.N > 0) {
        m_chunkFlags[0] = 0;
        m_chunks[0].ltm.setIdentity();
        m_ltms[0].setIdentity();
    }
    for (int k = 1; k < m_chunks.N; ++k) {
        m_chunkFlags[k] = kChunkLoaded;
    }
    ComputeLTMs();
}

void HierMeshObj::InitCollision(float collisionRadius) {
    const int entries = m_chunks.N > 1 ? m_chunks.N - 1 : 0;
    Array<const CollBlock*> blocks("HierMesh:collision blocks");
    blocks.Alloc(entries);
    for (int e = 0; e < entries; ++e) {
        const Skin* mesh = m_chunks[e + 1].mesh;
        blocks[e] = mesh && mesh->collisionSlots.N > 0 ? mesh->collisionSlots[0].block : nullptr;
    }
    m_collision.InitFromChunks(collisionRadius, blocks.data, entries);
    for (int e = 0; e < entries; ++e) {
        CollBlockRef& entry = m_collision.entries[e];
        if (m_chunks[e + 1].hidden()) {
            entry.maskExternal &= ~CollisionObje::kEnabled;
            entry.maskInternal &= ~CollisionObje::kEnabled;
        } else {
            entry.maskExternal |= CollisionObje::kEnabled;
            entry.maskInternal |= CollisionObje::kEnabled;
        }
    }
    m_collision.MarkStale();
}

void HierMeshObj::LoadFromHierMeshObjSubtree(HierMeshObj& source, const Matrix4_<float>* place) {
    Reset();
    source.ComputeLTMs();
    const int c = source.m_curChunk;
    source.TestPosition(c);
    const Hierarchy& from = *source.m_hier;
    const int count = from.Relatives(c).descendants + 2;
    m_ownHier.reset(new (std::nothrow) Hierarchy);
    if (!m_ownHier) {
        CoreERROR("HierMeshObj: Can't create hier");
    }
    m_ownHier->SetCount(count);
    m_ownHier->add(0, 0, HIM::kRootName, "");
    m_ownHier->add(0, 1, from.Name(c), HIM::kRootName);
    for (int k = 2; k < count; ++k) {
        const int s = c + k - 1;
        m_ownHier->add(0, k, from.Name(s), from.Name(from.Relatives(s).parent));
    }
    m_hier = m_ownHier.get();
    m_chunks.Alloc(count);
    m_chunkFlags.Alloc(count);
    m_ltms.Alloc(count);
    m_chunks[0].flags = source.m_chunks[0].flags;
    for (int k = 1; k < count; ++k) {
        const HierMeshChunk& src = source.m_chunks[c + k - 1];
        HierMeshChunk& chunk = m_chunks[k];
        chunk.mesh = src.mesh;
        if (chunk.mesh) {
            chunk.mesh->Link();
            if (useRender()) {
                chunk.materials.LoadFromNames(chunk.mesh->materialsNames);
                chunk.materials.Assign(src.materials);
            }
        }
        chunk.flags = src.flags;
        if (k >= 2) {
            chunk.attach = src.attach;
        } else if (place) {
            chunk.attach = Then(src.ltm, hier::RigidInverse(*place));
        } else {
            chunk.attach.setIdentity();
        }
        chunk.local = Then(Then(src.local, hier::RigidInverse(src.attach)), chunk.attach);
    }
    if (useRender()) {
        m_ownLods = std::make_unique<LodsContainer>();
        Array<Skin*> meshes("HierMesh:subtree meshes");
        meshes.Alloc(count);
        for (int k = 0; k < count; ++k) {
            meshes[k] = m_chunks[k].mesh;
        }
        m_ownLods->Build(nullptr, count, meshes.data);
        m_ownLods->Register();
        m_materials.resize(m_ownLods->MaterialCount());
        for (int i = 0; i < m_ownLods->MaterialCount(); ++i) {
            m_materials.Set(i, m_ownLods->Material(i));
        }
        m_materials.UpdateBlendedFlag();
        SetParent(&source);
    }
    ShareSubtreeFarDistances();
    FinishLoading(kCutOutCollisionRadius);
    FitSubtreeRadii();
}

void HierMeshObj::ShareSubtreeFarDistances() {
    float maxFar = 0.0f;
    for (int k = 1; k < m_chunks.N; ++k) {
        const Skin* mesh = m_chunks[k].mesh;
        if (mesh && mesh->GetLodCount() > 0) {
            const float far = mesh->lodArray[mesh->GetLodCount() - 1].farDistance;
            maxFar = far > maxFar ? far : maxFar;
        }
    }
    for (int k = 1; k < m_chunks.N; ++k) {
        if (Skin* mesh = m_chunks[k].mesh) {
            if (!(mesh->farDistanceBase > 0.0f)) {
                mesh->farDistanceBase = maxFar;
            }
            mesh->UpdateLodDistances();
        }
    }
}

void HierMeshObj::FitSubtreeRadii() {
    float visibility = 0.0f;
    float collision = 0.0f;
    for (int k = 1; k < m_chunks.N; ++k) {
        const HierMeshChunk& chunk = m_chunks[k];
        const float offset = hier::TranslationLength(chunk.ltm);
        const float reach = offset + (chunk.mesh ? chunk.mesh->maxRadius : 0.0f);
        visibility = reach > visibility ? reach : visibility;
        const CollBlock* block = m_collision.entries[k - 1].block;
        const float blockRadius = block && block->hasParts() ? block->radius : -1.0f;
        collision = offset + blockRadius > collision ? offset + blockRadius : collision;
    }
    m_visRadius = visibility;
    m_collision.radius = collision;
}

// --- chunk selection and names -----------------------------------------------------------------------------

void HierMeshObj::TestPosition(int position) const {
    if (position < 1 || position >= m_chunks.N) {
        CoreERROR("HierMesh: Wrong chunk idx (%i, N:%i)", position, m_chunks.N);
    }
}

const HierMeshChunk& HierMeshObj::Chunk(int position) const {
    TestPosition(position);
    return m_chunks[position];
}

void HierMeshObj::SetCurChunk(int chunkIndex) {
    const int position = PositionOfChunk(chunkIndex);
    TestPosition(position);
    m_curChunk = position;
}

int HierMeshObj::_GetChunkIdxByName(const char* name) const {
    if (!name || !m_hier) {
        return -1;
    }
    const int position = m_hier->Find(name);
    return position > 0 ? position - 1 : -1;
}

int HierMeshObj::GetChunkIdxByName(const char* name) const {
    if (!name) {
        CoreERROR("HierMesh: Chunk name is 0");
    }
    const int index = _GetChunkIdxByName(name);
    if (index < 0) {
        CoreERROR("HierMesh (%s): Can't find chunk '%s'", m_file ? m_file->Name() : "", name);
    }
    return index;
}

const char* HierMeshObj::GetChunkName() const {
    TestPosition(m_curChunk);
    return m_hier->Name(m_curChunk);
}

// --- transforms ---------------------------------------------------------------------------------------------

void HierMeshObj::SetJTM(const Matrix4_<float>* jtm) {
    TestPosition(m_curChunk);
    HierMeshChunk& chunk = m_chunks[m_curChunk];
    chunk.local = jtm ? Then(*jtm, chunk.attach) : chunk.attach;
    const int last = m_curChunk + m_hier->Relatives(m_curChunk).descendants;
    for (int k = m_curChunk; k <= last; ++k) {
        m_chunkFlags[k] = kChunkStale;
    }
    m_ltmState = kLtmStale;
}

void HierMeshObj::SetChunkVisScale(int position, float x, float y, float z) {
    TestPosition(position);
    HierMeshChunk& chunk = m_chunks[position];
    chunk.visScale[0] = x;
    chunk.visScale[1] = y;
    chunk.visScale[2] = z;
    m_chunkFlags[position] |= kChunkStale;
    m_ltmState = kLtmStale;
}

void HierMeshObj::ComputeChunk(int k) {
    HierMeshChunk& chunk = m_chunks[k];
    m_chunkFlags[k] = 0;
    chunk.ltm = Then(chunk.local, m_chunks[m_hier->Relatives(k).parent].ltm);
    m_ltms[k] = chunk.ltm;
    chunk.draw = chunk.ltm;
    if (chunk.visScale[0] != 1.0f || chunk.visScale[1] != 1.0f || chunk.visScale[2] != 1.0f) {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                chunk.draw.m[4 * row + col] *= chunk.visScale[row];
            }
        }
    }
}

void HierMeshObj::ComputeLTMs() {
    if (m_chunks.N > 0 && m_chunkFlags[0] != 0) {
        INTERNAL_ERROR("HierMesh: ROOT changed");
    }
    if (m_ltmState == 0 || m_chunks.N < 2) {
        m_ltmState = 0;
        return;
    }
    m_ltmState &= ~kLtmStale;
    for (int k = 1; k < m_chunks.N; ++k) {
        if (m_chunkFlags[k] != 0) {
            ComputeChunk(k);
        }
    }
    if (m_ltmState & kVisibilityChanged) {
        m_ltmState &= ~kVisibilityChanged;
        if (useRender()) {
            UpdateMostDetailedChunk();
        }
    }
}

void HierMeshObj::UpdateMostDetailedChunk() {
    m_maxLodCount = 0;
    m_mostDetailed = 1;
    for (int k = 1; k < m_chunks.N; ++k) {
        const HierMeshChunk& chunk = m_chunks[k];
        if (!chunk.hidden() && chunk.mesh && chunk.mesh->GetLodCount() > m_maxLodCount) {
            m_maxLodCount = chunk.mesh->GetLodCount();
            m_mostDetailed = k;
        }
    }
}

void HierMeshObj::ForceComputingLTMsUpOnly(int position) {
    if (m_chunkFlags[position] == 0) {
        return;
    }
    int chain[Hierarchy::kMaxNodes];
    int length = 0;
    for (int k = position; m_chunkFlags[k] != 0; k = m_hier->Relatives(k).parent) {
        chain[length++] = k;
    }
    while (length > 0) {
        ComputeChunk(chain[--length]);
    }
}

Matrix4_<float> HierMeshObj::GetChunkLTM() {
    return GetChunkLTM(m_curChunk);
}

Matrix4_<float> HierMeshObj::GetChunkLTM(int position) {
    TestPosition(position);
    ForceComputingLTMsUpOnly(position);
    return m_chunks[position].ltm;
}

// --- visibility ---------------------------------------------------------------------------------------------

void HierMeshObj::SetVisibility(int position, int on) {
    TestPosition(position);
    HierMeshChunk& chunk = m_chunks[position];
    if ((on != 0) == !chunk.hidden()) {
        return;
    }
    CollBlockRef& entry = m_collision.entries[position - 1];
    if (on) {
        chunk.flags &= ~kNodeHidden;
        entry.maskExternal |= CollisionObje::kEnabled;
        entry.maskInternal |= CollisionObje::kEnabled;
    } else {
        chunk.flags |= kNodeHidden;
        entry.maskExternal &= ~CollisionObje::kEnabled;
        entry.maskInternal &= ~CollisionObje::kEnabled;
    }
    m_collision.MarkStale();
    m_ltmState |= kVisibilityChanged;
    if (!on && useRender()) {
        m_decals.RemoveChunk(position);
    }
}

int HierMeshObj::GetVisibility() const {
    TestPosition(m_curChunk);
    return m_chunks[m_curChunk].hidden() ? 0 : 1;
}

namespace {

/// Walks the chunks depth first and calls visit for every chunk inside a subtree whose root is named name.
template <class Visit>
void walkSubtrees(const Hierarchy& hierarchy, int count, const char* name, Visit visit) {
    const bool every = !*name;
    int inside = 0;  // last position of the matching subtree being walked, 0 when none
    for (int k = 1; k < count; ++k) {
        if (k > inside && (every || Str_SameNoCase(hierarchy.Name(k), name))) {
            inside = k + hierarchy.Relatives(k).descendants;
        }
        if (k <= inside) {
            visit(k);
        }
    }
}

}  // namespace

int HierMeshObj::GetChunksInSubtrees(const char* name, int* out, int max) const {
    if (!name || !out || max < 1 || !m_hier) {
        return 0;
    }
    int written = 0;
    walkSubtrees(*m_hier, m_chunks.N, name, [&](int k) {
        if (written < max) {
            out[written++] = k - 1;
        }
    });
    return written;
}

int HierMeshObj::HideChunksInSubtrees(const char* name, int* out, int max) {
    if (!name || !m_hier) {
        return 0;
    }
    int recorded = 0;
    walkSubtrees(*m_hier, m_chunks.N, name, [&](int k) {
        if (out && recorded < max && !m_chunks[k].hidden()) {
            out[recorded++] = k - 1;
        }
        SetVisibility(k, 0);
    });
    m_ltmState |= kVisibilityChanged;
    return recorded;
}

// --- per-chunk values ---------------------------------------------------------------------------------------

float HierMeshObj::GetDarkening() const {
    return Chunk(m_curChunk).darkening;
}

void HierMeshObj::SetDarkening(float d) {
    TestPosition(m_curChunk);
    m_chunks[m_curChunk].darkening = d;
}

float HierMeshObj::GetChunkMaxVisSphRadius() const {
    const HierMeshChunk& chunk = Chunk(m_curChunk);
    return chunk.mesh ? chunk.mesh->maxRadius : 0.0f;
}

void HierMeshObj::GetChunkCurVisBoundBox(Vector3<float>& min, Vector3<float>& max) const {
    GetChunkCurVisBoundBox(m_curChunk, min, max);
}

void HierMeshObj::GetChunkCurVisBoundBox(int position, Vector3<float>& min, Vector3<float>& max) const {
    const HierMeshChunk& chunk = Chunk(position);
    const SkinLOD* lod = chunk.mesh ? chunk.mesh->GetLod(0) : nullptr;
    if (!lod) {
        min.set(0, 0, 0);
        max.set(0, 0, 0);
        return;
    }
    min.set(lod->boxMin[0], lod->boxMin[1], lod->boxMin[2]);
    max.set(lod->boxMax[0], lod->boxMax[1], lod->boxMax[2]);
}

// --- LOD and preparation ------------------------------------------------------------------------------------

LodsContainer* HierMeshObj::GetLods() {
    if (m_file) {
        return &m_file->container;
    }
    return m_ownLods.get();
}

float HierMeshObj::GetVisibilityRadius() {
    return m_visRadius * m_scale.largest;
}

float HierMeshObj::GetMaxVisibleDistance() {
    float best = kNoDistance;
    for (int k = 1; k < m_chunks.N; ++k) {
        const Skin* mesh = m_chunks[k].mesh;
        if (mesh && mesh->GetLodCount() > 0) {
            const float far = mesh->lodArray[mesh->GetLodCount() - 1].farDistance;
            best = far > best ? far : best;
        }
    }
    return best;
}

int HierMeshObj::SelectLod(float distance, float* blend) {
    int best = -1;
    for (int k = 1; k < m_chunks.N; ++k) {
        const Skin* mesh = m_chunks[k].mesh;
        if (!mesh) {
            continue;
        }
        float chunkBlend = 0.0f;
        const int lod = mesh->SelectLod(distance, &chunkBlend);
        if (lod >= 0 && (best < 0 || lod < best)) {
            best = lod;
            if (blend) {
                *blend = chunkBlend;
            }
        }
    }
    return best;
}

int HierMeshObj::PreRender() {
    m_lastFrame = g_frameCounter;
    RefreshTranslation();
    LodsContainer* container = GetLods();
    LODMesh* lod = container && m_lastRenderLod >= 0 ? container->GetLod(m_lastRenderLod) : nullptr;
    if (lod) {
        RaiseMeshPreRender(this, 1, m_loc.rotation);
        if (lod->flagsOr & kMatGroundMask) {
            Link();
            groundMaskList().append(this);
        }
    }
    for (int i = 0; i < m_children.used(); ++i) {
        LightedMesh* child = m_children[i];
        if (!child) {
            continue;
        }
        if (child->LinkCount() == 1) {
            m_children[i] = nullptr;
            child->Unlink();
        } else {
            child->PreRender();
        }
    }
    return 1;
}

int HierMeshObj::ChunkPreRender(int position, const Camera* camera) {
    TestPosition(position);
    if (m_chunks[position].hidden() || !camera) {
        return 0;
    }
    RefreshTranslation();
    const float* translation = &m_loc.rotation.m[12];
    if (!camera->ClipSphereRel(translation, GetVisibilityRadius())) {
        return 0;
    }
    ComputeLTMs();
    const float d[3] = {translation[0] - camera->posVirt.x, translation[1] - camera->posVirt.y,
                        translation[2] - camera->posVirt.z};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Vector3<float> centre;
    m_loc.rotation.transformPoint(Vector3<float>(m_chunks[position].ltm.m[12], m_chunks[position].ltm.m[13],
                                                 m_chunks[position].ltm.m[14]),
                                  centre);
    const Skin* mesh = m_chunks[position].mesh;
    const int lod = mesh ? mesh->GetLodIndex(distance) : -1;
    if (lod < 0) {
        return 0;
    }
    const float c[3] = {centre.x, centre.y, centre.z};
    return camera->IsSphereVisibleRel(c, mesh->lodArray[lod].radius) ? 1 : 0;
}

int HierMeshObj::MinChildLod() const {
    int best = 99;
    for (int i = 0; i < m_children.used(); ++i) {
        const LightedMesh* child = m_children[i];
        if (child && g_frameCounter - child->lastFrame() < 9 && child->lastRenderLod() >= 0 &&
            child->lastRenderLod() < best) {
            best = child->lastRenderLod();
        }
    }
    return best;
}

void HierMeshObj::RenderGroundMaskList() {
    TArray<HierMeshObj*>& list = groundMaskList();
    for (int i = 0; i < list.used(); ++i) {
        list[i]->Render(&Cam, kMatGroundMask | kMatGrassMask, kMatGroundMask, nullptr);
    }
}

int HierMeshObj::GroundMaskListCount() {
    return groundMaskList().used();
}

void HierMeshObj::ClearGroundMaskList() {
    TArray<HierMeshObj*>& list = groundMaskList();
    for (int i = 0; i < list.used(); ++i) {
        list[i]->Unlink();
    }
    list.clear();
}

CollisionSubject HierMeshObj::Subject() {
    ComputeLTMs();
    CollisionSubject subject;
    subject.set = &m_collision;
    subject.chunkMatrices = m_ltms.N > 1 ? m_ltms.data + 1 : nullptr;
    subject.owner = this;
    subject.chunkName = [](const void* owner, int entry) -> const char* {
        const auto* self = static_cast<const HierMeshObj*>(owner);
        return self->m_hier && entry + 1 < self->m_chunks.N ? self->m_hier->Name(entry + 1) : nullptr;
    };
    return subject;
}

}  // namespace corelib
