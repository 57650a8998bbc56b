// Cloud part sprites: the atlas cells, the edge-on fade of flat layers, the shade, and the five vertices a part
// appends to a holder (corner positions and texture corners), with the fade-in alpha.
#include "weather/clouds/CloudSprites.h"

#include "core/FastMath.h"
#include "weather/clouds/CloudPart.h"

#include "CloudTreeFixture.h"

#include <cmath>
#include <vector>

using namespace CloudsMan;

namespace {

const float kOrigin[3] = {0, 0, 0};

class RecordingHolder : public CSpriteHolder {
public:
    float originX() const override { return ox; }
    float originY() const override { return oy; }
    void appendSprite(const SCloudVertex v[5]) override { sprites.emplace_back(v, v + 5); }
    void growBounds(const float p[3]) override { ++grown; }

    float ox = 0;
    float oy = 0;
    int grown = 0;
    std::vector<std::vector<SCloudVertex>> sprites;
};

using CloudSpritesTest = CloudTreeTest;

TEST_F(CloudSpritesTest, AtlasCellsAreQuartersOfTheTexture) {
    struct Row {
        int cell;
        float u0, v0, u1, v1;
    };
    for (Row r : {Row{0, 0, 0, 0.25f, 0.25f}, Row{5, 0.25f, 0.25f, 0.5f, 0.5f}, Row{15, 0.75f, 0.75f, 1, 1},
                  Row{6, 0.5f, 0.25f, 0.75f, 0.5f}}) {
        SAtlasRect a = AtlasCellRect(r.cell);
        EXPECT_FLOAT_EQ(a.u0, r.u0) << r.cell;
        EXPECT_FLOAT_EQ(a.v0, r.v0) << r.cell;
        EXPECT_FLOAT_EQ(a.u1, r.u1) << r.cell;
        EXPECT_FLOAT_EQ(a.v1, r.v1) << r.cell;
    }
}

TEST_F(CloudSpritesTest, FlatLayersFadeWhenSeenEdgeOn) {
    const double pi = 3.14159265358979323846;
    const float centre[3] = {0, 0, 1000};
    struct Row {
        double degrees;
        float fade;
    };
    for (Row r : {Row{0, 0}, Row{10, 1}, Row{-10, 1}, Row{5, static_cast<float>(std::pow(std::tan(5 * pi / 180), 2) * 57.69)}}) {
        const float camera[3] = {1000, 0, static_cast<float>(1000 + 1000 * std::tan(r.degrees * pi / 180))};
        EXPECT_NEAR(EdgeOnFade(camera, centre), r.fade, 1e-4) << r.degrees;
    }
}

TEST_F(CloudSpritesTest, ShadeDarkensEveryChannel) {
    const float white[4] = {1, 1, 1, 1};
    EXPECT_EQ(SpriteColour(white, 1, 255), corelib::PackColor(0, 0, 0, 1));
    EXPECT_EQ(SpriteColour(white, 0.5f, 0), corelib::PackColor(255.0f / 256, 255.0f / 256, 255.0f / 256, 0.5f));
}

TEST_F(CloudSpritesTest, APartAppendsACentreAndFourTurnedCorners) {
    const float c[3] = {100, 200, 300};
    CCloudPart part(c, kOrigin, 50, 0, 5);
    part.SetAlpha(0.5f);
    part.SetFadeInCounter(119);
    RecordingHolder holder;
    holder.ox = 10;
    ASSERT_TRUE(part.EmitSprites(&holder, 0));
    ASSERT_EQ(holder.sprites.size(), 1u);
    const std::vector<SCloudVertex> v = holder.sprites[0];
    // The identity view moves the centre by the holder's origin only.
    EXPECT_FLOAT_EQ(v[0].x, 110);
    EXPECT_FLOAT_EQ(v[0].y, 200);
    EXPECT_FLOAT_EQ(v[0].u, 0.375f);
    EXPECT_FLOAT_EQ(v[0].v, 0.375f);
    // With angle 0 and azimuth 0 the first corner lies at 225 degrees, the next ones 90 degrees on.
    const double pi = 3.14159265358979323846;
    const float u0[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    const float v0[4] = {0.25f, 0.25f, 0.5f, 0.5f};
    for (int k = 0; k < 4; ++k) {
        double a = (225 + 90 * k) * pi / 180;
        EXPECT_NEAR(v[k + 1].x, 110 + 50 * std::cos(a), 0.1) << k;
        EXPECT_NEAR(v[k + 1].y, 200 + 50 * std::sin(a), 0.1) << k;
        EXPECT_FLOAT_EQ(v[k + 1].z, 300);
        EXPECT_NEAR(v[k + 1].u, u0[k], 5e-4) << k;
        EXPECT_NEAR(v[k + 1].v, v0[k], 5e-4) << k;
    }
    // The fade-in counter stood at 119: the alpha is 120 x 0.5 x 0.1, then the counter is done.
    EXPECT_EQ(v[0].colour >> 24, 255u);
    EXPECT_EQ(part.FadeInCounter(), 120);
    EXPECT_EQ(holder.grown, 0);

    CloudFrame().cloudsFlags = kSpriteRenderFlag;
    part.EmitSprites(&holder, 0);
    EXPECT_EQ(holder.grown, 4);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(holder.sprites[1][k].x, v[k].x, 0.1) << k;
        EXPECT_NEAR(holder.sprites[1][k].y, v[k].y, 0.1) << k;
    }
    EXPECT_EQ(holder.sprites[1][0].colour >> 24, 127u);
}

TEST_F(CloudSpritesTest, AFlatPartSeenFromItsOwnHeightIsInvisible) {
    const float c[3] = {0, 0, 1000};
    CFixedCloudPart slab(c, kOrigin, 100, 950, 100, 0, 0);
    RecordingHolder holder;
    CloudFrame().camera[0] = 500;
    CloudFrame().camera[2] = 1000;
    ASSERT_TRUE(slab.EmitSprites(&holder, 0));
    EXPECT_EQ(holder.sprites[0][0].colour >> 24, 0u);
    CloudFrame().camera[2] = 1500;
    slab.EmitSprites(&holder, 0);
    EXPECT_EQ(holder.sprites[1][0].colour >> 24, 255u);
    // The corners keep the centre's depth, as a sprite of the context's batch does.
    for (int k = 1; k < 5; ++k) {
        EXPECT_FLOAT_EQ(holder.sprites[1][k].z, holder.sprites[1][0].z);
    }
}

}  // namespace
