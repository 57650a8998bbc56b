/*
 * Runs graphics tests against one device shared by a suite, turning plain arrays and HLSL text
 * into buffers, targets and shaders, and targets back into pixel values. The context is reset
 * before and after a test, so bindings don't carry over. A test usually calls target, sets its
 * shaders and buffers, draws, and reads back through pixels, which pixel and pixelF index into.
 * The validation message count taken in SetUp is compared in TearDown, so a message raised in
 * between fails the test.
 */
#include "GpuFixture.h"

namespace dornel::platform::gpu::testing {

std::shared_ptr<Device> GpuTest::device_;

void GpuTest::SetUpTestSuite()
{
    if (!device_)
        device_ = Device::create();
}

void GpuTest::TearDownTestSuite() { device_.reset(); }

void GpuTest::SetUp()
{
    context().reset();
    messagesBefore_ = Device::validationMessages();
}

void GpuTest::TearDown()
{
    context().finish();
    context().reset();
    EXPECT_EQ(Device::validationMessages(), messagesBefore_) << "the validation layer reported problems";
}

std::shared_ptr<Shader> GpuTest::compile(Stage stage, const std::string& source)
{
    shader::ShaderCompiler compiler;
    // The cast goes by number, so both Stage enums must keep the same values in the same order.
    auto result = compiler.compile(source, "test.hlsl", shader::Stage(int(stage)));
    if (!result.ok)
        throw std::runtime_error("test shader: " + result.messages);
    return device().createShader(result.code);
}

std::shared_ptr<TargetView> GpuTest::target(uint32_t width, uint32_t height, Format format)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.bind = Bind::RenderTarget | Bind::ShaderResource;
    auto view = device().createTargetView(device().createTexture(desc));
    std::shared_ptr<TargetView> colors[] = {view};
    // Passing no depth view means a test that needs depth must call setTargets itself after
    // target().
    context().setTargets(colors, nullptr);
    context().setViewport({0, 0, float(width), float(height), 0, 1});
    return view;
}

std::shared_ptr<Buffer> GpuTest::vertices(const std::vector<float>& data)
{
    BufferDesc desc;
    desc.size = uint32_t(data.size() * sizeof(float));
    desc.usage = Usage::Immutable;
    desc.bind = Bind::Vertex;
    return device().createBuffer(desc, data.data());
}

std::shared_ptr<Buffer> GpuTest::constants(const void* data, uint32_t bytes, Usage usage)
{
    BufferDesc desc;
    // Rounds up to a multiple of 16: 20 bytes become 35 & ~15 = 32. The extra bytes are zero, as
    // is the whole buffer when data is null.
    desc.size = (bytes + 15) & ~15u;
    desc.usage = usage;
    desc.bind = Bind::Constant;
    std::vector<uint8_t> padded(desc.size);
    if (data)
        std::memcpy(padded.data(), data, bytes);
    return device().createBuffer(desc, padded.data());
}

void GpuTest::usePositions()
{
    context().setInputLayout(device().createInputLayout({{"POSITION", 0, ElementFormat::Float4, 0, 0}}));
    context().setShader(Stage::Vertex, compile(Stage::Vertex, R"(
        float4 main(float4 p : POSITION) : SV_Position { return p; })"));
}

std::vector<uint8_t> GpuTest::pixels(const TargetView& view) { return context().readBack(*view.texture()); }

std::array<uint8_t, 4> GpuTest::pixel(const TargetView& view, uint32_t x, uint32_t y)
{
    const auto all = pixels(view);
    const size_t at = (size_t(y) * view.width() + x) * 4;
    return {all[at], all[at + 1], all[at + 2], all[at + 3]};
}

std::array<float, 4> GpuTest::pixelF(const TargetView& view, uint32_t x, uint32_t y)
{
    // Assumes 16 bytes per pixel, so the view must be RGBA32F; pixel assumes 4.
    const auto all = pixels(view);
    std::array<float, 4> result{};
    std::memcpy(result.data(), all.data() + (size_t(y) * view.width() + x) * 16, 16);
    return result;
}

// The winding test swaps vertices by flat index, so it depends on this order.
std::vector<float> quad(float x0, float y0, float x1, float y1, float z)
{
    // clockwise on screen (y up in clip space): front faces under Direct3D's default
    return {x0, y0, z, 1, x0, y1, z, 1, x1, y1, z, 1, x0, y0, z, 1, x1, y1, z, 1, x1, y0, z, 1};
}

} // namespace dornel::platform::gpu::testing
