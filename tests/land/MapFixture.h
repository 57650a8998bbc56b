#pragma once
/// A small map written to a temporary folder with the asset writers, and a started file system to read it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "land/LandConf.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "writers/LandWriters.h"

namespace landtest {

namespace lw = assetgen::land;

/// Ground height at a global sample (32-unit grid) of the map.
using HeightFn = std::function<int(int gx, int gy)>;

/// The 257 x 257 samples of block (i, j).
inline std::vector<uint16_t> blockSamples(const HeightFn& h, int i, int j) {
    std::vector<uint16_t> out(257 * 257);
    for (int r = 0; r < 257; ++r) {
        for (int c = 0; c < 257; ++c) {
            out[size_t(r * 257 + c)] = uint16_t(int16_t(h(i * 256 + c, j * 256 + r)));
        }
    }
    return out;
}

struct MapLayout {
    int iMin = 0, jMin = 0, iMax = 1, jMax = 1;
    HeightFn heights = [](int, int) { return 0; };
    lw::HeightEncoding encoding = lw::HeightEncoding::Words;
    std::function<bool(int i, int j, int cx, int cy)> water;  ///< 2-unit cells; none when empty
};

/// The file system started before the base fixture's set-up (a device's, for a load that makes device
/// objects) and stopped after its tear-down.
template <class Base>
class LandTestOn : public Base {
protected:
    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        SFS_ClearPathMap();
        SFS_SetDirsMerged(nullptr, 0);
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        corelib::LandConf::Shutdown();
        SFS_Done();
    }

    /// Writes the map ini and the landscape cache of the layout into a folder; answers the ini's path.
    std::string writeMap(const MapLayout& layout, const std::string& folder = "map") {
        const std::filesystem::path map = m_dir.path() / folder;
        std::vector<lw::CacheBlock> blocks;
        for (int j = layout.jMin; j <= layout.jMax; ++j) {
            for (int i = layout.iMin; i <= layout.iMax; ++i) {
                lw::CacheBlock b;
                b.i = i;
                b.j = j;
                b.heights = lw::encodeHeights(blockSamples(layout.heights, i, j), layout.encoding);
                if (layout.water) {
                    b.water = lw::waterSpans([&](int cx, int cy) { return layout.water(i, j, cx, cy); });
                }
                b.types = lw::encodeByteRuns(std::vector<uint8_t>(128 * 128, 1));
                blocks.push_back(std::move(b));
            }
        }
        lw::writeFile(map / "blocks" / "landcache.dat", lw::landCache(blocks));
        lw::writeText(map / "load.ini", "[storage]\nrange " + std::to_string(layout.iMin) + " " +
                                            std::to_string(layout.jMin) + " " + std::to_string(layout.iMax) + " " +
                                            std::to_string(layout.jMax) + "\n");
        return (map / "load.ini").string();
    }

    dornel::test::TempFolder m_dir;
};

class LandTest : public LandTestOn<::testing::Test> {};

}  // namespace landtest
