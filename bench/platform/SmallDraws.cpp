// 10,000 small draws, each with new constants (a discarding map) and one of four textures, into a 64 x 64
// target, then the frame handed to the device and waited for. "ours" goes through the device layer; "peer" is
// the same work written directly in Vulkan the lean way: one pipeline, a constant ring with dynamic offsets, a
// descriptor set made once for each texture. Both compile the same HLSL and read back the same pixel.
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"

#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using namespace dornel::platform;

// Besides being the loop count on both sides, this sizes the peer's constant ring, which holds one
// slot for each draw of a frame. Raising it grows that buffer by kRingStride bytes a draw.
constexpr int kDraws = 10000;
constexpr int kTextures = 4;
constexpr uint32_t kSize = 64;
constexpr uint32_t kTextureSize = 8;

// Four vertices come from the vertex index alone, so neither side binds a vertex buffer. Indices 0
// to 3 give corners (0,0), (1,0), (0,1) and (1,1), a triangle strip from -1 to -0.875 on both
// axes. In a 64-pixel target that is 0.125 / 2 * 64 = 4 pixels a side, which keeps raster work
// small beside the cost of issuing a draw.
constexpr const char* kVertex = R"(
    float4 main(uint id : SV_VertexID) : SV_Position {
        float2 corner = float2(id & 1, id >> 1);
        return float4(-1 + corner * 0.125, 0.5, 1);
    })";
// The output depends on both the constants and the bound texture, so a draw that picked up the
// wrong slot or the wrong texture can show in the checksum.
constexpr const char* kPixel = R"(
    cbuffer c : register(b0) { float4 colour; };
    Texture2D t : register(t0); SamplerState s : register(s0);
    float4 main(float4 p : SV_Position) : SV_Target { return colour * t.Sample(s, float2(0.5, 0.5)); })";

// Builds a fresh compiler on each call and turns a failed compile into an exception carrying the
// compiler's messages. Both benchmarks call it during setup, outside the timed loop.
shader::ShaderCode compiled(shader::Stage stage, const char* source)
{
    shader::ShaderCompiler compiler;
    auto result = compiler.compile(source, "bench.hlsl", stage);
    if (!result.ok)
        throw std::runtime_error(result.messages);
    return result.code;
}

// Red cycles through 251 steps and green through 7, each from 0 to 1, so two neighbouring draws
// never carry the same constants. Draw 9999, the last, gives 9999 % 251 = 210, so red 0.84, and
// 9999 % 7 = 3, so green 0.5.
std::array<float, 4> colourOf(int draw) { return {float(draw % 251) / 250.0f, float(draw % 7) / 6.0f, 0.5f, 1.0f}; }

// The four textures are filled with the single bytes 100, 140, 180 and 220, alpha included.
// Because a texture holds one value throughout, the sampled result does not depend on where or how
// it is filtered.
std::vector<uint8_t> texelsOf(int texture) { return std::vector<uint8_t>(kTextureSize * kTextureSize * 4, uint8_t(100 + 40 * texture)); }

/// The bottom-left pixel, which every draw covers.
/// The CPU driver rasterises on one thread on both sides, and a frame's time is the processor time the whole
/// process spent on it (recording, the driver's queue and raster threads), so the load of a shared machine
/// skews neither side.
void oneRasterThread() { setenv("LP_NUM_THREADS", "1", 1); }

// Processor time is summed over the threads of the process: two threads busy for 3 ms each add 6
// ms, while a thread asleep in a wait adds nothing. Only the difference between two calls is
// meaningful here.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Expects tightly packed rows of four-byte pixels, kSize wide.
double checksumOf(const uint8_t* target)
{
    // Skips 63 rows of 64 pixels, 16128 bytes, to reach the first pixel of the last row.
    const uint8_t* pixel = target + size_t(kSize - 1) * kSize * 4;
    // Each channel is at most 255, so the factors of a thousand keep the three in separate decimal
    // digits. In the peer, the last draw samples 220 and is scaled by (0.84, 0.5, 0.5), which
    // gives 185, 110 and 110 and so a checksum of 185110110.
    return pixel[0] * 1e6 + pixel[1] * 1e3 + pixel[2];
}

// ---- ours -----------------------------------------------------------------------------------------------

void BM_SmallDrawsOurs(benchmark::State& state)
{
    // This has to come before the device is created, since the driver takes its thread count from
    // the environment when it starts up.
    oneRasterThread();
    auto device = gpu::Device::create(gpu::DeviceOptions{0});
    gpu::Context& context = device->context();
    gpu::TextureDesc targetDesc;
    targetDesc.width = targetDesc.height = kSize;
    targetDesc.bind = gpu::Bind::RenderTarget;
    auto targetTexture = device->createTexture(targetDesc);
    std::shared_ptr<gpu::TargetView> targets[] = {device->createTargetView(targetTexture)};
    std::vector<std::shared_ptr<gpu::ShaderView>> textures;
    for (int i = 0; i < kTextures; ++i) {
        gpu::TextureDesc desc;
        desc.width = desc.height = kTextureSize;
        // The texels are a local of this pass of the loop, and the data descriptor only points at
        // them, so they must outlive the createTexture call below.
        const auto texels = texelsOf(i);
        const gpu::SubresourceData data{texels.data(), 0, 0};
        textures.push_back(device->createShaderView(device->createTexture(desc, {&data, 1})));
    }
    // Sixteen bytes hold the shader's one float4. This single buffer serves every draw, its
    // contents being replaced through a discarding map each time.
    auto constants = device->createBuffer({16, gpu::Usage::Dynamic, gpu::Bind::Constant, gpu::CpuAccess::Write});
    auto vs = device->createShader(compiled(shader::Stage::Vertex, kVertex));
    auto ps = device->createShader(compiled(shader::Stage::Pixel, kPixel));
    auto sampler = device->createSampler({});
    // The peer's pipeline does not cull either, so the winding of the strip plays no part on
    // either side.
    gpu::RasterizerDesc noCull;
    noCull.cull = gpu::Cull::None;
    auto rasterizer = device->createRasterizerState(noCull);
    double checksum = 0;
    for (auto _ : state) {
        // The clock starts before the state is set, so binding targets, shaders and samplers
        // counts as part of the frame, as beginning the command buffer and binding the pipeline do
        // for the peer.
        const double start = processSeconds();
        context.setTargets(targets, nullptr);
        context.setViewport({0, 0, float(kSize), float(kSize), 0, 1});
        context.setShader(gpu::Stage::Vertex, vs);
        context.setShader(gpu::Stage::Pixel, ps);
        context.setRasterizerState(rasterizer);
        context.setTopology(gpu::Topology::TriangleStrip);
        context.setConstantBuffer(gpu::Stage::Pixel, 0, constants);
        context.setSampler(gpu::Stage::Pixel, 0, sampler);
        for (int draw = 0; draw < kDraws; ++draw) {
            const auto colour = colourOf(draw);
            // Earlier draws of the same frame must still see their own colours, which is why the
            // map discards: it asks for new contents instead of altering those that draws already
            // issued refer to.
            std::memcpy(context.map(*constants, gpu::MapMode::WriteDiscard).data, colour.data(), 16);
            context.unmap(*constants);
            context.setShaderView(gpu::Stage::Pixel, 0, textures[size_t(draw % kTextures)]);
            context.draw(4);
        }
        // Finishing inside the timed span charges the frame with the execution of its draws as
        // well as with their recording.
        context.finish();
        state.SetIterationTime(processSeconds() - start);
        // Reading back after the time is taken keeps the copy out of the result. The value is
        // overwritten on each iteration, so the counter reports the last frame.
        checksum = checksumOf(context.readBack(*targetTexture).data());
    }
    state.counters["checksum"] = checksum;
}

// ---- peer: the same in Vulkan by hand -------------------------------------------------------------------

void check(VkResult result)
{
    if (result != VK_SUCCESS)
        throw std::runtime_error("Vulkan call failed: " + std::to_string(int(result)));
}

// Owns the Vulkan objects of the hand-written side. The constructor builds everything that lasts,
// frame() and readPixel() then share one command buffer and one fence, and the destructor takes it
// all down. Since both methods wait for their own submission, there is never more than one in
// flight.
struct Peer {
    VkInstance instance{};
    VkPhysicalDevice physical{};
    VkDevice device{};
    VkQueue queue{};
    VkPhysicalDeviceMemoryProperties memory{};
    VkCommandPool pool{};
    VkCommandBuffer commands{};
    VkFence fence{};
    VkImage target{};
    VkDeviceMemory targetMemory{};
    VkImageView targetView{};
    std::vector<VkImage> images;
    std::vector<VkDeviceMemory> imageMemory;
    std::vector<VkImageView> views;
    VkBuffer ring{}, readback{}, upload{};
    VkDeviceMemory ringMemory{}, readbackMemory{}, uploadMemory{};
    // Stays mapped for the life of the object, so a frame writes its constants with a plain memcpy
    // and no map call.
    uint8_t* ringData = nullptr;
    uint8_t* readbackData = nullptr;
    VkSampler sampler{};
    VkDescriptorSetLayout setLayout{}, emptyLayout{};
    VkPipelineLayout layout{};
    VkPipeline pipeline{};
    VkDescriptorPool descriptorPool{};
    std::vector<VkDescriptorSet> sets;
    std::vector<VkShaderModule> modules;
    // Vulkan lets a device require at most 256 bytes of alignment for uniform buffer offsets, so
    // multiples of 256 are valid on any device, though a draw uses only 16 of them.
    static constexpr VkDeviceSize kRingStride = 256;

    // Returns the lowest memory type that the resource allows and that has all the wanted
    // properties. With bits equal to 6, type 0 is passed over whatever its properties, and types 1
    // and 2 are tried in turn. Needs the memory properties the constructor queries right after
    // choosing the physical device.
    uint32_t memoryType(uint32_t bits, VkMemoryPropertyFlags flags)
    {
        for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags)
                return i;
        throw std::runtime_error("no memory type");
    }
    VkDeviceMemory allocate(VkMemoryRequirements needs, VkMemoryPropertyFlags flags)
    {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, needs.size, memoryType(needs.memoryTypeBits, flags)};
        VkDeviceMemory result;
        check(vkAllocateMemory(device, &info, nullptr, &result));
        return result;
    }
    // Creates a buffer with an allocation of its own, bound at offset 0. Pass null for mapped to
    // leave the memory unmapped; otherwise the pointer stays valid until the memory is freed.
    void buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer& out, VkDeviceMemory& outMemory, uint8_t** mapped)
    {
        VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        info.size = size;
        info.usage = usage;
        check(vkCreateBuffer(device, &info, nullptr, &out));
        VkMemoryRequirements needs;
        vkGetBufferMemoryRequirements(device, out, &needs);
        // Coherent memory is what lets the processor's writes to the ring and upload buffers go
        // without explicit flushes.
        outMemory = allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(device, out, outMemory, 0);
        if (mapped)
            check(vkMapMemory(device, outMemory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(mapped)));
    }
    // Creates a one-level, single-sample image with its memory and view. The image starts in the
    // undefined layout, so toGeneral() must be recorded for it before it is copied to, drawn to or
    // sampled.
    void image(uint32_t size, VkImageUsageFlags usage, VkImage& out, VkDeviceMemory& outMemory, VkImageView& view)
    {
        VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = VK_FORMAT_R8G8B8A8_UNORM;
        info.extent = {size, size, 1};
        info.mipLevels = info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.usage = usage;
        check(vkCreateImage(device, &info, nullptr, &out));
        VkMemoryRequirements needs;
        vkGetImageMemoryRequirements(device, out, &needs);
        outMemory = allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        vkBindImageMemory(device, out, outMemory, 0);
        VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = out;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = info.format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        check(vkCreateImageView(device, &viewInfo, nullptr, &view));
    }
    // Records the move from the undefined layout to the general one, which may drop the image's
    // contents. It therefore belongs once after creation and before the first write, and needs a
    // command buffer that is recording. From then on the image stays in the general layout for
    // copying, sampling and rendering alike, and no later transitions are needed.
    void toGeneral(VkImage image)
    {
        VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = image;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &b);
    }
    // Makes writes by earlier commands on the queue, those of previous submissions included,
    // visible to the device commands that follow. It changes no layouts.
    void barrier()
    {
        VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_MEMORY_WRITE_BIT,
                          VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT};
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b,
                             0, nullptr, 0, nullptr);
    }
    void begin()
    {
        // The pool is made without the flag that allows resetting single command buffers, so the
        // whole pool is reset. This is valid only once the device has finished with the buffer,
        // which submitAndWait() ensures.
        vkResetCommandPool(device, pool, 0);
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        check(vkBeginCommandBuffer(commands, &info));
    }
    void submitAndWait()
    {
        check(vkEndCommandBuffer(commands));
        VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        info.commandBufferCount = 1;
        info.pCommandBuffers = &commands;
        check(vkQueueSubmit(queue, 1, &info, fence));
        check(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX));
        // The fence must be unsignalled before it can go with another submission, so it is reset
        // here, ready for the next call.
        vkResetFences(device, 1, &fence);
    }
    VkShaderModule module(const shader::ShaderCode& code)
    {
        VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        info.codeSize = code.byteSize();
        info.pCode = code.words.data();
        VkShaderModule result;
        check(vkCreateShaderModule(device, &info, nullptr, &result));
        // Kept so that the destructor can destroy it.
        modules.push_back(result);
        return result;
    }

    Peer()
    {
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        instanceInfo.pApplicationInfo = &app;
        check(vkCreateInstance(&instanceInfo, nullptr, &instance));
        // A count of one on input limits the list to one entry, so the first device reported is
        // used.
        uint32_t count = 1;
        vkEnumeratePhysicalDevices(instance, &count, &physical);
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        const float priority = 1;
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        // Dynamic rendering lets the pipeline and the frame do without render pass and framebuffer
        // objects. The two feature structures are chained, 1.2 pointing to 1.3, and reach device
        // creation through its pNext.
        VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        v13.dynamicRendering = VK_TRUE;
        VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &v13};
        v12.scalarBlockLayout = VK_TRUE;
        // These let shader modules carry the SPIR-V decorations for HLSL semantics.
        const char* extensions[] = {"VK_GOOGLE_hlsl_functionality1", "VK_GOOGLE_decorate_string"};
        VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &v12};
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        deviceInfo.enabledExtensionCount = 2;
        deviceInfo.ppEnabledExtensionNames = extensions;
        check(vkCreateDevice(physical, &deviceInfo, nullptr, &device));
        vkGetDeviceQueue(device, 0, 0, &queue);
        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        check(vkCreateCommandPool(device, &poolInfo, nullptr, &pool));
        VkCommandBufferAllocateInfo allocInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO, nullptr, pool,
                                              VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1};
        check(vkAllocateCommandBuffers(device, &allocInfo, &commands));
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        check(vkCreateFence(device, &fenceInfo, nullptr, &fence));

        image(kSize, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, target, targetMemory, targetView);
        // 10000 slots of 256 bytes make 2,560,000 bytes, enough for a whole frame without wrapping
        // round.
        buffer(VkDeviceSize(kDraws) * kRingStride, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, ring, ringMemory, &ringData);
        buffer(kSize * kSize * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, readback, readbackMemory, &readbackData);
        uint8_t* uploadData = nullptr;
        buffer(kTextures * kTextureSize * kTextureSize * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, upload, uploadMemory, &uploadData);
        // The layout changes and the texture copies below are gathered into one submission, so the
        // upload buffer must keep its contents until submitAndWait() returns.
        begin();
        toGeneral(target);
        images.resize(kTextures);
        imageMemory.resize(kTextures);
        views.resize(kTextures);
        for (int i = 0; i < kTextures; ++i) {
            image(kTextureSize, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, images[size_t(i)],
                  imageMemory[size_t(i)], views[size_t(i)]);
            const auto texels = texelsOf(i);
            // Each texture takes 8 * 8 * 4 = 256 bytes, so texture 2 lies at byte 512, and the
            // copy region below reads from the same offset.
            std::memcpy(uploadData + i * texels.size(), texels.data(), texels.size());
            toGeneral(images[size_t(i)]);
            VkBufferImageCopy region{};
            region.bufferOffset = i * texels.size();
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {kTextureSize, kTextureSize, 1};
            vkCmdCopyBufferToImage(commands, upload, images[size_t(i)], VK_IMAGE_LAYOUT_GENERAL, 1, &region);
        }
        submitAndWait();

        VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        samplerInfo.magFilter = samplerInfo.minFilter = VK_FILTER_LINEAR;
        samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
        samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        samplerInfo.maxLod = VK_LOD_CLAMP_NONE;
        check(vkCreateSampler(device, &samplerInfo, nullptr, &sampler));

        // The pixel stage's set (set 1): b0 at binding 0, s0 at 16, t0 at 32, as the compiler places them.
        const VkDescriptorSetLayoutBinding bindings[] = {
            {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
            {16, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
            {32, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        };
        VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        // Created while the structure still has no bindings, which gives a layout for an empty
        // set; the bindings are filled in only for the second call.
        check(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &emptyLayout));
        setInfo.bindingCount = 3;
        setInfo.pBindings = bindings;
        check(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout));
        // The position in this array is the set number. The empty layout fills set 0 so that the
        // pixel stage's resources land in set 1, where the shader looks for them.
        const VkDescriptorSetLayout sets2[] = {emptyLayout, setLayout};
        VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        layoutInfo.setLayoutCount = 2;
        layoutInfo.pSetLayouts = sets2;
        check(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout));
        // One descriptor of each kind for each texture, exactly what the sets allocated below use
        // up.
        const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kTextures},
                                              {VK_DESCRIPTOR_TYPE_SAMPLER, kTextures},
                                              {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kTextures}};
        VkDescriptorPoolCreateInfo poolInfo2{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        poolInfo2.maxSets = kTextures;
        poolInfo2.poolSizeCount = 3;
        poolInfo2.pPoolSizes = sizes;
        check(vkCreateDescriptorPool(device, &poolInfo2, nullptr, &descriptorPool));
        sets.resize(kTextures);
        for (int i = 0; i < kTextures; ++i) {
            VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr, descriptorPool, 1, &setLayout};
            check(vkAllocateDescriptorSets(device, &info, &sets[size_t(i)]));
            // The offset stays 0 because the buffer is dynamic: the offset given at bind time is
            // added to it. The 16 bytes are the window a draw sees, not the size of the ring.
            const VkDescriptorBufferInfo bufferInfo{ring, 0, 16};
            const VkDescriptorImageInfo samplerImage{sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
            // The layout named here has to match the one the image is in when sampled, which
            // toGeneral() set.
            const VkDescriptorImageInfo image{VK_NULL_HANDLE, views[size_t(i)], VK_IMAGE_LAYOUT_GENERAL};
            VkWriteDescriptorSet writes[3]{};
            for (auto& w : writes) {
                w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
                w.dstSet = sets[size_t(i)];
                w.descriptorCount = 1;
            }
            // The binding is left at zero by the initialiser, which is where b0 sits.
            writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            writes[0].pBufferInfo = &bufferInfo;
            writes[1].dstBinding = 16;
            writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
            writes[1].pImageInfo = &samplerImage;
            writes[2].dstBinding = 32;
            writes[2].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
            writes[2].pImageInfo = &image;
            vkUpdateDescriptorSets(device, 3, writes, 0, nullptr);
        }
        // Comes last because the pipeline needs the pipeline layout made above.
        makePipeline();
    }

    void makePipeline()
    {
        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
                     module(compiled(shader::Stage::Vertex, kVertex)), "main", nullptr};
        stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT,
                     module(compiled(shader::Stage::Pixel, kPixel)), "main", nullptr};
        VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
        VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        // The viewport starts at the bottom edge and has a negative height, which turns Vulkan's y
        // axis upwards as in Direct3D. A y of -1 maps to 64 and -0.875 to 60, so the quad covers
        // rows 60 to 63, where checksumOf() reads.
        const VkViewport viewport{0, float(kSize), float(kSize), -float(kSize), 0, 1};
        const VkRect2D scissor{{0, 0}, {kSize, kSize}};
        VkPipelineViewportStateCreateInfo viewportState{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
        viewportState.viewportCount = viewportState.scissorCount = 1;
        viewportState.pViewports = &viewport;
        viewportState.pScissors = &scissor;
        // Fields left at zero mean filled polygons and no culling.
        VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
        raster.lineWidth = 1;
        VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        // Blending stays off, so each draw replaces the pixels under it and the last draw alone
        // decides the checksum. The mask of 15 writes all four channels.
        VkPipelineColorBlendAttachmentState attachment{};
        attachment.colorWriteMask = 15;
        VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
        blend.attachmentCount = 1;
        blend.pAttachments = &attachment;
        // Must equal the format that image() gives the target. With no render pass to name it, the
        // pipeline learns it from the structure chained below.
        const VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
        VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachmentFormats = &format;
        VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &vertexInput;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewportState;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pColorBlendState = &blend;
        info.layout = layout;
        check(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline));
    }

    // Records and submits one whole frame, then waits for it. That wait is what allows the next
    // frame to write the ring again from slot 0, since the device no longer reads the old
    // constants.
    double frame()
    {
        begin();
        // On the first frame this makes the texture copies visible to the shader; on later ones it
        // orders the frame after earlier writes to the target.
        barrier();
        VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        color.imageView = targetView;
        color.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        // Loading keeps what the target held, so no clear is paid for. The pixel that is checked
        // does not depend on it, as every draw covers that pixel.
        color.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
        rendering.renderArea = {{0, 0}, {kSize, kSize}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &color;
        vkCmdBeginRendering(commands, &rendering);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        for (int draw = 0; draw < kDraws; ++draw) {
            const auto colour = colourOf(draw);
            // Draw 3 writes at byte 768 and draw 9999 at 2,559,744, so the product fits easily in
            // 32 bits.
            const uint32_t offset = uint32_t(draw * kRingStride);
            std::memcpy(ringData + offset, colour.data(), 16);
            // Binds one set as set number 1, with one dynamic offset for its one dynamic buffer.
            // Changing constants thus costs a new offset and not a descriptor update.
            vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &sets[size_t(draw % kTextures)],
                                    1, &offset);
            vkCmdDraw(commands, 4, 1, 0, 0);
        }
        vkCmdEndRendering(commands);
        submitAndWait();
        return 0;
    }

    // Copies the target to the readback buffer in a submission of its own. The region leaves the
    // buffer's row length at zero, which means tightly packed rows, as checksumOf() expects. Call
    // it after frame() and outside the timed span.
    double readPixel()
    {
        begin();
        barrier();
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kSize, kSize, 1};
        vkCmdCopyImageToBuffer(commands, target, VK_IMAGE_LAYOUT_GENERAL, readback, 1, &region);
        submitAndWait();
        return checksumOf(readbackData);
    }

    ~Peer()
    {
        // Nothing may be destroyed while the device still uses it, so the device is idled first.
        vkDeviceWaitIdle(device);
        vkDestroyPipeline(device, pipeline, nullptr);
        for (VkShaderModule m : modules)
            vkDestroyShaderModule(device, m, nullptr);
        // Destroying the pool also frees the descriptor sets allocated from it, so they are not
        // released one by one.
        vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        vkDestroyPipelineLayout(device, layout, nullptr);
        vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
        vkDestroyDescriptorSetLayout(device, emptyLayout, nullptr);
        vkDestroySampler(device, sampler, nullptr);
        for (int i = 0; i < kTextures; ++i) {
            // A view goes before its image, and the image before the memory bound to it.
            vkDestroyImageView(device, views[size_t(i)], nullptr);
            vkDestroyImage(device, images[size_t(i)], nullptr);
            vkFreeMemory(device, imageMemory[size_t(i)], nullptr);
        }
        vkDestroyImageView(device, targetView, nullptr);
        vkDestroyImage(device, target, nullptr);
        vkFreeMemory(device, targetMemory, nullptr);
        // Freeing mapped memory also unmaps it, so no unmap call is needed for these buffers.
        for (auto [b, m] : {std::pair{ring, ringMemory}, std::pair{readback, readbackMemory}, std::pair{upload, uploadMemory}}) {
            vkDestroyBuffer(device, b, nullptr);
            vkFreeMemory(device, m, nullptr);
        }
        vkDestroyFence(device, fence, nullptr);
        // The command buffer goes with its pool. The device must outlive everything made from it,
        // and the instance must outlive the device.
        vkDestroyCommandPool(device, pool, nullptr);
        vkDestroyDevice(device, nullptr);
        vkDestroyInstance(instance, nullptr);
    }
};

void BM_SmallDrawsPeer(benchmark::State& state)
{
    // Set before Peer is constructed, because its constructor starts the driver.
    oneRasterThread();
    Peer peer;
    double checksum = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        peer.frame();
        // The time is taken before readPixel(), so the copy and its wait are not charged to the
        // frame.
        state.SetIterationTime(processSeconds() - start);
        checksum = peer.readPixel();
    }
    state.counters["checksum"] = checksum;
}

} // namespace

// Manual time makes the benchmark report the processor seconds passed to SetIterationTime()
// instead of its own clock, and so leaves the readback out of the result. Both rows need it to be
// comparable.
BENCHMARK(BM_SmallDrawsOurs)->Name("smallDraws/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmallDrawsPeer)->Name("smallDraws/peer")->Unit(benchmark::kMillisecond)->UseManualTime();
