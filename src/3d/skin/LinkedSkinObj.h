#pragma once
/// A further skin drawn with the bones of its owner (clothes, gear): its own `.msh` geometry, bound to the
/// owner's skeleton, prepared and drawn where the owner stands with the owner's palette. It is a single
/// mesh in every other respect (its class records are the single mesh's). The owner keeps it and deletes
/// it; it holds no reference to the owner.

#include "3d/mesh/MeshObj.h"

namespace corelib {

class SkinedObj;

class LinkedSkinObj : public MeshObj {
public:
    explicit LinkedSkinObj(SkinedObj* owner);
    ~LinkedSkinObj() noexcept(false) override;

    /// Loads the geometry bound to the owner's skeleton; fatal errors on failure (a geometry that another
    /// user bound to different bones included).
    void Load(const char* skinName);

    /// The geometry's container, which every object on it shares.
    LodsContainer* GetLods() override;

    /// Prepares at the owner's placement (frame stamp, LOD, pre-render event, ground mask).
    void PrepareAt(const ObjLoc& place);
    /// Draws at the owner's placement with the palette the owner just appended; its own placement comes
    /// back afterwards.
    void DrawAt(const ObjLoc& place, int flagMask, int flagValue);

    Skin* GetSkin() const { return Geometry(); }
    SkinedObj* owner() const { return m_owner; }
    bool visible = true;

private:
    SkinedObj* m_owner;
};

}  // namespace corelib
