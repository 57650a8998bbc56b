#pragma once
/// The typed parameter values of one material, parsed from its file's text, and their binding at the
/// object level of the shader-parameter registry.
///
/// Four lists kept in step: the registry id of each parameter in file order, the byte offset of its value,
/// the offsets of the texture values, and the value bytes, packed without alignment. A value holds one
/// element of its type (the registered count is not used here) and the binding tells the registry so,
/// so a constant buffer never receives more than the block holds. A texture value is a texture reference
/// holding one reference, or null.
///
/// Lookups by name try the registry's hash first and a case-insensitive name comparison second. Binding
/// points level 1 into the value bytes; a block that is released, emptied, copied over or grown clears
/// level 1 when it is the level's source. Render thread only; reference counts change under the object
/// lock. Errors are fatal (`CoreERROR`) and name the parameter.

#include "core/Array.h"

#include <cstdint>

namespace corelib {

class FObj;
class GObj;

class ShaderParamBlock {
public:
    /// The longest value text that ParseValue takes.
    static constexpr int kMaxValueText = 255;

    ShaderParamBlock() = default;
    /// Copies the lists and takes one more reference on every texture value.
    ShaderParamBlock(const ShaderParamBlock& other);
    ShaderParamBlock& operator=(const ShaderParamBlock& other);
    ~ShaderParamBlock();

    /// Adds one parameter parsed from text (read in place; it may be a packed value). A name the registry
    /// lacks is registered with no provider and count 1.
    void Add(const char* name, int type, char* text, FObj* owner);
    /// Replaces the value of a parameter the block holds from text: 1, or 0 when the block has none. A
    /// texture parameter whose name matches "*diffuse*" or "*overlay*" gets the sRGB option on its second
    /// word first.
    int ParseValue(const char* name, const char* text, FObj* owner);
    /// The value bytes of a parameter, or null; a negative type means any.
    void* FindValue(const char* name, int type);
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    /// The value of entry index and its registry id; null for an index outside the block.
    void* GetValueAt(int index, unsigned* id);
    /// Makes "diffuseTexture" refer to texture: 1, or 0 when the block has no such parameter.
    int SetDiffuseTexture(GObj* texture);
    /// Lowers the requested top mip level of every texture to the quality skip + mipBias; nothing for a
    /// negative bias.
    void RequestMipLevels(float mipBias);
    /// Gives back the reference of every texture value (the lists stay, the values become null).
    void ReleaseAll();
    /// ReleaseAll, then empties the lists (a reload starts from here).
    void Clear();

    /// Clears level 1 and sets one entry per parameter (textures: the texture chosen at mipBias); answers
    /// whether any number value was set, so that the caller marks its shaders' parameters as changed.
    bool Bind(float mipBias);

private:
    /// Index of a parameter in the block, or -1.
    int find(const char* name, int type) const;
    int indexOfId(int id) const;
    uint8_t* valueAt(int index) { return m_bytes.data() + m_offsets[static_cast<unsigned>(index)]; }
    GObj* textureAt(unsigned offset) const;
    void addTextureReferences();
    void forgetObjectLevel() const;

    ArrayDynamic<uint32_t> m_ids;
    ArrayDynamic<uint32_t> m_offsets;
    ArrayDynamic<uint32_t> m_textureOffsets;
    ArrayDynamic<uint8_t> m_bytes;
};

}  // namespace corelib
