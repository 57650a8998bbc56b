// What a host holds across a render context destroyed and made again: a material, its painter, its clone and
// their texture references. On the new device the painter makes its pass programs again, each texture is
// loaded again and each state block is built again, so that they draw as before; and nothing they hold keeps
// the old device alive.
#include "FontFixture.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "context/Context.h"
#include "core/FObj.h"
#include "platform/gpu/Device.h"
#include "render/MatPainter.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"
#include "sfs/SFS.h"
#include "writers/ImageWriters.h"
#include "support/OffscreenContext.h"

#include <array>
#include <cstring>
#include <string>

namespace corelib::testing {
namespace {

constexpr const char* kChild = "$core/font/tst_child.mma";
constexpr const char* kChildText = "[Common]\nbasedOn default.mma\n";

MeshMaterial_t* material(const char* name) { return dynamic_cast<MeshMaterial_t*>(FObj::Get(name)); }

TEST_F(FontTest, APainterThatOutlivesItsDeviceMakesItsProgramsOnTheNextOne) {
    MeshMaterial_t* held = material("$core/font/default.mma");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->painter, nullptr);
    const halShaderProgram2* before = held->painter->Technique(0)->program;
    ASSERT_NE(before, nullptr);

    d3d11context.destroy(true);  // the shader manager and every program go with the device
    openDevice();

    void* text = SFS_newMemFile(kChild, nullptr, int(std::strlen(kChildText)));
    ASSERT_NE(text, nullptr);
    std::memcpy(text, kChildText, std::strlen(kChildText));
    m_files.push_back(kChild);
    MeshMaterial_t* child = material(kChild);  // reads the shared painter's declarations
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->painter, held->painter);

    MatPainterPass* pass = held->painter->Technique(0);
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(pass->program, nullptr);
    g_ShaderManager->setProgram(pass->program);
    EXPECT_TRUE(BindCurrentProgram());

    child->Unlink();
    held->Unlink();
}

/// A painter that shows its texture's colour as it is (no blending, no depth), and a material of it whose
/// texture is a small file of one colour. The texture's parameter is no colour texture by name, so it is
/// sampled without the sRGB conversion and the pixel is the file's bytes.
class HeldTextureTest : public FontTest {
protected:
    using Rgb = std::array<uint8_t, 3>;
    static constexpr Rgb kFirst = {0xC8, 0x5A, 0x1E};
    static constexpr Rgb kSecond = {0x28, 0xB4, 0x8C};
    static constexpr int kTile = 16;

    void SetUp() override {
        FontTest::SetUp();
        put("$core/painters/tst_texcolour.mpa",
            "[Technic]\nName TechnicA\nPass tst_texcolour 0\n$unlit\nDepthTestEnable false\nDepthMask false\n"
            "Cull none\n");
        put("$core/painters/tst_texcolour.cg",
            "#include \"$core/shaders/Global.hlsl\"\n"
            "sampler2D ColourMap;\n"
            "struct VertexIn { float3 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };\n"
            "struct VertexOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };\n"
            "#ifdef VERTEX_SHADER\n"
            "VertexOut main(VertexIn v) {\n"
            "    VertexOut o;\n"
            "    o.position = mul(ModelViewProj, float4(v.position, 1.0));\n"
            "    o.uv = v.uv;\n"
            "    return o;\n"
            "}\n"
            "#else\n"
            "float4 main(VertexOut p) : SV_Target0 { return float4(tex2D(ColourMap, p.uv).rgb, 1.0); }\n"
            "#endif\n");
        put("$core/font/tst_first.tga", tga(kFirst));
        put("$core/font/tst_second.tga", tga(kSecond));
    }

    void put(const std::string& name, const std::string& bytes) {
        void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        m_files.push_back(name);
    }

    static std::string tga(const Rgb& colour) {
        assetgen::RgbaImage image;
        image.width = image.height = 4;
        for (int i = 0; i < image.width * image.height; ++i) {
            image.rgba.insert(image.rgba.end(), {colour[0], colour[1], colour[2], 0xFF});
        }
        return assetgen::writeTga(image);
    }

    /// A material of the test painter whose texture is `texture` under the parameters `tep`.
    MeshMaterial_t* materialOf(const std::string& name, const char* tep, const char* texture) {
        put("$core/font/" + name, std::string("[Common]\nPainter tst_texcolour\nColourMap @AsIs ") + tep + " " +
                                      texture + "\n");
        return material(("$core/font/" + name).c_str());
    }

    /// Draws the material over a black target and reads the tile's centre (red, green, blue).
    Rgb drawn(MeshMaterial_t* drawnMaterial) {
        clearBlack();
        Context::drawTile(8, 8, kTile, kTile, 0.5f, drawnMaterial->Queued(), 0xFFFFFFFFu, 0, 0, 1, 1);
        Context::renderFlush();
        const std::vector<uint8_t> bgra = dornel::test::readBgra(kWidth, kHeight);
        const int x = 8 + kTile / 2;
        const int y = 8 + kTile / 2;
        const uint8_t* pixel = &bgra[(size_t(kHeight - 1 - y) * kWidth + x) * 4];  // rows count from the bottom
        return {pixel[2], pixel[1], pixel[0]};
    }

    void restart() {
        d3d11context.destroy(true);
        EXPECT_EQ(dornel::platform::gpu::Device::liveDevices(), 0) << "something held keeps the old device";
        openDevice();
    }
};

TEST_F(HeldTextureTest, AHeldMaterialAndItsCloneDrawTheirTexturesOnTheNextDevice) {
    const uint64_t messagesBefore = dornel::platform::gpu::Device::validationMessages();
    MeshMaterial_t* held = materialOf("tst_held.mma", "Tile", "tst_first.tga");
    ASSERT_NE(held, nullptr);
    auto* clone = dynamic_cast<MeshMaterial_t*>(held->Clone());
    ASSERT_NE(clone, nullptr);
    clone->ChangeParam("ColourMap", "@AsIs Tile tst_second.tga", true);
    MatTexture_t* reference = held->GetParam_Texture("ColourMap");
    ASSERT_NE(reference, nullptr);
    reference->Link();  // held by the host as well, as the land and the effects hold theirs

    EXPECT_EQ(drawn(held), kFirst);
    EXPECT_EQ(drawn(clone), kSecond);
    for (int round = 0; round < 2; ++round) {
        restart();
        EXPECT_EQ(drawn(held), kFirst) << "round " << round;
        EXPECT_EQ(drawn(clone), kSecond) << "round " << round;
        ASSERT_NE(reference->texture(), nullptr);
        EXPECT_STREQ(MatTexture_t::getPTex(reference, -1.0f)->name.c_str(), "$core/font/tst_first.tga");
    }

    reference->Unlink();
    clone->Unlink();
    held->Unlink();
    EXPECT_EQ(dornel::platform::gpu::Device::validationMessages(), messagesBefore);
}

}  // namespace
}  // namespace corelib::testing
