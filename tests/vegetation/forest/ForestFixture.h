#pragma once
// A forest over a land of the test's own (blocks with trees, tree records per tile, a ground height), with
// two species written to memory files and named by a map ini in a temporary folder: species 0 "tall"
// (20 m high, 10 m wide, one collision object, three branch levels, billboards) and species 1 "bush" (2 m,
// no collision object, no billboards).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "land/LandConf.h"
#include "sfs/SFS.h"
#include "support/TempFolder.h"
#include "vegetation/forest/ForestLand.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "writers/TreeWriter.h"

namespace foresttest {

/// One tree record as the landscape hands it.
struct Record {
    int32_t species;
    float x;
    float y;
    float heading;
};

class FakeLand : public ForestLand {
public:
    bool BlockHasTrees(int i, int j) const override { return blocks.count({i, j}) > 0; }
    int TileTrees(int tx, int ty, float* out, int maxRecords) const override {
        auto found = tiles.find({tx, ty});
        if (found == tiles.end()) {
            return 0;
        }
        int n = 0;
        for (const Record& r : found->second) {
            if (n == maxRecords) {
                break;
            }
            float* o = out + n * kRecordValues;
            std::memcpy(o, &r.species, 4);
            o[1] = r.x;
            o[2] = r.y;
            o[3] = r.heading;
            o[4] = 0.0f;
            ++n;
        }
        return n;
    }
    float GroundHeight(float x, float y) const override { return height(x, y); }

    std::set<std::pair<int, int>> blocks;
    std::map<std::pair<int, int>, std::vector<Record>> tiles;
    std::function<float(float, float)> height = [](float x, float y) { return 100.0f + 0.01f * x - 0.02f * y; };
};

inline constexpr float kFeet = 0.3048f;

/// A species description with lengths given in metres (the file holds feet).
inline assetgen::TreeSpeciesDesc speciesDesc(float height, float halfWidth, bool collision, bool billboards,
                                             int branchLevels) {
    assetgen::TreeSpeciesDesc d;
    d.extents = {-halfWidth / kFeet, -halfWidth / kFeet, 0.0f, halfWidth / kFeet, halfWidth / kFeet, height / kFeet};
    d.profile = {60.0f / kFeet, 200.0f / kFeet, 400.0f / kFeet, 1500.0f / kFeet};
    d.wind = {1, 0, 0, 0.3f, 0.9f, 2.6f, 1.4f, 0.35f, 0.25f, 0.08f, 0.12f, 0.6f, 0.3f, 0.5f, 3, 0.05f, 4, 0.12f, 0.5f};
    d.materials.resize(1);
    if (collision) {
        d.collision.push_back({0, 0, height * 0.3f / kFeet, 1.0f / kFeet});
    }
    if (billboards) {
        d.billboardWidth = 2 * halfWidth / kFeet;
        d.billboardTop = height / kFeet;
        d.billboardImages.push_back({0, 0, 1, 1});
    }
    for (int level = 0; level < branchLevels; ++level) {
        assetgen::TreeTriangleLevelDesc t;
        t.vertexCount = 3;
        t.indices = {0, 1, 2};
        t.calls.push_back({0, 0, 3, 0, 3});
        t.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1};
        t.normals.assign(9, 128);
        t.tangents.assign(9, 128);
        t.uv.assign(6, 0.5f);
        d.branches.push_back(t);
    }
    return d;
}

class ForestTest : public ::testing::Test {
protected:
    static constexpr const char* kTall = "$core/tests/forest/Tall.srt";
    static constexpr const char* kBush = "$core/tests/forest/Bush.srt";

    void SetUp() override {
        ASSERT_EQ(SFS_Init(), 1);
        SFS_ClearPathMap();
        SFS_SetDirsMerged(nullptr, 0);
        putFile(kTall, assetgen::writeTreeSpecies(speciesDesc(20.0f, 5.0f, true, true, 3)));
        putFile(kBush, assetgen::writeTreeSpecies(speciesDesc(2.0f, 1.0f, false, false, 0)));
        useTreeList("Tree0 " + std::string(kTall) + "\nTree1 " + kBush + "\n" + emptySlots(2, 7));
    }
    void TearDown() override {
        forest.reset();
        for (const std::string& name : m_files) {
            SFS_delMemFile(name.c_str());
        }
        corelib::LandConf::Shutdown();
        SFS_Done();
    }

    void putFile(const std::string& name, const std::string& bytes) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        m_files.push_back(name);
    }
    /// "TreeN" lines without a value, which empty the default slots first..last-1.
    static std::string emptySlots(int first, int last) {
        std::string lines;
        for (int i = first; i < last; ++i) {
            lines += "Tree" + std::to_string(i) + "\n";
        }
        return lines;
    }
    /// A map ini whose "[TREES]" section holds these lines (no section when null).
    void useTreeList(const std::string& lines, bool section = true) {
        std::string text = "[storage]\nrange 0 0 0 0\n";
        if (section) {
            text += "[TREES]\n" + lines;
        }
        m_folder.write("map/load.ini", text);
        corelib::LandConf::Init(m_folder.file("map/load.ini").c_str());
    }
    void makeForest() { forest = std::make_unique<SpeedTree_Wrapper>(land); }

    /// n records spread over tile (tx, ty) on a fixed pattern, species alternating.
    void plantTile(int tx, int ty, int n, int speciesCycle = 2) {
        auto& records = land.tiles[{tx, ty}];
        for (int k = 0; k < n; ++k) {
            records.push_back({k % speciesCycle, float((k * 37) % 251) + 0.5f, float((k * 53) % 241) + 0.25f,
                               float((k * 29) % 360)});
        }
    }

    FakeLand land;
    std::unique_ptr<SpeedTree_Wrapper> forest;
    dornel::test::TempFolder m_folder;
    std::vector<std::string> m_files;
};

}  // namespace foresttest
