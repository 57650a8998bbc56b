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
