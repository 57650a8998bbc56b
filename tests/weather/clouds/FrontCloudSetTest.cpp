// Frontal cloud sets: which fronts take one, how a set follows the camera through the command queue, builds,
// lights and collects its squares in its front's drifting frame, and what giving a set back leaves.
#include "weather/clouds/FrontCloudSet.h"

#include "image/ImageBuffers.h"
#include "weather/SquareKey.h"
#include "weather/clouds/CloudFrame.h"

#include "../wind/fronts/FrontFixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace CloudsMan;

namespace {

// Runs a list of cloud sets against real fronts, with a sink that stores the posted commands
// instead of running them. Activating a front reaches the sets through the host registered with
// FrontMan, followCamera then fills the sink, and runQueue hands the stored commands back to the
// sets. The order activate, followCamera, runQueue, collect matters: squares are registered by the
// second, given clouds and light by the third and gathered as visible parts by the fourth. Tests
// that stop before runQueue look at the commands themselves.
constexpr int kOvercast = 2;
// Reach of the window in squares, counting the camera's own: steps run from -3 to 3, so a window
// holds 7 x 7 = 49 squares.
constexpr int kWindow = 4;

class RecordingSink : public CSetCommandSink {
public:
    void post(const SSetCommand& c) override { commands.push_back(c); }
    // Forgets the waiting commands of one set. A target is the set's index plus one, so the
    // commands of set 0 go with target 1.
    void drop(int target) override {
        commands.erase(std::remove_if(commands.begin(), commands.end(),
                                      [&](const SSetCommand& c) { return c.target == target; }),
                       commands.end());
    }
    void partsFreed() override { ++freed; }
    int count(int kind) const {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [&](const SSetCommand& c) { return c.kind == kind; }));
    }
    std::vector<SSetCommand> commands;
    int freed = 0;
};

class FrontCloudSetTest : public dornel::test::FrontTest {
protected:
    // Lets each sphere count as visible, so what collect returns does not hang on a view. The
    // visibility test goes in after the frame reset so that the reset cannot replace it, and the
    // sink is connected before the host is registered, so no front can reach sets that have
    // nowhere to post.
    void SetUp() override {
        FrontTest::SetUp();
        ResetCloudFrame();
        CloudFrame().sphereVisible = [](const float*, float) { return true; };
        sets.setSink(&sink);
        FrontMan::SetFrontalSetHost(&sets);
    }
    // Deletes the fronts while the sets are still their host, so that sets in use are given back.
    // The host pointer is cleared here because the sets are a member of the fixture and die after
    // TearDown, while the registration would outlive them.
    void TearDown() override {
        FrontMan::DeleteAllSystems();
        FrontMan::SetFrontalSetHost(nullptr);
        ResetCloudFrame();
        FrontTest::TearDown();
    }

    /// Runs the queued commands in priority order, as the manager's queue would.
    void runQueue() {
        // Stable, so commands of equal priority keep the order they were posted in: priorities
        // 110, 90, 110 run as first, third, second.
        std::stable_sort(sink.commands.begin(), sink.commands.end(),
                         [](const SSetCommand& a, const SSetCommand& b) { return a.priority > b.priority; });
        SLightRequest base;
        base.lightDirection[2] = 1;
        // The loop walks the sink's own vector, so a command that posted or dropped others while
        // running would invalidate the iterators.
        for (const SSetCommand& c : sink.commands) {
            // Targets from 1 up name a set; other commands are thrown away unrun. The last
            // argument of execute is the frame number, here 1.
            if (c.target > 0) {
                sets.execute(c, base, kWindow, 1);
            }
        }
        sink.commands.clear();
    }

    CFrontCloudSets sets;
    RecordingSink sink;
};

TEST_F(FrontCloudSetTest, OnlyFrontsHighAboveTheCloudsTakeASet) {
    EXPECT_EQ(sets.count(), 4);
    // With no set in use the limits hold start values that the first layer replaces: 100000 gives
    // way to 5000 and 0 to 6000.
    EXPECT_FLOAT_EQ(sets.lowestBase(), 100000);
    EXPECT_FLOAT_EQ(sets.highestTop(), 0);
    const auto low = ellipse(0, 0, 6000, 4000);
    // The front itself is activated, hence the non-zero id, but a base of 1500 is too low for a
    // set.
    ASSERT_NE(activate(kOvercast, low, 1500, 1000), 0);
    EXPECT_FALSE(sets.at(0)->inUse());

    ASSERT_NE(activate(kOvercast, low, 5000, 1000), 0);
    EXPECT_TRUE(sets.at(0)->inUse());
    EXPECT_FLOAT_EQ(sets.lowestBase(), 5000);
    EXPECT_FLOAT_EQ(sets.highestTop(), 6000);
    EXPECT_FLOAT_EQ(sets.at(0)->grid().planeHeight(), 5000);

    // A fifth and a sixth high front: the list grows past its first capacity, and the new sets cast
    // their shadows along the sun the others were given.
    const float sun[3] = {0.3f, -0.4f, -0.5f};
    sets.setSunDirection(sun);
    // The front at 5000 holds set 0, so the next three fill sets 1 to 3 and the last two need sets
    // 4 and 5.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(activate(kOvercast, low, 6000 + 100.0f * i, 500), 0);
    }
    EXPECT_EQ(sets.count(), 6);
    EXPECT_EQ(sets.capacity(), 10);
    // Set 0 existed when the sun was given and set 5 was made later, so the pair covers both ways
    // of receiving it. The projection is the horizontal part over the vertical: 0.3 / -0.5 = -0.6
    // and -0.4 / -0.5 = 0.8.
    for (int i : {0, 5}) {
        EXPECT_FLOAT_EQ(sets.at(i)->grid().sunProjectionX(), -0.6f) << i;
        EXPECT_FLOAT_EQ(sets.at(i)->grid().sunProjectionY(), 0.8f) << i;
    }
}

TEST_F(FrontCloudSetTest, FollowingTheCameraRegistersTheSquaresTheFrontTouches) {
    const auto g = ellipse(-2000, 2000, 7000, 5000);
    ASSERT_NE(activate(kOvercast, g, 5000, 1000), 0);
    const float camera[3] = {-2000, 2000, 3000};
    sets.followCamera(camera, kWindow, kWindow);

    // Brute force: the squares of the window around the camera's square that the front touches.
    FrontMan::CEllipticFrontSystem* front = sets.at(0)->front();
    ASSERT_NE(front, nullptr);
    const uint32_t centre = SquareKeyOf(-2000, 2000, 1.0f / 4000);
    int expected = 0;
    for (int dy = 1 - kWindow; dy < kWindow; ++dy) {
        for (int dx = 1 - kWindow; dx < kWindow; ++dx) {
            int n = 0;
            uint32_t k = CLogicSqIndexes::Neighbour(centre, dx, dy);
            // Only zero or non-zero matters here; what is written to n is ignored.
            if (front->SquareCoverage(static_cast<int>(k), &n) != 0) {
                ++expected;
            }
        }
    }
    // Keeps the comparison from passing on a front that touches next to nothing.
    ASSERT_GT(expected, 4);
    EXPECT_EQ(sink.count(SSetCommand::kBuild), expected);
    EXPECT_EQ(sink.count(SSetCommand::kBatchBegin), 1);
    EXPECT_EQ(sink.count(SSetCommand::kBatchEnd), 1);
    EXPECT_GT(sink.count(SSetCommand::kLight), 0);
    for (const SSetCommand& c : sink.commands) {
        if (c.kind == SSetCommand::kBuild) {
            EXPECT_EQ(c.target, 1);
            EXPECT_EQ(c.priority, BuildPriority(SquareSteps(c.key, centre)));
        }
        if (c.kind == SSetCommand::kLight) {
            // No command has run yet, so the square must come from followCamera itself and not
            // from a build.
            const CFrontCloudSet::Square* s = sets.at(0)->square(c.key);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->neighbourhood);
        }
    }
    EXPECT_EQ(sets.at(0)->square(centre)->cameraFlag, true);

    // The same square again posts nothing.
    sink.commands.clear();
    sets.followCamera(camera, kWindow, kWindow);
    EXPECT_TRUE(sink.commands.empty());
}

TEST_F(FrontCloudSetTest, BuiltSquaresAreLitAndCollectedUnderTheFrontsDrift) {
    const auto g = ellipse(2000, 2000, 9000, 9000);
    ASSERT_NE(activate(kOvercast, g, 5000, 1000), 0);
    const float camera[3] = {2000, 2000, 3000};
    sets.followCamera(camera, kWindow, kWindow);
    runQueue();
    CFrontCloudSet& set = *sets.at(0);
    ASSERT_GT(set.group().ChildCount(), 0);
    const uint32_t centre = SquareKeyOf(2000, 2000, 1.0f / 4000);
    EXPECT_GT(set.square(centre)->clouds, 0);
    EXPECT_FLOAT_EQ(set.lightFactor(), 0.8f);

    // Parts of lit squares have their light; overcast clouds stand within the front's layer.
    int lit = 0;
    for (int i = 0; i < set.group().ChildCount(); ++i) {
        CCloud* cloud = set.group().CloudAt(i);
        // The layer's base is 5000; the top of each cloud's box has to clear a height 500 below
        // it.
        EXPECT_GT(cloud->Bounds().max[2], 4500);
        for (CSkyInstance* p : cloud->DrawList()) {
            lit += p->IsLit();
        }
    }
    EXPECT_GT(lit, 0);

    // After a reset the first shift pushed gets index 1, so a part carrying 1 was collected with
    // the shift its set added for the front's drift.
    CloudFrame().shifts.reset();
    InstanceList visible;
    // The 7 is the frame number, which the collected squares keep as their stamp.
    sets.collect(camera[2], 2, 7, visible);
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible[0]->GetShiftIndex(), 1);
    EXPECT_EQ(set.square(centre)->frameStamp, 7);
}

TEST_F(FrontCloudSetTest, TheLayerNearestTheCameraHeightIsCollectedFirst) {
    const auto g = ellipse(2000, 2000, 9000, 9000);
    ASSERT_NE(activate(kOvercast, g, 5000, 1000), 0);
    ASSERT_NE(activate(kOvercast, g, 9000, 1000), 0);
    const float camera[3] = {2000, 2000, 3000};
    sets.followCamera(camera, kWindow, kWindow);
    runQueue();
    // Lies between the low layer's top at 6000 and the high layer's base at 9000, so the height of
    // a part's centre tells its layer.
    constexpr float kBetweenLayers = 7500;
    struct Case {
        float cameraZ;
        bool highFirst;
    };
    // The camera stands just under the high layer, inside the low one, above both and below both.
    // At 8800 the high base is 200 away and the low top 2800, so the high layer comes first.
    for (const Case& c : {Case{8800, true}, Case{5500, false}, Case{12000, true}, Case{0, false}}) {
        CloudFrame().shifts.reset();
        InstanceList visible;
        sets.collect(c.cameraZ, 2, 7, visible);
        ASSERT_FALSE(visible.empty());
        // Collecting must not leave the shared buffer locked for whoever needs it next.
        EXPECT_FALSE(corelib::g_ImageBuffers.IsLocked(corelib::TImageBuffers::Which::B));
        // One run of each layer, the nearer first.
        size_t i = 0;
        // Counts the leading parts of the expected layer. With centres 9400, 9500, 5400 and the
        // high layer first, i stops at 2.
        while (i < visible.size() && (visible[i]->GetCenterZ() > kBetweenLayers) == c.highFirst) {
            ++i;
        }
        // Both layers must be present, or a list holding a single layer would pass the order
        // check.
        EXPECT_GT(i, 0u) << c.cameraZ;
        EXPECT_LT(i, visible.size()) << c.cameraZ;
        for (size_t k = i; k < visible.size(); ++k) {
            EXPECT_NE(visible[k]->GetCenterZ() > kBetweenLayers, c.highFirst) << c.cameraZ << " part " << k;
        }
    }
}

TEST_F(FrontCloudSetTest, TheCleanUpSparesTheSetsWindowAndSaysWhenItDeletesClouds) {
    // Long in x, so that the front still covers the camera after it has moved ten squares east.
    const auto g = ellipse(2000, 2000, 90000, 9000);
    ASSERT_NE(activate(kOvercast, g, 5000, 1000), 0);
    const float camera[3] = {2000, 2000, 3000};
    sets.followCamera(camera, kWindow, kWindow);
    runQueue();
    CFrontCloudSet& set = *sets.at(0);
    const int squares = set.squareCount();
    const int clouds = set.group().ChildCount();
    ASSERT_GT(clouds, 0);
    // Nothing was collected for 4000 frames, yet every square lies in the window around the camera.
    const SLightRequest base;
    sets.execute({SSetCommand::kCleanUp, 0, SSetCommand::kCleanUpPriority, false, 1}, base, kWindow, 4000);
    EXPECT_EQ(set.squareCount(), squares);
    EXPECT_EQ(set.group().ChildCount(), clouds);
    EXPECT_EQ(sink.freed, 0);
    // Ten squares east along the front: the first window is behind and goes, the new one stays.
    const float east[3] = {2000 + 10 * 4000, 2000, 3000};
    // The windows cannot overlap: seen from the first centre, the old one spans steps -3 to 3 and
    // the new one 7 to 13.
    sets.followCamera(east, kWindow, kWindow);
    runQueue();
    sets.execute({SSetCommand::kCleanUp, 0, SSetCommand::kCleanUpPriority, false, 1}, base, kWindow, 8000);
    // The sink hears once for the whole clean-up, not once per cloud.
    EXPECT_EQ(sink.freed, 1);
    const uint32_t here = SquareKeyOf(east[0], east[1], 1.0f / 4000);
    EXPECT_EQ(set.square(SquareKeyOf(2000, 2000, 1.0f / 4000)), nullptr);
    ASSERT_NE(set.square(here), nullptr);
    for (int i = 0; i < set.group().ChildCount(); ++i) {
        EXPECT_LE(SquareSteps(static_cast<uint32_t>(set.group().CloudAt(i)->GetSquareId()), here), kWindow - 1);
    }
    // With no clouds left, the loop above would have checked nothing.
    EXPECT_GT(set.group().ChildCount(), 0);
}

TEST_F(FrontCloudSetTest, DeletingTheFrontGivesTheSetBackWithItsCommands) {
    const auto g = ellipse(2000, 2000, 9000, 9000);
    int id = activate(kOvercast, g, 5000, 1000);
    ASSERT_NE(id, 0);
    const float camera[3] = {2000, 2000, 3000};
    sets.followCamera(camera, kWindow, kWindow);
    // Builds must be waiting, or the zero count after the deletion would prove nothing; runQueue
    // is not called before the front goes.
    ASSERT_GT(sink.count(SSetCommand::kBuild), 0);
    ASSERT_TRUE(FrontMan::DeleteSystemByID(id));
    EXPECT_FALSE(sets.at(0)->inUse());
    EXPECT_EQ(sets.at(0)->squareCount(), 0);
    EXPECT_EQ(sink.count(SSetCommand::kBuild), 0);
    EXPECT_EQ(sets.frontalSetGrid(0), nullptr);
    // A command that was already running finds no front and does nothing.
    SLightRequest base;
    // Goes to execute directly, past the sink, like a command that had left the queue before drop
    // was called.
    sets.execute({SSetCommand::kBuild, SquareKeyOf(2000, 2000, 1.0f / 4000), 110, false, 1}, base, kWindow, 1);
    EXPECT_EQ(sets.at(0)->group().ChildCount(), 0);
    // The freed set serves the next high front.
    ASSERT_NE(activate(kOvercast, g, 5000, 1000), 0);
    EXPECT_TRUE(sets.at(0)->inUse());
}

}  // namespace
