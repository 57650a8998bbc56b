// The landscape editor's immediate drawing (ZEVAN.I_ToolPrimitive) and its textures (ZEVAN.Texture). The
// wrappers have checked every array against its count.

#include "land/tool/ToolPrimitive.h"
#include "land/tool/WrappedTexture.h"
#include "managed/exports/Bridge.h"
#include "managed/exports/FinalReleases.h"

using dornel::bridge::guarded;
using land::ToolPrimitive;
using land::WrappedTexture;

namespace {

// Typed access to a handle for the texture calls below. ZEVAN_Texture_Delete casts the handle
// itself instead, because null is a legal argument there.
WrappedTexture* texture(void* handle) { return dornel::bridge::object<WrappedTexture>(handle, "WrappedTexture"); }

// One queue shared by ZEVAN_Texture_New, which drains it, and ZEVAN_Texture_Delete, which hands
// textures to it. The local static is built at the first call, and C++ guarantees that this
// happens once even when two threads arrive together.
dornel::bridge::FinalReleases<WrappedTexture>& finalReleases() {
    static dornel::bridge::FinalReleases<WrappedTexture> queued;
    return queued;
}

}  // namespace

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_Init() {
    guarded([] { ToolPrimitive::Init(); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_Clear() {
    guarded([] { ToolPrimitive::Clear(); });
}

/// points: 3 floats a point.
DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawPoints(const float* points, int count, float pointSize) {
    guarded([&] { ToolPrimitive::DrawPoints(points, count, pointSize); });
}

/// vertices: 16 bytes a point (3 floats, then a 32-bit colour).
DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawColouredPoints(const uint8_t* vertices, int count, float pointSize) {
    guarded([&] { ToolPrimitive::DrawColouredPoints(vertices, count, pointSize); });
}

// Same native overload set as the coloured variant below; without a colour argument the
// two-parameter DrawLine is chosen.
DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawLine(const float* points, int count) {
    guarded([&] { ToolPrimitive::DrawLine(points, count); });
}

// The export needs a name of its own because the host binds by name, while the native side tells
// the two DrawLine versions apart by their parameters.
DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawLineColour(const float* points, int count, uint32_t colour) {
    guarded([&] { ToolPrimitive::DrawLine(points, count, colour); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawColouredLine(const uint8_t* vertices, int count) {
    guarded([&] { ToolPrimitive::DrawColouredLine(vertices, count); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawColouredLineNoZ(const uint8_t* vertices, int count) {
    guarded([&] { ToolPrimitive::DrawColouredLineNoZ(vertices, count); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_DrawColouredLineStrip(const uint8_t* vertices, int count) {
    guarded([&] { ToolPrimitive::DrawColouredLineStrip(vertices, count); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_ActivateCamera(bool enable) {
    guarded([&] { ToolPrimitive::ActivateCamera(enable); });
}

DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_SetLightVector(float x, float y, float z) {
    guarded([&] { ToolPrimitive::SetLightVector(x, y, z); });
}

// The three pointers are passed straight to the native call, which writes through them, so each
// must point to a float of the caller.
DORNEL_EXPORT(void) ZEVAN_ToolPrimitive_GetLightVector(DORNEL_OUT float* x, DORNEL_OUT float* y, DORNEL_OUT float* z) {
    guarded([&] { ToolPrimitive::GetLightVector(x, y, z); });
}

/// min, max: three floats each. 1 when the current camera sees the box.
DORNEL_EXPORT(int) ZEVAN_ToolPrimitive_IsVisible(const float* min, const float* max) {
    // The bool is turned into 1 or 0 so that the result crosses the boundary as a plain int.
    return guarded([&] { return ToolPrimitive::IsVisible(min, max) ? 1 : 0; });
}

// ---- textures

DORNEL_EXPORT(void*) ZEVAN_Texture_New() {
    return guarded([]() -> void* {
        // Textures left waiting by finalisers are released on this call, before another one is
        // allocated, so they do not pile up while the host keeps creating textures.
        finalReleases().drain();
        // Ownership passes to the host with the handle; it ends with ZEVAN_Texture_Delete. The
        // handle must come back unchanged, since it is later cast from void* to the same type.
        return new WrappedTexture();
    });
}

/// Releases the texture and the pixels and frees the object (nothing for null); from the finaliser at the
/// next call.
DORNEL_EXPORT(void) ZEVAN_Texture_Delete(void* handle, bool fromFinaliser) {
    // The flag chooses between a release now and one that waits in the queue for a later call.
    guarded([&] { finalReleases().release(static_cast<WrappedTexture*>(handle), fromFinaliser); });
}

// Unlike ZEVAN_Texture_Delete this leaves the wrapper object itself allocated, so the handle still
// has to be deleted afterwards.
DORNEL_EXPORT(void) ZEVAN_Texture_Destroy(void* handle) {
    guarded([&] { texture(handle)->Destroy(); });
}

/// fileName: 8-bit text, terminated.
DORNEL_EXPORT(void) ZEVAN_Texture_CreateFromFile(void* handle, const uint8_t* fileName) {
    // The cast changes only the pointer type; the bytes of the name reach the native call without
    // any conversion.
    guarded([&] { texture(handle)->CreateFromFile(reinterpret_cast<const char*>(fileName)); });
}

// No length is passed along with data, so the buffer has to match width, height and channels.
DORNEL_EXPORT(void)
ZEVAN_Texture_CreateFromMemory(void* handle, const uint8_t* data, int width, int height, int channels, bool compress) {
    guarded([&] { texture(handle)->CreateFromMemory(data, width, height, channels, compress); });
}

DORNEL_EXPORT(void)
ZEVAN_Texture_SetData(void* handle, const uint8_t* data, int width, int height, int channels, bool compress) {
    guarded([&] { texture(handle)->SetData(data, width, height, channels, compress); });
}

/// dst: at least TextureSize bytes.
DORNEL_EXPORT(void) ZEVAN_Texture_CopyData(void* handle, uint8_t* dst) {
    guarded([&] { texture(handle)->CopyData(dst); });
}

DORNEL_EXPORT(int) ZEVAN_Texture_Width(void* handle) {
    return guarded([&] { return texture(handle)->Width(); });
}

DORNEL_EXPORT(int) ZEVAN_Texture_Height(void* handle) {
    return guarded([&] { return texture(handle)->Height(); });
}

// Ask for this before ZEVAN_Texture_CopyData, which receives no buffer length, and allocate at
// least that many bytes.
DORNEL_EXPORT(int) ZEVAN_Texture_TextureSize(void* handle) {
    return guarded([&] { return texture(handle)->TextureSize(); });
}

/// The native texture, for the calls that take one.
DORNEL_EXPORT(void*) ZEVAN_Texture_GetTexPtr(void* handle) {
    return guarded([&]() -> void* { return texture(handle)->GetTexPtr(); });
}
