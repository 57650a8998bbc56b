// Surface-mark lists for dornel.core.WMarkings and their attachment to hierarchical meshes. A list is a
// shared object: the wrapper holds one reference, a mesh it is attached to another.
#include "3d/hier/HierMeshObj.h"
#include "3d/marks/Markings.h"
#include "context/Context.h"
#include "managed/exports/Bridge.h"
#include "render/MeshMaterial.h"

using corelib::Markings;
using dornel::bridge::guarded;

namespace {

Markings* marks(void* obj) {
    return dornel::bridge::gobject<Markings>(obj, "WMarkings: not a mark list");
}

corelib::MeshMaterial_t* material(void* obj) {
    return dornel::bridge::gobject<corelib::MeshMaterial_t>(obj, "WMarkings: a mark needs a mesh material");
}

}  // namespace

/// A new empty list with one reference for the caller.
DORNEL_EXPORT(void*) Markings_Create() {
    return guarded([&] { return static_cast<void*>(new Markings); });
}

/// The index of the new mark; 0 and nothing added without a render context. The colour is r, g, b in 0..1.
DORNEL_EXPORT(int) Markings_AddMark(void* list, float xc, float yc, float dx, float dy, float u, float v, float du,
                                    float dv, float angleRad, float r, float g, float b, void* mat) {
    return guarded([&] {
        Markings* m = marks(list);
        if (!corelib::useRender()) {
            return 0;
        }
        const uint32_t colour = corelib::context->colorRGBA(r, g, b, 1.0f);
        return m->AddMark(xc, 1.0f - yc, dx, dy, u, v, du, dv, angleRad, colour, material(mat));
    });
}

DORNEL_EXPORT(void) Markings_RemoveMark(void* list, int index) {
    guarded([&] { marks(list)->RemoveMark(index); });
}

DORNEL_EXPORT(int) Markings_Count(void* list) {
    return guarded([&] { return marks(list)->Count(); });
}

DORNEL_EXPORT(uint32_t) Markings_Crc(void* list) {
    return guarded([&] { return marks(list)->crc; });
}

/// Attaches the list to the hierarchical mesh (null detaches); the mesh holds its own reference.
DORNEL_EXPORT(void) HMesh_SetMarks(void* obj, void* list) {
    guarded([&] {
        auto* h = dornel::bridge::gobject<corelib::HierMeshObj>(obj, "WHMesh: not a hierarchical mesh");
        h->SetMarks(list ? marks(list) : nullptr);
    });
}
