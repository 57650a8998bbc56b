// Tree collision against brute force over the trees of the visible cells, crowns and bushes included.
#include <cmath>
#include <optional>
#include <random>

#include "ForestFixture.h"

namespace foresttest {
namespace {

struct Box {
    double min[3], max[3];
};

/// The first tree, in the order of the visible cells and their species, whose unscaled box the sphere
/// touches; species without collision objects are never hit.
std::optional<Box> bruteForce(const SpeedTree_Wrapper& forest, const double c[3], double radius) {
    for (const ForestCell* cell : forest.CullResults().visibleCells) {
        for (size_t s = 0; s < cell->instances.size(); ++s) {
            const SpeedTree::CCore& species = *forest.Forest().GetSpecies(int(s));
            if (species.GetNumCollisionObjects() == 0) {
                continue;
            }
            for (const SpeedTree::CInstance& tree : cell->instances[s]) {
                Box b;
                double d2 = 0;
                for (int a = 0; a < 3; ++a) {
                    b.min[a] = double(species.GetExtents().Min()[a]) + tree.GetPos()[a];
                    b.max[a] = double(species.GetExtents().Max()[a]) + tree.GetPos()[a];
                    const double out = c[a] < b.min[a] ? b.min[a] - c[a] : c[a] > b.max[a] ? c[a] - b.max[a] : 0.0;
                    d2 += out * out;
                }
                if (d2 <= radius * radius) {
                    return b;
                }
            }
        }
    }
    return std::nullopt;
}

class ForestCollision : public ForestTest {
protected:
    void SetUp() override {
        ForestTest::SetUp();
        land.blocks = {{1, 1}};
        land.height = [](float x, float y) { return 50.0f + 0.002f * (x - 10000.0f) + 0.001f * (y - 10000.0f); };
        for (int ty = 36; ty < 44; ++ty) {
            for (int tx = 36; tx < 44; ++tx) {
                plantTile(tx, ty, 20);
            }
        }
        makeForest();
        forest->AnnounceBlock(1, 1, true);
        const double camera[3] = {40 * 256.0, 40 * 256.0, 150.0};
        forest->UpdateCellsAt(camera, 4, [](const float min[3], const float*, void*) { return min[1] < 40 * 256.0f; },
                              nullptr);
    }
    /// The answer of the forest, checked against brute force.
    void expectAsBruteForce(const double c[3], double radius) {
        double min[3] = {-1, -1, -1}, max[3] = {-1, -1, -1};
        const bool hit = forest->CheckCollision(c, radius, min, max);
        const std::optional<Box> expected = bruteForce(*forest, c, radius);
        ASSERT_EQ(hit, expected.has_value()) << c[0] << " " << c[1] << " " << c[2] << " r " << radius;
        for (int a = 0; hit && a < 3; ++a) {
            EXPECT_NEAR(min[a], expected->min[a], 1e-3);
            EXPECT_NEAR(max[a], expected->max[a], 1e-3);
        }
    }
};

TEST_F(ForestCollision, AgreesWithBruteForceOverTheVisibleTrees) {
    ASSERT_GT(forest->CullResults().visibleCells.size(), 0u);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(36 * 256.0, 44 * 256.0), y(36 * 256.0, 44 * 256.0), z(45, 80), r(0.2, 6);
    std::uniform_real_distribution<double> offset(-9, 9), up(-3, 26);
    std::vector<SpeedTree::Vec3> feet;
    for (const ForestCell* cell : forest->CullResults().visibleCells) {
        for (const auto& species : cell->instances) {
            for (const SpeedTree::CInstance& tree : species) {
                feet.push_back(tree.GetPos());
            }
        }
    }
    ASSERT_FALSE(feet.empty());
    int hits = 0;
    for (int k = 0; k < 4000; ++k) {
        const SpeedTree::Vec3& foot = feet[size_t(k) % feet.size()];
        double c[3] = {x(rng), y(rng), z(rng)};
        if (k % 2 == 0) {  // about a tree: trunk, crown and the corners of its box
            c[0] = foot.x + offset(rng);
            c[1] = foot.y + offset(rng);
            c[2] = foot.z + up(rng);
        }
        const double radius = r(rng);
        expectAsBruteForce(c, radius);
        hits += bruteForce(*forest, c, radius) ? 1 : 0;
    }
    EXPECT_GT(hits, 500);
    EXPECT_LT(hits, 3900);
}

TEST_F(ForestCollision, CrownsAndBushesAndTheCellsOutOfView) {
    const ForestCell* cell = forest->CullResults().visibleCells[0];
    ASSERT_FALSE(cell->instances[0].empty());
    ASSERT_FALSE(cell->instances[1].empty());
    const SpeedTree::Vec3 tall = cell->instances[0][0].GetPos();
    const SpeedTree::Vec3 bush = cell->instances[1][0].GetPos();
    // A 1 m sphere at 15 m, 4.5 m off the trunk, lies inside the crown's box although far from the foot.
    const double crown[3] = {tall.x + 4.5, tall.y, tall.z + 15.0};
    expectAsBruteForce(crown, 1.0);
    EXPECT_TRUE(forest->CheckCollision(crown, 1.0, nullptr, nullptr));  // a hit without boxes to fill
    const double inBush[3] = {bush.x, bush.y, bush.z + 1.0};
    expectAsBruteForce(inBush, 0.3);
    const double far[3] = {100000.0, 100000.0, 50.0};
    EXPECT_FALSE(forest->CheckCollision(far, 10.0, nullptr, nullptr));
    // Trees of cells the camera did not see are not found.
    const ForestCell& unseen = forest->Cell(40, 41);
    ASSERT_FALSE(unseen.visible);
    ASSERT_FALSE(unseen.instances[0].empty());
    const SpeedTree::Vec3 hidden = unseen.instances[0][0].GetPos();
    const double atHidden[3] = {hidden.x, hidden.y, hidden.z + 5.0};
    expectAsBruteForce(atHidden, 0.5);
}

}  // namespace
}  // namespace foresttest
