// The landscape editor's debug primitives for the host (ZEVAN.TrianglePrimitive, TrianglePrimitive32,
// VertexArray, VertexArray32i). The wrappers have checked every array against its count and size.

#include "HAL/d3d11/EditorPrimitive.h"
#include "core/Error.h"
#include "managed/exports/Bridge.h"
#include "managed/exports/FinalReleases.h"

namespace {

corelib::EditorPrimitive* primitive(void* handle) {
    return static_cast<corelib::EditorPrimitive*>(handle);
}

dornel::bridge::FinalReleases<corelib::EditorPrimitive>& finalReleases() {
    static dornel::bridge::FinalReleases<corelib::EditorPrimitive> queued;
    return queued;
}

}  // namespace

/// kind: 0 triangles, 1 triangles with 32-bit indices, 2 lines, 3 lines with 32-bit indices.
DORNEL_EXPORT(void*) ZEVAN_Primitive_Create(int kind) {
    return dornel::bridge::guarded([&]() -> void* {
        if (kind < 0 || kind > 3) {
            corelib::CoreERROR("ZEVAN primitive: unknown kind %d", kind);
        }
        finalReleases().drain();
        return new corelib::EditorPrimitive(static_cast<corelib::EditorPrimitive::Kind>(kind));
    });
}

/// Releases the buffers and frees the primitive; from the finaliser at the next call.
DORNEL_EXPORT(void) ZEVAN_Primitive_Free(void* handle, bool fromFinaliser) {
    dornel::bridge::guarded([&] {
        if (fromFinaliser) {
            finalReleases().queue(primitive(handle));
            return;
        }
        finalReleases().drain();
        delete primitive(handle);
    });
}

DORNEL_EXPORT(void) ZEVAN_Primitive_Destroy(void* handle) {
    dornel::bridge::guarded([&] { primitive(handle)->Destroy(); });
}

DORNEL_EXPORT(void) ZEVAN_Primitive_SetVertexData(void* handle, const uint8_t* data, int count, int vertexSize) {
    dornel::bridge::guarded([&] { primitive(handle)->SetVertexData(data, count, vertexSize); });
}

DORNEL_EXPORT(void) ZEVAN_Primitive_SetIndexData(void* handle, const uint8_t* data, int count, int indexSize) {
    dornel::bridge::guarded([&] { primitive(handle)->SetIndexData(data, count, indexSize); });
}

/// transform: 16 floats, column-major, or null.
DORNEL_EXPORT(void) ZEVAN_Primitive_Render(void* handle, const float* transform, bool color, bool normal, bool uv) {
    dornel::bridge::guarded([&] { primitive(handle)->Render(transform, color, normal, uv); });
}

DORNEL_EXPORT(void) ZEVAN_Primitive_SetZEnable(void* handle, bool enable) {
    dornel::bridge::guarded([&] { primitive(handle)->SetZEnable(enable); });
}

/// name: 8-bit text; value: four floats.
DORNEL_EXPORT(void) ZEVAN_Primitive_SetShaderParam4(bool pixel, const uint8_t* name, const float* value) {
    dornel::bridge::guarded(
        [&] { corelib::EditorPrimitive::SetShaderParam4(pixel, reinterpret_cast<const char*>(name), value); });
}

/// Three floats each.
DORNEL_EXPORT(void)
ZEVAN_Primitive_SetCameraAndSun(void* handle, const float* dir, const float* eyes, const float* sun) {
    dornel::bridge::guarded([&] { primitive(handle)->SetCameraAndSun(dir, eyes, sun); });
}

/// Triangles only. texture: a native texture, or null.
DORNEL_EXPORT(void)
ZEVAN_Primitive_RenderText(void* handle, const float* transform, bool color, bool normal, bool uv, void* texture) {
    dornel::bridge::guarded([&] { primitive(handle)->RenderText(transform, color, normal, uv, texture); });
}

/// Triangles only. transform: 16 floats, column-major, or null.
DORNEL_EXPORT(void) ZEVAN_Primitive_RenderNoTexture(void* handle, const float* transform) {
    dornel::bridge::guarded([&] { primitive(handle)->RenderNoTexture(transform); });
}

/// data: the volume's eight levels one after another (2,396,745 floats).
DORNEL_EXPORT(void) ZEVAN_Primitive_UpdateVolumeTexture(const float* data) {
    dornel::bridge::guarded([&] { corelib::EditorPrimitive::UpdateVolumeTexture(data); });
}

/// data: 1801 x 192 floats.
DORNEL_EXPORT(void) ZEVAN_Primitive_UpdateMieTexture(const float* data, float meanCos, float meanSquareAngle) {
    dornel::bridge::guarded([&] { corelib::EditorPrimitive::UpdateMieTexture(data, meanCos, meanSquareAngle); });
}

/// data 1801 floats, parameters 5 x 10 floats, noiseNormals 256 x 256 x 4 floats, heightMap 512 x 512 bytes.
DORNEL_EXPORT(void)
ZEVAN_Primitive_UpdateStratusTextures(const float* data, const float* parameters, const float* noiseNormals,
                                      const uint8_t* heightMap, float meanCos, float meanSquareAngle) {
    dornel::bridge::guarded([&] {
        corelib::EditorPrimitive::UpdateMieTexture(data, parameters, noiseNormals, heightMap, meanCos, meanSquareAngle);
    });
}
