// The cloud types' builds: the cumulus part count and its base parts, a cirrocumulus that cannot have parts,
// the depth of a subdivided cirrocumulus, and frontal clouds standing on their layer base.
#include "weather/clouds/CloudTypes.h"

#include "weather/SquareKey.h"
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/wind/fronts/FrontGenerator.h"

#include "CloudTreeFixture.h"
#include "support/LogCapture.h"

#include <functional>
#include <memory>

using namespace CloudsMan;
using dornel::test::LogCapture;

namespace {

// Answers a valid wind of no speed, so that wind adds nothing to the builds under test.
bool noWind(float, int* degrees, float* speed) {
    *degrees = 0;
    *speed = 0;
    return true;
}

// Counts the levels below a node: a leaf gives 0, and a cloud whose parts have no children gives
// 1.
int depthOf(const CSkyInstance* node) {
    int deepest = 0;
    for (int i = 0; i < node->ChildCount(); ++i) {
        deepest = std::max(deepest, 1 + depthOf(node->Child(i)));
    }
    return deepest;
}

class CloudTypesTest : public CloudTreeTest {
protected:
    void SetUp() override {
        // The base fixture resets the frame and the light and refills the noise table. Tests
        // choose their draws after this, or the refill would overwrite them.
        CloudTreeTest::SetUp();
        SCloudTypeParams& t = generator.type();
        t.levels = 1;
        t.matDensity = 0.5f;
        // With the 1000 that the cumulus test passes to Build this ratio gives 200, the height in
        // that test's expected radial scale and self-shadow.
        t.dzZRatio = 0.2f;
        t.baseRDisp = 2.0f;
        t.graded = 1;
        generator.level(0).density = 1;
        generator.setWindHook(noWind);
    }
    CCloudGenerator generator;
};

class LayerFront : public FrontMan::CBaseFrontGenerator {
public:
    // A fixed base height, so that the heights of clouds standing on the layer can be worked out
    // by hand.
    float getFrontBase() const override { return 2000; }
};

TEST_F(CloudTypesTest, CumulusOfDensityOneHasSixPartsOnThreeBases) {
    drawsOf(0.05f);
    CCumulus cloud;
    ASSERT_TRUE(cloud.Build(&generator, 0, 0, 1000, 500, 500, 1000));
    // Tiers of 4, 1 and 1 parts; the chosen parts 0, 4 and 5 are the bases, 1 to 3 hang from them.
    EXPECT_EQ(cloud.ChildCount(), 3);
    EXPECT_EQ(cloud.CountParts(), 6);
    // Hanging parts take ids as well as bases: six parts leave the counter at 6, with the first
    // base holding id 0.
    EXPECT_EQ(generator.partIdCounter(), 6);
    EXPECT_FLOAT_EQ(generator.radialScale(), 0.6f * 200);
    auto* first = dynamic_cast<CCloudPart*>(cloud.Child(0));
    ASSERT_NE(first, nullptr);
    // Self-shadow: density x (1 - (1 - h / r) x 0.2857).
    EXPECT_NEAR(first->SelfShadow(), 0.5f * (1 - (1 - 200 / first->GetRadius()) * 0.2857f), 1e-5);
    EXPECT_EQ(first->GetId(), 0);
}

TEST_F(CloudTypesTest, AnimatedCumulusPartsMoveAroundTheirPlace) {
    seededDraws(3);
    generator.level(0).density = 3;
    CDynamicCumulus cloud;
    ASSERT_TRUE(cloud.Build(&generator, 500, -500, 1500, 500, 500, 1000));
    InstanceList all;
    // Collects the hanging parts along with the bases; the cloud's direct children alone would
    // miss them.
    cloud.CollectAll(all);
    int animated = 0;
    for (CSkyInstance* inst : all) {
        if (auto* dyn = dynamic_cast<CDynamicCloudPart*>(inst)) {
            ASSERT_NE(dyn->Orbit(), nullptr);
            dyn->Animate(5000);
            ++animated;
        }
    }
    // Density one gives six parts, so density three should give about eighteen; the threshold
    // leaves room below that.
    EXPECT_GT(animated, 10);
}

TEST_F(CloudTypesTest, CirrocumulusWithoutPartsAnswersFalse) {
    generator.level(0).density = 0;
    drawsOf(0.1f);
    CCirroCumulus cloud;
    // A chain of density 0 yields no part. Build reports that by its answer, and the cloud stays
    // empty.
    EXPECT_FALSE(cloud.Build(&generator, 0, 0, 6000, 1000, 1000, 800));
    EXPECT_EQ(cloud.ChildCount(), 0);
}

TEST_F(CloudTypesTest, LevelsGiveTheDepthOfTheCirrocumulusTree) {
    seededDraws(21);
    generator.level(0).density = 4;
    // Levels 1 and 2 are filled in for all rounds; the level count alone decides how many of them
    // a build uses.
    for (int level = 1; level < 3; ++level) {
        generator.level(level).density = 3;
        generator.level(level).kFade = 0.6f;
    }
    for (int levels : {1, 2, 3}) {
        generator.type().levels = levels;
        CCirroCumulus plain;
        ASSERT_TRUE(plain.Build(&generator, 0, 0, 6000, 1000, 1000, 800));
        // The cloud itself counts as 0 and its chain parts as 1, so three levels mean parts, their
        // children and their grandchildren.
        EXPECT_EQ(depthOf(&plain), levels) << levels;
        CDynamicCirroCumulus animated;
        ASSERT_TRUE(animated.Build(&generator, 0, 0, 6000, 1000, 1000, 800));
        EXPECT_EQ(depthOf(&animated), levels) << levels;
    }
}

TEST_F(CloudTypesTest, FrontalCloudsOfTheFirstGroupStandOnTheLayerBase) {
    LayerFront layer;
    layer.TypeRecord().matDensity = 0.4f;
    layer.TypeRecord().frontPartScale = 300;
    CFrontCloudGenerator front(&layer);
    FrontMan::PlacementList& list = front.placements();
    // Both groups get the same records, so any difference between the two clouds comes from their
    // order alone. The height of 5000 is far from the layer base of 2000, which shows which of the
    // two was used.
    auto record = [&](float x, float z, uint8_t flags, uint8_t kind, float radius) {
        FrontMan::PlacementRecord r;
        r.x = x;
        r.z = z;
        r.flags = flags;
        r.kind = kind;
        r.radius = radius;
        r.shade = 0.5f;
        list.Append(r);
    };
    for (int group = 0; group < 2; ++group) {
        record(0, 5000, FrontMan::kBasePart, FrontMan::kDynamicPart, 200);
        record(100, 5000, FrontMan::kChildPart, FrontMan::kDynamicPart, 100);
        // This record differs from the one before it in its x and in the flag that exempts its
        // radius from scaling.
        record(200, 5000, FrontMan::kChildPart | FrontMan::kKeepRadius, FrontMan::kDynamicPart, 100);
        list.CloseGroup();
    }
    front.setBasePlacement(true);
    CDynamicFrontalPartCloud first;
    CDynamicFrontalPartCloud second;
    // Position and size are passed as zeros because the placement records supply them. Each Build
    // takes the next closed group, so the order of these two calls decides which cloud stands on
    // the layer base.
    ASSERT_TRUE(first.Build(&front, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(second.Build(&front, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(front.nextGroup(), 2);

    ASSERT_EQ(first.ChildCount(), 1);
    const CSkyInstance* base = first.Child(0);
    // Radii grow by 1.2 unless the record keeps its own: 200 becomes 240 and the first child's 100
    // becomes 120, while the second child stays at 100.
    EXPECT_FLOAT_EQ(base->GetRadius(), 240);
    // The base part's centre is 0.707 of its scaled radius above the layer: 169.68 + 2000 =
    // 2169.68, whatever height its record gives.
    EXPECT_FLOAT_EQ(base->GetCenter()[2], 0.707f * 240 + 2000);
    ASSERT_EQ(base->ChildCount(), 2);
    EXPECT_FLOAT_EQ(base->Child(0)->GetRadius(), 120);
    // A child is raised by its whole scaled radius: 2000 + 120.
    EXPECT_FLOAT_EQ(base->Child(0)->GetCenter()[2], 2120);
    EXPECT_FLOAT_EQ(base->Child(1)->GetRadius(), 100);
    EXPECT_FLOAT_EQ(base->Child(0)->GetBaseLight(), 0.5f);

    // Later groups keep their own heights.
    EXPECT_FLOAT_EQ(second.Child(0)->GetCenter()[2], 5000);
    // The child keeps the recorded height as well, not only its base part.
    EXPECT_FLOAT_EQ(second.Child(0)->Child(0)->GetCenter()[2], 5000);
    EXPECT_NE(first.GetFrontalData(), 0u);
}

}  // namespace

namespace {

// The data file's densities set the part counts. A cloud grows past the fixed sizes of old (40 cumulus
// parts) as far as its bound; one that would pass its bound is refused whole, and the first refusal after a
// read of the file warns.
TEST_F(CloudTypesTest, ACloudGrowsToItsBoundAndIsRefusedWholePastIt) {
    struct Case {
        const char* what;
        bool cirro;
        int levels;
        int chainDensity;
        int subDensity;
        float fade;
        // Doubles as the expected outcome: a text means that the build must be refused with a log
        // line containing it.
        const char* warning;  // null: built
    };
    // A cumulus has at least six parts per unit of density, so 60 gives 360 and 67 gives 402, one
    // on each side of the bound. The last row keeps its chain and subdivisions moderate, so that
    // the size of the whole tree is what gets it refused.
    const Case cases[] = {
        {"cumulus of 360 parts or more", false, 1, 60, 0, 0, nullptr},
        {"cumulus of 402 parts or more", false, 1, 67, 0, 0, "a cumulus of"},
        {"absurd cumulus", false, 1, 1000000, 0, 0, "a cumulus of"},
        {"chain of 148 parts or more", true, 1, 150, 0, 0, nullptr},
        {"chain of 998 parts or more", true, 1, 1000, 0, 0, "a cirrocumulus chain of"},
        {"absurd subdivision", true, 3, 4, 1000000, 0.6f, "a subdivided cirrocumulus part of"},
        {"tree of some 9000 parts", true, 3, 10, 60, 1.0f, "a cirrocumulus of"},
    };
    for (const Case& c : cases) {
        // Every case starts from the same draws, so its result doesn't depend on the cases before
        // it.
        seededDraws(4);
        // Makes the next refusal warn again. Without it the second cumulus refusal would stay
        // silent, as the first one has already used up the warning.
        generator.refresh();
        generator.type().levels = c.levels;
        generator.level(0).density = c.chainDensity;
        // All of these levels are overwritten in each round, so that no case inherits densities
        // from the one before.
        for (int level = 1; level < 5; ++level) {
            generator.level(level).density = c.subDensity;
            generator.level(level).kFade = c.fade;
        }
        // A fresh capture for each case, so that its line count starts at zero.
        LogCapture log(1);
        std::unique_ptr<CCloud> cloud;
        if (c.cirro) {
            cloud = std::make_unique<CCirroCumulus>();
        } else {
            cloud = std::make_unique<CDynamicCumulus>();
        }
        const bool built = cloud->Build(&generator, 0, 0, 6000, 1000, 1000, 800);
        if (!c.warning) {
            EXPECT_TRUE(built) << c.what;
            // Below the smallest promise of the built cases, the chain of 148 parts.
            EXPECT_GT(cloud->CountParts(), 140) << c.what;
            EXPECT_TRUE(log.lines().empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(built) << c.what;
        // Refused whole: no parts may stay behind from a build that was given up.
        EXPECT_EQ(cloud->ChildCount(), 0) << c.what;
        // This has to stop the test when there is no line, since the message below reads the first
        // one.
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_TRUE(log.contains(c.warning)) << c.what << ": " << log.lines().front();
        // The next cloud of the same field is refused without another line.
        std::unique_ptr<CCloud> again;
        if (c.cirro) {
            again = std::make_unique<CCirroCumulus>();
        } else {
            again = std::make_unique<CDynamicCumulus>();
        }
        EXPECT_FALSE(again->Build(&generator, 0, 0, 6000, 1000, 1000, 800)) << c.what;
        // Still the single line of the first refusal, although this build was refused too.
        EXPECT_EQ(log.lines().size(), 1u) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(CloudTypesTest, FrontalSquaresKeepTheirFirstIndexAndMayBeEmpty) {
    CCloudsGroup group;
    SCloudFieldDef field;
    LayerFront layer;
    CFrontCloudGenerator front(&layer);
    SSquareRequest request;
    request.generator = &front;
    request.field = &field;
    request.squareKey = PackSquareKey(-3, 2);
    // The plain front generator lists no clouds: the square is entered with index 0 and nothing is added.
    uint8_t count = 0;
    // An empty square is a success, unlike a wrong generator: the answer is true with a count of
    // 0.
    EXPECT_TRUE(group.populateFrontalSquare(request, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(group.ChildCount(), 0);
    // The index is the number of clouds the group held when the square was entered, here none.
    EXPECT_EQ(group.FirstIndexOf(request.squareKey), 0);

    // A plain generator is no front generator.
    request.generator = &generator;
    EXPECT_FALSE(group.populateFrontalSquare(request, &count));

    // Two fronts on one square: the square keeps the index of the first one's clouds.
    struct OneCloud : FrontMan::CBaseFrontGenerator {
        bool GenerateSquare(int, FrontMan::PlacementList* list) override {
            // The list is emptied first, so that a repeated call leaves one group and not two.
            list->Clear();
            FrontMan::PlacementRecord r;
            r.flags = FrontMan::kBasePart;
            r.kind = FrontMan::kDynamicPart;
            r.radius = 100;
            r.z = 3000;
            list->Append(r);
            list->CloseGroup();
            return true;
        }
    };
    OneCloud a;
    OneCloud b;
    // Each front has its own generator and so its own group cursor, which is why frontB stands at
    // 1 below after both fronts have built a cloud.
    CFrontCloudGenerator frontA(&a);
    CFrontCloudGenerator frontB(&b);
    request.squareKey = PackSquareKey(4, -1);
    request.generator = &frontA;
    ASSERT_TRUE(group.populateFrontalSquare(request, &count));
    request.generator = &frontB;
    ASSERT_TRUE(group.populateFrontalSquare(request, &count));
    EXPECT_EQ(group.ChildCount(), 2);
    // Taking the index of the second front's cloud would give 1 and cut the first front's cloud
    // out of the square's range.
    EXPECT_EQ(group.FirstIndexOf(request.squareKey), 0);
    EXPECT_EQ(frontB.nextGroup(), 1);
    int first = 0;
    int end = 0;
    ASSERT_TRUE(group.SquareRange(request.squareKey, &first, &end));
    // The range is half open: clouds 0 and 1 give first 0 and end 2.
    EXPECT_EQ(end - first, 2);

    // The square that the empty front entered first gets the index of the clouds of the next front.
    request.squareKey = PackSquareKey(-3, 2);
    // The request still names frontB, which now builds its cloud for another square. That cloud
    // becomes child 2, behind the two of square (4, -1).
    ASSERT_TRUE(group.populateFrontalSquare(request, &count));
    // Had the square kept the 0 from its empty entry, its range would start at clouds that belong
    // to the other square.
    EXPECT_EQ(group.FirstIndexOf(request.squareKey), 2);
    ASSERT_TRUE(group.SquareRange(request.squareKey, &first, &end));
    EXPECT_EQ(end - first, 1);
}

}  // namespace
