/*
 * Routes frame, clear and device events to one lazily built render manager and keeps the device
 * objects behind its quad clear. InstallContextHooks fills the hook tables with lambdas that look
 * up that manager on each call, while a static StateDispatcher listens for start-up and device
 * creation and subscribes to the device phases from there. CreateDefaultResources has to run
 * before QuadClear can draw, and ReleaseDeviceResources returns the manager to the state in which
 * it can run again. BeginFrame refreshes the cached flags word that ApplyRenderFlags later reads.
 * The reload functions at the end are independent of the manager and work on the list of file
 * objects.
 */
#include "render/TRenderManager.h"

#include "frame/FrameHooks.h"
#include "render/PreparedTextures.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Clock.h"
#include "core/CrashDump.h"
#include "core/FObj.h"
#include "core/Error.h"
#include "frame/FrameHooks.h"
#include "frame/Quad.h"
#include "frame/aa/AntiAlias.h"
#include "frame/RenderQueue.h"
#include "render/Camera.h"
#include "render/PreparedTextures.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamTypes.h"
#include "sfs/StrSafe.h"

#include <cfenv>
#include <string>
#include <vector>

namespace corelib {
namespace gpu = dornel::platform::gpu;

// Being constinit, the event is ready before any dynamic initialiser runs, so static objects may
// subscribe during start-up.
constinit event<I_Sky**> g_OnDeviceRestored;

namespace {

constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kQuadFormat = 0;
constexpr const char* kClearProgramName = "QuadClear";
constexpr const char* kClearVertexShader = "$core/shaders/null_vp";
constexpr const char* kClearPixelShader = "$core/shaders/ConstColor_FP";
constexpr const char* kWriteDepthDefine = "-DWRITE_DEPTH";

/// The clear quad as a triangle strip: four corners of clip space.
constexpr float kQuadCorners[TRenderManager::kQuadVertices][4] = {
    {1, 1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {-1, -1, 0, 1}};
/// The same quad as two indexed triangles.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

/// Whether the context's clear asked for the colour; the colour-only program then writes nothing.
bool g_clearWritesColour = true;

// The instance is built on the first call, and its constructor does the subscribing, so nothing
// listens until somebody calls this.
StateDispatcher& dispatcher() {
    static StateDispatcher instance;
    return instance;
}

/// Sets a parameter of one of the clear program's shaders; a parameter of another type is fatal.
void setClearParam(halShader2* shader, const char* name, int kind, const void* value) {
    // A missing shader or parameter is skipped silently. That lets QuadClear hand the same values
    // to both clear programs, whether or not a given shader declares "depth".
    if (!shader) {
        return;
    }
    halShaderParameter2* parameter = shader->FindParameter(name, N_HAL_SHADER_PARAMETER_TYPES);
    if (!parameter) {
        return;
    }
    if (parameter->kind != kind) {
        CoreERROR("set: Shader parameter type mismatch: %s", name);
    }
    shader->SetParameter(name, kind, value, 0);
}

// Reads the slider's current word. Until the slider exists it falls back to the cached word, so
// BeginFrame then stores the cached value back into itself.
uint32_t liveTexFlags() {
    const TTexFlagStates* flags = renderManagerSettings().TexFlags;
    return flags ? flags->flags() : g_cachedTexFlags;
}

}  // namespace

TRenderManager& GetRenderManager() {
    static TRenderManager manager;
    // Called for its side effect: it makes sure the event listener exists as soon as anyone has
    // asked for the manager.
    dispatcher();
    return manager;
}

RenderManagerSettings& TRenderManager::settings() const { return renderManagerSettings(); }

void TRenderManager::Init() {
    // Both StateDispatcher handlers call Init, so it runs again when a device is created. The flag
    // limits the quad to the first pass, while the slider calls are repeated every time.
    if (m_firstInit) {
        Quad::GetOrCreate();
    }
    settings().InitSliders();
    AntiAlias::GetOrCreate().RegisterSliders();
    m_firstInit = false;
}

void TRenderManager::BeginFrame() {
    // The handler is removed at the end only if this call installed it; one that was already there
    // stays.
    const bool handlerWasInstalled = crashHandlerInstalled();
    if (!handlerWasInstalled) {
        InstallCrashHandler();
    }
    // Non-stop mode: every floating-point exception of this thread is masked for the rest of the frame.
    std::fenv_t saved;
    // feholdexcept also clears the exception status flags. The saved environment is not put back
    // here, so the non-stop mode outlasts this function.
    std::feholdexcept(&saved);
    SyncObjectTime();
    // ApplyRenderFlags tests this copy rather than the slider, so the word has to be refreshed
    // before the frame's fill mode is set.
    g_cachedTexFlags = liveTexFlags();
    callHook(g_contextHooks.processTextureCache, 0);
    if (!handlerWasInstalled) {
        RemoveCrashHandler();
    }
}

void TRenderManager::EndFrame() {
    if (context) {
        context->PostRenders();
    }
}

void TRenderManager::ApplyRenderFlags() {
    if (context) {
        // The mask binds tighter than the conditional: with the wireframe bit set the state
        // becomes 2, otherwise 3.
        context->setRenderState(kFillModeState, g_cachedTexFlags & kTexWireFrameRender ? kFillWireframe : kFillSolid);
    }
}

void TRenderManager::QuadClear(float r, float g, float b, float a, bool writeDepth, float depth) {
    // The colour and depth are stored before the early return below, so these fields hold the
    // latest request even when nothing could be drawn. The shader parameters are then read from
    // them.
    clearColour[0] = r;
    clearColour[1] = g;
    clearColour[2] = b;
    clearColour[3] = a;
    clearDepth = depth;
    halShaderProgram2* program = writeDepth ? m_clearDepthProgram : m_clearProgram;
    auto* quad = static_cast<TVertexBuffer_D3D11*>(m_quad.getVertexBuffer());
    // Covers the time before CreateDefaultResources and after ReleaseDeviceResources, as well as a
    // program that could not be made: the clear is then dropped without an error.
    if (!program || !quad || !quad->deviceBuffer() || !g_ShaderManager || !d3d11context.device()) {
        return;
    }
    // The order matters: the program is made current, its parameters are set, and
    // BindCurrentProgram runs after that so that it works with the new values.
    g_ShaderManager->setProgram(program);
    const float offset[4] = {0, 0, 0, 1};
    const float bias[4] = {1, 1, 1, 0};
    setClearParam(program->shaders[kVertexStage], "offset", SPT_FLOAT4, offset);
    setClearParam(program->shaders[kVertexStage], "bias", SPT_FLOAT4, bias);
    setClearParam(program->shaders[kPixelStage], "color", SPT_FLOAT4, clearColour);
    setClearParam(program->shaders[kPixelStage], "depth", SPT_FLOAT, &clearDepth);
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setRasterizerState(m_clearRaster);
    // Depth and colour are chosen separately. With writeDepth true and the colour off, the depth
    // program runs with the Always state and a zero colour mask, so the depth changes and the
    // colour stays.
    immediate.setDepthStencilState(writeDepth ? m_clearDepthAlways : m_clearDepthOff);
    immediate.setBlendState(g_clearWritesColour ? m_clearBlend : m_clearNoColour);
    if (!BindCurrentProgram()) {
        return;
    }
    GetRenderQueue().SelectVertexFormat(kQuadFormat);
    // The stride of 16 bytes is one corner of four floats. The strip draws the four corners in
    // order and needs no index buffer; the six indices serve users of the shared quad who draw a
    // triangle list.
    immediate.setVertexBuffer(0, quad->deviceBuffer(), kQuadStride, 0);
    immediate.setTopology(gpu::Topology::TriangleStrip);
    immediate.draw(kQuadVertices);
}

void TRenderManager::CreateDefaultResources() {
    // The quad stands for the whole set: once it exists, a repeated call does nothing.
    if (defaultResourcesExist() || !d3d11context.device()) {
        return;
    }
    GetPreparedTextures().CreateAll();
    // Without the quad the programs and states are skipped, since QuadClear could not use them,
    // but the default textures are still made.
    if (createQuad()) {
        createClearPrograms();
        createClearStates();
    }
    createDefaultTextures();
}

bool TRenderManager::createQuad() {
    // A failed Create is followed by Release, so a half-made quad is not left behind to satisfy
    // defaultResourcesExist.
    if (!m_quad.Create("Simple_Quad_VB", HALUSAGE_IMMUTABLE, VBF_POS4, INDEX_16)) {
        m_quad.Release();
        return false;
    }
    // The vertex data is 4 corners of 16 bytes, 64 in all; the index data is 6 entries of 2 bytes,
    // 12 in all, matching INDEX_16.
    m_quad.getVertexBuffer()->Create(kQuadCorners, sizeof kQuadCorners);
    m_quad.getIndexBuffer()->Create(kQuadIndices, sizeof kQuadIndices, sizeof kQuadIndices[0]);
    return true;
}

bool TRenderManager::CreatePreparedPool(int pool, int size, int count) {
    return GetPreparedTextures().CreatePreparedPool(pool, size, count);
}

I_RenderBundle* TRenderManager::GetPreparedTexture(LightedMesh* mesh, int pool, float priority) {
    return GetPreparedTextures().GetPreparedTexture(mesh, pool, priority);
}

void TRenderManager::ProcessPreparedTextures() { GetPreparedTextures().ProcessPreparedTextures(); }

void TRenderManager::createClearPrograms() {
    if (!g_ShaderManager) {
        return;
    }
    halShader2* vertex = g_ShaderManager->createShader(kClearVertexShader, kVertexStage, "", 1);
    halShader2* pixel = g_ShaderManager->createShader(kClearPixelShader, kPixelStage, "", 1);
    // Same pixel shader file as above, but compiled with the define that adds the depth output.
    halShader2* depthPixel = g_ShaderManager->createShader(kClearPixelShader, kPixelStage, kWriteDepthDefine, 1);
    m_clearProgram =
        g_ShaderManager->AddProgram(kClearProgramName, vertex, pixel, nullptr, nullptr, nullptr, nullptr, 0);
    // Both programs use the one vertex shader, so it gets a further reference before the second
    // program takes it. Without that, releasing both programs would give back one reference too
    // many.
    if (vertex) {
        vertex->Link();
    }
    m_clearDepthProgram =
        g_ShaderManager->AddProgram(kClearProgramName, vertex, depthPixel, nullptr, nullptr, nullptr, nullptr, 0);
}

void TRenderManager::createClearStates() {
    gpu::Device& device = *d3d11context.device();
    gpu::RasterizerDesc raster;
    // With culling off, the winding of the strip's triangles can't make the quad vanish.
    raster.cull = gpu::Cull::None;
    m_clearRaster = device.createRasterizerState(raster);
    gpu::DepthStencilDesc off;
    off.depthTest = false;
    off.depthWrite = false;
    m_clearDepthOff = device.createDepthStencilState(off);
    gpu::DepthStencilDesc always;
    // Direct3D 11 writes no depth while the depth test is disabled, so the test stays on and the
    // Always comparison lets every pixel through.
    always.depthTest = true;
    always.depthWrite = true;
    always.depthCompare = gpu::Compare::Always;
    m_clearDepthAlways = device.createDepthStencilState(always);
    m_clearBlend = device.createBlendState(gpu::BlendDesc{});
    gpu::BlendDesc noColour;
    // A zero mask drops all four channels, which gives a clear that leaves the colour target as it
    // was.
    noColour.targets[0].writeMask = 0;
    m_clearNoColour = device.createBlendState(noColour);
}

void TRenderManager::ReleaseDeviceResources() {
    // Releasing the quad reopens the guard in CreateDefaultResources, which tests whether the quad
    // exists.
    m_quad.Release();
    releaseTargets();
    GetPreparedTextures().ReleaseAll();
    ReleaseShaderProgram(m_clearProgram);
    ReleaseShaderProgram(m_clearDepthProgram);
    // The null pointers make QuadClear return early until the programs are made again.
    m_clearProgram = nullptr;
    m_clearDepthProgram = nullptr;
    m_clearRaster.reset();
    m_clearDepthOff.reset();
    m_clearDepthAlways.reset();
    m_clearBlend.reset();
    m_clearNoColour.reset();
    releaseDefaultTextures();
    GetRenderQueue().ReleaseDynamicBuffers();
}

void TRenderManager::InstallContextHooks() {
    // Builds the manager and, with it, the dispatcher, so that the start-up and device-created
    // handlers are subscribed by the time the hooks are in place.
    GetRenderManager();
    ContextHooks& hooks = g_contextHooks;
    hooks.beginFrame = [] { GetRenderManager().BeginFrame(); };
    hooks.applyRenderFlags = [] { GetRenderManager().ApplyRenderFlags(); };
    hooks.quadClear = [](float r, float g, float b, float a, bool writeColour, bool writeDepth, float depth) {
        // QuadClear has no parameter for the colour switch, so it travels through the global. It
        // is set back to true afterwards so that direct calls to QuadClear write colour.
        g_clearWritesColour = writeColour;
        GetRenderManager().QuadClear(r, g, b, a, writeDepth, depth);
        g_clearWritesColour = true;
    };
    hooks.releaseRenderManager = [] { GetRenderManager().ReleaseDeviceResources(); };
    hooks.createDefaultResources = [] { GetRenderManager().CreateDefaultResources(); };
    frameHooks().processPreparedTextures = [] { GetRenderManager().ProcessPreparedTextures(); };
    hooks.renderFlags = liveTexFlags;
    InstallResourceHooks();
    RenderQueueHooks& queue = renderQueueHooks();
    // The camera is read when the queue asks, so the matrices follow whatever Cam holds then,
    // including the light's view during the effect-shadow pass.
    queue.cameraMatrices = [](Matrix4_<float>& virtualView, Matrix4_<float>& projection) {
        virtualView = Cam.GetMatrix();
        projection = Cam.GetProjection();
    };
    queue.refreshGlobalConstants = [] {
        if (g_ShaderManager) {
            halShader_HLSLD3D11::RefreshGlobalConstants(g_ShaderManager->GetConstantBuffer("cbGlobal", false));
        }
    };
}

StateDispatcher::StateDispatcher() {
    g_OnStartUp.Subscribe(this, this, OnStartUp);
    g_OnDeviceCreated.Subscribe(this, this, OnDeviceCreated);
}

void StateDispatcher::OnStartUp(void*) {
    // Init sets up the manager's own settings and sliders first; the state sliders are created
    // after it.
    GetRenderManager().Init();
    CreateStateSliders();
}

void StateDispatcher::OnDeviceCreated(void* self) {
    GetRenderManager().Init();
    MakeStateSlidersAvailable();
    auto* dispatcher = static_cast<StateDispatcher*>(self);
    // The device events are subscribed here and not in the constructor, so phases raised before a
    // device was created don't reach OnDevice. Both events share the one handler and its phase
    // numbers.
    g_DeviceEvent.Subscribe(dispatcher, dispatcher, OnDevice);
    g_UpdateShaderParams.Subscribe(dispatcher, dispatcher, OnDevice);
}

void StateDispatcher::OnDevice(void*, int phase) {
    if (phase == 0) {
        // The sky hook is optional; without it the listeners receive null. They are told before
        // the HDR targets are deleted.
        I_Sky* sky = g_contextHooks.getSky ? g_contextHooks.getSky() : nullptr;
        g_OnDeviceReleased.raise(sky);
        callHook(g_contextHooks.deleteHDR);
    } else if (phase == 1) {
        // Uses the live word, so a change made since the last BeginFrame already counts.
        if (liveTexFlags() & kTexCreateHDR) {
            if (auto createHdr = renderSettingsHooks().createHdr) {
                createHdr(false);
            }
        }
        I_Sky* sky = nullptr;
        g_OnDeviceRestored.raise(&sky);
    }
}

int ReloadMatching(const char* pattern) {
    if (!pattern) {
        return 0;
    }
    // The matching objects are listed, each with a reference, under the object-model lock, and reloaded after
    // it: a reload loads files, which takes the load lock, and a loader takes the load lock before this one.
    std::vector<FObj*> matching;
    {
        std::lock_guard lock(GObj::CS);
        for (FObj* object = FObj::NextFObj(nullptr); object; object = FObj::NextFObj(object)) {
            // An unnamed object is treated as having an empty name, so a pattern such as "*" still
            // picks it up.
            const char* name = object->Name() ? object->Name() : "";
            if (Str_WildMatchNoCase(name, pattern)) {
                object->Link();
                matching.push_back(object);
            }
        }
    }
    for (FObj* object : matching) {
        // The name is copied before the reload, so the log lines below don't depend on the
        // object's own string surviving it.
        const std::string name = object->Name() ? object->Name() : "";
        const int result = object->reLoad();
        if (result == 1) {
            LOG("%s Reloaded", name.c_str());
        } else if (result == 0) {
            WARNING("%s NOT Reloaded", name.c_str());
        }
        // Gives back the reference taken under the lock, after the last use of the object. A
        // result other than 0 or 1 is not logged, but the object still counts in the answer.
        object->Unlink();
    }
    return static_cast<int>(matching.size());
}

void VidRestartReload() {
    static constexpr const char* kCause = "g_MegaTexture";
    static constexpr const char* kPatterns[] = {"{halShader*", "*.mpa", "*.mma*", "*.font", "*.eff"};
    LOG("vidrestart due %s changes...", kCause);
    LOG("==== Reload shaders...");
    // Patterns are handled one after another, each with its own walk, so the shaders are reloaded
    // before the files that follow them in the list.
    for (const char* pattern : kPatterns) {
        ReloadMatching(pattern);
    }
    LOG("...vidrestart due %s changes completed", kCause);
}

}  // namespace corelib
