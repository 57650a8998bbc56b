// The immediate context's command buffers: frames, submission, passes and the hidden barriers.
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/ContextImpl.h"

namespace dornel::platform::gpu {

namespace {

// beginFrame retires submitted frames until fewer than this many remain, so at most two are
// pending beside the one being recorded.
constexpr size_t kFramesInFlight = 3;
constexpr uint32_t kSetsPerPool = 1024;

VkDescriptorPool makeDescriptorPool(VkDevice device)
{
    // Each count covers the whole pool, not one set: 1024 sets share 8192 samplers. A pool can
    // therefore run out of one descriptor type before it runs out of sets; allocateSet treats both
    // cases alike.
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kSetsPerPool * kConstantSlots},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kSetsPerPool * kConstantSlots},
        {VK_DESCRIPTOR_TYPE_SAMPLER, kSetsPerPool * 8},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSetsPerPool * 8},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSetsPerPool * 8},
    };
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.maxSets = kSetsPerPool;
    info.poolSizeCount = uint32_t(std::size(sizes));
    info.pPoolSizes = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    vkCheck(vkCreateDescriptorPool(device, &info, nullptr, &pool), "vkCreateDescriptorPool");
    return pool;
}

} // namespace

Context::Impl::Impl(DeviceCore& c)
    : core(c), frameLatency(gpu::frameLatency(c.kind())), handOverBytes(transferHandOverBytes(c.kind())),
      handOverPasses(handsOverAtPassEnds(c.kind()))
{
    zeroBuffer = core.pool.acquire(kZeroBufferBytes);
    std::memset(zeroBuffer.data(), 0, kZeroBufferBytes);
    beginFrame();
}

Context::Impl::~Impl()
{
    // The last recorded commands still go to the queue. A failure is swallowed because an
    // exception must not leave a destructor.
    try {
        submit();
    } catch (...) {
    }
    // Everything below destroys handles directly, so the device must have finished with all
    // submitted work first.
    vkDeviceWaitIdle(core.device);
    state = BoundState{};
    zeroViews.clear();
    defaultSampler.reset();
    // Destroying a pool also frees the command buffer or descriptor sets allocated from it, so
    // none are freed one by one.
    auto destroyFrame = [&](Frame& f) {
        for (VkDescriptorPool pool : f.descriptorPools)
            vkDestroyDescriptorPool(core.device, pool, nullptr);
        vkDestroyCommandPool(core.device, f.pool, nullptr);
    };
    destroyFrame(frame);
    for (auto& f : inFlight)
        destroyFrame(f);
    for (auto& f : spareFrames)
        destroyFrame(f);
    for (auto& [key, entry] : pipelines)
        vkDestroyPipeline(core.device, entry.pipeline, nullptr);
    core.pool.release(zeroBuffer, 0);
}

// Leaves `frame` ready to record: retires old frames, takes a spare or builds one, resets its
// pools and begins its command buffer.
void Context::Impl::beginFrame()
{
    const uint64_t done = core.completed();
    // Frames are queued in submission order, so the front is the oldest. For a frame already
    // completed the wait has nothing left to wait for; when the queue is full it blocks, which is
    // what holds the CPU back.
    while (!inFlight.empty() && (inFlight.front().serial <= done || inFlight.size() >= kFramesInFlight)) {
        core.wait(inFlight.front().serial);
        spareFrames.push_back(std::move(inFlight.front()));
        inFlight.erase(inFlight.begin());
    }
    // A new frame starts without descriptor pools; allocateSet adds them on demand, and they stay
    // with the frame when it is reused.
    if (spareFrames.empty()) {
        Frame f;
        VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        info.queueFamilyIndex = core.queueFamily;
        info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        vkCheck(vkCreateCommandPool(core.device, &info, nullptr, &f.pool), "vkCreateCommandPool");
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = f.pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        vkCheck(vkAllocateCommandBuffers(core.device, &alloc, &f.commands), "vkAllocateCommandBuffers");
        spareFrames.push_back(std::move(f));
    }
    frame = std::move(spareFrames.back());
    spareFrames.pop_back();
    // Resetting is legal only because the frame's serial was waited for before it became a spare.
    // The command buffer is reset through its pool, which was created without the flag for
    // resetting buffers singly.
    vkResetCommandPool(core.device, frame.pool, 0);
    for (VkDescriptorPool pool : frame.descriptorPools)
        vkResetDescriptorPool(core.device, pool, 0);
    // The pool reset freed every set this frame had handed out, so allocation restarts at the
    // first pool and frameSets must not keep any of them.
    frame.poolInUse = 0;
    frame.transferBytes = 0;
    frame.draws = 0;
    frameSets.clear();
    // The value submit will signal on the timeline when this command buffer finishes.
    frame.serial = core.recording.load();
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkCheck(vkBeginCommandBuffer(frame.commands, &begin), "vkBeginCommandBuffer");
    // A new command buffer inherits no bindings or dynamic state from the previous one.
    recorded.reset();
}

// Ends any open pass, submits the frame and begins the next one, so on return `frame` is a
// different, empty frame and a draw has to open its pass again. Null semaphores are left out
// through the counts below.
void Context::Impl::submit(VkSemaphore wait, VkSemaphore signal)
{
    closePass();
    vkCheck(vkEndCommandBuffer(frame.commands), "vkEndCommandBuffer");
    VkCommandBufferSubmitInfo commandInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    commandInfo.commandBuffer = frame.commands;
    VkSemaphoreSubmitInfo signals[2]{};
    signals[0].sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    signals[0].semaphore = core.timeline;
    signals[0].value = frame.serial;
    signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    // Copied for the structure type and stage mask; only the semaphore and value differ. A binary
    // semaphore ignores the value.
    signals[1] = signals[0];
    signals[1].semaphore = signal;
    signals[1].value = 0;
    VkSemaphoreSubmitInfo waits{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    waits.semaphore = wait;
    waits.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 info{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    info.commandBufferInfoCount = 1;
    info.pCommandBufferInfos = &commandInfo;
    info.signalSemaphoreInfoCount = signal ? 2 : 1;
    info.pSignalSemaphoreInfos = signals;
    info.waitSemaphoreInfoCount = wait ? 1 : 0;
    info.pWaitSemaphoreInfos = &waits;
    vkCheck(vkQueueSubmit2(core.queue, 1, &info, VK_NULL_HANDLE), "vkQueueSubmit2");
    ++counters.submissions;
    inFlight.push_back(std::move(frame));
    frame = Frame{};
    // Must come before beginFrame, which stamps the new frame from this counter: after submitting
    // serial 7 the next frame records as 8.
    core.recording.fetch_add(1);
    beginFrame();
    core.collect();
}

// Blocks until the device has finished the given serial; 0 stands for no use at all.
void Context::Impl::waitFor(uint64_t serial)
{
    if (serial == 0)
        return;
    // The work is still in the open command buffer. Nothing would ever signal its serial without
    // this submission, and the wait would not end.
    if (serial >= frame.serial)
        submit();
    core.wait(serial);
}

// Limits how far presentation runs ahead. With a latency of 2, presenting serial 6 after 5 waits
// for 5 and leaves only 6 listed. A serial not yet submitted is ignored.
void Context::Impl::presented(uint64_t serial)
{
    if (serial >= frame.serial)
        return;
    presentedFrames.push_back(serial);
    while (presentedFrames.size() >= frameLatency) {
        core.wait(presentedFrames.front());
        presentedFrames.erase(presentedFrames.begin());
    }
}

// Submits early once the frame has gathered enough transfer bytes; a threshold of 0 turns this
// off. The count restarts in beginFrame.
void Context::Impl::transferred(uint64_t bytes)
{
    frame.transferBytes += bytes;
    if (handOverBytes && frame.transferBytes >= handOverBytes)
        submit();
}

void Context::Impl::passEnded()
{
    // Submits only when all earlier submissions are finished and the device would otherwise sit
    // idle. With serial 7 being recorded, completed 6 submits, while completed 5 keeps recording.
    if (handOverPasses && frame.draws > 0 && core.completed() + 1 >= frame.serial)
        submit();
}

void Context::Impl::closePass()
{
    // The query goes first: one begun inside a rendering pass has to end inside it. The flags make
    // a second call record nothing.
    if (queryOpen) {
        vkCmdEndQuery(frame.commands, activeQuery->segments.back(), 0);
        queryOpen = false;
    }
    if (passOpen) {
        vkCmdEndRendering(frame.commands);
        passOpen = false;
    }
}

// Makes all earlier device writes visible to all later commands. A global memory barrier suffices
// without layout changes because attachments are used in the GENERAL layout.
void Context::Impl::barrier()
{
    VkMemoryBarrier2 memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    memory.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    memory.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    memory.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    memory.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    info.memoryBarrierCount = 1;
    info.pMemoryBarriers = &memory;
    vkCmdPipelineBarrier2(frame.commands, &info);
}

void Context::Impl::openPass()
{
    if (passOpen)
        return;
    // Recorded before rendering begins, since a barrier of this kind is not allowed inside a
    // dynamic rendering pass.
    barrier();
    VkRenderingAttachmentInfo colors[kMaxTargets]{};
    uint32_t colorCount = 0, layers = UINT32_MAX;
    VkExtent2D extent{UINT32_MAX, UINT32_MAX};
    for (uint32_t i = 0; i < kMaxTargets; ++i) {
        colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        const auto& view = state.colors[i];
        if (!view)
            continue;
        // Counts up to the highest bound slot, gaps included: with targets 0 and 2 bound it is 3,
        // and slot 1 keeps a null view whose writes are discarded.
        colorCount = i + 1;
        colors[i].imageView = view->impl().view;
        colors[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        // Loading and storing keeps the contents when closePass splits drawing to the same targets
        // into several passes.
        colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        colors[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        extent.width = std::min(extent.width, view->width());
        extent.height = std::min(extent.height, view->height());
        layers = std::min(layers, view->impl().sliceCount);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (state.depth) {
        depth.imageView = state.depth->impl().view;
        depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        if (formatInfo(state.depth->texture()->desc().format).stencil)
            stencil = depth;
        extent.width = std::min(extent.width, state.depth->width());
        extent.height = std::min(extent.height, state.depth->height());
        layers = std::min(layers, 1u);
    }
    // No target is bound, so the area comes from the viewport's far corner: x 10 and width 100
    // give 110. It is at least 1 by 1.
    if (extent.width == UINT32_MAX) {
        const Viewport v = state.viewport.value_or(Viewport{0, 0, 1, 1});
        extent = {std::max(1u, uint32_t(v.x + v.width)), std::max(1u, uint32_t(v.y + v.height))};
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, extent};
    info.layerCount = layers == UINT32_MAX ? 1 : layers;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colors;
    info.pDepthAttachment = state.depth ? &depth : nullptr;
    info.pStencilAttachment = stencil.imageView ? &stencil : nullptr;
    vkCmdBeginRendering(frame.commands, &info);
    passOpen = true;
    passExtent = extent;
    recorded.viewport = false;
}

// Takes a set from the frame's current pool and moves to the next when it is full, creating one
// past the end. poolInUse only advances until beginFrame resets the pools, so a returned set lasts
// as long as its frame.
VkDescriptorSet allocateSet(Context::Impl& c, VkDescriptorSetLayout layout)
{
    Frame& f = c.frame;
    while (true) {
        if (f.poolInUse == f.descriptorPools.size()) {
            f.descriptorPools.push_back(makeDescriptorPool(c.core.device));
            ++c.counters.descriptorPools;
        }
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = f.descriptorPools[f.poolInUse];
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        const VkResult result = vkAllocateDescriptorSets(c.core.device, &info, &set);
        if (result == VK_SUCCESS)
            return set;
        // These two results only mean that this pool is exhausted; other errors are passed to
        // vkCheck.
        if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
            vkCheck(result, "vkAllocateDescriptorSets");
        ++f.poolInUse;
    }
}

} // namespace dornel::platform::gpu
