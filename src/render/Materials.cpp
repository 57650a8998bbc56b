// Material slots of a mesh.
#include "render/Materials.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "frame/DrawPass.h"
#include "render/MatPainter.h"
#include "render/MeshMaterial.h"

#include <cstring>

namespace corelib {

namespace {

// MakeMaterialFileName gets no buffer size and may write up to 256 characters, terminator
// included, so this must not be smaller than kReferenceBuffer in MaterialsNames.cpp.
constexpr int kReference = 256;

// Adds one reference under the object lock and hands the same pointer back; null passes through
// without taking the lock.
MeshMaterial_t* linked(MeshMaterial_t* material) {
    if (!material) {
        return nullptr;
    }
    GObj::EnterCS();
    material->Link();
    GObj::LeaveCS();
    return material;
}

/// The material of a reference relative to base, with one reference; fatal when it cannot load.
MeshMaterial_t* loadMaterial(const char* base, const char* reference) {
    FObj* object = nullptr;
    try {
        // A thrown message is turned into a null object, so a failed lookup and an object of
        // another class end in the same fatal message below.
        object = FObj::GetSub(base, reference);
    } catch (const char*) {
        object = nullptr;
    }
    auto* material = dynamic_cast<MeshMaterial_t*>(object);
    if (!material) {
        // The object may exist but be no mesh material; its reference must go back before the
        // error leaves this function.
        GObj::UnlinkB(object);
        CoreERROR("Material: Can't load '%s':'%s'", base, reference);
    }
    return material;
}

}  // namespace

Material::~Material() {
    Set(nullptr);
}

// The reference moves with the pointer, so no count is raised. Without the self test, a move onto
// itself would release the material and then null the slot.
Material& Material::operator=(Material&& other) noexcept {
    if (this != &other) {
        GObj::UnlinkB(m_material);
        m_material = other.m_material;
        other.m_material = nullptr;
    }
    return *this;
}

void Material::Set(MeshMaterial_t* material) {
    if (material == m_material) {
        return;
    }
    // The new material is linked and stored before the old one is released, so the slot never
    // points at a material whose reference is already gone.
    MeshMaterial_t* old = m_material;
    m_material = linked(material);
    GObj::UnlinkB(old);
}

int Material::_Load_(const char* base, const char* name) {
    Set(nullptr);
    if (!name || !name[0]) {
        return 1;
    }
    // loadMaterial already hands over one reference, so the pointer is stored directly; going
    // through Set would count it twice. If the load throws, the slot stays null from the Set
    // above.
    m_material = loadMaterial(base, name);
    return 1;
}

MeshMaterial_t* Materials::Get(int index) const {
    return inRange(index) ? m_slots[static_cast<size_t>(index)].Get() : nullptr;
}

int Materials::Set(int index, MeshMaterial_t* material) {
    if (!inRange(index)) {
        return 0;
    }
    m_slots[static_cast<size_t>(index)].Set(material);
    UpdateBlendedFlag();
    return 1;
}

int Materials::Load(int index, const char* base, const char* name) {
    if (!inRange(index)) {
        return 0;
    }
    Material& slot = m_slots[static_cast<size_t>(index)];
    slot.Set(nullptr);
    if (name && name[0]) {
        // The offset passed on is one past the first blank. For "walls brick" the blank is at 5
        // and the offset 6, which gives "walls.mma brick"; a name without a blank passes 0 and
        // becomes "walls.mma".
        const char* blank = std::strchr(name, ' ');
        char reference[kReference];
        MatPainter_t::MakeMaterialFileName(reference, name, blank ? static_cast<int>(blank - name) + 1 : 0, nullptr);
        slot._Load_(base, reference);
    }
    UpdateBlendedFlag();
    return 1;
}

void Materials::LoadFromNames(const MaterialsNames& names) {
    // Drops all earlier slots first, so slots skipped for an empty name are null and not left over
    // from the previous geometry.
    resize(names.Count());
    for (int i = 0; i < names.Count(); ++i) {
        const MaterialsNames::Entry& entry = names.entries[static_cast<size_t>(i)];
        if (!entry.name[0]) {
            continue;  // an empty name leaves its slot null
        }
        char reference[kReference];
        MatPainter_t::MakeMaterialFileName(reference, entry.name, entry.userOffset, nullptr);
        char full[FObj::kNameBuffer];
        bool built = false;
        try {
            // The name can fail by a false answer or by a thrown message; both are brought to the
            // same fatal error.
            built = FObj::MakeFullName(names.parentName, reference, full, sizeof full);
        } catch (const char*) {
            built = false;
        }
        if (!built) {
            CoreERROR("Material: Can't load '%s':'%s'", names.parentName, reference);
        }
        FObj* object = FObj::Get(full);
        auto* material = dynamic_cast<MeshMaterial_t*>(object);
        if (!material) {
            GObj::UnlinkB(object);
            CoreERROR("Material: Can't load '%s':'%s'", names.parentName, reference);
        }
        m_slots[static_cast<size_t>(i)].Set(material);
        // Set took a reference of its own, so the one that came from Get is given back, leaving
        // the slot with exactly one.
        material->Unlink();
    }
    UpdateBlendedFlag();
}

int Materials::Assign(const Materials& other) {
    // The counts are compared before anything changes, so a refused call leaves slots and flag as
    // they were. Otherwise both lists share the materials by reference.
    if (other.N() != N()) {
        return 0;
    }
    for (int i = 0; i < N(); ++i) {
        m_slots[static_cast<size_t>(i)].Set(other.Get(i));
    }
    UpdateBlendedFlag();
    return 1;
}

void Materials::UpdateBlendedFlag() {
    hasBlended = false;
    for (const Material& slot : m_slots) {
        const MeshMaterial_t* material = slot.Get();
        // Null slots and materials without a current pass do not count as blended.
        const MatPainterPass* pass = material ? material->GetCurrentPass() : nullptr;
        if (pass && pass->GetDrawBucket() == kBucketBlended) {
            hasBlended = true;
            return;
        }
    }
}

void Materials::resize(int count) {
    // Clearing first releases the old materials through the slot destructors; resizing alone would
    // keep the leading ones.
    m_slots.clear();
    if (count > 0) {
        m_slots.resize(static_cast<size_t>(count));
    }
}

}  // namespace corelib
