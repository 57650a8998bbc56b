/*
 * Drives the cloud field through the weather facade and the wrapper itself, with planned spheres
 * standing in for generated clouds. A load or a rebuild starts an empty field; even frames
 * register squares around the camera and queue their builds and lights, and odd frames run the
 * queue. The tests therefore steer the global frame counter, the camera and the sun, then compare
 * the square table, the pending commands and the static SphereField records. Later tests check the
 * near list, visibility, density and light against values worked out independently.
 */
#include "FacadeFixture.h"

#include "sky/Sun.h"

#include <set>

namespace dornel::test {
namespace {

using CloudsMan::CCloudsWrapper;
using CloudsMan::CloudCommand;

class CloudsWrapperTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        useSpheres();
    }

    // Loads through the facade and hands back the manager it made. The check is an EXPECT because
    // a fatal ASSERT cannot be used in a function that returns a value. The reference is good
    // until cloudsDestroy, after which a test has to load again.
    CCloudsWrapper& load(int type = 1, int height = 1000) {
        EXPECT_EQ(weather().cloudsLoad(type, height), 1);
        return *manager();
    }

    // The last argument is the reciprocal of the square side, 4000, so x from 0 to 4000 falls in
    // index 1 and x just below 0 in index -1.
    static uint32_t keyAt(float x, float y) { return CloudsMan::SquareKeyOf(x, y, 1.0f / 4000); }

    // Copies the unread commands in queue order without consuming them, so a test can inspect the
    // queue and still let the frames run it.
    static std::vector<CloudCommand> pending(CCloudsWrapper& m) {
        std::vector<CloudCommand> out;
        for (int i = 0; i < m.queue().pending(); ++i) {
            out.push_back(m.queue().unread(i));
        }
        return out;
    }
};

TEST_F(CloudsWrapperTest, TheFieldSizeFollowsThePreset) {
    struct Case {
        bool extended;
        int w;
        int side;
    };
    // The side of the window is 2w - 1, the camera's square plus w - 1 on either hand: 8 gives 15
    // and 40 gives 79.
    for (const Case& c : {Case{false, 8, 15}, Case{true, 40, 79}}) {
        CloudsMan::UseQualityPreset(c.extended);
        CCloudsWrapper m(1, 1000, true);
        m.loadMaterials(WeatherBase::kCloudDataFile);
        EXPECT_EQ(m.fieldPreset().w, c.w);
        corelib::g_frameCounter = 2;  // an even frame: squares are registered, nothing runs
        m.preRender();
        EXPECT_EQ(m.squareCount(), c.side * c.side);
    }
}

TEST_F(CloudsWrapperTest, AChangeOfExtendedCloudsReachesTheNextBuild) {
    corelib::RenderManagerSettings& settings = corelib::renderManagerSettings();
    settings.InitSliders();
    ASSERT_NE(settings.ExtendedClouds, nullptr);
    CCloudsWrapper& m = load(1);
    EXPECT_EQ(m.fieldPreset().w, 8);
    settings.ExtendedClouds->setState(1);
    EXPECT_EQ(m.fieldPreset().w, 8);  // the field keeps its window until it is built again
    // A new type rebuilds the field, and so does the new height below; each rebuild picks up the
    // preset chosen by then.
    weather().cloudsSetType(2);
    EXPECT_EQ(m.fieldPreset().w, 40);
    EXPECT_EQ(m.fieldPreset().p2, 20);
    EXPECT_EQ(m.fieldPreset().r, 20);
    settings.ExtendedClouds->setState(0);
    weather().cloudsSetHeight(1200);
    EXPECT_EQ(m.fieldPreset().w, 8);
    EXPECT_EQ(m.fieldPreset().r, 5);
}

// The extended preset chosen after construction takes effect at the next build: the square table, the
// missing-square lists and the wave grow from the 15 x 15 window to 79 x 79.
TEST_F(CloudsWrapperTest, AWindowThatGrowsAfterConstructionRegistersAndBuildsEverySquare) {
    CCloudsWrapper& m = load();
    ASSERT_EQ(m.fieldPreset().w, 8);
    CloudsMan::UseQualityPreset(true);
    // The height differs from the 1000 given to load, so this call rebuilds the field and takes
    // the larger window.
    m.setHeight(1200);
    EXPECT_EQ(m.fieldPreset().w, 40);
    corelib::g_frameCounter = 2;
    m.preRender();
    EXPECT_EQ(m.squareCount(), 79 * 79);
    corelib::g_frameCounter = 3;
    m.preRender();
    EXPECT_EQ(SphereField::built.size(), size_t(79 * 79));
    // The set has as many keys as the list, so none of the 6241 squares was built twice.
    EXPECT_EQ(std::set<uint32_t>(SphereField::built.begin(), SphereField::built.end()).size(), size_t(79 * 79));
}

TEST_F(CloudsWrapperTest, TheFirstFramePostsOneBatchOfBuildsByDistanceThenLights) {
    CCloudsWrapper& m = load();
    corelib::g_frameCounter = 2;
    m.preRender();
    const std::vector<CloudCommand> queue = pending(m);
    std::map<int, int> builds;
    int lights = 0;
    for (const CloudCommand& c : queue) {
        if (c.kind == CloudsMan::kBuildSquare) {
            ++builds[c.priority];
        }
        lights += c.kind == CloudsMan::kLightSquare;
    }
    // Build priority falls with the distance from the camera square: 110 for the square itself,
    // 105 for the 8 around it, 104 for the 16 in the second ring, and 100 for the 200 beyond the
    // inner 5 x 5.
    EXPECT_EQ(builds[110], 1);
    EXPECT_EQ(builds[105], 8);
    EXPECT_EQ(builds[104], 16);
    EXPECT_EQ(builds[100], 225 - 25);
    EXPECT_EQ(lights, 13 * 13);  // squares whose eight neighbours are all in the window
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue.front().kind, CloudsMan::kBatchBegin);
    // Equal priorities may stand side by side, but a command never stands behind one of lower
    // priority.
    for (size_t i = 1; i < queue.size(); ++i) {
        EXPECT_LE(queue[i].priority, queue[i - 1].priority);
    }
    auto end = std::find_if(queue.begin(), queue.end(), [](const CloudCommand& c) { return c.kind == CloudsMan::kBatchEnd; });
    ASSERT_NE(end, queue.end());
    // The end marker at 43 sorts behind the builds and ahead of the lights at 40, which is what
    // keeps those far lights out of the batch.
    EXPECT_EQ(end->priority, 43);
    // The batch runs whole on the next odd frame; the far lights (priority 40) follow one an odd frame.
    corelib::g_frameCounter = 2;
    frames(1);
    EXPECT_EQ(SphereField::built.size(), 225u);
    const int farLights = static_cast<int>(std::count_if(queue.begin(), queue.end(), [](const CloudCommand& c) {
        return c.kind == CloudsMan::kLightSquare && c.priority == 40;
    }));
    EXPECT_EQ(m.queue().pending(), farLights);
    // Two consecutive frames hold exactly one odd frame, so one far light goes.
    frames(2);
    EXPECT_EQ(m.queue().pending(), farLights - 1);
}

TEST_F(CloudsWrapperTest, SquaresAreRegisteredOnlyWhenTheCameraChangesSquare) {
    CCloudsWrapper& m = load();
    frames(3);
    EXPECT_EQ(m.squareCount(), 225);
    placeCamera(3900, 3900, 500);  // the same square
    frames(4);
    EXPECT_EQ(m.squareCount(), 225);
    EXPECT_EQ(SphereField::built.size(), 225u);
    placeCamera(4100, 100, 500);  // one square east, across no axis
    frames(30);
    // From square 1 the window spans columns -7 to 8, with no column 0. One step east makes it -6
    // to 9, so column 9 adds 15 squares while column -7 stays in the table.
    EXPECT_EQ(m.squareCount(), 225 + 15);
    placeCamera(-100, 100, 500);  // back across x = 0: the squares west of it are new
    frames(30);
    EXPECT_EQ(m.cameraSquareX(), -1);
    EXPECT_EQ(m.squareCount(), 225 + 15 + 15);  // only the column at -8 is new
    const std::set<uint32_t> unique(SphereField::built.begin(), SphereField::built.end());
    // Squares that leave the window and come back are still held, so returning must not build them
    // again.
    EXPECT_EQ(unique.size(), SphereField::built.size());
}

TEST_F(CloudsWrapperTest, StepsBetweenSquaresSkipIndexZero) {
    struct Case {
        int ax, ay, bx, by, steps;
    };
    // The distance is the larger of the two axis distances, and crossing an axis costs one step
    // because index 0 does not exist. From -2 to 2 the path is -1, 1, 2, so 3 steps; from (3, -3)
    // to (1, 2) the axes give 2 and 4, so 4.
    const Case cases[] = {{1, 1, 1, 1, 0}, {1, 1, -1, 1, 1}, {-2, 1, 2, 1, 3}, {3, -3, 1, 2, 4}, {-1, -1, 1, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCloudsWrapper::StepDistance(c.ax, c.ay, c.bx, c.by), c.steps);
        // Stepping by the offset in the gap-free numbering lands on the other square.
        const int dx = (c.bx > 0 ? c.bx - 1 : c.bx) - (c.ax > 0 ? c.ax - 1 : c.ax);
        EXPECT_EQ(CloudsMan::StepSquareIndex(c.ax, dx), c.bx);
    }
    EXPECT_EQ(CloudsMan::StepSquareIndex(-2, 3), 2);
    EXPECT_EQ(CloudsMan::StepSquareIndex(1, -2), -2);
}

TEST_F(CloudsWrapperTest, CleanUpDropsStaleSquaresButSparesTheWindow) {
    CCloudsWrapper& m = load();
    frames(3);
    // x = 80100 lies in square 21, whose window spans 14 to 28 and shares no column with the first
    // one, hence two full sets of 225.
    placeCamera(100 + 20 * 4000, 100, 500);  // twenty squares east: the first window is left behind
    frames(3);
    ASSERT_EQ(m.squareCount(), 2 * 225);
    corelib::g_frameCounter = 3100;
    frames(1);  // posts the clean-up, which runs after the far lights, one an odd frame
    // These frames include 1000 odd ones, which gives the queued far lights time to drain before
    // the clean-up is reached.
    frames(2000);
    EXPECT_EQ(m.squareCount(), 225);
    EXPECT_NE(m.findSquare(keyAt(100 + 20 * 4000, 100)), nullptr);
    EXPECT_EQ(m.findSquare(keyAt(100, 100)), nullptr);
}

TEST_F(CloudsWrapperTest, TheNearCollectionListsAndStampsTheSquaresATableLookUpFinds) {
    CCloudsWrapper& m = load();
    // The plain rule, looked up square by square: the records within R - 1 steps of the camera square, row by
    // row, each stamped with the frame.
    auto expectWindow = [&m](const char* step) {
        // The near list and the frame stamps are brought up to date by this call, so it has to
        // come before the expected list is put together.
        m.prepareRender();
        const int r = m.fieldPreset().r;
        std::vector<uint32_t> want;
        for (int dy = 1 - r; dy <= r - 1; ++dy) {
            for (int dx = 1 - r; dx <= r - 1; ++dx) {
                const uint32_t key = CloudsMan::PackSquareKey(CloudsMan::StepSquareIndex(m.cameraSquareX(), dx),
                                                              CloudsMan::StepSquareIndex(m.cameraSquareY(), dy));
                // Squares of the window that are not in the table are left out of the expected
                // list instead of failing the test. That matters after the reload with a larger
                // radius, where the window reaches past the squares held.
                if (const CCloudsWrapper::SquareRecord* record = m.findSquare(key)) {
                    want.push_back(key);
                    EXPECT_EQ(record->frameStamp, corelib::g_frameCounter) << step;
                }
            }
        }
        EXPECT_EQ(m.nearSquares(), want) << step;
        // Two empty lists would compare equal, so this keeps the check above from passing on
        // nothing.
        EXPECT_FALSE(want.empty()) << step;
    };
    frames(3);
    expectWindow("the first pass");
    expectWindow("another pass of the frame");
    frames(1);
    expectWindow("the next frame in the same square");
    placeCamera(4100, 100, 500);
    frames(30);
    expectWindow("one square east");
    // Back into a square whose whole window is still held, from the east and from the north: nothing is added
    // to the table, and only the camera's square tells the window to change.
    for (const float north : {0.0f, 4000.0f}) {
        // With north at 0 the camera stands at (4100, 100), one square east; with 4000 it stands
        // at (100, 4100), one square north.
        placeCamera(100 + 4000 - north, 100 + north, 500);
        frames(1);
        expectWindow(north > 0 ? "one square north" : "still one square east");
        const int held = m.squareCount();
        placeCamera(100, 100, 500);
        frames(1);
        ASSERT_EQ(m.squareCount(), held) << north;
        expectWindow(north > 0 ? "back from the north" : "back from the east");
    }
    placeCamera(-100, 100, 500);
    frames(30);
    expectWindow("back across x = 0");
    // The camera stays in square -1 and the keys repeat, so neither of them tells the new records
    // from those of the old field.
    weather().cloudsSetHeight(1500);  // the field built again: new records in the same camera square
    frames(3);
    expectWindow("the field built again");
    placeCamera(100 + 20 * 4000, 100, 500);
    frames(3);
    corelib::g_frameCounter = 3100;
    frames(2001);  // the squares left behind are dropped
    expectWindow("after the clean-up");
    placeCamera(100, 100, 500);
    frames(3);
    expectWindow("back where the dropped squares were");
    const int before = m.squareCount();
    CloudsMan::UseQualityPreset(true);
    // The radius goes from 5 to 20, which widens the window from 9 x 9 to 39 x 39 steps with no
    // rebuild to empty the table.
    m.loadMaterials(WeatherBase::kCloudDataFile);  // the radius grows; the table and the camera square stay
    frames(1);
    ASSERT_EQ(m.squareCount(), before);
    ASSERT_EQ(m.fieldPreset().r, 20);
    expectWindow("a reload with a larger radius");
}

TEST_F(CloudsWrapperTest, ALowSunStillRelightsOnlyWhenItMoves) {
    CCloudsWrapper& m = load();
    const float low = std::sin(10 * 3.14159265f / 180);
    // The horizontal part is the cosine of the ten degrees, which keeps the direction at unit
    // length.
    corelib::Sun::setMainLight(std::sqrt(1 - low * low), 0, low);
    frames(40);
    const int relights = m.relightCounter();
    const int pendingBefore = m.queue().pending();
    frames(40);
    EXPECT_EQ(m.relightCounter(), relights);
    EXPECT_LE(m.queue().pending(), pendingBefore);
    const float a = 20 * 3.14159265f / 180;  // ten degrees on
    corelib::Sun::setMainLight(std::cos(a), 0, std::sin(a));
    // Cleared here so that it counts just the relights run within the next frame.
    SphereField::relit = 0;
    frames(1);
    // The counter goes up once for the whole relight, not once a square.
    EXPECT_EQ(m.relightCounter(), relights + 1);
    int relightCommands = 0;
    for (const CloudCommand& c : pending(m)) {
        relightCommands += c.kind == CloudsMan::kLightSquare && c.relight;
    }
    // The frame may already have run some of the relights, so those done and those still queued
    // are added together; the sum shows one for each square.
    EXPECT_EQ(relightCommands + SphereField::relit, m.squareCount());
}

TEST_F(CloudsWrapperTest, ARebuildDropsTheOldFieldsCommandsAndBuildsEverySquareOnce) {
    CCloudsWrapper& m = load();
    corelib::g_frameCounter = 2;
    m.preRender();  // 225 builds queued, not yet run
    weather().cloudsSetHeight(1500);
    EXPECT_EQ(m.squareCount(), 0);
    EXPECT_EQ(m.queue().pending(), 0);
    frames(3);
    // 225 and not 450: the builds queued for the old height were dropped with the old field and
    // never ran.
    EXPECT_EQ(SphereField::built.size(), 225u);
    weather().cloudsSetType(1);  // the same type: no rebuild
    EXPECT_EQ(m.squareCount(), 225);
    weather().cloudsSetType(3);
    EXPECT_EQ(m.squareCount(), 0);
}

TEST_F(CloudsWrapperTest, TheFieldDriftsWithTheStatisticalWindAtTheCloudHeight) {
    weather().windAddLineFlow(10, -5, 0, 0, 3000, 0, 0);
    weather().windFinalizeLineFlows();
    CCloudsWrapper& m = load();
    EXPECT_FLOAT_EQ(m.driftVelocity()[0], 10.0f);
    EXPECT_FLOAT_EQ(m.driftVelocity()[1], -5.0f);
    rts::SetTime(20, 0);
    frames(1);
    float x = 0, y = 0;
    weather().weatherGetBaseShifts(&x, &y);
    // The shift is velocity times time: 10 x 20 = 200 along x and -5 x 20 = -100 along y.
    EXPECT_FLOAT_EQ(x, 200.0f);
    EXPECT_FLOAT_EQ(y, -100.0f);
    EXPECT_EQ(m.baseShiftX(), x);
}

TEST_F(CloudsWrapperTest, VisibilityAgreesWithBruteForceOnEverySideOfTheOrigin) {
    // One sphere in the middle of each square of a 4 x 4 block around the origin.
    std::vector<SphereField::Sphere> all;
    for (int ix : {-2, -1, 1, 2}) {
        for (int iy : {-2, -1, 1, 2}) {
            const float cx = CloudsMan::SquareCentreOf(ix, 4000), cy = CloudsMan::SquareCentreOf(iy, 4000);
            // The radius runs from 400 at (-2, -2) to 800 at (2, 2), so mixing up squares on
            // opposite sides of the origin changes the result. Even the largest sphere stays
            // inside its square, whose half side is 2000.
            const SphereField::Sphere s{{cx, cy, 1500}, 600.0f + 50 * (ix + iy)};
            SphereField::planned[CloudsMan::PackSquareKey(ix, iy)] = {s};
            all.push_back(s);
        }
    }
    placeCamera(10, 10, 500);
    load();
    frames(1);
    struct Segment {
        float a[3], b[3];
    };
    // The segments run along a row and near a column, over both diagonals through the origin,
    // straight up within one square, and between two points that both lie inside one sphere.
    const Segment segments[] = {
        {{-7000, -6000, 1500}, {7000, -6000, 1500}}, {{2000, -7500, 1400}, {2000, 7500, 1600}},
        {{-6000, -6000, 1500}, {6000, 6000, 1500}},  {{-2000, 2000, 1000}, {-2000, 2000, 2000}},
        {{-6000, 6000, 1500}, {6000, -6000, 1500}},  {{-2000, -2000, 1500}, {-2100, -1900, 1500}},
    };
    for (const Segment& s : segments) {
        float clear = 1;
        for (const SphereField::Sphere& sphere : all) {
            // Each sphere lets through 1 minus its occlusion, and the shares multiply, so the
            // order in which squares are walked does not matter.
            clear *= 1 - SphereField::sphereOcclusion(sphere, s.a, s.b);
        }
        // The walk ends early once occlusion reaches 0.97, while the brute-force product does not.
        // The two are comparable only while more than 0.03 of the light is left.
        ASSERT_GT(clear, 0.03f);  // short of the walk's stop at 0.97
        const float expected = clear;
        const float v = weather().cloudsGetVisibility(s.a[0], s.a[1], s.a[2], s.b[0], s.b[1], s.b[2]);
        EXPECT_NEAR(v, expected, 1e-4) << s.a[0] << "," << s.a[1] << " -> " << s.b[0] << "," << s.b[1];
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A coordinate that is not a number yields full visibility and not another NaN.
    EXPECT_EQ(weather().cloudsGetVisibility(nan, 0, 0, 1, 1, 1), 1.0f);
}

TEST_F(CloudsWrapperTest, DensityLooksInThePointsSquareAndIsZeroWithoutClouds) {
    placeCamera(-100, -100, 500);
    CCloudsWrapper& m = load();
    frames(1);
    EXPECT_EQ(m.isInCloud(-2000, -2000, 1500), 0.0f);  // nothing was planned
    weather().cloudsDestroy();
    SphereField::planned[keyAt(-2000, -2000)] = {{{-2000, -2000, 1500}, 500}};
    // Both keys name square (-1, -1), so this adds a second sphere to the list assigned above; the
    // other order would lose it.
    SphereField::planned[keyAt(-100, -100)].push_back({{-100, -100, 500}, 100});
    CCloudsWrapper& n = load();
    frames(2);
    // The point is 250 from the centre of a sphere of radius 500, halfway out, so the density is
    // 0.5.
    EXPECT_NEAR(n.isInCloud(-2000, -2250, 1500), 0.5f, 1e-6);
    EXPECT_LT(n.greyLevel(), 1.0f);
    EXPECT_EQ(n.isInCloud(2000, 2250, 1500), 0.0f);
    // The camera stands exactly at the centre of the small sphere, where the density is full.
    EXPECT_NEAR(n.getCameraDensity(), 1.0f, 1e-6);
    EXPECT_NEAR(weather().cloudsGetCameraDensity(), 1.0f, 1e-6);
}

TEST_F(CloudsWrapperTest, ARandomCloudPositionNeedsAThunderFront) {
    SphereField::planned[keyAt(100, 100)] = {{{2000, 2000, 1500}, 500}};
    load();
    frames(1);
    float out[3] = {};
    // A cloud is planned and the call still fails, for want of a thunder front. It writes -1000
    // over the zeros even then, so a caller has to go by the result and not by the position.
    EXPECT_FALSE(weather().cloudsGetRandomCloudPos(out));
    EXPECT_EQ(out[0], -1000.0f);
    EXPECT_EQ(out[2], -1000.0f);
}

TEST_F(CloudsWrapperTest, VisibilityOnHeightAndSunFactorFollowTheirRamps) {
    struct Height {
        int type;
        float h;
        float visibility;
    };
    // Visibility rises in a straight line from a value set by the type at the ground to 0.99 at
    // the cloud height, and stays there above it. Type 6 goes from 0.70 to 0.99 over 1000 m, so
    // 500 m gives 0.845.
    const Height heights[] = {{6, 0, 0.70f}, {6, 500, 0.845f}, {6, 1000, 0.99f}, {0, 200, 0.99f}, {3, 0, 0.85f},
                              {9, 0, 1.0f},  {2, 2000, 0.99f}};
    CCloudsWrapper& m = load(1, 1000);
    for (const Height& c : heights) {
        weather().cloudsSetType(c.type);
        EXPECT_NEAR(weather().weatherAskVisibilityOnHeight(c.h), c.visibility, 1e-6) << c.type << " " << c.h;
    }
    struct Sun {
        int type;
        float camera;
        float factor;
    };
    // T = 300 m: the ramp runs from the cloud height to 600 m above it.
    const Sun suns[] = {{2, 500, 1.0f}, {2, 5000, 1.0f}, {6, 900, 0.5f}, {6, 1300, 0.75f}, {6, 1700, 1.0f},
                        {3, 1000, 0.9f}};
    for (const Sun& c : suns) {
        weather().cloudsSetType(c.type);
        placeCamera(100, 100, c.camera);
        // The camera's new height has to pass through this call before the factor is read.
        m.prepareRender();
        EXPECT_NEAR(weather().cloudsGetSunFactor(), c.factor, 1e-6) << c.type << " " << c.camera;
    }
}

TEST_F(CloudsWrapperTest, LightColoursFollowTheSunAndTheGreyLevel) {
    CCloudsWrapper& m = load();
    float rgb[3] = {0, 0, 0};
    float factor = 5;
    m.getDefaultLight(rgb, &factor);
    // The starting values 5 and 0 are there to be overwritten: the default light is white with a
    // factor of 0, the ambient light white with a factor of 1.
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3.0f);
    m.getAmbientLight(rgb, &factor);
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(rgb[1], 1.0f);
    // Night, a red-dominant sun colour, diffuse factor 0.5.
    corelib::Sun::setMainLight(0, 0.6f, -0.8f);
    corelib::Sun::diffuseK = 0.5f;
    corelib::Sun::ambientK = 0.5f;
    corelib::Sun::specularColor.set(1.0f, 0.8f, 0.6f);
    EXPECT_TRUE(m.getLightAtPoint(rgb, &factor));
    EXPECT_NEAR(factor, 0.206f, 1e-6);
    EXPECT_NEAR(m.lightScale(), 0.2f, 1e-6);
    const float level = 0.38f;
    const float sun[3] = {1.0f, 0.8f, 0.6f};
    for (int i = 0; i < 3; ++i) {
        // Each channel is the sun colour times the level plus the ambient factor, capped at 1: red
        // is 0.38 + 0.206 = 0.586, and blue 0.228 + 0.206 = 0.434.
        EXPECT_NEAR(rgb[i], std::min(1.0f, sun[i] * level + 0.206f), 1e-6) << i;
    }
    // Full day: daylight, light scale 1.
    corelib::Sun::setMainLight(0, 0.5f, 0.8660254f);
    EXPECT_TRUE(m.getLightAtPoint(rgb, &factor));
    EXPECT_TRUE(m.daylight());
    EXPECT_EQ(m.lightScale(), 1.0f);
    // These values belong to the whole process, so a later test meets them as written here unless
    // something sets them again.
    corelib::Sun::specularColor.set(1.0f, 1.0f, 0.9f);
    corelib::Sun::ambientK = corelib::Sun::diffuseK = 0.5f;
}

}  // namespace
}  // namespace dornel::test
