// The 2D navigation map on a created device: the tile grid laid out from the corner tile's name, the world
// and pixel mapping of the tiles against their closed form, the streaming of tiles around the view, and a
// drawn map read back pixel by pixel (each tile's colour where its world square falls, south edge down).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "frame/hdr/HDR.h"
#include "land/land2d/Land2D.h"
#include "render/Camera.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"

namespace landtest {
namespace {

namespace fs = std::filesystem;
using corelib::Land2D;

constexpr int kWidth = 192;
constexpr int kHeight = 128;
constexpr int kTilePixels = 32;
constexpr int kSouthBand = 4;  ///< white rows along each tile's south edge

/// The plain colour of tile (row, column); its first rows (v = 0, the south edge) are white.
std::array<uint8_t, 3> tileColour(int row, int column) {
    return {uint8_t(30 + 50 * column), uint8_t(30 + 60 * row), 160};
}

std::string tileFile(int row, int column) {
    assetgen::RgbaImage image{kTilePixels, kTilePixels, {}};
    const std::array<uint8_t, 3> c = tileColour(row, column);
    for (int y = 0; y < kTilePixels; ++y) {
        for (int x = 0; x < kTilePixels; ++x) {
            const bool band = y < kSouthBand;
            image.rgba.insert(image.rgba.end(), {band ? uint8_t(255) : c[0], band ? uint8_t(255) : c[1],
                                                 band ? uint8_t(255) : c[2], 255});
        }
    }
    assetgen::TgaOptions options;
    options.topFirst = true;
    return assetgen::writeTga(image, options);
}

class Land2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHooks = corelib::g_contextHooks;
        dornel::test::installRenderCoreHooks();
        dornel::test::mapStockAssets();
        corelib::Context::initStartUp();
        ASSERT_NO_FATAL_FAILURE(dornel::test::openOffscreen(u"land2d test", kWidth, kHeight));
        corelib::Cam.SetProjection_Ortho2D(0.0f, 0.0f, float(kWidth), float(kHeight), -1.0f, 1.0f,
                                           corelib::PROJECTION_2D);
        corelib::Camera::ApplyCurrentToContext();
    }
    void TearDown() override {
        dornel::test::closeOffscreen();
        corelib::g_contextHooks = m_savedHooks;
        ::SFS_ClearPathMap();
    }
    /// Tiles of rows 0..lastRow and columns 0..lastColumn at a level; the corner tile's path.
    std::string writeTiles(int level, int lastRow, int lastColumn, const std::string& folder = "navmap") {
        for (int r = 0; r <= lastRow; ++r) {
            for (int c = 0; c <= lastColumn; ++c) {
                char name[64];
                std::snprintf(name, sizeof name, "%s/m%d_%02d-%02d.tga", folder.c_str(), level, r, c);
                m_dir.write(name, tileFile(r, c));
            }
        }
        char corner[64];
        std::snprintf(corner, sizeof corner, "%s/m%d_%02d-%02d.tga", folder.c_str(), level, lastRow, lastColumn);
        return m_dir.file(corner);
    }
    /// The screen after drawing, top row first, as red, green, blue bytes.
    std::vector<std::array<uint8_t, 3>> draw(Land2D& map, float scale, float xOffset, float yOffset) {
        corelib::d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
        map.prerender(scale, xOffset, yOffset, float(kWidth), 0.0f, float(kHeight), 0.0f);
        map.renderWorld();
        corelib::Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(kWidth, kHeight);
        std::vector<std::array<uint8_t, 3>> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = {bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i]};  // read back as blue, green, red
        }
        return out;
    }
    static void save(const std::vector<std::array<uint8_t, 3>>& pixels, const std::string& name) {
        fs::create_directories("out");
        std::ofstream out("out/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (const auto& p : pixels) {
            out.write(reinterpret_cast<const char*>(p.data()), 3);
        }
    }

    corelib::ContextHooks m_savedHooks;
    dornel::test::TempFolder m_dir;
};

TEST_F(Land2DTest, CornerTileNameLaysOutTheGrid) {
    const std::string corner = m_dir.file("navmap/m3_07-05.tga");
    m_dir.write("navmap/m3_07-05.tga", tileFile(7, 5));
    Land2D map;
    ASSERT_TRUE(map.init(corner.c_str(), 0.0, 0.0));
    EXPECT_TRUE(map.destroyed());
    ASSERT_TRUE(map.reload());
    EXPECT_FALSE(map.destroyed());
    EXPECT_EQ(map.level(), 3);
    EXPECT_EQ(map.tilesY(), 8);
    EXPECT_EQ(map.tilesX(), 6);
    EXPECT_EQ(map.WorldDx, 65536.0);
    EXPECT_EQ(map.WorldDy, 65536.0);
    EXPECT_EQ(map.tileIndex(7, 5), 5);
    EXPECT_NE(map.tile(5), nullptr);
    EXPECT_EQ(map.loadedTiles(), 1);
    EXPECT_EQ(map.tileName(2, 4), m_dir.file("navmap/m3_02-04.tga"));
    EXPECT_EQ(map.pixelsX(), 1536);
    EXPECT_EQ(Land2D::insets()[0], 0.0f);
    EXPECT_EQ(Land2D::insets()[1], 1.0f);
    map.freeTextures(true);
    EXPECT_TRUE(map.destroyed());
    EXPECT_EQ(map.loadedTiles(), 0);
}

TEST_F(Land2DTest, ReloadFailuresLeaveNoTable) {
    m_dir.write("maps/m0_00-00.tga", tileFile(0, 0));
    m_dir.write("navmap/m99_00-00.tga", tileFile(0, 0));  // a tile that loads, under a name that is no map's
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"no navmap in the name", m_dir.file("maps/m0_00-00.tga")},
        {"a missing corner tile", m_dir.file("navmap/m0_01-01.tga")},
        {"no name", ""},
        {"a row past two digits", m_dir.file("navmap/m0_99999999-00.tga")},
        {"a column past two digits", m_dir.file("navmap/m0_00-2147483647.tga")},
        {"a level past one digit", m_dir.file("navmap/m99_00-00.tga")},
    };
    for (const auto& c : cases) {
        Land2D map;
        map.init(c.name.c_str(), 1000.0, 1000.0);
        EXPECT_FALSE(map.reload()) << c.what;
        EXPECT_TRUE(map.destroyed()) << c.what;
        if (!c.name.empty()) {
            EXPECT_EQ(map.WorldDx, 1.0) << c.what;
            EXPECT_EQ(map.WorldDy, 1.0) << c.what;
        }
        map.prerender(1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f);  // draws nothing, and does not fail
        EXPECT_TRUE(map.visibleTiles().empty()) << c.what;
        map.renderWorld();
    }
}

TEST_F(Land2DTest, DrawnMapPutsEachTileOnItsWorldSquare) {
    const std::string corner = writeTiles(0, 2, 3);  // 3 rows, 4 columns
    Land2D map;
    map.init(corner.c_str(), 0.0, 0.0);
    // A 48-pixel tile: world (8192 + 8192 c, 8192 + 8192 r) lands at pixel (48 c, 48 r) from the lower left,
    // shifted by the camera's offset of one tile to the west and half a tile to the south.
    const float scale = 48.0f / 8192.0f;
    const float xOffset = 8192.0f + 8192.0f, yOffset = 8192.0f + 4096.0f;
    const auto pixels = draw(map, scale, xOffset, yOffset);
    save(pixels, "land2d_map");
    ASSERT_FALSE(map.destroyed());
    int checked = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            // The pixel's centre in world units.
            const double sx = px + 0.5, sy = kHeight - py - 0.5;
            const double wx = sx / scale + xOffset, wy = sy / scale + yOffset;
            const double cf = (wx - 8192.0) / 8192.0, rf = (wy - 8192.0) / 8192.0;
            const int c = int(std::floor(cf)), r = int(std::floor(rf));
            const double inTileY = (rf - r) * 48.0, inTileX = (cf - c) * 48.0;
            if (inTileY < 1 || inTileY > 47 || inTileX < 1 || inTileX > 47 || std::fabs(inTileY - 6) < 1.5) {
                continue;  // keep clear of the tile edges and the band's edge
            }
            std::array<uint8_t, 3> expected = {0, 0, 0};
            if (r >= 0 && r <= 2 && c >= 0 && c <= 3) {
                const std::array<uint8_t, 3> t = tileColour(r, c);
                expected = inTileY < 6 ? std::array<uint8_t, 3>{255, 255, 255} : t;
            }
            const auto& got = pixels[size_t(py) * kWidth + px];
            for (int k = 0; k < 3; ++k) {
                ASSERT_NEAR(got[k], expected[k], 3) << "pixel " << px << ", " << py << " tile " << r << ", " << c;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, kWidth * kHeight / 2);
    // Columns 1..3 of rows 0..2 fill the view; column 0 ends on its west edge and counts as in view.
    EXPECT_EQ(map.visibleTiles().size(), 12u);
}

TEST_F(Land2DTest, TilesFarOutOfViewAreReleased) {
    const std::string corner = writeTiles(0, 0, 5);  // one row of 6 tiles
    Land2D map;
    map.init(corner.c_str(), 0.0, 0.0);
    const float scale = 32.0f / 8192.0f;  // 32 pixels a tile: all six fit in the 192-pixel view
    map.prerender(scale, 8192.0f, 8192.0f, float(kWidth), 0.0f, float(kHeight), 0.0f);
    EXPECT_EQ(map.visibleTiles().size(), 6u);
    EXPECT_EQ(map.loadedTiles(), 6);
    // A view 40 pixels wide: tiles 0 and 1 in it, tile 2 within a tile of its edge, tiles 3..5 further out.
    map.prerender(scale, 8192.0f, 8192.0f, 40.0f, 0.0f, float(kHeight), 0.0f);
    EXPECT_EQ(map.visibleTiles(), (std::vector<int>{0, 1}));
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(map.tile(c) != nullptr, c <= 2) << "tile " << c;
    }
    // The rows go the same way: a view far to the north releases the whole row.
    map.prerender(scale, 8192.0f, 8192.0f - 8192.0f * 10, float(kWidth), 0.0f, float(kHeight), 0.0f);
    EXPECT_EQ(map.loadedTiles(), 0);
    EXPECT_TRUE(map.visibleTiles().empty());
    // Without a landscape the clip rectangle is the camera's.
    map.prerender(scale, 0.0f, 0.0f, 11.0f, -12.0f, 13.0f, -14.0f);
    const float* clip = Land2D::clipRectangle();
    EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{11.0f, -12.0f, 13.0f, -14.0f}));
}

TEST_F(Land2DTest, ReloadingALargerMapAndSecondMapsShareTheProgram) {
    const std::string small = writeTiles(0, 0, 0, "navmap_a");
    const std::string large = writeTiles(0, 2, 2, "navmap_b");
    Land2D map;
    map.init(small.c_str(), 0.0, 0.0);
    const float scale = 16.0f / 8192.0f;
    map.prerender(scale, 8192.0f, 8192.0f, float(kWidth), 0.0f, float(kHeight), 0.0f);
    EXPECT_EQ(map.visibleTiles().size(), 1u);
    map.init(large.c_str(), 0.0, 0.0);
    ASSERT_TRUE(map.reload());
    map.prerender(scale, 8192.0f, 8192.0f, float(kWidth), 0.0f, float(kHeight), 0.0f);
    EXPECT_EQ(map.visibleTiles().size(), 9u);
    {
        Land2D other;
        other.init(small.c_str(), 0.0, 0.0);
        other.prerender(scale, 8192.0f, 8192.0f, float(kWidth), 0.0f, float(kHeight), 0.0f);
    }
    // The first map still draws after the second one went.
    const auto pixels = draw(map, scale, 8192.0f, 8192.0f);
    const std::array<uint8_t, 3> t = tileColour(2, 2);
    const auto& centre = pixels[size_t(kHeight - 1 - (16 * 2 + 8)) * kWidth + 16 * 2 + 8];
    EXPECT_NEAR(centre[0], t[0], 3);
    EXPECT_NEAR(centre[1], t[1], 3);
    EXPECT_NEAR(centre[2], t[2], 3);
}

}  // namespace
}  // namespace landtest
