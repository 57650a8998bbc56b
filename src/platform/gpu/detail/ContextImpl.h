#pragma once
/// Inside of the immediate context: the command buffer being recorded, the bound state, and the caches that
/// make a steady frame create nothing (pipelines, vertex-input descriptions, descriptor sets reused while
/// their contents stay the same). All of it is used under `mutex`.
#include "platform/gpu/Context.h"
#include "platform/gpu/detail/FrameSetCache.h"
#include "platform/gpu/detail/Objects.h"

#include <cstring>
#include <unordered_map>

namespace dornel::platform::gpu {

struct Frame {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    uint64_t serial = 0;
    std::vector<VkDescriptorPool> descriptorPools;
    size_t poolInUse = 0;
    uint64_t transferBytes = 0; ///< uploads and clears of new textures recorded since the frame record began
    uint32_t draws = 0;
};

struct PipelineKey {
    std::array<uint32_t, 24> words{};
    bool operator==(const PipelineKey&) const = default;
};

struct PipelineKeyHash {
    size_t operator()(const PipelineKey& key) const
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : key.words)
            h = (h ^ w) * 1099511628211ull;
        return size_t(h);
    }
};

/// Bytes of zeros bound where a shader reads a constant buffer or vertex stream that is not bound.
constexpr VkDeviceSize kZeroBufferBytes = 65536;

enum class TopologyClass : uint8_t { Point, Line, Triangle, Patch };

struct StageState {
    std::shared_ptr<Shader> shader;
    std::array<std::shared_ptr<Buffer>, kConstantSlots> buffers;
    std::array<std::shared_ptr<ShaderView>, kTextureSlots> views;
    std::array<std::shared_ptr<Sampler>, kSamplerSlots> samplers;
};

struct StreamState {
    std::shared_ptr<Buffer> buffer;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

struct BoundState {
    std::array<StageState, kGraphicsStages> stages;
    std::shared_ptr<InputLayout> layout;
    std::array<StreamState, kMaxStreams> streams;
    std::shared_ptr<Buffer> indexBuffer;
    bool index32 = false;
    uint32_t indexOffset = 0;
    Topology topology = Topology::Triangles;
    std::shared_ptr<RasterizerState> rasterizer;
    std::shared_ptr<DepthStencilState> depthStencil;
    uint32_t stencilRef = 0;
    std::shared_ptr<BlendState> blend;
    std::array<float, 4> blendFactor{1, 1, 1, 1};
    std::optional<Viewport> viewport;
    std::array<std::shared_ptr<TargetView>, kMaxTargets> colors;
    std::shared_ptr<DepthView> depth;
};

/// A buffer a stage's descriptor set was made with, and where its contents were then: while the buffer stays
/// in that slot, the set (and a dynamic buffer's offset) still holds.
/// A dynamic buffer that moved within its slab keeps the set and changes only its offset.
struct SetBuffer {
    Buffer::Impl* buffer = nullptr;
    const Slab* slab = nullptr;
    VkDeviceSize offset = 0;
    int32_t offsetAt = -1; ///< the buffer's place among the set's dynamic offsets; -1 when it has none
};

/// What became of a stage's recorded set since it was bound.
enum class RecordedSet : uint8_t {
    Holds,      ///< set and offsets as they are
    Moved,      ///< the same set with new dynamic offsets (already in `setOffsets`)
    Changed     ///< to be made again from the bindings
};

/// What the command buffer has bound now, to skip repeated calls.
struct RecordedState {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, kGraphicsStages> sets{};
    std::array<std::vector<uint64_t>, kGraphicsStages> setContents;
    std::array<std::vector<uint32_t>, kGraphicsStages> setOffsets;
    std::array<bool, kGraphicsStages> setBound{};
    /// The stage's set and offsets were made from its bindings as they are now, and hold while the buffers
    /// in `setBuffers` stay in their slots; every change of the stage's bindings or of the targets clears it.
    std::array<bool, kGraphicsStages> setCurrent{};
    std::array<std::array<SetBuffer, kConstantSlots>, kGraphicsStages> setBuffers{};
    std::array<uint8_t, kGraphicsStages> setBufferCount{};
    bool viewport = false;
    int topology = -1;
    int restart = -1;
    int64_t stencilRef = -1;
    std::array<float, 4> blendFactor{-1, -1, -1, -1};
    std::array<uint64_t, 2 + kMaxStreams> vertexInputKey{};
    bool vertexInputValid = false;
    /// The vertex input was checked against the layout, the vertex shader and the strides as they are now.
    bool vertexInputCurrent = false;
    std::array<uint64_t, kMaxStreams + 1> streams{};
    uint64_t index = 0;

    /// Forgets what was recorded, keeping the storage of the set contents so that a new frame allocates nothing.
    void reset()
    {
        auto contents = std::move(setContents);
        auto offsets = std::move(setOffsets);
        *this = RecordedState{};
        for (int s = 0; s < kGraphicsStages; ++s) {
            contents[s].clear();
            offsets[s].clear();
        }
        setContents = std::move(contents);
        setOffsets = std::move(offsets);
    }
};

struct Context::Impl {
    DeviceCore& core;
    std::recursive_mutex mutex;
    Frame frame;
    std::vector<Frame> inFlight; ///< oldest first; a few at most, so a vector spares the allocations of a deque
    std::vector<Frame> spareFrames;
    /// Presented frames not yet known to be drawn, oldest first; fewer than the device's frame latency once
    /// `presented` returns.
    std::vector<uint64_t> presentedFrames;
    const size_t frameLatency;
    const uint64_t handOverBytes;
    const bool handOverPasses;
    bool passOpen = false;
    VkExtent2D passExtent{};
    bool queryOpen = false;
    Query::Impl* activeQuery = nullptr;

    BoundState state;
    RecordedState recorded;
    // The vertex-input descriptions being built; kept so that a steady frame allocates nothing.
    std::vector<VkVertexInputAttributeDescription2EXT> vertexAttributes;
    std::vector<VkVertexInputBindingDescription2EXT> vertexBindings;
    /// A pipeline with the layout its shaders' sets give.
    struct PipelineEntry {
        VkPipeline pipeline = VK_NULL_HANDLE;
        VkPipelineLayout layout = VK_NULL_HANDLE;
    };
    std::unordered_map<PipelineKey, PipelineEntry, PipelineKeyHash> pipelines;
    /// The last key looked up and its entry (the map's entries stay put): most draws keep the pipeline of
    /// the draw before them, and then neither the hash nor the layouts are looked up.
    PipelineKey lastPipelineKey;
    const PipelineEntry* lastPipeline = nullptr;
    /// Nothing the pipeline is made of changed since `lastPipeline` was chosen.
    bool pipelineCurrent = false;
    /// The pipelines looked up lately, by the low bits of their keys' hashes: a frame goes back and forth
    /// between a few, and finds them here without the map's buckets.
    struct RecentPipeline {
        PipelineKey key;
        const PipelineEntry* entry = nullptr;
    };
    static constexpr size_t kRecentPipelines = 32;
    std::array<RecentPipeline, kRecentPipelines> recentPipelines{};
    /// The textures of the bound targets (colours, then depth), which sampling reads as zero.
    std::array<const Texture*, kMaxTargets + 1> targetTextures{};
    uint32_t targetTextureCount = 0;
    std::shared_ptr<RasterizerState> defaultRasterizer;
    std::shared_ptr<DepthStencilState> defaultDepthStencil;
    std::shared_ptr<BlendState> defaultBlend;
    std::shared_ptr<Sampler> defaultSampler;
    /// Zero textures by image dimension and reading: floats, integers or depth by comparison.
    enum class Reading : uint8_t { Float, Integer, Depth };
    std::map<std::pair<spirv::ImageDim, Reading>, std::shared_ptr<ShaderView>> zeroViews;
    Slot zeroBuffer;
    DeviceStats counters;
    // scratch space of the draw prologue, kept to spare allocations
    std::vector<uint64_t> scratchContents;
    std::vector<VkDescriptorBufferInfo> scratchBuffers;
    std::vector<VkDescriptorImageInfo> scratchImages;
    std::vector<VkWriteDescriptorSet> scratchWrites;
    std::vector<uint32_t> scratchOffsets;
    /// Descriptor sets written in the frame being recorded, by contents, so alternating bindings reuse them.
    FrameSetCache frameSets;

    explicit Impl(DeviceCore& core);
    ~Impl();

    // recording
    VkCommandBuffer commands() const { return frame.commands; }
    void beginFrame();
    void submit(VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);
    void waitFor(uint64_t serial);
    /// After the frame of `serial` was presented: waits for the oldest presented frames until fewer than the
    /// frame latency may still be drawn. Nothing when the frame was not handed to the device.
    void presented(uint64_t serial);
    void closePass();
    /// Counts the bytes of a transfer just recorded (no pass open) and hands the record to the device once
    /// they reach the device's hand-over size.
    void transferred(uint64_t bytes);
    /// After a pass is closed for new targets: hands the record to the device when the device hands passes
    /// over, the record draws something and the device has done every record before it.
    void passEnded();
    void barrier();
    void openPass();

    // objects
    void prepare(Texture& texture, std::span<const SubresourceData> initial);
    DeviceStats stats() const { return counters; }

    // drawing
    bool prepareDraw(bool indexed);
    const PipelineEntry& pipeline();
    PipelineKey pipelineKey() const;
    VkPipeline createPipeline();
    void shaderStages(std::array<VkDescriptorSetLayout, kGraphicsStages>& sets,
                      std::vector<VkPipelineShaderStageCreateInfo>& stages);
    void colorTargets(std::array<VkPipelineColorBlendAttachmentState, kMaxTargets>& attachments,
                      std::array<VkFormat, kMaxTargets>& formats) const;
    /// The bound state objects, or the defaults where none is bound.
    const RasterizerState& rasterizer() const;
    const DepthStencilState& depthStencil() const;
    const BlendState& blend() const;
    /// Colour targets up to the last one bound.
    uint32_t colorTargetCount() const;
    Format depthFormat() const;
    void bindVertexInput();
    void bindStreams();
    void bindSets();
    /// Whether the stage's recorded set still holds: its buffers in the slots it was made with, or moved
    /// within their slabs where their offsets are dynamic.
    RecordedSet recordedSet(int stage);
    /// After a change of the targets or a reset: every stage's set and the pipeline are looked at again at
    /// the next draw (a texture that became a target reads zero).
    void targetsChanged();
    /// After a change of what a stage binds: its set and the pipeline are looked at again at the next draw.
    void stageChanged(int stage);
    VkDescriptorSet writeSet(const Shader::Impl& shader);
    const ShaderView* zeroView(spirv::ImageDim dim, Reading reading) const;
    void createDefaults();
    bool isTarget(const Texture* texture) const;

    // transfers
    void upload(Texture::Impl& t, uint32_t level, uint32_t slice, const Box& box, const void* data, size_t rowPitch,
                size_t slicePitch);
    void blitMips(Texture::Impl& t, uint32_t fromLevel);
};

VkDescriptorSet allocateSet(Context::Impl& context, VkDescriptorSetLayout layout);

} // namespace dornel::platform::gpu
