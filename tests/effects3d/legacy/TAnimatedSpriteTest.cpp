// The animated sprite: its file, the breathing radius, the colour cycle, the intensity fade, the angle,
// and the one sprite it draws.
#include "effects3d/legacy/TAnimatedSprite.h"
#include "LegacyEffectFixture.h"
#include "RecordingSink.h"
#include "render/MeshMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corelib {
namespace {

using test::byteOf;

// Both cycles run out and back within one period of 4: at ages 0 to 4 the radius goes 1, 2, 3, 2,
// 1 and the grey 255, 127, 0, 127, 255. The angle has no period; it is 90 - 30 x age, so it passes
// below zero after age 3.
const test::Keys kSprite = {
    {"Radius0", "1"},  {"Radius1", "3"},        {"RadiusPeriod", "4"},     {"Angle", "90"},
    {"AngleSpeed", "-30"}, {"Color0", "1 1 1 1"}, {"Color1", "0 0 0 0"}, {"ColorPeriod", "4"},
    {"MatName", "res/glow.mma"},
};

class TAnimatedSpriteTest : public test::LegacyEffectFixture {
protected:
    void SetUp() override {
        LegacyEffectFixture::SetUp();
        m_glow = blankMaterial("$fx/res/glow.mma");
    }
    void TearDown() override {
        // Dropped before the base fixture is torn down, the reverse of the order in SetUp.
        m_glow = Ref<MeshMaterial_t>();
        LegacyEffectFixture::TearDown();
    }
    /// The sprite after its clock has run for age units.
    static void runTo(TAnimatedSprite& s, double age) {
        // The step is what remains to the wanted age, so the ages given to one sprite must ascend.
        nextFrame(age - s.age());
        s.PreRender();
    }

    Ref<MeshMaterial_t> m_glow;
};

TEST_F(TAnimatedSpriteTest, RadiusColourAndAngleFollowTheirCycles) {
    classFile("$fx/sprite.eff", "TAnimatedSpriteParams", kSprite);
    // Doubles the file's radii: age 1 expects (1 + 3) / 2 x 2 = 4, and age 2 the peak of 3 x 2 =
    // 6.
    TEffect3DInit::SetSize(2.0f);
    auto sprite = make<TAnimatedSprite>("$fx/sprite.eff");
    ASSERT_TRUE(sprite);
    sprite->PreRender();
    struct Case {
        double age;
        float radius;
        int grey;
        float angle;
    } cases[] = {{1, 4, 127, 60}, {2, 6, 0, 30}, {3, 4, 127, 0}, {4, 2, 255, -30}, {5, 4, 127, -60}};
    for (const Case& c : cases) {
        runTo(*sprite, c.age);
        EXPECT_NEAR(sprite->radius(), c.radius, 1e-3f) << c.age;
        EXPECT_NEAR(byteOf(sprite->colour(), 0), c.grey, 2) << c.age;
        EXPECT_NEAR(byteOf(sprite->colour(), 3), c.grey, 2) << c.age;
        EXPECT_FLOAT_EQ(sprite->angle(), c.angle) << c.age;
    }
    test::RecordingSink sink;
    sprite->Draw(sink);
    ASSERT_EQ(sink.sprites.size(), 1u);
    EXPECT_FLOAT_EQ(sink.sprites[0].w, sprite->radius());
    EXPECT_NEAR(sink.sprites[0].angle, -60.0f * 3.14159265f / 180.0f, 1e-5f) << "degrees drawn as radians";
}

TEST_F(TAnimatedSpriteTest, PeriodsOfZeroHoldTheStartValues) {
    classFile("$fx/still.eff", "TAnimatedSpriteParams",
              with(kSprite, {{"RadiusPeriod", "0"}, {"ColorPeriod", "0.5"}}));
    auto sprite = make<TAnimatedSprite>("$fx/still.eff");
    ASSERT_TRUE(sprite);
    sprite->PreRender();
    runTo(*sprite, 2.0);
    EXPECT_FLOAT_EQ(sprite->radius(), 1.0f);
    EXPECT_EQ(sprite->colour(), 0xffffffffu) << "a colour period of 0.5 is read as 0";
    // The intensity goes into the alpha byte alone: 0.5 counts as 127 there, while byte 0 stays at
    // 255.
    sprite->setIntensity(0.5f);
    runTo(*sprite, 2.5);
    EXPECT_EQ(byteOf(sprite->colour(), 3), 126) << "255 x 127 >> 8";
    EXPECT_EQ(byteOf(sprite->colour(), 0), 255);
}

TEST_F(TAnimatedSpriteTest, AFileWithoutMaterialMakesNoSprite) {
    classFile("$fx/bare.eff", "TAnimatedSpriteParams", with(kSprite, {{"MatName", "-"}}));
    // The constructor is called directly here, so the file name has to be set before it.
    // ADD_FAILURE does not throw by default, so the catch is reached through the constructor's own
    // failure.
    TEffect3DInit::SetParamFileName("$fx/bare.eff");
    try {
        TAnimatedSprite sprite;
        ADD_FAILURE() << "made a sprite without material";
    } catch (...) {
        EXPECT_STREQ(lastFatalLine(), "ERROR: TAnimatedSprite::TAnimatedSprite - $fx/bare.eff contains No Material");
    }
}

}  // namespace
}  // namespace corelib
