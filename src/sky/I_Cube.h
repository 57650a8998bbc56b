#pragma once
/// The sky cube map as the render core and the frame renderer see it: one face drawn per `render`, the
/// cube's colour texture, and `invalidate`, which starts a whole new cube. Render thread only.

namespace corelib {

class I_Texture;

class I_Cube {
public:
    virtual ~I_Cube() = default;          // 0
    virtual void render() = 0;            // 1
    virtual I_Texture* getTexture() = 0;  // 2
    virtual void invalidate() = 0;        // 3
};

/// The singleton, or null.
I_Cube* GetCube();
/// The singleton, made when missing (needs a render context).
I_Cube* GetOrCreateCube();
/// Deletes the singleton and clears it.
void DeleteCube();

}  // namespace corelib
