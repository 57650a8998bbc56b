// The editor's triangle primitives drawn with the tool programs: text blended through its glyph texture,
// the cloud test's volume marched through the uploaded textures (uniform, and a ball), and the stratus
// sheet lit through its four textures, against their closed forms; the test textures are replaced, not
// added, by a second upload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HAL/d3d11/EditorPrimitive.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "land/tool/ToolPrimitive.h"
#include "render/Camera.h"
#include "support/HdrFixture.h"

namespace landtest {
namespace {

using corelib::EditorPrimitive;
using land::ToolPrimitive;

constexpr int kW = corelib::testing::HdrTest::kWidth, kH = corelib::testing::HdrTest::kHeight;

struct TextVertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
struct VolumeVertex {
    float x, y, z;
    float u, v, w;
};

class EditorPrimitiveDraw : public corelib::testing::HdrTest {
protected:
    void SetUp() override {
        HdrTest::SetUp();
        placeCamera();
        ToolPrimitive::Init();
        refreshGlobals();
        corelib::context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    }
    void TearDown() override {
        EditorPrimitive::ReleaseTestTextures();
        ToolPrimitive::Clear();
        HdrTest::TearDown();
    }
    /// A triangle 10 units ahead that covers the whole view.
    template <typename Vertex>
    static void coverView(EditorPrimitive& p, Vertex a, Vertex b, Vertex c) {
        a.x = -40, a.y = 10, a.z = -40;
        b.x = 80, b.y = 10, b.z = -40;
        c.x = -40, c.y = 10, c.z = 80;
        const Vertex vertices[3] = {a, b, c};
        const uint16_t indices[3] = {0, 1, 2};
        p.SetVertexData(vertices, 3, sizeof(Vertex));
        p.SetIndexData(indices, 3, 2);
    }
    static std::array<uint8_t, 4> centre() { return screen()[size_t((kH / 2) * kW + kW / 2)]; }
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TEST_F(EditorPrimitiveDraw, TextBlendsItsGlyphTextureTimesTheVertexColour) {
    const uint8_t texel[4] = {255, 200, 0, 128};
    corelib::HALTexSamplerState sampler;
    corelib::I_Texture* glyph =
        corelib::TexMan->CreateTextureWithData(texel, corelib::HALFMT_R8G8B8A8, 0, sampler, 1, 1, 1, "glyph", 1);
    ASSERT_NE(glyph, nullptr);
    EditorPrimitive text(EditorPrimitive::Kind::Triangles);
    const TextVertex white{0, 0, 0, {255, 255, 255, 255}, 0.5f, 0.5f};
    coverView(text, white, white, white);
    text.RenderText(kIdentity, true, false, true, glyph);
    picture("editor-text");
    const auto seen = centre();
    // Source alpha 128 / 255 over black: each channel is c x a.
    const float a = 128.0f / 255.0f;
    EXPECT_NEAR(seen[0], 255 * a, 2);
    EXPECT_NEAR(seen[1], 200 * a, 2);
    EXPECT_NEAR(seen[2], 0, 1);
    // The transform comes before the camera: half a turn about z puts the triangle behind the eye.
    const float halfTurn[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    corelib::context->clear(true, 0, 0, 0, 0, true, 1.0f, false);
    text.RenderText(halfTurn, true, false, true, glyph);
    EXPECT_EQ(centre()[0], 0) << "turned away";
    corelib::TexMan->DeleteTexture(&glyph);
    EditorPrimitive lines(EditorPrimitive::Kind::Lines);
    EXPECT_ANY_THROW(lines.RenderText(kIdentity, true, false, true, nullptr)) << "triangles only";
}

TEST_F(EditorPrimitiveDraw, TheCloudVolumeShowsItsOpacityAndPhase) {
    // Density 1 everywhere, the phase table 0.5 at every angle, and no light scattered on (mean cosine -1):
    // sixteen steps of 1/16 give opacity 1 - e^-1, the colour is opacity x 0.5, blended by the opacity.
    std::vector<float> volume(EditorPrimitive::kVolumeFloats, 1.0f);
    std::vector<float> mie(size_t(EditorPrimitive::kMieWidth) * EditorPrimitive::kMieHeight, 0.5f);
    EditorPrimitive::UpdateVolumeTexture(volume.data());
    EditorPrimitive::UpdateMieTexture(mie.data(), -1.0f, 0.0f);
    corelib::I_Texture* v = EditorPrimitive::testTexture("Test::volumeTexture");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->levels, 8u);
    EXPECT_EQ(v->GetDepth(), 128u);
    EXPECT_EQ(v->format, uint32_t(corelib::HALFMT_R32F));
    const uint32_t textures = corelib::TexMan->getNumTextures();
    EditorPrimitive::UpdateMieTexture(mie.data(), -1.0f, 0.0f);
    EXPECT_EQ(corelib::TexMan->getNumTextures(), textures) << "replaced, not added";
    EditorPrimitive cloud(EditorPrimitive::Kind::Triangles);
    const VolumeVertex at{0, 0, 0, 0.5f, 0.5f, 0.5f};
    coverView(cloud, at, at, at);
    const float sun[3] = {0, 0, 1}, eyes[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
    cloud.SetCameraAndSun(dir, eyes, sun);
    cloud.RenderNoTexture(kIdentity);
    picture("editor-cloud");
    const float opacity = 1.0f - std::exp(-1.0f);
    const float expected = 255.0f * opacity * 0.5f * opacity;
    const auto seen = centre();
    EXPECT_NEAR(seen[0], expected, 3);
    EXPECT_NEAR(seen[2], expected, 3);
}

TEST_F(EditorPrimitiveDraw, ABallOfCloudShowsRoundAndOpaqueByItsDepth) {
    // Density 4 inside a ball of radius 1/4 about the volume's middle. The drawn face is the volume's side
    // y = 0 seen along +y, so that the march through the middle crosses the ball.
    constexpr int edge = EditorPrimitive::kVolumeEdge;
    std::vector<float> volume;
    volume.reserve(EditorPrimitive::kVolumeFloats);
    for (int k = 0; k < EditorPrimitive::kVolumeLevels; ++k) {
        const int e = edge >> k;
        for (int z = 0; z < e; ++z) {
            for (int y = 0; y < e; ++y) {
                for (int x = 0; x < e; ++x) {
                    const float dx = (x + 0.5f) / e - 0.5f, dy = (y + 0.5f) / e - 0.5f, dz = (z + 0.5f) / e - 0.5f;
                    volume.push_back(dx * dx + dy * dy + dz * dz < 0.0625f ? 4.0f : 0.0f);
                }
            }
        }
    }
    std::vector<float> mie(size_t(EditorPrimitive::kMieWidth) * EditorPrimitive::kMieHeight, 0.5f);
    EditorPrimitive::UpdateVolumeTexture(volume.data());
    EditorPrimitive::UpdateMieTexture(mie.data(), -1.0f, 0.0f);
    // The view at 10 units spans x and z from -5.77 to 5.77: the volume's u and w run over -6 .. 6.
    auto at = [](float x, float z) { return VolumeVertex{x, 10, z, (x + 6) / 12, 0, (z + 6) / 12}; };
    EditorPrimitive cloud(EditorPrimitive::Kind::Triangles);
    const VolumeVertex vertices[3] = {at(-40, -40), at(80, -40), at(-40, 80)};
    const uint16_t indices[3] = {0, 1, 2};
    cloud.SetVertexData(vertices, 3, sizeof(VolumeVertex));
    cloud.SetIndexData(indices, 3, 2);
    const float sun[3] = {0, 0, 1}, eyes[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
    cloud.SetCameraAndSun(dir, eyes, sun);
    cloud.RenderNoTexture(kIdentity);
    picture("editor-cloud-ball");
    const auto s = screen();
    // The middle ray's 16 steps of 1/16 from y = 0, each read at its nearest voxel's centre.
    int inside = 0;
    for (int k = 0; k < 16; ++k) {
        const float y = (std::min(int(k / 16.0f * edge), edge - 1) + 0.5f) / edge - 0.5f;
        const float xz = (edge / 2 + 0.5f) / edge - 0.5f;
        inside += y * y + 2 * xz * xz < 0.0625f;
    }
    const float opacity = 1.0f - std::exp(-4.0f * float(inside) / 16.0f);
    EXPECT_NEAR(s[size_t((kH / 2) * kW + kW / 2)][0], 255.0f * 0.5f * opacity * opacity, 2) << "through the middle";
    EXPECT_EQ(s[size_t(2 * kW + 2)][0], 0) << "the corner's ray misses the ball";
    // Round: as wide as high on the square pixels.
    auto lit = [&](int x, int y) { return s[size_t(y * kW + x)][0] > 0; };
    int wide = 0, high = 0;
    for (int x = 0; x < kW; ++x) {
        wide += lit(x, kH / 2);
    }
    for (int y = 0; y < kH; ++y) {
        high += lit(kW / 2, y);
    }
    EXPECT_GT(wide, 4);
    EXPECT_NEAR(wide, high, 2);
}

TEST_F(EditorPrimitiveDraw, TheStratusUploadMakesItsFourTexturesAndTheSheetIsLitByThem) {
    std::vector<float> mie(EditorPrimitive::kMieWidth, 0.25f);
    std::vector<float> params(size_t(EditorPrimitive::kStratusParamsWidth) * EditorPrimitive::kStratusParamsHeight, 1);
    std::vector<float> normals(size_t(EditorPrimitive::kNoiseEdge) * EditorPrimitive::kNoiseEdge * 4, 0.0f);
    std::vector<uint8_t> heights(size_t(EditorPrimitive::kHeightMapEdge) * EditorPrimitive::kHeightMapEdge, 200);
    EditorPrimitive::UpdateMieTexture(mie.data(), params.data(), normals.data(), heights.data(), 0.8f, 0.1f);
    struct Expect {
        const char* name;
        uint32_t w, h, format;
    };
    const Expect expected[] = {{"Test::mieTextureStratus", 1801, 1, corelib::HALFMT_R32F},
                               {"Test::stratusParams", 5, 10, corelib::HALFMT_R32F},
                               {"Test::stratusNoiseNormal", 256, 256, corelib::HALFMT_A32B32G32R32F},
                               {"Test::stratusHeightMap", 512, 512, corelib::HALFMT_A8}};
    for (const Expect& e : expected) {
        corelib::I_Texture* t = EditorPrimitive::testTexture(e.name);
        ASSERT_NE(t, nullptr) << e.name;
        EXPECT_EQ(t->GetWidth(), e.w) << e.name;
        EXPECT_EQ(t->GetHeight(), e.h) << e.name;
        EXPECT_EQ(t->format, e.format) << e.name;
        EXPECT_EQ(t->getName().c_str(), std::string(e.name));
    }
    std::vector<uint8_t> readBack(512 * 512 * 4);
    EditorPrimitive::testTexture("Test::stratusHeightMap")->GetDataCopy(0, readBack.data());
    EXPECT_EQ(readBack[3], 200);

    // The sheet from above, lit straight down its normal: ambient 0.3 plus the phase 0.25 (nothing scattered
    // on at a mean cosine of -1), times the whiteness of its cover 200 / 255.
    EditorPrimitive::UpdateMieTexture(mie.data(), params.data(), normals.data(), heights.data(), -1.0f, 0.1f);
    corelib::Camera& cam = corelib::Cam;
    const double above[3] = {0, 0, 10};
    const float nose[3] = {0, 0, -1}, up[3] = {0, 1, 0}, right[3] = {1, 0, 0};
    cam.SetPos(above, nose, up, 0, right);
    corelib::Camera::ApplyCurrentToContext();
    refreshGlobals();
    struct SheetVertex {
        float x, y;
        float nx, ny, nz;
        float u, v;
    };
    const SheetVertex sheet[3] = {{-50, -50, 0, 0, 1, 0, 0}, {100, -50, 0, 0, 1, 1, 0}, {-50, 100, 0, 0, 1, 0, 1}};
    const uint32_t indices[3] = {0, 1, 2};
    EditorPrimitive stratus(EditorPrimitive::Kind::Triangles32);
    stratus.SetVertexData(sheet, 3, sizeof(SheetVertex));
    stratus.SetIndexData(indices, 3, 4);
    const float sun[3] = {0, 0, 1}, eyes[3] = {0, 0, 10}, dir[3] = {0, 0, -1};
    stratus.SetCameraAndSun(dir, eyes, sun);
    stratus.RenderNoTexture(kIdentity);
    picture("editor-stratus");
    const float cover = 200.0f / 255.0f;
    const float lit = 255.0f * (0.7f + 0.3f * cover) * (0.3f + 0.25f);
    EXPECT_NEAR(centre()[0], lit, 2);
    EXPECT_NEAR(centre()[2], lit, 2);
}

}  // namespace
}  // namespace landtest
