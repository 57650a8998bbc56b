#pragma once
/// The atlas builder: reads an atlas description (one section naming materials and the combined material each
/// joins), measures every material's diffuse texture, packs them into one square power-of-two atlas, gives
/// each material its rectangle and its combined material, makes the atlas target and has the render manager
/// draw the textures into it. Atlases are built once; later calls do nothing. Render thread only.

namespace corelib {

/// The owner argument is not used.
void CreateAtlases(void* owner, const char* fileName);

}  // namespace corelib
