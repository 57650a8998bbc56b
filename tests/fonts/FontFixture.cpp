/*
 * Brings up an offscreen device with code pages, stock assets and a 2D camera before each font
 * test, and takes it all down afterwards. Tests write descriptors as memory files, load fonts by
 * name, draw, and read the target back as one byte per pixel. Fonts and files are collected in
 * lists that TearDown empties, fonts first, while the device and the code pages are still there.
 */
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
#include "support/OffscreenContext.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace corelib::testing {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Widens each byte to one UTF-16 unit without decoding UTF-8; through unsigned char, 0xE9 becomes
// 0x00E9 and not 0xFFE9.
std::u16string wide(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) {
        out += static_cast<char16_t>(c);
    }
    return out;
}

void FontTest::SetUp() {
    // Saved before any step of the set-up can change the hooks; TearDown puts this copy back.
    m_savedHooks = g_contextHooks;
    dornel::test::installRenderCoreHooks();
    CodePage::Start();
    dornel::test::mapStockAssets();
    Context::initStartUp();
    openDevice();
}

// Apart from SetUp so that a test can destroy the context and open it again.
void FontTest::openDevice() {
    ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"font test", kWidth, kHeight));
    ASSERT_TRUE(GetRenderQueue().CreateDynamicBuffers());
    // One unit is one pixel of the target.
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
    dornel::test::closeOffscreen();
    g_contextHooks = m_savedHooks;
    CodePage::Stop();
    SFS_ClearPathMap();
}

// The fixture keeps the reference and unlinks it in TearDown, so a test that unlinks the font
// itself must first take it out of m_fonts. A font of another kind is released at once and gives
// null.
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
    const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = bytes[i * 4];
    }
    return out;
}

void FontTest::save(const std::vector<uint8_t>& picture, const std::string& name) const {
    fs::create_directories("out");
    // BMP rows are padded to a multiple of 4 bytes; 256 pixels make 768, which needs no padding.
    const int rowBytes = (kWidth * 3 + 3) & ~3;
    // 54 is the 14-byte file header and the 40-byte info header.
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
            // A BMP of positive height starts with its bottom row, the picture with its top one: y
            // = 0 takes row 63.
            const uint8_t v = picture[size_t(kHeight - 1 - y) * kWidth + x];
            for (int c = 0; c < 3; ++c) {
                file[size_t(54 + y * rowBytes + x * 3 + c)] = v;
            }
        }
    }
    std::ofstream("out/" + name + ".bmp", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

}  // namespace corelib::testing
