#pragma once
/// A list of surface marks: small textured quads (scorch marks, bullet holes, painted markings) placed in
/// the texture space of a hierarchical mesh, which paints them into its prepared diffuse texture. `crc` is
/// the standard CRC-32 of every mark record in list order (0 for an empty list), recomputed after every
/// change, so that the mesh knows when to paint again.
///
/// The list is a shared object: the managed wrapper holds one reference and a mesh it is attached to holds
/// another, so neither can leave the other with a freed list. Each mark holds one reference to its
/// material; a null material is refused. Indices are positions: removing a mark moves the later ones down.
/// Render (host) thread only; reference counts change under the object lock.

#include "core/Array.h"
#include "core/GObj.h"

#include <cstdint>

namespace corelib {

class MeshMaterial_t;

class Markings : public GObj {
public:
    struct Mark {
        float x, y;    ///< centre in the texture's [-1, 1] x [-1, 1]
        float dx, dy;  ///< half extents along the mark's own axes
        float u, v, du, dv;
        float angle;   ///< radians, positive from x towards y
        uint32_t colour;
        GObj* unused;  ///< always empty
        MeshMaterial_t* material;
    };

    Markings() = default;
    ~Markings() noexcept(false) override;
    Markings(const Markings&) = delete;
    Markings& operator=(const Markings&) = delete;

    CppClass* GetCppClass() const override;

    /// Appends a mark centred at (xc, yc) in 0..1 texture coordinates (stored as 2 xc - 1, 2 yc - 1); its
    /// index. A null material is fatal.
    int AddMark(float xc, float yc, float dx, float dy, float u, float v, float du, float dv, float angleRad,
                uint32_t colour, MeshMaterial_t* material);
    /// Removes the mark at a position; an index outside the list is ignored.
    void RemoveMark(int index);
    int Count() const { return static_cast<int>(marks.size()); }
    const Mark& Get(int index) const { return *marks[static_cast<unsigned>(index)]; }

    uint32_t crc = 0;
    ArrayDynamic<Mark*> marks;

private:
    void UpdateCrc();
};

}  // namespace corelib
