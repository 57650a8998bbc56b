// The drawable base: defaults, scale rules, LOD memory, parents and children, attached lights, per-object
// values.
#include "render/LightedMesh.h"

#include "context/Context.h"
#include "render/LightSource_Point.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace corelib {
namespace {

/// The smallest concrete drawable: it records the LOD it is told to.
class TestDrawable : public LightedMesh {
public:
    float GetVisibilityRadius() override { return 1.0f; }
    // Nothing is drawn. A test sets drawLod and calls Render to choose which LOD the base class
    // remembers.
    void Render(const I_Clipper*, int, int, const uint32_t*) override { recordLod(drawLod, 0.0f); }
    int drawLod = 0;
};

/// Restores the global frame counter the tests move.
class LightedMeshTest : public ::testing::Test {
protected:
    void TearDown() override { g_frameCounter = m_savedFrame; }
    // The initialiser runs when the fixture is built for each test, so it captures the counter
    // before the test body can move it.
    int32_t m_savedFrame = g_frameCounter;
};

TEST_F(LightedMeshTest, FreshObjectHasTheBaseDefaults) {
    TestDrawable mesh;
    EXPECT_EQ(mesh.LinkCount(), 1);
    EXPECT_EQ(mesh.getLastRenderLod(), -1);
    EXPECT_EQ(mesh.physID(), -1);
    const Scaler* s = mesh.GetScaler();
    EXPECT_EQ(s->uniform, 1.0f);
    EXPECT_EQ(s->x, 1.0f);
    EXPECT_EQ(s->y, 1.0f);
    EXPECT_EQ(s->z, 1.0f);
    EXPECT_EQ(s->largest, 1.0f);
    EXPECT_EQ(mesh.GetMaxVisibleDistance(), 10000.0f);
    EXPECT_EQ(mesh.GetLodCount(), 1);
    EXPECT_EQ(mesh.GetLods(), nullptr);
    // Starting from 5 makes the zero below proof that SelectLod wrote the blend value.
    float blend = 5.0f;
    EXPECT_EQ(mesh.SelectLod(123.0f, &blend), 0);
    EXPECT_EQ(blend, 0.0f);
    Matrix4_<float> placement;
    placement.setIdentity();
    EXPECT_EQ(mesh.GetBoxLodInstance(&placement), nullptr);
    // A new object already holds an identity matrix, yet it is marked stale, so the first refresh
    // builds the matrix from the angles.
    EXPECT_EQ(mesh.location().rotationValid, kLocationMatrixStale);
    EXPECT_EQ(mesh.location().rotation(3, 3), 1.0f);
    EXPECT_EQ(mesh.location().rotation(3, 0), 0.0f);
}

TEST_F(LightedMeshTest, ScaleKeepsUniformOnlyForEqualAxes) {
    struct Case {
        float x, y, z;
        float uniform, largest;
    };
    // The uniform value is the common factor when all three axes agree and 0 otherwise. The
    // largest is a signed maximum, not a magnitude: -1, -2, -3 gives -1, while 1, 5, 1 gives 5.
    const Case cases[] = {
        {2, 2, 2, 2, 2},
        {1, 2, 3, 0, 3},
        {3, 1, 2, 0, 3},
        {1, 5, 1, 0, 5},
        {-1, -2, -3, 0, -1},
    };
    for (const Case& c : cases) {
        TestDrawable mesh;
        mesh.SetScale(c.x, c.y, c.z);
        const Scaler* s = mesh.GetScaler();
        EXPECT_EQ(s->uniform, c.uniform) << c.x << " " << c.y << " " << c.z;
        // GetScale returns the uniform value, so a caller gets 0 for a mesh with unequal axes and
        // must read the Scaler instead.
        EXPECT_EQ(mesh.GetScale(), c.uniform);
        EXPECT_EQ(s->x, c.x);
        EXPECT_EQ(s->y, c.y);
        EXPECT_EQ(s->z, c.z);
        EXPECT_EQ(s->largest, c.largest) << c.x << " " << c.y << " " << c.z;
    }
    TestDrawable mesh;
    mesh.SetScale(1, 2, 3);
    // The single-value form overwrites all axes, and the uniform value becomes non-zero again.
    mesh.SetScale(0.5f);
    EXPECT_EQ(mesh.GetScaler()->uniform, 0.5f);
    EXPECT_EQ(mesh.GetScaler()->z, 0.5f);
    EXPECT_EQ(mesh.GetScaler()->largest, 0.5f);
}

TEST_F(LightedMeshTest, LastLodIsForgottenAfterEightFrames) {
    TestDrawable mesh;
    g_frameCounter = 100;
    EXPECT_EQ(mesh.PreRender(), 1);
    EXPECT_EQ(mesh.lastFrame(), 100);
    mesh.drawLod = 2;
    mesh.Render(nullptr, 0, 0, nullptr);
    // PreRender stamped frame 100, and the LOD survives while the counter is at most 8 ahead of
    // it: 108 - 100 = 8 still gives 2, while 109 - 100 = 9 gives -1.
    const struct {
        int frame;
        int lod;
    } cases[] = {{100, 2}, {107, 2}, {108, 2}, {109, -1}, {200, -1}};
    for (const auto& c : cases) {
        g_frameCounter = c.frame;
        EXPECT_EQ(mesh.getLastRenderLod(), c.lod) << "frame " << c.frame;
    }
}

TEST_F(LightedMeshTest, ParentHoldsItsChildOnceAndDetachLeavesANullEntry) {
    auto* parent = new TestDrawable;
    auto* a = new TestDrawable;
    auto* b = new TestDrawable;

    a->SetParent(nullptr);  // no parent: nothing happens
    EXPECT_EQ(a->LinkCount(), 1);
    EXPECT_EQ(a->parent(), nullptr);

    a->SetParent(parent);
    b->SetParent(parent);
    // References run both ways: the parent has its creator's plus one from each of two children,
    // making 3, and each child has its creator's plus the parent's, making 2.
    EXPECT_EQ(parent->LinkCount(), 3);
    EXPECT_EQ(a->LinkCount(), 2);
    ASSERT_EQ(parent->childSlots(), 2);
    EXPECT_EQ(parent->child(0), a);
    EXPECT_EQ(parent->child(1), b);
    EXPECT_EQ(a->parent(), parent);

    // Detaching drops the reference on both sides but keeps the slot, so the index of b does not
    // shift and anyone walking the children must expect null entries.
    a->SetParent(nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->LinkCount(), 1);
    EXPECT_EQ(parent->LinkCount(), 2);
    ASSERT_EQ(parent->childSlots(), 2);
    EXPECT_EQ(parent->child(0), nullptr);
    EXPECT_EQ(parent->child(1), b);

    b->SetParent(nullptr);
    EXPECT_EQ(parent->LinkCount(), 1);
    a->Unlink();
    b->Unlink();
    parent->Unlink();
}

TEST_F(LightedMeshTest, ChildrenGrowPastTheirFirstRoom) {
    auto* parent = new TestDrawable;
    std::vector<TestDrawable*> kids;
    for (int i = 0; i < 40; ++i) {
        kids.push_back(new TestDrawable);
        kids.back()->SetParent(parent);
    }
    ASSERT_EQ(parent->childSlots(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(parent->child(i), kids[static_cast<size_t>(i)]);
    }
    // An index just past the end or below zero yields null rather than reading outside the array.
    EXPECT_EQ(parent->child(40), nullptr);
    EXPECT_EQ(parent->child(-1), nullptr);
    // Each child is detached before its creator's reference is dropped, because an attached child
    // is still held by the parent and holds the parent in turn.
    for (TestDrawable* k : kids) {
        k->SetParent(nullptr);
        k->Unlink();
    }
    EXPECT_EQ(parent->LinkCount(), 1);
    parent->Unlink();
}

/// A chain of n new lights, each with one reference, linked through next.
std::vector<LightSource_Point*> makeChain(int n) {
    std::vector<LightSource_Point*> lights;
    for (int i = 0; i < n; ++i) {
        lights.push_back(new LightSource_Point);
        if (i > 0) {
            // The field is written directly, which takes no reference, so each light still counts
            // 1 when the chain is handed over.
            lights[static_cast<size_t>(i - 1)]->next = lights.back();
        }
    }
    return lights;
}

std::vector<LightSource_Point*> walk(LightSource_Point* head) {
    std::vector<LightSource_Point*> out;
    // The limit of 100 ends the walk if a wrongly joined chain loops back on itself, so the test
    // fails instead of hanging.
    for (; head && out.size() < 100; head = head->next) {
        out.push_back(head);
    }
    return out;
}

TEST_F(LightedMeshTest, AddChildsInsertsBehindTheFirstLightAndClearReleasesAll) {
    TestDrawable mesh;
    std::vector<LightSource_Point*> first = makeChain(2);
    std::vector<LightSource_Point*> second = makeChain(2);
    mesh.AddChilds(first[0]);
    mesh.AddChilds(second[0]);
    // The second chain is spliced in whole after the head: first[0] keeps its place, second[0] and
    // second[1] follow, and the old remainder, first[1], comes last.
    const std::vector<LightSource_Point*> expected = {first[0], second[0], second[1], first[1]};
    EXPECT_EQ(walk(mesh.attachedLights()), expected);
    for (LightSource_Point* light : expected) {
        // The mesh takes a reference on each light of a chain, not just on its head, so each has 1
        // + 1 = 2.
        EXPECT_EQ(light->LinkCount(), 2);
    }

    mesh.ClearChilds();
    EXPECT_EQ(mesh.attachedLights(), nullptr);
    for (LightSource_Point* light : expected) {
        EXPECT_EQ(light->LinkCount(), 1);
        // Clearing also cuts the links between the lights, so each can be released alone without
        // leaving a neighbour pointing at it.
        EXPECT_EQ(light->next, nullptr);
        light->Unlink();
    }
    mesh.AddChilds(nullptr);
    EXPECT_EQ(mesh.attachedLights(), nullptr);
}

TEST_F(LightedMeshTest, PersonalParametersTakeIdsZeroToSixOnly) {
    TestDrawable mesh;
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    mesh.setPersonalShaderParameter(EPT_MultiplyColor, SPT_FLOAT, colour);  // the type is not used
    ASSERT_NE(mesh.personalParams().Get(EPT_MultiplyColor), nullptr);
    EXPECT_EQ(std::memcmp(mesh.personalParams().Get(EPT_MultiplyColor), colour, sizeof colour), 0);
    // The mask has one bit per id, so it shows exactly which values were set.
    EXPECT_EQ(mesh.personalParams().mask, 1u << EPT_MultiplyColor);

    // Eight floats are more than a four-float value needs, so the source array is large enough
    // whatever the setter does with the ids.
    const float plenty[8] = {};
    // Ids 7 and -1 lie just outside the accepted range on either side; both are ignored and the
    // mask keeps its single bit.
    mesh.setPersonalShaderParameter(static_cast<TPersonalParameter>(7), SPT_FLOAT4, plenty);
    mesh.setPersonalShaderParameter(static_cast<TPersonalParameter>(-1), SPT_FLOAT4, plenty);
    EXPECT_EQ(mesh.personalParams().mask, 1u << EPT_MultiplyColor);

    // The pointer is made up and must not be dereferenced; the test only compares its value.
    auto* texture = reinterpret_cast<I_Texture*>(0x1234);
    // The setter is given the address of the pointer variable, so what gets stored is the
    // pointer's own bytes, read back below with memcpy.
    mesh.setPersonalShaderParameter(static_cast<TPersonalParameter>(6), SPT_RESOURCEVIEW, &texture);
    const void* stored = mesh.personalParams().Get(PersonalParams::kPreparedDiffuseTex);
    ASSERT_NE(stored, nullptr);
    void* read = nullptr;
    std::memcpy(&read, stored, sizeof read);
    EXPECT_EQ(read, texture);
}

TEST_F(LightedMeshTest, CachedDiffuseReachesEveryLiveChildDepthFirst) {
    auto* root = new TestDrawable;
    auto* gone = new TestDrawable;
    auto* mid = new TestDrawable;
    auto* leaf = new TestDrawable;
    gone->SetParent(root);
    mid->SetParent(root);
    leaf->SetParent(mid);
    gone->SetParent(nullptr);  // leaves a null entry in root's children

    auto* texture = reinterpret_cast<I_Texture*>(0xBEEF);
    root->SetCachedDiffuse(texture);
    // The leaf is a grandchild of root, so finding the texture there shows that the call descends
    // through mid and gets past the null entry.
    for (TestDrawable* d : {root, mid, leaf}) {
        const void* stored = d->personalParams().Get(PersonalParams::kPreparedDiffuseTex);
        ASSERT_NE(stored, nullptr);
        void* read = nullptr;
        std::memcpy(&read, stored, sizeof read);
        EXPECT_EQ(read, texture);
    }
    EXPECT_EQ(gone->personalParams().mask, 0u);

    // Detaching from the bottom up returns each object to its creator's single reference, which
    // the loop then drops.
    leaf->SetParent(nullptr);
    mid->SetParent(nullptr);
    for (TestDrawable* d : {leaf, mid, gone, root}) {
        d->Unlink();
    }
}

TEST_F(LightedMeshTest, LocationMatrixIsRebuiltOnlyWhenStale) {
    TestDrawable mesh;
    // The angles are in degrees, in the order yaw, pitch, roll.
    const float ypr[3] = {90.0f, 0.0f, 0.0f};
    mesh.location().setRotYPR(ypr);
    mesh.RefreshLocationMatrix();
    EXPECT_EQ(mesh.location().rotationValid, kLocationMatrixValid);
    // Yaw 90 turns x onto y.
    EXPECT_NEAR(mesh.location().rotation(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(mesh.location().rotation(0, 0), 0.0f, 1e-6f);

    // The angles still say yaw 90, so a rebuild would put 0 at (0, 0). Finding 1 after the refresh
    // shows that a supplied matrix is left alone.
    mesh.location().rotation.setIdentity();
    mesh.location().rotationValid = kLocationMatrixSupplied;
    mesh.RefreshLocationMatrix();
    EXPECT_EQ(mesh.location().rotationValid, kLocationMatrixSupplied);
    EXPECT_EQ(mesh.location().rotation(0, 0), 1.0f);

    const float rolled[3] = {0.0f, 0.0f, 90.0f};
    // Setting angles ends the supplied state, so the next refresh builds from them again.
    mesh.location().setRotYPR(rolled);
    mesh.RefreshLocationMatrix();
    // Roll 90 turns y onto z.
    EXPECT_NEAR(mesh.location().rotation(2, 1), 1.0f, 1e-6f);
}

TEST_F(LightedMeshTest, UnresolvableDiffuseNameLeavesNoOverride) {
    TestDrawable mesh;
    mesh.SetDiffuseTexture(nullptr);
    EXPECT_EQ(mesh.diffuseOverride(), nullptr);
    // Text that does not resolve to a texture has the same outcome as null: no override.
    mesh.SetDiffuseTexture("not a texture value");
    EXPECT_EQ(mesh.diffuseOverride(), nullptr);
}

}  // namespace
}  // namespace corelib

namespace corelib {
namespace {

TEST(LightedMeshFinalRelease, AFinaliserOnAnotherThreadIsDetachedAndReleasedOnTheRenderThread) {
    class Plain : public LightedMesh {
    public:
        float GetVisibilityRadius() override { return 1.0f; }
        void Render(const I_Clipper*, int, int, const uint32_t*) override {}
    };
    // This drains anything queued earlier, so the counts of 1 and 0 returned below concern this
    // child alone.
    LightedMesh::ProcessFinalReleases();
    auto* parent = new Plain;
    auto* child = new Plain;
    child->SetParent(parent);
    child->Link();  // a second holder keeps the child alive to look at
    std::thread finaliser([child] { LightedMesh::QueueFinalRelease(child); });
    // Joining first guarantees that the queueing has finished before this thread looks at the
    // child.
    finaliser.join();
    EXPECT_EQ(child->parent(), parent);  // nothing happens off the render thread
    // The three references are the creator's, the parent's and the extra Link.
    EXPECT_EQ(child->LinkCount(), 3);
    // Processing drops two of the child's three references, the parent's by detaching and one for
    // the release itself. The extra one remains, so the child can still be inspected, and the
    // parent falls from 2 to 1.
    EXPECT_EQ(LightedMesh::ProcessFinalReleases(), 1);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(parent->child(0), nullptr);
    EXPECT_EQ(child->LinkCount(), 1);
    EXPECT_EQ(parent->LinkCount(), 1);
    EXPECT_EQ(LightedMesh::ProcessFinalReleases(), 0);
    child->Unlink();
    parent->Unlink();
}

}  // namespace
}  // namespace corelib
