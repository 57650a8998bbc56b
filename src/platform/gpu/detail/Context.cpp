// The immediate context's calls: bindings, draws, clears and queries. Transfers are in Transfers.cpp.
#include "platform/gpu/Context.h"

#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

namespace dornel::platform::gpu {

namespace {

void checkSlot(uint32_t slot, int limit, const char* what)
{
    if (slot >= uint32_t(limit))
        throw GpuError(std::string(what) + " slot " + std::to_string(slot) + " is beyond " + std::to_string(limit - 1));
}

// Graphics stages index BoundState::stages by their enum value. Compute has no entry there, and
// the setters take -1 as a request to ignore the call.
int stageIndex(Stage stage)
{
    if (stage == Stage::Compute)
        return -1;
    return int(stage);
}

} // namespace

Context::Context(DeviceCore& core) : impl_(std::make_unique<Impl>(core)) {}
Context::~Context() = default;

// The mutex is recursive, so a caller can hold this lock over a series of calls that each lock
// again, as begin does when it calls end.
std::unique_lock<std::recursive_mutex> Context::lock() { return std::unique_lock(impl_->mutex); }

// Drops every bound reference and marks what was derived from the bindings as stale. The record
// itself goes on: nothing is submitted here.
void Context::reset()
{
    auto guard = lock();
    impl_->closePass();
    impl_->state = BoundState{};
    impl_->recorded.viewport = false;
    impl_->recorded.vertexInputCurrent = false;
    impl_->pipelineCurrent = false;
    impl_->targetsChanged();
    inputChanged();
}

void Context::setInputLayout(std::shared_ptr<InputLayout> layout)
{
    auto guard = lock();
    // The pipeline stays current, because vertex input is set dynamically through the EXT
    // descriptions and is not part of it.
    impl_->state.layout = std::move(layout);
    impl_->recorded.vertexInputCurrent = false;
    inputChanged();
}

void Context::setVertexBuffer(uint32_t stream, std::shared_ptr<Buffer> buffer, uint32_t stride, uint32_t offset)
{
    checkSlot(stream, kMaxStreams, "vertex stream");
    auto guard = lock();
    impl_->state.streams[stream] = {std::move(buffer), stride, offset};
    // The stride belongs to the vertex input description, so a new one makes the recorded
    // description stale even when the layout stays.
    impl_->recorded.vertexInputCurrent = false;
    inputChanged();
}

void Context::setIndexBuffer(std::shared_ptr<Buffer> buffer, bool index32, uint32_t offset)
{
    auto guard = lock();
    impl_->state.indexBuffer = std::move(buffer);
    impl_->state.index32 = index32;
    impl_->state.indexOffset = offset;
    inputChanged();
}

void Context::setTopology(Topology topology)
{
    auto guard = lock();
    impl_->state.topology = topology;
    impl_->pipelineCurrent = false;
    inputChanged();
}

void Context::setShader(Stage stage, std::shared_ptr<Shader> shader)
{
    // A null shader unbinds the stage. A mismatch throws before the lock is taken and before any
    // state has changed.
    if (shader && shader->stage() != stage)
        throw GpuError("shader of stage " + std::to_string(int(shader->stage())) + " set for stage " +
                       std::to_string(int(stage)));
    const int s = stageIndex(stage);
    if (s < 0)
        return; // compute shaders are bound by their owners and never dispatched here
    auto guard = lock();
    impl_->state.stages[s].shader = std::move(shader);
    impl_->stageChanged(s);
    impl_->pipelineCurrent = false;
    // Cleared for whichever stage changes, though the check concerns the vertex shader alone; at
    // worst the next draw checks once more than needed.
    impl_->recorded.vertexInputCurrent = false;
}

void Context::setConstantBuffer(Stage stage, uint32_t slot, std::shared_ptr<Buffer> buffer)
{
    // Slot and bind flags are checked before the stage, so a bad call throws even for compute,
    // where a good one is ignored. A null buffer passes and empties the slot.
    checkSlot(slot, kConstantSlots, "constant buffer");
    if (buffer && !(buffer->desc().bind & Bind::Constant))
        throw GpuError("buffer not made as a constant buffer bound to slot " + std::to_string(slot));
    const int s = stageIndex(stage);
    if (s < 0)
        return;
    auto guard = lock();
    impl_->state.stages[s].buffers[slot] = std::move(buffer);
    impl_->stageChanged(s);
}

void Context::setShaderView(Stage stage, uint32_t slot, std::shared_ptr<ShaderView> view)
{
    checkSlot(slot, kTextureSlots, "texture");
    const int s = stageIndex(stage);
    if (s < 0)
        return;
    auto guard = lock();
    impl_->state.stages[s].views[slot] = std::move(view);
    impl_->stageChanged(s);
}

void Context::setSampler(Stage stage, uint32_t slot, std::shared_ptr<Sampler> sampler)
{
    checkSlot(slot, kSamplerSlots, "sampler");
    const int s = stageIndex(stage);
    if (s < 0)
        return;
    auto guard = lock();
    impl_->state.stages[s].samplers[slot] = std::move(sampler);
    impl_->stageChanged(s);
}

void Context::setRasterizerState(std::shared_ptr<RasterizerState> state)
{
    auto guard = lock();
    impl_->state.rasterizer = std::move(state);
    impl_->pipelineCurrent = false;
}

void Context::setDepthStencilState(std::shared_ptr<DepthStencilState> state, uint32_t stencilRef)
{
    auto guard = lock();
    impl_->state.depthStencil = std::move(state);
    // Also cleared when only the reference value differs; the reference is kept as separate state
    // in RecordedState.
    impl_->pipelineCurrent = false;
    impl_->state.stencilRef = stencilRef;
}

void Context::setBlendState(std::shared_ptr<BlendState> state, std::array<float, 4> factor)
{
    auto guard = lock();
    impl_->state.blend = std::move(state);
    impl_->pipelineCurrent = false;
    impl_->state.blendFactor = factor;
}

void Context::setViewport(const Viewport& viewport)
{
    auto guard = lock();
    impl_->state.viewport = viewport;
    impl_->recorded.viewport = false;
}

void Context::setTargets(std::span<const std::shared_ptr<TargetView>> colors, std::shared_ptr<DepthView> depth)
{
    if (colors.size() > size_t(kMaxTargets))
        throw GpuError(std::to_string(colors.size()) + " colour targets, at most 8");
    auto guard = lock();
    // Compares view objects, not textures, and counts slots past the span as null. With A and B
    // bound, a span of just A differs at index 1, while A, B and a trailing null count as the
    // same.
    bool same = depth == impl_->state.depth;
    for (size_t i = 0; same && i < size_t(kMaxTargets); ++i)
        same = (i < colors.size() ? colors[i].get() : nullptr) == impl_->state.colors[i].get();
    if (same)
        return; // the usual case: compared in place, without copying the references
    // Starts out all null, so slots beyond the span are unbound.
    std::array<std::shared_ptr<TargetView>, kMaxTargets> next;
    for (size_t i = 0; i < colors.size(); ++i)
        next[i] = colors[i];
    // The open pass belongs to the old targets, so it has to end before they are replaced.
    // passEnded may then hand the record over, which needs the pass closed.
    impl_->closePass();
    impl_->passEnded();
    impl_->state.colors = std::move(next);
    impl_->state.depth = std::move(depth);
    for (auto& contents : impl_->recorded.setContents)
        contents.clear(); // a texture that became a target now reads zero (the storage stays, for the next set)
    impl_->recorded.sets = {};
    impl_->targetsChanged();
}

void Context::draw(uint32_t vertexCount, uint32_t firstVertex) { drawInstanced(vertexCount, 1, firstVertex, 0); }

void Context::drawInstanced(uint32_t vertexCount, uint32_t instances, uint32_t firstVertex, uint32_t firstInstance)
{
    // Empty draws leave before the lock, so they neither open a pass nor bring any state up to
    // date.
    if (vertexCount == 0 || instances == 0)
        return;
    auto guard = lock();
    if (impl_->prepareDraw(false))
        vkCmdDraw(impl_->commands(), vertexCount, instances, firstVertex, firstInstance);
}

void Context::drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex)
{
    drawIndexedInstanced(indexCount, 1, firstIndex, baseVertex, 0);
}

void Context::drawIndexedInstanced(uint32_t indexCount, uint32_t instances, uint32_t firstIndex, int32_t baseVertex,
                                   uint32_t firstInstance)
{
    if (indexCount == 0 || instances == 0)
        return;
    auto guard = lock();
    auto& state = impl_->state;
    if (!state.indexBuffer)
        return;
    // Indices past the end of the buffer are not read.
    const uint64_t size = state.index32 ? 4 : 2;
    // The comparison keeps the unsigned subtraction from wrapping when the offset lies past the
    // end. With 1000 bytes, 16-bit indices and offset 100, 450 indices are available; a draw of 30
    // from index 440 is cut to 10. An incomplete index at the end is dropped by the division.
    const uint64_t bytes = state.indexBuffer->impl().desc.size;
    const uint64_t available = bytes > state.indexOffset ? (bytes - state.indexOffset) / size : 0;
    if (firstIndex >= available)
        return;
    indexCount = uint32_t(std::min<uint64_t>(indexCount, available - firstIndex));
    if (impl_->prepareDraw(true))
        vkCmdDrawIndexed(impl_->commands(), indexCount, instances, firstIndex, baseVertex, firstInstance);
}

void Context::clearTarget(const TargetView& view, std::array<float, 4> color)
{
    auto guard = lock();
    // Vulkan forbids image clears inside a render pass, and the barrier orders this one after the
    // work already recorded.
    impl_->closePass();
    impl_->barrier();
    const Texture::Impl& t = view.texture()->impl();
    VkClearColorValue value;
    // Integer formats read the integer members of the union, so the floats are converted: 3.7
    // becomes 3, and negatives and NaN become 0. Copying the float bits instead would clear to
    // unrelated numbers.
    if (formatInfo(t.desc.format).integer)
        for (int i = 0; i < 4; ++i)
            value.uint32[i] = uint32_t(std::max(0.0f, color[size_t(i)]));
    else
        std::memcpy(value.float32, color.data(), sizeof(value.float32));
    // A volume image has one array layer that holds all its depth slices, so slice numbers must
    // not be used as layers here.
    const uint32_t first = t.desc.kind == TextureKind::Volume ? 0 : view.impl().firstSlice;
    const uint32_t count = t.desc.kind == TextureKind::Volume ? 1 : view.impl().sliceCount;
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, first, count};
    vkCmdClearColorImage(impl_->commands(), t.image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
}

void Context::clearDepth(const DepthView& view, bool clearDepth, float depth, bool clearStencil, uint8_t stencil)
{
    const Texture::Impl& t = view.texture()->impl();
    VkImageAspectFlags aspect = 0;
    if (clearDepth)
        aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
    // The range may name only aspects the image has, so a stencil request on a depth-only format
    // is dropped. If nothing remains, the call returns with the open pass undisturbed.
    if (clearStencil && formatInfo(t.desc.format).stencil)
        aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    if (!aspect)
        return;
    auto guard = lock();
    impl_->closePass();
    impl_->barrier();
    const VkClearDepthStencilValue value{depth, stencil};
    const VkImageSubresourceRange range{aspect, 0, 1, view.impl().slice, 1};
    vkCmdClearDepthStencilImage(impl_->commands(), t.image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
}

// Only one query is active at a time: starting another ends the one before. This marks the query
// active but records no begin command itself.
void Context::begin(Query& query)
{
    auto guard = lock();
    Impl& c = *impl_;
    // Must precede the move of the segments below: when the same query is restarted, end still
    // needs its last pool.
    if (c.activeQuery)
        end(*c.activeQuery->self);
    Query::Impl& q = query.impl();
    // The old pools go aside under the current serial, because commands in the record being made
    // may still refer to them.
    for (VkQueryPool pool : q.segments)
        q.spare.emplace_back(c.frame.serial, pool);
    q.segments.clear();
    q.result.reset();
    q.active = true;
    q.begun = true;
    q.self = &query;
    c.activeQuery = &q;
}

void Context::end(Query& query)
{
    auto guard = lock();
    Impl& c = *impl_;
    Query::Impl& q = query.impl();
    // Ending a query that is not active does nothing, including one that a later begin has already
    // ended.
    if (c.activeQuery != &q)
        return;
    // An active query need not have an open segment; then there is no command to record, only the
    // bookkeeping.
    if (c.queryOpen) {
        vkCmdEndQuery(c.frame.commands, q.segments.back(), 0);
        c.queryOpen = false;
    }
    q.active = false;
    q.endSerial = c.frame.serial;
    c.activeQuery = nullptr;
}

// Polls without waiting for the device: nullopt while the query is active or its serial is
// incomplete, 0 if it was never begun, otherwise the sum over its segments, kept for later calls.
std::optional<uint64_t> Context::queryResult(Query& query)
{
    auto guard = lock();
    Impl& c = *impl_;
    Query::Impl& q = query.impl();
    if (q.active)
        return std::nullopt;
    if (!q.begun)
        return 0;
    if (q.result)
        return q.result;
    // The query's commands may still be in the unsubmitted record, and polling would then never
    // succeed. If it ended in serial 12 while 12 is being recorded, this submits it; the result
    // can be read once completed() reaches 12.
    if (q.endSerial >= c.frame.serial)
        c.submit();
    if (c.core.completed() < q.endSerial)
        return std::nullopt;
    uint64_t total = 0;
    for (VkQueryPool pool : q.segments) {
        uint64_t samples = 0;
        vkCheck(vkGetQueryPoolResults(c.core.device, pool, 0, 1, sizeof(samples), &samples, sizeof(samples),
                                      VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT),
                "vkGetQueryPoolResults");
        total += samples;
    }
    q.result = total;
    return total;
}

void Context::flush()
{
    auto guard = lock();
    impl_->submit();
}

void Context::finish()
{
    auto guard = lock();
    // Taken before submit, so that the wait is for the record handed over here and not for a later
    // one.
    const uint64_t serial = impl_->frame.serial;
    impl_->submit();
    impl_->core.wait(serial);
    impl_->core.collect();
}

} // namespace dornel::platform::gpu
