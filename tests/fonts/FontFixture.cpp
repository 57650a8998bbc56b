#include "FontFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "fonts/CodePage.h"
#include "frame/RenderQueue.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;

ContextMode windowedMode(int width, int height) {
    ContextMode mode{};
    mode.cx = width;
    mode.cy = height;
    mode.bpp = 32;
    mode.frequency = 60;
    return mode;
}

}  // namespace

std::u16string wide(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) {
        out += static_cast<char16_t>(c);
    }
    return out;
}

void FontTest::SetUp() {
    m_savedHooks = g_contextHooks;
    InstallShaderHooks();
    InstallTextureManagerHooks();
    InstallVertexArrayHooks();
    TRenderManager::InstallContextHooks();
    InstallHdrHooks();
    CodePage::Start();
    const std::u16string stock = (fs::current_path() / "assets" / "core").u16string();
    const char16_t* core[] = {stock.c_str()};
    SFS_SetPathMap(u"core", u"", core, 1);
    Context::initStartUp();
    openDevice();
}

void FontTest::openDevice() {
    ContextMode mode = windowedMode(kWidth, kHeight);
    ContextCaps caps{};
    context = &d3d11context;
    const char* error = d3d11context.create(u"font test", &mode, &caps, -2000, -2000);
    ASSERT_EQ(error, nullptr) << error;
    d3d11context.createdNoSplash();
    ASSERT_TRUE(GetRenderQueue().CreateDynamicBuffers());
    Cam.SetProjection_Ortho2D(0.0f, 0.0f, float(kWidth), float(kHeight), -1.0f, 1.0f, PROJECTION_2D);
    Camera::ApplyCurrentToContext();
    TTFont::setContextHeight(TTFont::kDefaultContextHeight);
}

void FontTest::TearDown() {
    for (TTGlyphFont* f : m_fonts) {
        f->Unlink();
    }
    m_fonts.clear();
    for (const std::string& name : m_files) {
        SFS_delMemFile(name.c_str());
    }
    d3d11context.destroy(true);
    context = nullptr;
    g_contextHooks = m_savedHooks;
    CodePage::Stop();
    SFS_ClearPathMap();
}

TTGlyphFont* FontTest::font(const std::string& name) {
    TTFont* found = TTFont::get(name.c_str());
    auto* glyphs = dynamic_cast<TTGlyphFont*>(found);
    if (glyphs) {
        m_fonts.push_back(glyphs);
    } else if (found) {
        found->Unlink();
    }
    return glyphs;
}

void FontTest::writeDescriptor(const std::string& name, const std::string& text) {
    const std::string path = TTFont::MakeFontPath(name.c_str());
    void* data = SFS_newMemFile(path.c_str(), nullptr, static_cast<int>(text.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, text.data(), text.size());
    m_files.push_back(path);
}

void FontTest::clearBlack() { d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false); }

std::vector<uint8_t> FontTest::grey() {
    Context::renderFlush();
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
    d3d11context.readRenderTarget(kWidth, kHeight, bytes.data());
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = bytes[i * 4];
    }
    return out;
}

void FontTest::save(const std::vector<uint8_t>& picture, const std::string& name) const {
    fs::create_directories("out");
    const int rowBytes = (kWidth * 3 + 3) & ~3;
    const int size = 54 + rowBytes * kHeight;
    std::vector<uint8_t> file(size_t(size), 0);
    auto put32 = [&](int at, uint32_t v) { std::memcpy(&file[size_t(at)], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(kWidth));
    put32(22, uint32_t(kHeight));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t v = picture[size_t(kHeight - 1 - y) * kWidth + x];
            for (int c = 0; c < 3; ++c) {
                file[size_t(54 + y * rowBytes + x * 3 + c)] = v;
            }
        }
    }
    std::ofstream("out/" + name + ".bmp", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

}  // namespace corelib::testing
