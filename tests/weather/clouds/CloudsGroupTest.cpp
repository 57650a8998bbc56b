// The cloud group by square: population through the generator, the per-type cloud counts against their closed
// forms, dropping and re-indexing squares, and the one-square queries on every side of the origin.
#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudTypes.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/SquareKey.h"
#include "weather/WeatherAngles.h"

#include "CloudTreeFixture.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace CloudsMan;

namespace {

constexpr float kSize = 4000.0f;
constexpr float kInverse = 1.0f / kSize;
const float kOrigin[3] = {0, 0, 0};

bool noWind(float, int* degrees, float* speed) {
    *degrees = 0;
    *speed = 0;
    return true;
}

class CloudsGroupTest : public CloudTreeTest {
protected:
    void SetUp() override {
        CloudTreeTest::SetUp();
        SCloudTypeParams& t = generator.type();
        t.levels = 1;
        t.matDensity = 0.275f;
        t.neighbourAbsorption = 0.95f;
        t.planeDisp = 2;
        t.perSquare = 8;
        t.dzZRatio = 0.2f;
        t.baseRDisp = 2.0f;
        t.tier = 2;
        t.graded = 1;
        generator.level(0).density = 2;
        generator.setWindHook(noWind);
        field.floor = 0;
        field.top = 8000;
    }

    /// Populates the square of (x, y) and answers the count.
    int populate(float x, float y, int kind) { return populate(x, y, kind, group); }
    int populate(float x, float y, int kind, CCloudsGroup& into) {
        uint32_t key = SquareKeyOf(x, y, kInverse);
        SquareIndex ix = UnpackSquareKey(key);
        CLogicSqIndexes::Bounds b = generator.SquareBounds(key);
        field.x0 = b.x0;
        field.y0 = b.y0;
        field.x1 = b.x1;
        field.y1 = b.y1;
        generator.setSquare(static_cast<int16_t>(ix.x), static_cast<int16_t>(ix.y));
        SSquareRequest request;
        request.generator = &generator;
        request.field = &field;
        request.kind = kind;
        request.squareKey = key;
        uint8_t count = 0;
        into.populateSquare(request, &count);
        return count;
    }

    /// Populates the group and a twin alike with the cumulus of the 7 x 7 squares around the origin, whose keys
    /// go to keys, row by row.
    void populateTwins(CCloudsGroup& twin, std::vector<uint32_t>& keys) {
        generator.setCloudType(3);
        seededDraws(11);
        twin.setupFromGenerator(&generator, field);
        group.setupFromGenerator(&generator, field);
        for (CCloudsGroup* g : {&group, &twin}) {
            generator.refresh();  // part ids from 0 again, so that the twins' frame tags agree
            keys.clear();
            for (int ix = -3; ix <= 3; ++ix) {
                for (int iy = -3; iy <= 3; ++iy) {
                    const float x = static_cast<float>(ix) * kSize + 100;
                    const float y = static_cast<float>(iy) * kSize + 100;
                    keys.push_back(SquareKeyOf(x, y, kInverse));
                    populate(x, y, SSquareRequest::kCumulus, *g);
                }
            }
        }
        group.RebuildSquareIndex();
        twin.RebuildSquareIndex();
        ASSERT_EQ(group.CountParts(), twin.CountParts());
    }

    /// A cloud of one part in a square.
    void addCloud(uint32_t key, float x, float y, float z, float r) {
        auto cloud = std::make_unique<CCloud>(kOrigin);
        const float p[3] = {x, y, z};
        auto part = std::make_unique<CCloudPart>(p, kOrigin, r, 0.0f, 0);
        cloud->Bounds().extendBySphere(part->GetCenter(), r);
        cloud->AddChild(std::move(part));
        cloud->SetSquareId(key);
        cloud->BuildDrawList();
        group.AddChild(std::move(cloud));
    }

    CCloudGenerator generator;
    SCloudFieldDef field;
    CCloudsGroup group;
};

/// clamp(trunc(s / 2 x n + 0.5), 0, n), or -1 when s lies too near a step for float rounding to agree.
int expectedCount(double s, int n) {
    double v = s * 0.5 * n + 0.5;
    if (std::fabs(v - std::round(v)) < 1e-3) {
        return -1;
    }
    return std::clamp(static_cast<int>(std::trunc(v)), 0, n);
}

TEST_F(CloudsGroupTest, CloudCountsFollowTheirSinePatterns) {
    const double pi = 3.14159265358979323846;
    int compared = 0;
    for (int x = -13; x <= 13; ++x) {
        for (int y = -13; y <= 13; ++y) {
            if (x == 0 || y == 0) {
                continue;
            }
            generator.setSquare(static_cast<int16_t>(x), static_cast<int16_t>(y));
            double ax = (x % 6) * 3.1415925 * 0.3333;
            double ay = (y % 6) * 3.1415925 * 0.3333;
            double bx = (x % 16) * 0.7853981 * 0.5;
            double by = (y % 16) * 0.7853981 * 0.5;
            double s1 = std::sin(ax * pi / 180) + std::sin(ay * pi / 180);
            double s2 = std::sin(ax) + std::sin(bx) + std::sin(ay) + std::sin(by);
            const int expected[4] = {0, expectedCount(s1, 7), expectedCount(s2, 7), expectedCount(s2, 7)};
            for (int type = 0; type < 4; ++type) {
                if (expected[type] < 0) {
                    continue;
                }
                generator.setCloudType(type);
                EXPECT_EQ(generator.cloudCount(7), type == 3 ? 2 * expected[type] : expected[type])
                    << "type " << type << " square " << x << "," << y;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 2500);
}

TEST_F(CloudsGroupTest, ASquareIsPopulatedTheSameWayEveryTime) {
    generator.setCloudType(3);
    seededDraws(5);
    // The first square left of and above the origin that has clouds.
    float x = -2000;
    for (int ix = -1; ix > -20; --ix, x -= kSize) {
        generator.setSquare(static_cast<int16_t>(ix), 3);
        if (generator.cloudCount(8) > 0) {
            break;
        }
    }
    const float y = 9000;
    int first = populate(x, y, SSquareRequest::kCumulus);
    ASSERT_GT(first, 0);
    std::vector<float> centres;
    for (int i = 0; i < group.ChildCount(); ++i) {
        centres.push_back(group.CloudAt(i)->GetBoundCenter()[0]);
        centres.push_back(group.CloudAt(i)->CountParts());
    }
    group.RemoveSquare(SquareKeyOf(x, y, kInverse));
    group.RebuildSquareIndex();
    ASSERT_EQ(group.ChildCount(), 0);
    EXPECT_EQ(populate(x, y, SSquareRequest::kCumulus), first);
    ASSERT_EQ(group.ChildCount(), static_cast<int>(centres.size() / 2));
    for (int i = 0; i < group.ChildCount(); ++i) {
        EXPECT_EQ(group.CloudAt(i)->GetBoundCenter()[0], centres[2 * i]);
        EXPECT_EQ(group.CloudAt(i)->CountParts(), centres[2 * i + 1]);
        EXPECT_EQ(static_cast<uint32_t>(group.CloudAt(i)->GetSquareId()), SquareKeyOf(x, y, kInverse));
    }
}

TEST_F(CloudsGroupTest, TypeZeroHasNoCumulusButStillItsCirrocumulus) {
    generator.setCloudType(0);
    EXPECT_EQ(populate(100, 100, SSquareRequest::kCumulus), 0);
    EXPECT_EQ(group.ChildCount(), 0);
    EXPECT_EQ(populate(100, 100, SSquareRequest::kCirroCumulus), 8);
    EXPECT_EQ(group.ChildCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(dynamic_cast<CDynamicCirroCumulus*>(group.CloudAt(i)), nullptr);
        EXPECT_GT(group.CloudAt(i)->GetDrawListCount(), 0);
    }
}

TEST_F(CloudsGroupTest, FewCloudsAreAllCumulus) {
    // A type-2 square with three clouds of eight: no cirrocumulus draw is made, so a draw of 0.9 that would
    // turn a cloud into a cirrocumulus changes nothing.
    generator.setCloudType(2);
    int ix = 1;
    int iy = 1;
    bool found = false;
    for (ix = 1; ix < 17 && !found; ++ix) {
        for (iy = 1; iy < 17 && !found; ++iy) {
            generator.setSquare(static_cast<int16_t>(ix), static_cast<int16_t>(iy));
            found = generator.cloudCount(8) == 3;
        }
    }
    ASSERT_TRUE(found);
    drawsOf(0.9f);
    EXPECT_EQ(populate((static_cast<float>(ix - 1) - 0.5f) * kSize, (static_cast<float>(iy - 1) - 0.5f) * kSize,
                       SSquareRequest::kCumulus),
              3);
    ASSERT_EQ(group.ChildCount(), 3);
    for (int i = 0; i < group.ChildCount(); ++i) {
        EXPECT_NE(dynamic_cast<CDynamicCumulus*>(group.CloudAt(i)), nullptr);
    }
}

TEST_F(CloudsGroupTest, BuiltCloudsHoldAllTheirParts) {
    generator.setCloudType(3);
    seededDraws(9);
    // Square (1, 1) is full.
    populate(2000, 2000, SSquareRequest::kCumulus);
    generator.type().levels = 3;
    generator.level(1).density = 3;
    generator.level(1).kFade = 0.6f;
    generator.level(2).density = 2;
    generator.level(2).kFade = 0.5f;
    populate(2000, 2000, SSquareRequest::kCirroCumulus);
    ASSERT_GT(group.ChildCount(), 8);
    int parts = 0;
    for (int i = 0; i < group.ChildCount(); ++i) {
        CCloud* cloud = group.CloudAt(i);
        InstanceList all;
        cloud->CollectAll(all);
        EXPECT_EQ(static_cast<int>(all.size()), cloud->CountParts());
        for (CSkyInstance* p : all) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(cloud->Bounds().min[a], p->GetCenter()[a] - p->GetRadius() + 0.01f);
                EXPECT_GE(cloud->Bounds().max[a], p->GetCenter()[a] + p->GetRadius() - 0.01f);
            }
        }
        parts += cloud->CountParts();
    }
    EXPECT_GT(parts, 50);
}

TEST_F(CloudsGroupTest, DroppedSquaresLeaveTheOthersIndexed) {
    const uint32_t a = SquareKeyOf(-100, -100, kInverse);
    const uint32_t b = SquareKeyOf(100, 100, kInverse);
    EXPECT_EQ(a, 0x7FFFFFFFu);
    EXPECT_EQ(b, 0x00010001u);
    addCloud(a, -100, -100, 1000, 50);
    addCloud(a, -200, -100, 1000, 50);
    addCloud(b, 100, 100, 1000, 50);
    group.RebuildSquareIndex();
    EXPECT_EQ(group.FirstIndexOf(a), 0);
    EXPECT_EQ(group.FirstIndexOf(b), 2);

    group.RemoveSquare(a);
    EXPECT_EQ(group.FirstIndexOf(a), -1);
    group.RebuildSquareIndex();
    EXPECT_EQ(group.ChildCount(), 1);
    EXPECT_EQ(group.FirstIndexOf(b), 0);

    float out[3];
    group.RandomCloudPosition(&a, 1, out);
    EXPECT_EQ(out[0], -1000);
    group.RandomCloudPosition(nullptr, 0, out);
    EXPECT_EQ(out[2], -1000);
    group.RandomCloudPosition(&b, 1, out);
    EXPECT_FLOAT_EQ(out[0], 100);
}

TEST_F(CloudsGroupTest, SquareQueriesCombineEachCloudOnce) {
    const uint32_t key = SquareKeyOf(-5000, 3000, kInverse);
    const float r = 100;
    // Rays along x at heights that give occlusions 0.9 and 0.8.
    const float q9 = (1 - 0.9f / 0.97f) * 0.49f * r * r;
    const float q8 = (1 - 0.8f / 0.97f) * 0.49f * r * r;
    addCloud(key, -5000, 3000, 1000 + std::sqrt(q9), r);
    addCloud(key, -5000, 3000, 1000 + std::sqrt(q8), r);
    group.RebuildSquareIndex();
    CTerminatedRay ray;
    const float a[3] = {-5500, 3000, 1000};
    const float b[3] = {-4500, 3000, 1000};
    ray.set(a, b);
    EXPECT_FLOAT_EQ(group.occlusionInSquare(ray, key), 1.0f);
    EXPECT_EQ(group.occlusionInSquare(ray, SquareKeyOf(5000, 3000, kInverse)), 0);

    // Density at a point inside both parts: each cloud counted once.
    const float p[3] = {-5000, 3000, 1000 + std::sqrt(q9)};
    float light = 1;
    float d1 = 0.75f;
    float d2 = (1 - std::fabs(std::sqrt(q9) - std::sqrt(q8)) / (0.8f * r)) * 0.75f;
    EXPECT_NEAR(group.densityInSquare(p, key, light), 1 - (1 - d1) * (1 - d2), 1e-5);
}

TEST_F(CloudsGroupTest, VisibleCollectionTakesOnlyTheListedSquares) {
    const uint32_t a = SquareKeyOf(-100, 100, kInverse);
    const uint32_t b = SquareKeyOf(100, -100, kInverse);
    addCloud(a, -100, 100, 1000, 50);
    addCloud(b, 100, -100, 1000, 50);
    group.RebuildSquareIndex();
    InstanceList out;
    const uint32_t keys[2] = {0, b};
    group.collectVisibleInSquares(keys, 2, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0]->GetCenter()[1], -100);

    group.KeyList() = {a, b};
    out.clear();
    group.collectVisibleInKeyList(2, out);
    EXPECT_EQ(out.size(), 2u);
}

/// What the visible collection leaves in a part, and where the part stands.
std::vector<float> collectedState(CSkyInstance* inst) {
    auto* part = dynamic_cast<CCloudPart*>(inst);
    if (!part) {
        return {};
    }
    std::vector<float> v(part->GetCenter(), part->GetCenter() + 3);
    v.insert(v.end(), part->GetColors(), part->GetColors() + 20);
    v.insert(v.end(), {part->RawAlpha(), part->SmoothedLight(), static_cast<float>(part->GetShiftIndex()),
                       static_cast<float>(part->GetAngle()), static_cast<float>(part->GetId()), part->GetRadius()});
    return v;
}

/// The visible collection as a plain walk: square by square, each cloud tested and collected whole, then the
/// square's parts given its fade.
void plainCollection(CCloudsGroup& g, const std::vector<uint32_t>& keys, InstanceList& out, bool mirror,
                     float fade) {
    const CShiftTable& shifts = CloudFrame().shifts;
    for (uint32_t key : keys) {
        int first = 0;
        int end = 0;
        if (!g.SquareRange(key, &first, &end)) {
            continue;
        }
        const size_t before = out.size();
        for (int i = first; i < end; ++i) {
            CCloud* cloud = g.CloudAt(i);
            const float* c = cloud->GetBoundCenter();
            const float centre[3] = {c[0] + shifts.currentDx(), c[1] + shifts.currentDy(), c[2]};
            cloud->SetShiftIndex(shifts.current());
            if (FrameSeesSphere(centre, cloud->GetBoundRadius())) {
                cloud->CollectVisible(out, mirror);
            }
        }
        for (size_t i = before; i < out.size(); ++i) {
            out[i]->SetAlpha(fade);
        }
    }
}

// A long collection is shared out over the task pool. The parts, their order and everything the walk sets in
// them (the animation, the frame tag's light samples, the colours, the shift index, the fade) must be a plain
// walk's over a twin group, in passes of other phases, times, shifts, fades and the mirror.
TEST_F(CloudsGroupTest, ASharedCollectionIsThePlainWalkPartForPart) {
    CCloudsGroup twin;
    std::vector<uint32_t> keys;
    populateTwins(twin, keys);
    ASSERT_GT(group.CountParts(), 8 * CCloudsGroup::kShareParts);
    ASSERT_GE(group.ChildCount(), CCloudsGroup::kShareClouds);  // the clouds' tests are shared out too

    SCloudFrame& frame = CloudFrame();
    // Some clouds are culled whole, some parts inside the seen ones; the light varies over the field.
    frame.sphereVisible = [](const float* c, float r) { return c[0] + r > -6000 && c[1] - r < 5000; };
    frame.lightSample = [](const float* p) { return 0.5f + 0.5f * std::sin(p[0] * 0.001f + p[2] * 0.002f); };
    frame.colourOnCollect = true;
    const float sun[3] = {0.6f, 0.0f, 0.8f};
    SetSunDirection(sun);
    struct Pass {
        int phase;
        float timeMs;
        bool mirror;
        int shifts;
        float fade;
    };
    const Pass passes[] = {{0, 1000, false, 0, 1.0f}, {3, 1000, false, 1, 0.5f}, {3, 2500, true, 0, 0.25f},
                           {1, 4000, false, 2, 1.0f}};
    for (const Pass& pass : passes) {
        frame.framePhase = pass.phase;
        frame.gameTimeMs = pass.timeMs;
        frame.shifts.reset();
        for (int s = 0; s < pass.shifts; ++s) {
            frame.shifts.push(700.0f * static_cast<float>(s + 1), -300.0f);
        }
        InstanceList shared;
        InstanceList plain;
        group.collectVisibleInSquares(keys.data(), static_cast<int>(keys.size()), shared, pass.mirror, pass.fade);
        plainCollection(twin, keys, plain, pass.mirror, pass.fade);
        ASSERT_EQ(shared.size(), plain.size()) << "phase " << pass.phase;
        ASSERT_GT(shared.size(), 4u * CCloudsGroup::kShareParts);
        ASSERT_LT(shared.size(), static_cast<size_t>(group.CountParts()));
        for (size_t i = 0; i < shared.size(); ++i) {
            ASSERT_EQ(collectedState(shared[i]), collectedState(plain[i])) << "part " << i << ", phase " << pass.phase;
        }
    }
}

/// The lighting of a square as a plain walk: each cloud's parts from its lighting cursor on, each lit with the
/// shared hit list and its shadow cast before the next part is lit.
void plainLighting(CCloudsGroup& g, const SLightRequest& request, CCloudCellGrid& grid) {
    int first = 0;
    int end = 0;
    if (!g.SquareRange(request.squareKey, &first, &end)) {
        return;
    }
    const bool shadows = grid.firstShadowsOfPass(request.squareKey, request.stamp);
    for (int i = first; i < end; ++i) {
        CCloud& cloud = *g.CloudAt(i);
        for (int cursor = cloud.LightingCursor(); cursor < static_cast<int>(cloud.DrawList().size()); ++cursor) {
            cloud.SetLightingCursor(cursor + 1);
            auto* part = dynamic_cast<CCloudPart*>(cloud.DrawList()[static_cast<size_t>(cursor)]);
            if (!part || part->IsLit()) {
                continue;
            }
            LightPart(*part, cloud, g, request);
            part->SetLit();
            if (shadows) {
                grid.addPartShadow(part->GetBoundCenter(), 0.85f * part->GetRadius(), request.stamp,
                                  static_cast<uint8_t>(part->GetVertexCount()));
            }
        }
    }
}

/// What the lighting leaves in a part, bit for bit.
std::vector<uint32_t> litState(CSkyInstance* inst) {
    auto* part = dynamic_cast<CCloudPart*>(inst);
    const float values[5] = {part->Transmittance(), part->SmoothedLight(), part->UnitAxis()[0], part->UnitAxis()[1],
                             part->UnitAxis()[2]};
    std::vector<uint32_t> bits(5);
    std::memcpy(bits.data(), values, sizeof(values));
    bits.push_back(part->IsLit() ? 1u : 0u);
    return bits;
}

// A square of many parts is lit over the task pool. Every part's light, the clouds' cursors and the shadow
// cells must be the plain walk's over a twin group, square after square, the squares lit first shading those
// lit after them.
TEST_F(CloudsGroupTest, ASquareLitOverThePoolIsLitAsThePlainWalkLightsIt) {
    CCloudsGroup twin;
    std::vector<uint32_t> keys;
    populateTwins(twin, keys);
    CLogicSqIndexes squares;
    squares.SetSquareSize(kSize);
    CCloudCellGrid grid(&squares, 64, 0);
    CCloudCellGrid twinGrid(&squares, 64, 0);
    const float toSun[3] = {0.6f, 0.0f, 0.8f};
    const float down[3] = {-0.6f, 0.0f, -0.8f};
    grid.setSunDirection(down);
    twinGrid.setSunDirection(down);
    SLightRequest request;
    std::copy(toSun, toSun + 3, request.lightDirection);
    std::copy(group.Absorption(), group.Absorption() + 4, request.factors);
    request.stamp = 1;
    request.squares = keys.data();
    request.squareCount = static_cast<int>(keys.size());
    int most = 0;
    for (uint32_t key : keys) {
        request.squareKey = key;
        LightSquare(group, request, &grid);
        plainLighting(twin, request, twinGrid);
        int first = 0;
        int end = 0;
        group.SquareRange(key, &first, &end);
        int parts = 0;
        for (int i = first; i < end; ++i) {
            parts += group.CloudAt(i)->GetDrawListCount();
        }
        most = std::max(most, parts);
    }
    ASSERT_GT(most, 4 * 16);  // shared out
    int shaded = 0;
    for (int i = 0; i < group.ChildCount(); ++i) {
        CCloud* cloud = group.CloudAt(i);
        CCloud* other = twin.CloudAt(i);
        ASSERT_EQ(cloud->LightingCursor(), other->LightingCursor()) << "cloud " << i;
        for (size_t k = 0; k < cloud->DrawList().size(); ++k) {
            ASSERT_EQ(litState(cloud->DrawList()[k]), litState(other->DrawList()[k])) << "cloud " << i << ", part " << k;
            shaded += static_cast<CCloudPart*>(cloud->DrawList()[k])->Transmittance() < 1.0f;
        }
    }
    EXPECT_GT(shaded, 0);
    int shadowed = 0;
    for (float x = -3.5f * kSize; x <= 3.5f * kSize; x += 250) {
        for (float y = -3.5f * kSize; y <= 3.5f * kSize; y += 250) {
            ASSERT_EQ(grid.shadeAt(x, y), twinGrid.shadeAt(x, y)) << x << ", " << y;
            shadowed += grid.shadeAt(x, y) > 0;
        }
    }
    EXPECT_GT(shadowed, 0);
}

TEST_F(CloudsGroupTest, SkippingTheFadeInCompletesEveryPart) {
    const uint32_t a = SquareKeyOf(100, 100, kInverse);
    addCloud(a, 100, 100, 1000, 50);
    group.RebuildSquareIndex();
    auto* part = dynamic_cast<CCloudPart*>(group.CloudAt(0)->DrawList()[0]);
    part->SetFadeInCounter(0);
    group.SkipFadeIn(a);
    EXPECT_EQ(part->FadeInCounter(), CCloudPart::kFadeInDone);
}

TEST_F(CloudsGroupTest, SetupTakesTheAbsorptionFromTheType) {
    field.size = 4000;
    ASSERT_TRUE(group.setupFromGenerator(&generator, field));
    EXPECT_FLOAT_EQ(group.Absorption()[0], 0.95f);
    EXPECT_FLOAT_EQ(group.Absorption()[1], std::pow(0.95f, 0.25f));
    EXPECT_FLOAT_EQ(group.Absorption()[2], std::sqrt(0.95f) - 0.005f);
    EXPECT_FLOAT_EQ(group.Absorption()[3], 0.955f);
    EXPECT_FLOAT_EQ(group.HeightScale(), 8000);
    EXPECT_EQ(group.Generator(), &generator);
}

}  // namespace
