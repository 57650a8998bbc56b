#pragma once
/// A further skin drawn with the bones of its owner (clothes, gear): its own `.msh` geometry, bound to the
/// owner's skeleton, placed where the owner stands. The owner keeps it and deletes it; it holds no
/// reference to the owner.

#include "render/LightedMesh.h"

namespace corelib {

class SkinedObj;
class Skin;

class LinkedSkinObj : public LightedMesh {
public:
    explicit LinkedSkinObj(SkinedObj* owner);
    ~LinkedSkinObj() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// Loads the geometry bound to the owner's skeleton; fatal errors on failure (a geometry that another
    /// user bound to different bones included).
    void Load(const char* skinName);

    float GetVisibilityRadius() override;
    int GetLodCount() override;
    int SelectLod(float distance, float* blend) override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;

    /// Takes the owner's placement for its preparation: frame stamp and LOD at that distance. The LOD it
    /// finds, -1 when none.
    int PrepareAt(const ObjLoc& place, float distance);

    Skin* GetSkin() const { return m_skin; }
    SkinedObj* owner() const { return m_owner; }
    bool visible = true;

private:
    SkinedObj* m_owner;
    Skin* m_skin = nullptr;
};

}  // namespace corelib
