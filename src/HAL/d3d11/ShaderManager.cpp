// The shader manager: shader objects by name, programs, shared constant buffers and binding caches.
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/SplashPainter.h"

#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/TSliderStates.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstring>

namespace corelib {

halShaderManager2* g_ShaderManager = nullptr;
const dornel::platform::gpu::Shader* g_boundShader[kShaderStages] = {};
// Indexed by the "DefaultShader" setting minus one: setting 1 picks entry 0, setting 2 picks entry
// 1.
halShader2* g_defaultPixelShaders[2] = {};

namespace {

namespace gpu = dornel::platform::gpu;

constexpr int kNameBuffer = 512;
// Has to match the start of the names createShader builds, "{" followed by typeName(); a type name
// without this prefix would drop its shaders from reloading and from releaseAll.
constexpr const char* kShaderPattern = "{halShader*";
constexpr const char* kGlobalBufferName = "cbGlobal";
/// The manager as its device class, kept beside g_ShaderManager.
halShaderManager_HLSLD3D11* g_d3d11Manager = nullptr;
// Runs parallel to kShaderModelDefines, highest model first, because the first supported entry
// wins. If query 17 answers 0 and query 16 does not, the define is "-DShaders41".
constexpr int kShaderModelQueries[] = {17, 16, 15, 14};
constexpr const char* kShaderModelDefines[] = {"-DShaders50", "-DShaders41", "-DShaders40", "-DShaders30"};
constexpr const char* kLowestShaderModel = "-DShaders20";
constexpr const char* kNullPixelShader = "$core/shaders/null_fp";
/// The registry ids of the transform-derived global matrices.
constexpr int kFirstTransformParam = 13;
constexpr int kLastTransformParam = 19;

// Without a context no query is made and the lowest model is the answer.
std::string shaderModelDefine() {
    for (size_t i = 0; i < std::size(kShaderModelQueries); ++i) {
        if (context && context->CheckSupport(kShaderModelQueries[i]) != 0) {
            return kShaderModelDefines[i];
        }
    }
    return kLowestShaderModel;
}

int defaultShaderSetting() {
    return g_DefaultShaderSlider ? g_DefaultShaderSlider->getState() : 0;
}

/// The ids UpdateAutoParams needs of one shader, and its own buffer marked dirty.
void refreshAutoParams(halShader2* shader) {
    // Optional stages of a program may be null, so callers pass them unchecked.
    if (!shader) {
        return;
    }
    shader->ownBuffer.dirty = 1;
    ShaderParamIds ids{shader->ownBuffer.variableIds, shader->resourceIds, shader->otherIds};
    ShaderParamRegistry::UpdateAutoParams(ids);
}

/// Calls fn on every shader object of the name table, under the object lock; the next object is taken
/// before fn runs, so fn may release the current one.
template <class Fn>
void forEachShaderObject(Fn fn) {
    std::lock_guard<CriticalSection> hold(GObj::CS);
    for (FObj* object = FObj::NextFObj(nullptr); object;) {
        FObj* next = FObj::NextFObj(object);
        // Objects without a name are passed over before the match, which needs a string.
        if (object->Name() && Str_WildMatchNoCase(object->Name(), kShaderPattern)) {
            fn(object);
        }
        object = next;
    }
}

}  // namespace

// ---- programs ---------------------------------------------------------------------------------------------

halShaderProgram2::~halShaderProgram2() {
    // Gives back the one reference each stage holds. A shader placed in two programs therefore
    // needs two references, one for each AddProgram call.
    for (halShader2*& shader : shaders) {
        GObj::UnlinkB(shader);
        shader = nullptr;
    }
}

halShaderManager2::~halShaderManager2() = default;

// Ignores case and treats a null name as the empty one. Among programs of equal name the one added
// first is found.
halShaderProgram2* halShaderManager2::FindProgram(const char* name) const {
    for (const auto& program : m_programs) {
        if (Str_SameNoCase(program->name.c_str(), name ? name : "")) {
            return program.get();
        }
    }
    return nullptr;
}

// Names are not checked for duplicates, so a second program of the same name is kept but
// FindProgram goes on answering the first. The returned pointer stays valid while the list grows,
// because the vector moves only the unique_ptrs; it ends with deleteProgram or releaseAll.
halShaderProgram2* halShaderManager2::AddProgram(const char* name, halShader2* vertex, halShader2* pixel,
                                                 halShader2* geometry, halShader2* hull, halShader2* domain,
                                                 halShader2* compute, int kind) {
    auto program = std::make_unique<halShaderProgram2>();
    program->name = name ? name : "";
    // The order here is the stage index used everywhere else: 0 vertex, 1 pixel, up to 5 compute.
    halShader2* const given[kShaderStages] = {vertex, pixel, geometry, hull, domain, compute};
    std::copy(std::begin(given), std::end(given), program->shaders);
    program->kind = kind;
    m_programs.push_back(std::move(program));
    return m_programs.back().get();
}

// Unlike FindProgram this compares case exactly, and name must not be null.
halConstantBuffer* halShaderManager2::GetConstantBuffer(const char* name, bool create) {
    for (const auto& buffer : m_sharedBuffers) {
        if (std::strcmp(buffer->name.c_str(), name) == 0) {
            return buffer.get();
        }
    }
    if (!create) {
        return nullptr;
    }
    m_sharedBuffers.push_back(std::make_unique<halConstantBuffer>());
    m_sharedBuffers.back()->name = name;
    // The global buffer is remembered as a plain pointer. That holds while the list grows, since
    // each buffer has its own allocation, and releaseAll nulls the pointer before it frees the
    // buffers.
    if (std::strcmp(name, kGlobalBufferName) == 0) {
        m_globalBuffer = m_sharedBuffers.back().get();
    }
    return m_sharedBuffers.back().get();
}

// ---- the HLSL manager -------------------------------------------------------------------------------------

halShader2* halShaderManager_HLSL::createShader(const char* source, int stage, const String_<char, 32>& defines,
                                                uint8_t reloadable) {
    // The stage is checked first because it indexes both the profile words and the context's macro
    // table below.
    if (stage < 0 || stage >= kShaderStages || !source) {
        CoreERROR("HAL Error: %s: %s(%d)", "bad shader stage", "HAL\\d3d11\\ShaderManager", stage);
    }
    // The name is identity and recipe at once: type, profile word, source path, defines and
    // macros, from which FObj::Get finds or makes the object. A source "null_fp" becomes
    // "$core/shaders/null_fp", while one that already starts with "$" is taken as it is.
    char name[kNameBuffer] = "{";
    Str_AddSafe(name, typeName(), kNameBuffer);
    Str_AddSafe(name, " ", kNameBuffer);
    Str_AddSafe(name, kShaderProfileWords[stage], kNameBuffer);
    Str_AddSafe(name, " ", kNameBuffer);
    if (source[0] != '$') {
        Str_AddSafe(name, "$core/shaders/", kNameBuffer);
    }
    Str_AddSafe(name, source, kNameBuffer);
    Str_AddSafe(name, " ", kNameBuffer);
    Str_AddSafe(name, defines.c_str(), kNameBuffer);
    // The macros are joined without separators, each one being recognisable by its "-D". With no
    // context the result is "-DShaders20-DSHADOW". As they are part of the name, another shader
    // model or macro set leads to another object.
    std::string macros = shaderModelDefine();
    if (context) {
        macros += context->getShaderMacros()[stage].c_str();
    }
    macros += "-DSHADOW";
    Str_AddSafe(name, macros.c_str(), kNameBuffer);

    FObj* object = FObj::Get(name);
    auto* shader = dynamic_cast<halShader_HLSL*>(object);
    if (!shader) {
        // An object of another class is of no use here, so the reference obtained from Get is
        // given back before null is returned.
        GObj::UnlinkB(object);
        return nullptr;
    }
    // The flag sits on the object itself, so when two requests lead to the same object the later
    // one decides.
    shader->reloadable = reloadable;
    return shader;
}

void halShaderManager_HLSL::reloadShaders() {
    // Without this, setting the same program again after the reload would return early and the
    // recompiled shaders would miss their parameter refresh. The caller has to set its program
    // again afterwards.
    if (m_current) {
        setProgram(nullptr);
    }
    int matching = 0;
    int reloaded = 0;
    forEachShaderObject([&](FObj* object) {
        // Counts every object whose name matches, reloadable or not. With ten matches of which
        // three answer 1 from reLoad, the log reads "Reload 3 of 10 shaders".
        ++matching;
        auto* shader = dynamic_cast<halShader2*>(object);
        if (shader && shader->reloadable && shader->reLoad() == 1) {
            ++reloaded;
        }
    });
    LOG("Reload %d of %d shaders", reloaded, matching);
}

void halShaderManager_HLSL::setProgram(halShaderProgram2* program) {
    if (program && (!program->shaders[0] || !program->shaders[1])) {
        program = nullptr;
    }
    const int setting = defaultShaderSetting();
    // Setting the current program again does nothing at all: the global and temporary values
    // survive, and a changed "DefaultShader" setting is picked up only at the next real change of
    // program.
    if (program == m_current) {
        return;
    }
    // Both levels are cleared before the refresh below, so that whatever the refresh stores there
    // is not wiped again.
    ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kGlobalLevel);
    ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel);
    m_currentPixel = nullptr;
    if (program) {
        halShader2* pixel = program->shaders[1];
        // Setting 2 takes entry 1, the textured null shader. If that shader could not be made, the
        // program keeps its own pixel shader.
        if ((setting == 1 || setting == 2) && g_defaultPixelShaders[setting - 1]) {
            pixel = g_defaultPixelShaders[setting - 1];
        }
        m_currentPixel = pixel;
        refreshAutoParams(program->shaders[0]);
        refreshAutoParams(pixel);
        // Covers geometry, hull and domain. The pixel stage was refreshed above through its
        // possible replacement, and the compute stage, 5, is not refreshed here.
        for (int stage = 2; stage <= 4; ++stage) {
            refreshAutoParams(program->shaders[stage]);
        }
    }
    m_current = program;
}

void halShaderManager_HLSL::deleteProgram(halShaderProgram2* program) {
    if (!program) {
        return;
    }
    // The current program is dropped first so that m_current and m_currentPixel never point into a
    // destroyed one.
    if (program == m_current) {
        setProgram(nullptr);
    }
    // The argument is only compared, not dereferenced, so a pointer this manager does not own ends
    // in the warning. Erasing the entry runs the program's destructor, which gives back its shader
    // references.
    auto found = std::find_if(m_programs.begin(), m_programs.end(), [&](auto& p) { return p.get() == program; });
    if (found == m_programs.end()) {
        WARNING("deleting unknown shader program");
        return;
    }
    m_programs.erase(found);
}

// The order matters: no program is current before the programs go, the programs give back their
// references while the shader objects still exist, and the shared buffers go after the shaders
// that used them. On a normal release this runs twice, from releaseManagerHook and from the
// destructor; the second time the program and buffer lists are already empty.
void halShaderManager_HLSL::releaseAll() {
    setProgram(nullptr);
    m_programs.clear();
    m_programs.shrink_to_fit();
    forEachShaderObject([](FObj* object) { object->Unlink(); });
    std::lock_guard<CriticalSection> hold(GObj::CS);
    m_globalBuffer = nullptr;
    m_sharedBuffers.clear();
    // These objects were unlinked by the walk above along with the other shaders, so the pointers
    // are only cleared.
    g_defaultPixelShaders[0] = nullptr;
    g_defaultPixelShaders[1] = nullptr;
}

// ---- the Direct3D 11 manager ------------------------------------------------------------------------------

halShaderManager_HLSLD3D11::halShaderManager_HLSLD3D11() = default;

halShaderManager_HLSLD3D11::~halShaderManager_HLSLD3D11() {
    // Called here and not in the base destructor, because setProgram is virtual and its override
    // is no longer reachable once this part of the object is gone.
    releaseAll();
}

// A null program is allowed and gives a shader that knows its stage but has no code yet. The new
// object belongs to the caller.
halShader_HLSL* halShaderManager_HLSLD3D11::newShaderObject(std::unique_ptr<ShaderProgramFX> program, int stage) {
    auto* shader = new halShader_HLSLD3D11;
    shader->stage = stage;
    if (program) {
        shader->AttachProgram(std::move(program), stage);
    }
    return shader;
}

void halShaderManager_HLSLD3D11::useProgram(ShaderProgramFX& program) {
    if (program.stage < 0 || program.stage >= kShaderStages) {
        return;
    }
    const std::shared_ptr<gpu::Device> device = d3d11context.deviceHandle();
    try {
        if (!device) {
            // Thrown only to reach the handler below, so that a missing device and a refused
            // shader end alike: one warning and a null shaderObject.
            throw std::runtime_error("no device");
        }
        program.shaderObject = device->createShader(program.code);
    } catch (const std::exception&) {
        WARNING("Can't use cg program");
        program.shaderObject = nullptr;
    }
}

void halShaderManager_HLSLD3D11::BindConstantBuffers(int stage, uint32_t n,
                                                     const std::shared_ptr<Buffer>* const* buffers) {
    // The list is cut to the available slots and padded with nulls, so the comparison covers all
    // of them. After four buffers, a call with two differs in slots 2 and 3, and the loop below
    // clears those. An entry may be a null pointer or point to an empty shared_ptr; both count as
    // no buffer.
    n = std::min(n, kMaxConstantBufferSlots);
    const Buffer* wanted[kMaxConstantBufferSlots] = {};
    for (uint32_t i = 0; i < n; ++i) {
        wanted[i] = buffers[i] ? buffers[i]->get() : nullptr;
    }
    if (std::equal(std::begin(wanted), std::end(wanted), m_boundBuffers[stage])) {
        return;
    }
    // The record holds bare addresses for comparison and keeps no buffer alive.
    std::copy(std::begin(wanted), std::end(wanted), m_boundBuffers[stage]);
    std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
    for (uint32_t i = 0; i < kMaxConstantBufferSlots; ++i) {
        d3d11context.immediate().setConstantBuffer(static_cast<gpu::Stage>(stage), i,
                                                   i < n && buffers[i] ? *buffers[i] : nullptr);
    }
}

void halShaderManager_HLSLD3D11::BindShaderResources(int stage, uint32_t n, const std::shared_ptr<ShaderView>* views) {
    n = std::min(n, kMaxResourceSlots);
    // The range to write covers the old views too. With five bound and two wanted, m is 5: slots 0
    // and 1 get the new views and slots 2 to 4 are cleared.
    const uint32_t m = std::max(n, m_boundViewCount[stage]);
    // An empty list never counts as the same, so n = 0 always goes on to clear what was bound, and
    // views may then be null. When the first n do match, the function returns with the further
    // views still bound and the old count kept, so a later call can still clear them.
    bool same = n != 0;
    for (uint32_t i = 0; same && i < n; ++i) {
        same = views[i].get() == m_boundViews[stage][i];
    }
    if (same) {
        return;
    }
    for (uint32_t i = 0; i < m; ++i) {
        m_boundViews[stage][i] = i < n ? views[i].get() : nullptr;
    }
    m_boundViewCount[stage] = n;
    if (m == 0) {
        return;  // no views now nor before: there is nothing to set
    }
    std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
    for (uint32_t i = 0; i < m; ++i) {
        d3d11context.immediate().setShaderView(static_cast<gpu::Stage>(stage), i, i < n ? views[i] : nullptr);
    }
}

void halShaderManager_HLSLD3D11::BindSamplers(int stage, uint32_t n,
                                              const std::shared_ptr<dornel::platform::gpu::Sampler>* samplers) {
    n = std::min(n, kMaxSamplerSlots);
    std::unique_lock<std::recursive_mutex> hold;  // taken at the first sampler that differs
    // Only slots below n are looked at; samplers set earlier in higher slots stay. A call that
    // changes nothing never takes the device lock.
    for (uint32_t i = 0; i < n; ++i) {
        if (m_boundSamplers[stage][i] != samplers[i].get()) {
            if (!hold.owns_lock()) {
                hold = d3d11context.deviceLock();
            }
            m_boundSamplers[stage][i] = samplers[i].get();
            d3d11context.immediate().setSampler(static_cast<gpu::Stage>(stage), i, samplers[i]);
        }
    }
}

// ---- process-wide entry points ----------------------------------------------------------------------------

halShaderManager2* CreateShaderManager(const char* kind) {
    if (!kind || std::strcmp(kind, "HLSL_D3D11") != 0) {
        CoreERROR("Unknown shader manager: '%s'", kind ? kind : "");
    }
    return new halShaderManager_HLSLD3D11;
}

halShaderManager_HLSLD3D11* D3D11ShaderManager() {
    // The cast is repeated only when the manager is not the one remembered. Both being null
    // compares equal and answers null.
    if (static_cast<halShaderManager2*>(g_d3d11Manager) != g_ShaderManager) {
        g_d3d11Manager = dynamic_cast<halShaderManager_HLSLD3D11*>(g_ShaderManager);
    }
    return g_d3d11Manager;
}

bool BindCurrentProgram() {
    if (!g_ShaderManager || !g_ShaderManager->currentProgram()) {
        return false;
    }
    halShader2* stages[kShaderStages];
    // Checking is a pass of its own so that a shader without code in a late stage is noticed
    // before an earlier one is bound. Stages without a shader are no obstacle.
    for (int stage = 0; stage < kShaderStages; ++stage) {
        stages[stage] = g_ShaderManager->stageShader(stage);
        if (stages[stage] && !stages[stage]->IsDrawable()) {
            return false;
        }
    }
    for (halShader2* shader : stages) {
        if (shader) {
            shader->Bind(true);
        }
    }
    return true;
}

void UnbindCurrentProgram() {
    if (!g_ShaderManager) {
        return;
    }
    // The shaders must be fetched and unbound before setProgram(nullptr) below, after which
    // stageShader answers null for every stage. Through stageShader the pixel shader unbound is
    // the replacement, if one was in use.
    if (halShaderProgram2* program = g_ShaderManager->currentProgram()) {
        for (int stage : {0, 2, 1}) {
            if (halShader2* shader = g_ShaderManager->stageShader(stage)) {
                shader->Unbind();
            }
        }
        (void)program;
    }
    g_ShaderManager->setProgram(nullptr);
}

void ReleaseShaderProgram(halShaderProgram2* program) {
    if (g_ShaderManager) {
        g_ShaderManager->deleteProgram(program);
    }
}

namespace {

// A holder of a program pointer can store this count and compare it later: a program made under
// count 0 is gone once the count reads 1.
uint32_t g_managerGeneration = 0;

void createManagerHook() {
    // An existing manager is kept, so a repeated call does not replace it.
    if (!g_ShaderManager) {
        g_ShaderManager = CreateShaderManager();
    }
}

void releaseManagerHook() {
    if (halShaderManager2* manager = g_ShaderManager) {
        // g_ShaderManager stays set until the manager is deleted, so code reached while the
        // shaders are being released can still find it. Clearing g_d3d11Manager as well makes
        // D3D11ShaderManager cast afresh for the next manager, even one at the same address.
        manager->releaseAll();
        delete manager;
        g_ShaderManager = nullptr;
        g_d3d11Manager = nullptr;
        ++g_managerGeneration;  // every program made so far went with it
    }
    // Runs even when there was no manager, so no address of an old device shader can be taken for
    // one still bound.
    std::fill(std::begin(g_boundShader), std::end(g_boundShader), nullptr);
}

void createNullShadersHook() {
    if (!g_ShaderManager) {
        return;
    }
    // Stage 1 is the pixel stage, and the last argument keeps both shaders out of reloadShaders.
    // Each entry holds the reference createShader returned, until releaseAll unlinks the objects.
    g_defaultPixelShaders[0] = g_ShaderManager->createShader(kNullPixelShader, 1, "", 0);
    std::string textured = context ? context->getShaderMacros()[1].c_str() : "";
    textured += "-DTEXTURING";
    g_defaultPixelShaders[1] = g_ShaderManager->createShader(kNullPixelShader, 1, textured.c_str(), 0);
}

void unbindPixelResourcesHook() {
    if (halShaderManager_HLSLD3D11* manager = D3D11ShaderManager()) {
        // A count of zero clears all pixel views recorded as bound.
        manager->BindShaderResources(1, 0, nullptr);
    }
}

/// "cbGlobal" refreshed for one registered parameter; nothing without a manager or without the buffer.
void refreshGlobal(int registryId) {
    // A negative id stands for a parameter that is not registered, as in a fresh
    // halShaderParameter2, and is skipped. Passing false for create keeps a mere refresh from
    // making an empty "cbGlobal".
    if (!g_ShaderManager || registryId < 0) {
        return;
    }
    halShader_HLSLD3D11::RefreshGlobalConstant(g_ShaderManager->GetConstantBuffer("cbGlobal", false), registryId);
}

void refreshViewportConstantsHook() {
    refreshGlobal(ShaderParamRegistry::FindByName("_Viewport_WH", SPT_FLOAT4));
    refreshGlobal(ShaderParamRegistry::FindByName("_viewport01", SPT_FLOAT4));
}

void refreshTransformConstantsHook() {
    // The upper bound is also held below the registry's count: with 16 parameters registered, only
    // ids 13, 14 and 15 are refreshed.
    for (int id = kFirstTransformParam; id <= kLastTransformParam && id < ShaderParamRegistry::GetCount(); ++id) {
        refreshGlobal(id);
    }
}

}  // namespace

// The context reaches the shader code only through these entries, so they must be in place before
// it creates its manager. The splash entry is the address of an object, not a function.
void InstallShaderHooks() {
    g_contextHooks.refreshViewportConstants = refreshViewportConstantsHook;
    g_contextHooks.refreshTransformConstants = refreshTransformConstantsHook;
    g_contextHooks.createShaderManager = createManagerHook;
    g_contextHooks.releaseShaderManager = releaseManagerHook;
    g_contextHooks.createNullShaders = createNullShadersHook;
    g_contextHooks.unbindProgram = UnbindCurrentProgram;
    g_contextHooks.unbindPixelResources = unbindPixelResourcesHook;
    g_contextHooks.splash = &splashPainter();
}

uint32_t ShaderManagerGeneration() { return g_managerGeneration; }

}  // namespace corelib
