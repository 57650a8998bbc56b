// Cloud lighting: the attenuation by occluder depth, the depth from the ray hits, the per-corner sun shade,
// the flat-layer rule, and the lighting of a square against a brute-force count of the parts toward the sun.
#include "weather/clouds/CloudLight.h"

#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudsGroup.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/SquareKey.h"
#include "weather/WeatherAngles.h"

#include "CloudTreeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace CloudsMan;

namespace {

const float kOrigin[3] = {0, 0, 0};
const float kFactors[4] = {0.8f, 0.9f, 0.7f, 0.6f};

std::unique_ptr<CCloudPart> part(float x, float y, float z, float r) {
    const float p[3] = {x, y, z};
    return std::make_unique<CCloudPart>(p, kOrigin, r, 0.0f, 0);
}

using CloudLightTest = CloudTreeTest;

/// A white sun along +x, no ambient light, azimuth 0.
void whiteSunAlongX() {
    const float sun[3] = {1, 0, 0};
    SetSunDirection(sun);
    SCloudLight& light = CloudLight();
    light.azimuth = 0;
    light.ambient = 0;
    light.sun[0] = light.sun[1] = light.sun[2] = 1;
}

TEST_F(CloudLightTest, AttenuationFollowsTheDepthAndItsFraction) {
    struct Row {
        float depth, baseLight, transmittance;
    };
    const Row rows[] = {
        {2.0f, -1, 0.64f},
        {2.2f, -1, 0.64f * 0.9f},
        {2.5f, -1, 0.64f * 0.7f},
        {2.7f, -1, 0.64f * 0.6f},
        {0.0f, 0.5f, 0.6f},  // base light 0.5 blended 0.2 toward full light
    };
    for (const Row& r : rows) {
        auto p = part(0, 0, 0, 10);
        p->SetBaseLight(r.baseLight);
        p->SetLightAttenuation(r.depth, kFactors, 0.2f);
        EXPECT_NEAR(p->Transmittance(), r.transmittance, 1e-5) << r.depth;
        EXPECT_FLOAT_EQ(p->SmoothedLight(), p->Transmittance());
    }
}

TEST_F(CloudLightTest, DepthCountsTheNearestHitWithinTenRadii) {
    CDistInfo hits;
    auto a = part(0, 0, 0, 1);
    hits.add(a.get(), 20, 0);
    EXPECT_NEAR(OccluderDepth(hits, 10), 0.8f, 1e-6);
    hits.add(a.get(), 50, 0);
    EXPECT_NEAR(OccluderDepth(hits, 10), 0.8f + 8.0f / 350.0f, 1e-5);
    hits.clear();
    hits.add(a.get(), 120, 0);
    hits.add(a.get(), 130, 0);
    EXPECT_EQ(OccluderDepth(hits, 10), 0);
}

TEST_F(CloudLightTest, CornersFacingTheSunAreBrightAndTheOthersDark) {
    // Sun straight along +x; a part at angle 0 with azimuth 0: corner k faces 45 + 90 k degrees.
    whiteSunAlongX();
    auto p = part(0, 0, 0, 10);
    p->SetSelfShadow(0.25f);
    p->SetAngle(WeatherBase::BinaryAngle(-45.0));
    p->ComputeColors();
    // Corner 0 faces the sun squarely (w = 1), corner 2 away from it (w = -1).
    EXPECT_NEAR(p->Shades()[0], 1.0f, 1e-3);
    EXPECT_NEAR(p->Shades()[2], 0.25f, 1e-3);
    EXPECT_NEAR(p->Shades()[1], 0.5f, 1e-3);
    // The centre uses the reference axis (0, 0, 1), across the sun: w = 0.
    EXPECT_NEAR(p->Shades()[4], 0.5f, 1e-6);
    EXPECT_NEAR(p->GetColors()[0], 1.0f, 1e-3);
    EXPECT_NEAR(p->GetColors()[8], 0.25f, 1e-3);
}

// An animated part's corners are shaded where its sprite puts them: the tilt, then the part's angle with its
// spin once (a spin counted twice turns the lit side away from the sun as the part spins).
TEST_F(CloudLightTest, AnAnimatedPartsCornersFollowItsSpinOnce) {
    whiteSunAlongX();
    const float p[3] = {0, 0, 0};
    CDynamicCloudPart dyn(p, kOrigin, 10, 0, 0);
    dyn.SetAngle(0);
    SAnimationValues v;
    v.spinRate = 0.09f;    // 90 degrees after a second
    v.tiltDegrees = -45;  // no tilt: corner k at the spun angle + 90 k
    dyn.setAnimation(v);
    dyn.setupOrbit(kOrigin);
    dyn.SetSelfShadow(0.25f);
    dyn.Animate(1000);
    dyn.ComputeColors();
    // The spun part's corner 0 looks along +y (w = 0), corner 3 toward the sun (w = 1), corner 1 away.
    EXPECT_NEAR(dyn.Shades()[0], 0.5f, 1e-3);
    EXPECT_NEAR(dyn.Shades()[3], 1.0f, 1e-3);
    EXPECT_NEAR(dyn.Shades()[1], 0.25f, 1e-3);
}

/// The corner colours of the shading rule, computed afresh: the part's angle with the azimuth and the corner
/// offset (45 degrees for a still part), the table entry of each corner's whole degree (the centre's own
/// entry), the self-shadow's lit and dark sides, the sun colour, the smoothed light and the ambient light,
/// each channel times the gain after its clamp.
std::vector<float> plainShading(const CCloudPart& p, uint32_t offset = WeatherBase::BinaryAngle(45.0),
                                float gain = 1.0f) {
    const SCloudLight& l = CloudLight();
    const float f = p.SelfShadow();
    const float root = std::sqrt(f);
    std::vector<float> out;
    for (int k = 0; k < 5; ++k) {
        SCloudLight::Entry e = l.centre;
        if (k < 4) {
            const uint32_t a = p.GetAngle() + l.azimuth + offset + uint32_t(k) * 0x40000000u;
            e = l.table[(uint64_t(a) * 360u) >> 32];
        }
        const float shade = e.lit ? root + (1 - root) * e.w : root + (root - f) * e.w;
        for (int c = 0; c < 3; ++c) {
            out.push_back(std::min(1.0f, l.sun[c] * shade * p.SmoothedLight() + l.ambient) * gain);
        }
    }
    return out;
}

std::vector<float> drawnShading(const CCloudPart& p) {
    std::vector<float> out;
    for (int k = 0; k < 5; ++k) {
        out.insert(out.end(), p.GetColors() + 4 * k, p.GetColors() + 4 * k + 3);
    }
    return out;
}

// A part shades its corners again only when something its shading reads has changed, and then as the rule
// gives: each change below, made after the part was shaded, must show in its colours.
TEST_F(CloudLightTest, APartsShadingFollowsEveryChangeOfWhatItReads) {
    whiteSunAlongX();
    auto p = part(0, 0, 0, 10);
    p->SetSelfShadow(0.3f);
    p->SetAngle(WeatherBase::BinaryAngle(10.4));
    const float north[3] = {0, 1, 0};
    const float slant[3] = {0.6f, 0.0f, 0.8f};
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"the angle within its whole degree", [&] { p->SetAngle(WeatherBase::BinaryAngle(10.9)); }},
        {"the angle past it", [&] { p->SetAngle(WeatherBase::BinaryAngle(11.1)); }},
        {"the view's azimuth", [] { CloudLight().azimuth = WeatherBase::BinaryAngle(-30.0); }},
        {"the sun's direction", [&] { SetSunDirection(north); }},
        {"the sun's height only (the centre entry)", [&] { SetSunDirection(slant); }},
        {"the sun's colour", [] { CloudLight().sun[1] = 0.5f; }},
        {"the ambient light", [] { CloudLight().ambient = 0.2f; }},
        {"the self-shadow", [&] { p->SetSelfShadow(0.6f); }},
        {"the smoothed light", [&] { p->SetLightAttenuation(1.5f, kFactors, 0.2f); }},
        {"a light reset", [] { ResetCloudLight(); }},
    };
    for (const Change& change : changes) {
        p->ComputeColors();
        change.apply();
        p->ComputeColors();
        EXPECT_EQ(drawnShading(*p), plainShading(*p)) << change.what;
    }
    // A point light adds to the colours; the next shading starts from the sun's light again.
    p->ComputeColors();
    const float colour[3] = {0.5f, 0.5f, 0.5f};
    p->ApplyPointLight(kOrigin, 20, 400, colour);
    p->ComputeColors();
    EXPECT_EQ(drawnShading(*p), plainShading(*p)) << "after a point light";
}

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

/// A part whose shading the test calls with any corner offset and gain.
struct ShadedPart : CCloudPart {
    using CCloudPart::CCloudPart;
    using CCloudPart::shadeCorners;
};

// The clamp and the choice of side take no branch; the colours must still be the rule's to the bit, on either
// side of 1, at a gain of zero, below zero or above one, and with NaN in the light or the gain.
TEST_F(CloudLightTest, TheShadingIsTheRuleBitForBitForEveryValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Light {
        float sun[3];
        float ambient;
    };
    const Light lights[] = {{{1, 1, 1}, 0},         {{1.6f, 0.9f, 0.2f}, 0.3f}, {{nan, 1, 2}, 0.1f},
                            {{1, 1, 1}, nan},       {{-0.5f, 0, 3}, 0},         {{1, 1, 1}, -0.0f}};
    const float selfShadows[] = {0, 0.3f, 1, 4, nan};
    const float depths[] = {0, 1.5f, nan};  // the smoothed light, through the attenuation
    const float gains[] = {1, 0.5f, 0, -1, 1.5f, nan};
    const float sun[3] = {0.6f, 0.3f, 0.74f};
    SetSunDirection(sun);
    int clamped = 0;
    for (const Light& light : lights) {
        std::copy(light.sun, light.sun + 3, CloudLight().sun);
        CloudLight().ambient = light.ambient;
        for (float selfShadow : selfShadows) {
            for (float depth : depths) {
                for (float gain : gains) {
                    for (int degree = 0; degree < 360; degree += 37) {
                        const float at[3] = {0, 0, 0};
                        ShadedPart p(at, kOrigin, 10, static_cast<float>(degree), 0);
                        p.SetSelfShadow(selfShadow);
                        p.SetLightAttenuation(depth, kFactors, 0.2f);
                        const uint32_t offset = WeatherBase::BinaryAngle(degree * 0.5);
                        p.shadeCorners(offset, gain);
                        const std::vector<float> want = plainShading(p, offset, gain);
                        ASSERT_EQ(bitsOf(drawnShading(p)), bitsOf(want))
                            << light.sun[0] << " " << light.ambient << " " << selfShadow << " " << depth << " " << gain
                            << " " << degree;
                        clamped += static_cast<int>(std::count(want.begin(), want.end(), gain));
                    }
                }
            }
        }
    }
    EXPECT_GT(clamped, 0);  // some channels met the clamp
}

// An animated part's brightness along its orbit is the gain of its shading: a part that only changed its
// brightness since it was shaded must show the new one, at every time of its orbit.
TEST_F(CloudLightTest, AnAnimatedPartsShadingFollowsItsBrightness) {
    whiteSunAlongX();
    const float at[3] = {0, 0, 0};
    CDynamicCloudPart dyn(at, kOrigin, 10, 0, 0);
    dyn.SetAngle(WeatherBase::BinaryAngle(10.4));
    SAnimationValues v;
    v.orbitSpeed = 0.1f;  // no spin: the corners stay where they are while the brightness moves
    v.orbitRadiusFactor = 0.5f;
    v.brightnessDepth = 0.8f;
    v.tiltDegrees = -45;  // corner offset 0
    dyn.setAnimation(v);
    dyn.setupOrbit(kOrigin);
    dyn.SetSelfShadow(0.3f);
    float previous = -1.0f;
    for (float ms : {0.0f, 400.0f, 900.0f, 1700.0f}) {
        dyn.Animate(ms);
        ASSERT_NE(dyn.Brightness(), previous) << ms;
        previous = dyn.Brightness();
        dyn.ComputeColors();
        EXPECT_EQ(drawnShading(dyn), plainShading(dyn, 0, dyn.Brightness())) << ms;
    }
}

TEST_F(CloudLightTest, FlatLayersAreDarkerSeenFromBelowOrLevel) {
    SCloudLight& light = CloudLight();
    light.ambient = 0.1f;
    light.sun[0] = light.sun[1] = light.sun[2] = 0.5f;
    const float c[3] = {0, 0, 1000};
    CFixedCloudPart slab(c, kOrigin, 100, 950, 100, 0, 0);
    slab.SetSelfShadow(0.4f);
    struct Row {
        float cameraZ, shade;
    };
    for (Row r : {Row{2000, 0.8f}, Row{1000, 0.6f}, Row{0, 0.6f}}) {
        CloudFrame().camera[2] = r.cameraZ;
        slab.ComputeColors();
        EXPECT_FLOAT_EQ(slab.Shades()[3], r.shade) << r.cameraZ;
        EXPECT_FLOAT_EQ(slab.GetColors()[0], 0.6f * r.shade);
    }
}

TEST_F(CloudLightTest, LightingASquareDimsThePartsBehindOthers) {
    CCloudsGroup group;
    const uint32_t key = SquareKeyOf(-3000, -3000, 1.0f / 4000);
    // Two columns of parts under the sun, 1500 m apart: each shades only its own lower parts.
    for (int column = 0; column < 2; ++column) {
        auto cloud = std::make_unique<CCloud>(kOrigin);
        for (int level = 0; level < 4; ++level) {
            auto p = part(-3000 + 1500.0f * column, -3000, 1000 + 150.0f * level, 100 + 10.0f * level);
            p->SetId(column * 10 + level + 1);
            cloud->Bounds().extendBySphere(p->GetCenter(), p->GetRadius());
            cloud->AddChild(std::move(p));
        }
        cloud->SetSquareId(key);
        cloud->BuildDrawList();
        group.AddChild(std::move(cloud));
    }
    group.RebuildSquareIndex();
    SLightRequest request;
    request.squareKey = key;
    request.lightDirection[0] = 0;
    request.lightDirection[1] = 0;
    request.lightDirection[2] = 1;
    request.squares = &key;
    request.squareCount = 1;
    for (int i = 0; i < 4; ++i) {
        request.factors[i] = kFactors[i];
    }
    request.blend = 0.8f;
    LightSquare(group, request, nullptr);

    // Brute force: the parts straight above a part, within its radius of the sun ray.
    for (int c = 0; c < group.ChildCount(); ++c) {
        CCloud* cloud = group.CloudAt(c);
        EXPECT_EQ(cloud->LightingCursor(), cloud->GetDrawListCount());
        for (CSkyInstance* inst : cloud->DrawList()) {
            auto* p = static_cast<CCloudPart*>(inst);
            EXPECT_TRUE(p->IsLit());
            CDistInfo hits;
            for (CSkyInstance* other : cloud->DrawList()) {
                float dz = other->GetCenter()[2] - p->GetCenter()[2];
                float dx = other->GetCenter()[0] - p->GetCenter()[0];
                if (other != p && dz > 0 && std::fabs(dx) < other->GetRadius()) {
                    hits.add(other, dz, std::fabs(dx));
                }
            }
            hits.sortByT();
            float depth = OccluderDepth(hits, p->GetRadius());
            float fraction = depth - std::floor(depth);
            float m = fraction == 0 ? 1 : (fraction < 0.3f ? kFactors[1] : (fraction >= 0.6f ? kFactors[3] : kFactors[2]));
            EXPECT_NEAR(p->Transmittance(), std::pow(kFactors[0], std::floor(depth)) * m, 1e-5) << p->GetId();
            EXPECT_FLOAT_EQ(p->UnitAxis()[2], 1);
        }
    }
    // The top part sees the sun; those below it are shaded.
    CCloud* column = group.CloudAt(0);
    EXPECT_FLOAT_EQ(static_cast<CCloudPart*>(column->Child(3))->Transmittance(), 1.0f);
    for (int level = 0; level < 3; ++level) {
        EXPECT_LT(static_cast<CCloudPart*>(column->Child(level))->Transmittance(), 1.0f) << level;
    }

    // Lit parts are not lit again until the lighting is reset.
    auto* low = static_cast<CCloudPart*>(column->Child(0));
    low->SetLightAttenuation(0, kFactors, 0.8f);
    LightSquare(group, request, nullptr);
    EXPECT_FLOAT_EQ(low->Transmittance(), 1.0f);
    group.ResetLightingOfSquares(&key, 1);
    LightSquare(group, request, nullptr);
    EXPECT_LT(low->Transmittance(), 1.0f);
}

// The shadow of a square counts once a lighting pass, even when the square is dropped and built again.
TEST_F(CloudLightTest, ASquareBuiltAgainInOnePassCastsItsShadowOnce) {
    CLogicSqIndexes squares;
    CCloudCellGrid grid(&squares, 16, 1000);
    const float down[3] = {0, 0, -1};
    grid.setSunDirection(down);
    CCloudsGroup group;
    const float at[2][2] = {{-3000, -3000}, {1000, 1000}};
    const uint32_t keys[2] = {SquareKeyOf(at[0][0], at[0][1], 1.0f / 4000),
                              SquareKeyOf(at[1][0], at[1][1], 1.0f / 4000)};
    auto build = [&](int square) {
        auto cloud = std::make_unique<CCloud>(kOrigin);
        auto p = part(at[square][0], at[square][1], 1000, 200);
        cloud->Bounds().extendBySphere(p->GetCenter(), p->GetRadius());
        cloud->AddChild(std::move(p));
        cloud->SetSquareId(keys[square]);
        cloud->BuildDrawList();
        group.AddChild(std::move(cloud));
        group.RebuildSquareIndex();
    };
    auto light = [&](int square, uint16_t stamp) {
        SLightRequest request;
        request.squareKey = keys[square];
        request.squares = &keys[square];
        request.squareCount = 1;
        request.stamp = stamp;
        LightSquare(group, request, &grid);
    };
    auto shade = [&](int square) { return grid.shadeAt(at[square][0], at[square][1]); };
    const int onePart = 5;  // a part's weight is its vertex count

    build(0);
    light(0, 1);
    EXPECT_EQ(shade(0), onePart);
    group.RemoveSquare(keys[0]);
    group.RebuildSquareIndex();
    build(0);
    light(0, 1);
    EXPECT_EQ(shade(0), onePart) << "built again in the same pass";

    // Another square in the same pass casts its own; a later pass starts from empty cells.
    build(1);
    light(1, 1);
    EXPECT_EQ(shade(1), onePart);
    group.ResetLightingOfSquares(&keys[0], 1);
    light(0, 2);
    EXPECT_EQ(shade(0), onePart) << "lit again in a new pass";
    group.RemoveSquare(keys[0]);
    group.RebuildSquareIndex();
    build(0);
    light(0, 2);
    EXPECT_EQ(shade(0), onePart) << "built again in the new pass";
}

}  // namespace
