#pragma once
/// One flat block of ground at height 0, drawn by the land texture object on the HDR fixture's device: the map
/// (the block's cache, its texture cells and its plain-coloured textures) written to a temporary folder, the
/// land settings the host sets, the texture list loaded at once (not through the streaming cache) and the block
/// loaded, visible, at texture level 0. A fixture names its textures and cells in `writeTextures`.

#include "MapFixture.h"
#include "land/MapLoader.h"
#include "land/blocks/TBlockManager.h"
#include "land/textures/LandTextureObject.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"
#include "support/HdrFixture.h"
#include "support/TempFolder.h"
#include "writers/ImageWriters.h"
#include "writers/LandTexWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace landtest {

/// A texture of the map's list, one colour all over, with one sub-type throughout.
struct PlainTexture {
    std::string name;  ///< t/<name>.dds and t/<name>.sti
    uint8_t r, g, b;
    uint8_t subType = 1;
};

class FlatBlockDraw : public corelib::testing::HdrTest {
public:
    static constexpr int kWidth = HdrTest::kWidth, kHeight = HdrTest::kHeight;
    /// Texture cells of a block a side, with the border the block's texture data keeps around its 256.
    static constexpr int kCells = 272;
    static constexpr int kCellBorder = 8;

protected:
    void SetUp() override {
        HdrTest::SetUp();
        writeMap();
        corelib::renderManagerSettings().InitSliders();
        corelib::renderManagerSettings().LandShading->setState(2);
        corelib::CreateStateSliders();
        corelib::g_MegaTextureSlider->setState(0);  // opaque far ground, as the host sets it
        corelib::LandConf::Init((mapFolder() / "load.ini").string().c_str());
        m_map = std::make_unique<land::MapData>();
        m_map->storage().InitStorage();
        m_map->heightField().LoadTriangulation(0, 0, 0, 0);
        m_object = GetLandTextureObject(&m_map->heightField());
        corelib::matTextureHooks().acquireCacheEntry = nullptr;
        ASSERT_TRUE(m_object->LoadGlobalTextureList2());
        THFBlock& b = block();
        b.EnsureTextureData("test");
        m_object->onBlockLoaded(b);
        b.setLoadState(THFBlock::kLoaded);
        b.visible = true;
        b.textureLod = 0.0f;
    }
    void TearDown() override {
        DestroyLandTextureObject();
        m_map.reset();
        corelib::LandConf::Shutdown();
        HdrTest::TearDown();
    }

    /// Writes the block's texture cells and its textures below the map folder.
    virtual void writeTextures(const std::filesystem::path& map) = 0;

    std::filesystem::path mapFolder() const { return m_dir.path() / "map"; }
    THFBlock& block() { return *m_map->heightField().blocks().block(0, 0); }

    /// A 16 x 16 DDS of one colour, opaque.
    static std::string plainDds(uint8_t r, uint8_t g, uint8_t b) {
        assetgen::RgbaImage image{16, 16, {}};
        for (int k = 0; k < 16 * 16; ++k) {
            image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        }
        assetgen::DdsLayout layout;
        layout.width = layout.height = 16;
        const std::string pixels = assetgen::packDdsPixels(image, assetgen::DdsFormat::BGRA32);
        return assetgen::writeDds(layout, [&](int, int) { return pixels; });
    }
    /// The textures and the texture list naming them in order: texture k is the list's global type k.
    static void writePlainTextures(const std::filesystem::path& map, const std::vector<PlainTexture>& textures) {
        std::vector<assetgen::landtex::TextureRecord> records;
        for (size_t k = 0; k < textures.size(); ++k) {
            const PlainTexture& t = textures[k];
            const std::string base = "t/" + t.name;
            lw::writeText(map / (base + ".dds"), plainDds(t.r, t.g, t.b));
            lw::writeFile(map / (base + ".sti"), assetgen::landtex::uniformSubTypes(t.subType));
            records.push_back({int32_t(k), 0, 1.0f, 0, 0, base + ".dds"});
        }
        lw::writeFile(map / "textures.dat", assetgen::landtex::textureList(records));
    }
    /// The block's texture cells: the texture of the cell in column x and row y (border included).
    static void writeTextureCells(const std::filesystem::path& map, const std::function<uint16_t(int x, int y)>& cell) {
        std::vector<uint16_t> cells(size_t(kCells) * kCells);
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                cells[size_t(y * kCells + x)] = cell(x, y);
            }
        }
        lw::writeFile(lw::blockFile(map, "gen_tex", 0, 0), lw::encodeHeights(cells, lw::HeightEncoding::Words));
    }

    /// The mean of the texels in columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of a picture kWidth across.
    static corelib::testing::Rgba meanOf(const std::vector<corelib::testing::Rgba>& t, int x0, int y0, int x1, int y1) {
        corelib::testing::Rgba sum{0, 0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += t[size_t(y * kWidth + x)][c];
                }
            }
        }
        const float n = float((x1 - x0) * (y1 - y0));
        return {sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n};
    }
    /// With DORNEL_PICTURES naming a folder, writes the texels' colour there as a PPM file to look at.
    static void save(const std::vector<corelib::testing::Rgba>& t, const std::string& name) {
        const char* folder = std::getenv("DORNEL_PICTURES");
        if (!folder) {
            return;
        }
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (const corelib::testing::Rgba& p : t) {
            for (int c = 0; c < 3; ++c) {
                out.put(char(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255)));
            }
        }
    }

    dornel::test::TempFolder m_dir;
    std::unique_ptr<land::MapData> m_map;
    LandTextureObject* m_object = nullptr;

private:
    /// The flat block's cache and the map ini, then the fixture's textures.
    void writeMap() {
        const std::filesystem::path map = mapFolder();
        lw::CacheBlock flat;
        flat.heights = lw::encodeHeights(std::vector<uint16_t>(257 * 257, 0), lw::HeightEncoding::Words);
        flat.types = lw::encodeByteRuns(std::vector<uint8_t>(128 * 128, 1));
        lw::writeFile(map / "blocks" / "landcache.dat", lw::landCache({flat}));
        lw::writeText(map / "load.ini", "[storage]\nrange 0 0 0 0\n");
        writeTextures(map);
    }
};

}  // namespace landtest
