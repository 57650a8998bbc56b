#pragma once
/// The value types of shader parameters and what each type's values need: their size, how text becomes a
/// value, and the references a texture value holds.
///
/// A value of a number type is its elements packed as the shader reads them: a matrix is 16 floats in the
/// order it is stored (rows of the engine's row-vector matrices, which a shader reads as the columns of a
/// column-major matrix, `mul(M, v)`). A value of a texture type (`SPT_SAMPLER`, `SPT_RESOURCEVIEW`) is one
/// object pointer, 8 bytes. Arrays of count > 1 are laid out as constant buffers hold them: every element
/// starts 16 bytes after the previous one, so an array of float4 or float4x4 is packed and an array of a
/// shorter type has padding after each element but the last (`ShaderParamBytes`).
///
/// Texture references in value text ("{MatTexture_t ..." names, relative to the material that holds the
/// value) are resolved through `TextureRefHooks`, which the material textures install; until then a
/// reference resolves to null. Parsing runs on the render thread; a missing number is the section-file
/// reader's fatal error, naming the data "a".

#include <cstdint>

/// Types of shader parameters. `N_HAL_SHADER_PARAMETER_TYPES` in a lookup means any type.
enum halShaderParameterType2 : int32_t {
    SPT_BOOL = 0,
    SPT_INT = 1,
    SPT_FLOAT = 2,
    SPT_FLOAT2 = 3,
    SPT_FLOAT3 = 4,
    SPT_FLOAT4 = 5,
    SPT_FLOAT4X4 = 6,
    SPT_SAMPLER = 7,
    SPT_RESOURCEVIEW = 8,
    N_HAL_SHADER_PARAMETER_TYPES = 9,
};

namespace corelib {

class FObj;
class GObj;

/// Whether the type's values are texture object pointers.
constexpr bool IsTextureParamType(int type) {
    return type == SPT_SAMPLER || type == SPT_RESOURCEVIEW;
}

/// Whether type is one of the nine value types.
constexpr bool IsValidParamType(int type) {
    return type >= SPT_BOOL && type < N_HAL_SHADER_PARAMETER_TYPES;
}

/// What the shader-parameter code needs of the material texture references. Every hook may be null.
struct TextureRefHooks {
    /// The shared texture reference that text names relative to owner, with one reference for the caller,
    /// or null when the text is no valid reference.
    GObj* (*resolve)(FObj* owner, const char* text) = nullptr;
    /// The texture to bind for a reference at a mip bias; null hook: the reference itself.
    void* (*choose)(GObj* reference, float mipBias) = nullptr;
    /// Lowers the reference's requested top mip level to at most level; null hook: nothing.
    void (*requestMip)(GObj* reference, float level) = nullptr;
};

/// The installed hooks (all null at load).
TextureRefHooks& textureRefHooks();

/// One constant row per type.
struct ShaderParamTypeInfo {
    /// Bytes of one element.
    uint32_t size;
    /// Number of floats (or integers) that the text of one element holds; 0 for texture types.
    int values;
    /// Turns value text into one element at dst; the reader writes into text (it may be a packed value).
    void (*parse)(FObj* owner, char* text, void* dst);
    /// Adds a reference to the object a value holds (texture types only, else null).
    void (*addRef)(void* dst);
    /// Gives the value's reference back and writes null (texture types only, else null).
    void (*release)(void* dst);

    /// The row of a type; type must be valid.
    static const ShaderParamTypeInfo& of(int type);
};

/// The most elements one value may have.
constexpr uint32_t kMaxShaderParamCount = 65536;

/// Bytes of count elements of type as a constant buffer holds them (count 0 counts as 1): the element size
/// times count when it is a multiple of 16, else 16 for each element but the last.
/// A count above kMaxShaderParamCount is an internal error.
uint32_t ShaderParamBytes(int type, uint32_t count);

}  // namespace corelib
