/*
 * Loads a node tree from a sectioned text file into geometry, attach matrices and render data that
 * many meshes can share. Load empties the object and runs LoadHIM, which sizes the arrays by
 * section count, reads the root, links the other sections into the hierarchy and only then reads
 * each node's geometry. That order matters because nodes and meshes are indexed by hierarchy
 * position, while the file is addressed by section number. Far distances are evened out before the
 * LOD container is built. Whatever is thrown on the way ends in Load, which answers 0.
 */
#include "3d/hier/HIM.h"

#include "3d/collision/CollBlock.h"
#include "3d/mesh/SIM.h"
#include "3d/mesh/Skin.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/StrSafe.h"

#include <cstring>

namespace corelib {

namespace {

CppClass g_himClass("HIM");
WrapClass g_himWrap("dornel.core.WFObj");
/// The registration of the hierarchical-mesh file class for the extension "him".
using HIMLink = TFObjLink<HIM>;
HIMLink g_himLink(&g_himClass, "him");

constexpr int kRadiusValue = 100;
constexpr int kNodeValue = 256;
constexpr int kFlagValue = 10;
constexpr int kRootTextValue = 128;
constexpr int kSectionName = 64;
constexpr int kAttachFloats = 12;

/// The section's name without its brackets.
void nodeName(SectFile& file, int sect, char* out) {
    const char* header = file.GetSectName(sect);
    size_t length = header ? std::strlen(header) : 0;
    // "[_ROOT_]" becomes "_ROOT_"; a header without both brackets is copied unchanged.
    if (length >= 2 && header[0] == '[' && header[length - 1] == ']') {
        ++header;
        length -= 2;
    }
    // Names are cut to 63 characters to leave room for the terminator, so out must hold
    // kSectionName bytes. A null header has length 0 and gives an empty name.
    if (length >= kSectionName) {
        length = kSectionName - 1;
    }
    if (header) {
        std::memcpy(out, header, length);
    }
    out[length] = 0;
}

/// The attach matrix from the twelve numbers: x, y and z axis rows, then the origin.
void readAttach(char* text, Matrix4_<float>& out) {
    float v[kAttachFloats];
    SectValueReader reader;
    reader.GetFloats("HIM, attaching", text, v, kAttachFloats);
    out.setIdentity();
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 3; ++k) {
            // Matrix rows are four floats apart, text rows three: the origin v[9..11] lands in
            // m[12..14], and the fourth column keeps its identity values.
            out.m[4 * row + k] = v[3 * row + k];
        }
    }
}

}  // namespace

HIM::HIM() = default;

HIM::~HIM() noexcept(false) {
    Clear();
}

CppClass* HIM::GetCppClass() const {
    return &g_himClass;
}

WrapClass* HIM::GetWrapClass() const {
    return &g_himWrap;
}

// After a failure the parts read so far stay in place until the next Load or the destructor clears
// them.
int HIM::Load() {
    try {
        Clear();
        LoadHIM();
    } catch (...) {
        return 0;
    }
    return 1;
}

void HIM::Clear() {
    for (int i = 0; i < meshes.N; ++i) {
        GObj::UnlinkB(meshes[i]);
        meshes[i] = nullptr;
    }
    meshes.Alloc(0);
    nodes.Alloc(0);
    hierarchy.SetCount(0);
    mipDegradation.clear();
    visibilityRadius = 0.0f;
    collisionRadius = 0.0f;
    container.ClearMaterials();
    if (useRender()) {
        container.ReleaseBuffers();
    }
    container.storage.clear();
    container.lods.clear();
    container.diffuseTextureName = "";
}

void HIM::LoadHIM() {
    LOG("LoadHIM: %s", Name());
    SectFile file;
    file.Load(Name(), ';');
    // The root must be section 0 because ReadRoot reads that index and AddNodes starts at 1.
    if (file.FindSect("[_ROOT_]") != 0) {
        CoreERROR("HierMesh: _ROOT_ must be first chunk in %s", Name());
    }
    const int count = file.GetNumSects();
    if (count > Hierarchy::kMaxNodes) {
        CoreERROR("%s: Too many nodes (%i)", "Hierarchy", count);
    }
    hierarchy.SetCount(count);
    nodes.Alloc(count);
    meshes.Alloc(count);
    for (int i = 0; i < count; ++i) {
        // Entries are nulled first so that Clear can walk the whole array when a later node fails
        // to load.
        meshes[i] = nullptr;
    }
    ReadRoot(file);
    // The tree must be complete before any ReadNode, since adding a node can move others. With
    // sections 1 and 2 both under the root, section 2 takes position 1 and section 1 takes
    // position 2.
    AddNodes(file, count);
    nodes[0].flags = 0;
    nodes[0].attach.setIdentity();
    for (int k = 1; k < count; ++k) {
        ReadNode(file, k);
    }
    ShareFarDistances();
    if (useRender()) {
        BuildRenderData(file);
    }
    file.Free();
}

void HIM::ReadRoot(SectFile& file) {
    SectValueReader reader;
    char value[kRadiusValue];
    file.GetElemMust(0, "VisibilitySphere", value, sizeof value);
    float radius = 0.0f;
    reader.GetFloats("HIM, _ROOT_ vis. sphere", value, &radius, 1);
    // Written as a negated comparison so that NaN is refused along with zero and negative radii.
    if (!(radius > 0.0f)) {
        CoreERROR("HIM, _ROOT_: Wrong R of vis. sphere");
    }
    visibilityRadius = radius;
    collisionRadius = 0.0f;
    if (file.GetElem(0, "CollisionObject", value, sizeof value)) {
        SectValueReader words;
        const char* kind = words.GetString("HIM, _ROOT_ collision", value);
        if (!Str_SameNoCase(kind, "sphere")) {
            CoreERROR("HIM, _ROOT_: Non-sphere collision");
        }
        float r = 0.0f;
        // Null text makes the reader go on after the word taken above: "sphere 2.5" gives r = 2.5.
        words.GetFloats("HIM, _ROOT_ collision", nullptr, &r, 1);
        if (!(r > 0.0f)) {
            CoreERROR("HIM, _ROOT_: Wrong R of col. sphere");
        }
        collisionRadius = r;
    }
    // The root goes in before AddNodes, whose sections name it as their parent.
    hierarchy.add(1, 0, kRootName, "");
    ReadMipTextureDegradation(file, mipDegradation);
}

void HIM::AddNodes(SectFile& file, int count) {
    char name[kSectionName];
    char parent[kNodeValue];
    for (int s = 1; s < count; ++s) {
        nodeName(file, s, name);
        file.GetElemMust(s, "Parent", parent, sizeof parent);
        SectValueReader reader;
        hierarchy.add(1, s, name, reader.GetString("HIM, parent", parent));
    }
}

void HIM::ReadNode(SectFile& file, int position) {
    const int sect = hierarchy.Order(position);
    char value[kNodeValue];
    file.GetElemMust(sect, "Mesh", value, sizeof value);
    SectValueReader reader;
    Skin* skin = LoadGeometryBeside(Name(), reader.GetString("HIM, mesh", value));
    // Stored at once, so that Clear drops the reference if a later step throws.
    meshes[position] = skin;
    const CollBlock* block = skin->collisionSlots.N > 0 ? skin->collisionSlots[0].block : nullptr;
    // A radius of 0 means the root declared no sphere; a node whose first collision block has a
    // radius then fails the load.
    if (collisionRadius == 0.0f && block && block->radius > 0.0f) {
        CoreERROR("No _ROOT_ collision in %s", Name());
    }
    file.GetElemMust(sect, "Attaching", value, sizeof value);
    readAttach(value, nodes[position].attach);
    char flag[kFlagValue];
    uint32_t flags = 0;
    // The key's presence alone sets the flag; its value is not looked at.
    if (file.GetElem(sect, "Hidden", flag, sizeof flag)) {
        flags |= kNodeHidden;
    }
    if (file.GetElem(sect, "Slippery", flag, sizeof flag)) {
        flags |= kNodeSlippery;
    }
    nodes[position].flags = flags;
}

// Gives nodes without a far distance of their own the largest last-LOD distance in the tree. With
// last LODs at 200 and 500, a base of 0 becomes 500 while a base of 300 stays.
void HIM::ShareFarDistances() {
    float maxFar = 0.0f;
    for (int k = 1; k < meshes.N; ++k) {
        const Skin* mesh = meshes[k];
        if (mesh && mesh->GetLodCount() > 0) {
            const float far = mesh->lodArray[mesh->GetLodCount() - 1].farDistance;
            maxFar = far > maxFar ? far : maxFar;
        }
    }
    for (int k = 1; k < meshes.N; ++k) {
        if (!(meshes[k]->farDistanceBase > 0.0f)) {
            meshes[k]->farDistanceBase = maxFar;
        }
        meshes[k]->UpdateLodDistances();
    }
}

void HIM::BuildRenderData(SectFile& file) {
    container.Build(Name(), meshes.N, meshes.data);
    container.Register();
    char value[kRootTextValue];
    if (file.GetElem(0, "PrepareDiffuseTexMaterial", value, sizeof value)) {
        SectValueReader reader;
        const char* material = reader.GetString("HIM, prepared diffuse", value);
        char full[FObj::kNameBuffer];
        // The previous material's reference is dropped before the pointer is replaced; a name that
        // cannot be made full leaves it null.
        GObj::UnlinkB(container.preparedDiffuse);
        container.preparedDiffuse =
            FObj::MakeFullName(Name(), material, full, sizeof full) ? FObj::Get(full) : nullptr;
    }
    if (file.GetElem(0, "DiffuseTexture", value, sizeof value)) {
        container.diffuseTextureName = value;
    }
}

}  // namespace corelib
