// The light beam: its file, the spot light it lists each frame and the gates before it, setData, and the
// sprite beam clipped to the view.
#include "effects3d/legacy/TLightEff3D.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "LegacyEffectFixture.h"
#include "RecordingSink.h"
#include "render/LightSource_Point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

class TLightEff3DTest : public test::LegacyEffectFixture {
protected:
    // The main pass and a view from the origin along +x are set for each test, because the beam
    // lists its light just in a suitable pass.
    void SetUp() override {
        LegacyEffectFixture::SetUp();
        m_material = blankMaterial("$fx/res/lbeam.mma");
        SetRenderPassMode(kPassMain);
        test::lookFrom(0, 0, 0);
    }
    // The frame's dynamic list and the pass mode are global and would carry over into the next
    // test. They are put back, and the material dropped, before the base fixture goes.
    void TearDown() override {
        RenderWorld::ClearDynamic();
        SetRenderPassMode(0);
        m_material = Ref<MeshMaterial_t>();
        LegacyEffectFixture::TearDown();
    }
    Ref<TLightEff3D> beam(const char* path, const std::string& colour) {
        classFile(path, "TLightEff3DParams", {{"Material", "res/lbeam.mma"}, {"BeamColor", colour}});
        return make<TLightEff3D>(path);
    }
    /// Whether a frame's PreRender listed the beam's light; its answer in drawn.
    static bool listsLight(TLightEff3D& b, int& drawn) {
        RenderWorld::ClearDynamic();
        const int before = b.light().LinkCount();
        nextFrame(0.1);
        drawn = b.PreRender();
        return b.light().LinkCount() > before;
    }

    Ref<MeshMaterial_t> m_material;
};

TEST_F(TLightEff3DTest, FileKeysAndTheirDefaults) {
    // The stored count can differ from the file's: 7 and 16 are lowered to 6 and 15, while 2 is
    // raised to 3, the same value that "-" gives.
    struct Case {
        const char* facets;
        int stored;
    } facets[] = {{"7", 6}, {"2", 3}, {"16", 15}, {"-", 3}};
    int i = 0;
    for (const Case& c : facets) {
        const std::string path = "$fx/facets" + std::to_string(i++) + ".eff";
        classFile(path, "TLightEff3DParams", {{"Material", "res/lbeam.mma"}, {"m_nFacetes", c.facets}});
        auto p = params<TLightEff3DParams>(path.c_str());
        ASSERT_TRUE(p) << c.facets;
        EXPECT_EQ(p->m_nFacetes, c.stored) << c.facets;
        EXPECT_FLOAT_EQ(p->m_fTickness, 0.01f);
        EXPECT_EQ(p->material(), m_material.get());
    }
    // The hex colour has its alpha in the top byte, while BeamColor holds red first and alpha
    // last: 0x80 / 255 = 0.502 lands in element 3. A thickness of 0 is raised to 0.001.
    classFile("$fx/red.eff", "TLightEff3DParams", {{"BeamColor", "0x80ff0000"}, {"m_fTickness", "0"}});
    auto red = params<TLightEff3DParams>("$fx/red.eff");
    ASSERT_TRUE(red);
    EXPECT_FLOAT_EQ(red->BeamColor[0], 1.0f);
    EXPECT_FLOAT_EQ(red->BeamColor[1], 0.0f);
    EXPECT_FLOAT_EQ(red->BeamColor[2], 0.0f);
    EXPECT_NEAR(red->BeamColor[3], 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(red->m_fTickness, 0.001f);
    EXPECT_EQ(red->material(), nullptr);
    classFile("$fx/decimal.eff", "TLightEff3DParams", {{"BeamColor", "n16777215"}});
    auto decimal = params<TLightEff3DParams>("$fx/decimal.eff");
    ASSERT_TRUE(decimal);
    EXPECT_FLOAT_EQ(decimal->BeamColor[2], 1.0f);
    EXPECT_FLOAT_EQ(decimal->BeamColor[3], 0.0f) << "decimal 0x00ffffff after a skipped letter";
}

TEST_F(TLightEff3DTest, TheLightComesWithBrightnessInEveryChannel) {
    // Listing the light and answering "drawn" are separate decisions, and the first and third
    // cases differ in them: a dim red beam lights without being drawn, and a black one is drawn
    // without lighting.
    struct Case {
        const char* colour;
        double brightness;
        float intensity;
        bool listed;
        int drawn;
    } cases[] = {
        {"0xffff0000", 0.05, 1.0f, true, 0},   // 10 x 0.05 below 1: not drawn, but red lights
        {"0xff00ff00", 1.0, 1.0f, true, 1},    // green alone is light too
        {"0xff000000", 1.0, 1.0f, false, 1},   // black gives none
        {"0xffffffff", 1.0, 0.9f, false, 0},   // an intensity below 1 switches the beam off
        {"0xffffffff", 0.0, 1.0f, false, 0},   // dark until setData
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "$fx/light" + std::to_string(i++) + ".eff";
        auto b = beam(path.c_str(), c.colour);
        ASSERT_TRUE(b);
        b->setIntensity(c.intensity);
        b->setData(c.brightness, 0.1, 2.0);
        // A frame before the measured one, so that listsLight() does not look at the effect's
        // first PreRender.
        b->PreRender();
        int drawn = -1;
        EXPECT_EQ(listsLight(*b, drawn), c.listed) << c.colour << " " << c.brightness;
        EXPECT_EQ(drawn, c.drawn) << c.colour << " " << c.brightness;
        // The light's intensity follows the brightness even when the beam is switched off: 10 in
        // the fourth case, although nothing is listed.
        EXPECT_FLOAT_EQ(b->light().intensity, float(10 * c.brightness));
    }
}

TEST_F(TLightEff3DTest, BeamsWaitForTheirPassAndPointTheirSpotForward) {
    // A yaw of 90 turns forward from +x to +y, which is the spot direction expected below. Angles
    // and position are set before the beam is made, as it starts from them.
    TEffect3DInit::SetAnglesYPR(90.0f, 0.0f, 0.0f);
    TEffect3DInit::SetPos(5, 6, 7);
    auto b = beam("$fx/spot.eff", "0xffffffff");
    ASSERT_TRUE(b);
    b->setData(1.0, 1.0, 2.0);
    // Twice the arc tangent in degrees, so the full angle of the cone. With 3.1415 for pi it comes
    // to about 90.003, inside the tolerance.
    EXPECT_NEAR(b->light().spotAngle, 90.0f, 0.01f) << "atan 1 x 360 / 3.1415";
    SetRenderPassMode(kPassShadow);
    int drawn = -1;
    EXPECT_FALSE(listsLight(*b, drawn));
    EXPECT_EQ(drawn, 0) << "no pass-mode bit 4";
    SetRenderPassMode(kPassMain);
    b->PreRender();
    EXPECT_TRUE(listsLight(*b, drawn));
    EXPECT_EQ(drawn, 1);
    const LightSource_Point& light = b->light();
    EXPECT_TRUE(light.spot);
    EXPECT_NEAR(light.spotDirection.x, 0.0f, 1e-5f);
    EXPECT_NEAR(light.spotDirection.y, 1.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(light.position.z, 7.0);
    EXPECT_FLOAT_EQ(light.range, 1.0f) << "the intensity is the range";
}

TEST_F(TLightEff3DTest, ABeamFromOutsideTheViewStartsWhereItEntersIt) {
    TEffect3DInit::SetAnglesYPR(90.0f, 0.0f, 0.0f);
    auto b = beam("$fx/side.eff", "0xffffffff");
    ASSERT_TRUE(b);
    b->setData(1.0, 0.001, 1.0);
    // From (50, -100, 0) along +y: the 90-degree view looking along +x is entered at y = -50, a
    // parameter of 50 / 10000; the sprites start at 90% of it, at y = -55.
    test::RecordingSink sink;
    // The last two arguments are the radii at the start and the end: 0.5, and 0.5 + 0.001 x 10000
    // = 10.5.
    ASSERT_TRUE(b->DrawBeam(sink, {50, -100, 0}, {0, 10000, 0}, 0.5f, 0.5f + 0.001f * 10000));
    ASSERT_GE(sink.sprites.size(), 2u);
    EXPECT_EQ(sink.sprites[0].mode, Context::kDrawNone);
    const Vector3<float>& glow = sink.sprites[0].centre;
    // The viewer is at the origin, so the length of the centre is its distance from the eye: for
    // (50, -55, 0) about 74.3.
    EXPECT_NEAR(glow.length(), std::hypot(50.0f, 55.0f), 0.05f);
    EXPECT_FLOAT_EQ(sink.sprites[0].w, 2.0f) << "the glow is four times the core radius";
    // Sprite 0 is the glow, wider than the start of the beam, so the comparison begins with
    // sprites 1 and 2. The glow is also the extra one in the limit below.
    for (size_t i = 2; i < sink.sprites.size(); ++i) {
        EXPECT_GE(sink.sprites[i].w, sink.sprites[i - 1].w) << "the beam widens with distance";
    }
    EXPECT_LE(sink.sprites.size(), size_t(TLightEff3D::kMaxSprites + 1));
    test::RecordingSink behind;
    // The whole beam runs at x = -50, behind a viewer looking along +x, so it enters the view
    // nowhere.
    EXPECT_FALSE(b->DrawBeam(behind, {-50, -100, 0}, {0, 10000, 0}, 0.5f, 10.5f)) << "never in view";
    EXPECT_TRUE(behind.sprites.empty());
}

}  // namespace
}  // namespace corelib
