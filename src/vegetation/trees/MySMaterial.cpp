/*
 * Owns one reference per non-null texture slot and gives it back with `Unlink` when the slot is
 * replaced, the material is assigned over, or it is destroyed.
 */
#include "vegetation/trees/MySMaterial.h"

#include "core/GObj.h"
#include "render/MatTexture.h"

namespace SpeedTree {

MySMaterial::~MySMaterial() { release(); }

MySMaterial::MySMaterial(MySMaterial&& other) noexcept : m_record(std::move(other.m_record)), m_textures(other.m_textures) {
    // The source's slots are emptied so that its destructor does not give back the references that
    // moved here.
    other.m_textures.fill(nullptr);
}

MySMaterial& MySMaterial::operator=(MySMaterial&& other) noexcept {
    // Without this test, a self-move would release the very textures it is meant to keep.
    if (this != &other) {
        release();
        m_record = std::move(other.m_record);
        m_textures = other.m_textures;
        other.m_textures.fill(nullptr);
    }
    return *this;
}

void MySMaterial::SetTexture(int layer, corelib::MatTexture_t* texture) {
    // The layer is not range-checked; it must be from 0 to `kTextureLayerCount - 1`.
    corelib::MatTexture_t*& slot = m_textures[size_t(layer)];
    if (slot && slot != texture) {
        slot->Unlink();
    }
    slot = texture;
}

void MySMaterial::release() {
    for (corelib::MatTexture_t*& texture : m_textures) {
        if (texture) {
            texture->Unlink();
            texture = nullptr;
        }
    }
}

}  // namespace SpeedTree
