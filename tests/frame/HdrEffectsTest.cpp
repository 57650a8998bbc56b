// The HDR chain's effects measured in pixels: bloom weights and spread, eye adaptation over time, the gamma
// law of the final composition, deferred point and spot lights, ambient occlusion in a corner and on an open
// wall, and the low-resolution layer kept off a nearer edge.
#include "support/HdrFixture.h"

#include "HAL/d3d11/RenderBundle.h"
#include "core/Clock.h"
#include "render/Camera.h"

#include <cmath>

namespace corelib::testing {
namespace {

constexpr float kPi = 3.14159265358979f;

/// The point a pixel centre sees on the plane y = depth (the camera looks along +y, z up).
struct Ray {
    float x, z;
};
Ray onWall(int px, int py, int w, int h, float depth) {
    const float tanY = std::tan(HdrTest::kFov * kPi / 360.0f), tanX = tanY * float(w) / float(h);
    const float ndcX = (px + 0.5f) / float(w) * 2 - 1, ndcY = 1 - (py + 0.5f) / float(h) * 2;
    return {ndcX * tanX * depth, ndcY * tanY * depth};
}


TEST(HdrOffsetsTest, BloomWeightsAreTheSampledGaussianAndDownscaleOffsetsStartTwoTexelsBack) {
    float offsets[16];
    float weights[16][4];
    HDR::GetSampleOffsetsBloom(32, offsets, weights, 3.0f, 2.0f);
    EXPECT_NEAR(weights[0][0], 2.0 / std::sqrt(18.0 * kPi), 1e-6);
    for (int i = 1; i < 8; ++i) {
        const double g = 2.0 * std::exp(-i * i / 18.0) / std::sqrt(18.0 * kPi);
        EXPECT_NEAR(offsets[i], i / 32.0, 1e-7) << i;
        EXPECT_NEAR(weights[i][1], g, 1e-6) << i;
        EXPECT_EQ(weights[i][3], 1.0f);
        EXPECT_EQ(offsets[i + 7], -offsets[i]) << i;
        EXPECT_EQ(weights[i + 7][2], weights[i][2]) << i;
    }
    EXPECT_EQ(offsets[15], 0.0f);
    EXPECT_EQ(weights[15][0] + weights[15][3], 0.0f);

    float down[16][4];
    HDR::GetSampleOffsetsDownScale4x4(8, 4, down);
    EXPECT_EQ(down[0][0], -2.0f / 8);
    EXPECT_EQ(down[0][1], -2.0f / 4);
    EXPECT_EQ(down[15][0], 1.0f / 8);
    EXPECT_EQ(down[15][1], 1.0f / 4);
}

class HdrChainTest : public HdrTest {
protected:
    /// One frame whose HDR image is the given colour everywhere (or the image), composed into the screen.
    void frame(double seconds, const Rgba& colour) { frame(seconds, image(colour)); }
    void frame(double seconds, const std::vector<Rgba>& pixels) {
        objectTime = seconds;
        hdr().begin();
        fill(hdr().GetHDRImageTexture(), pixels);
        hdr().end(false);
    }
    std::vector<Rgba> image(const Rgba& colour) {
        return std::vector<Rgba>(size_t(hdr().screenWidth()) * hdr().screenHeight(), colour);
    }
    float adapted() { return texels(hdr().adaptedLuminanceCur()->GetColorTexture(0))[0][0]; }
};

TEST_F(HdrChainTest, TheEyeAdaptsExponentiallyWithinItsLimitsAndHealsFromNaN) {
    frame(1000.0, Rgba{0.8f, 0.8f, 0.8f, 1});
    frame(2000.0, Rgba{0.8f, 0.8f, 0.8f, 1});
    EXPECT_NEAR(adapted(), 0.8f, 0.003f) << "a long time gives the scene's luminance";
    frame(2000.25, Rgba{0.6f, 0.6f, 0.6f, 1});
    const float expected = 0.8f + (0.6f - 0.8f) * (1 - std::exp(-0.25f / 0.5f));
    EXPECT_NEAR(adapted(), expected, 0.003f);
    frame(2000.25, Rgba{0.6f, 0.6f, 0.6f, 1});
    EXPECT_NEAR(adapted(), expected, 0.003f) << "no time passed: no change";
    frame(3000.0, Rgba{20, 20, 20, 1});
    EXPECT_NEAR(adapted(), 0.934f, 0.003f) << "the light limit";
    frame(4000.0, Rgba{NAN, NAN, NAN, 1});
    EXPECT_TRUE(std::isfinite(adapted()));
    frame(5000.0, Rgba{0.7f, 0.7f, 0.7f, 1});
    EXPECT_NEAR(adapted(), 0.7f, 0.003f) << "a NaN frame spoils nothing later";
}

TEST_F(HdrChainTest, GammaFollowsItsPowerLaw) {
    frame(6000.0, Rgba{0.3f, 0.3f, 0.3f, 1});
    frame(6000.0, Rgba{0.3f, 0.3f, 0.3f, 1});
    const auto atOne = screen()[100];
    const float gammas[] = {1.0f, 1.8f, 2.6f};
    float linear = -1;
    for (float gamma : gammas) {
        hdr().settings().gamma = gamma;
        frame(6000.0, Rgba{0.3f, 0.3f, 0.3f, 1});
        const float v = screen()[100][0] / 255.0f;
        if (linear < 0) {
            linear = v;
            EXPECT_GT(v, 0.05f);
            EXPECT_LT(v, 0.6f);
        }
        EXPECT_NEAR(std::pow(v, gamma), linear, 0.008f) << gamma;
    }
    EXPECT_NE(atOne[0], screen()[100][0]);
}

TEST_F(HdrChainTest, BloomSpreadsABrightSpotSymmetricallyAndFadesWithDistance) {
    d3d11context.destroy(true);
    open(256, 192);
    std::vector<Rgba> pixels = image(Rgba{0, 0, 0, 1});
    for (int y = 92; y < 100; ++y) {
        for (int x = 124; x < 132; ++x) {
            pixels[size_t(y) * 256 + x] = Rgba{60, 60, 60, 1};
        }
    }
    frame(7000.0, pixels);
    picture("bloom");
    const std::vector<Rgba> bloom = texels(hdr().bloom(0)->GetColorTexture(0));
    const int bw = int(hdr().bloom(0)->width);
    auto at = [&](int x, int y) { return bloom[size_t(y) * bw + x][0]; };
    const int cx = 128 / 8, cy = 96 / 8;  // the spot covers texels (15, 11) to (16, 12)
    EXPECT_GT(at(cx, cy), 0.05f);
    for (int d = 1; d < 6; ++d) {
        EXPECT_LT(at(cx + d, cy), at(cx + d - 1, cy)) << d;
        EXPECT_NEAR(at(cx + d, cy), at(cx - 1 - d, cy), 0.02f * at(cx, cy)) << "symmetric " << d;
        EXPECT_GT(at(cx + d, cy), 0.0f) << "spread " << d;
    }
    EXPECT_EQ(at(0, 0), 0.0f) << "beyond the kernel nothing";
    const auto shown = screen();
    EXPECT_GT(shown[size_t(96) * 256 + 140][0], shown[size_t(96) * 256 + 200][0]) << "the glow around the spot";
}

/// Deferred lights on a white wall facing the camera at depth 10.
class HdrLightTest : public HdrTest {
protected:
    static constexpr float kDepth = 10.0f;
    void SetUp() override {
        HdrTest::SetUp();
        fill(hdr().texture(HDR::kARGB8_2), Rgba{1, 1, 1, 1});        // albedo
        fill(hdr().texture(HDR::kARGB8_1), Rgba{0.5f, 0, 0.5f, 1});  // normal (0, -1, 0)
        fill(hdr().texture(HDR::kARGB8_3), Rgba{0, 0, 1, 1});        // no specular
        fill(hdr().texture(HDR::kR32), Rgba{kDepth, 0, 0, 0});
        fill(hdr().texture(HDR::kFLAGS), Rgba{0, 0, 0, 0});
        fill(hdr().GetHDRImageTexture(), Rgba{0, 0, 0, 1});
    }
    /// Draws the lights into the HDR image and reads it back.
    std::vector<Rgba> light(const float position[3], float radius, const float* spot, float angle) {
        refreshGlobals();
        hdr().BeginRenderStage(5);
        hdr().BeginDeferredLights();
        const float white[3] = {1, 1, 1};
        hdr().DrawDeferredLight(position, radius, white, 1.0f, spot, angle);
        hdr().SetRenderStage(5);
        return texels(hdr().GetHDRImageTexture());
    }
    /// The closed form: shared falloff times the facing of the wall.
    static float expected(const float light[3], float radius, int px, int py) {
        const Ray p = onWall(px, py, kWidth, kHeight, kDepth);
        const float dx = light[0] - p.x, dy = light[1] - kDepth, dz = light[2] - p.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float q = std::max(0.0f, 1 - d * d / (radius * radius));
        return q * q * std::max(0.0f, -dy / d);
    }
};

TEST_F(HdrLightTest, APointLightFallsOffWithDistanceAsTheClosedForm) {
    const float position[3] = {0, kDepth - 1, 0};
    const std::vector<Rgba> lit = light(position, 4.0f, nullptr, HDR::kPointLightAngle);
    float worst = 0;
    int litPixels = 0, darkPixels = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const float want = expected(position, 4.0f, px, py);
            const float got = lit[size_t(py) * kWidth + px][0];
            worst = std::max(worst, std::fabs(got - want));
            (want > 0 ? litPixels : darkPixels)++;
        }
    }
    EXPECT_LT(worst, 0.01f);
    EXPECT_GT(litPixels, 50);
    EXPECT_GT(darkPixels, 50);
}

TEST_F(HdrLightTest, ASpotLightFallsOffWithAngleAndAPointLightIsIgnoredAsSpot) {
    const float position[3] = {0, kDepth - 4, 0};
    const float down[3] = {0, 1, 0};
    const std::vector<Rgba> spot = light(position, 8.0f, down, 30.0f);
    // Along a row through the centre: brightest on the axis, 0 beyond the cone's half angle of 15 degrees.
    const int row = kHeight / 2;
    const float edge = 4.0f * std::tan(15.0f * kPi / 180.0f);
    for (int px = kWidth / 2; px < kWidth - 1; ++px) {
        const float here = spot[size_t(row) * kWidth + px][0], next = spot[size_t(row) * kWidth + px + 1][0];
        EXPECT_GE(here + 1e-3f, next) << px;
        if (onWall(px, row, kWidth, kHeight, kDepth).x > edge + 0.1f) {
            EXPECT_LT(here, 1e-3f) << "outside the cone " << px;
        }
    }
    EXPECT_GT(spot[size_t(row) * kWidth + kWidth / 2][0], 0.1f);
    fill(hdr().GetHDRImageTexture(), Rgba{0, 0, 0, 1});
    const std::vector<Rgba> point = light(position, 8.0f, down, HDR::kPointLightAngle);
    EXPECT_NEAR(point[size_t(row) * kWidth + kWidth - 3][0], expected(position, 8.0f, kWidth - 3, row), 0.01f);
}

TEST_F(HdrLightTest, ALightAroundTheCameraStillLightsTheWall) {
    const float position[3] = {0, 0, 0};
    const std::vector<Rgba> lit = light(position, 30.0f, nullptr, HDR::kPointLightAngle);
    const size_t centre = size_t(kHeight / 2) * kWidth + kWidth / 2;
    EXPECT_NEAR(lit[centre][0], expected(position, 30.0f, kWidth / 2, kHeight / 2), 0.01f);
    EXPECT_GT(lit[0][0], 0.3f);
}

/// Ambient occlusion from the depth alone.
class HdrOcclusionTest : public HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        hdr().enableSSAO(true, false);
        ASSERT_NE(hdr().gBuffer(), nullptr);
    }
    std::vector<Rgba> occlusion(const std::vector<Rgba>& depth) {
        fill(hdr().texture(HDR::kR32), depth);
        refreshGlobals();
        hdr().RenderSSAOWithBlur();
        return texels(hdr().gBuffer()->GetColorTexture(0));
    }
};

TEST_F(HdrOcclusionTest, ACornerDarkensAndAnOpenWallStaysOpen) {
    std::vector<Rgba> wall(size_t(kWidth) * kHeight, Rgba{10, 0, 0, 0});
    const std::vector<Rgba> open = occlusion(wall);
    for (size_t i = 0; i < open.size(); ++i) {
        ASSERT_GT(open[i][0], 0.95f) << i;
        ASSERT_EQ(open[i][3], 1.0f) << "valid texels are marked";
    }
    // A concave corner: the wall at depth 10 on the left, a side wall x = 0.5 closing towards the camera on
    // the right (each pixel keeps the nearer surface).
    std::vector<Rgba> corner(wall);
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const Ray p = onWall(px, py, kWidth, kHeight, 1.0f);  // the ray's direction at unit depth
            if (p.x > 0) {
                const float sideDepth = 0.5f / p.x;
                corner[size_t(py) * kWidth + px][0] = std::min(10.0f, sideDepth);
            }
        }
    }
    const std::vector<Rgba> ao = occlusion(corner);
    d3d11context.pushRenderBundle(hdr().gBuffer());
    picture("ssao_corner");
    d3d11context.popRenderBundle();
    // The crease is where the side wall reaches depth 10: x / depth = 0.05 along the ray.
    const float tanX = std::tan(kFov * kPi / 360.0f) * float(kWidth) / kHeight;
    const int creaseX = int(std::lround((0.05f / tanX + 1) * kWidth / 2 - 0.5f));
    const float nearCrease = ao[size_t(kHeight / 2) * kWidth + creaseX][0];
    const float farFromIt = ao[size_t(kHeight / 2) * kWidth + 4][0];
    EXPECT_LT(nearCrease, 0.85f);
    EXPECT_GT(farFromIt, 0.95f);
}

/// The half-resolution blended layer composed over a full-resolution image with a depth edge.
TEST_F(HdrTest, TheLowResolutionLayerDoesNotBleedOverANearerEdge) {
    // Near wall (depth 5) on the left half, far ground (depth 1000) on the right half.
    std::vector<Rgba> depth(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            depth[size_t(y) * kWidth + x] = Rgba{x < kWidth / 2 + 1 ? 5.0f : 1000.0f, 0, 0, 0};
        }
    }
    fill(hdr().texture(HDR::kR32), depth);
    hdr().CompressDepth(12000.0f);
    const std::vector<Rgba> compressed = texels(hdr().texture(HDR::kHalfResDepth));
    EXPECT_EQ(compressed[size_t(3) * (kWidth / 2) + kWidth / 4][0], 1000.0f) << "the straddling texel keeps the far";
    EXPECT_EQ(compressed[size_t(3) * (kWidth / 2) + 2][0], 5.0f);
    // Particles far away: red with no transmittance over the whole far side, the straddling texel included.
    std::vector<Rgba> layer(size_t(kWidth / 2) * (kHeight / 2));
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            layer[size_t(y) * (kWidth / 2) + x] = x >= kWidth / 4 ? Rgba{1, 0, 0, 0} : Rgba{0, 0, 0, 1};
        }
    }
    fill(hdr().texture(HDR::kHalfResColour), layer);
    fill(hdr().GetHDRImageTexture(), Rgba{0, 0, 1, 1});
    d3d11context.pushRenderBundle(hdr().bundle(HDR::kHDRImage));
    hdr().UpsampleLowResolution(hdr().bundle(HDR::kLoResParticles), 12000.0f);
    d3d11context.popRenderBundle();
    const std::vector<Rgba> image = texels(hdr().GetHDRImageTexture());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba& p = image[size_t(y) * kWidth + x];
            if (x <= kWidth / 2) {
                ASSERT_EQ(p, (Rgba{0, 0, 1, 1})) << "near pixel " << x << "," << y << " unchanged";
            } else {
                ASSERT_EQ(p[0], 1.0f) << x << "," << y;
                ASSERT_EQ(p[3], 1.0f) << "alpha untouched";
            }
        }
    }
}

}  // namespace
}  // namespace corelib::testing
