#pragma once
/// Shader objects: one compiled stage of one HLSL source for one define list, a shared file object named
/// "{halShader_HLSLD3D11 <profile> <source> <defines>" and made by the shader manager (createShader).
///
/// Chain: `halShader2` (records, constant buffers, parameter look-ups; a bare one, made for a ".cg" path,
/// cannot load), `halShader_HLSL` (parses its name, compiles through the manager, owns its compiled
/// program `ShaderProgramFX`), `halShader_HLSLD3D11` (reflection into registry-bound records and binding
/// to the device through the manager's caches). A shader whose compilation failed stays, without a
/// program: it reflects nothing, binds nothing, and `reLoad` compiles it again.
///
/// Binding copies registry values raw: matrices as stored (read column-major, `mul(M, v)`), array elements
/// 16 bytes apart, never more bytes than the variable and the value both hold. Render thread only.

#include "HAL/d3d11/ShaderParameter.h"
#include "core/FObj.h"
#include "core/String.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/StateObjects.h"
#include "platform/gpu/Texture.h"
#include "platform/shader/ShaderCode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corelib {

inline constexpr int kShaderStages = 6;
inline constexpr uint32_t kMaxConstantBufferSlots = 6;
inline constexpr uint32_t kMaxResourceSlots = 32;
inline constexpr uint32_t kMaxSamplerSlots = 16;

/// The profile words of shader object names, by stage.
extern const char* const kShaderProfileWords[kShaderStages];

/// The compiled code of one stage: SPIR-V with its reflection, the sampler states of the source's
/// sampler blocks (by Finger_StrInt of the name) and the device shader object.
class ShaderProgramFX {
public:
    struct SamplerRecord {
        std::shared_ptr<dornel::platform::gpu::Sampler> state;
        std::string name;  ///< at most 64 characters
    };

    ShaderProgramFX(dornel::platform::shader::ShaderCode code, int stage);
    ~ShaderProgramFX();
    ShaderProgramFX(const ShaderProgramFX&) = delete;
    ShaderProgramFX& operator=(const ShaderProgramFX&) = delete;

    dornel::platform::shader::ShaderCode code;
    std::unordered_map<uint32_t, SamplerRecord> samplerStates;
    int stage;
    std::shared_ptr<dornel::platform::gpu::Shader> shaderObject;
    uint32_t sourceCrc = 0;
};

class halShader2 : public FObj {
public:
    halShader2() = default;
    ~halShader2() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// Load (params) with the object's name; 1, or 0 when it threw.
    int Load() override;
    /// The bare shader: the internal error "calling halShader2::Load(const char *params)".
    virtual void Load(const char* params);
    virtual bool IsCompiled() const { return false; }
    /// Whether binding sets a device shader: compiled, with its device object.
    virtual bool IsDrawable() const { return false; }
    virtual void Bind(bool bind) {}
    virtual void Unbind() {}

    /// Kinds below SPT_SAMPLER: a variable of the own buffer; others: a resource. N_HAL_SHADER_PARAMETER_TYPES:
    /// the name whatever its kind, a variable before a resource. Names ignore case.
    halShaderParameter2* FindParameter(const char* name, int kind);
    /// Stores the value at the temporary level (a texture also for its namesake of the other texture
    /// kind); false when the shader has no such parameter.
    bool SetParameter(const char* name, int kind, const void* value, unsigned count);
    /// Stores (width, height, depth, 0) of the texture for the float4 variable name + "_Size".
    void SetTextureSize(const String_<char, 32>& name, void* texture);

    std::vector<halConstantBuffer*> constantBuffers;  ///< by bind point; not owned
    int stage = 0;
    String_<char, 32> sourcePath;
    String_<char, 32> defines;
    uint8_t reloadable = 0;
    halConstantBuffer ownBuffer;  ///< "$Globals"
    std::vector<std::unique_ptr<halShaderParameter2>> resources;
    std::vector<int32_t> resourceIds;
    std::vector<int32_t> otherIds;  ///< variables of the shared buffers
    /// The frame counter when the shader last got a program.
    int32_t loadFrame = -1;

protected:
    void clearRecords();

private:
    /// One record in the order FindParameter looks at them (own variables, then resources), with a case-free
    /// key of its name: a look-up reads this array and compares names only where the keys agree.
    struct ParameterKey {
        uint32_t name;
        uint8_t kind;
        bool resource;
        halShaderParameter2* parameter;
    };
    /// Built at the first look-up after the records changed (cleared with them; a count that no longer
    /// matches the lists builds it again).
    std::vector<ParameterKey> m_parameterKeys;
    void indexParameters();
};

class halShader_HLSL : public halShader2 {
public:
    ~halShader_HLSL() noexcept(false) override;

    /// Parses "{class profile path defines", compiles and attaches the result.
    void Load(const char* params) override;
    using halShader2::Load;
    /// 2 when the prepared text is unchanged, else 1 (also when the new compilation failed).
    int reLoad() override;
    bool IsCompiled() const override { return program != nullptr; }

    void AttachProgram(std::unique_ptr<ShaderProgramFX> program, int stage);
    virtual void ReflectParameters(const dornel::platform::shader::ShaderReflection& reflection) {}

    std::unique_ptr<ShaderProgramFX> program;
};

class halShader_HLSLD3D11 : public halShader_HLSL {
public:
    ~halShader_HLSLD3D11() noexcept(false) override;
    CppClass* GetCppClass() const override;

    void ReflectParameters(const dornel::platform::shader::ShaderReflection& reflection) override;
    void Bind(bool bind) override;
    void Unbind() override;

    bool IsDrawable() const override { return program && program->shaderObject; }

    /// Copies the provider values of every variable into the buffer and marks it dirty.
    static void RefreshGlobalConstants(halConstantBuffer* buffer);
    /// The same for the first variable of that registry id, when its provider has a value.
    static void RefreshGlobalConstant(halConstantBuffer* buffer, int registryId);

    void SetTextureSlot(uint32_t slot, void* texture);
    void SetSamplerSlot(uint32_t slot, void* texture);

    uint32_t samplerSlotCount = 0;
    uint32_t resourceSlotCount = 0;
    std::vector<std::shared_ptr<dornel::platform::gpu::ShaderView>> views;
    std::vector<std::shared_ptr<dornel::platform::gpu::Sampler>> samplers;
    std::vector<std::shared_ptr<dornel::platform::gpu::Sampler>> defaultSamplers;

private:
    void clearTables();
    void reflectResources(const dornel::platform::shader::ShaderReflection& reflection);
    void reflectBuffers(const dornel::platform::shader::ShaderReflection& reflection);
    void bindResourceValues();
    void refillBuffer(halConstantBuffer& buffer);
};

/// What the shader layer needs of a texture value (the texture layer installs it): its view, its sampler
/// state and its size; `prepare` readies it for sampling (pending mips, background completion). Entries
/// may be null: the texture then binds nothing.
struct ShaderTextureHooks {
    const std::shared_ptr<dornel::platform::gpu::ShaderView>* (*view)(void* texture) = nullptr;
    const std::shared_ptr<dornel::platform::gpu::Sampler>* (*sampler)(void* texture) = nullptr;
    void (*size)(void* texture, float out[3]) = nullptr;
    void (*prepare)(void* texture, int stage) = nullptr;
};
extern ShaderTextureHooks g_shaderTextureHooks;

}  // namespace corelib
