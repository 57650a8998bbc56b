// The per-frame update over the cell window: levels by ring, visibility, the level-of-detail records, the
// parallel run against the one-thread run, turning away and back, and the billboard stores it keeps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "ForestFixture.h"
#include "platform/tasks/Tasks.h"
#include "vegetation/forest/ForestLod.h"
#include "vegetation/trees/RecordingVertexArrays.h"

namespace foresttest {
namespace {

/// A camera facing +x (sign 1) or -x (sign -1) sees the boxes reaching into that half.
struct HalfSpace {
    double x;
    int sign;
    // The signature takes the state as void* so that update() can pass this function and its
    // HalfSpace to UpdateCellsAt as a plain callback. Both comparisons are strict: a box that only
    // touches the plane is out, and a box that straddles it is seen with either sign.
    static bool test(const float min[3], const float max[3], void* self) {
        const auto& h = *static_cast<const HalfSpace*>(self);
        return h.sign > 0 ? max[0] > h.x : min[0] < h.x;
    }
};

/// One chosen tree, comparable whatever order the tasks appended it in.
using TreeKey = std::tuple<size_t, float, float, float, float, float, float, float, float, float, int, int, int, int>;

// Flattens the records of all species into one sorted list. The species index leads the key, so
// trees of two species with equal numbers still differ. The floats are compared exactly, so two
// runs match only if they agree to the bit.
std::vector<TreeKey> chosenTrees(const MySForestCullResults& cull) {
    std::vector<TreeKey> out;
    for (size_t s = 0; s < cull.SpeciesCount(); ++s) {
        for (const SpeedTree::SInstanceLod& r : cull.Lods(s)) {
            const SpeedTree::Vec3& p = r.instance.GetPos();
            out.emplace_back(s, p.x, p.y, p.z, r.instance.GetScale(), r.distanceSquared, r.lod, r.fades[0],
                             r.fades[1], r.fades[2], r.snapshot.levels[0], r.snapshot.levels[1],
                             r.snapshot.levels[2], r.snapshot.levels[3]);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Turns a list of cell pointers into keys that can be compared between two forests, whose cells
// have different addresses. The window is walked row by row, so the keys come out in a fixed order
// without sorting. A cell listed twice gives one key, and a cell outside the window gives none.
std::vector<int32_t> cellKeys(const SpeedTree_Wrapper& forest, const ConcurrentVector<ForestCell*>& cells) {
    std::vector<int32_t> keys;
    for (int r = 0; r < SpeedTree_Wrapper::kWindow; ++r) {
        for (int c = 0; c < SpeedTree_Wrapper::kWindow; ++c) {
            const int x = forest.WindowX() + c;
            const int y = forest.WindowY() + r;
            if (std::find(cells.begin(), cells.end(), &forest.Cell(x, y)) != cells.end()) {
                keys.push_back(ForestCell::Key(x, y));
            }
        }
    }
    return keys;
}

/// Every billboard record of a store, sorted; the zero records of small gaps draw nothing and are left out.
std::vector<std::string> billboardRecords(const TSolidMemList& store) {
    std::vector<std::string> out;
    const std::string zero(16, '\0');
    // A record is 16 bytes. The bound at + 16 keeps the last read inside the used bytes, and an
    // empty store gives an empty list.
    for (uint32_t at = 0; at + 16 <= store.GetUsedBytes(); at += 16) {
        std::string record(reinterpret_cast<const char*>(store.GetBytes()) + at, 16);
        if (record != zero) {
            out.push_back(record);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ForestUpdate : public ForestTest {
protected:
    static constexpr int kCameraCell = 40;
    void SetUp() override {
        ForestTest::SetUp();
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                land.blocks.insert({i, j});
            }
        }
        // The third argument varies from tile to tile between 30 and 69: for tile (28, 28) it is
        // 30 + 224 % 40 = 54, for tile (29, 28) it is 30 + 231 % 40 = 61.
        for (int ty = 28; ty < 52; ++ty) {
            for (int tx = 28; tx < 52; ++tx) {
                plantTile(tx, ty, 30 + (tx * 7 + ty) % 40);
            }
        }
    }
    // Builds a forest apart from the fixture's own, so a test can run two over the same land, each
    // with its own history of updates.
    std::unique_ptr<SpeedTree_Wrapper> announcedForest() {
        auto f = std::make_unique<SpeedTree_Wrapper>(land);
        for (const auto& b : land.blocks) {
            f->AnnounceBlock(b.first, b.second, true);
        }
        return f;
    }
    // Runs one whole frame: first the cells, then the billboard stores. The tests read the stores
    // only after both steps. The camera stands at x = 40 * 256 + 128 = 10368, and the half-space
    // plane passes through it, so sign alone decides which side is seen.
    void update(SpeedTree_Wrapper& f, int sign, double z = 120.0, int setting = 4) {
        const double camera[3] = {kCameraCell * 256.0 + 128.0, kCameraCell * 256.0 + 100.0, z};
        HalfSpace half{camera[0], sign};
        f.UpdateCellsAt(camera, setting, HalfSpace::test, &half);
        f.UpdateBillboardInstances();
    }
};

TEST_F(ForestUpdate, LevelsFollowTheRingsAroundTheCamera) {
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    // The distances sit in pairs on both sides of each level change: 7 and 8, 15 and 16, 23 and
    // 24, 30 and 31. At setting 4 a level spans eight cells, except that the outermost ring, 31,
    // already has level 4.
    const int distances[] = {0, 7, 8, 15, 16, 23, 24, 30, 31};
    const uint32_t full[] = {0, 0, 1, 1, 2, 2, 3, 3, 4};
    const uint32_t medium[] = {3, 3, 4, 4, 5, 5, 6, 6, 7};
    // Setting 1 shifts the levels by three, so ring 0 goes from 0 to 3 and ring 31 from 4 to 7. It
    // runs second, on cells that are already active, so it also checks that an active cell takes a
    // new level.
    for (int setting : {4, 1}) {
        update(*forest, 1, 120.0, setting);
        for (size_t k = 0; k < std::size(distances); ++k) {
            const ForestCell& cell = forest->Cell(kCameraCell + distances[k], kCameraCell);
            EXPECT_EQ(cell.state, Active) << distances[k];
            EXPECT_EQ(cell.level, setting == 4 ? full[k] : medium[k]) << "setting " << setting << ", ring "
                                                                       << distances[k];
        }
        EXPECT_EQ(forest->Cell(kCameraCell + 32, kCameraCell).state, Ready);  // out of range
    }
    // The bounds include the outermost active ring: cells 9 to 71 around camera cell 40.
    const auto bounds = forest->ActiveBounds();
    EXPECT_EQ(bounds[0], kCameraCell - 31);
    EXPECT_EQ(bounds[2], kCameraCell + 31);
    for (double wild : {1e300, -1e300, std::nan("")}) {  // a camera nowhere in the world sees no tree
        const double camera[3] = {wild, wild, wild};
        // No visibility test is passed, so the empty result must come from the position and not
        // from a half-space.
        forest->UpdateCellsAt(camera, 4, nullptr, nullptr);
        EXPECT_TRUE(chosenTrees(forest->CullResults()).empty());
        // A normal frame after each wild one makes the window active again, so each wild camera
        // starts from a forest that has trees to drop.
        update(*forest, 1, 120.0, 4);
    }
    // The range is 32 cells of 256, which is 8192. The cells fall back to Ready, the state of an
    // announced cell out of range, and not to Empty as they do after ReleaseAll.
    update(*forest, 1, 8192.0 + 1.0);  // above the range: every tree goes
    for (int d = -31; d <= 31; ++d) {
        EXPECT_EQ(forest->Cell(kCameraCell + d, kCameraCell).state, Ready);
    }
    EXPECT_TRUE(chosenTrees(forest->CullResults()).empty());
}

TEST_F(ForestUpdate, RecordsHoldTheLevelsOfTheTreesInView) {
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    update(*forest, 1);
    const MySForestCullResults& cull = forest->CullResults();
    ASSERT_GT(cull.visibleCells.size(), 0u);
    const double camera[3] = {kCameraCell * 256.0 + 128.0, kCameraCell * 256.0 + 100.0, 120.0};
    // Counted independently of the records: the trees of the visible cells, over both species,
    // that lie nearer than the final billboard distance.
    size_t expected = 0;
    for (size_t s = 0; s < 2; ++s) {
        const SpeedTree::CCore& species = *forest->Forest().GetSpecies(int(s));
        for (const ForestCell* cell : cull.visibleCells) {
            EXPECT_GT(cell->box.Max().x, camera[0]);
            for (const SpeedTree::CInstance& t : cell->instances[s]) {
                const double dx = t.GetPos().x - camera[0], dy = t.GetPos().y - camera[1], dz = t.GetPos().z - camera[2];
                // billboardFinal is compared with a squared distance, so no root is taken. A tree
                // exactly at the limit gets no record. The sum is formed in double and narrowed to
                // float only for the comparison.
                expected += float(dx * dx + dy * dy + dz * dz) < species.GetLodProfile().billboardFinal ? 1 : 0;
            }
        }
        for (const SpeedTree::SInstanceLod& r : cull.Lods(s)) {
            // Level and snapshot are worked out again from the record's own distance, so a record
            // whose fields disagree with each other fails here. The number of records is checked
            // separately below.
            EXPECT_FLOAT_EQ(r.lod, forest::LodValue(species.GetLodProfile(), r.distanceSquared));
            SpeedTree::SLodSnapshot snapshot;
            species.ComputeLodSnapshot(r.lod, snapshot);
            EXPECT_EQ(r.snapshot.levels, snapshot.levels);
        }
    }
    EXPECT_EQ(chosenTrees(cull).size(), expected);
    // The forest has just had its first update, so nothing was visible before and the two lists
    // must name the same cells.
    EXPECT_EQ(cellKeys(*forest, cull.newlyVisibleCells), cellKeys(*forest, cull.visibleCells));
}

TEST_F(ForestUpdate, TheParallelUpdateEqualsTheOneThreadRun) {
    auto parallel = announcedForest();
    auto single = announcedForest();
    // The first turn fills both forests from nothing; the second and third work on what the
    // earlier ones left, where a difference in kept state would show.
    for (int sign : {1, -1, 1}) {
        update(*parallel, sign);
        {
            // The limit lasts to the end of this inner block, so the parallel update of the next
            // round runs without it.
            dornel::platform::tasks::ThreadLimit one(1);
            update(*single, sign);
        }
        EXPECT_EQ(chosenTrees(parallel->CullResults()), chosenTrees(single->CullResults()));
        EXPECT_EQ(cellKeys(*parallel, parallel->CullResults().visibleCells),
                  cellKeys(*single, single->CullResults().visibleCells));
        EXPECT_EQ(parallel->ActiveBounds(), single->ActiveBounds());
        // Records are compared as a sorted set, so the two stores may hold their blocks in a
        // different order.
        EXPECT_EQ(billboardRecords(parallel->GetBillboardStore(0)), billboardRecords(single->GetBillboardStore(0)));
    }
}

TEST_F(ForestUpdate, TurningAwayAndBackGivesTheSameTrees) {
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    update(*forest, 1);
    const auto trees = chosenTrees(forest->CullResults());
    const auto billboards = billboardRecords(forest->GetBillboardStore(0));
    size_t billboarded = 0;
    for (const ForestCell* cell : forest->CullResults().visibleCells) {
        // No distance is checked here: a tall tree close to the camera has a billboard record as
        // well.
        billboarded += cell->instances[0].size();
    }
    EXPECT_EQ(billboards.size(), billboarded);  // one record for each tall tree of a visible cell
    EXPECT_EQ(forest->GetBillboardStore(1).GetUsedBytes(), 0u);  // the bush has no billboards

    update(*forest, -1);
    // Guards the comparison that follows: if turning changed nothing, getting the same trees back
    // would prove nothing.
    EXPECT_NE(chosenTrees(forest->CullResults()), trees);
    update(*forest, 1);
    EXPECT_EQ(chosenTrees(forest->CullResults()), trees);
    EXPECT_EQ(billboardRecords(forest->GetBillboardStore(0)), billboards);  // no lost and no ghost records
}

TEST_F(ForestUpdate, FlyingOffAndBackGivesTheSameTrees) {
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    update(*forest, 1);
    const auto trees = chosenTrees(forest->CullResults());
    const auto billboards = billboardRecords(forest->GetBillboardStore(0));
    // This point is 260 cells east and 240 north of the usual camera cell, far beyond the 31
    // rings, so no cell of the first view stays in range.
    const double away[3] = {300 * 256.0, 280 * 256.0, 120.0};
    HalfSpace half{away[0], 1};
    forest->UpdateCellsAt(away, 4, HalfSpace::test, &half);
    forest->UpdateBillboardInstances();
    EXPECT_TRUE(chosenTrees(forest->CullResults()).empty());
    EXPECT_EQ(forest->GetBillboardStore(0).GetUsedBytes(), 0u);  // the cells left behind gave theirs back
    // No block is announced again before the return, so the forest must have kept what it was
    // told, unlike after ReleaseAll.
    update(*forest, 1);
    EXPECT_EQ(chosenTrees(forest->CullResults()), trees);
    EXPECT_EQ(billboardRecords(forest->GetBillboardStore(0)), billboards);
}

TEST_F(ForestUpdate, ADeviceReleaseEmptiesEveryCell) {
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    update(*forest, 1);
    forest->ReleaseAll();
    forest->AnnounceBlock(1, 1, true);  // between release and restore: nothing to touch but the cells
    forest->RemoveBlock(1, 1);
    for (int d = -31; d <= 31; ++d) {
        EXPECT_EQ(forest->Cell(kCameraCell + d, kCameraCell).state, Empty);
    }
    EXPECT_EQ(forest->GetBillboardStore(0).GetUsedBytes(), 0u);
    // InitShaders is the restore step. It brings back what drawing needs but no trees, which the
    // empty result below confirms.
    forest->InitShaders();
    update(*forest, 1);
    EXPECT_TRUE(chosenTrees(forest->CullResults()).empty());  // nothing until blocks are announced again
    forest->AnnounceBlock(1, 1, true);
    update(*forest, 1);
    EXPECT_FALSE(chosenTrees(forest->CullResults()).empty());
}

}  // namespace
}  // namespace foresttest

namespace foresttest {
namespace {

TEST_F(ForestUpdate, ADeviceReleaseGivesBackEveryBufferAndTheRestoreMakesTheInstancingBuffersAgain) {
    // Made before the forest, so that it counts the vertex buffers from the start.
    SpeedTree::testing::RecordingVertexArrays device;
    makeForest();
    for (const auto& b : land.blocks) {
        forest->AnnounceBlock(b.first, b.second, true);
    }
    update(*forest, 1);
    // There is one instancing buffer for each species slot and level, including the slots that no
    // planted species uses.
    const int instancing = SpeedTree_Wrapper::kMaxSpecies * SpeedTree_Wrapper::kLevels;
    ASSERT_NE(forest->GetBillboardStore(0).GetVertexBuffer(), nullptr);
    EXPECT_EQ(device.liveVertexBuffers, instancing + 1);  // and the tall species' billboard store
    forest->ReleaseAll();
    EXPECT_EQ(device.liveVertexBuffers, 0);
    forest->InitShaders();
    // The billboard buffer is not back yet. It returns only when an update finds trees again, as
    // the end of the test checks.
    EXPECT_EQ(device.liveVertexBuffers, instancing);
    for (int s = 0; s < SpeedTree_Wrapper::kMaxSpecies; ++s) {
        for (int l = 0; l < SpeedTree_Wrapper::kLevels; ++l) {
            EXPECT_NE(forest->GetInstancingBuffer(s, l).GetVertexBuffer(), nullptr);
        }
    }
    forest->AnnounceBlock(1, 1, true);
    update(*forest, 1);
    EXPECT_NE(forest->GetBillboardStore(0).GetVertexBuffer(), nullptr);
}

}  // namespace
}  // namespace foresttest
