#pragma once
/// The parameter records of a compiled shader stage, each tied to the shader-parameter registry by id:
/// `halShaderParameter2` for a texture, sampler or other resource register and for a constant-buffer
/// variable, and `halConstantBuffer`, one constant buffer with its variables and its shadow bytes (the
/// current values, then the bytes uploaded last, so that an upload happens only when they differ).
/// Render thread only.

#include "core/String.h"
#include "platform/gpu/Buffer.h"
#include "render/ShaderParamTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corelib {

class halShaderParameter2 {
public:
    virtual ~halShaderParameter2() = default;

    int32_t registryId = -1;
    String_<char, 32> name;  ///< without a leading "$"
    halShaderParameterType2 kind = SPT_FLOAT;
    uint32_t reg = 0;          ///< resource: bind point; variable: byte offset in its buffer
    uint32_t size = 0;         ///< resource: bind count; variable: bytes
    uint32_t count = 1;        ///< variable: elements, at least 1
    int32_t textureSlot = -1;  ///< resource: bind point of the texture of the same name
};

class halConstantBuffer {
public:
    /// Frees the variables, the device buffer and the shadow bytes; the name stays.
    void clear();
    /// The current values (first half of the shadow bytes).
    uint8_t* values() { return shadow.data(); }

    std::vector<std::unique_ptr<halShaderParameter2>> variables;
    std::vector<int32_t> variableIds;  ///< registry ids of the variables, in their order
    std::vector<uint8_t> shadow;       ///< 2 x size bytes
    uint32_t size = 0;
    std::shared_ptr<dornel::platform::gpu::Buffer> buffer;
    uint8_t dirty = 0;
    String_<char, 32> name;  ///< only for the buffers the manager shares
};

}  // namespace corelib
