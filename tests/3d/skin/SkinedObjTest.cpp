// Skinned objects: loading a geometry bound to its skeleton (and refusing one bound otherwise), linked
// skins that follow their owner, the bone-update and drawing distances, the skinning palette, hooks on
// bones and the radius that grows with the figure's displacement.
#include "3d/skin/SkinedObj.h"

#include "support/AllocationCount.h"
#include "3d/mesh/LODMesh.h"
#include "3d/mesh/MeshScratch.h"
#include "3d/mesh/Skin.h"
#include "3d/skeleton/AnimFixture.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "render/Camera.h"
#include "support/LogCapture.h"
#include "writers/MeshWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace corelib;
using assetgen::MeshDescription;

namespace {

constexpr float kPi = 3.14159265358979f;

// Writes a skeleton and a matching skin for each test and keeps only their names, so a test
// decides itself when to load them and under which conditions. The skin is small enough that
// radii, hook positions and bounds can be worked out by hand.
class SkinedObjTest : public dornel::test::AnimFixture {
protected:
    void SetUp() override {
        m_ske = put("ske", figure().text());
        m_msh = put("msh", assetgen::MeshWriter::text(mesh(0.5f)));
    }
    void TearDown() override {
        // Several tests set the global render context, and some results depend on its being null,
        // so it must not outlive the test.
        context = nullptr;
        AnimFixture::TearDown();
    }

    /// A box of half-size h hanging on Spine, with a hook on ArmL.
    static MeshDescription mesh(float h) {
        MeshDescription m;
        m.lods.resize(1);
        m.lods[0].materials = {{"skin"}};
        m.lods[0].groups.push_back(assetgen::MeshWriter::box({-h, -h, -h}, {h, h, h}));
        // The group's bone number indexes the mesh's bone list below, so 0 means Spine.
        m.lods[0].groups[0].bones = {0};
        m.bones = {"Spine", "ArmL"};
        // These are rest transforms in the root frame, not relative to the parent: ArmL stands at
        // (1, 0, 1.5), which is Spine's height of 1 plus its own (1, 0, 0.5).
        m.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1.5f}};
        m.hooks.push_back({"grip", "ArmL", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5f, 0, 1.5f}});
        return m;
    }

    Ref<SkinedObj> loaded() {
        Ref<SkinedObj> obj = Ref<SkinedObj>::adopt(new SkinedObj);
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a reference; a failed load therefore still hands the object to the
        // caller.
        EXPECT_EQ(obj->Load(m_ske.c_str(), m_msh.c_str()), 1);
        return obj;
    }

    // The camera looks along +y, so an object at the origin is ahead of it when y is negative, at
    // a distance of -y.
    static void cameraAt(double x, double y, double z) {
        const double at[3] = {x, y, z};
        const float nose[3] = {0, 1, 0};
        const float up[3] = {0, 0, 1};
        Cam.SetPos(at, nose, up, 0, nullptr);
    }

    std::string m_ske;
    std::string m_msh;
};

TEST_F(SkinedObjTest, LoadsTheGeometryBoundToItsSkeletonAndRefusesOtherBindings) {
    Ref<SkinedObj> obj = loaded();
    ASSERT_TRUE(obj->GetSkin());
    EXPECT_EQ(obj->GetSkin()->skeleton, obj->GetSkeleton());
    EXPECT_GT(obj->radius(), 0.0f);
    EXPECT_FLOAT_EQ(obj->GetSkinVisibilityRadius(), obj->GetSkin()->maxRadius);
    Matrix4_<float> m;
    obj->boneGetLocOS(obj->boneGetIndex("HandL"), m);  // the rest pose before any animation
    EXPECT_FLOAT_EQ(m.m[12], 2.0f);

    // The content is the same but the file is another one: the binding goes by the skeleton
    // loaded, not by equal bones.
    const std::string otherSkeleton = put("ske", figure().text());
    MeshDescription rigidMesh = mesh(1);
    rigidMesh.bones.clear();
    rigidMesh.boneTransforms.clear();
    // The hook names ArmL, so it has to go together with the bones.
    rigidMesh.hooks.clear();
    rigidMesh.lods[0].groups[0].bones.clear();
    const std::string rigid = put("msh", assetgen::MeshWriter::text(rigidMesh));
    // This reference keeps the rigid geometry loaded through the loop, so the last case meets it
    // without a skeleton. It is given back by Unlink at the end.
    FObj* plain = FObj::Get(rigid.c_str());  // loaded as a rigid geometry first
    ASSERT_NE(plain, nullptr);
    struct Case {
        std::string skeleton, skin, message;
    };
    for (const Case& c : {Case{"", m_msh, "Missing filename of skeleton ''"},
                          Case{"$core/test/anim/none.ske", m_msh, "Can't load skeleton '$core/test/anim/none.ske'"},
                          Case{m_ske, "$core/test/anim/none.msh", "Can't create skin '" + m_ske + ":$core/test/anim/none.msh'"},
                          Case{otherSkeleton, m_msh, "is bound to another skeleton than"},
                          Case{m_ske, rigid, "was loaded without a skeleton"}}) {
        dornel::test::LogCapture log;
        Ref<SkinedObj> bad = Ref<SkinedObj>::adopt(new SkinedObj);
        EXPECT_EQ(bad->Load(c.skeleton.c_str(), c.skin.c_str()), 0) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
        // A refused load leaves no half-built object, even in the cases where the skeleton itself
        // could be loaded.
        EXPECT_EQ(bad->GetSkin(), nullptr);
        EXPECT_EQ(bad->bonesCount(), 0);
    }
    plain->Unlink();
}

TEST_F(SkinedObjTest, LinkedSkinsGrowTheRadiusAndFollowTheirOwner) {
    Ref<SkinedObj> empty = Ref<SkinedObj>::adopt(new SkinedObj);
    {
        dornel::test::LogCapture log;
        EXPECT_ANY_THROW(empty->linkSkin(m_msh.c_str()));
        EXPECT_TRUE(log.contains("Mesh or Skeleton of SkinedObj is not set, can't load linked skin"));
    }
    Ref<SkinedObj> obj = loaded();
    // An empty name throws, whereas a name with no file behind it returns -1; neither adds an
    // entry.
    EXPECT_ANY_THROW(obj->linkSkin(""));
    EXPECT_EQ(obj->linkSkin("$core/test/anim/none.msh"), -1);
    EXPECT_EQ(obj->LinkedSkinsCount(), 0);

    const float own = obj->GetSkin()->maxRadius;
    const std::string coat = put("msh", assetgen::MeshWriter::text(mesh(1.5f)));
    ASSERT_EQ(obj->linkSkin(coat.c_str()), 0);
    LinkedSkinObj* linked = obj->LinkedSkin(0);
    ASSERT_NE(linked, nullptr);
    EXPECT_GT(linked->GetSkin()->maxRadius, own);
    // The radius is the larger of the object's own and its linked skin's, and the scale is that
    // radius divided by the object's own geometry radius.
    EXPECT_FLOAT_EQ(obj->radius(), linked->GetSkin()->maxRadius);
    EXPECT_FLOAT_EQ(obj->radiusScale(), linked->GetSkin()->maxRadius / own);
    EXPECT_EQ(obj->LinkedSkin(1), nullptr);

    const Vector3<double> at{1000.5, -20.25, 3.0};
    const float ypr[3] = {30, 0, 0};
    obj->location().setPos(at);
    obj->location().setRotYPR(ypr);
    cameraAt(1000, -30, 3);
    // PreRender hands the owner's location and frame number on to the linked skin, which was never
    // placed itself.
    EXPECT_EQ(obj->PreRender(), 1);
    EXPECT_EQ(linked->location().pos.x, at.x);
    EXPECT_EQ(linked->location().pos.y, at.y);
    EXPECT_EQ(linked->location().ypr.x, 30.0f);
    EXPECT_EQ(linked->lastFrame(), obj->lastFrame());
}

TEST_F(SkinedObjTest, BonesFollowTheAnimationOnlyWithinTheUpdateDistance) {
    Ref<SkinedObj> obj = loaded();
    assetgen::AnimationWriter turn;
    turn.frameTimes({0, 1000}).bone("Spine", {keyZ(0, 0, 0, 1), keyZ(kPi / 2, 0, 0, 1)});
    const int anim = obj->animLoad(put("ani", turn.text()).c_str());
    // Half way through a quarter turn, so the first pose computed has Spine at 45 degrees.
    obj->animPlay(anim, 1, 500, 0, 0);
    obj->location().setPos(Vector3<double>{0, 0, 0});
    const float none[3] = {0, 0, 0};
    obj->location().setRotYPR(none);

    obj->bonesUpdate(true);  // no render context: nothing is computed
    EXPECT_TRUE(obj->BonesDirty());
    context = &d3d11context;

    cameraAt(0, -150, 0);  // within the drawing distance, beyond the update distance: the first draw updates
    obj->Render(nullptr, 0, 0, nullptr);
    EXPECT_FALSE(obj->BonesDirty());
    // The time moves on to 600, but at 150 away the pose is not recomputed: the flag stays set and
    // Spine still reads 45 degrees.
    obj->animUpdate(100);
    obj->Render(nullptr, 0, 0, nullptr);
    EXPECT_TRUE(obj->BonesDirty());  // kept its last pose
    Matrix4_<float> m;
    obj->boneGetLocPS(obj->boneGetIndex("Spine"), m);
    EXPECT_NEAR(std::atan2(m.m[1], m.m[0]), kPi / 4, 1e-4f);

    // At 50 the object is within the update distance, so the draw catches up with time 600: 0.6 of
    // 90 degrees, which is 54.
    cameraAt(0, -50, 0);
    obj->Render(nullptr, 0, 0, nullptr);
    EXPECT_FALSE(obj->BonesDirty());
    obj->boneGetLocPS(obj->boneGetIndex("Spine"), m);
    EXPECT_NEAR(std::atan2(m.m[1], m.m[0]), kPi / 2 * 0.6f, 1e-4f);

    // The palette turns the geometry's vertices from the root frame to the camera-relative world: at
    // Spine's root position (0, 0, 1) a vertex stays where Spine now stands.
    const ArrayDynamic<Matrix4_<float>>& palette = SkinPalette();
    // The palette has an entry for each bone of the skeleton, not just for the two that the mesh
    // names, so it is indexed by skeleton bone number.
    ASSERT_EQ(static_cast<int>(palette.size()), obj->bonesCount());
    const Matrix4_<float>& spine = palette[static_cast<unsigned>(obj->boneGetIndex("Spine"))];
    Vector3<float> p;
    spine.transformPoint(Vector3<float>(0, 0, 1), p);
    EXPECT_NEAR(p.z, 1.0f - static_cast<float>(Cam.virtOrigin.z), 1e-4f);
    Vector3<float> x;
    // A direction takes the rotation without the translation, so the camera's offset does not
    // disturb the angle.
    spine.transform(Vector3<float>(1, 0, 0), x);
    EXPECT_NEAR(std::atan2(x.y, x.x), kPi / 2 * 0.6f, 1e-4f);

    obj->animUpdate(100);
    cameraAt(0, -250, 0);  // beyond the drawing distance: nothing at all
    obj->Render(nullptr, 0, 0, nullptr);
    EXPECT_TRUE(obj->BonesDirty());
}

TEST_F(SkinedObjTest, DistancesSaturateAndHooksHangOnTheirBones) {
    Ref<SkinedObj> obj = loaded();
    obj->setRenderDist(100);
    EXPECT_EQ(obj->renderDistSq(), 10000);
    // 46341 squared is 2147488281, just above INT_MAX, while 46340 squared would still fit. The
    // square saturates instead of wrapping to a negative number, which would fail every distance
    // comparison.
    obj->setUpdateBonesDist(46341);
    EXPECT_EQ(obj->updateBonesDistSq(), INT_MAX);
    // The sign vanishes in the square, so a negative distance saturates in the same way.
    obj->setRenderDist(-46341);
    EXPECT_EQ(obj->renderDistSq(), INT_MAX);

    Matrix4_<float> hook;
    // The file has a single hook, so 0 is the only number accepted.
    EXPECT_EQ(obj->GetHookMatrix(1, &hook), 0);
    EXPECT_EQ(obj->GetHookMatrix(-1, &hook), 0);
    ASSERT_EQ(obj->GetHookMatrix(0, &hook), 1);
    EXPECT_NEAR(hook.m[12], 1.5f, 1e-5f);  // at rest, where the file put it
    EXPECT_NEAR(hook.m[14], 1.5f, 1e-5f);

    Matrix4_<float> identity;
    EXPECT_EQ(obj->ComputeFaceMatrix(&identity, 5), 0);
    EXPECT_EQ(identity.m[0], 1.0f);
    EXPECT_EQ(obj->FindFace(identity, identity), -1);
    float lo[3], hi[3];
    obj->GetBoundBox(lo, hi);
    // The bounds are those of the geometry's vertices, half a unit to each side, without Spine's
    // height added.
    EXPECT_FLOAT_EQ(lo[0], -0.5f);
    EXPECT_FLOAT_EQ(hi[2], 0.5f);
}

TEST_F(SkinedObjTest, TheVisibilityRadiusGrowsWithTheRootsDisplacement) {
    Ref<SkinedObj> obj = loaded();
    assetgen::AnimationWriter shift;
    // Both keys hold the same offset, so the time does not matter: the root stands at (3, 4, 0), a
    // distance of 5 from its rest place.
    shift.frameTimes({0, 100}).bone("Root", {keyZ(0, 3, 4, 0), keyZ(0, 3, 4, 0)});
    obj->animPlay(obj->animLoad(put("ani", shift.text()).c_str()), 1, 0, 0, 0);
    context = &d3d11context;
    obj->bonesUpdate(false);
    // The displacement is added to the radius before dividing by the geometry's own, while
    // radius() itself does not include it.
    EXPECT_FLOAT_EQ(obj->radiusScale(), (5.0f + obj->radius()) / obj->GetSkin()->maxRadius);
    EXPECT_FLOAT_EQ(obj->GetSkinVisibilityRadius(), 5.0f + obj->radius());
}

// Kept at file scope because the hook lambdas below capture nothing and could not reach a local
// vector.
std::vector<Matrix4_<float>> g_instances;

TEST_F(SkinedObjTest, ThePaletteJoinsTheInstanceArrayRightBeforeTheDraw) {
    Ref<SkinedObj> obj = loaded();
    ASSERT_EQ(obj->linkSkin(put("msh", assetgen::MeshWriter::text(mesh(0.7f))).c_str()), 0);
    obj->location().setPos(Vector3<double>{10, 20, 0});
    const float none[3] = {0, 0, 0};
    obj->location().setRotYPR(none);
    cameraAt(10, 0, 0);
    // A copy of the hooks is put back right after the draw and before the first assertion: a
    // failing ASSERT leaves the function at once and would otherwise leave the replacements in
    // place for later tests.
    MeshDrawHooks saved = meshDrawHooks();
    g_instances.clear();
    // Answers the index of the matrix just added, in step with the count that the other hook
    // reports.
    meshDrawHooks().appendInstanceMatrix = [](const Matrix4_<float>& m) {
        g_instances.push_back(m);
        return static_cast<int>(g_instances.size()) - 1;
    };
    meshDrawHooks().instanceMatrixCount = [] { return static_cast<int>(g_instances.size()); };
    context = &d3d11context;
    obj->Render(nullptr, 0, 0, nullptr);
    meshDrawHooks() = saved;
    // One matrix a bone, the last ones appended: the geometry and its linked skin both draw with them.
    ASSERT_EQ(static_cast<int>(g_instances.size()), obj->bonesCount());
    for (int i = 0; i < obj->bonesCount(); ++i) {
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(g_instances[static_cast<size_t>(i)].m[k], SkinPalette()[static_cast<unsigned>(i)].m[k]);
        }
    }
    // The object is at y = 20 and the camera at y = 0, and bone 0 rests at the object's origin.
    EXPECT_FLOAT_EQ(g_instances[0].m[13], 20.0f);  // camera-relative: 20 m ahead of the camera
}

TEST_F(SkinedObjTest, AFrameOfAnimationAllocatesNothing) {
    Ref<SkinedObj> obj = loaded();
    assetgen::AnimationWriter turn;
    turn.frameTimes({0, 1000}).bone("Spine", {keyZ(0, 0, 0, 1), keyZ(kPi / 2, 0, 0, 1)});
    const int anim = obj->animLoad(put("ani", turn.text()).c_str());
    // Two looping channels, the second with a tween, an operation set on it and an enabled bone
    // override bring the blending paths into the measured frames.
    obj->animPlay(anim, 2, 0, 0, 0);
    obj->animPlay(anim, 2, 300, 200, 2);
    obj->animChannelSetOp(2, 0);
    obj->boneEnable(obj->boneGetIndex("Head"), true);
    obj->bonesEnableController(true);
    obj->location().setPos(Vector3<double>{0, 5, 0});
    cameraAt(0, 0, 0);
    context = &d3d11context;
    auto frame = [&] {
        obj->animUpdate(16);
        obj->PreRender();
        obj->Render(nullptr, 0, 0, nullptr);
    };
    // This frame must run before the counter is read, or the growth would be counted as an
    // allocation of the loop.
    frame();  // the palette's first growth
    const uint64_t before = dornel::test::allocationCount();
    // With the first frame that makes 51 steps of 16, or 816. Channel 2 starts at 300 and so
    // passes its end at 1000, which puts the wrap of a loop inside the measurement too.
    for (int i = 0; i < 50; ++i) {
        frame();
    }
    EXPECT_EQ(dornel::test::allocationCount(), before);
    // A clear flag shows that the frames really computed their poses, so the unchanged count does
    // not come from skipped work.
    EXPECT_FALSE(obj->BonesDirty());
}

}  // namespace
