// Queries, lifetime, threads and the device's answers.
#include "GpuFixture.h"

#include "platform/gpu/GpuError.h"
#include "platform/gpu/SwapChain.h"
#include "platform/gpu/detail/Core.h"
#include "support/ViewCreationFault.h"

#include <vulkan/vulkan.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace dornel::platform::gpu::testing {
namespace {

class DeviceTest : public GpuTest {};

TEST_F(DeviceTest, OcclusionQueriesCountSamplesExactlyAndAreReusable)
{
    auto view = target(8, 8);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "float4 main() : SV_Target { return 1; }"));
    auto query = device().createQuery();
    EXPECT_EQ(context().queryResult(*query), std::optional<uint64_t>(0)) << "never begun";
    for (float right : {0.0f, -0.5f}) { // 4 x 8 pixels, then 2 x 8
        context().begin(*query);
        context().setVertexBuffer(0, vertices(quad(-1, -1, right, 1)), 16);
        context().draw(6);
        std::shared_ptr<TargetView> views[] = {target(8, 8)}; // a target change inside the query
        context().setTargets(views, nullptr);
        context().draw(6);
        context().end(*query);
        std::optional<uint64_t> result;
        while (!(result = context().queryResult(*query)))
            std::this_thread::yield();
        EXPECT_EQ(*result, right == 0.0f ? 64u : 32u);
    }
}

TEST_F(DeviceTest, SwapChainWithoutAWindowHasAReadableBackBuffer)
{
    auto chain = device().createSwapChain(4, 2);
    EXPECT_FALSE(chain->hasWindow());
    context().clearTarget(*chain->backBufferView(), {0, 1, 0, 1});
    chain->present(true);
    chain->present(false);
    EXPECT_EQ(context().readBack(*chain->backBuffer())[1], 255);
    chain->resize(8, 8);
    EXPECT_EQ(chain->width(), 8u);
    std::string error;
    EXPECT_TRUE(chain->setFullScreen(true, error));
    EXPECT_TRUE(chain->fullScreen());
    EXPECT_TRUE(chain->setFullScreen(false, error));
    EXPECT_FALSE(chain->fullScreen());
    EXPECT_THROW(device().createSwapChain(0, 4), GpuError);
}

TEST_F(DeviceTest, APresentLeavesTheDeviceFewerFramesToDrawThanItsFrameLatency)
{
    // Frames dear enough that the device is still drawing one when the next is handed over: every pixel of a
    // full target loops. On a processor (latency 1) each present returns with its frame drawn, so a read-back
    // or the end of the device after it waits for nothing; a card may still draw the two frames before.
    auto chain = device().createSwapChain(4, 4);
    auto view = target(256, 256);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, R"(
        float4 main(float4 p : SV_Position) : SV_Target {
            float v = p.x * 0.01 + p.y;
            [loop] for (int i = 0; i < 1000; ++i)
                v = frac(sin(v) * 43758.5);
            return v;
        })"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    const size_t latency = frameLatency(device().kind());
    std::vector<uint64_t> frames;
    for (int f = 0; f < 4; ++f) {
        frames.push_back(device().core().recording.load());
        context().draw(6);
        chain->present(false);
        if (frames.size() >= latency) {
            const uint64_t drawn = frames[frames.size() - latency];
            EXPECT_GE(device().core().completed(), drawn) << "frame " << f << " of a device of kind "
                                                          << int(device().kind()) << ", latency " << latency;
        }
    }
    EXPECT_EQ(frameLatency(DeviceKind::Processor), 1u);
    EXPECT_EQ(frameLatency(DeviceKind::DiscreteCard), 3u) << "a card keeps Direct3D's default";
}

TEST_F(DeviceTest, AProcessorHandsItsTransfersToTheDeviceEverySixteenMegabytesAndKeepsTheirOrder)
{
    // Five 4 MiB textures, each cleared when made and then uploaded whole: 8 MiB of transfers apiece. The
    // second texture's upload completes the first 16 MiB, so its row written after that lands in the next
    // record, behind the upload it overwrites.
    EXPECT_EQ(transferHandOverBytes(DeviceKind::Processor), 16u << 20);
    for (DeviceKind card : {DeviceKind::DiscreteCard, DeviceKind::IntegratedCard, DeviceKind::VirtualCard})
        EXPECT_EQ(transferHandOverBytes(card), 0u) << "a card keeps the caller's records whole";
    constexpr uint32_t kSide = 1024, kTextures = 5;
    const uint64_t handOver = transferHandOverBytes(device().kind());
    context().flush();
    const uint64_t before = device().stats().submissions;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<uint8_t> whole(size_t(kSide) * kSide * 4), row(size_t(kSide) * 4, 0xee);
    for (uint32_t i = 0; i < kTextures; ++i) {
        TextureDesc desc;
        desc.width = desc.height = kSide;
        textures.push_back(device().createTexture(desc));
        std::fill(whole.begin(), whole.end(), uint8_t(0x10 + i));
        context().update(*textures.back(), 0, 0, nullptr, whole.data());
        if (i == 1) {
            const Box third{0, 2, 0, kSide, 3, 1};
            context().update(*textures.back(), 0, 0, &third, row.data());
        }
    }
    const uint64_t transfers = uint64_t(kTextures) * 2 * kSide * kSide * 4 + row.size();
    EXPECT_EQ(device().stats().submissions - before, handOver ? transfers / handOver : 0)
        << "handed over before any flush, on a device of kind " << int(device().kind());
    for (uint32_t i = 0; i < kTextures; ++i) {
        const std::vector<uint8_t> back = context().readBack(*textures[i]);
        ASSERT_EQ(back.size(), whole.size());
        for (size_t at = 0; at < back.size(); at += 4093) {
            const bool written = i == 1 && at / row.size() == 2;
            ASSERT_EQ(back[at], written ? 0xee : 0x10 + i) << "texture " << i << ", byte " << at;
        }
    }
}

TEST_F(DeviceTest, AProcessorDrawsTheEndedPassesOfAFrameWhileTheRestIsRecorded)
{
    // A dear pass, then a cheap one that reads it, then a third: the first pass goes to the idle device when
    // it ends; the second ends while the device still draws the first, so it stays with the caller; what the
    // second pass reads is what the first drew.
    EXPECT_TRUE(handsOverAtPassEnds(DeviceKind::Processor));
    for (DeviceKind card : {DeviceKind::DiscreteCard, DeviceKind::IntegratedCard, DeviceKind::VirtualCard})
        EXPECT_FALSE(handsOverAtPassEnds(card));
    const bool handsOver = handsOverAtPassEnds(device().kind());
    auto dear = target(256, 256);
    usePositions();
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    context().setShader(Stage::Pixel, compile(Stage::Pixel, R"(
        float4 main(float4 p : SV_Position) : SV_Target {
            float v = p.x * 0.01 + p.y;
            [loop] for (int i = 0; i < 4000; ++i)
                v = frac(sin(v) * 43758.5);
            return float4(0.2, 0.6, v * 0.001, 1);
        })"));
    auto copy = compile(Stage::Pixel, R"(
        Texture2D t : register(t0); SamplerState s : register(s0);
        float4 main() : SV_Target { return t.Sample(s, 0.5); })");
    auto copied = device().createTexture({TextureKind::Tex2D, 4, 4, 1, 1, Format::RGBA8, Usage::Default,
                                          Bind::ShaderResource | Bind::RenderTarget});
    std::shared_ptr<TargetView> second[] = {device().createTargetView(copied)};
    auto dearView = device().createShaderView(dear->texture());
    context().finish();
    const uint64_t before = device().stats().submissions;
    context().draw(6);
    context().setTargets(second, nullptr);
    EXPECT_EQ(device().stats().submissions - before, handsOver ? 1u : 0u) << "the first pass, to the idle device";
    context().setViewport({0, 0, 4, 4, 0, 1});
    context().setShader(Stage::Pixel, copy);
    context().setShaderView(Stage::Pixel, 0, dearView);
    context().draw(6);
    context().setTargets(std::span<const std::shared_ptr<TargetView>>{}, nullptr);
    EXPECT_EQ(device().stats().submissions - before, handsOver ? 1u : 0u) << "the device was still drawing";
    EXPECT_EQ(pixel(*second[0], 1, 1), (std::array<uint8_t, 4>{51, 153, 0, 255}));
}

TEST_F(DeviceTest, SwapChainResizeThatFailsHalfWayKeepsTheOldBackBufferWhole)
{
    auto chain = device().createSwapChain(4, 2);
    const auto buffer = chain->backBuffer();
    const auto view = chain->backBufferView();
    for (VkResult refused : {VK_ERROR_OUT_OF_DEVICE_MEMORY, VK_ERROR_DEVICE_LOST}) {
        test::ViewCreationFault fault(refused); // the new texture is made, its view is not
        EXPECT_THROW(chain->resize(8, 6), GpuError);
        ASSERT_TRUE(fault.fired());
        EXPECT_EQ(chain->width(), 4u);
        EXPECT_EQ(chain->height(), 2u);
        EXPECT_EQ(chain->backBuffer(), buffer);
        EXPECT_EQ(chain->backBufferView(), view);
    }
    context().clearTarget(*chain->backBufferView(), {0, 0, 1, 1}); // the view still draws into the buffer
    chain->present(false);
    const std::vector<uint8_t> pixels = context().readBack(*chain->backBuffer());
    ASSERT_EQ(pixels.size(), 4u * 2 * 4);
    EXPECT_EQ(pixels[4 * 7 + 2], 255);
    chain->resize(8, 6); // and the next resize works
    EXPECT_EQ(chain->width(), 8u);
    EXPECT_EQ(chain->backBufferView()->texture(), chain->backBuffer());
}

/// The largest device-local heap of the adapter of that name, as Vulkan reports it to an instance of our own.
uint64_t largestDeviceLocalHeap(const std::string& adapter)
{
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
        return 0;
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    uint64_t largest = 0;
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(physical, &props);
        if (adapter != props.deviceName)
            continue;
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
            if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                largest = std::max(largest, uint64_t(memory.memoryHeaps[i].size));
    }
    vkDestroyInstance(instance, nullptr);
    return largest;
}

TEST_F(DeviceTest, AdapterMemoryIsTheLargestDeviceLocalHeap)
{
    const uint64_t expected = largestDeviceLocalHeap(device().adapterName());
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(device().adapterMemoryBytes(), expected);
}

TEST_F(DeviceTest, ASteadyFrameCreatesNothing)
{
    auto view = target(4, 4);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "cbuffer c : register(b0) { float4 v; };"
                                                            "Texture2D t : register(t0); SamplerState s : register(s0);"
                                                            "float4 main() : SV_Target { return v + t.Sample(s, 0.5); }"));
    BufferDesc desc{16, Usage::Dynamic, Bind::Constant, CpuAccess::Write};
    auto buffer = device().createBuffer(desc);
    context().setConstantBuffer(Stage::Pixel, 0, buffer);
    TextureDesc small;
    std::vector<std::shared_ptr<ShaderView>> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(device().createShaderView(device().createTexture(small)));
    auto stream = vertices(quad(-1, -1, 1, 1));
    auto frame = [&] {
        for (int i = 0; i < 300; ++i) {
            std::memset(context().map(*buffer, MapMode::WriteDiscard).data, i, 16);
            context().setShaderView(Stage::Pixel, 0, textures[size_t(i) % textures.size()]);
            context().setSampler(Stage::Pixel, 0, device().createSampler({}));
            context().setVertexBuffer(0, stream, 16);
            context().draw(6);
        }
        context().flush();
    };
    for (int warm = 0; warm < 4; ++warm)
        frame();
    // Each frame in flight keeps its own descriptor pools, and how many are in flight at once depends on how
    // fast the device is: the frames measured wait for the last, so that they need no frame record (and no
    // pool) the warm-up did not make. The record the warm-up's last flush began may be new, with no pool yet
    // when the device was slow, so one more frame fills it before counting.
    context().finish();
    frame();
    context().finish();
    const DeviceStats before = device().stats();
    frame();
    context().finish();
    frame();
    context().finish();
    const DeviceStats after = device().stats();
    EXPECT_EQ(after.pipelines, before.pipelines);
    EXPECT_EQ(after.samplers, before.samplers);
    EXPECT_EQ(after.bufferSlabs, before.bufferSlabs);
    EXPECT_EQ(after.descriptorPools, before.descriptorPools);
}

TEST_F(DeviceTest, ObjectsAreMadeAndFreedFromAnyThreadWhileTheContextDraws)
{
    auto view = target(2, 2);
    usePositions();
    context().setShader(Stage::Pixel, compile(Stage::Pixel, "Texture2D t : register(t0); SamplerState s : register(s0);"
                                                            "float4 main() : SV_Target { return t.Sample(s, 0.5); }"));
    context().setVertexBuffer(0, vertices(quad(-1, -1, 1, 1)), 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                TextureDesc desc;
                desc.width = desc.height = 16;
                std::vector<uint8_t> bytes(16 * 16 * 4, uint8_t(i));
                const SubresourceData data{bytes.data(), 0, 0};
                auto texture = device().createTexture(desc, {&data, 1});
                auto lock = context().lock();
                context().update(*texture, 0, 0, nullptr, bytes.data());
                EXPECT_EQ(context().readBack(*texture)[5], uint8_t(i));
            }
        });
    for (int i = 0; i < 50; ++i) {
        auto lock = context().lock();
        context().setShaderView(Stage::Pixel, 0, nullptr);
        context().draw(6);
    }
    for (auto& t : threads)
        t.join();
}

TEST(DeviceWithoutDriver, IsRefusedWithAClearError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VK_ICD_FILENAMES", "/nonexistent/driver.json", 1);
            setenv("VK_DRIVER_FILES", "/nonexistent/driver.json", 1);
            try {
                Device::create();
                std::_Exit(1);
            } catch (const GpuError& e) {
                std::_Exit(std::string(e.what()).rfind("no Vulkan device", 0) == 0 ? 0 : 2);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DeviceWithPlainConstants, DrawsWithConstantBuffersBoundWithoutDynamicOffsets)
{
    // Devices whose limits are too small for dynamic offsets in every stage bind plain buffers.
    const uint64_t before = Device::validationMessages();
    DeviceOptions options;
    options.dynamicConstants = false;
    auto device = Device::create(options);
    TextureDesc desc;
    desc.format = Format::RGBA32F;
    desc.bind = Bind::RenderTarget;
    auto texture = device->createTexture(desc);
    std::shared_ptr<TargetView> views[] = {device->createTargetView(texture)};
    Context& context = device->context();
    context.setTargets(views, nullptr);
    shader::ShaderCompiler compiler;
    auto vs = compiler.compile("float4 main(uint id : SV_VertexID) : SV_Position {"
                               " return float4(float2(id & 1, id >> 1) * 4 - 1, 0.5, 1); }", "vs", shader::Stage::Vertex);
    auto ps = compiler.compile("cbuffer c : register(b1) { float4 v; }; float4 main() : SV_Target { return v; }", "ps",
                               shader::Stage::Pixel);
    ASSERT_TRUE(vs.ok && ps.ok) << vs.messages << ps.messages;
    context.setShader(Stage::Vertex, device->createShader(vs.code));
    context.setShader(Stage::Pixel, device->createShader(ps.code));
    context.setRasterizerState(device->createRasterizerState({false, Cull::None}));
    context.setTopology(Topology::TriangleStrip);
    auto buffer = device->createBuffer({16, Usage::Dynamic, Bind::Constant, CpuAccess::Write});
    context.setConstantBuffer(Stage::Pixel, 1, buffer);
    for (float value : {0.25f, 0.75f}) {
        const float v[4] = {value, value, value, value};
        std::memcpy(context.map(*buffer, MapMode::WriteDiscard).data, v, 16);
        context.draw(4);
        float got;
        std::memcpy(&got, context.readBack(*texture).data(), 4);
        EXPECT_EQ(got, value);
    }
    device.reset();
    EXPECT_EQ(Device::validationMessages(), before);
}

TEST(DeviceLifetime, ADeviceMadeTwiceInOneProcessDrawsBothTimes)
{
    const uint64_t before = Device::validationMessages();
    for (int round = 0; round < 2; ++round) {
        auto device = Device::create();
        TextureDesc desc;
        desc.bind = Bind::RenderTarget;
        auto texture = device->createTexture(desc);
        auto view = device->createTargetView(texture);
        device->context().clearTarget(*view, {1, 0, 0, 1});
        EXPECT_EQ(device->context().readBack(*texture)[0], 255);
        auto survivor = device->createBuffer({64, Usage::Default, Bind::Vertex, 0});
        device.reset(); // objects may outlive the device handle
        view.reset();
        texture.reset();
        EXPECT_EQ(Device::liveDevices(), 1) << "the buffer holds its device";
        survivor.reset();
        EXPECT_EQ(Device::liveDevices(), 0) << "the last object takes its device with it";
    }
    EXPECT_EQ(Device::validationMessages(), before);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The software driver's device memory comes from the C heap: once a device exists, a block of a megabyte or more
// is mapped, also after a larger mapped block was freed (which by glibc's default would raise the threshold to
// that block's size and so keep the next blocks, and the pages they leave, in the heap).
TEST(DeviceLifetime, LargeBlocksAreMappedEvenAfterALargerOneWasFreed)
{
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MALLOC_MMAP_THRESHOLD_"))
        GTEST_SKIP() << "the process chose its own threshold";
    auto device = Device::create();
    static void* volatile held = nullptr;
    held = std::malloc(size_t(8) << 20);
    std::free(held);
    const size_t mappedBefore = mallinfo2().hblkhd;
    held = std::malloc(size_t(2) << 20);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (size_t(2) << 20));
    std::free(held);
}
#endif

} // namespace
} // namespace dornel::platform::gpu::testing
