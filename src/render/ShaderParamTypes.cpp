// Per-type rows of shader-parameter values: sizes, text parsing and texture references.
#include "render/ShaderParamTypes.h"

#include "core/Error.h"
#include "core/GObj.h"
#include "file/SectValueReader.h"

#include <cstring>

namespace corelib {

namespace {

/// The item name the section-file readers put into their messages for parameter values.
constexpr const char* kValueItem = "a";
constexpr uint32_t kRegisterBytes = 16;

TextureRefHooks g_textureRefHooks;

// Serves SPT_BOOL as well as SPT_INT, so a bool value is a full 32-bit integer holding whatever
// number the text gave.
void parseInt(FObj*, char* text, void* dst) {
    SectValueReader reader;
    int32_t value = 0;
    reader.GetInt(kValueItem, text, &value);
    std::memcpy(dst, &value, sizeof value);
}

template <int N>
void parseFloats(FObj*, char* text, void* dst) {
    SectValueReader reader;
    float values[N];
    for (int i = 0; i < N; ++i) {
        // Only the first call passes the text; the later ones pass null so that the same reader
        // goes on to the next number. One reader must therefore serve the whole loop.
        reader.GetFloats(kValueItem, i == 0 ? text : nullptr, &values[i], 1);
    }
    std::memcpy(dst, values, sizeof values);
}

// Overwrites dst without releasing what it held, so a value being parsed again must be released
// first. A null text or a missing hook stores null.
void parseTexture(FObj* owner, char* text, void* dst) {
    GObj* reference = nullptr;
    if (g_textureRefHooks.resolve && text) {
        reference = g_textureRefHooks.resolve(owner, text);
    }
    // The reference that resolve took for its caller now belongs to the value, hence no Link here.
    std::memcpy(dst, &reference, sizeof reference);
}

void addTextureRef(void* dst) {
    GObj* reference = nullptr;
    std::memcpy(&reference, dst, sizeof reference);
    if (reference) {
        reference->Link();
    }
}

void releaseTextureRef(void* dst) {
    GObj* reference = nullptr;
    std::memcpy(&reference, dst, sizeof reference);
    GObj* none = nullptr;
    // The value is nulled before the reference is given back, so dst never points to an object
    // that UnlinkB may have destroyed, and a second release finds null.
    std::memcpy(dst, &none, sizeof none);
    GObj::UnlinkB(reference);
}

// Indexed directly by type, so the rows must keep the order of the enum.
constexpr ShaderParamTypeInfo kTypeRows[N_HAL_SHADER_PARAMETER_TYPES] = {
    {4, 1, parseInt, nullptr, nullptr},                   // SPT_BOOL
    {4, 1, parseInt, nullptr, nullptr},                   // SPT_INT
    {4, 1, parseFloats<1>, nullptr, nullptr},             // SPT_FLOAT
    {8, 2, parseFloats<2>, nullptr, nullptr},             // SPT_FLOAT2
    {12, 3, parseFloats<3>, nullptr, nullptr},            // SPT_FLOAT3
    {16, 4, parseFloats<4>, nullptr, nullptr},            // SPT_FLOAT4
    {64, 16, parseFloats<16>, nullptr, nullptr},          // SPT_FLOAT4X4
    {8, 0, parseTexture, addTextureRef, releaseTextureRef},  // SPT_SAMPLER
    {8, 0, parseTexture, addTextureRef, releaseTextureRef},  // SPT_RESOURCEVIEW
};

}  // namespace

TextureRefHooks& textureRefHooks() {
    return g_textureRefHooks;
}

const ShaderParamTypeInfo& ShaderParamTypeInfo::of(int type) {
    if (!IsValidParamType(type)) {
        INTERNAL_ERROR("ShaderParamTypeInfo: bad parameter type %i", type);
    }
    return kTypeRows[type];
}

uint32_t ShaderParamBytes(int type, uint32_t count) {
    uint64_t size = ShaderParamTypeInfo::of(type).size;
    if (count <= 1) {
        return static_cast<uint32_t>(size);
    }
    if (count > kMaxShaderParamCount) {
        INTERNAL_ERROR("ShaderParam: element count %u is above %u", count, kMaxShaderParamCount);
    }
    // Three float3 take 16 * 2 + 12 = 44 bytes, three float4 take 48. The count limit keeps the
    // largest result, 65536 matrices or 4,194,304 bytes, well within 32 bits.
    uint64_t bytes = size % kRegisterBytes == 0 ? size * count : kRegisterBytes * (count - 1) + size;
    return static_cast<uint32_t>(bytes);
}

}  // namespace corelib
