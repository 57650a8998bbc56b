#pragma once
/// The landscape's virtual texture (its clipmap or its megatexture) as the render core reads it, and the
/// event through which the render core asks for the current one.
///
/// `g_GetVirtualTexture` is raised with the address of a null pointer; the landscape stores its current
/// virtual texture there, or nothing when it has none. Textures are the device's texture objects.
/// Render thread only.

#include "core/Event.h"

namespace corelib {

class I_VirtualTexture {
public:
    virtual ~I_VirtualTexture() = default;

    /// The clipmap's diffuse levels, or the megatexture's tile cache.
    virtual void* GetDiffuseTexture() = 0;
    virtual void* GetNormalTexture() = 0;
    /// The megatexture's indirection texture.
    virtual void* GetIndirectionTexture() { return nullptr; }
    /// The low-resolution colour and normal textures (none for the megatexture).
    virtual void* GetLowResTexture() { return nullptr; }
    virtual void* GetLowResNormalTexture() { return nullptr; }
    /// The region the cache holds, 16 bytes.
    virtual void GetRegion(float out[4]) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
    /// The clipmap's level offsets, four floats a level, and their level count; null for none.
    virtual const float* GetLevelOffsets(int* levels) {
        *levels = 0;
        return nullptr;
    }
};

/// Asks the landscape for its current virtual texture.
extern constinit event<I_VirtualTexture**> g_GetVirtualTexture;

}  // namespace corelib
