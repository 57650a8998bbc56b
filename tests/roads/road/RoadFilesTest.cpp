// The editor's geometry path and the road files: CreateGeometry's sorting into block areas, Save2's road
// geometry file, Load2's misroads file (the table for blocks that load later) and the unpacked form.

#include "roads/road/RoadManager.h"

#include "RoadFixture.h"
#include "land/blocks/THFBlock.h"
#include "roads/linear/LinearObjectManager.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using roadtest::vertex;

template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

uint32_t word(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

class RoadFilesTest : public roadtest::RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        setLandscapeLinearObjectManager(&objects);
        manager = std::make_unique<RoadManager>(nullptr);
    }
    void TearDown() override {
        manager.reset();
        setLandscapeLinearObjectManager(nullptr);
        RoadFixture::TearDown();
    }

    /// Puts one road of type 0 into list 0 whose mesh is a triangle across the border of blocks (1, 2) and
    /// (2, 2), and one of type 1 inside block (1, 2); the builder hands them their meshes.
    void buildTwoRoads() {
        XMLRoadData type = manager->types.types[0];
        corelib::SplineBezier2d spline;
        manager->roads[0].push_back(std::make_unique<Road>(manager.get(), type, 0, spline, nullptr, 0));
        manager->roads[0].push_back(std::make_unique<Road>(manager.get(), manager->types.types[1], 1, spline, nullptr, 0));
        manager->setMeshBuilder([](Road& road, RoadScratchSet&, const RoadProfileMesh*, int index) {
            if (index == 0) {
                road.mesh.vertices = {vertex(16380, 16400, 2), vertex(16390, 16400, 2), vertex(16390, 16410, 2)};
            } else {
                road.mesh.vertices = {vertex(9000, 17000), vertex(9010, 17000), vertex(9010, 17010),
                                      vertex(9000, 17010)};
            }
            road.mesh.indices = index == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1, 2, 0, 2, 3};
        });
    }

    TLinearObjectManager objects;
    std::unique_ptr<RoadManager> manager;
    dornel::test::TempFolder folder;
};

TEST_F(RoadFilesTest, GeometryIsSortedByBlockAndSavedIntoTheGeometryFile) {
    const std::string path = folder.file("map.misroads");
    EXPECT_TRUE(manager->Save2(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));  // the editor flag is clear

    buildTwoRoads();
    manager->roads[0].resize(2);
    manager->Create(2, 2);  // sets the editor flag; no element, no device: no geometry yet
    manager->CreateGeometry(0, -1);
    // The border triangle went whole into both blocks; the other road's two triangles into block (1, 2).
    RoadBlockGeometry* left = manager->geometryArea(1, 2);
    RoadBlockGeometry* right = manager->geometryArea(2, 2);
    ASSERT_EQ(left->vertices.size(), 3u + 6u);
    EXPECT_EQ(left->indices[0].size(), 3u);
    EXPECT_EQ(left->indices[1], (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(right->vertices.size(), 3u);
    EXPECT_EQ(right->indices[0], (std::vector<uint32_t>{0, 1, 2}));
    // Heights got the editor's per-road offset: the stock "Road" lies 0.05 m up, road 1 0.01 m more.
    EXPECT_FLOAT_EQ(manager->road(1)->info()->zOffset, 0.03f + 0.01f);
    EXPECT_TRUE(manager->road(0)->mesh.vertices.empty());  // released after sorting
    // Both blocks are on the changed list, their staging records with editor meshes of those types.
    int changed = 0;
    for (RoadBlockMesh* r = manager->changedBlocks(); r; r = r->next) {
        ++changed;
        EXPECT_EQ(r->blockY, 2);
        EXPECT_EQ(r->editor.types, r->blockX == 1 ? (std::vector<int>{0, 1}) : (std::vector<int>{0}));
    }
    EXPECT_EQ(changed, 2);

    ASSERT_TRUE(manager->Save2(path.c_str()));
    const std::string bytes = folder.read("map.misroads");
    ASSERT_GE(bytes.size(), 18436u);
    EXPECT_EQ(word(bytes, 0), RoadManager::kGeometryMagic);
    const size_t leftEntry = 4 + (2 * 48 + 1) * 8, rightEntry = 4 + (2 * 48 + 2) * 8;
    // Records follow the changed list from its head: the block pushed last comes first.
    EXPECT_EQ(word(bytes, rightEntry), 18436u);
    const uint32_t rightSize = word(bytes, rightEntry + 4);
    EXPECT_EQ(rightSize, 4u + 3 * 16 + 128 + 3 * 4);
    EXPECT_EQ(word(bytes, leftEntry), 18436u + rightSize);
    EXPECT_EQ(word(bytes, leftEntry + 4), 4u + 9 * 16 + 128 + 9 * 4);
    roadpack::BlockMeshData back;
    ASSERT_TRUE(roadpack::DecodeBlockMesh(reinterpret_cast<const uint8_t*>(bytes.data()) + word(bytes, rightEntry),
                                          word(bytes, rightEntry + 4), 2, 2, back));
    ASSERT_EQ(back.vertices.size(), 3u);
    EXPECT_NEAR(back.vertices[0].x, 16380.0f, 1.0 / 128);
    EXPECT_NEAR(back.vertices[0].z, 2.0f, 1.0 / 128);

    // A second save without a new build writes the same file.
    ASSERT_TRUE(manager->Save2(path.c_str()));
    EXPECT_EQ(folder.read("map.misroads"), bytes);

    // Named to Load2, blocks that load later read their records from it.
    manager->Load2(path.c_str());
    EXPECT_EQ(manager->geometryPath(), path);
    const std::vector<uint8_t> record = manager->ReadGeometryRecord(2, 2);
    ASSERT_EQ(record.size(), 4u + word(bytes, rightEntry + 4));
    THFBlock block(nullptr, 2, 2);
    manager->LoadBlockRoads(block, nullptr, nullptr);
    ASSERT_TRUE(block.roads);
    EXPECT_EQ(block.roads->editor.types, (std::vector<int>{0}));
    EXPECT_FALSE(block.riverBanks);
    THFBlock empty(nullptr, 5, 5);
    manager->LoadBlockRoads(empty, nullptr, nullptr);
    EXPECT_FALSE(empty.roads);
}

TEST_F(RoadFilesTest, SavingOverTheFileInUseRefreshesItsTable) {
    const std::string path = folder.file("in use.MISROADS");
    buildTwoRoads();
    manager->Create(2, 2);
    manager->CreateGeometry(1, 1);  // only road 1, in block (1, 2)
    ASSERT_TRUE(manager->Save2(path.c_str()));
    manager->Load2(path.c_str());  // upper-case ending: a misroads file too
    EXPECT_TRUE(manager->ReadGeometryRecord(2, 2).empty());
    manager->CreateGeometry(0, -1);
    ASSERT_TRUE(manager->Save2(path.c_str()));
    EXPECT_FALSE(manager->ReadGeometryRecord(2, 2).empty());
}

// Saving over the file in use while the block reader reads a record of it: the read waits for the new table,
// so it gets the record of the new file, never the old table's place in the new bytes.
TEST_F(RoadFilesTest, ABlockReadDuringASaveOverTheFileInUseGetsAWholeRecord) {
    const std::string path = folder.file("in use.misroads");
    buildTwoRoads();
    manager->Create(2, 2);
    manager->CreateGeometry(1, 1);  // only road 1: block (1, 2) is the file's first record
    ASSERT_TRUE(manager->Save2(path.c_str()));
    manager->Load2(path.c_str());
    ASSERT_FALSE(manager->ReadGeometryRecord(1, 2).empty());
    manager->CreateGeometry(0, -1);  // now block (2, 2) comes first and block (1, 2) moves behind it
    std::vector<uint8_t> read;
    std::thread reader;
    manager->afterGeometryWritten = [&] {
        std::atomic<bool> started{false}, done{false};
        reader = std::thread([&] {
            started = true;
            read = manager->ReadGeometryRecord(1, 2);
            done = true;
        });
        while (!started) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 100 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // room for a read that does not wait
        }
    };
    ASSERT_TRUE(manager->Save2(path.c_str()));
    reader.join();
    manager->afterGeometryWritten = nullptr;
    const std::string bytes = folder.read("in use.misroads");
    const size_t entry = 4 + (2 * 48 + 1) * 8;
    const uint32_t offset = word(bytes, entry), size = word(bytes, entry + 4);
    ASSERT_GT(offset, 18436u);
    ASSERT_EQ(read.size(), size_t(size) + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data()) + 4, size), bytes.substr(offset, size));
}

TEST_F(RoadFilesTest, AFileThatCannotBeWrittenIsReportedAndNothingChanges) {
    buildTwoRoads();
    manager->Create(2, 2);
    manager->CreateGeometry(0, -1);
    dornel::test::LogCapture log(1);
    EXPECT_FALSE(manager->Save2(folder.path().string().c_str()));  // a folder
    EXPECT_TRUE(log.contains("Can't open/create file"));
}

/// An unpacked road file: entries {x, y, vertices, type entries {type, indices}}.
struct Entry {
    int32_t x, y;
    std::vector<RoadVert> vertices;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> types;
};

std::string unpacked(const std::vector<Entry>& entries, int32_t count = -1) {
    std::string out;
    put(out, count >= 0 ? count : int32_t(entries.size()));
    for (const Entry& e : entries) {
        put(out, e.x);
        put(out, e.y);
        put(out, int32_t(e.vertices.size()));
        out.append(reinterpret_cast<const char*>(e.vertices.data()), e.vertices.size() * sizeof(RoadVert));
        put(out, int32_t(e.types.size()));
        for (const auto& [type, indices] : e.types) {
            put(out, type);
            put(out, int32_t(indices.size()));
            for (uint32_t i : indices) {
                put(out, i);
            }
        }
    }
    return out;
}

TEST_F(RoadFilesTest, UnpackedFilesFillTheEditorLayerOfMisroadsFilesAndTheBlockLayerOfOthers) {
    const Entry a{4, 7, {vertex(1, 2), vertex(3, 4), vertex(5, 6)}, {{5, {0, 1, 2}}}};
    const Entry b{9, 1, {vertex(1, 2), vertex(3, 4), vertex(5, 6)}, {{3, {2, 1, 0}}, {8, {0, 1, 2}}}};
    folder.write("set.misroads", unpacked({a, b}));
    folder.write("set.roads", unpacked({a}));

    manager->Load2(folder.file("set.roads").c_str());
    EXPECT_EQ(manager->staging(4, 7)->block.types, (std::vector<int>{5}));
    manager->Load2(folder.file("set.misroads").c_str());
    EXPECT_EQ(manager->staging(4, 7)->block.types, (std::vector<int>{5}));  // the block layer stays
    EXPECT_EQ(manager->staging(4, 7)->editor.types, (std::vector<int>{5}));
    EXPECT_EQ(manager->staging(9, 1)->editor.types, (std::vector<int>{3, 8}));
    EXPECT_EQ(manager->staging(9, 1)->editor.mesh->setCount(), 2);
    EXPECT_EQ(manager->staging(9, 1)->blockX, 9);
    manager->Load2(folder.file("set.roads").c_str());
    EXPECT_TRUE(manager->staging(9, 1)->editor.types.empty());  // editor layers emptied
    EXPECT_TRUE(manager->geometryPath().empty());

    // A missing file is made empty and loads nothing.
    manager->Load2(folder.file("new.misroads").c_str());
    EXPECT_TRUE(std::filesystem::exists(folder.file("new.misroads")));
}

TEST_F(RoadFilesTest, DamagedUnpackedFilesLoadWhatComesBeforeTheDamage) {
    const Entry good{1, 1, {vertex(1, 2), vertex(3, 4), vertex(5, 6)}, {{5, {0, 1, 2}}}};
    RoadVert bad = vertex(0, 0);
    bad.z = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"block outside", unpacked({good, Entry{50, 0, {vertex(0, 0)}, {}}})},
        {"type outside", unpacked({good, Entry{2, 2, {vertex(0, 0)}, {{32, {0, 0, 0}}}}})},
        {"index beyond the vertices", unpacked({good, Entry{2, 2, {vertex(0, 0)}, {{1, {0, 0, 1}}}}})},
        {"non-finite vertex", unpacked({good, Entry{2, 2, {bad}, {}}})},
        {"more entries than bytes", unpacked({good}, 1000000)},
        {"cut short", unpacked({good, good}).substr(0, unpacked({good, good}).size() - 2)},
    };
    for (const auto& [what, bytes] : cases) {
        manager->Load2(folder.file("x.roads").c_str());  // empties what the last case loaded
        folder.write("x.roads", bytes);
        dornel::test::LogCapture log(1);
        manager->Load2(folder.file("x.roads").c_str());
        EXPECT_EQ(manager->staging(1, 1)->block.types, (std::vector<int>{5})) << what;
        EXPECT_TRUE(manager->staging(2, 2)->block.types.empty()) << what;
        EXPECT_TRUE(log.contains("is damaged")) << what;
        folder.write("x.roads", "");
    }
}

}  // namespace
