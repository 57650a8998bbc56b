/*
 * Fills a Skin from a text file of bracketed sections, checking counts, ranges and references as
 * it goes. Run fixes the order: bones come first, then the chosen LODs with their materials,
 * groups and blending, then material names, collisions and hooks. The steps share state, above all
 * the table from the file's bone numbers to skeleton bones and the material list that grows over
 * the loaded LODs. A line is parsed by handing it to the reader once and then passing null to
 * continue in it. Code after a CoreERROR relies on that call not returning.
 */
#include "3d/mesh/SkinLoader.h"

#include "3d/mesh/GeometryExtensions.h"
#include "3d/mesh/MeshSettings.h"
#include "3d/mesh/Skin.h"
#include "3d/skeleton/Skeleton.h"
#include "context/Context.h"
#include "core/Error.h"
#include "sfs/StrSafe.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace corelib {

namespace {

constexpr int kLineSize = 256;
constexpr int kLodLineSize = 32;
// Applies twice: to the lines of one LOD's section and to the distinct materials of all loaded
// LODs together.
constexpr int kMaxMaterials = 200;
// Groups store their bones in the block's own bones array, so this limit must not exceed that
// array's size.
constexpr int kMaxGroupBones = 16;
/// Local indices and face codes keep 16 bits.
constexpr int kMaxGroupVertices = 65536;
constexpr int kMaxGroupFaces = 65536;
constexpr int kMaterialNameSize = 64;
constexpr int kMaxMaterialName = 68;
constexpr const char* kBase = "<BASE>";
constexpr const char* kGroundLevel = "ground_level";

/// The section prefix of file LOD j: empty for 0, else "LOD<j>_".
std::string lodPrefix(int fileLod) {
    if (fileLod == 0) {
        return {};
    }
    char text[16];
    std::snprintf(text, sizeof text, "LOD%i_", fileLod);
    return text;
}

// Builds a section name: "LOD1_" and "Faces" give "[LOD1_Faces]", and the empty prefix of file LOD
// 0 gives "[Faces]".
std::string bracketed(const std::string& prefix, const char* what) {
    return "[" + prefix + what + "]";
}

}  // namespace

// Looks up a section the file cannot do without; callers use the result as an index without
// testing it.
int SkinLoader::FindMust(const char* name) {
    const int sect = m_file.FindSect(name);
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", name, m_file.GetFileName());
    }
    return sect;
}

void SkinLoader::Run() {
    m_file.Load(m_skin.Name(), ';');
    ReadCommon();
    ReadBones();
    ChooseLods();
    m_skin.lodArray.Alloc(m_fileLods - m_firstFileLod);
    for (int k = 0; k < m_skin.lodArray.N; ++k) {
        ReadLod(k, m_firstFileLod + k);
    }
    // Has to follow the LOD loop, because reading each LOD's materials is what fills the list
    // copied here.
    FillMaterialNames();
    float largest = 0.0f;
    for (const SkinLOD& lod : m_skin.lodArray) {
        largest = lod.radius > largest ? lod.radius : largest;
    }
    m_skin.maxRadius = largest;
    m_skin.farDistanceBase = -1.0f;
    m_skin.UpdateLodDistances();
    ReadCollisions();
    ReadHooks();
    m_skin.firstHookIsGroundLevel =
        m_skin.hooks.N > 0 && Str_SameNoCase(m_skin.hooks[0].name, kGroundLevel) ? 1 : 0;
    if (m_skin.hmm) {
        m_skin.DestroyHeightMap();
    }
}

// Compares the type without regard to case. Single and Animation are accepted, while Morph is
// recognised only to be reported as disabled.
void SkinLoader::ReadCommon() {
    const int sect = FindMust("[Common]");
    char value[kLineSize];
    m_file.GetElemMust(sect, "FramesType", value, sizeof value);
    const char* type = m_reader.GetString("common", value);
    if (Str_SameNoCase(type, "Single")) {
        m_skin.framesType = Skin::kSingle;
    } else if (Str_SameNoCase(type, "Animation")) {
        m_skin.framesType = Skin::kAnimation;
    } else if (Str_SameNoCase(type, "Morph")) {
        m_skin.framesType = Skin::kMorph;
        INTERNAL_ERROR("Morph support disabled");
    } else {
        CoreERROR("Unknown frames type in %s", m_file.GetFileName());
    }
}

void SkinLoader::ReadBones() {
    m_localToBone.clear();
    Skeleton* skeleton = m_skin.skeleton;
    if (!skeleton) {
        if (m_file.FindSect("[Bones]") >= 0) {
            WARNING("Skin: unexpected bones in .msh");
        }
        m_skin.boneMatrices.Alloc(0);
        return;
    }
    const int sect = FindMust("[Bones]");
    const int count = m_file.GetNumElems(sect);
    if (count < 1) {
        CoreERROR("Skin: [Bones] is empty");
    }
    std::vector<bool> taken(static_cast<size_t>(skeleton->BonesCount()), false);
    char line[kLineSize];
    for (int i = 0; i < count; ++i) {
        m_file.GetElemByIdx(sect, i, line, sizeof line);
        const char* name = m_reader.GetString("bonenname", line);
        const int bone = skeleton->FindBone(name);
        if (bone < 0 || bone >= skeleton->BonesCount()) {
            CoreERROR("Skin: unknown used bone %s", name);
        }
        // A bone listed twice would have two file numbers competing for the same matrix slot.
        if (taken[static_cast<size_t>(bone)]) {
            CoreERROR("Skin: bone %s referenced twice", name);
        }
        taken[static_cast<size_t>(bone)] = true;
        m_localToBone.push_back(bone);
    }
    // The order matters: the skeleton's rest pose fills every bone, then the file's transforms
    // replace those of the listed bones. Swapped, the rest pose would overwrite the file's data.
    FillRestBoneMatrices();
    ReadBoneTransforms();
}

// Stores two matrices for each skeleton bone: the inverse of its root transform at 2 * b and the
// transform itself at 2 * b + 1, so bone 3 uses 6 and 7. ReadBoneTransforms and ReadHooks depend
// on this layout.
void SkinLoader::FillRestBoneMatrices() {
    const Skeleton* skeleton = m_skin.skeleton;
    const int bones = skeleton->BonesCount();
    m_skin.boneMatrices.Alloc(2 * bones);
    // Bones are numbered depth first, so a parent's root transform is ready before its children's.
    for (int b = 0; b < bones; ++b) {
        Matrix4_<float>& transform = m_skin.boneMatrices[2 * b + 1];
        const int parent = skeleton->BoneParent(b);
        // A parent number that is not below b has no finished transform yet, so such a bone is
        // treated like a root.
        if (parent >= 0 && parent < b) {
            transform.mul(m_skin.boneMatrices[2 * parent + 1], skeleton->Local(b));
        } else {
            transform = skeleton->Local(b);
        }
        Matrix4_<float>& inverse = m_skin.boneMatrices[2 * b];
        inverse = transform;
        inverse.invert();
    }
}

// Line i belongs to the bone on line i of the bones section. The inverse is rebuilt along with the
// transform to keep the pair consistent. Bones the file does not list keep their rest matrices,
// even if their parent's was replaced.
void SkinLoader::ReadBoneTransforms() {
    const int sect = FindMust("[BonesLocInRootCS]");
    char line[kLineSize];
    for (int i = 0; i < LocalBoneCount(); ++i) {
        const int b = m_localToBone[static_cast<size_t>(i)];
        m_file.GetElemByIdx(sect, i, line, sizeof line);
        Matrix4_<float>& transform = m_skin.boneMatrices[2 * b + 1];
        m_reader.GetTransform(line, &transform);
        Matrix4_<float>& inverse = m_skin.boneMatrices[2 * b];
        inverse = transform;
        inverse.invert();
    }
}

// Decides which of the file's LODs are loaded. With four lines in the section, a g_meshFirstLod of
// 2 loads file LODs 2 and 3, while 9 is cut back to load the last one alone; a negative setting
// counts as 0. A file without the section has one LOD, numbered 0.
void SkinLoader::ChooseLods() {
    const int sect = m_file.FindSect("[LOD]");
    m_hasLodSection = sect >= 0;
    m_firstFileLod = 0;
    m_fileLods = 1;
    if (!m_hasLodSection) {
        return;
    }
    m_fileLods = m_file.GetNumElems(sect);
    if (m_fileLods < 1) {
        CoreERROR("Missing LOD distnaces in %s", m_file.GetFileName());
    }
    if (m_fileLods > 1) {
        const int skip = g_meshFirstLod < 0 ? 0 : g_meshFirstLod;
        m_firstFileLod = skip >= m_fileLods ? m_fileLods - 1 : skip;
    }
}

// Here k counts the loaded LODs and fileLod the lines of the file; the two differ once leading
// LODs are skipped.
float SkinLoader::ReadFarDistance(int k, int fileLod) {
    if (!m_hasLodSection) {
        return Skin::kOpenFarDistance;
    }
    const int sect = m_file.FindSect("[LOD]");
    char line[kLodLineSize];
    m_file.GetElemByIdx(sect, fileLod, line, sizeof line);
    float distance = 0.0f;
    m_reader.GetFloats("lod", line, &distance, 1);
    if (distance > 0.0f) {
        return distance;
    }
    // Only the last LOD may have a distance of zero or less, which leaves it open-ended; anywhere
    // else it is an error.
    if (k != m_skin.lodArray.N - 1) {
        CoreERROR("Wrong LOD distance in %s", m_file.GetFileName());
    }
    return Skin::kOpenFarDistance;
}

// Materials must come before the groups, whose lines are checked against the material map and take
// their markers from it. Blending comes last, because its check needs the finished groups as well
// as the table.
void SkinLoader::ReadLod(int k, int fileLod) {
    SkinLOD& lod = m_skin.lodArray[k];
    const std::string prefix = lodPrefix(fileLod);
    lod.farDistance = ReadFarDistance(k, fileLod);
    lod.effectiveFarDistance = lod.farDistance;
    ReadMaterials(lod, prefix.c_str());
    ReadFaceGroups(lod, prefix.c_str());
    if (m_skin.skeleton) {
        lod.LoadVertexBlending(m_file, prefix.c_str());
        CheckBlending(lod, k);
    } else {
        lod.blending.Alloc(0);
    }
}

// A line holds a name, optionally a second word, and optionally a closing "S" that sets the line's
// marker. As a second word "S" is always the marker, so it cannot serve as a user name.
void SkinLoader::ReadMaterials(SkinLOD& lod, const char* prefix) {
    const std::string name = bracketed(prefix, "Materials");
    const int sect = FindMust(name.c_str());
    const int count = m_file.GetNumElems(sect);
    if (count > kMaxMaterials) {
        CoreERROR("Too many materials in %s", m_file.GetFileName());
    }
    lod.materialMap.Alloc(count);
    // Replaced for each LOD, so the markers are valid only until the next LOD's materials are
    // read.
    m_lineMarkers.assign(static_cast<size_t>(count), 0);
    char line[kLineSize];
    for (int i = 0; i < count; ++i) {
        m_file.GetElemByIdx(sect, i, line, sizeof line);
        char full[kMaterialNameSize] = {};
        Str_AddSafe(full, m_reader.GetString("material", line), sizeof full);
        int userOffset = 0;
        if (m_reader.HasValue(nullptr)) {
            const char* second = m_reader.GetString("material", nullptr);
            if (std::strcmp(second, "S") == 0) {
                m_lineMarkers[static_cast<size_t>(i)] = 1;
            } else {
                // Taken before the second word is appended, so it points just past the separating
                // space. "metal Wing" gives 5 + 1 = 6, the position of the W.
                userOffset = static_cast<int>(std::strlen(full)) + 1;
                Str_AddSafe(full, " ", sizeof full);
                Str_AddSafe(full, second, sizeof full);
                if (m_reader.HasValue(nullptr)) {
                    if (std::strcmp(m_reader.GetString("material", nullptr), "S") != 0) {
                        CoreERROR("Material syntax in %s", m_file.GetFileName());
                    }
                    m_lineMarkers[static_cast<size_t>(i)] = 1;
                }
            }
        }
        lod.materialMap[i] = TakeMaterial(full, userOffset);
    }
}

// Finds or adds a material and returns its index in the list shared by all LODs. The user part
// identifies it, or the whole name when the offset is 0. After "metal Wing", the line "METAL wing"
// reuses that entry and its first spelling, while "wood Wing" is an error, since one user name
// would then stand for two materials.
int SkinLoader::TakeMaterial(const std::string& full, int userOffset) {
    const char* user = full.c_str() + userOffset;
    for (size_t e = 0; e < m_materials.size(); ++e) {
        const MaterialEntry& entry = m_materials[e];
        if (!Str_SameNoCase(entry.full.c_str() + entry.userOffset, user)) {
            continue;
        }
        if (!Str_SameNoCase(entry.full.c_str(), full.c_str())) {
            CoreERROR("Different full matnames for a user matname in %s", m_file.GetFileName());
        }
        return static_cast<int>(e);
    }
    if (static_cast<int>(m_materials.size()) >= kMaxMaterials) {
        CoreERROR("Too many materials in %s", m_file.GetFileName());
    }
    m_materials.push_back({full, userOffset});
    return static_cast<int>(m_materials.size()) - 1;
}

// The first line gives the vertex and face totals, and every further line describes one group.
// Running sums supply the start each group must declare and are finally compared with the totals,
// so the groups cover the LOD's data without gaps or overlaps.
void SkinLoader::ReadFaceGroups(SkinLOD& lod, const char* prefix) {
    const std::string name = bracketed(prefix, "FaceGroups");
    const int sect = FindMust(name.c_str());
    const int elements = m_file.GetNumElems(sect);
    if (elements < 2) {
        CoreERROR("Not enough data in section %s", name.c_str());
    }
    char line[kLineSize];
    m_file.GetElemByIdx(sect, 0, line, sizeof line);
    int totals[2] = {0, 0};
    // The comma expressions put each read inside the && chain, so a number is read only once it is
    // known to be present, and a missing one is reported with the section's name.
    const bool complete = m_reader.HasValue(line) && (m_reader.GetInt("facegroups", line, &totals[0]), true) &&
                          m_reader.HasValue(nullptr) && (m_reader.GetInt("facegroups", nullptr, &totals[1]), true);
    if (!complete || totals[0] < 3 || totals[1] < 1) {
        CoreERROR("Wrong or missing #vertices, #faces in section %s", name.c_str());
    }
    lod.groups.Alloc(elements - 1);
    int64_t vertexSum = 0;
    int64_t faceSum = 0;
    for (int g = 0; g < lod.groups.N; ++g) {
        m_file.GetElemByIdx(sect, g + 1, line, sizeof line);
        ReadGroupLine(lod, g, line, name.c_str(), static_cast<int>(vertexSum), static_cast<int>(faceSum));
        MeshGeomBlock& block = lod.groups[g];
        const int vertexCount = m_groupVertexCount;
        block.vertexData.hasSkeleton = m_skin.skeleton ? 1 : 0;
        block.vertexData.Load(m_file, static_cast<int>(vertexSum), vertexCount, prefix);
        if (block.VertexCount() != vertexCount) {
            CoreERROR("# of vertices mismatch");
        }
        m_groupFirstFace = static_cast<int>(faceSum);
        ReadFaces(lod, g, prefix);
        // Stored planes suit only vertices that stay put. With a skeleton they move with the
        // bones, so queries work out normals from the blended corners instead.
        if (!m_skin.skeleton) {
            block.ComputePlanes();
        }
        if (useRender() && block.sMarker) {
            block.CreateIndexBuffer();
        }
        vertexSum += vertexCount;
        faceSum += block.FaceCount();
    }
    if (vertexSum != totals[0] || faceSum != totals[1]) {
        CoreERROR("FGroups3: Data in in section %s are corrupted", name.c_str());
    }
    // The inverted box lets the first group set every bound. At least one group exists by now, so
    // these extremes do not survive the loop below.
    for (int k = 0; k < 3; ++k) {
        lod.boxMin[k] = FLT_MAX;
        lod.boxMax[k] = -FLT_MAX;
    }
    lod.radius = 0.0f;
    for (const MeshGeomBlock& block : lod.groups) {
        const VertexData& data = block.vertexData;
        for (int k = 0; k < 3; ++k) {
            lod.boxMin[k] = data.boxMin[k] < lod.boxMin[k] ? data.boxMin[k] : lod.boxMin[k];
            lod.boxMax[k] = data.boxMax[k] > lod.boxMax[k] ? data.boxMax[k] : lod.boxMax[k];
        }
        lod.radius = data.radius > lod.radius ? data.radius : lod.radius;
    }
}

// The line holds the material, first vertex, vertex count, first face and face count; with a
// skeleton a bone count and the bones follow, and after more than one bone the first blending
// entry. If group 0 has 100 vertices and 50 faces, group 1 must declare 100 and 50 as its starts.
// The counts are left in m_groupVertexCount and m_groupFaceCount for the caller and ReadFaces.
void SkinLoader::ReadGroupLine(SkinLOD& lod, int g, char* line, const char* sectName, int firstVertex,
                               int firstFace) {
    MeshGeomBlock& block = lod.groups[g];
    int values[5];
    m_reader.GetInt("facegroup", line, &values[0]);
    for (int i = 1; i < 5; ++i) {
        m_reader.GetInt("facegroup", nullptr, &values[i]);
    }
    const int material = values[0];
    const int vertexCount = values[2];
    const int faceCount = values[4];
    const bool broken = material < 0 || material >= lod.materialMap.N || values[1] != firstVertex ||
                        values[3] != firstFace || vertexCount < 3 || faceCount < 1 ||
                        vertexCount > kMaxGroupVertices || faceCount > kMaxGroupFaces;
    int boneCount = 0;
    // The bone count is read only when the first five values hold up, so a damaged line is
    // reported as such and not as a missing number.
    if (!broken && m_skin.skeleton) {
        m_reader.GetInt("facegroup", nullptr, &boneCount);
    }
    if (broken || (m_skin.skeleton && (boneCount < 1 || boneCount > kMaxGroupBones || boneCount > LocalBoneCount()))) {
        CoreERROR("FGroups1: Data in in section %s are corrupted", sectName);
    }
    block.material = material;
    block.sMarker = m_lineMarkers[static_cast<size_t>(material)];
    block.boneCount = boneCount;
    block.firstBlend = 0;
    for (int b = 0; b < boneCount; ++b) {
        int local = -1;
        m_reader.GetInt("facegroup", nullptr, &local);
        if (local < 0 || local >= LocalBoneCount()) {
            CoreERROR("FGroups2: Data in in section %s are corrupted", sectName);
        }
        // Stored as a skeleton bone, so later users of the group do not need the file's numbering.
        block.bones[b] = m_localToBone[static_cast<size_t>(local)];
    }
    if (boneCount > 1) {
        m_reader.GetInt("facegroup", nullptr, &block.firstBlend);
    }
    m_groupVertexCount = vertexCount;
    m_groupFaceCount = faceCount;
}

// One section holds the faces of all groups of a LOD, and this group's lines start at
// m_groupFirstFace. Corners count from the group's own first vertex.
void SkinLoader::ReadFaces(SkinLOD& lod, int g, const char* prefix) {
    const std::string name = bracketed(prefix, "Faces");
    const int sect = FindMust(name.c_str());
    MeshGeomBlock& block = lod.groups[g];
    const int vertexCount = block.VertexCount();
    block.faces.Alloc(m_groupFaceCount);
    char line[kLineSize];
    for (int f = 0; f < m_groupFaceCount; ++f) {
        m_file.GetElemByIdx(sect, m_groupFirstFace + f, line, sizeof line);
        int corners[3];
        m_reader.GetInt("faces", line, &corners[0]);
        m_reader.GetInt("faces", nullptr, &corners[1]);
        m_reader.GetInt("faces", nullptr, &corners[2]);
        for (int k = 0; k < 3; ++k) {
            // Checked while still a full int, since narrowing to 16 bits could turn a bad index
            // into a valid-looking one. Segment and decal queries index the vertices with these
            // corners without testing them again.
            if (corners[k] < 0 || corners[k] >= vertexCount) {
                CoreERROR("Face %i of section %s names vertex %i outside its group of %i", m_groupFirstFace + f,
                          name.c_str(), corners[k], vertexCount);
            }
            block.faces[f].v[k] = static_cast<uint16_t>(corners[k]);
        }
    }
}

// Makes sure the vertices of every multi-bone group have entries in the table and that those
// entries name bones the group has. Groups with one bone have no entries and are passed over.
void SkinLoader::CheckBlending(SkinLOD& lod, int k) {
    const int entries = lod.blending.N;
    for (const MeshGeomBlock& block : lod.groups) {
        if (block.boneCount <= 1) {
            continue;
        }
        // Vertex i uses entry firstBlend + i, so a start of 100 with 50 vertices ends at 149 and
        // needs a table of at least 150. The 64-bit sum keeps a huge start from wrapping past the
        // test.
        const int64_t last = int64_t{block.firstBlend} + block.VertexCount() - 1;
        if (block.firstBlend < 0 || last >= entries) {
            CoreERROR("File %s: Data in in section [xxxFaceGroups] are corrupted (LOD: %i)", m_file.GetFileName(), k);
        }
        for (int i = 0; i < block.VertexCount(); ++i) {
            const BlendEntry& entry = lod.blending[block.firstBlend + i];
            // Slots are positions in the group's bone list, not skeleton bones. Each one in the
            // entry is checked, whatever its weight.
            for (uint8_t slot : entry.s) {
                if (slot >= block.boneCount) {
                    CoreERROR("File %s: blended vertex %i names bone slot %i of a group with %i bones (LOD: %i)",
                              m_file.GetFileName(), block.firstBlend + i, slot, block.boneCount, k);
                }
            }
        }
    }
}

// Copies the collected names in list order, so an index from a LOD's materialMap also finds its
// name here. Nothing is copied when rendering is off.
void SkinLoader::FillMaterialNames() {
    if (!useRender()) {
        return;
    }
    MaterialsNames& names = m_skin.materialsNames;
    const char* parent = m_skin.Name();
    if (std::strlen(parent) >= static_cast<size_t>(MaterialsNames::kParentName)) {
        CoreERROR("MaterialsNames: Parent name is too long (%s)", parent);
    }
    std::memset(names.parentName, 0, sizeof names.parentName);
    std::memcpy(names.parentName, parent, std::strlen(parent));
    names.entries.assign(m_materials.size(), MaterialsNames::Entry{});
    for (size_t i = 0; i < m_materials.size(); ++i) {
        const MaterialEntry& source = m_materials[i];
        if (source.full.empty()) {
            CoreERROR("MaterialsNames: Empty name");
        }
        // The second test guards the destination buffer: the copy below includes the terminating
        // zero, so the length must stay below the buffer size.
        if (source.full.size() >= static_cast<size_t>(kMaxMaterialName) ||
            source.full.size() >= sizeof names.entries[i].name) {
            CoreERROR("MaterialsNames: Name is too long (%s)", source.full.c_str());
        }
        if (source.userOffset < 0 || source.userOffset >= static_cast<int>(source.full.size())) {
            CoreERROR("MaterialsNames: Bad offset in (%s)", source.full.c_str());
        }
        std::memcpy(names.entries[i].name, source.full.c_str(), source.full.size() + 1);
        names.entries[i].userOffset = source.userOffset;
    }
}

// Prepares one collision slot per skeleton bone, or a single slot without a skeleton, and then
// loads the file's blocks into them. A file without the common section or its block count leaves
// all slots reset, which is not an error.
void SkinLoader::ReadCollisions() {
    const Skeleton* skeleton = m_skin.skeleton;
    const int slots = skeleton ? skeleton->BonesCount() : 1;
    m_skin.collisionSlots.Alloc(slots);
    for (CollisionSlot& slot : m_skin.collisionSlots) {
        slot.Reset();
    }
    const int common = m_file.FindSect("[CoCommon]");
    char value[kLineSize];
    if (common < 0 || !m_file.GetElem(common, "NBlocks", value, sizeof value)) {
        return;
    }
    int blocks = 0;
    m_reader.GetInt("cocommon", value, &blocks);
    // With a single slot this also limits a mesh without a skeleton to one block.
    if (blocks < 1 || blocks > slots) {
        CoreERROR("Collisions: Number of cblocks is wrong");
    }
    std::vector<bool> filled(static_cast<size_t>(slots), false);
    GeometryExtensionHooks& hooks = geometryExtensionHooks();
    for (int b = 0; b < blocks; ++b) {
        int slot = 0;
        if (skeleton) {
            char name[32];
            std::snprintf(name, sizeof name, "[CoCommon_b%i]", b);
            const int sect = FindMust(name);
            m_file.GetElemMust(sect, "ParentBone", value, sizeof value);
            int local = -1;
            m_reader.GetInt("cocommon", value, &local);
            if (local < 0 || local >= LocalBoneCount()) {
                CoreERROR("Collisions: Parent bone is wrong");
            }
            // The file names the parent by its own bone number, while slots are ordered by
            // skeleton bone. Two blocks for one bone would land in the same slot, hence the check.
            slot = m_localToBone[static_cast<size_t>(local)];
            if (filled[static_cast<size_t>(slot)]) {
                CoreERROR("Skin Collis: bone %s referenced twice", skeleton->BoneName(slot));
            }
            filled[static_cast<size_t>(slot)] = true;
        }
        CollBlock* block = m_skin.collisionSlots[slot].block;
        if (block && hooks.loadBlock) {
            hooks.loadBlock(block, m_file, b);
        }
    }
}

// Runs in two passes: names and parents first, then the matrices from the location section,
// matched by line number. It needs the bone matrices, so ReadBones must have run before.
void SkinLoader::ReadHooks() {
    const int sect = m_file.FindSect("[Hooks]");
    if (sect < 0) {
        m_skin.hooks.Alloc(0);
        m_skin.hookMatrices.Alloc(0);
        return;
    }
    const int count = m_file.GetNumElems(sect);
    m_skin.hooks.Alloc(count);
    m_skin.hookMatrices.Alloc(count);
    const Skeleton* skeleton = m_skin.skeleton;
    char line[kLineSize];
    for (int h = 0; h < count; ++h) {
        HookData& hook = m_skin.hooks[h];
        std::memset(hook.name, 0, sizeof hook.name);
        m_file.GetElemByIdx(sect, h, line, sizeof line);
        Str_AddSafe(hook.name, m_reader.GetString("hookname", line), sizeof hook.name);
        const char* parent = m_reader.GetString("hookparent", nullptr);
        // Stays -1 for a hook on the base, which tells the second pass to store the file's
        // transform unchanged.
        hook.bone = -1;
        if (Str_SameNoCase(parent, kBase)) {
            continue;
        }
        if (!skeleton) {
            CoreERROR("Bone-based hook in non-boned mesh");
        }
        hook.bone = skeleton->FindBone(parent);
        if (hook.bone < 0 || hook.bone >= skeleton->BonesCount()) {
            CoreERROR("Unknown parent bone (%s) in hook (%s)", parent, hook.name);
        }
    }
    const int locations = FindMust("[HookLoc]");
    for (int h = 0; h < count; ++h) {
        m_file.GetElemByIdx(locations, h, line, sizeof line);
        Matrix4_<float> transform;
        m_reader.GetTransform(line, &transform);
        const int bone = m_skin.hooks[h].bone;
        if (bone < 0) {
            m_skin.hookMatrices[h] = transform;
        } else {
            // The even slot holds the inverse of the bone's root transform, so the stored matrix
            // places the hook relative to its bone instead of the root.
            m_skin.hookMatrices[h].mul(m_skin.boneMatrices[2 * bone], transform);
        }
    }
}

}  // namespace corelib
