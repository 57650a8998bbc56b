#pragma once
// Fonts on a created device context: the stock assets mapped as "$core", the shader and texture layers,
// a 2D camera over a small target, and the pixels read back (grey: text is drawn white on black).
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "fonts/TTGlyphFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corelib::testing {

class FontTest : public ::testing::Test {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 64;

protected:
    void SetUp() override;
    void TearDown() override;
    /// Creates the context, the draw buckets' buffers and the 2D camera.
    void openDevice();

    /// The font of a stock descriptor, or of a descriptor written here ("$core/font/<name>.font").
    TTGlyphFont* font(const std::string& name);
    void writeDescriptor(const std::string& name, const std::string& text);
    void clearBlack();
    /// Draws what was queued, then reads the target: the red channel, top row first.
    std::vector<uint8_t> grey();
    /// Writes the picture as a BMP into the build folder's out/ for a look.
    void save(const std::vector<uint8_t>& picture, const std::string& name) const;

    ContextHooks m_savedHooks;
    std::vector<TTGlyphFont*> m_fonts;
    std::vector<std::string> m_files;
};

std::u16string wide(const std::string& text);

}  // namespace corelib::testing
