#pragma once
/// What the land's drawing asks of parts built beside it: the virtual texture (its cache update and its
/// shader parameters), the landscape's water (its shader parameters) and the forest's per-block texture.
/// Each owner sets its entries when it starts and clears them when it stops; a null entry is skipped.
/// Render thread only.

namespace corelib {
class I_Texture;
class halShaderProgram2;
}  // namespace corelib

namespace land {

struct LandDrawHooks {
    /// Whether a virtual texture exists.
    bool (*virtualTextureExists)() = nullptr;
    void (*updateVirtualTexture)() = nullptr;
    void (*setVirtualTextureParams)(corelib::halShaderProgram2* program) = nullptr;
    void (*setWaterParams)(corelib::halShaderProgram2* program) = nullptr;
    /// The forest cell texture of block (i, j), or null.
    corelib::I_Texture* (*treeCellTexture)(int i, int j) = nullptr;
};

LandDrawHooks& landDrawHooks();

}  // namespace land
