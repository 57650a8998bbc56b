#pragma once
/// The land's virtual texture: a cache texture into which the land textures around the camera are drawn
/// from above, so that distant ground, cliffs, grass, trees and the sky sample one texture instead of the
/// block layers. One exists in the process at a time, made by `CreateVirtualTexture` according to the
/// render slider "MegaTexture" (-1 "DontCreated": none; 0 "ClipMap": the clipmap stack) and owned by the
/// landscape, which deletes it through `DestroyVirtualTexture`.
///
/// While one exists the render core finds it through `corelib::g_GetVirtualTexture`. Render thread only.

#include "render/I_VirtualTexture.h"

namespace corelib {
class halShaderProgram2;
}

namespace land {

class I_VirtualTexture : public corelib::I_VirtualTexture {
public:
    /// Once per land frame, before the land is drawn: brings the cache up to date for the camera.
    virtual void UpdateCache() = 0;
    /// Sets the virtual-texture parameters of a program before it draws.
    virtual void SetShaderParams(corelib::halShaderProgram2* program) = 0;
    /// A further texture; none for the clipmaps.
    virtual void* GetAuxTexture() { return nullptr; }
};

/// Makes the virtual texture the "MegaTexture" slider asks for: none at -1 (the current one stays), the
/// clipmaps with their device resources at 0. An existing virtual texture is kept, not replaced. Returns
/// the current one.
I_VirtualTexture* CreateVirtualTexture();
/// Deletes the current virtual texture; there is none afterwards.
void DestroyVirtualTexture();
/// The current virtual texture, or null.
I_VirtualTexture* GetVirtualTexture();
/// The current one when the "MegaTexture" slider is 0 or more, else null: what drawing code should use.
I_VirtualTexture* GetActiveVirtualTexture();

}  // namespace land
