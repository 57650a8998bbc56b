// The grown stock species load as species files, look like their forms, and give the same level
// snapshots from many threads as from one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/tasks/Tasks.h"
#include "platform/trees/SpeedTree.h"
#include "writers/TreeGrower.h"
#include "writers/TreeWriter.h"

using namespace SpeedTree;

namespace {

constexpr float kFeet = 0.3048f;

struct StockSpecies {
    assetgen::TreeGrowth growth;
    std::unique_ptr<CCore> core;
};

const std::vector<StockSpecies>& stockSpecies() {
    static const std::vector<StockSpecies> species = [] {
        std::vector<StockSpecies> list;
        for (const assetgen::TreeGrowth& g : assetgen::stockTreeGrowths()) {
            const std::string bytes = assetgen::writeTreeSpecies(assetgen::speciesInFeet(assetgen::growTree(g)));
            auto core = std::make_unique<CCore>();
            EXPECT_TRUE(core->LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true, kFeet))
                << g.name << ": " << CCore::GetError();
            list.push_back({g, std::move(core)});
        }
        return list;
    }();
    return species;
}

}  // namespace

TEST(StockSpecies, EachLoadsWithItsKindsLevelsAndBillboards) {
    const char* names[] = {"Yasen", "Bush", "EngDub", "Oreshnik", "Scots_Pine", "LondonPlane", "Buk"};
    ASSERT_EQ(stockSpecies().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const StockSpecies& s = stockSpecies()[i];
        const SGeometry& g = *s.core->GetGeometry();
        SCOPED_TRACE(s.growth.name);
        EXPECT_EQ(s.growth.name, names[i]);
        ASSERT_TRUE(s.core->IsLoaded());
        EXPECT_TRUE(g.HasBranches() && g.HasLeafCards() && g.HasLeafMeshes());
        EXPECT_EQ(g.HasFronds(), s.growth.form == assetgen::TreeForm::Conifer);
        for (MeshKind kind : {MeshKind::Branches, MeshKind::LeafCards, MeshKind::LeafMeshes}) {
            EXPECT_GE(g.NumLods(kind), 3);
            EXPECT_LE(g.NumLods(kind), 5);
        }
        // Each level has fewer vertices than the one before it.
        for (std::size_t l = 1; l < g.branches.size(); ++l) {
            EXPECT_LT(g.branches[l].vertexCount, g.branches[l - 1].vertexCount) << "level " << l;
            EXPECT_LE(g.leafCards[l].cardCount, g.leafCards[l - 1].cardCount) << "level " << l;
        }
        EXPECT_GT(g.leafCards[0].cardCount, 50u);
        const CExtents& box = s.core->GetExtents();
        // Limbs and leaves rise above the trunk, but a height in feet would be 3.28 times as large.
        EXPECT_GT(box.Max().z, 0.9f * s.growth.height);
        EXPECT_LT(box.Max().z, 1.5f * s.growth.height) << "metres, not feet";
        EXPECT_LE(box.Min().z, 0.0f);
        EXPECT_GT(s.core->GetNumCollisionObjects(), 0);
        EXPECT_EQ(g.verticalBillboards.NumImages(), 8);
        EXPECT_TRUE(g.HasHorizontalBillboard());
        // The horizontal quad's corners follow its picture: right bottom, left bottom, left top, right top.
        const auto& corners = g.horizontalBillboard.corners;
        EXPECT_TRUE(corners[0].x > 0 && corners[0].y < 0 && corners[2].x < 0 && corners[2].y > 0);
        EXPECT_NEAR(g.verticalBillboards.top, box.Max().z, 1e-3f);
        const SLodProfile& p = s.core->GetLodProfile();
        EXPECT_TRUE(p.valid);
        EXPECT_GT(p.billboardFinal, p.billboardStart);
        EXPECT_GT(p.billboardFinal, 100.0f * 100.0f) << "squared metres";
        EXPECT_EQ(g.materials.size(), 4u);
        EXPECT_EQ(g.materials[0].textures[0], s.growth.name + "_Bark.dds");
    }
}

TEST(StockSpecies, ParallelSnapshotsEqualTheOneThreadRun) {
    constexpr int kValues = 20000;
    const auto& species = stockSpecies();
    const auto snapshots = [&] {
        std::vector<SLodSnapshot> out(species.size() * kValues);
        dornel::platform::tasks::parallelFor(0, int(out.size()), [&](int i) {
            const float lod = 1.25f - 2.5f * float(i % kValues) / float(kValues - 1);
            species[std::size_t(i / kValues)].core->ComputeLodSnapshot(lod, out[std::size_t(i)]);
        });
        return out;
    };
    const std::vector<SLodSnapshot> parallel = snapshots();
    std::vector<SLodSnapshot> single;
    {
        dornel::platform::tasks::ThreadLimit oneThread(1);
        single = snapshots();
    }
    ASSERT_EQ(parallel.size(), single.size());
    for (std::size_t i = 0; i < parallel.size(); ++i) {
        ASSERT_EQ(parallel[i].levels, single[i].levels) << i;
    }
    // The rule at its edges, for a species with four levels of each kind.
    const CCore& ash = *species[0].core;
    SLodSnapshot s;
    ash.ComputeLodSnapshot(1.0f, s);
    EXPECT_EQ(s.Level(MeshKind::Branches), 0);
    ash.ComputeLodSnapshot(0.0f, s);
    EXPECT_EQ(s.Level(MeshKind::Branches), 3);
    ash.ComputeLodSnapshot(-0.5f, s);
    EXPECT_EQ(s.Level(MeshKind::LeafCards), 3);
    ash.ComputeLodSnapshot(-1.0f, s);
    EXPECT_EQ(s.Level(MeshKind::LeafMeshes), -1);
    EXPECT_EQ(s.Level(MeshKind::Fronds), -1);
}

#include "writers/TreePainter.h"

namespace {

/// A small cross of three quads about (x, y, 2), as the only branches of a species with a 8 m billboard.
assetgen::TreeSpeciesDesc markerSpecies(float x, float y) {
    assetgen::TreeSpeciesDesc d;
    assetgen::TreeTriangleLevelDesc t;
    const float z0 = 1, z1 = 3, h = 0.6f;
    t.positions = {x, y - h, z0, x, y + h, z0, x, y + h, z1, x, y - h, z1,
                   x - h, y, z0, x + h, y, z0, x + h, y, z1, x - h, y, z1,
                   x - h, y - h, 2, x + h, y - h, 2, x + h, y + h, 2, x - h, y + h, 2};
    t.vertexCount = 12;
    t.normals.assign(36, 255);
    t.uv.assign(24, 0.5f);
    t.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    d.branches = {t};
    d.billboardWidth = 8;
    d.billboardTop = 4;
    d.horizontalCorners = {4, -4, 2, -4, -4, 2, -4, 4, 2, 4, 4, 2};
    return d;
}

/// Mean column and row of the covered texels of a rectangle (u, v, width, height) of the atlas, each as
/// a share of the rectangle: 0 left or top, 1 right or bottom.
std::pair<float, float> coverCentre(const assetgen::RgbaImage& atlas, const std::array<float, 4>& rect) {
    const int x0 = int(rect[0] * atlas.width), y0 = int(rect[1] * atlas.height);
    const int w = int(rect[2] * atlas.width), h = int(rect[3] * atlas.height);
    double sx = 0, sy = 0, n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (atlas.at(x, y)[3] > 0) {
                sx += x - x0 + 0.5;
                sy += y - y0 + 0.5;
                n += 1;
            }
        }
    }
    return n > 0 ? std::pair(float(sx / n / w), float(sy / n / h)) : std::pair(-1.0f, -1.0f);
}

}  // namespace

TEST(StockSpecies, BillboardViewsAreTakenFromAroundTheTree) {
    // A marker on the tree's +y side: seen from +x (view 0) it lies right of the trunk, from -x (view 4)
    // left of it, from +y (view 2) straight ahead; from above it lies in the upper half.
    assetgen::TreeSpeciesDesc d = markerSpecies(0, 2);
    const assetgen::TreeTextures t = assetgen::paintTree(assetgen::stockTreeGrowths()[0], d);
    ASSERT_EQ(d.billboardImages.size(), 8u);
    const auto view0 = coverCentre(t.billboard, d.billboardImages[0]);
    const auto view2 = coverCentre(t.billboard, d.billboardImages[2]);
    const auto view4 = coverCentre(t.billboard, d.billboardImages[4]);
    EXPECT_NEAR(view0.first, 0.75f, 0.05f);
    EXPECT_NEAR(view4.first, 0.25f, 0.05f);
    EXPECT_NEAR(view2.first, 0.5f, 0.05f);
    EXPECT_NEAR(view0.second, 0.5f, 0.05f) << "z from 1 to 3 of 0 to 4";
    const std::array<float, 4> top = {d.horizontalCoords[0], d.horizontalCoords[1], d.horizontalCoords[2],
                                      d.horizontalCoords[3]};
    const auto above = coverCentre(t.billboard, top);
    EXPECT_NEAR(above.first, 0.5f, 0.05f);
    EXPECT_NEAR(above.second, 0.25f, 0.05f);
}
