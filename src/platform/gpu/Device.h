#pragma once
/// The graphics device: one Vulkan device with one immediate context. Make it with Device::create; every
/// object it makes keeps what it needs of the device alive, so objects may outlive the Device handle and be
/// released from any thread. Objects are made from any thread; the immediate context is used behind its lock.
/// With DORNEL_VALIDATION=1 in the environment the validation layer is on and every message it writes is
/// counted (validationMessages), so a test can fail on any.
///
/// Callers think in Direct3D 11 terms and never see a barrier, layout, descriptor or pipeline:
/// - every image stays in the general layout; a full memory barrier goes before each pass and each transfer;
/// - buffers live in host-visible slots; a discard, or an update of a slot the device may still read, moves
///   the buffer to a fresh slot, so earlier draws keep their bytes and no pass is broken for constants;
/// - each stage has its own descriptor set (set = stage number); constant buffers are bound with dynamic
///   offsets where the limits allow, and a set is written once a frame for each distinct content;
/// - pipelines are cached by shaders, states, topology class and target formats; viewport, scissor, vertex
///   input, topology, stencil reference and blend factor are dynamic; samplers and states are cached by
///   description;
/// - a negative viewport height gives Direct3D's orientation; A8 is R8 with a swizzle; an unbound texture, or
///   one that is a current target, reads a zero texture; an empty sampler slot samples linear-clamp; a
///   sampler used with a texture that cannot be filtered binds its point twin.
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Descriptions.h"
#include "platform/gpu/Query.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/StateObjects.h"
#include "platform/gpu/Texture.h"
#include "platform/shader/ShaderCode.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dornel::platform::gpu {

class Context;
class SwapChain;
}
namespace dornel::platform::window {
class Window;
}
namespace dornel::platform::gpu {
struct DeviceCore;

/// What draws, as the driver reports it: a graphics card (discrete, integrated or virtual) or the processor
/// itself (a software rasteriser).
enum class DeviceKind : uint8_t { DiscreteCard, IntegratedCard, VirtualCard, Processor, Other };

/// The anisotropy a sampler asking for `asked` is made with on a device of `kind` whose limit is `limit`:
/// the ask, at most 16 and the limit, on a graphics card; 1 (plain trilinear filtering) on a processor, whose
/// rasteriser walks every texel of a pixel's footprint and so pays for a grazing view with the whole of it.
uint32_t samplerAnisotropy(uint32_t asked, DeviceKind kind, float limit);

/// Frames a device of `kind` holds at most once a frame is presented: the one the processor records next and
/// those presented that the device is still drawing. A graphics card draws while the processor records, so it
/// takes three (Direct3D's default frame latency). A processor draws with its own cores and records the next
/// frame in a small part of the time it draws one, so a queue of frames gains it nearly nothing, while whoever
/// waits for the device (a read-back, a query asked for at once, the end of the device when the host closes)
/// waits for the whole queue: there `present` returns once its frame is drawn.
uint32_t frameLatency(DeviceKind kind);

/// Bytes of transfers (uploads and the clears of new textures) after which a device of `kind` is handed the
/// commands recorded so far, 0 for never before the caller submits. A processor copies on one thread of its
/// own, which otherwise waits for the commands until the next present or flush: a map load's hundreds of
/// megabytes then sit in front of the first frame, and its staging memory is all held at once. A graphics card
/// copies in its own time and keeps the frame's commands whole.
uint64_t transferHandOverBytes(DeviceKind kind);

/// Whether a device of `kind` is handed the commands recorded so far when a pass ends (the targets change) and
/// it has drawn everything handed to it before. A processor then draws the frame's first passes while the
/// caller records the rest, where it would otherwise wait for the whole frame; a frame that makes its
/// pipelines and geometry as it goes (the first) costs the longer of the two instead of their sum. A graphics
/// card draws while the processor records the next frame, and keeps the caller's records whole.
bool handsOverAtPassEnds(DeviceKind kind);

struct DeviceOptions {
    int validation = -1; ///< -1: as DORNEL_VALIDATION says; 0 off; 1 on
    bool dynamicConstants = true; ///< bind constant buffers with dynamic offsets where the device's limits allow
};

/// Counters of device objects made behind the caller's back; a steady frame adds nothing to them.
struct DeviceStats {
    uint64_t pipelines = 0;
    uint64_t samplers = 0;
    uint64_t bufferSlabs = 0;
    uint64_t descriptorPools = 0;
    uint64_t submissions = 0;
};

class Device {
public:
    /// Throws GpuError "no Vulkan device: ..." when there is no driver or no device with what is needed.
    static std::shared_ptr<Device> create(const DeviceOptions& options = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Context& context() { return *context_; }

    std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* initial = nullptr);
    /// Initial data: one entry for each subresource, slice-major (slice 0 levels 0..n, slice 1 ...).
    std::shared_ptr<Texture> createTexture(const TextureDesc& desc, std::span<const SubresourceData> initial = {});
    std::shared_ptr<ShaderView> createShaderView(const std::shared_ptr<Texture>& texture,
                                                 const ShaderViewDesc& desc = {});
    std::shared_ptr<TargetView> createTargetView(const std::shared_ptr<Texture>& texture,
                                                 const TargetViewDesc& desc = {});
    std::shared_ptr<DepthView> createDepthView(const std::shared_ptr<Texture>& texture, uint32_t slice = 0);
    std::shared_ptr<Sampler> createSampler(const SamplerDesc& desc);
    std::shared_ptr<RasterizerState> createRasterizerState(const RasterizerDesc& desc);
    std::shared_ptr<DepthStencilState> createDepthStencilState(const DepthStencilDesc& desc);
    std::shared_ptr<BlendState> createBlendState(const BlendDesc& desc);
    /// SPIR-V words of one stage; `inputs` names the vertex shader's inputs by semantic (empty: taken from
    /// the code's semantic decorations).
    std::shared_ptr<Shader> createShader(Stage stage, std::span<const uint32_t> spirv,
                                         std::vector<VertexInput> inputs = {});
    /// Compiled code with its reflection: vertex inputs and registers come from the reflection.
    std::shared_ptr<Shader> createShader(const shader::ShaderCode& code);
    std::shared_ptr<InputLayout> createInputLayout(std::vector<InputElement> elements);
    std::shared_ptr<Query> createQuery();
    /// A swap chain of an RGBA8 back buffer, shown in `window` when one is given.
    std::unique_ptr<SwapChain> createSwapChain(uint32_t width, uint32_t height, window::Window* window = nullptr);

    bool supports(Format format, uint32_t bind) const;
    /// Direct3D's quality-level count: 1 when the format can be made with that many samples, else 0.
    uint32_t multisampleQualityLevels(Format format, uint32_t samples) const;
    /// The largest device-local memory heap, in bytes.
    uint64_t adapterMemoryBytes() const;
    std::string adapterName() const;
    DeviceKind kind() const;
    DeviceStats stats() const;

    /// Validation-layer messages written since the process started.
    static uint64_t validationMessages();
    /// Devices whose Vulkan device still exists: made and not yet destroyed, because a handle or an object
    /// made by one still holds it. Once every handle is gone and nothing else is held, 0.
    static int liveDevices();

    DeviceCore& core() const { return *core_; }

private:
    explicit Device(std::shared_ptr<DeviceCore> core);
    std::shared_ptr<DeviceCore> core_;
    Context* context_; ///< the core's, which lives as long as this handle: every draw call reaches it
};

} // namespace dornel::platform::gpu
