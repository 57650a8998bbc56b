// Collision of skinned objects: one block per bone, placed by the bone's last object matrix, so the
// collision shape follows the animation; the host's queries relative to the object's integer position.
#include "3d/skin/SkinedObj.h"

#include "3d/mesh/Skin.h"
#include "3d/skeleton/AnimFixture.h"
#include "context/Context.h"
#include "context/D3D11context.h"
#include "writers/MeshCollision.h"
#include "writers/MeshWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corelib;

extern "C" {
// These declarations must match the definitions by hand: C linkage carries no parameter types, so
// a mismatch would still link. The position arrays passed below hold six doubles, with x, y and z
// first.
double SMesh_DetectCollisionLine(void* obj, const double* thisPos, const double* p0, const double* p1);
double SMesh_DetectCollisionPlane(void* obj, const double* thisPos, const double* normal, double D);
int SMesh_DetectCollisionPoint(void* obj, const double* thisPos, const double* p);
int SMesh_DetectCollision(void* obj, const double* thisPos, void* other, const double* otherPos);
bool SMesh_GetCollisionBox(void* obj, double* box);
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Loads one object whose drawn box and collision box both hang on Spine, so that a pose change
// shows up in the query results.
class SkinCollisionTest : public dornel::test::AnimFixture {
protected:
    void SetUp() override {
        // A box on Spine, in Spine's frame: centre (0, 0, 0.25), half extents (0.3, 0.2, 0.3).
        assetgen::MeshDescription m;
        m.lods.resize(1);
        m.lods[0].materials = {{"skin"}};
        m.lods[0].groups.push_back(assetgen::MeshWriter::box({-0.3f, -0.2f, 1.0f}, {0.3f, 0.2f, 1.5f}));
        m.lods[0].groups[0].bones = {0};
        m.bones = {"Spine"};
        m.boneTransforms = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}};
        assetgen::SectFileWriter collision;
        assetgen::CollisionBlockData block;
        // The number indexes the mesh's own bone list, where Spine is entry 0, not the skeleton's
        // bones.
        block.parentBone = 0;
        block.parts.push_back(assetgen::collisionBox({0, 0, 0.25f}, {0.3f, 0.2f, 0.3f}, "torso"));
        assetgen::writeCollisionSections(collision, {block});
        m.extraSections = collision.sections();
        m_obj = Ref<SkinedObj>::adopt(new SkinedObj);
        ASSERT_EQ(m_obj->Load(put("ske", figure().text()).c_str(), put("msh", assetgen::MeshWriter::text(m)).c_str()), 1);
    }
    void TearDown() override {
        // The first test sets this global, so it is reset here to keep it from reaching the next
        // one.
        context = nullptr;
        m_obj.reset();
        AnimFixture::TearDown();
    }
    Ref<SkinedObj> m_obj;
};

TEST_F(SkinCollisionTest, TheShapeFollowsItsBone) {
    // At these sizes a float steps by 0.125 in x and 0.25 in y, so the small offsets below survive
    // only if the position is subtracted in double first.
    const double at[6] = {2000000.5, -3000000.25, 100, 0, 0, 0};
    const double from[3] = {at[0] - 5, at[1], at[2] + 1.25};
    const double to[3] = {at[0] + 5, at[1], at[2] + 1.25};
    // The result is the fraction of the segment before the hit: the box face at x = -0.3 is 4.7
    // along a length of 10.
    EXPECT_NEAR(SMesh_DetectCollisionLine(m_obj.get(), at, from, to), 4.7 / 10, 1e-4);
    // Spine rests at height 1, so the box top is at 1 + 0.25 + 0.3 = 1.55: a point at 1.5 is below
    // it and one at 1.6 is above.
    const double inside[3] = {at[0] + 0.25, at[1], at[2] + 1.5};
    const double above[3] = {at[0], at[1], at[2] + 1.6};
    EXPECT_EQ(SMesh_DetectCollisionPoint(m_obj.get(), at, inside), 1);
    EXPECT_EQ(SMesh_DetectCollisionPoint(m_obj.get(), at, above), 0);

    // Spine turned a quarter about z: the box now shows its narrow side to the segment.
    assetgen::AnimationWriter turn;
    turn.frameTimes({0, 100}).bone("Spine", {keyZ(kPi / 2, 0, 0, 1), keyZ(kPi / 2, 0, 0, 1)});
    m_obj->animPlay(m_obj->animLoad(put("ani", turn.text()).c_str()), 1, 0, 0, 0);
    context = &d3d11context;
    // Starting the animation does not move the shape. The queries use the last computed bone
    // matrices, and computing them needs the render context set above.
    m_obj->bonesUpdate(false);
    EXPECT_NEAR(SMesh_DetectCollisionLine(m_obj.get(), at, from, to), 4.8 / 10, 1e-4);
    // The half extent along x is now 0.2, so the point at 0.25 falls outside.
    EXPECT_EQ(SMesh_DetectCollisionPoint(m_obj.get(), at, inside), 0);

    double box[6] = {};
    ASSERT_TRUE(SMesh_GetCollisionBox(m_obj.get(), box));
    // The box is given in Spine's own frame: 0.25 + 0.3 = 0.55 at the top, without the bone's
    // height or its quarter turn.
    EXPECT_NEAR(box[0], -0.3, 1e-5);
    EXPECT_NEAR(box[5], 0.55, 1e-5);
}

TEST_F(SkinCollisionTest, APlaneThroughThePositionGivesOneDepthAnywhere) {
    const double normal[3] = {0, 0, 1};
    double first = 0;
    for (const double x : {0.25, 123456.75, -7654321.5}) {
        const double at[6] = {x, x / 3, 10, 30, 0, 0};
        // The plane z = at.z + 1.2 cuts the box (z from 1.0 to 1.55 above the position) 0.2 deep.
        const double depth = SMesh_DetectCollisionPlane(m_obj.get(), at, normal, -(at[2] + 1.2));
        if (x == 0.25) {
            first = depth;
        }
        EXPECT_NEAR(depth, first, 1e-4) << x;
    }
    // Without this check, three equal zeros would pass the comparison in the loop.
    EXPECT_GT(first, 0.0);

    Ref<SkinedObj> other = Ref<SkinedObj>::adopt(new SkinedObj);
    ASSERT_EQ(other->Load(m_obj->GetSkeleton()->Name(), m_obj->GetSkin()->Name()), 1);
    const double here[6] = {500.5, 20, 0, 0, 0, 0};
    // Both boxes are 0.6 wide in x, so a distance of 0.5 makes them overlap by 0.1, while 1.5
    // leaves a gap of 0.9.
    const double near[6] = {501.0, 20, 0, 0, 0, 0};
    const double far[6] = {502.0, 20, 0, 0, 0, 0};
    EXPECT_EQ(SMesh_DetectCollision(m_obj.get(), here, other.get(), near), 1);
    EXPECT_EQ(SMesh_DetectCollision(m_obj.get(), here, other.get(), far), 0);
}

}  // namespace
