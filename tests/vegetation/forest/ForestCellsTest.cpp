// Cell placement from the landscape's tree records, the block density counts and the moving window.
#include <cmath>
#include <random>

#include "ForestFixture.h"

namespace foresttest {
namespace {

constexpr uint32_t kDensity[] = {99999, 256, 128, 64, 32, 16, 8, 4, 2, 1, 0};

/// The trees a fill of cell (x, y) at this level must give, by the placement rule written out once more:
/// every step-th record, no tree (and no random number) where the ground is below zero, the last species
/// for any other number, scales from the Mersenne twister seeded with 1234.
std::vector<std::vector<SpeedTree::CInstance>> expectedFill(const FakeLand& land, int x, int y, uint32_t level,
                                                            int speciesCount) {
    std::vector<std::vector<SpeedTree::CInstance>> out(static_cast<size_t>(speciesCount));
    const std::vector<Record>& records = land.tiles.at({x, y});
    int n = int(records.size());
    const uint32_t most = kDensity[std::min<uint32_t>(level, 10)];
    float step = 1.0f;
    if (uint32_t(n) > most) {
        step = float(n) / float(most);
        n = int(most);
    }
    std::mt19937 twister(1234);
    for (int k = 0; k < n; ++k) {
        const Record& r = records[size_t(float(k) * step)];
        const float wx = r.x + 256.0f * float(x);
        const float wy = r.y + 256.0f * float(y);
        const float h = land.height(wx, wy);
        if (h < 0.0f) {
            continue;
        }
        SpeedTree::CInstance tree;
        tree.SetPos({wx, wy, h});
        tree.SetScale(float(0.8 + (double(twister()) + 0.5) / 4294967296.0 * 0.4));
        tree.SetHeading(r.heading * 0.017453292f);
        const int s = r.species >= 0 && r.species < speciesCount ? r.species : speciesCount - 1;
        out[size_t(s)].push_back(tree);
    }
    return out;
}

bool sameTrees(const std::vector<SpeedTree::CInstance>& a, const std::vector<SpeedTree::CInstance>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].GetPos() == b[i].GetPos()) || a[i].GetScale() != b[i].GetScale() ||
            a[i].GetHeadingSin() != b[i].GetHeadingSin() || a[i].GetHeadingCos() != b[i].GetHeadingCos() ||
            a[i].GetHeadingAngle() != b[i].GetHeadingAngle()) {
            return false;
        }
    }
    return true;
}

class ForestCells : public ForestTest {
protected:
    void SetUp() override {
        ForestTest::SetUp();
        land.blocks = {{1, 1}, {2, 1}};
        plantTile(40, 40, 500);
        auto& records = land.tiles[{40, 40}];
        records[2].species = 7;    // beyond the species: the last one
        records[5].species = -3;   // negative: the last one
        records[0].x = 250.0f;     // under water: no tree there
        land.height = [](float x, float y) { return std::fmod(x, 256.0f) >= 249.0f ? -1.0f : 50.0f + 0.01f * y; };
        makeForest();
        forest->AnnounceBlock(1, 1, true);
    }
};

TEST_F(ForestCells, AFillTakesEveryStepthRecordTheSameWayEveryTime) {
    for (uint32_t level : {0u, 1u, 3u, 9u, 10u, 12u}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(forest->SetCellState(40, 40, Active, level));
        const ForestCell& cell = forest->Cell(40, 40);
        const auto expected = expectedFill(land, 40, 40, level, 2);
        ASSERT_EQ(cell.instances.size(), expected.size());
        size_t placed = 0;
        for (size_t s = 0; s < expected.size(); ++s) {
            EXPECT_TRUE(sameTrees(cell.instances[s], expected[s])) << "species " << s;
            placed += cell.instances[s].size();
        }
        EXPECT_LE(placed, kDensity[std::min<uint32_t>(level, 10)]);
        const auto first = cell.instances;
        ASSERT_TRUE(forest->SetCellState(40, 40, Ready, 0));
        ASSERT_TRUE(forest->SetCellState(40, 40, Active, level));
        for (size_t s = 0; s < first.size(); ++s) {
            EXPECT_TRUE(sameTrees(cell.instances[s], first[s]));
        }
        ASSERT_TRUE(forest->SetCellState(40, 40, Ready, 0));
    }
}

TEST_F(ForestCells, TheCellBoxHoldsEveryTreeScaledAndUnscaled) {
    ASSERT_TRUE(forest->SetCellState(40, 40, Active, 0));
    const ForestCell& cell = forest->Cell(40, 40);
    SpeedTree::CExtents box;
    for (size_t s = 0; s < cell.instances.size(); ++s) {
        const SpeedTree::CExtents& extents = forest->Forest().GetSpecies(int(s))->GetExtents();
        for (const SpeedTree::CInstance& tree : cell.instances[s]) {
            box.ExpandAround(extents.ScaledAndMoved(tree.GetScale(), tree.GetPos()));
            box.ExpandAround(extents.ScaledAndMoved(1.0f, tree.GetPos()));  // as collisions see it
        }
    }
    EXPECT_TRUE(cell.box.Min() == box.Min());
    EXPECT_TRUE(cell.box.Max() == box.Max());
    EXPECT_GT(cell.box.Max().z - cell.box.Min().z, 20.0f);
}

TEST_F(ForestCells, CellStatesChangeOnlyAlongTheirRules) {
    struct Step {
        int x, y;
        ForestCellState to;
        uint32_t level;
        bool changed;
        ForestCellState after;
    };
    const Step steps[] = {
        {40, 40, Ready, 0, false, Ready},    // announced already
        {40, 40, Active, 2, true, Active},
        {40, 40, Active, 2, false, Active},  // same state and level
        {40, 40, Ready, 2, true, Ready},
        {64, 40, Active, 0, false, Empty},   // block (2, 1) not announced: not ready
        {64, 40, Ready, 0, true, Ready},
        {40, 40, Empty, 0, true, Empty},
        {40, 40, Active, 0, false, Empty},
        {100, 40, Ready, 0, false, Empty},   // outside the window
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.x << "," << s.y << " -> " << int(s.to));
        EXPECT_EQ(forest->SetCellState(s.x, s.y, s.to, s.level), s.changed);
        EXPECT_EQ(forest->Cell(s.x, s.y).state, s.after);
    }
    EXPECT_TRUE(forest->Cell(40, 40).instances.empty());
}

TEST_F(ForestCells, ABlockWithoutForestEmptiesItsCells) {
    ASSERT_TRUE(forest->SetCellState(40, 40, Active, 0));
    forest->AnnounceBlock(1, 1, false);
    EXPECT_EQ(forest->Cell(40, 40).state, Empty);
    EXPECT_TRUE(forest->Cell(40, 40).instances.empty());
}

TEST_F(ForestCells, TheDensityCountsTreesPerSixteenMetreSquare) {
    land.tiles.clear();
    land.tiles[{63, 32}] = {{0, 255.9f, 10.0f, 0}, {0, 300.0f, 10.0f, 0}, {0, -1.0f, 4.0f, 0}};
    auto& crowded = land.tiles[{32, 63}];
    for (int k = 0; k < 300; ++k) {
        crowded.push_back({0, 3.0f, 250.0f, 0});
    }
    forest->AnnounceBlock(1, 1, true);
    const std::vector<uint8_t>& density = forest->DensityBuffer();
    EXPECT_EQ(density[0 * 512 + 511], 1);   // x 255.9 of cell column 31: texel column 511
    EXPECT_EQ(density[511 * 512 + 0], 255);  // 300 trees in one square saturate
    int total = 0;
    for (uint8_t v : density) {
        total += v;
    }
    EXPECT_EQ(total, 256);  // the records outside their tile count nowhere
}

TEST_F(ForestCells, MovingTheWindowKeepsTheCellsItStillCovers) {
    ASSERT_TRUE(forest->SetCellState(40, 40, Active, 0));
    const auto placed = forest->Cell(40, 40).instances;
    forest->AnnounceBlock(2, 1, true);
    // The window covers cells 0..64; the camera one cell on moves it to 1..65.
    forest->MoveWindow(33, 32);
    EXPECT_EQ(forest->WindowX(), 1);
    EXPECT_EQ(forest->Cell(40, 40).state, Active);
    for (size_t s = 0; s < placed.size(); ++s) {
        EXPECT_TRUE(sameTrees(forest->Cell(40, 40).instances[s], placed[s]));
    }
    EXPECT_EQ(forest->Cell(65, 40).state, Ready);  // the new column, from its announced block
    EXPECT_EQ(forest->Cell(65, 20).state, Empty);  // block (2, 0) has no trees
    EXPECT_EQ(forest->Cell(0, 40).state, Empty);   // outside: the shared empty record

    forest->MoveWindow(33 + 70, 32);
    EXPECT_EQ(forest->WindowX(), 71);
    EXPECT_EQ(forest->Cell(80, 40).state, Ready);
    EXPECT_TRUE(forest->Cell(80, 40).instances.empty());
    forest->MoveWindow(33, 32);
    EXPECT_EQ(forest->Cell(40, 40).state, Ready);  // its trees went with the far move
    EXPECT_TRUE(forest->Cell(40, 40).instances.empty());

    forest->MoveWindow(5000, 5000);
    EXPECT_EQ(forest->WindowX(), 1983);
    EXPECT_EQ(forest->WindowY(), 1983);
}

}  // namespace
}  // namespace foresttest
