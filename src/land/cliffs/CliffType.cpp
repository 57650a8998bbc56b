/*
 * Builds the list of cliff kinds from the map ini and gives each kind its material, vertex
 * declaration and grid of template samples. ReadCliffTypes has to run first; RestoreCliffTypes
 * then fetches the device objects and ReleaseCliffTypes drops them, leaving the templates in
 * place. Samples take a separate path: the first SampleTemplate call on a kind loads them under a
 * lock, and later calls only check an atomic flag. A successful load also feeds the depth value
 * that the kinds share through CliffTypes.
 */
#include "land/cliffs/CliffType.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "3d/mesh/Skin.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "land/LandConf.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"

namespace land {

namespace {

constexpr const char* kSection = "[STEEPS]";
// Material file, the two parts of the material name, and the template mesh.
constexpr int kWords = 4;
constexpr int kVertexStage = 0;

void normalise(float v[3]) {
    const double n = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // A zero vector is left as it is, which avoids dividing by zero.
    if (n > 0.0) {
        for (int k = 0; k < 3; ++k) {
            v[k] = float(v[k] / n);
        }
    }
}

/// The four words of a kind's value; false when it has fewer or one is too long.
bool splitWords(const char* value, std::string words[kWords]) {
    // Extraction splits at white space, so no path in the value may contain a blank. Words after
    // the fourth are ignored.
    std::istringstream in(value);
    for (int k = 0; k < kWords; ++k) {
        if (!(in >> words[k]) || words[k].size() > size_t(CliffType::kNameSize)) {
            return false;
        }
    }
    return true;
}

/// The cliff-wall vertex: position, packed normal x y, (v, u, normal z), packed tangent and height.
void wallElements(corelib::HALVERTEXELEMENT out[5]) {
    using namespace corelib;
    // The offsets add up the field sizes, 12 + 4 + 12 + 4, for a vertex of 32 bytes. The wall
    // vertices must keep this layout, or the shader reads the wrong fields.
    const struct {
        uint16_t offset;
        uint8_t type;
        uint8_t usage;
        uint8_t index;
    } rows[4] = {{0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_POSITION, 0},
                 {12, HALDECLTYPE_UBYTE4N, HALDECLUSAGE_TEXCOORD, 0},
                 {16, HALDECLTYPE_FLOAT3, HALDECLUSAGE_TEXCOORD, 1},
                 {28, HALDECLTYPE_UBYTE4N, HALDECLUSAGE_TEXCOORD, 2}};
    for (int k = 0; k < 4; ++k) {
        out[k].stream = 0;
        out[k].offset = rows[k].offset;
        out[k].type = rows[k].type;
        out[k].usage = rows[k].usage;
        out[k].usageIndex = rows[k].index;
    }
    out[4] = kDeclEnd;
}

}  // namespace

CliffType::CliffType(std::string materialFile, std::string materialName, std::string templatePath)
    : m_materialFile(std::move(materialFile)),
      m_materialName(std::move(materialName)),
      m_templatePath(std::move(templatePath)) {}

CliffType::~CliffType() {
    Release();
    // Release leaves the template mesh alone, so it is unlinked here.
    corelib::GObj::UnlinkB(m_templateMesh);
    m_templateMesh = nullptr;
}

void CliffType::Restore() {
    // Drops what an earlier call obtained before the pointers are overwritten.
    Release();
    char full[corelib::FObj::kNameBuffer];
    if (!corelib::FObj::MakeFullName(m_materialFile.c_str(), m_materialName.c_str(), full, int(sizeof full))) {
        return;
    }
    corelib::FObj* object = corelib::FObj::Get(full);
    m_material = dynamic_cast<corelib::MeshMaterial_t*>(object);
    if (!m_material) {
        // The name may resolve to an object of another class; it is not kept, so it is unlinked at
        // once.
        corelib::GObj::UnlinkB(object);
        return;
    }
    corelib::MatPainterPass* pass = m_material->GetCurrentPass();
    // Without a pass, program or vertex shader the material is still kept but the declaration
    // stays null, so having one does not imply the other.
    corelib::halShader2* vertex = pass && pass->program ? pass->program->shaders[kVertexStage] : nullptr;
    if (corelib::VAMan && vertex) {
        corelib::HALVERTEXELEMENT elements[5];
        wallElements(elements);
        m_declaration = corelib::VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
    }
}

void CliffType::Release() {
    if (m_declaration && corelib::VAMan) {
        corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
    }
    // Cleared even when the manager is already gone, so no stale pointer remains.
    m_declaration = nullptr;
    corelib::GObj::UnlinkB(m_material);
    m_material = nullptr;
}

CliffTemplateSample CliffType::SampleTemplate(CliffTypes& owner, int run, int height) {
    // The acquire load pairs with the release store in loadTemplate: a thread that sees true also
    // sees the finished samples, which are not written again, and needs no lock.
    if (!m_loaded.load(std::memory_order_acquire)) {
        loadTemplate(owner);
    }
    // The remainder of a negative number is negative in C++, hence the second step: run -1 gives
    // -1, then 40, the last column. Height 2 and run 3 select sample 2 * 41 + 3 = 85.
    const int h = ((height % kHeights) + kHeights) % kHeights;
    const int r = ((run % kRuns) + kRuns) % kRuns;
    return m_samples[size_t(h * kRuns + r)];
}

void CliffType::loadTemplate(CliffTypes& owner) {
    std::lock_guard hold(m_loadLock);
    // Another thread may have finished the load while this one waited for the lock. The lock
    // already orders the memory, so a relaxed read is enough.
    if (m_loaded.load(std::memory_order_relaxed)) {
        return;
    }
    // A flat wall until a template is had: no offset, facing out along the wall's normal, running up.
    m_samples.assign(kSamples, CliffTemplateSample{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // takeTemplate writes by index and relies on the grid having its full size by now.
    if (!takeTemplate(owner)) {
        corelib::WARNING("Cliff template %s gives no 21 x 41 samples; its walls are flat", m_templatePath.c_str());
    }
    // Set after a failure too, so a missing template warns once and is not tried again. It must
    // come last, since it lets other threads read the samples without the lock.
    m_loaded.store(true, std::memory_order_release);
}

/// Every geometry part (LOD) with at least 21 x 41 vertices, in order: vertex 41 h + r is sample (h, r),
/// placed from the part's lowest corner, a tenth of the mesh's units, minus its place in the grid. A
/// later part overwrites an earlier one.
bool CliffType::takeTemplate(CliffTypes& owner) {
    char full[corelib::FObj::kNameBuffer];
    if (!m_templateMesh && corelib::FObj::MakeFullName("", m_templatePath.c_str(), full, int(sizeof full))) {
        m_templateMesh = corelib::FObj::Get(full);
    }
    auto* skin = dynamic_cast<corelib::Skin*>(m_templateMesh);
    if (!skin) {
        return false;
    }
    bool taken = false;
    for (int l = 0; l < skin->GetLodCount(); ++l) {
        const corelib::SkinLOD& lod = *skin->GetLod(l);
        std::vector<const corelib::MeshVertex*> vertices;
        std::vector<const corelib::MeshSpace*> spaces;
        // Groups are appended whole until 861 vertices are reached; extra ones are ignored. The
        // order of groups and vertices therefore defines the grid.
        for (int g = 0; g < lod.GroupCount() && int(vertices.size()) < kSamples; ++g) {
            const corelib::VertexData& data = lod.groups[g].vertexData;
            for (int k = 0; k < data.Count(); ++k) {
                vertices.push_back(&data.vertices[k]);
                // One entry per vertex, null where the group has no tangents, keeps both lists in
                // step.
                spaces.push_back(data.HasSpace() ? &data.space[k] : nullptr);
            }
        }
        if (int(vertices.size()) < kSamples) {
            continue;
        }
        double depthSum = 0.0;
        for (int k = 0; k < kSamples; ++k) {
            const int h = k / kRuns;
            const int r = k % kRuns;
            const corelib::MeshVertex& v = *vertices[size_t(k)];
            CliffTemplateSample& s = m_samples[size_t(k)];
            s.offset[0] = (v.x - lod.boxMin[0]) * kTemplateScale;
            s.offset[1] = (v.y - lod.boxMin[1]) * kTemplateScale - float(r);
            // Only the deviation from the regular grid is stored. For sample 53 (h = 1, r = 12), a
            // vertex 125 units from the box's lowest y gives 12.5 - 12 = 0.5.
            s.offset[2] = (v.z - lod.boxMin[2]) * kTemplateScale - float(h);
            s.normal[0] = v.nx;
            s.normal[1] = v.ny;
            s.normal[2] = v.nz;
            normalise(s.normal);
            const corelib::MeshSpace* space = spaces[size_t(k)];
            for (int c = 0; c < 3; ++c) {
                // Without tangent data the tangent points along the run axis, y.
                s.tangent[c] = space ? space->tangent[c] : (c == 1 ? 1.0f : 0.0f);
            }
            normalise(s.tangent);
            depthSum += s.offset[0];
        }
        owner.addDepth(depthSum, kSamples);
        taken = true;
    }
    return taken;
}

void CliffTypes::addDepth(double sum, int samples) {
    float current = m_meanDepth.load(std::memory_order_relaxed);
    float next = 0.0f;
    do {
        // A failed exchange reloads current, so next is computed again from the fresh value and no
        // other thread's update is lost.
        next = float((double(current) + sum) / samples);
    } while (!m_meanDepth.compare_exchange_weak(current, next, std::memory_order_acq_rel));
}

void CliffTypes::ReadCliffTypes() {
    // Destroys the old kinds, so pointers from GetCliffType do not outlive this call.
    m_types.clear();
    if (corelib::LandConf::iniPath() && corelib::LandConf::hasSection(kSection)) {
        for (int t = 0; t < kMaxTypes; ++t) {
            char key[16];
            std::snprintf(key, sizeof key, "Type%d", t);
            char value[kValueSize + 1] = {};
            std::string words[kWords];
            if (!corelib::LandConf::_Value(kSection, key, value, int(sizeof value)) || !splitWords(value, words)) {
                // A gap hides what follows: with Type0 and Type2 but no Type1, only Type0 is used.
                break;
            }
            // "a.mma b.mma Rock c.msh" gives file "a.mma", name "b.mma Rock" and template "c.msh".
            // Device objects wait for Restore.
            m_types.push_back(std::make_unique<CliffType>(words[0], words[1] + " " + words[2], words[3]));
        }
    }
    // Keeps the list from being empty after a read, so GetCliffType then has a first kind to fall
    // back on.
    if (m_types.empty()) {
        m_types.push_back(std::make_unique<CliffType>(kDefaultMaterialFile, kDefaultMaterialName, kDefaultTemplate));
    }
}

void CliffTypes::RestoreCliffTypes() {
    for (auto& type : m_types) {
        type->Restore();
    }
}

void CliffTypes::ReleaseCliffTypes() {
    for (auto& type : m_types) {
        type->Release();
    }
}

CliffType* CliffTypes::GetCliffType(int index) const {
    if (m_types.empty()) {
        return nullptr;
    }
    // Negative indices also select the first kind, so a record with an unknown type still gets a
    // wall.
    return index >= 0 && index < count() ? m_types[size_t(index)].get() : m_types.front().get();
}

}  // namespace land
