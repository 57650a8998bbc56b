#pragma once
/// The immediate context: bindings, draws, clears, copies, maps and queries, in Direct3D 11's terms and
/// order. Every call takes the device lock (re-entrant); a thread that uploads while another draws takes
/// `lock()` around its sequence. Bindings keep their objects alive and survive target changes. A texture
/// that is not bound, or is a current target, reads zero; a sampler slot left empty samples linear-clamp.
/// `reset` returns every binding and state to its default.
///
/// Every call that sets vertex input (layout, a stream, the index buffer, the topology) and `reset` move the
/// vertex-input generation on, so that a caller that caches what it bound can tell when someone else has
/// bound the input assembler since its own last call.
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Descriptions.h"
#include "platform/gpu/Query.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/StateObjects.h"
#include "platform/gpu/Texture.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace dornel::platform::gpu {

struct DeviceCore;

enum class MapMode : uint8_t { Read, Write, ReadWrite, WriteDiscard, WriteNoOverwrite };

struct Mapped {
    void* data = nullptr;
    size_t rowPitch = 0;
    size_t slicePitch = 0;
};

class Context {
public:
    struct Impl;
    explicit Context(DeviceCore& core);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::unique_lock<std::recursive_mutex> lock();
    void reset();

    void setInputLayout(std::shared_ptr<InputLayout> layout);
    void setVertexBuffer(uint32_t stream, std::shared_ptr<Buffer> buffer, uint32_t stride, uint32_t offset = 0);
    void setIndexBuffer(std::shared_ptr<Buffer> buffer, bool index32, uint32_t offset = 0);
    void setTopology(Topology topology);
    /// Moves on with every vertex-input binding; read from the thread that binds.
    uint64_t vertexInputGeneration() const { return inputGeneration_.load(std::memory_order_relaxed); }

    void setShader(Stage stage, std::shared_ptr<Shader> shader);
    void setConstantBuffer(Stage stage, uint32_t slot, std::shared_ptr<Buffer> buffer);
    void setShaderView(Stage stage, uint32_t slot, std::shared_ptr<ShaderView> view);
    void setSampler(Stage stage, uint32_t slot, std::shared_ptr<Sampler> sampler);

    void setRasterizerState(std::shared_ptr<RasterizerState> state);
    void setDepthStencilState(std::shared_ptr<DepthStencilState> state, uint32_t stencilRef = 0);
    void setBlendState(std::shared_ptr<BlendState> state, std::array<float, 4> factor = {1, 1, 1, 1});
    void setViewport(const Viewport& viewport);
    /// Up to 8 colour targets (null entries leave a slot empty) and an optional depth target.
    void setTargets(std::span<const std::shared_ptr<TargetView>> colors, std::shared_ptr<DepthView> depth);

    void draw(uint32_t vertexCount, uint32_t firstVertex = 0);
    void drawInstanced(uint32_t vertexCount, uint32_t instances, uint32_t firstVertex = 0, uint32_t firstInstance = 0);
    void drawIndexed(uint32_t indexCount, uint32_t firstIndex = 0, int32_t baseVertex = 0);
    void drawIndexedInstanced(uint32_t indexCount, uint32_t instances, uint32_t firstIndex = 0,
                              int32_t baseVertex = 0, uint32_t firstInstance = 0);

    void clearTarget(const TargetView& view, std::array<float, 4> color);
    void clearDepth(const DepthView& view, bool clearDepth, float depth, bool clearStencil, uint8_t stencil);

    /// Ranged update of a default buffer; earlier draws keep the bytes they saw.
    void update(Buffer& buffer, const void* data, uint32_t offset, uint32_t bytes);
    /// Update of one subresource (or a box of it) from memory with the given pitches (0: packed).
    void update(Texture& texture, uint32_t level, uint32_t slice, const Box* box, const void* data,
                size_t rowPitch = 0, size_t slicePitch = 0);
    Mapped map(Buffer& buffer, MapMode mode);
    void unmap(Buffer& buffer);
    /// Staging textures map any subresource for reading or writing; dynamic ones for WriteDiscard.
    Mapped map(Texture& texture, uint32_t level, uint32_t slice, MapMode mode);
    void unmap(Texture& texture, uint32_t level, uint32_t slice);

    void copy(Texture& dest, Texture& source);
    void copy(Buffer& dest, Buffer& source);
    /// Copy of a box (null: the whole level) of a source subresource to (x, y, z) of a destination one.
    void copyRegion(Texture& dest, uint32_t destLevel, uint32_t destSlice, uint32_t x, uint32_t y, uint32_t z,
                    Texture& source, uint32_t sourceLevel, uint32_t sourceSlice, const Box* box = nullptr);
    /// Tightly packed contents of one subresource, waiting for the device. Depth formats read their depth
    /// (D24S8: depth in the low 24 bits, stencil in the high 8).
    std::vector<uint8_t> readBack(Texture& texture, uint32_t level = 0, uint32_t slice = 0);
    /// Lower levels from `fromLevel` with a box filter, on the device for 2D and cube textures that can be
    /// filtered and on the processor for any other format.
    void generateMips(Texture& texture, uint32_t fromLevel = 0);

    void begin(Query& query);
    void end(Query& query);
    /// The count once the device has it; a poll hands pending work to the device and never waits.
    std::optional<uint64_t> queryResult(Query& query);
    void flush();
    /// Waits until the device has done everything recorded.
    void finish();

    Impl& impl() { return *impl_; }

private:
    void inputChanged() { inputGeneration_.fetch_add(1, std::memory_order_relaxed); }

    std::unique_ptr<Impl> impl_;
    std::atomic<uint64_t> inputGeneration_{0};
};

} // namespace dornel::platform::gpu
