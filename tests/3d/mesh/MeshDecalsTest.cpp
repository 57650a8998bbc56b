// Decals on a single mesh without a render context: the argument checks, the clipped geometry on the face
// under the decal, the per-object limit, and a reload dropping the decals of the old geometry.
#include "3d/decal/ObjDecals.h"
#include "3d/mesh/MeshObj.h"
#include "3d/mesh/MeshSettings.h"
#include "MeshFixture.h"
#include "3d/DecalPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;
using assetgen::MeshWriter;

namespace dornel::test {
namespace {

class MeshDecalsTest : public MeshFiles {
protected:
    void SetUp() override {
        m_savedDecals = g_meshDecals;
        g_meshDecals = 2;
        put("$test/decal/cube.msh", MeshWriter::text(boxMesh()));
        put("$test/decal/cube.sim", MeshWriter::sim("cube"));
    }
    void TearDown() override {
        g_meshDecals = m_savedDecals;
        MeshFiles::TearDown();
    }
    MeshObj* cube() {
        auto* made = new MeshObj;
        m_loaded.push_back(made);
        EXPECT_EQ(made->Load("$test/decal/cube.sim", nullptr), 1);
        return made;
    }
    int m_savedDecals = 0;
};

TEST_F(MeshDecalsTest, ADecalIsClippedOntoTheFaceUnderIt) {
    MeshObj* m = cube();
    const Vector3<float> up(0, 0, 1);
    EXPECT_EQ(m->applyDecal(0, 0.0f, 0, 0, downOnto(0, 0, 0.5f), up), -1) << "half width";
    EXPECT_EQ(m->applyDecal(0, 0.2f, 0, 0, downOnto(5, 0, 0.5f), up), -6) << "beside the box";
    ASSERT_EQ(m->applyDecal(0, 0.2f, 0, 0, downOnto(0.1f, -0.1f, 0.5f), up), 1);
    EXPECT_EQ(m->Decals().RecordsInUse(), 1);
    const DecalLodBuffer* lod0 = m->Decals().GetLod(0);
    ASSERT_NE(lod0, nullptr);
    ASSERT_FALSE(lod0->records.empty());
    // Every vertex lies on the top face (z = 0.5) within the decal's square around its centre.
    const DecalLodRecord& r = lod0->records[0];
    ASSERT_GT(r.vertexCount, 2);
    for (int v = 0; v < r.vertexCount; ++v) {
        const DecalVertex& p = lod0->vertices[static_cast<size_t>(r.firstVertex + v)];
        EXPECT_NEAR(p.position[2], 0.5f, 1e-4f) << v;
        EXPECT_LE(std::abs(p.position[0] - 0.1f), 0.2f + 1e-4f) << v;
        EXPECT_LE(std::abs(p.position[1] + 0.1f), 0.2f + 1e-4f) << v;
    }
    // The limit of the Decals setting: two records, then nothing more.
    EXPECT_EQ(m->applyDecal(0, 0.2f, 0, 0, downOnto(-0.2f, 0.2f, 0.5f), up), 1);
    EXPECT_EQ(m->applyDecal(0, 0.2f, 0, 0, downOnto(0, 0, 0.5f), up), 0);
    EXPECT_EQ(m->Decals().RecordsInUse(), 2);
    g_meshDecals = 0;
    EXPECT_EQ(m->applyDecal(0, 0.0f, 0, 0, downOnto(0, 0, 0.5f), up), 0) << "decals off wins";
    // Loading again lets the old geometry go, and its decals with it.
    ASSERT_EQ(m->Load("$test/decal/cube.sim", nullptr), 1);
    EXPECT_EQ(m->Decals().RecordsInUse(), 0);
}

}  // namespace
}  // namespace dornel::test
