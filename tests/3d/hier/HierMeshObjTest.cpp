// Hierarchical mesh instances without a render context: chunk numbering, the lazy transform update
// against forward kinematics, visibility and subtrees, LOD choice, cut-out parts and comparisons.
#include "3d/hier/HierFixture.h"
#include "3d/hierarchy/Hierarchy.h"
#include "3d/mesh/MeshSettings.h"
#include "render/Camera.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace corelib;
using assetgen::HimDescription;
using assetgen::HimWriter;

namespace dornel::test {
namespace {

/// A rotation about z by angle and a translation, as a row-vector matrix.
Matrix4_<float> turnZ(float angle, float tx = 0, float ty = 0, float tz = 0) {
    Matrix4_<float> m;
    m.setIdentity();
    // With row vectors the first row is the image of the x axis: at 90 degrees (1, 0, 0) goes to
    // (0, 1, 0). Swapping the signs of m[1] and m[4] would turn the other way.
    m.m[0] = std::cos(angle);
    m.m[1] = std::sin(angle);
    m.m[4] = -std::sin(angle);
    m.m[5] = std::cos(angle);
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    return m;
}

/// p x M for a row-vector matrix.
std::array<float, 3> apply(const Matrix4_<float>& m, std::array<float, 3> p) {
    // The translation is added in, so this is for positions and not for directions. The fourth
    // column is not read; the matrix is taken to be affine.
    return {p[0] * m.m[0] + p[1] * m.m[4] + p[2] * m.m[8] + m.m[12],
            p[0] * m.m[1] + p[1] * m.m[5] + p[2] * m.m[9] + m.m[13],
            p[0] * m.m[2] + p[1] * m.m[6] + p[2] * m.m[10] + m.m[14]};
}

// Non-fatal, so one call reports each axis that differs. The tolerance takes up float rounding,
// such as a cosine of 90 degrees that isn't quite 0.
void expectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " " << i;
    }
}

class HierMeshObjTest : public HierFiles {
protected:
    void SetUp() override {
        part("unit", boxPart({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
        m_tree = him(treeOfFour());
    }
    std::string m_tree;
};

// Two numberings meet here. Name lookups and SetCurChunk leave the root out, giving 0 to 2 for
// three parts; ChunkCount and GetChunkLTM include it. The underscored lookup answers an unknown
// name with -1, while the plain one logs and throws.
TEST_F(HierMeshObjTest, ChunkIndicesAndNames) {
    HierMeshObj* h = instance(m_tree);
    ASSERT_EQ(h->ChunkCount(), 4);
    EXPECT_EQ(h->_GetChunkIdxByName("B"), 0);
    EXPECT_EQ(h->_GetChunkIdxByName("A"), 1);
    EXPECT_EQ(h->GetChunkIdxByName("c"), 2);
    EXPECT_EQ(h->_GetChunkIdxByName("_ROOT_"), -1);
    EXPECT_EQ(h->_GetChunkIdxByName(nullptr), -1);
    EXPECT_EQ(h->_GetChunkIdxByName("D"), -1);
    h->SetCurChunk(1);
    EXPECT_STREQ(h->GetChunkName(), "A");
    LogCapture log(1);
    EXPECT_ANY_THROW(h->GetChunkIdxByName("D"));
    EXPECT_TRUE(log.contains("HierMesh ($test/hier/"));
    EXPECT_ANY_THROW(h->GetChunkIdxByName(nullptr));
    EXPECT_TRUE(log.contains("HierMesh: Chunk name is 0"));
    // The valid values are 0 to 2. The message shows the index with the root counted, so 3 is
    // reported as 4.
    for (int bad : {-1, 3}) {
        EXPECT_ANY_THROW(h->SetCurChunk(bad));
    }
    EXPECT_TRUE(log.contains("HierMesh: Wrong chunk idx (4, N:4)"));
    // This call takes its index with the root counted, so the message shows 0 unchanged; the root
    // itself is refused.
    EXPECT_ANY_THROW(h->GetChunkLTM(0));
    EXPECT_TRUE(log.contains("HierMesh: Wrong chunk idx (0, N:4)"));
}

TEST_F(HierMeshObjTest, TransformsFollowForwardKinematics) {
    HierMeshObj* h = instance(m_tree);
    const int a = h->GetChunkIdxByName("A") + 1;
    const int c = h->GetChunkIdxByName("C") + 1;
    const int b = h->GetChunkIdxByName("B") + 1;
    expectNear(apply(h->GetChunkLTM(c), {0, 0, 0}), {1, 0, 3}, "C at rest");
    // Turn A by 90 degrees about z at its joint: C (above A's origin) stays, a point of C at x = 1 turns.
    const Matrix4_<float> jtm = turnZ(static_cast<float>(M_PI / 2));
    h->SetCurChunk(a - 1);
    h->SetJTM(&jtm);
    // In C the point (1, 0, 0) turns to (0, 1, 0), and C's place (1, 0, 3) is added: (1, 1, 3). No
    // ComputeLTMs has run since SetJTM, so GetChunkLTM has to bring the parents up to date itself.
    expectNear(apply(h->GetChunkLTM(c), {1, 0, 0}), {1, 1, 3}, "C after A turned (up only)");
    expectNear(apply(h->GetChunkLTM(b), {1, 0, 0}), {1, 2, 0}, "B untouched");
    // A joint with translation, read through the full update this time.
    const Matrix4_<float> moved = turnZ(0.0f, 0, 0, 1);
    h->SetJTM(&moved);
    // The next lines read the stored ltm fields, so the update has to run first. The new joint
    // replaces the quarter turn and lifts A by 1, and C with it: 3 + 1 = 4.
    h->ComputeLTMs();
    expectNear(apply(h->Chunk(c).ltm, {0, 0, 0}), {1, 0, 4}, "C after A moved");
    expectNear(apply(h->Chunk(a).ltm, {0, 0, 0}), {1, 0, 1}, "A moved");
}

TEST_F(HierMeshObjTest, VisualScaleChangesOnlyTheDrawMatrix) {
    HierMeshObj* h = instance(m_tree);
    const int a = h->GetChunkIdxByName("A") + 1;
    const int c = h->GetChunkIdxByName("C") + 1;
    // The index counts the root. Stretching by 2 puts the point (1, 0, 0) at 1 + 2 = 3 in the draw
    // matrix, while ltm keeps 1 + 1 = 2 and passes no stretch on to the child.
    h->SetChunkVisScale(a, 2, 1, 1);
    h->ComputeLTMs();
    expectNear(apply(h->Chunk(a).draw, {1, 0, 0}), {3, 0, 0}, "draw");
    expectNear(apply(h->Chunk(a).ltm, {1, 0, 0}), {2, 0, 0}, "ltm");
    expectNear(apply(h->Chunk(c).ltm, {1, 0, 0}), {2, 0, 3}, "child");
}

TEST_F(HierMeshObjTest, SubtreesAreListedAndHiddenOnce) {
    HimDescription d;
    d.nodes = {{"Wing", "_ROOT_", "unit"},     {"Flap", "Wing", "unit"},       {"Tab", "Flap", "unit"},
               {"Aileron", "Wing", "unit"},    {"Tip", "Wing", "unit"},        {"Tail", "_ROOT_", "unit"},
               {"wing", "Tail", "unit", {}, false, false}};
    d.nodes.back().name = "Fin";
    HierMeshObj* h = instance(him(d));
    int out[16];
    EXPECT_EQ(h->GetChunksInSubtrees("wing", out, 16), 5);
    // The capacity cuts the result short: five chunks match, but the count returned is the two
    // that fit.
    EXPECT_EQ(h->GetChunksInSubtrees("WING", out, 2), 2);
    EXPECT_EQ(h->GetChunksInSubtrees("", out, 16), 7);
    EXPECT_EQ(h->GetChunksInSubtrees(nullptr, out, 16), 0);
    EXPECT_EQ(h->GetChunksInSubtrees("Wing", nullptr, 16), 0);
    EXPECT_EQ(h->GetChunksInSubtrees("Wing", out, 0), 0);
    EXPECT_EQ(h->GetChunksInSubtrees("Nothing", out, 16), 0);
    // Flap is hidden first: hiding the wing then records the other four only, and a second call nothing.
    h->SetCurChunk(h->GetChunkIdxByName("Flap"));
    h->SetVisibility(0);
    // Only chunks that go from visible to hidden are recorded, so a caller can show exactly these
    // again and leave Flap hidden.
    EXPECT_EQ(h->HideChunksInSubtrees("Wing", out, 16), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(out[i], h->GetChunkIdxByName("Flap"));
    }
    EXPECT_EQ(h->HideChunksInSubtrees("Wing", out, 16), 0);
    h->SetCurChunk(h->GetChunkIdxByName("Tab"));
    // Tab hangs below Flap, which was hidden already: the walk goes on past a hidden chunk to what
    // is beneath it.
    EXPECT_EQ(h->GetVisibility(), 0);
    h->SetCurChunk(h->GetChunkIdxByName("Fin"));
    EXPECT_EQ(h->GetVisibility(), 1);
    // Hidden chunks leave the collision set.
    const int tab = h->GetChunkIdxByName("Tab");
    EXPECT_EQ(h->Collision().entries[tab].maskExternal & CollisionObje::kEnabled, 0u);
}

TEST_F(HierMeshObjTest, LodIsTheFinestOverChunks) {
    assetgen::MeshDescription three = boxPart({0, 0, 0}, {1, 1, 1});
    three.lods.resize(3);
    three.lods[0].farDistance = 100;
    three.lods[1].farDistance = 200;
    three.lods[2].farDistance = 300;
    // The LODs added by resize have no materials or groups yet, so they copy those of LOD 0; only
    // the distances differ between them.
    for (int i = 1; i < 3; ++i) {
        three.lods[i].materials = three.lods[0].materials;
        three.lods[i].groups = three.lods[0].groups;
    }
    assetgen::MeshDescription two = three;
    two.lods.resize(2);
    two.lods[0].farDistance = 150;
    two.lods[1].farDistance = 250;
    part("three", three);
    part("two", two);
    HimDescription d;
    d.nodes = {{"X", "_ROOT_", "three"}, {"Y", "_ROOT_", "two"}};
    HierMeshObj* h = instance(him(d));
    const float savedFactors[2] = {Cam.distFactors[0], Cam.distFactors[1]};
    Cam.distFactors[0] = 1.0f;
    Cam.distFactors[1] = 0.0f;
    float blend = -1;
    // At 120 m: X gives LOD 1 (blend 0.2), Y gives LOD 0 (blend 0.8).
    EXPECT_EQ(h->SelectLod(120.0f, &blend), 0);
    // The blend comes from the chunk whose LOD won: Y is 120 / 150 = 0.8 of the way through LOD 0,
    // X only (120 - 100) / (200 - 100) = 0.2 through LOD 1.
    EXPECT_NEAR(blend, 0.8f, 1e-5f);
    EXPECT_EQ(h->SelectLod(220.0f, &blend), 1);
    // At 280 Y is past its last distance of 250 and drops out, so X alone decides. At 400 both are
    // out, which gives -1.
    EXPECT_EQ(h->SelectLod(280.0f, &blend), 2);
    EXPECT_EQ(h->SelectLod(400.0f, &blend), -1);
    EXPECT_FLOAT_EQ(h->GetMaxVisibleDistance(), 300.0f);
    const int saved = g_meshShowLod;
    g_meshShowLod = 2;
    // The forced LOD overrides the distance, as 10 would give LOD 0. It is enough that X has a LOD
    // 2; no chunk has a LOD 3, hence -1 below.
    EXPECT_EQ(h->SelectLod(10.0f, &blend), 2);
    g_meshShowLod = 3;
    EXPECT_EQ(h->SelectLod(10.0f, &blend), -1);
    // The checks above are non-fatal, so the globals are set back even when one of them fails.
    g_meshShowLod = saved;
    Cam.distFactors[0] = savedFactors[0];
    Cam.distFactors[1] = savedFactors[1];
    HimDescription rootOnly;
    HierMeshObj* empty = instance(him(rootOnly));
    EXPECT_FLOAT_EQ(empty->GetMaxVisibleDistance(), -1.0f);
    EXPECT_EQ(empty->SelectLod(1.0f, &blend), -1);
}

TEST_F(HierMeshObjTest, CutOutSubtreeKeepsItsPlacement) {
    HierMeshObj* source = instance(m_tree);
    source->SetCurChunk(source->GetChunkIdxByName("A"));
    const Matrix4_<float> jtm = turnZ(0.5f);
    source->SetJTM(&jtm);
    const Matrix4_<float> sourceC = source->GetChunkLTM(source->GetChunkIdxByName("C") + 1);
    // Placed where it was: the part's root at A's LTM.
    const Matrix4_<float> place = source->GetChunkLTM(source->GetChunkIdxByName("A") + 1);
    HierMeshObj* part = fresh();
    part->LoadFromHierMeshObjSubtree(*source, &place);
    ASSERT_EQ(part->ChunkCount(), 3);
    EXPECT_EQ(part->GetChunkIdxByName("A"), 0);
    EXPECT_EQ(part->GetChunkIdxByName("C"), 1);
    // The root's joint applies again on top of the source LTM: the part's A is jtm x identity, and C follows.
    const Matrix4_<float> a = part->GetChunkLTM(1);
    expectNear(apply(a, {1, 0, 0}), apply(jtm, {1, 0, 0}), "part A");
    const Matrix4_<float> c = part->GetChunkLTM(2);
    // C's origin is on the axis of the turn, so the joint leaves it 3 above A. The x of 1 that A
    // had in the source doesn't appear in the part.
    expectNear(apply(c, {0, 0, 0}), {0, 0, 3}, "part C");
    (void)sourceC;
    EXPECT_EQ(part->IsSimilar(source), 0);
    // Joint transforms don't count in this comparison: source still carries its turn of 0.5, the
    // new instance has none.
    EXPECT_EQ(source->IsSimilar(instance(m_tree)), 1);
    EXPECT_EQ(source->IsSimilar(nullptr), 0);
    // A leaf cut without a place: identity attach, so its LTM is its joint transform alone (none here).
    source->SetCurChunk(source->GetChunkIdxByName("B"));
    HierMeshObj* leaf = fresh();
    leaf->LoadFromHierMeshObjSubtree(*source, nullptr);
    ASSERT_EQ(leaf->ChunkCount(), 2);
    expectNear(apply(leaf->GetChunkLTM(1), {1, 2, 3}), {1, 2, 3}, "leaf");
}

TEST_F(HierMeshObjTest, MissingFileFailsWithItsName) {
    LogCapture log(1);
    HierMeshObj* h = fresh();
    EXPECT_ANY_THROW(h->LoadFromFile("$test/hier/none.him", nullptr));
    EXPECT_TRUE(log.contains("HierMeshObj: Can't load HIM $test/hier/none.him"));
    // A failed load leaves the object with no chunks at all, not even a root.
    EXPECT_EQ(h->ChunkCount(), 0);
}

}  // namespace
}  // namespace dornel::test
