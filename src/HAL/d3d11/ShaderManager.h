#pragma once
/// The shader manager: creates shader objects by stage, source and defines, owns the programs (one shader
/// object per stage) and the constant buffers several shaders share ("cbGlobal" among them), makes one
/// program current, recompiles changed sources and releases everything when the device goes.
///
/// One manager exists between the context's `created` and its device release (`g_ShaderManager`, null
/// otherwise); only `halShaderManager_HLSLD3D11` is ever made (`CreateShaderManager`, kind "HLSL_D3D11").
/// Compiled code is kept in the shader cache (ShaderCache.h). Changing the program clears the registry's
/// global and temporary values, so temporary parameters are set after setProgram. The draw path binds
/// the current program with `BindCurrentProgram` and skips the draw when it answers false (a stage
/// shader without compiled code). Render thread only; compilations run one at a time.

#include "HAL/d3d11/Shader.h"
#include "core/String.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Texture.h"
#include "platform/shader/ShaderCompiler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corelib {

/// A named group of one shader per stage; each non-null shader holds one reference.
class halShaderProgram2 {
public:
    halShaderProgram2() = default;
    ~halShaderProgram2();
    halShaderProgram2(const halShaderProgram2&) = delete;
    halShaderProgram2& operator=(const halShaderProgram2&) = delete;

    String_<char, 32> name;
    halShader2* shaders[kShaderStages] = {};  ///< vertex, pixel, geometry, hull, domain, compute
    int32_t kind = 0;
};

class halShaderManager2 {
public:
    virtual ~halShaderManager2();
    /// The shader of that stage, source ("$core/shaders/" added unless it starts with "$") and defines,
    /// with one reference for the caller; null when it could not be made.
    virtual halShader2* createShader(const char* source, int stage, const String_<char, 32>& defines,
                                     uint8_t reloadable) = 0;
    /// Recompiles every reloadable shader whose prepared text changed; logs "Reload %d of %d shaders".
    virtual void reloadShaders() = 0;
    /// Makes the program current; one without vertex or pixel shader counts as none.
    virtual void setProgram(halShaderProgram2* program) = 0;
    virtual void deleteProgram(halShaderProgram2* program) = 0;
    virtual void releaseAll() = 0;

    halShaderProgram2* FindProgram(const char* name) const;
    /// Takes over the callers' references of the shaders.
    halShaderProgram2* AddProgram(const char* name, halShader2* vertex, halShader2* pixel, halShader2* geometry,
                                  halShader2* hull, halShader2* domain, halShader2* compute, int kind);
    /// The shared buffer of that name (exact), made empty when missing and create is set, else null.
    halConstantBuffer* GetConstantBuffer(const char* name, bool create);

    halShaderProgram2* currentProgram() const { return m_current; }
    /// The shared "cbGlobal", or null while no shader declared it.
    halConstantBuffer* globalBuffer() const { return m_globalBuffer; }
    /// The shader bound for a stage of the current program: the "DefaultShader" replacement for the pixel
    /// stage while that setting is 1 or 2.
    halShader2* stageShader(int stage) const {
        if (!m_current || stage < 0 || stage >= kShaderStages) {
            return nullptr;
        }
        return stage == 1 ? m_currentPixel : m_current->shaders[stage];
    }
    size_t programCount() const { return m_programs.size(); }

protected:
    std::vector<std::unique_ptr<halConstantBuffer>> m_sharedBuffers;
    halShaderProgram2* m_current = nullptr;
    halShader2* m_currentPixel = nullptr;
    halConstantBuffer* m_globalBuffer = nullptr;
    std::vector<std::unique_ptr<halShaderProgram2>> m_programs;
};

class halShaderManager_HLSL : public halShaderManager2 {
public:
    halShader2* createShader(const char* source, int stage, const String_<char, 32>& defines,
                             uint8_t reloadable) override;
    void reloadShaders() override;
    void setProgram(halShaderProgram2* program) override;
    void deleteProgram(halShaderProgram2* program) override;
    void releaseAll() override;

    /// 1 made, 2 unchanged (the prepared text has storedCrc), 0 failed. After a failed sampler block the
    /// program is handed out without device shader and 0 is answered.
    virtual int compile(const String_<char, 32>& sourcePath, int stage, const String_<char, 32>& defines,
                        std::unique_ptr<ShaderProgramFX>& out, const uint32_t* storedCrc) = 0;
    virtual void noEffect() = 0;
    /// Creates the program's device shader object; "Can't use cg program" when the device refuses.
    virtual void useProgram(ShaderProgramFX& program) = 0;
    virtual halShader_HLSL* newShaderObject(std::unique_ptr<ShaderProgramFX> program, int stage) = 0;
    virtual const char* typeName() const = 0;
};

class halShaderManager_HLSLD3D11 : public halShaderManager_HLSL {
public:
    using Buffer = dornel::platform::gpu::Buffer;
    using ShaderView = dornel::platform::gpu::ShaderView;

    halShaderManager_HLSLD3D11();
    ~halShaderManager_HLSLD3D11() override;

    int compile(const String_<char, 32>& sourcePath, int stage, const String_<char, 32>& defines,
                std::unique_ptr<ShaderProgramFX>& out, const uint32_t* storedCrc) override;
    void noEffect() override {}
    void useProgram(ShaderProgramFX& program) override;
    halShader_HLSL* newShaderObject(std::unique_ptr<ShaderProgramFX> program, int stage) override;
    const char* typeName() const override { return "halShader_HLSLD3D11"; }

    /// Binds the stage's six constant-buffer slots when the list differs from the one bound last.
    void BindConstantBuffers(int stage, uint32_t n, const std::shared_ptr<Buffer>* const* buffers);
    /// Binds n views (clearing views bound beyond n) unless the first n equal those bound last.
    void BindShaderResources(int stage, uint32_t n, const std::shared_ptr<ShaderView>* views);
    /// Sets the stage's samplers 0 to n - 1 that differ from those set last.
    void BindSamplers(int stage, uint32_t n, const std::shared_ptr<dornel::platform::gpu::Sampler>* samplers);

    const dornel::platform::shader::ShaderCompiler& compiler() const { return m_compiler; }

private:
    dornel::platform::shader::ShaderCompiler m_compiler;
    const Buffer* m_boundBuffers[kShaderStages][kMaxConstantBufferSlots] = {};
    const ShaderView* m_boundViews[kShaderStages][kMaxResourceSlots] = {};
    uint32_t m_boundViewCount[kShaderStages] = {};
    const dornel::platform::gpu::Sampler* m_boundSamplers[kShaderStages][kMaxSamplerSlots] = {};
};

/// The one manager, null before the context's `created` and after its device release.
extern halShaderManager2* g_ShaderManager;
/// Per stage the device shader bound last.
extern const dornel::platform::gpu::Shader* g_boundShader[kShaderStages];
/// The context's two default pixel shaders: null_fp, and null_fp with "-DTEXTURING".
extern halShader2* g_defaultPixelShaders[2];

/// Makes the manager of that kind; any kind but "HLSL_D3D11" is the fatal "Unknown shader manager: '%s'".
halShaderManager2* CreateShaderManager(const char* kind = "HLSL_D3D11");
/// Counts the managers released so far: a program made under another count went with its manager.
uint32_t ShaderManagerGeneration();
/// The manager as its device class, or null.
halShaderManager_HLSLD3D11* D3D11ShaderManager();

/// Binds every stage shader of the current program; false, binding nothing, when there is no program or
/// one of its shaders has no compiled code (the draw is then skipped).
bool BindCurrentProgram();
/// Unbinds the current program's vertex, geometry and pixel shaders and makes no program current.
void UnbindCurrentProgram();
/// deleteProgram on the manager; nothing when there is none (a release after the device went).
void ReleaseShaderProgram(halShaderProgram2* program);

/// Sets the render context's shader entries (manager creation and release, default shaders, unbinding).
void InstallShaderHooks();

}  // namespace corelib
