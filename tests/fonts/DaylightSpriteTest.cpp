// Sprites lit by the light of the hour, drawn with their stock materials: a cloud's lit side and a smoke
// puff come out bright under a high sun and dim at night, and an additive spark keeps its own colour.
#include "FontFixture.h"

#include "core/FObj.h"
#include "render/MeshMaterial.h"
#include "render/ShaderParamSources.h"
#include "support/OffscreenContext.h"

#include <algorithm>
#include <cmath>

namespace corelib::testing {
namespace {

using DaylightSpriteTest = FontTest;

SunParamView g_sun{};
const SunParamView* testSun() { return &g_sun; }

/// The brightest red of one opaque sprite of the vertex colour drawn over black across the whole target
/// with the material, the sun at the elevation.
int brightestRed(const char* materialName, uint32_t colour, float elevationDegrees) {
    const float e = elevationDegrees * 3.14159265f / 180.0f;
    g_sun.toSun[0] = 0;
    g_sun.toSun[1] = std::cos(e);
    g_sun.toSun[2] = std::sin(e);
    ShaderParamSources& sources = shaderParamSources();
    const auto saved = sources.sun;
    sources.sun = testSun;
    auto* material = dynamic_cast<MeshMaterial_t*>(FObj::Get(materialName));
    EXPECT_NE(material, nullptr) << materialName;
    int brightest = -1;
    if (material) {
        d3d11context.clear(true, 0, 0, 0, 1, true, 1.0f, false);
        Context::drawBeginSprites(Context::kDrawNone, material->Queued());
        const float middle[2] = {FontTest::kWidth / 2.0f, FontTest::kHeight / 2.0f};
        Context::drawPushSprite(middle[0], middle[1], 0.5f, FontTest::kWidth, FontTest::kWidth, colour, 0, 0, 0, 1, 1,
                                nullptr, nullptr);
        Context::renderFlush();
        const std::vector<uint8_t> bytes = dornel::test::readBgra(FontTest::kWidth, FontTest::kHeight);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            brightest = std::max(brightest, int(bytes[i]));
        }
        material->Unlink();
    }
    sources.sun = saved;
    return brightest;
}

TEST_F(DaylightSpriteTest, CloudsAndSmokeTakeTheLightOfTheHourAndSparksKeepTheirOwn) {
    constexpr uint32_t kLitCloudShade = 0xFF8C8C8C;  // 0.55 grey, opaque
    constexpr uint32_t kSmoke = 0xFF808080;          // 0.5 grey, opaque
    EXPECT_GE(brightestRed("$core/clouds/Cloud4x4.mma Near", kLitCloudShade, 60.0f), 250);
    EXPECT_LT(brightestRed("$core/clouds/Cloud4x4.mma Near", kLitCloudShade, -30.0f), 40);
    // Unlit, a 0.5 grey puff could never pass half of the target's white.
    EXPECT_GE(brightestRed("$core/3do/sfx/res/smoke.mma", kSmoke, 60.0f), 200);
    EXPECT_LT(brightestRed("$core/3do/sfx/res/smoke.mma", kSmoke, -30.0f), 40);
    // An additive sprite is its own light, the same by day and by night.
    const int night = brightestRed("$core/3do/sfx/res/flare.mma", kSmoke, -30.0f);
    EXPECT_GT(night, 0);
    EXPECT_EQ(brightestRed("$core/3do/sfx/res/flare.mma", kSmoke, 60.0f), night);
}

}  // namespace
}  // namespace corelib::testing
