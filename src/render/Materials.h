#pragma once
/// Material slots: a mesh's materials as reference-counted slots, one per material name of its geometry.
/// `Material` holds one reference of a shared `MeshMaterial_t`, or null; `Materials` is a mesh's slot list
/// with its has-blended flag (some slot's current pass draws in the blended bucket), kept current by every
/// change. An empty material name leaves its slot null; a material that cannot be loaded is fatal
/// "Material: Can't load '%s':'%s'" (the mesh loaders run under their own catch-all). Index errors answer
/// 0 or null. Render thread only; reference counts change under the object lock.

#include "render/MaterialsNames.h"

#include <vector>

namespace corelib {

class MeshMaterial_t;

class Material {
public:
    Material() = default;
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    Material(Material&& other) noexcept : m_material(other.m_material) { other.m_material = nullptr; }
    Material& operator=(Material&& other) noexcept;

    /// Releases the current material and holds one reference of material, when they differ.
    void Set(MeshMaterial_t* material);
    /// Releases the slot, then (for a non-empty name) holds the material named relative to base; 1.
    int _Load_(const char* base, const char* name);
    MeshMaterial_t* Get() const { return m_material; }

private:
    MeshMaterial_t* m_material = nullptr;
};

class Materials {
public:
    /// The slot's material, or null for an index outside the list.
    MeshMaterial_t* Get(int index) const;
    int N() const { return static_cast<int>(m_slots.size()); }
    /// 0 for an index outside the list; else sets the slot, renews the flag and answers 1.
    int Set(int index, MeshMaterial_t* material);
    /// 0 for an index outside the list; else loads the slot from a stored name relative to base.
    int Load(int index, const char* base, const char* name);
    /// One slot per name, each loaded relative to the names' parent.
    void LoadFromNames(const MaterialsNames& names);
    /// 0 when the counts differ; else takes every material of other and answers 1.
    int Assign(const Materials& other);
    /// True when some slot's current pass exists and draws in the blended bucket.
    void UpdateBlendedFlag();
    /// Destroys every slot, then makes count null slots (none for a count below 1).
    void resize(int count);

    bool hasBlended = false;

private:
    bool inRange(int index) const { return index >= 0 && index < N(); }
    std::vector<Material> m_slots;
};

}  // namespace corelib
