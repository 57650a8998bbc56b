/*
 * Gives each shader test a live offscreen D3D11 context whose shader sources and disk cache sit in
 * a temporary folder. SetUp installs the hooks and folder maps before open creates the context,
 * and open then builds the vertex buffer and layout that drawQuad binds. A test makes a program
 * current, draws into the current render bundle and reads pixels back. TearDown drops the quad,
 * closes the context, puts the global hooks back and checks that the manager is gone and no
 * validation message was added.
 */
#include "ShaderFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/ShaderCache.h"
#include "context/ContextHooks.h"
#include "platform/gpu/Device.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/PlainDraw.h"

#include <filesystem>

namespace corelib::testing {
namespace {

namespace gpu = dornel::platform::gpu;
namespace fs = std::filesystem;

const std::shared_ptr<gpu::ShaderView>* viewOf(void* texture) {
    return &static_cast<TestTexture*>(texture)->view;
}
const std::shared_ptr<gpu::Sampler>* samplerOf(void* texture) {
    return &static_cast<TestTexture*>(texture)->sampler;
}
void sizeOf(void* texture, float out[3]) {
    const float* size = static_cast<TestTexture*>(texture)->size;
    std::copy(size, size + 3, out);
}

}  // namespace

void ShaderTest::SetUp() {
    m_savedHooks = g_contextHooks;
    // The counter belongs to the Device class, not to this test, so TearDown compares with this
    // starting value instead of zero.
    m_messagesBefore = gpu::Device::validationMessages();
    InstallShaderHooks();
    // These hooks cast the opaque texture pointer to TestTexture, so a test must pass the address
    // of a TestTexture as a texture value.
    g_shaderTextureHooks = {viewOf, samplerOf, sizeOf, nullptr};
    // The stock assets are found through the working directory, which must hold assets/core.
    dornel::test::mapFolders(u"core", {m_folder.path() / "core", fs::current_path() / "assets" / "core"});
    dornel::test::mapFolders(u"user", {m_folder.path() / "user"});
    Context::initStartUp();
    open();
}

void ShaderTest::TearDown() {
    m_quad.reset();
    m_layout.reset();
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
    g_shaderTextureHooks = {};
    SFS_ClearPathMap();
    EXPECT_EQ(g_ShaderManager, nullptr);
    EXPECT_EQ(gpu::Device::validationMessages(), m_messagesBefore) << "validation messages";
}

void ShaderTest::open() {
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"shader test", kWidth, kHeight));
    ASSERT_NE(g_ShaderManager, nullptr);
    // Four float4 positions in strip order: right top, right bottom, left top, left bottom. They
    // span -1 to 1 on both axes, so the quad covers the whole viewport.
    const float corners[] = {1, 1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, -1, -1, 0, 1};
    gpu::BufferDesc desc;
    desc.size = sizeof corners;
    desc.usage = gpu::Usage::Immutable;
    desc.bind = gpu::Bind::Vertex;
    m_quad = d3d11context.device()->createBuffer(desc, corners);
    m_layout = d3d11context.device()->createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}});
}

// m_folder and the path maps are kept, so cache entries written before the restart are there for
// the second start. Shaders and programs must be fetched again from the new manager.
void ShaderTest::restart() {
    m_quad.reset();
    m_layout.reset();
    d3d11context.destroy(true);
    ASSERT_EQ(g_ShaderManager, nullptr);
    open();
}

void ShaderTest::writeShader(const std::string& name, const std::string& text) {
    m_folder.write("core/shaders/" + name, text);
}

halShader2* ShaderTest::shader(const char* source, int stage, const char* defines) {
    return g_ShaderManager->createShader(source, stage, defines, 1);
}

halShaderProgram2* ShaderTest::useProgram(const char* pixelSource, const char* defines) {
    halShader2* vertex = shader("null_vp", 0);
    halShader2* pixel = shader(pixelSource, 1, defines);
    halShaderProgram2* program =
        g_ShaderManager->AddProgram("test", vertex, pixel, nullptr, nullptr, nullptr, nullptr, 4);
    g_ShaderManager->setProgram(program);
    // Set after setProgram, because changing the program wipes the temporary values.
    const float bias[4] = {1, 1, 1, 1};
    const float offset[4] = {0, 0, 0, 0};
    if (vertex) {
        vertex->SetParameter("bias", SPT_FLOAT4, bias, 0);
        vertex->SetParameter("offset", SPT_FLOAT4, offset, 0);
    }
    return program;
}

bool ShaderTest::drawQuad() {
    auto* bundle = static_cast<TRenderBundle_D3D11*>(d3d11context.getCurrentRenderBundle());
    gpu::Context& immediate = d3d11context.immediate();
    // The clear comes before the bind, so a skipped draw leaves an all-zero target and not the
    // previous picture.
    immediate.clearTarget(*bundle->colorViews[0], {0, 0, 0, 0});
    if (!BindCurrentProgram()) {
        return false;
    }
    dornel::test::setPlainStates();
    immediate.setViewport({0, 0, float(kWidth), float(kHeight), 0, 1});
    immediate.setInputLayout(m_layout);
    immediate.setVertexBuffer(0, m_quad, 16);
    immediate.setTopology(gpu::Topology::TriangleStrip);
    immediate.draw(4);
    return true;
}

uint32_t ShaderTest::pixel(int x, int y) {
    // Rows follow one another without padding: pixel (3, 1) is element 1 * 16 + 3 = 19. Each call
    // reads the whole target back.
    return dornel::test::readArgb(kWidth, kHeight)[static_cast<size_t>(y) * kWidth + x];
}

TestTexture ShaderTest::texture(int width, int height, const std::vector<uint32_t>& texels) {
    gpu::TextureDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.format = gpu::Format::RGBA8;
    // Only the pointer is passed on, so texels must hold at least width * height words.
    gpu::SubresourceData data{texels.data(), 0, 0};
    TestTexture result;
    result.view = d3d11context.device()->createShaderView(d3d11context.device()->createTexture(desc, {&data, 1}));
    result.size[0] = float(width);
    result.size[1] = float(height);
    result.size[2] = 1;
    return result;
}

std::string ShaderTest::fullDefines(int stage, const std::string& defines) const {
    // The order matters: this string is part of the cache file name and of the compile error in
    // the log.
    return defines + "-DShaders50" + d3d11context.getShaderMacros()[stage].c_str() + "-DSHADOW";
}

std::string ShaderTest::cacheFile(const char* source, const std::string& defines) const {
    const std::string path = MakeShaderCachePath("d3d11", source, defines.c_str());
    // Cuts the "$user/" prefix and puts the rest under the folder that "$user" is mapped to.
    return (m_folder.path() / "user" / path.substr(std::string("$user/").size())).string();
}

}  // namespace corelib::testing
