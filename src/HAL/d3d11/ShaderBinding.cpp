// Reflection of a compiled stage into registry-bound records, and binding them to the device.
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "render/ShaderParamRegistry.h"
#include "sfs/Fingerprint.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace corelib {
namespace {

namespace sh = dornel::platform::shader;
namespace gpu = dornel::platform::gpu;

constexpr size_t kMaxResourceName = 64;
constexpr const char* kSourceName = "HAL\\d3d11\\ShaderBinding";

/// Direct3D's numbers for the variable types and classes, as the fatal errors name them.
int typeNumber(sh::VariableType type) {
    switch (type) {
        case sh::VariableType::Void:
            return 0;
        case sh::VariableType::Bool:
            return 1;
        case sh::VariableType::Int:
            return 2;
        case sh::VariableType::Float:
            return 3;
        case sh::VariableType::UInt:
            return 19;
        case sh::VariableType::Double:
            return 39;
        case sh::VariableType::Half:
            return 57;
        case sh::VariableType::Other:
            return 0;
    }
    return 0;
}

// The enumerator's own value is printed, so the order of sh::VariableClass decides the number in
// the message.
int classNumber(sh::VariableClass variableClass) {
    return static_cast<int>(variableClass);
}

// A scalar must be bool, int or float; a uint scalar, for example, ends in the fatal error with
// number 19. Every matrix becomes SPT_FLOAT4X4 whatever its dimensions, because the record's byte
// size, not its kind, limits what is copied later. The error branches return nothing, so this
// relies on CoreERROR not coming back.
halShaderParameterType2 variableKind(const sh::ShaderVariable& variable) {
    switch (variable.variableClass) {
        case sh::VariableClass::Scalar:
            switch (variable.type) {
                case sh::VariableType::Bool:
                    return SPT_BOOL;
                case sh::VariableType::Int:
                    return SPT_INT;
                case sh::VariableType::Float:
                    return SPT_FLOAT;
                default:
                    CoreERROR("HLSL: Unknown param type: %i", typeNumber(variable.type));
            }
        case sh::VariableClass::Vector:
            // Relies on the float kinds being consecutive: three columns give SPT_FLOAT + 2. The
            // component type is not looked at, so an int vector gets a float kind too, and a
            // column count of 0 counts as 1.
            return static_cast<halShaderParameterType2>(SPT_FLOAT + std::clamp<uint32_t>(variable.columns, 1, 4) - 1);
        case sh::VariableClass::MatrixRows:
        case sh::VariableClass::MatrixColumns:
            return SPT_FLOAT4X4;
        case sh::VariableClass::Object:
            return SPT_SAMPLER;
        default:
            CoreERROR("HLSL: Unknown param class: %i", classNumber(variable.variableClass));
    }
}

std::string withoutDollar(const std::string& name) {
    return !name.empty() && name[0] == '$' ? name.substr(1) : name;
}

// Finds or creates the registry entry for a name. A resource view first tries its own kind and
// then an existing sampler entry, so a texture and a sampler of one name can share one id and
// therefore one value. Registering comes last, when neither look-up found anything.
int registryIdOf(const char* name, int kind, unsigned count) {
    int id = ShaderParamRegistry::FindByName(name, kind);
    if (id < 0 && kind == SPT_RESOURCEVIEW) {
        id = ShaderParamRegistry::FindByName(name, SPT_SAMPLER);
    }
    if (id < 0) {
        id = ShaderParamRegistry::Register(name, kind, nullptr, count);
    }
    return id;
}

// Unused variables are dropped from the own buffer alone. A shared buffer keeps them, since its
// records are built once and another shader may use what this one does not.
bool skipVariable(const sh::ShaderVariable& variable, bool own) {
    const std::string& name = variable.name;
    if (name.empty() || name[0] == '$' || (own && !variable.used)) {
        return true;
    }
    // Of the separately listed elements of an array, the first stands for the whole: "lights[0]"
    // is kept, while "lights[1]" and "lights[10]" are skipped.
    return name.back() == ']' && (name.size() < 3 || name.compare(name.size() - 3, 3, "[0]") != 0);
}

// Creates the device buffer and one record per kept variable, replacing whatever records the
// buffer had. The id list is filled in step with the variables, so the same index in both means
// the same variable.
void buildBuffer(halConstantBuffer& buffer, const sh::ShaderBuffer& reflected, bool own) {
    const std::shared_ptr<gpu::Device> device = d3d11context.deviceHandle();
    if (!device) {
        CoreERROR("HAL Error: %s: %s(%d)", "can't create CB", kSourceName, 1);
    }
    try {
        gpu::BufferDesc desc;
        desc.size = reflected.size;
        desc.usage = gpu::Usage::Default;
        desc.bind = gpu::Bind::Constant;
        buffer.buffer = device->createBuffer(desc);
    } catch (const std::exception&) {
        CoreERROR("HAL Error: %s: %s(%d)", "can't create CB", kSourceName, 2);
    }
    buffer.size = reflected.size;
    // Two halves: the current values first, then a copy of what was last uploaded. With a size of
    // 64, bytes 0 to 63 are current and 64 to 127 are the copy that Bind compares against.
    buffer.shadow.assign(static_cast<size_t>(reflected.size) * 2, 0);
    // Keeps the first Bind from skipping the buffer as unchanged.
    buffer.dirty = 1;
    buffer.variables.clear();
    buffer.variableIds.clear();
    for (const sh::ShaderVariable& variable : reflected.variables) {
        if (skipVariable(variable, own) || variable.offset >= reflected.size) {
            continue;
        }
        auto record = std::make_unique<halShaderParameter2>();
        record->name = variable.name.c_str();
        record->kind = variableKind(variable);
        // For a buffer variable this is a byte offset into the values; for the records made in
        // reflectResources the same field is a bind slot.
        record->reg = variable.offset;
        // Clips a variable that runs past the end: at offset 240 with 32 bytes in a buffer of 256,
        // 16 remain. The offset check above keeps the subtraction from wrapping.
        record->size = std::min(variable.size, reflected.size - variable.offset);
        record->count = variable.elements == 0 ? 1 : variable.elements;
        record->registryId = registryIdOf(record->name.c_str(), record->kind, record->count);
        buffer.variableIds.push_back(record->registryId);
        buffer.variables.push_back(std::move(record));
    }
}

/// Copies the provider's value of a variable into the current values; false when there was none.
bool copyProviderValue(halConstantBuffer& buffer, const halShaderParameter2& variable) {
    const ShaderParamDesc& desc = ShaderParamRegistry::GetDesc(variable.registryId);
    const void* value = desc.provider ? desc.provider() : nullptr;
    if (!value || IsTextureParamType(desc.type)) {
        return false;
    }
    // The smaller size wins: a 64-byte value for a 16-byte variable copies 16 bytes, and a shorter
    // value leaves the variable's remaining bytes as they were.
    const uint32_t bytes = std::min(variable.size, ShaderParamBytes(desc.type, desc.count));
    std::memcpy(buffer.values() + variable.reg, value, bytes);
    return true;
}

halShaderManager_HLSLD3D11& manager() {
    halShaderManager_HLSLD3D11* m = D3D11ShaderManager();
    if (!m) {
        CoreERROR("HAL Error: %s: %s(%d)", "no shader manager", kSourceName, 3);
    }
    return *m;
}

}  // namespace

halShader_HLSLD3D11::~halShader_HLSLD3D11() noexcept(false) {
    clearTables();
}

CppClass* halShader_HLSLD3D11::GetCppClass() const {
    static CppClass cls("halShader_HLSLD3D11");
    return &cls;
}

// With both counts at 0, SetTextureSlot and SetSamplerSlot refuse every slot until the next
// reflection.
void halShader_HLSLD3D11::clearTables() {
    views.clear();
    samplers.clear();
    defaultSamplers.clear();
    samplerSlotCount = 0;
    resourceSlotCount = 0;
}

// ---- reflection -------------------------------------------------------------------------------------------

void halShader_HLSLD3D11::ReflectParameters(const sh::ShaderReflection& reflection) {
    // The order matters: old tables and records go first, and reflectResources must run before
    // reflectBuffers because it sizes constantBuffers, which the latter indexes by slot.
    clearTables();
    clearRecords();
    reflectResources(reflection);
    reflectBuffers(reflection);
}

void halShader_HLSLD3D11::reflectResources(const sh::ShaderReflection& reflection) {
    // Texture slots are gathered in a pass of their own, because a sampler may be listed before
    // the texture it is paired with. For a repeated name the first slot stays, as emplace does not
    // overwrite.
    std::unordered_map<uint32_t, uint32_t> textureSlots;
    for (const sh::ShaderResource& resource : reflection.resources) {
        if (resource.kind == sh::ResourceKind::Texture) {
            const std::string name = withoutDollar(resource.name).substr(0, kMaxResourceName);
            textureSlots.emplace(Finger_StrInt(name.c_str()), resource.slot);
        }
    }
    uint32_t bufferSlots = 0;
    int highestSampler = -1;
    int highestOther = -1;
    for (const sh::ShaderResource& resource : reflection.resources) {
        if (resource.kind == sh::ResourceKind::ConstantBuffer) {
            // Constant buffers only raise the slot count here; their records come from
            // reflectBuffers.
            bufferSlots = std::max(bufferSlots, resource.slot + 1);
            continue;
        }
        auto record = std::make_unique<halShaderParameter2>();
        const bool sampler = resource.kind == sh::ResourceKind::Sampler;
        record->kind = sampler ? SPT_SAMPLER : SPT_RESOURCEVIEW;
        record->reg = resource.slot;
        record->size = resource.count;
        record->name = withoutDollar(resource.name).c_str();
        // Pairs a sampler with the texture of the same name, ignoring a leading '$'. Texture
        // "diffuse" in slot 3 and sampler "diffuse" in slot 0 give a sampler record with reg 0 and
        // textureSlot 3, so one texture value serves both slots. Without such a texture it is -1.
        auto texture = textureSlots.find(Finger_StrInt(record->name.c_str()));
        record->textureSlot = texture == textureSlots.end() ? -1 : static_cast<int32_t>(texture->second);
        int& highest = sampler ? highestSampler : highestOther;
        // An array takes consecutive slots: slot 4 with count 3 reaches slot 6, which makes 7
        // slots in the table. Starting at -1 yields a count of 0 when there are none.
        highest = std::max(highest, static_cast<int>(resource.slot + resource.count - 1));
        record->registryId = registryIdOf(record->name.c_str(), record->kind, 1);
        resourceIds.push_back(record->registryId);
        resources.push_back(std::move(record));
    }
    samplerSlotCount = static_cast<uint32_t>(highestSampler + 1);
    resourceSlotCount = static_cast<uint32_t>(highestOther + 1);
    views.assign(resourceSlotCount, nullptr);
    samplers.assign(samplerSlotCount, nullptr);
    // Sampler states declared in the source become per-slot defaults, matched by the hash of the
    // name. The table is either empty or exactly samplerSlotCount long, which lets Bind index
    // samplers with the same counter.
    if (samplerSlotCount != 0 && program && !program->samplerStates.empty()) {
        defaultSamplers.assign(samplerSlotCount, nullptr);
        for (const auto& parameter : resources) {
            auto state = program->samplerStates.find(Finger_StrInt(parameter->name.c_str()));
            if (parameter->kind == SPT_SAMPLER && state != program->samplerStates.end() &&
                parameter->reg < samplerSlotCount) {
                defaultSamplers[parameter->reg] = state->second.state;
            }
        }
    }
    // Slots that no buffer claims stay null, and Bind passes them on as null.
    constantBuffers.assign(bufferSlots, nullptr);
}

void halShader_HLSLD3D11::reflectBuffers(const sh::ShaderReflection& reflection) {
    for (const sh::ShaderBuffer& reflected : reflection.buffers) {
        const char* name = reflected.name.c_str();
        const bool own = Str_SameNoCase(name, "$Globals") || Str_SameNoCase(name, "$Params");
        // All own variables live in the single ownBuffer, so a shader having both "$Globals" and
        // "$Params" is refused instead of one overwriting the other.
        if (own && ownBuffer.buffer) {
            CoreERROR("HAL Error: %s: %s(%d)", "two own constant buffers", kSourceName, 4);
        }
        halConstantBuffer* record = own ? &ownBuffer : manager().GetConstantBuffer(name, true);
        // The buffer's description holds its layout, while its slot is listed among the resources,
        // so the two are joined by name, ignoring case.
        const auto binding = std::find_if(reflection.resources.begin(), reflection.resources.end(), [&](auto& r) {
            return r.kind == sh::ResourceKind::ConstantBuffer && Str_SameNoCase(r.name.c_str(), name);
        });
        if (binding == reflection.resources.end() || binding->slot >= constantBuffers.size()) {
            CoreERROR("HAL Error: %s: %s(%d)", "can't find CB binding", kSourceName, 5);
        }
        constantBuffers[binding->slot] = record;
        // A shared buffer is built by the first shader that reflects it. Later shaders reuse its
        // layout and current values, since building it again would zero them and free records
        // already in use.
        if (own || !record->buffer) {
            buildBuffer(*record, reflected, own);
        }
        if (!own) {
            otherIds.insert(otherIds.end(), record->variableIds.begin(), record->variableIds.end());
        }
    }
}

// ---- values -----------------------------------------------------------------------------------------------

void halShader_HLSLD3D11::RefreshGlobalConstants(halConstantBuffer* buffer) {
    if (!buffer) {
        return;
    }
    // Variables whose provider has no value keep their bytes; the buffer is still marked dirty
    // afterwards.
    for (const auto& variable : buffer->variables) {
        copyProviderValue(*buffer, *variable);
    }
    buffer->dirty = 1;
}

void halShader_HLSLD3D11::RefreshGlobalConstant(halConstantBuffer* buffer, int registryId) {
    if (!buffer) {
        return;
    }
    for (const auto& variable : buffer->variables) {
        if (variable->registryId != registryId) {
            continue;
        }
        if (copyProviderValue(*buffer, *variable)) {
            buffer->dirty = 1;
        }
        return;
    }
}

// Pulls the current registry value of each variable into the first half of the shadow. Texture
// kinds are skipped because their value is an object, not bytes for the buffer.
void halShader_HLSLD3D11::refillBuffer(halConstantBuffer& buffer) {
    for (const auto& variable : buffer.variables) {
        if (!IsTextureParamType(variable->kind)) {
            ShaderParamRegistry::CopyValueTo(variable->registryId, variable->size, buffer.values() + variable->reg);
        }
    }
}

void halShader_HLSLD3D11::SetTextureSlot(uint32_t slot, void* texture) {
    if (slot >= resourceSlotCount) {
        WARNING("BUGGGGGGGGGGGG1");
        return;
    }
    // Runs before the view is fetched, so the view read below is the one the texture has after
    // preparation.
    if (texture && g_shaderTextureHooks.prepare) {
        g_shaderTextureHooks.prepare(texture, stage);
    }
    const std::shared_ptr<gpu::ShaderView>* view =
        texture && g_shaderTextureHooks.view ? g_shaderTextureHooks.view(texture) : nullptr;
    // Comparing raw pointers avoids needless reference counting. A null texture, or one without a
    // view, empties the slot.
    if (views[slot].get() != (view ? view->get() : nullptr)) {  // a draw mostly keeps its textures
        views[slot] = view ? *view : nullptr;
    }
}

void halShader_HLSLD3D11::SetSamplerSlot(uint32_t slot, void* texture) {
    if (slot >= samplerSlotCount) {
        WARNING("BUGGGGGGGGGGGG2");
        return;
    }
    // Without a sampler state the slot becomes null, which is what lets Bind put the source's
    // default there.
    const std::shared_ptr<gpu::Sampler>* state =
        texture && g_shaderTextureHooks.sampler ? g_shaderTextureHooks.sampler(texture) : nullptr;
    if (samplers[slot].get() != (state ? state->get() : nullptr)) {
        samplers[slot] = state ? *state : nullptr;
    }
}

// ---- binding ----------------------------------------------------------------------------------------------

void halShader_HLSLD3D11::bindResourceValues() {
    // A sampler record with a paired texture sets both the view and the sampler slot from one
    // value. A record that is no sampler and has textureSlot -1 sets nothing.
    for (const auto& parameter : resources) {
        void* texture = const_cast<void*>(ShaderParamRegistry::GetValue(parameter->registryId, nullptr));
        if (parameter->textureSlot != -1) {
            SetTextureSlot(static_cast<uint32_t>(parameter->textureSlot), texture);
        }
        if (parameter->kind == SPT_SAMPLER) {
            SetSamplerSlot(parameter->reg, texture);
        }
    }
}

void halShader_HLSLD3D11::Bind(bool bind) {
    // Passing false does nothing; taking the shader off the device is the work of Unbind.
    if (!bind || !IsDrawable()) {
        return;
    }
    halShaderManager_HLSLD3D11& owner = manager();
    // Must come before the defaults are filled in and the tables are bound, since it rewrites
    // views and samplers from the registry.
    bindResourceValues();
    const halConstantBuffer* global = owner.globalBuffer();
    // Checked before the loop, because list has room for kMaxConstantBufferSlots entries and is
    // indexed by slot.
    if (constantBuffers.size() > kMaxConstantBufferSlots) {
        CoreERROR("Too many CB in shader: %i", static_cast<int>(constantBuffers.size()));
    }
    const std::shared_ptr<gpu::Buffer>* list[kMaxConstantBufferSlots] = {};
    gpu::Context& immediate = d3d11context.immediate();
    // Taken at the first device call: a draw that changes nothing here makes none.
    std::unique_lock<std::recursive_mutex> hold;
    for (size_t i = 0; i < constantBuffers.size(); ++i) {
        halConstantBuffer* buffer = constantBuffers[i];
        if (!buffer) {
            continue;
        }
        list[i] = &buffer->buffer;
        // The own and the global buffer are trusted to be unchanged while not dirty. Any other
        // shared buffer is refilled at each Bind, and the comparison below decides whether it is
        // uploaded.
        if (!buffer->dirty && (buffer == &ownBuffer || buffer == global)) {
            continue;
        }
        buffer->dirty = 0;
        // The global buffer is not refilled from the registry here; its current bytes are uploaded
        // as they stand.
        if (buffer != global) {
            refillBuffer(*buffer);
        }
        uint8_t* current = buffer->values();
        // Dirty means only that values may have changed. The upload happens when the two halves
        // differ, and the second half is then brought up to date so that the next Bind compares
        // with what the device holds.
        if (buffer->buffer && std::memcmp(current, current + buffer->size, buffer->size) != 0) {
            std::memcpy(current + buffer->size, current, buffer->size);
            if (!hold.owns_lock()) {
                hold = d3d11context.deviceLock();
            }
            immediate.update(*buffer->buffer, current, 0, buffer->size);
        }
    }
    // A default only fills a slot that the texture left empty, so a texture's own sampler state
    // wins over the one in the source.
    for (size_t i = 0; i < defaultSamplers.size(); ++i) {
        if (!samplers[i]) {
            samplers[i] = defaultSamplers[i];
        }
    }
    owner.BindConstantBuffers(stage, static_cast<uint32_t>(constantBuffers.size()), list);
    if (resourceSlotCount > kMaxResourceSlots) {
        CoreERROR("Too many SR in shader: %i", static_cast<int>(resourceSlotCount));
    }
    owner.BindShaderResources(stage, resourceSlotCount, views.data());
    const auto gpuStage = static_cast<gpu::Stage>(stage);
    owner.BindSamplers(stage, samplerSlotCount, samplers.data());
    // Skips the device call when this stage already runs the same shader object. The record is
    // updated together with setShader; if they drifted apart, a needed call would be skipped.
    if (g_boundShader[stage] != program->shaderObject.get()) {
        if (!hold.owns_lock()) {
            hold = d3d11context.deviceLock();
        }
        immediate.setShader(gpuStage, program->shaderObject);
        g_boundShader[stage] = program->shaderObject.get();
    }
}

void halShader_HLSLD3D11::Unbind() {
    // Asks for the manager directly instead of through manager(), so that unbinding without a
    // manager or device returns quietly rather than raising an error.
    halShaderManager_HLSLD3D11* owner = D3D11ShaderManager();
    if (!owner || !d3d11context.device() || stage < 0 || stage >= kShaderStages) {
        return;
    }
    const auto gpuStage = static_cast<gpu::Stage>(stage);
    {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        gpu::Context& immediate = d3d11context.immediate();
        immediate.setShader(gpuStage, nullptr);
        // Nulls are bound over every sampler slot this shader uses. The next Bind fills the table
        // again from the registry and the defaults.
        std::fill(samplers.begin(), samplers.end(), nullptr);
        owner->BindSamplers(stage, samplerSlotCount, samplers.data());
    }
    owner->BindShaderResources(stage, 0, nullptr);
    // Forgetting the bound shader makes the next Bind set its shader again, even when it is the
    // same object.
    g_boundShader[stage] = nullptr;
}

}  // namespace corelib
