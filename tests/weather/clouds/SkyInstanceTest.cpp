// The cloud tree: node construction, child storage, the fade-in of parts, and the walks (camera distance,
// density, occlusion, random points and visible collection). Combined answers are checked against brute
// force over the parts.
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/clouds/SkyInstance.h"
#include "weather/WeatherAngles.h"

#include "CloudTreeFixture.h"

#include <cmath>
#include <algorithm>
#include <memory>
#include <vector>

using namespace CloudsMan;

namespace {

// Builds small trees of cloud nodes and compares the answers of the tree's walks with results
// worked out directly over the parts. A cloud holds base parts, which hold child parts; density
// and occlusion multiply what each part lets through, while the collecting walks fill lists of
// plain pointers into the tree. Bounds are widened by hand from the leaves up, because queries on
// a cloud are limited to its box. Several tests also read or change shared state: the frame's
// shifts, view and visibility test, and the noise cursor.
const float kOrigin[3] = {0, 0, 0};

// The zero offset makes the stored centre equal to the arguments; angle and atlas cell are 0.
std::unique_ptr<CCloudPart> part(float x, float y, float z, float r) {
    const float p[3] = {x, y, z};
    return std::make_unique<CCloudPart>(p, kOrigin, r, 0.0f, 0);
}

std::unique_ptr<CBaseCloudPart> basePart(float x, float y, float z, float r) {
    const float p[3] = {x, y, z};
    return std::make_unique<CBaseCloudPart>(p, kOrigin, r, 0.0f, 0);
}

/// A cloud of base parts, each with children around it; bounds hold everything.
std::unique_ptr<CCloud> sampleCloud(std::mt19937& rng, int bases, int children) {
    // The language does not fix the order in which the u(rng) arguments below are evaluated, so
    // one seed can give different clouds with different compilers. Expected values therefore have
    // to come from the parts and not from stored numbers.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto cloud = std::make_unique<CCloud>(kOrigin);
    for (int b = 0; b < bases; ++b) {
        auto base = basePart(400 * u(rng), 400 * u(rng), 1000 + 100 * u(rng), 150 + 50 * u(rng));
        for (int c = 0; c < children; ++c) {
            const float* bc = base->GetCenter();
            auto child = part(bc[0] + 200 * u(rng), bc[1] + 200 * u(rng), bc[2] + 100 * u(rng), 80 + 30 * u(rng));
            // The child's sphere goes into the bounds before the move, which leaves child empty.
            // The base's bounds are complete only after this loop, so the cloud takes them in
            // afterwards.
            base->Bounds().extendBySphere(child->GetCenter(), child->GetRadius());
            base->AddChild(std::move(child));
        }
        cloud->Bounds().extendByBounds(base->Bounds());
        cloud->AddChild(std::move(base));
    }
    return cloud;
}

void allParts(CSkyInstance* node, std::vector<CCloudPart*>& out) {
    // The cast gives null for a node that is not a part; such a node contributes only its
    // children.
    if (auto* p = dynamic_cast<CCloudPart*>(node)) {
        out.push_back(p);
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        allParts(node->Child(i), out);
    }
}

// Squared, so callers can compare with squared radii and take a root only where they need the
// distance itself.
float distSq(const float* a, const float* b) {
    float s = 0;
    for (int i = 0; i < 3; ++i) {
        s += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return s;
}

using SkyInstanceTest = CloudTreeTest;

TEST_F(SkyInstanceTest, ChildArrayGrowsByTwentyBeforeItIsFull) {
    CSkyInstance node;
    struct Step {
        int children;
        int capacity;
    };
    // The array grows when an added child fills it, not when the next one arrives: the 20th child
    // raises 20 to 40 and the 40th raises 40 to 60, so a slot stays free after each step.
    const Step steps[] = {{1, 20}, {19, 20}, {20, 40}, {39, 40}, {40, 60}};
    int added = 0;
    for (const Step& s : steps) {
        while (added < s.children) {
            node.AddChild(part(0, 0, 0, 1));
            ++added;
        }
        EXPECT_EQ(node.ChildCapacity(), s.capacity) << s.children << " children";
    }
    EXPECT_EQ(node.ChildCount(), 40);
}

TEST_F(SkyInstanceTest, ConstructionStoresAnglesRadiiAndSlab) {
    const float p[3] = {1, 2, 3};
    const float off[3] = {10, 20, 30};
    CCloudPart fixed(p, off, 50, 90, 7);
    // A full turn spans the 32-bit range: 90 of 360 degrees is 4294967295 / 4 = 1073741823.75, cut
    // to 1073741823.
    EXPECT_EQ(fixed.GetAngle(), 1073741823u);
    // The centre is position plus offset: 1 + 10 here and 3 + 30 below.
    EXPECT_FLOAT_EQ(fixed.GetCenter()[0], 11);
    EXPECT_FLOAT_EQ(fixed.GetCenter()[2], 33);
    EXPECT_FLOAT_EQ(fixed.GetRadiusSq(), 2500);
    EXPECT_EQ(fixed.GetAtlasCell(), 7);
    EXPECT_FLOAT_EQ(fixed.GetBaseLight(), -1);

    CCloudPart dynamic(p, off, 50, 90, 7, CCloudPart::AngleMode::Dynamic);
    // In this mode the angle passed in is not taken over: the 90 is ignored.
    EXPECT_EQ(dynamic.GetAngle(), 0u);

    CFixedCloudPart slab(p, off, 50, 1000, 100, 0, 0);
    // Base 1000 plus thickness 100. The band is the height over which the slab fades out beyond
    // its faces, and its inverse is 1 / 5.
    EXPECT_FLOAT_EQ(slab.Top(), 1100);
    EXPECT_FLOAT_EQ(slab.Band(), 5);
    EXPECT_FLOAT_EQ(slab.InverseBand(), 0.2f);
    EXPECT_TRUE(slab.IsFixedPart());

    CBaseCloudPart base(p, off, 50, 0, 0);
    // Half the diagonal of the box around the sphere, about 86.6 for radius 50, so the box's
    // corners are covered.
    EXPECT_FLOAT_EQ(base.GetBoundRadius(), std::sqrt(3.0f) * 50);
}

TEST_F(SkyInstanceTest, FadeInRampsFromZeroAndAFreshPartReadsTwelveTimesOnce) {
    auto p = part(0, 0, 0, 10);
    p->SetAlpha(0.5f);
    // GetAlpha changes state: a read moves the fade-in counter on. A new part stands at 120, so
    // the first read gives 120 x 0.5 x 0.1 = 6, and the second is past the ramp and gives the
    // plain 0.5.
    EXPECT_FLOAT_EQ(p->GetAlpha(), 120 * 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(p->GetAlpha(), 0.5f);

    p->SetFadeInCounter(0);
    // From 0 the reads give 0, 0.05, 0.1 and so on up to 6 at the 121st, after which the plain
    // alpha holds. An extra GetAlpha call in the loop would shift the values that follow.
    for (int i = 0; i <= 120; ++i) {
        EXPECT_NEAR(p->GetAlpha(), i * 0.5f * 0.1f, 1e-5) << i;
    }
    EXPECT_FLOAT_EQ(p->GetAlpha(), 0.5f);
}

TEST_F(SkyInstanceTest, EmptyNodesAnswerNothing) {
    CCloud cloud(kOrigin);
    float light = 1;
    float out[3];
    CTerminatedRay ray;
    const float a[3] = {-10, 0, 0};
    const float b[3] = {10, 0, 0};
    ray.set(a, b);
    EXPECT_EQ(cloud.CountParts(), 0);
    EXPECT_EQ(part(0, 0, 0, 5)->CountParts(), 1);
    EXPECT_EQ(cloud.GetDensityAt(kOrigin, light), 0);
    EXPECT_EQ(cloud.GetRayOcclusion(ray), 0);
    int before = CNoiseGenerator::cursor();
    EXPECT_FALSE(cloud.GetRandomPoint(out));
    // One draw is used up even though there is no child to pick. The modulo covers a cursor on the
    // last entry, which wraps to 0.
    EXPECT_EQ(CNoiseGenerator::cursor(), (before + 1) % CNoiseGenerator::kEntries);
}

TEST_F(SkyInstanceTest, PartAndSlabDensities) {
    auto p = part(0, 0, 0, 100);
    float light = 1;
    // A part is densest at its centre, 0.75, and falls to nothing at 0.8 of its radius, which is
    // 80 here.
    EXPECT_FLOAT_EQ(p->GetDensityAt(kOrigin, light), 0.75f);
    const float rim[3] = {80, 0, 0};
    EXPECT_FLOAT_EQ(p->GetDensityAt(rim, light), 0);

    const float c[3] = {0, 0, 1050};
    CFixedCloudPart slab(c, kOrigin, 100, 1000, 100, 0, 0);
    struct Row {
        float z, density;
    };
    // The density is 0.3 inside the slab and falls linearly over the 5-unit band beyond a face:
    // 2.5 beyond gives half, 0.15, and 6 beyond gives 0.
    for (Row r : {Row{1050, 0.3f}, Row{1102.5f, 0.15f}, Row{997.5f, 0.15f}, Row{1106, 0}, Row{994, 0}}) {
        const float q[3] = {10, 0, r.z};
        EXPECT_NEAR(slab.GetDensityAt(q, light), r.density, 1e-5) << r.z;
    }
    // At mid-height, yet 90 of a radius of 100 is already outside the slab.
    const float outside[3] = {90, 0, 1050};
    EXPECT_EQ(slab.GetDensityAt(outside, light), 0);
}

TEST_F(SkyInstanceTest, DensityCombinesAndStopsOnceOpaque) {
    // Two parts centred on the query point give 0.75 each: 1 - 0.25^2.
    CCloud cloud(kOrigin);
    // Each sphere is added to the cloud's box, as only points inside the box get an answer.
    for (int i = 0; i < 4; ++i) {
        auto p = part(0, 0, 0, 100);
        cloud.Bounds().extendBySphere(p->GetCenter(), 100);
        cloud.AddChild(std::move(p));
    }
    float light = 1;
    // After two children the density is 0.9375 < 0.97, the third makes 0.984 and the fourth is not asked
    // (it would make 0.996).
    EXPECT_NEAR(cloud.GetDensityAt(kOrigin, light), 1 - 0.25f * 0.25f * 0.25f, 1e-5);
    // A point on a face of the cloud's box is outside.
    const float face[3] = {100, 0, 0};
    EXPECT_EQ(cloud.GetDensityAt(face, light), 0);
}

TEST_F(SkyInstanceTest, DensityAndOcclusionAgreeWithBruteForceOverParts) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto cloud = sampleCloud(rng, 4, 6);
    std::vector<CCloudPart*> parts;
    allParts(cloud.get(), parts);
    int checkedDensity = 0;
    int checkedRays = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const float q[3] = {600 * u(rng), 600 * u(rng), 1000 + 300 * u(rng)};
        float keep = 1;
        for (CCloudPart* p : parts) {
            float s = distSq(p->GetCenter(), q);
            // Restates the rule for a single part: radius 100 and distance 40 give 1 - 40 / 80 =
            // 0.5, times 0.75 = 0.375 density, so keep is multiplied by 0.625.
            float r0 = 0.8f * p->GetRadius();
            if (s < r0 * r0) {
                keep *= 1 - (1 - std::sqrt(s) / r0) * 0.75f;
            }
        }
        float light = 1;
        // Denser points are left out, since the tree stops asking children once it is opaque
        // enough and its answer can then fall below the full product.
        if (1 - keep < 0.9f) {
            EXPECT_NEAR(cloud->GetDensityAt(q, light), 1 - keep, 1e-4) << trial;
            ++checkedDensity;
        }

        const float a[3] = {800 * u(rng), 800 * u(rng), 1000 + 400 * u(rng)};
        const float b[3] = {800 * u(rng), 800 * u(rng), 1000 + 400 * u(rng)};
        CTerminatedRay ray;
        ray.set(a, b);
        float clear = 1;
        for (CCloudPart* p : parts) {
            float d = 0;
            // Rays meet a smaller sphere, 0.7 of the radius. The d filled in below is the squared
            // distance of the ray from the centre, hence the division by r squared; a ray through
            // the centre is hidden by 0.97.
            float r = 0.7f * p->GetRadius();
            if (segmentSphereTest(ray, p->GetCenter(), r, &d)) {
                clear *= 1 - (1 - d / (r * r)) * 0.97f;
            }
        }
        if (1 - clear < 0.9f) {
            EXPECT_NEAR(cloud->GetRayOcclusion(ray), 1 - clear, 1e-4) << trial;
            ++checkedRays;
        }
    }
    // Makes sure the limits above did not skip so many of the 400 trials that the comparison means
    // little.
    EXPECT_GT(checkedDensity, 100);
    EXPECT_GT(checkedRays, 100);
}

TEST_F(SkyInstanceTest, OuterChildrenOfABasePartStillHideRays) {
    // The child sits outside the base part's own sphere, inside its bounds.
    auto base = basePart(0, 0, 0, 50);
    auto child = part(300, 0, 0, 100);
    base->Bounds().extendBySphere(child->GetCenter(), 100);
    base->AddChild(std::move(child));
    // The ray runs along x = 300, 250 clear of the base part's own sphere and straight through the
    // child's centre, so the child alone gives the full 0.97.
    const float a[3] = {300, -500, 0};
    const float b[3] = {300, 500, 0};
    CTerminatedRay ray;
    ray.set(a, b);
    EXPECT_NEAR(base->GetRayOcclusion(ray), 0.97f, 1e-5);
}

TEST_F(SkyInstanceTest, CameraDistanceIsKeptUntilTheCameraMoves) {
    CCloud cloud(kOrigin);
    cloud.AddChild(part(100, 0, 0, 10));
    cloud.AddChild(part(300, 0, 0, 10));
    const float camera[3] = {0, 0, 0};
    cloud.UpdateCameraDistance(camera, kOrigin);
    // The first update counts as a move even with the camera at the origin, as nothing was
    // measured before it.
    EXPECT_FALSE(cloud.CameraUnchanged());
    // The key is the reciprocal distance, 1 / 100, so nearer parts have larger keys.
    EXPECT_NEAR(cloud.Child(0)->GetSortKey(), 0.01f, 1e-7);
    cloud.UpdateCameraDistance(camera, kOrigin);
    EXPECT_TRUE(cloud.CameraUnchanged());

    // Sorted drawing puts the nearer part first.
    const float far[3] = {1000, 0, 0};
    // From x = 1000 the distances are 900 and 700, which turns the order round: the second child
    // now comes first.
    cloud.UpdateCameraDistance(far, kOrigin);
    cloud.Draw(true, nullptr);
    EXPECT_FLOAT_EQ(cloud.DrawList()[0]->GetCenter()[0], 300);
}

TEST_F(SkyInstanceTest, RandomPointPicksAChildByTheNextDraw) {
    drawsOf(0.6f);
    CCloud cloud(kOrigin);
    for (int i = 0; i < 5; ++i) {
        // Each x equals the child's index, so the point tells which child was picked: 0.6 x 5 = 3.
        cloud.AddChild(part(static_cast<float>(i), 0, 0, 1));
    }
    float out[3];
    ASSERT_TRUE(cloud.GetRandomPoint(out));
    EXPECT_FLOAT_EQ(out[0], 3);
}

TEST_F(SkyInstanceTest, VisibleCollectionTakesWholeSubtreesWithTheCurrentShift) {
    CloudFrame().shifts.reset();
    CloudFrame().shifts.push(5000, 0);
    // Visible only beyond x = 4000, so only shifted centres are seen.
    CloudFrame().sphereVisible = [](const float* c, float) { return c[0] > 4000; };
    CCloud cloud(kOrigin);
    auto base = basePart(0, 0, 0, 50);
    base->AddChild(part(10, 0, 0, 10));
    base->AddChild(part(20, 0, 0, 10));
    cloud.Bounds().extendByBounds(base->Bounds());
    cloud.AddChild(std::move(base));
    InstanceList list;
    cloud.CollectVisible(list, false);
    // The base part and its two children are listed, the cloud itself is not. Their shifted
    // centres are 5000, 5010 and 5020 and pass the test, which the stored ones would fail.
    ASSERT_EQ(list.size(), 3u);
    for (CSkyInstance* inst : list) {
        EXPECT_EQ(inst->GetShiftIndex(), 1);
    }

    // Without the shift nothing is seen.
    CloudFrame().shifts.reset();
    list.clear();
    cloud.CollectVisible(list, false);
    EXPECT_TRUE(list.empty());
}

TEST_F(SkyInstanceTest, ABasePartWhoseLastChildIsOutsideIsLeftOut) {
    CloudFrame().sphereVisible = [](const float* c, float) { return c[0] < 100; };
    auto base = basePart(0, 0, 0, 50);
    base->AddChild(part(10, 0, 0, 10));
    base->AddChild(part(500, 0, 0, 10));
    InstanceList list;
    base->CollectVisible(list, false);
    // The base part at x = 0 passes the visibility test itself, but its entry is decided by its
    // last child, at 500. A part without children, as below, goes by its own test.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0]->GetCenter()[0], 10);

    auto lone = part(0, 0, 0, 10);
    list.clear();
    lone->CollectVisible(list, false);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(SkyInstanceTest, AnimatedPartSpinsPulsesAndOrbits) {
    const float p[3] = {0, 0, 1000};
    CDynamicCloudPart dyn(p, kOrigin, 100, 0, 3);
    dyn.SetAngle(1000);
    EXPECT_EQ(dyn.GetAngle(), 0xBAD00BADu + 1000u);

    SAnimationValues v;
    v.pulsationRate = 1.0f;
    v.minScale = 0.1f;
    v.spinRate = 0.5f;
    v.orbitSpeed = 1.0f;
    v.orbitRadiusFactor = 0.5f;
    v.brightnessDepth = 0;
    dyn.setAnimation(v);
    // The orbit's orientation is the direction from the cloud's centre to the part, here +y and so
    // 90 degrees. Its radius is the factor times the part's radius: 0.5 x 100 = 50.
    const float cloudCentre[3] = {0, -200, 1000};
    ASSERT_TRUE(dyn.setupOrbit(cloudCentre));
    ASSERT_NE(dyn.Orbit(), nullptr);
    EXPECT_EQ(dyn.Orbit()->orientation, WeatherBase::BinaryAngle(90));
    EXPECT_FLOAT_EQ(dyn.Orbit()->angularSpeed, 0.75f);
    EXPECT_FLOAT_EQ(dyn.Orbit()->radius, 50);

    // Both start outside the scales that can occur, so the first sample replaces them.
    float lo = 10;
    float hi = -10;
    for (int t = 0; t < 720; ++t) {
        dyn.Animate(static_cast<float>(t));
        lo = std::min(lo, dyn.Scale());
        hi = std::max(hi, dyn.Scale());
        EXPECT_FLOAT_EQ(dyn.Brightness(), 1.0f);
        // The part circles the position it was built with, not the cloud's centre.
        EXPECT_NEAR(std::sqrt(distSq(dyn.GetCenter(), p)), 50, 0.05);
    }
    EXPECT_NEAR(lo, 0.1f, 1e-3);
    EXPECT_NEAR(hi, 1.45f, 1e-3);
    dyn.Animate(180);
    // Spin follows from the time alone: 0.5 degrees per unit x 180 = 90, whatever the 720 calls
    // before it did.
    EXPECT_EQ(dyn.SpinAngle(), WeatherBase::BinaryAngle(90));
}

// The passes of a frame animate a part once, at the frame's time; motion values set in between take effect at
// once, even at the same time.
TEST_F(SkyInstanceTest, AnAnimatedPartFollowsNewMotionAtTheSameTime) {
    const float p[3] = {0, 0, 1000};
    CDynamicCloudPart dyn(p, kOrigin, 100, 0, 3);
    SAnimationValues v;
    v.spinRate = 0.5f;
    v.orbitRadiusFactor = 0.5f;
    dyn.setAnimation(v);
    dyn.setupOrbit(kOrigin);
    dyn.Animate(180);
    // A repeated call at the same time has to leave the spin at 90; one that added up would reach
    // 180.
    dyn.Animate(180);
    EXPECT_EQ(dyn.SpinAngle(), WeatherBase::BinaryAngle(90));
    // Copied, because the later Animate calls move the centre that GetCenter points to.
    const float before[3] = {dyn.GetCenter()[0], dyn.GetCenter()[1], dyn.GetCenter()[2]};
    v.spinRate = 1.0f;
    dyn.setAnimation(v);
    dyn.Animate(180);
    EXPECT_EQ(dyn.SpinAngle(), WeatherBase::BinaryAngle(180));
    v.orbitRadiusFactor = 1.0f;
    dyn.setAnimation(v);
    // setupOrbit works out the radius from the factor, so it runs again after the change: 1.0 x
    // 100 = 100.
    dyn.setupOrbit(kOrigin);
    dyn.Animate(180);
    EXPECT_NEAR(std::sqrt(distSq(before, p)), 50, 0.05);
    EXPECT_NEAR(std::sqrt(distSq(dyn.GetCenter(), p)), 100, 0.05);
}

}  // namespace

namespace {

TEST_F(SkyInstanceTest, RangeConeAndTraceQueriesFindWhatBruteForceFinds) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto cloud = sampleCloud(rng, 3, 5);
    std::vector<CCloudPart*> parts;
    allParts(cloud.get(), parts);
    for (int trial = 0; trial < 50; ++trial) {
        const float a[3] = {700 * u(rng), 700 * u(rng), 1000 + 300 * u(rng)};
        const float b[3] = {700 * u(rng), 700 * u(rng), 1000 + 300 * u(rng)};
        CTerminatedRay ray;
        ray.set(a, b);
        InstDistList traced;
        cloud->TraceRay(ray, -1, traced);
        size_t expected = 0;
        for (CCloudPart* p : parts) {
            float d = 0;
            // Adds 1 for each sphere hit. Tracing uses the full radius, unlike occlusion with its
            // 0.7.
            expected += segmentSphereTest(ray, p->GetCenter(), p->GetRadius(), &d);
        }
        EXPECT_EQ(traced.size(), expected) << trial;

        // Every part whose sphere reaches within the range is collected.
        InstanceList near;
        cloud->CollectInRange(a, 150, near);
        for (CCloudPart* p : parts) {
            float reach = 150 + p->GetRadius();
            // Checked in one direction only: the list may hold more, but must not miss a part
            // within reach. A part of radius 80 is within reach when its centre is closer than 150
            // + 80 = 230.
            if (distSq(p->GetCenter(), a) < reach * reach) {
                EXPECT_NE(std::find(near.begin(), near.end(), p), near.end()) << trial;
            }
        }
    }
}

TEST_F(SkyInstanceTest, VisiblePartsAreAnimatedBeforeTheyAreColoured) {
    const float p[3] = {0, 0, 1000};
    CDynamicCloudPart dyn(p, kOrigin, 100, 0, 3);
    SAnimationValues v;
    v.spinRate = 1.0f;
    dyn.setAnimation(v);
    dyn.setupOrbit(kOrigin);
    dyn.SetSelfShadow(0.25f);
    // The list does not own its entries, so a part on the stack will do. The test never calls
    // Animate itself, so a spin of 1.0 x 90 shows that ColourVisibleParts did.
    InstanceList list = {&dyn};
    ColourVisibleParts(list, 90);
    EXPECT_EQ(dyn.SpinAngle(), WeatherBase::BinaryAngle(90));
    EXPECT_GT(dyn.GetColors()[0], 0);
}

}  // namespace

namespace {

TEST_F(SkyInstanceTest, PartsAheadOfACameraInsideThemFade) {
    // A camera looking along +x: the view's third column is -x.
    float (*view)[4] = CloudFrame().view;
    // With the third column turned to -x, a part counts as ahead when its x is larger than the
    // camera's.
    view[0][0] = 0, view[0][2] = -1;
    view[2][0] = 1, view[2][2] = 0;
    auto p = part(0, 0, 0, 100);
    float light = 1;
    struct Row {
        float x, alpha;
    };
    // The query point stands for the camera. From x = -35 and -7 the part is ahead and fades with
    // distance / 70: 35 / 70 = 0.5 and 7 / 70 = 0.1. From x = 10 it lies behind and keeps its full
    // alpha.
    for (Row r : {Row{-35, 0.5f}, Row{-7, 0.1f}, Row{10, 1.0f}}) {
        const float q[3] = {r.x, 0, 0};
        // Called for its side effect: the density query also writes the part's alpha, and its
        // result is not used.
        p->GetDensityAt(q, light);
        EXPECT_NEAR(p->RawAlpha(), r.alpha, 1e-5) << r.x;
    }
}

}  // namespace
