#pragma once
/// One material of a tree species: the species' own record and the textures of its five layers (diffuse,
/// normal, specular, detail diffuse, detail normal), each a texture reference holding one reference, or
/// null when the layer has no texture. Moves, never copies; the references are given back with it.

#include <array>

#include "platform/trees/TreeGeometry.h"

namespace corelib {
class MatTexture_t;
}

namespace SpeedTree {

class MySMaterial {
public:
    MySMaterial() = default;
    explicit MySMaterial(const SMaterial& record) : m_record(record) {}
    ~MySMaterial();
    MySMaterial(MySMaterial&& other) noexcept;
    MySMaterial& operator=(MySMaterial&& other) noexcept;
    MySMaterial(const MySMaterial&) = delete;
    MySMaterial& operator=(const MySMaterial&) = delete;

    const SMaterial& Record() const { return m_record; }
    corelib::MatTexture_t* Texture(int layer) const { return m_textures[size_t(layer)]; }
    /// Takes over one reference of the texture (null: the layer has none), giving back the one it held.
    void SetTexture(int layer, corelib::MatTexture_t* texture);

private:
    void release();

    SMaterial m_record;
    std::array<corelib::MatTexture_t*, kTextureLayerCount> m_textures{};
};

}  // namespace SpeedTree
